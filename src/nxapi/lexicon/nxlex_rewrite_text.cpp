
/*
 * Runs a rule set over a text with three records: the untouched source, and two working records
 * that take turns as input and output. Tags are first cut out of the source into the current
 * record. Every rule then runs on the tag-free text under a byte limit that leaves room for the
 * tags, and the tags are put back into the spare record, which becomes the caller's result.
 * Records frees whatever the caller does not take, on every return path.
 */
#include "lexicon/nxlex_rewrite_text.h"

#include <climits>
#include <new>
#include <utility>
#include <vector>

#include "lexicon/nxlex_markup.h"
#include "lexicon/nxlex_replace.h"

namespace {

constexpr long kGrowthFactor = 16;
constexpr long kGrowthMargin = 4096;
// The request pipeline gives a text four bytes a byte and some room.
constexpr long kMaxRequestText = (INT_MAX - 10) / 4;

// The result is handed over by nulling its member, so the destructor leaves it alone.
struct Records {
  NXLEX_REWRITE* source = nullptr;
  NXLEX_REWRITE* current = nullptr;
  NXLEX_REWRITE* spare = nullptr;
  ~Records() {
    nxlex_rewrite_free(source);
    nxlex_rewrite_free(current);
    nxlex_rewrite_free(spare);
  }
};

long TagBytes(const std::vector<NxlexTag>& tags) {
  long bytes = 0;
  for (const NxlexTag& tag : tags) bytes += tag.nEnd - tag.nBegin;
  return bytes;
}

// Runs every rule over the tag-free text in `records.current`; the two
// working records trade places after each rule that replaced something.
int RunRules(const NxlexRuleSet& rules, Records& records, int limit, int* failed_rule) {
  int total = 0;
  for (std::size_t index = 0; index < rules.size(); ++index) {
    const int replaced = nxlex_replace_all(rules[index], *records.current, records.spare, limit);
    if (replaced < 0) {
      *failed_rule = static_cast<int>(index);
      return replaced;
    }
    // A rule that replaced nothing leaves an output that is not to be used, so current stays the
    // input of the next rule.
    if (replaced > 0) std::swap(records.current, records.spare);
    total += replaced;
  }
  return total;
}

int Rewrite(const NxlexRuleSet& rules, const char* text, int length, NXLEX_REWRITE** result, int* failed_rule) {
  Records records;
  records.source = nxlex_rewrite_new(text, length);
  records.current = nxlex_rewrite_new_empty(length);
  records.spare = nxlex_rewrite_new_empty(length);
  if (records.source == nullptr || records.current == nullptr || records.spare == nullptr) {
    return NXLEX_APPLY_MEMORY;
  }
  std::vector<NxlexTag> tags;
  if (const int cut = nxlex_cut_tags(*records.source, records.current, tags); cut < 0) return cut;
  // E.g. a 100-byte text with 30 tag bytes gives a limit of 16*100+4096 = 5696, so the rules may
  // produce 5666 bytes.
  const long room = nxlex_rewrite_limit(length) - TagBytes(tags);
  const int replaced = RunRules(rules, records, static_cast<int>(room), failed_rule);
  // Zero replacements means no rewrite: *result stays null and the caller keeps its own text.
  if (replaced <= 0) return replaced;
  if (const int restored = nxlex_restore_tags(*records.source, *records.current, tags, records.spare);
      restored < 0) {
    return restored;
  }
  *result = records.spare;
  records.spare = nullptr;
  return replaced;
}

}  // namespace

long nxlex_rewrite_limit(long length) {
  const long limit = kGrowthFactor * length + kGrowthMargin;
  return limit < kMaxRequestText ? limit : kMaxRequestText;
}

int nxlex_rewrite_text(const NxlexRuleSet& rules, const char* text, int length, NXLEX_REWRITE** result,
                       int* failed_rule) {
  *result = nullptr;
  *failed_rule = -1;
  try {
    return Rewrite(rules, text, length, result, failed_rule);
  } catch (const std::bad_alloc&) {
    return NXLEX_APPLY_MEMORY;
  }
}
