// Memory figures of the system and the process.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/memory_status.h"

namespace platform {
namespace {

TEST(MemoryStatus, SystemFiguresAreConsistent) {
  SystemMemoryStatus status;
  ASSERT_TRUE(QuerySystemMemoryStatus(&status));
  EXPECT_EQ(status.dwLength, 64u);
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  // The page-file total includes physical memory, so it can't be smaller than it.
  EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
  EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);
  // A null output pointer makes the query return false.
  EXPECT_FALSE(QuerySystemMemoryStatus(nullptr));
}

TEST(MemoryStatus, ProcessWorkingSetGrowsWithTouchedMemory) {
  ProcessMemoryCounters before;
  ASSERT_TRUE(QueryProcessMemoryCounters(&before));
  EXPECT_EQ(before.cb, 80u);
  EXPECT_GE(before.PeakWorkingSetSize, before.WorkingSetSize);

  // 64 << 20 is 67,108,864 bytes (64 MiB); the memset writes to every page, and the test requires
  // only half of it, 32 MiB, to show up in the working set.
  constexpr std::size_t kBytes = 64u << 20;
  auto block = std::make_unique<char[]>(kBytes);
  std::memset(block.get(), 1, kBytes);
  ProcessMemoryCounters after;
  ASSERT_TRUE(QueryProcessMemoryCounters(&after));
  EXPECT_GE(after.WorkingSetSize, before.WorkingSetSize + kBytes / 2);
  EXPECT_GE(after.PeakWorkingSetSize, after.WorkingSetSize);
  // Wine counts no page faults at all; every other system counts some by now.
  if (before.PageFaultCount != 0) {
    EXPECT_GT(after.PageFaultCount, before.PageFaultCount);
  }
  // Reading the last byte after both queries keeps the filled block in use until the measurements
  // are taken.
  EXPECT_EQ(block[kBytes - 1], 1);
}

}  // namespace
}  // namespace platform
