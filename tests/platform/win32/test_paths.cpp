// Well-known folders as the system names them, and path checks.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "../../support/scoped_env.h"
#include "platform/paths.h"
#include "platform/private_files.h"

namespace platform {
namespace {

using lorvane::test::ScopedEnv;

// The braces end the ScopedEnv before the other checks, so only TempDir sees the changed TMP; the
// expected result shows a separator appended to a TMP value that has none.
TEST(Paths, FoldersComeFromTheSystemAndEndWithASeparator) {
  {
    ScopedEnv tmp("TMP", "C:\\lorvane-temp");
    EXPECT_EQ(TempDir(), "C:\\lorvane-temp\\");
  }
  const std::string documents = DocumentsDir();
  ASSERT_FALSE(documents.empty());
  EXPECT_EQ(documents.back(), '\\');
  EXPECT_TRUE(PathExists(documents));
  EXPECT_EQ(kPathSeparator, '\\');
  EXPECT_STREQ(kLibrarySuffix, ".dll");
}

// An empty path counts as missing, and a folder that does not exist is neither present nor
// writable.
TEST(Paths, ExistenceAndWriteAccess) {
  EXPECT_TRUE(PathExists("C:\\"));
  EXPECT_FALSE(PathExists(""));
  EXPECT_FALSE(PathExists("C:\\nonexistent\\lorvane"));
  EXPECT_TRUE(PathExists(CurrentDirectory()));
  EXPECT_TRUE(PathIsWritable(TempDir()));
  EXPECT_FALSE(PathIsWritable("C:\\nonexistent\\lorvane"));
}

// The log folder is TMP, then the given name, then a separator: "C:\lorvane-temp" and "Lorvane"
// give "C:\lorvane-temp\Lorvane\".
TEST(PrivateFiles, LogFolderIsPerUserTemp) {
  ScopedEnv tmp("TMP", "C:\\lorvane-temp");
  EXPECT_EQ(UserLogDir("Lorvane"), "C:\\lorvane-temp\\Lorvane\\");
}

// Binary mode returns the bytes as stored, so the check on log-2.txt would see any newline
// translation done on write.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Missing folders are made; a name that exists as a file or a folder is
// never opened, the next free one is taken instead.
TEST(PrivateFiles, NewFileTakesTheFirstFreeNameInFoldersItMakes) {
  namespace fs = std::filesystem;
  // A random number in the folder name keeps separate runs from sharing files.
  const fs::path root = fs::temp_directory_path() / ("lorvane-private-" + std::to_string(std::random_device()()));
  const fs::path folder = root / "a" / "b";
  fs::create_directories(folder);
  // A file takes "log.txt" and a folder takes "log-1.txt", so the first free name left is
  // "log-2.txt".
  std::ofstream(folder / "log.txt") << "keep me";
  fs::create_directory(folder / "log-1.txt");

  PrivateFile made = CreatePrivateFile(folder.string(), "log", ".txt");
  ASSERT_TRUE(made.file) << made.problem;
  EXPECT_EQ(fs::path(made.path), folder / "log-2.txt");
  std::fputs("new\n", made.file.get());
  made.file.reset();
  EXPECT_EQ(ReadAll(folder / "log.txt"), "keep me");
  EXPECT_EQ(ReadAll(folder / "log-2.txt"), "new\n") << "no newline translation";

  // Neither "c" nor "d" exists yet, so both levels must be made; nothing there is taken, so the
  // plain "log.txt" is used.
  PrivateFile deeper = CreatePrivateFile((root / "c" / "d").string(), "log", ".txt");
  ASSERT_TRUE(deeper.file) << deeper.problem;
  EXPECT_EQ(fs::path(deeper.path), root / "c" / "d" / "log.txt");
  deeper.file.reset();
  fs::remove_all(root);
}

// An empty folder name gives no file and a non-empty explanation.
TEST(PrivateFiles, NoFolderIsAProblemInWords) {
  const PrivateFile none = CreatePrivateFile("", "log", ".txt");
  EXPECT_FALSE(none.file);
  EXPECT_FALSE(none.problem.empty());
}

}  // namespace
}  // namespace platform
