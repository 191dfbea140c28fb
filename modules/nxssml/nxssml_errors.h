// The error block of one parse: entries with line, column, code, severity
// and message, positions taken from byte offsets in the caller's text.
#pragma once

#include <string>
#include <string_view>

#include "modules/nxssml.h"

namespace nxssml {

class ErrorList {
 public:
  // `block` is cleared; `source` is the text positions refer to.
  ErrorList(NXSSML_ERROR_BLOCK* block, std::string_view source);

  // Adds an entry for byte `offset` of the source. When the block is full a
  // fatal entry takes the place of the last recovered one, so that a text
  // full of warnings cannot hide why it failed.
  void Add(int offset, int code, int severity, const std::string& message);
  void Warn(int offset, int code, const std::string& message) {
    Add(offset, code, NXSSML_SEVERITY_RECOVERED, message);
  }
  void Fatal(int offset, int code, const std::string& message) {
    Add(offset, code, NXSSML_SEVERITY_FATAL, message);
  }

  bool HasFatal() const { return has_fatal_; }

 private:
  // Line and line start of source offset `at`, counted so far.
  struct Cursor {
    std::size_t at = 0;
    int line = 1;
    std::size_t line_start = 0;
  };
  void MoveCursorTo(std::size_t at);

  NXSSML_ERROR_BLOCK* block_;
  std::string_view source_;
  bool has_fatal_ = false;
  Cursor cursor_;
};

}  // namespace nxssml
