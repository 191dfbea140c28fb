// The loader reports failures only as text; each kind of text is sorted into
// the error number the rest of the system compares.

#include <gtest/gtest.h>

#include "lorvane_test_paths.h"
#include "platform/dynamic_library.h"
#include "platform/system_calls.h"

namespace platform {
namespace {

class LoaderFailures : public ::testing::Test {
 protected:
  void TearDown() override { ResetSystemCalls(); }
};

TEST_F(LoaderFailures, AreSortedIntoErrorNumbers) {
  struct Case {
    const char* loader_text;
    ErrorCode expected;
  };
  static const Case cases[] = {
      {"libdep.so: cannot open shared object file: No such file or directory", kErrorModNotFound},
      {"x.so: undefined symbol: missing_function", kErrorProcNotFound},
      {"x.so: invalid ELF header", kErrorBadExeFormat},
      {"x.so: failed to map segment from shared object", kErrorGenFailure},
  };
  static const char* injected_text = nullptr;
  SystemCalls().dlopen = [](const char*, int) -> void* { return nullptr; };
  SystemCalls().dlerror = []() -> char* { return const_cast<char*>(injected_text); };
  for (const Case& c : cases) {
    injected_text = c.loader_text;
    EXPECT_EQ(OpenLibrary(TEST_MODULE_PATH), nullptr);
    EXPECT_EQ(LastLibraryError(), c.expected) << c.loader_text;
    EXPECT_EQ(LastLibraryErrorText(), c.loader_text);
  }
}

}  // namespace
}  // namespace platform
