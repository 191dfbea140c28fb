// Rewriting a text with a lexicon's rules, tags protected.
#pragma once

#include "lexicon/nxlex_rewrite.h"
#include "lexicon/nxlex_rule.h"

// Room the rewritten text may take: 16 times the input and a margin, so
// that rules that keep growing the text cannot run away with memory.
long nxlex_rewrite_limit(long length);

// Applies `rules` in order to the `length` bytes of UTF-8 `text`, each rule
// to the result of the one before. Returns the number of replacements;
// when it is above 0, `*result` is the rewritten text with its source
// ranges, owned by the caller. A negative NXLEX_APPLY_* code fails the
// whole rewrite (`*failed_rule` then names the rule, -1 for none).
int nxlex_rewrite_text(const NxlexRuleSet& rules, const char* text, int length, NXLEX_REWRITE** result,
                       int* failed_rule);
