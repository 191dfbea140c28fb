/*
 * Fills the two memory records on Linux from /proc/meminfo, /proc/self/status, the address-space
 * limit and resource usage. ReadProcFields turns a /proc file into a map from name to bytes, and
 * Field reads it with 0 for a missing name, so a zero total is what signals an unreadable file.
 */
#include "platform/memory_status.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>

namespace platform {
namespace {

// "Name:   1234 kB" lines of a /proc file, in bytes (or plain counts).
std::unordered_map<std::string, std::uint64_t> ReadProcFields(const char* path) {
  std::unordered_map<std::string, std::uint64_t> fields;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    unsigned long long value = 0;
    char unit[8] = {};
    // A line whose value does not start with a number is skipped; for example "MemTotal:  16384256
    // kB" stores 16384256 * 1024 = 16777478144.
    if (std::sscanf(line.c_str() + colon + 1, "%llu %7s", &value, unit) < 1) continue;
    fields[line.substr(0, colon)] = std::strcmp(unit, "kB") == 0 ? value * 1024ull : value;
  }
  return fields;
}

std::uint64_t Field(const std::unordered_map<std::string, std::uint64_t>& fields,
                    const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? 0 : it->second;
}

// Address space available to the process: its limit, else the user half of
// a 48-bit address space.
std::uint64_t AddressSpaceLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return limit.rlim_cur;
  // 1 << 47 bytes is 128 TiB.
  return 1ull << 47;
}

std::uint32_t MinorAndMajorFaults() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  // The sum is cut to 32 bits to fit PageFaultCount.
  return static_cast<std::uint32_t>(usage.ru_minflt + usage.ru_majflt);
}

}  // namespace

bool QuerySystemMemoryStatus(SystemMemoryStatus* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof(*out));
  // The size is set before anything can fail, so a false result still carries it.
  out->dwLength = sizeof(*out);
  auto meminfo = ReadProcFields("/proc/meminfo");
  const std::uint64_t total = Field(meminfo, "MemTotal");
  // Zero means /proc/meminfo could not be read; returning here also keeps the division below from
  // dividing by zero.
  if (total == 0) return false;
  const std::uint64_t available = Field(meminfo, "MemAvailable");
  out->ullTotalPhys = total;
  out->ullAvailPhys = available;
  // For example, a total of 16 GiB with 4 GiB available gives (16 - 4) * 100 / 16 = 75; a missing
  // MemAvailable counts as 0, which gives 100.
  out->dwMemoryLoad = static_cast<std::uint32_t>((total - available) * 100 / total);
  out->ullTotalPageFile = total + Field(meminfo, "SwapTotal");
  out->ullAvailPageFile = available + Field(meminfo, "SwapFree");
  out->ullTotalVirtual = AddressSpaceLimit();
  auto status = ReadProcFields("/proc/self/status");
  const std::uint64_t used_virtual = Field(status, "VmSize");
  // Clamped at 0 when the process uses more than the limit, instead of wrapping.
  out->ullAvailVirtual = out->ullTotalVirtual > used_virtual ? out->ullTotalVirtual - used_virtual : 0;
  return true;
}

bool QueryProcessMemoryCounters(ProcessMemoryCounters* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof(*out));
  out->cb = sizeof(*out);
  auto status = ReadProcFields("/proc/self/status");
  const std::uint64_t resident = Field(status, "VmRSS");
  if (resident == 0) return false;
  // The pool quota fields keep the zero that the memset left.
  out->PageFaultCount = MinorAndMajorFaults();
  out->WorkingSetSize = resident;
  out->PeakWorkingSetSize = Field(status, "VmHWM");
  out->PagefileUsage = Field(status, "VmData");
  out->PeakPagefileUsage = Field(status, "VmPeak");
  out->PrivateUsage = Field(status, "RssAnon") + Field(status, "VmSwap");
  return true;
}

}  // namespace platform
