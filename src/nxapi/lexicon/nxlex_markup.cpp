
/*
 * Cuts tags out of a rewrite record before the rules run and splices them back afterwards, using
 * each rewritten byte's source range to decide where each tag belongs. nxlex_cut_tags must run
 * first; its tag list, in source offsets, is what nxlex_restore_tags consumes.
 */
#include "lexicon/nxlex_markup.h"

#include <cstring>

#include "lexicon/nxlex_replace.h"

int nxlex_cut_tags(const NXLEX_REWRITE& source, NXLEX_REWRITE* stripped, std::vector<NxlexTag>& tags) {
  tags.clear();
  nxlex_rewrite_clear(stripped);
  int text_from = 0;
  const char* const begin = source.pText;
  const char* const end = source.pText + source.nLength;
  // A tag runs from a '<' to the next '>', so a '<' inside it joins the tag: "a<b<c>d" yields one
  // tag "<b<c>" spanning [1,5).
  for (const char* open = begin; (open = static_cast<const char*>(std::memchr(open, '<', end - open))) != nullptr;) {
    const auto* close = static_cast<const char*>(std::memchr(open, '>', end - open));
    if (close == nullptr) return NXLEX_APPLY_UNCLOSED_TAG;
    const int tag_begin = static_cast<int>(open - begin);
    const int tag_end = static_cast<int>(close - begin) + 1;
    if (!nxlex_rewrite_append_copy(stripped, source, text_from, tag_begin)) return NXLEX_APPLY_MEMORY;
    tags.push_back(NxlexTag{tag_begin, tag_end});
    text_from = tag_end;
    open = close + 1;
  }
  return nxlex_rewrite_append_copy(stripped, source, text_from, source.nLength) ? 0 : NXLEX_APPLY_MEMORY;
}

int nxlex_restore_tags(const NXLEX_REWRITE& source, const NXLEX_REWRITE& rewritten,
                       const std::vector<NxlexTag>& tags, NXLEX_REWRITE* out) {
  nxlex_rewrite_clear(out);
  std::size_t next_tag = 0;
  int copied_to = 0;
  for (int at = 0; at < rewritten.nLength && next_tag < tags.size(); ++at) {
    // Bytes whose source starts before the current tag ends are skipped. At the first byte from
    // after it, the text so far is flushed and every tag already passed is appended.
    if (rewritten.pRanges[at].nStart < tags[next_tag].nEnd) continue;
    if (!nxlex_rewrite_append_copy(out, rewritten, copied_to, at)) return NXLEX_APPLY_MEMORY;
    copied_to = at;
    while (next_tag < tags.size() && rewritten.pRanges[at].nStart >= tags[next_tag].nEnd) {
      const NxlexTag& tag = tags[next_tag++];
      if (!nxlex_rewrite_append_copy(out, source, tag.nBegin, tag.nEnd)) return NXLEX_APPLY_MEMORY;
    }
  }
  if (!nxlex_rewrite_append_copy(out, rewritten, copied_to, rewritten.nLength)) return NXLEX_APPLY_MEMORY;
  // Tags after the last rewritten byte, such as a trailing "</s>", go at the end in order.
  for (; next_tag < tags.size(); ++next_tag) {
    if (!nxlex_rewrite_append_copy(out, source, tags[next_tag].nBegin, tags[next_tag].nEnd)) {
      return NXLEX_APPLY_MEMORY;
    }
  }
  return 0;
}
