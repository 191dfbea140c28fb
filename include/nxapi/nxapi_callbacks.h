/* Callback and hook types that hosts install into the SDK and that the SDK
 * hands on to its modules. */
#ifndef NXAPI_CALLBACKS_H
#define NXAPI_CALLBACKS_H

#include "nxapi/nxapi_platform.h"

/* Log levels: a line is delivered when its level is at least the threshold. */
#define NXAPI_LOG_INFO 0
#define NXAPI_LOG_TRACE 1
#define NXAPI_LOG_DEBUG 2
#define NXAPI_LOG_WARN 3
#define NXAPI_LOG_ERROR 4
#define NXAPI_LOG_FATAL 5
#define NXAPI_LOG_NONE 6

typedef void (*NXAPI_LOG_CALLBACK)(const char* header, const char* message, int level, void* user);

/* System memory figures handed to the memory callback (64 bytes). */
typedef struct NXAPI_MEMORY_STATUS {
  uint32_t dwLength;
  uint32_t dwMemoryLoad;
  uint64_t ullTotalPhys;
  uint64_t ullAvailPhys;
  uint64_t ullTotalPageFile;
  uint64_t ullAvailPageFile;
  uint64_t ullTotalVirtual;
  uint64_t ullAvailVirtual;
  uint64_t ullAvailExtendedVirtual;
} NXAPI_MEMORY_STATUS;

/* Process memory figures handed to the memory callback (80 bytes). */
typedef struct NXAPI_PROCESS_MEMORY_COUNTERS {
  uint32_t cb;
  uint32_t PageFaultCount;
  uint64_t PeakWorkingSetSize;
  uint64_t WorkingSetSize;
  uint64_t QuotaPeakPagedPoolUsage;
  uint64_t QuotaPagedPoolUsage;
  uint64_t QuotaPeakNonPagedPoolUsage;
  uint64_t QuotaNonPagedPoolUsage;
  uint64_t PagefileUsage;
  uint64_t PeakPagefileUsage;
  uint64_t PrivateUsage;
} NXAPI_PROCESS_MEMORY_COUNTERS;

NXAPI_CHECK_SIZE(NXAPI_MEMORY_STATUS, 64);
NXAPI_CHECK_SIZE(NXAPI_PROCESS_MEMORY_COUNTERS, 80);

typedef void (*NXAPI_MEMORY_CALLBACK)(const char* header, const char* message,
                                      NXAPI_MEMORY_STATUS* system,
                                      NXAPI_PROCESS_MEMORY_COUNTERS* process);

/* Allocation hooks, with the argument lists of the functions they replace. */
typedef void* (*NXAPI_MALLOC_FUNC)(size_t size);
typedef void* (*NXAPI_CALLOC_FUNC)(size_t count, size_t size);
typedef void* (*NXAPI_REALLOC_FUNC)(void* pointer, size_t size);
typedef void (*NXAPI_FREE_FUNC)(void* pointer);

#endif /* NXAPI_CALLBACKS_H */
