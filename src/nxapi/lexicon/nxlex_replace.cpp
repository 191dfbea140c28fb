
#include "lexicon/nxlex_replace.h"

#include <algorithm>

namespace {

constexpr int kPairs = 10;  // the whole match and groups 1 to 9
constexpr int kEmptyRetry = PCRE_NOTEMPTY | PCRE_ANCHORED;

int Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  return 4;
}

int PcreError(int code) {
  if (code == PCRE_ERROR_BADUTF8 || code == PCRE_ERROR_BADUTF8_OFFSET) return NXLEX_APPLY_BAD_UTF8;
  if (code == PCRE_ERROR_NOMEMORY) return NXLEX_APPLY_MEMORY;
  return NXLEX_APPLY_PCRE;
}

// Where bytes inserted for the match [begin, end) of `in` come from: the
// whole source of the matched bytes, or for an empty match the point in
// the source where it sits.
NXLEX_RANGE MatchSource(const NXLEX_REWRITE& in, int begin, int end) {
  if (begin == end) {
    int point = 0;
    if (begin < in.nLength) {
      point = in.pRanges[begin].nStart;
    } else if (in.nLength > 0) {
      point = in.pRanges[in.nLength - 1].nEnd;
    }
    return NXLEX_RANGE{point, point};
  }
  NXLEX_RANGE source = in.pRanges[begin];
  for (int i = begin + 1; i < end; ++i) {
    source.nStart = std::min(source.nStart, in.pRanges[i].nStart);
    source.nEnd = std::max(source.nEnd, in.pRanges[i].nEnd);
  }
  return source;
}

class Replacer {
 public:
  Replacer(const NxlexRule& rule, const NXLEX_REWRITE& in, NXLEX_REWRITE* out, int limit)
      : rule_(rule), in_(in), out_(out), limit_(limit) {}

  int Run() {
    nxlex_rewrite_clear(out_);
    int copied_to = 0;  // bytes of `in` already in `out`
    int offset = 0;
    int options = 0;
    int count = 0;
    // The first search checks the whole text as UTF-8: unchecked, PCRE
    // reads past the end of a text that is not. Later searches of the same
    // text skip the check.
    int utf8_check = 0;
    while (offset <= in_.nLength) {
      int ovector[kPairs * 3];
      const int found = nxlex_exec(rule_, in_.pText, in_.nLength, offset, utf8_check | options, ovector, kPairs * 3);
      utf8_check = PCRE_NO_UTF8_CHECK;
      if (found == PCRE_ERROR_NOMATCH) {
        if (options == 0 || offset >= in_.nLength) break;
        // Nothing but the empty match here: step over one character.
        offset += Utf8Length(static_cast<unsigned char>(in_.pText[offset]));
        options = 0;
        continue;
      }
      if (found < 0) return PcreError(found);
      if (const int copy = Copy(copied_to, ovector[0]); copy < 0) return copy;
      if (const int inserted = Insert(ovector, found == 0 ? kPairs : found); inserted < 0) return inserted;
      ++count;
      copied_to = offset = ovector[1];
      options = ovector[0] == ovector[1] ? kEmptyRetry : 0;
    }
    if (count == 0) return 0;
    if (const int copy = Copy(copied_to, in_.nLength); copy < 0) return copy;
    return count;
  }

 private:
  bool Fits(int more) const { return out_->nLength <= limit_ - more; }

  int Copy(int begin, int end) {
    if (!Fits(end - begin)) return NXLEX_APPLY_TOO_LONG;
    return nxlex_rewrite_append_copy(out_, in_, begin, end) ? 0 : NXLEX_APPLY_MEMORY;
  }

  int Literal(const char* bytes, int count, NXLEX_RANGE source) {
    if (!Fits(count)) return NXLEX_APPLY_TOO_LONG;
    return nxlex_rewrite_append_bytes(out_, bytes, count, source) ? 0 : NXLEX_APPLY_MEMORY;
  }

  // Group `group` of the match; a group the pattern has but that took no
  // part in the match inserts nothing.
  int Group(const int* ovector, int pairs, int group) {
    if (group > rule_.capture_count) return NXLEX_APPLY_BAD_GROUP;
    if (group >= pairs || ovector[2 * group] < 0) return 0;
    return Copy(ovector[2 * group], ovector[2 * group + 1]);
  }

  int Insert(const int* ovector, int pairs) {
    const std::string& replacement = rule_.replacement;
    if (!rule_.replacement_is_utf8) return NXLEX_APPLY_BAD_UTF8;
    const NXLEX_RANGE source = MatchSource(in_, ovector[0], ovector[1]);
    std::size_t literal_from = 0;
    for (std::size_t at = 0; at < replacement.size(); ++at) {
      if (replacement[at] != '\\') continue;
      if (const int literal = Literal(replacement.data() + literal_from, static_cast<int>(at - literal_from), source);
          literal < 0) {
        return literal;
      }
      if (const int escape = Escape(ovector, pairs, source, at + 1 < replacement.size() ? replacement[at + 1] : '\0');
          escape < 0) {
        return escape;
      }
      literal_from = ++at + 1;
    }
    return Literal(replacement.data() + literal_from, static_cast<int>(replacement.size() - literal_from), source);
  }

  int Escape(const int* ovector, int pairs, NXLEX_RANGE source, char what) {
    if (what >= '0' && what <= '9') return Group(ovector, pairs, what - '0');
    const char* character = nullptr;
    switch (what) {
      case '\\': character = "\\"; break;
      case 'n': character = "\n"; break;
      case 'r': character = "\r"; break;
      case 't': character = "\t"; break;
      default: return NXLEX_APPLY_BAD_ESCAPE;
    }
    return Literal(character, 1, source);
  }

  const NxlexRule& rule_;
  const NXLEX_REWRITE& in_;
  NXLEX_REWRITE* out_;
  const int limit_;
};

}  // namespace

int nxlex_replace_all(const NxlexRule& rule, const NXLEX_REWRITE& in, NXLEX_REWRITE* out, int limit) {
  return Replacer(rule, in, out, limit).Run();
}
