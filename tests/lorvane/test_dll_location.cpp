// The plug-in folder is the folder of the library itself, as an absolute
// path even when the host loaded the library by a relative one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/library_files.h"
#include "../support/temp_dir.h"
#include "lorvane_test_paths.h"
#include "platform/dynamic_library.h"

namespace {

namespace fs = std::filesystem;
using lorvane::test::LibraryFile;
using lorvane::test::TempDir;

using ProbeFunction = int (*)(char*, int);

// Changes the current folder for one scope.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~ScopedCurrentFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(DllLocation, IsTheAbsoluteFolderOfTheLibraryLoadedByARelativePath) {
  TempDir addons;
  const fs::path plugin_dir = addons.path() / "KSN_Lorvane" / "bin";
  fs::create_directories(plugin_dir);
  fs::copy_file(PROBE_LIBRARY_PATH, plugin_dir / LibraryFile("libprobe"));

  std::string location;
  {
    ScopedCurrentFolder current(addons.path() / "KSN_Lorvane");
    platform::LibraryHandle library = platform::OpenLibrary((fs::path(".") / "bin" / LibraryFile("libprobe")).string());
    ASSERT_NE(library, nullptr) << platform::LastLibraryErrorText();
    auto probe = reinterpret_cast<ProbeFunction>(platform::GetSymbol(library, "ProbeDllLocation"));
    ASSERT_NE(probe, nullptr);
    char answer[4096];
    ASSERT_GT(probe(answer, sizeof answer), 0);
    location = answer;
    platform::CloseLibrary(library);
  }
  EXPECT_TRUE(fs::path(location).is_absolute()) << location;
  EXPECT_EQ(fs::canonical(location), fs::canonical(plugin_dir));
}

}  // namespace
