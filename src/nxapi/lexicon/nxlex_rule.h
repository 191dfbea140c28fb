// One compiled lexicon rule: its pattern compiled and studied by PCRE, and
// the replacement text it inserts for every match.
#pragma once

#include <pcre.h>

#include <memory>
#include <string>
#include <vector>

struct NxlexPatternFree {
  void operator()(pcre* code) const { pcre_free(code); }
};
struct NxlexStudyFree {
  void operator()(pcre_extra* extra) const { pcre_free_study(extra); }
};

struct NxlexRule {
  int priority = 0;
  bool caseless = false;
  std::string pattern;
  std::string replacement;
  bool replacement_is_utf8 = true;
  int capture_count = 0;  // groups the pattern defines
  std::unique_ptr<pcre, NxlexPatternFree> code;
  std::unique_ptr<pcre_extra, NxlexStudyFree> extra;
};

// The rules of one lexicon in the order they apply. Shared read-only
// between requests and threads once built.
using NxlexRuleSet = std::vector<NxlexRule>;

// Compiles `rule.pattern` in UTF-8 mode (caseless when asked) and studies
// it with the JIT where PCRE has one. On failure returns false with PCRE's
// message in `message`.
bool nxlex_compile_rule(NxlexRule& rule, std::string& message);

// pcre_exec for a compiled rule over `length` bytes of `subject` from
// `offset`. A pattern too deep for the JIT's stack is run again by the
// interpreter, whose recursion is bounded so that no pattern can exhaust
// the thread's stack.
int nxlex_exec(const NxlexRule& rule, const char* subject, int length, int offset, int options,
               int* ovector, int ovector_size);
