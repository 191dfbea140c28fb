// Applying one lexicon rule: a global replace over a rewrite record, every
// output byte keeping the source range it came from.
#pragma once

#include "lexicon/nxlex_rewrite.h"
#include "lexicon/nxlex_rule.h"

// Results of applying rules (negative).
#define NXLEX_APPLY_MEMORY (-10)
#define NXLEX_APPLY_BAD_UTF8 (-11)
#define NXLEX_APPLY_UNCLOSED_TAG (-13)
#define NXLEX_APPLY_TOO_LONG (-14)
#define NXLEX_APPLY_BAD_ESCAPE (-20)
#define NXLEX_APPLY_BAD_GROUP (-21)
#define NXLEX_APPLY_PCRE (-100)

// Replaces every match of `rule` in `in`, writing the result into `out`
// (emptied first). "\0".."\9" in the replacement insert the match and its
// groups, "\\", "\n", "\r" and "\t" their characters. Inserted bytes come
// from the source range of the match; copied group bytes keep their own.
// The result may not grow beyond `limit` bytes. Returns the number of
// replacements (0: `out` is not to be used) or a negative NXLEX_APPLY_*.
int nxlex_replace_all(const NxlexRule& rule, const NXLEX_REWRITE& in, NXLEX_REWRITE* out, int limit);
