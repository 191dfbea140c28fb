// Well-known folders as the environment names them, and path checks.

#include <gtest/gtest.h>

#include "../../support/scoped_env.h"
#include "platform/paths.h"

namespace platform {
namespace {

using lorvane::test::ScopedEnv;

// Each ScopedEnv lives only inside its braces. An unset TMPDIR falls back to /tmp, a missing
// trailing separator is added, and an unset XDG_DOCUMENTS_DIR falls back to HOME plus Documents.
TEST(Paths, FoldersComeFromTheEnvironmentAndEndWithASeparator) {
  {
    ScopedEnv tmp("TMPDIR", "/var/tmp/lorvane");
    EXPECT_EQ(TempDir(), "/var/tmp/lorvane/");
  }
  {
    ScopedEnv tmp("TMPDIR", nullptr);
    EXPECT_EQ(TempDir(), "/tmp/");
  }
  {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", "/home/u/Docs/");
    EXPECT_EQ(DocumentsDir(), "/home/u/Docs/");
  }
  {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(DocumentsDir(), "/home/u/Documents/");
  }
  EXPECT_EQ(kPathSeparator, '/');
  EXPECT_STREQ(kLibrarySuffix, ".so");
}

TEST(Paths, ExistenceAndWriteAccess) {
  EXPECT_TRUE(PathExists("/"));
  // An empty path counts as absent rather than as the current folder.
  EXPECT_FALSE(PathExists(""));
  EXPECT_FALSE(PathExists("/nonexistent/lorvane"));
  EXPECT_TRUE(PathIsWritable(TempDir()));
  EXPECT_FALSE(PathIsWritable("/nonexistent/lorvane"));
}

}  // namespace
}  // namespace platform
