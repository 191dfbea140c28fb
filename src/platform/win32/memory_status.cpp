/*
 * Fills the portable memory structures from the system's global memory status and from the calling
 * process's memory counters. Each function zeroes its output and sets the output's size field
 * before asking the system, so a failed query leaves a zeroed structure with only that size filled
 * in. Both return false for a null output or when the system call fails.
 */
#include "platform/memory_status.h"

#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <cstring>

namespace platform {

bool QuerySystemMemoryStatus(SystemMemoryStatus* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof(*out));
  out->dwLength = sizeof(*out);
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return false;
  out->dwMemoryLoad = status.dwMemoryLoad;
  out->ullTotalPhys = status.ullTotalPhys;
  out->ullAvailPhys = status.ullAvailPhys;
  out->ullTotalPageFile = status.ullTotalPageFile;
  out->ullAvailPageFile = status.ullAvailPageFile;
  out->ullTotalVirtual = status.ullTotalVirtual;
  out->ullAvailVirtual = status.ullAvailVirtual;
  // Always reported as 0, whatever the system returned.
  out->ullAvailExtendedVirtual = 0;
  return true;
}

bool QueryProcessMemoryCounters(ProcessMemoryCounters* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof(*out));
  out->cb = sizeof(*out);
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  // The extended counters are passed as the base type, with their full size, so the system also
  // fills in PrivateUsage.
  if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof counters)) {
    return false;
  }
  out->PageFaultCount = counters.PageFaultCount;
  out->PeakWorkingSetSize = counters.PeakWorkingSetSize;
  out->WorkingSetSize = counters.WorkingSetSize;
  out->QuotaPeakPagedPoolUsage = counters.QuotaPeakPagedPoolUsage;
  out->QuotaPagedPoolUsage = counters.QuotaPagedPoolUsage;
  out->QuotaPeakNonPagedPoolUsage = counters.QuotaPeakNonPagedPoolUsage;
  out->QuotaNonPagedPoolUsage = counters.QuotaNonPagedPoolUsage;
  out->PagefileUsage = counters.PagefileUsage;
  out->PeakPagefileUsage = counters.PeakPagefileUsage;
  out->PrivateUsage = counters.PrivateUsage;
  return true;
}

}  // namespace platform
