
#include "lexicon/nxlex_rule.h"

#include "base/nxapi_string.h"

namespace {

// Recursion depth of PCRE's interpreter, which recurses on the machine
// stack: deep enough for ordinary rules, shallow enough for a 1 MB stack.
constexpr unsigned long kRecursionLimit = 2500;

constexpr int kJitStackStart = 32 * 1024;
constexpr int kJitStackMax = 1024 * 1024;

// Each thread runs JIT code on a stack of its own, made on first use and
// freed when the thread ends, so compiled rules stay shareable.
class JitStack {
 public:
  ~JitStack() {
    if (stack_ != nullptr) pcre_jit_stack_free(stack_);
  }
  pcre_jit_stack* Get() {
    if (stack_ == nullptr) stack_ = pcre_jit_stack_alloc(kJitStackStart, kJitStackMax);
    return stack_;
  }

 private:
  pcre_jit_stack* stack_ = nullptr;
};

pcre_jit_stack* ThreadJitStack(void*) {
  thread_local JitStack stack;
  return stack.Get();
}

bool IsJitCompiled(const pcre_extra* extra) {
  return extra != nullptr && (extra->flags & PCRE_EXTRA_EXECUTABLE_JIT) != 0;
}

}  // namespace

bool nxlex_compile_rule(NxlexRule& rule, std::string& message) {
  const int options = PCRE_UTF8 | (rule.caseless ? PCRE_CASELESS : 0);
  const char* error = nullptr;
  int error_offset = 0;
  rule.code.reset(pcre_compile(rule.pattern.c_str(), options, &error, &error_offset, nullptr));
  if (rule.code == nullptr) {
    message = error != nullptr ? error : "unknown error";
    return false;
  }
  pcre_fullinfo(rule.code.get(), nullptr, PCRE_INFO_CAPTURECOUNT, &rule.capture_count);
  // Studying only speeds matching up; a pattern that cannot be studied
  // still matches through the interpreter.
  error = nullptr;
  rule.extra.reset(pcre_study(rule.code.get(), PCRE_STUDY_JIT_COMPILE | PCRE_STUDY_EXTRA_NEEDED, &error));
  if (rule.extra != nullptr) {
    rule.extra->flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    rule.extra->match_limit_recursion = kRecursionLimit;
    if (IsJitCompiled(rule.extra.get())) pcre_assign_jit_stack(rule.extra.get(), ThreadJitStack, nullptr);
  }
  rule.replacement_is_utf8 = nx_is_utf8(rule.replacement.data(), static_cast<long>(rule.replacement.size()));
  return true;
}

int nxlex_exec(const NxlexRule& rule, const char* subject, int length, int offset, int options,
               int* ovector, int ovector_size) {
  const pcre_extra* extra = rule.extra.get();
  pcre_extra fallback{};
  if (extra == nullptr) {
    fallback.flags = PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    fallback.match_limit_recursion = kRecursionLimit;
    extra = &fallback;
  }
  int result = pcre_exec(rule.code.get(), extra, subject, length, offset, options, ovector, ovector_size);
  if (result == PCRE_ERROR_JIT_STACKLIMIT && IsJitCompiled(extra)) {
    fallback = *extra;
    fallback.flags &= ~PCRE_EXTRA_EXECUTABLE_JIT;
    result = pcre_exec(rule.code.get(), &fallback, subject, length, offset, options, ovector, ovector_size);
  }
  return result;
}
