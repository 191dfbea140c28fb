// System and process memory figures for the SDK's memory log. The records
// keep the sizes and field order that memory callbacks receive (64 and 80
// bytes), so a callback reads the same layout on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct SystemMemoryStatus {
  std::uint32_t dwLength;              // sizeof(SystemMemoryStatus)
  std::uint32_t dwMemoryLoad;          // percent of physical memory in use
  std::uint64_t ullTotalPhys;
  std::uint64_t ullAvailPhys;
  std::uint64_t ullTotalPageFile;      // physical memory plus swap
  std::uint64_t ullAvailPageFile;
  std::uint64_t ullTotalVirtual;       // address space of the process
  std::uint64_t ullAvailVirtual;
  std::uint64_t ullAvailExtendedVirtual;  // always 0
};
static_assert(sizeof(SystemMemoryStatus) == 64);

struct ProcessMemoryCounters {
  std::uint32_t cb;                    // sizeof(ProcessMemoryCounters)
  std::uint32_t PageFaultCount;
  std::uint64_t PeakWorkingSetSize;    // bytes
  std::uint64_t WorkingSetSize;
  std::uint64_t QuotaPeakPagedPoolUsage;
  std::uint64_t QuotaPagedPoolUsage;
  std::uint64_t QuotaPeakNonPagedPoolUsage;
  std::uint64_t QuotaNonPagedPoolUsage;
  std::uint64_t PagefileUsage;         // committed private bytes
  std::uint64_t PeakPagefileUsage;
  std::uint64_t PrivateUsage;          // private bytes in use
};
static_assert(sizeof(ProcessMemoryCounters) == 80);

// Fill the record; false (record zeroed but for its size field) when the
// figures cannot be read.
bool QuerySystemMemoryStatus(SystemMemoryStatus* out);
bool QueryProcessMemoryCounters(ProcessMemoryCounters* out);

}  // namespace platform
