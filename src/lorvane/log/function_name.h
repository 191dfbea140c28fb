// The qualified name of the function a log call sits in ("Lorvane::Initialize"),
// cut at compile time from the compiler's decorated signature, which also
// carries the return type and the parameter list.
#pragma once

#include <cstddef>
#include <string_view>

namespace lorvane_log {

// How each compiler names an anonymous namespace in a signature: GCC
// "{anonymous}::", clang "(anonymous namespace)::".
inline constexpr std::string_view kGccAnonymous = "{anonymous}::";
inline constexpr std::string_view kClangAnonymous = "(anonymous namespace)::";

// Start and end of the qualified name inside a decorated signature such as
// "static void resource::X<T>::Name(int) [with T = int]": the name ends at the
// first "(" outside angle brackets and starts after the last space before it
// that is outside angle brackets. clang's anonymous namespace, with its own
// space and parentheses, is part of the name.
constexpr std::string_view QualifiedName(std::string_view signature) {
  int depth = 0;
  std::size_t name_start = 0;
  for (std::size_t i = 0; i < signature.size(); ++i) {
    if (depth == 0 && signature.substr(i).starts_with(kClangAnonymous)) {
      i += kClangAnonymous.size() - 1;
      continue;
    }
    const char c = signature[i];
    if (c == '<') ++depth;
    if (c == '>' && depth > 0) --depth;
    if (depth != 0) continue;
    if (c == ' ') name_start = i + 1;
    // "operator()" keeps its own parentheses.
    if (c == '(' && i > name_start && signature.substr(name_start, i - name_start).ends_with("operator")) {
      continue;
    }
    if (c == '(' && i > name_start) return signature.substr(name_start, i - name_start);
  }
  return signature.substr(name_start);
}

// A NUL-terminated copy of the qualified name, built once per call site so the
// logger can keep a plain pointer to it. Anonymous namespaces say nothing
// about where a line came from and are left out.
template <std::size_t N>
struct FunctionName {
  char text[N] = {};
  constexpr explicit FunctionName(const char (&signature)[N]) {
    std::string_view name = QualifiedName(std::string_view(signature, N - 1));
    std::size_t length = 0;
    while (!name.empty()) {
      if (name.starts_with(kGccAnonymous)) {
        name.remove_prefix(kGccAnonymous.size());
        continue;
      }
      if (name.starts_with(kClangAnonymous)) {
        name.remove_prefix(kClangAnonymous.size());
        continue;
      }
      text[length++] = name.front();
      name.remove_prefix(1);
    }
  }
  constexpr const char* c_str() const { return text; }
};

}  // namespace lorvane_log
