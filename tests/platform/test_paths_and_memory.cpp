// Well-known folders and memory figures.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../support/scoped_env.h"
#include "platform/memory_status.h"
#include "platform/paths.h"

namespace platform {
namespace {

using lorvane::test::ScopedEnv;

// Each block holds one ScopedEnv, so a setting lasts only for that block. A separator is appended
// when missing ("/var/tmp/lorvane" becomes "/var/tmp/lorvane/") but not doubled. Without TMPDIR
// the answer is "/tmp/", and without XDG_DOCUMENTS_DIR it is HOME plus "/Documents/".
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
  // An empty path counts as missing rather than as the current directory.
  EXPECT_FALSE(PathExists(""));
  EXPECT_FALSE(PathExists("/nonexistent/lorvane"));
  // The temp folder must be writable, since the wave-out tests put their files there.
  EXPECT_TRUE(PathIsWritable(TempDir()));
  EXPECT_FALSE(PathIsWritable("/nonexistent/lorvane"));
}

TEST(MemoryStatus, SystemFiguresAreConsistent) {
  SystemMemoryStatus status;
  ASSERT_TRUE(QuerySystemMemoryStatus(&status));
  EXPECT_EQ(status.dwLength, 64u);
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  // The page file total must include physical memory, so it is never smaller.
  EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
  EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);
  EXPECT_FALSE(QuerySystemMemoryStatus(nullptr));
}

TEST(MemoryStatus, ProcessWorkingSetGrowsWithTouchedMemory) {
  ProcessMemoryCounters before;
  ASSERT_TRUE(QueryProcessMemoryCounters(&before));
  EXPECT_EQ(before.cb, 80u);
  EXPECT_GE(before.PeakWorkingSetSize, before.WorkingSetSize);

  // 64 << 20 is 67,108,864 bytes; memset writes every page, so they all become resident, and only
  // half of them is required as margin.
  constexpr std::size_t kBytes = 64u << 20;
  auto block = std::make_unique<char[]>(kBytes);
  std::memset(block.get(), 1, kBytes);
  ProcessMemoryCounters after;
  ASSERT_TRUE(QueryProcessMemoryCounters(&after));
  EXPECT_GE(after.WorkingSetSize, before.WorkingSetSize + kBytes / 2);
  EXPECT_GE(after.PeakWorkingSetSize, after.WorkingSetSize);
  EXPECT_GT(after.PageFaultCount, before.PageFaultCount);
  // Reading the last byte uses the block after the second query, so it is still allocated and
  // filled when it is measured.
  EXPECT_EQ(block[kBytes - 1], 1);
}

}  // namespace
}  // namespace platform
