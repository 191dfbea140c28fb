// What expat is given: the caller's text made into a well-formed-looking
// document. Text without a <speak> root is wrapped in one, and a "<" or "&"
// that cannot start markup is escaped (with a recoverable warning) so that
// "if a < b && c" is spoken rather than refused. Broken markup is left as it
// is, for expat to report. Offsets in the document map back to the caller's
// text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nxssml_errors.h"
#include "nxssml_settings.h"

namespace nxssml {

class Document {
 public:
  // `abort` is asked now and then; when it says so the document stays
  // unfinished and aborted() is true.
  Document(std::string_view source, ErrorList& errors, const AbortCheck& abort = {});

  const std::string& text() const { return text_; }
  bool aborted() const { return aborted_; }

  // The caller's offset of document offset `offset`: bytes the document
  // added map to the start of what they stand for.
  int SourceOffset(long offset) const;

  // Edits looked at by SourceOffset so far: a parse looks up every text
  // event, so this is what a text full of escapes costs (the tests hold it
  // to logarithmic work per lookup).
  long edits_examined() const { return edits_examined_; }

 private:
  // A stretch of the document that stands for a stretch of the source of
  // another length (an escape, the added root tags).
  struct Edit {
    long document_start;
    long document_length;
    int source_start;
    int source_length;
  };

  void Build(std::string_view source, ErrorList& errors, const AbortCheck& abort);
  void Replace(int source_at, int source_length, std::string_view with);
  void CopyMarkup(std::string_view source, std::size_t* at);

  std::string text_;
  std::vector<Edit> edits_;
  int source_size_;
  bool aborted_ = false;
  mutable long edits_examined_ = 0;
};

// True for the elements this parser knows.
bool IsKnownElement(std::string_view name);

}  // namespace nxssml
