// The loader's error numbers are the ones the rest of the system compares:
// they pass through unchanged, with the system's text for them.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lorvane_test_paths.h"
#include "platform/dynamic_library.h"
#include "platform/system_calls.h"

namespace platform {
namespace {

class LoaderFailures : public ::testing::Test {
 protected:
  void TearDown() override { ResetSystemCalls(); }
};

DWORD g_injected_error = 0;

TEST_F(LoaderFailures, KeepTheSystemsNumberAndText) {
  struct Case {
    DWORD system_error;
    ErrorCode expected;
  };
  const Case cases[] = {
      {ERROR_MOD_NOT_FOUND, kErrorModNotFound},  {ERROR_BAD_EXE_FORMAT, kErrorBadExeFormat},
      {ERROR_ACCESS_DENIED, kErrorAccessDenied}, {ERROR_DLL_INIT_FAILED, ERROR_DLL_INIT_FAILED},
      {ERROR_SUCCESS, kErrorGenFailure},  // a failure the loader did not explain
  };
  SystemCalls().load_library = [](const wchar_t*) -> void* {
    ::SetLastError(g_injected_error);
    return nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system_error);
    g_injected_error = c.system_error;
    EXPECT_EQ(OpenLibrary(TEST_MODULE_PATH), nullptr);
    EXPECT_EQ(LastLibraryError(), c.expected);
    const std::string text = LastLibraryErrorText();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_last_of("\r\n"), std::string::npos) << "the text ends its line itself: " << text;
  }
}

// The loader's altered search path takes backslashes only; a path written
// with forward slashes loads all the same.
TEST_F(LoaderFailures, ForwardSlashesInAPathAreNoFailure) {
  std::string path = TEST_MODULE_PATH;
  std::replace(path.begin(), path.end(), '\\', '/');
  LibraryHandle library = OpenLibrary(path);
  ASSERT_NE(library, nullptr) << LastLibraryErrorText();
  EXPECT_NE(GetSymbol(library, "lorvane_test_module_answer"), nullptr);
  EXPECT_TRUE(CloseLibrary(library));
}

}  // namespace
}  // namespace platform
