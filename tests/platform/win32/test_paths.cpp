// Well-known folders as the system names them, and path checks.

#include <gtest/gtest.h>

#include "../../support/scoped_env.h"
#include "platform/paths.h"

namespace platform {
namespace {

using lorvane::test::ScopedEnv;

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

TEST(Paths, ExistenceAndWriteAccess) {
  EXPECT_TRUE(PathExists("C:\\"));
  EXPECT_FALSE(PathExists(""));
  EXPECT_FALSE(PathExists("C:\\nonexistent\\lorvane"));
  EXPECT_TRUE(PathExists(CurrentDirectory()));
  EXPECT_TRUE(PathIsWritable(TempDir()));
  EXPECT_FALSE(PathIsWritable("C:\\nonexistent\\lorvane"));
}

}  // namespace
}  // namespace platform
