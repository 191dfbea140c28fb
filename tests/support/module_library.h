// Modules loaded by path through the platform layer, as the SDK loads them,
// and their entry points bound by name.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/dynamic_library.h"

namespace lorvane::test {

// Loads the library at `path`; a failure fails the test, naming the path and
// the loader's reason, and gives null.
inline platform::LibraryHandle LoadModule(const std::string& path) {
  platform::LibraryHandle library = platform::OpenLibrary(path);
  if (library == nullptr) ADD_FAILURE() << "cannot load " << path << ": " << platform::LastLibraryErrorText();
  return library;
}

// Binds the entry point `name` of `library` to `slot`; a missing one fails
// the test that binds.
template <typename Function>
bool BindEntry(platform::LibraryHandle library, const char* name, Function* slot) {
  *slot = reinterpret_cast<Function>(platform::GetSymbol(library, name));
  if (*slot == nullptr) ADD_FAILURE() << "missing entry point " << name;
  return *slot != nullptr;
}

}  // namespace lorvane::test
