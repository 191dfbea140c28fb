#include "nxssml_errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nxssml_log.h"

namespace nxssml {

ErrorList::ErrorList(NXSSML_ERROR_BLOCK* block, std::string_view source)
    : block_(block), source_(source) {
  if (block_ != nullptr) std::memset(block_, 0, sizeof *block_);
}

// Warnings come in source order while the document is built, so the line
// count carries on from the last entry; only an offset behind it (expat's
// fatal error after the warnings) counts again from the start.
void ErrorList::MoveCursorTo(std::size_t at) {
  if (at < cursor_.at) cursor_ = Cursor{};
  for (std::size_t i = cursor_.at; i < at; ++i) {
    if (source_[i] != '\n') continue;
    ++cursor_.line;
    cursor_.line_start = i + 1;
  }
  cursor_.at = at;
}

void ErrorList::Add(int offset, int code, int severity, const std::string& message) {
  if (severity != NXSSML_SEVERITY_RECOVERED) has_fatal_ = true;
  const std::size_t at = std::min<std::size_t>(offset < 0 ? 0 : static_cast<std::size_t>(offset), source_.size());
  MoveCursorTo(at);
  const int line = cursor_.line;
  const int column = 1 + static_cast<int>(at - cursor_.line_start);
  NXSSML_LOG_W("SSML line:%d col:%d code:%d severity:%d %s", line, column, code, severity, message.c_str());
  if (block_ == nullptr) return;
  int slot = block_->nCount;
  if (slot >= NXSSML_MAX_ERRORS) {
    if (severity == NXSSML_SEVERITY_RECOVERED) return;
    // Overwrite the last recovered entry; a block of fatal ones stays as it is.
    for (slot = NXSSML_MAX_ERRORS - 1; slot >= 0; --slot) {
      if (block_->entries[slot].nSeverity == NXSSML_SEVERITY_RECOVERED) break;
    }
    if (slot < 0) return;
  } else {
    ++block_->nCount;
  }
  NXSSML_ERROR_ENTRY& entry = block_->entries[slot];
  entry.nLine = line;
  entry.nColumn = column;
  entry.nCode = code;
  entry.nSeverity = severity;
  std::snprintf(entry.szMessage, sizeof entry.szMessage, "%s", message.c_str());
}

}  // namespace nxssml
