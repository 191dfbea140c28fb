// Markup protection: the rules never see tags. Every tag (from "<" to the
// next ">") is cut out before the rules run and put back afterwards, in
// its original order, next to the text that surrounded it.
#pragma once

#include <vector>

#include "lexicon/nxlex_rewrite.h"

struct NxlexTag {
  int nBegin;  // "<" in the source
  int nEnd;    // one past ">"
};

// Copies the text of `source` without its tags into `stripped` and lists
// the tags. NXLEX_APPLY_UNCLOSED_TAG when a "<" has no ">" after it.
int nxlex_cut_tags(const NXLEX_REWRITE& source, NXLEX_REWRITE* stripped, std::vector<NxlexTag>& tags);

// Builds `out` from the rewritten text with the tags of `source` put back:
// a tag goes before the first byte that comes from source text after it,
// so text rewritten across a tag keeps the tag behind the new text, and
// tags keep their order. 0, or NXLEX_APPLY_MEMORY.
int nxlex_restore_tags(const NXLEX_REWRITE& source, const NXLEX_REWRITE& rewritten,
                       const std::vector<NxlexTag>& tags, NXLEX_REWRITE* out);
