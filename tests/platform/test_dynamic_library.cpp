// Loading libraries by path, binding symbols, and the error numbers of
// each way a load can fail.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lorvane_test_paths.h"
#include "platform/dynamic_library.h"
#include "platform/system_calls.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class DynamicLibrary : public ::testing::Test {
 protected:
  // Runs after every test, including failed ones, so state set through the system-call layer
  // doesn't carry over into the next test.
  void TearDown() override { ResetSystemCalls(); }

  // Writes the text to a file of that name in the temp directory, replacing any earlier file; the
  // caller deletes it.
  static fs::path ScratchFile(const char* name, const char* content) {
    fs::path path = fs::temp_directory_path() / name;
    std::ofstream(path) << content;
    return path;
  }
};

TEST_F(DynamicLibrary, LoadsBindsAndUnloads) {
  LibraryHandle library = OpenLibrary(TEST_MODULE_PATH);
  ASSERT_NE(library, nullptr) << LastLibraryErrorText();
  // The symbol is cast to the function type the module exports; a return value of 42 shows that
  // the right entry point was bound.
  auto answer = reinterpret_cast<int (*)()>(GetSymbol(library, "lorvane_test_module_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // ModulePathOf maps an address inside the library back to the library's file; both paths are
  // made canonical so links or relative parts in TEST_MODULE_PATH don't cause a mismatch.
  EXPECT_EQ(fs::canonical(ModulePathOf(reinterpret_cast<const void*>(answer))),
            fs::canonical(TEST_MODULE_PATH));
  EXPECT_TRUE(CloseLibrary(library));
}

TEST_F(DynamicLibrary, MissingFileIsRefusedBeforeLoadingAndKeepsThePreviousError) {
  // The seeded error must still be there afterwards: a missing path and an empty path are both
  // refused before any load attempt, so neither one overwrites the last error.
  SetLastLibraryError(kErrorSharingViolation);
  EXPECT_EQ(OpenLibrary("/nonexistent/libnothing.so"), nullptr);
  EXPECT_EQ(OpenLibrary(""), nullptr);
  EXPECT_EQ(LastLibraryError(), kErrorSharingViolation);
}

TEST_F(DynamicLibrary, MissingSymbolReportsProcNotFound) {
  LibraryHandle library = OpenLibrary(TEST_MODULE_PATH);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(GetSymbol(library, "no_such_entry_point"), nullptr);
  EXPECT_EQ(LastLibraryError(), kErrorProcNotFound);
  EXPECT_FALSE(LastLibraryErrorText().empty());
  CloseLibrary(library);
}

TEST_F(DynamicLibrary, FileThatIsNoLibraryReportsBadFormat) {
  // A text file with a .so name gets past the existence check, so the loader itself rejects it as
  // a bad format rather than as a missing file.
  fs::path text = ScratchFile("lorvane_not_a_library.so", "just some text, not an ELF image\n");
  EXPECT_EQ(OpenLibrary(text.string()), nullptr);
  EXPECT_EQ(LastLibraryError(), kErrorBadExeFormat);
  fs::remove(text);
}

TEST_F(DynamicLibrary, BadHandlesAreRefused) {
  // Null handles are refused without a crash, and ModulePathOf gives an empty path for a null
  // address.
  EXPECT_EQ(GetSymbol(nullptr, "anything"), nullptr);
  EXPECT_FALSE(CloseLibrary(nullptr));
  EXPECT_TRUE(ModulePathOf(nullptr).empty());
}

}  // namespace
}  // namespace platform
