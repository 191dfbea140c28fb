// What a host sees: the plug-in library loaded by path, initialized, asked
// for versions and error names, and shut down.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/library_files.h"
#include "../support/module_library.h"
#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi.h"

namespace lorvane::test {
namespace {

// Loads a copy of the built SDK library from a temporary folder as a host would, and binds each
// export by name with Bind, which casts the looked-up symbol to the requested function type.
// Environment variables point the documents and log folders at the same temporary folder for the
// test's duration. The test installs a log callback, initializes with no companion modules
// present, reads the version and the last error, then exits twice and closes the library.
template <typename Function>
Function Bind(platform::LibraryHandle library, const char* name) {
  return reinterpret_cast<Function>(platform::GetSymbol(library, name));
}

TEST(SdkHost, InitializesReportsAndExitsThroughItsExports) {
  TempDir plugin_dir;
  ScopedEnv documents("XDG_DOCUMENTS_DIR", plugin_dir.str().c_str());
  ScopedEnv log_dir("LORVANE_LOG_DIR", plugin_dir.str().c_str());  // not the user's own log folder
  const auto library_path = plugin_dir.path() / PluginFile();
  std::filesystem::copy_file(SDK_LIBRARY_PATH, library_path);

  platform::LibraryHandle sdk = LoadModule(library_path.string());
  ASSERT_NE(sdk, nullptr);
  auto init = Bind<int (*)(const char*)>(sdk, "NXAPI_Init");
  auto get_version = Bind<void (*)(char*)>(sdk, "NXAPI_GetVersion");
  auto last_error = Bind<ERROR_INFO* (*)(VOICE_INFO*)>(sdk, "NXAPI_GetLastErrorInfo");
  auto set_log = Bind<void (*)(VOICE_INFO*, NXAPI_LOG_CALLBACK)>(sdk, "NXAPI_SetCallback4Log");
  auto exit_sdk = Bind<void (*)()>(sdk, "NXAPI_Exit");
  ASSERT_TRUE(init && get_version && last_error && set_log && exit_sdk);
  EXPECT_EQ(platform::GetSymbol(sdk, "InitNXPlay"), nullptr) << "internal functions stay hidden";

  // The counter is static so the lambda, which captures nothing and so converts to a plain
  // function pointer, can add to it; each line at level 4 or above counts.
  static int error_lines = 0;
  set_log(nullptr, [](const char*, const char*, int level, void*) { error_lines += level >= 4; });

  // Nothing but the SDK in its folder: every companion module is missing.
  EXPECT_EQ(init(plugin_dir.str().c_str()), 0x11111);
  EXPECT_GE(error_lines, 5);

  char version[NXAPI_VERSION_SIZE];
  get_version(version);
  // rfind at position 0 succeeds only if the version string starts with the expected prefix.
  EXPECT_EQ(std::string(version).rfind("4.5.0.22, ", 0), 0u);

  // A null buffer is refused, and the error is recorded with no handle, with the error's name as
  // its message.
  get_version(nullptr);
  const ERROR_INFO* error = last_error(nullptr);
  EXPECT_EQ(error->nErrorCode, NXAPI_INVALID_PARAM_ERROR);
  EXPECT_STREQ(error->szErrorMessage, "NXAPI_INVALID_PARAM_ERROR");

  exit_sdk();
  // The second exit checks that a repeated exit returns normally.
  exit_sdk();
  set_log(nullptr, nullptr);
  EXPECT_TRUE(platform::CloseLibrary(sdk));
}

}  // namespace
}  // namespace lorvane::test
