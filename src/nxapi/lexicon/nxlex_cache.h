// Compiled lexicons, kept between requests. Lexicon files are looked at
// for every request, so edits still show at once, but a file whose size,
// modification time and (when the time is too recent to trust) content
// are unchanged is not parsed and compiled again. Buffers are keyed by
// their content.
#pragma once

#include <cstddef>
#include <memory>

#include "lexicon/nxlex_parse.h"

struct NxlexLoad {
  int nResult = 0;           // rule count, or a negative NXLEX_ERROR_* code
  bool bOpenFailed = false;  // the file could not be opened
  NxlexParseError error{};   // the parse fault when nResult < 0
  std::shared_ptr<const NxlexRuleSet> rules;
};

NxlexLoad nxlex_load_file(const char* path);
NxlexLoad nxlex_load_buffer(const char* text, std::size_t length);

// Forgets every compiled lexicon.
void nxlex_cache_clear();
