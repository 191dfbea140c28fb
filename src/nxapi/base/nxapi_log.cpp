// The SDK's log lines: six level functions, the engine-text and memory-status
// lines, and the exported setters for their callbacks.
//
// The settings are plain process-wide variables: the host sets them before or
// between SDK operations. The log functions themselves may run on any thread
// at once, so each formats into buffers on its own stack.

#include "base/nxapi_log.h"

#include <cstdarg>
#include <cstring>

#include "base/nxapi_guard.h"
#include "linking/nxapi_dll.h"
#include "lrt_log.h"
#include "nxapi/nxapi.h"
#include "platform/memory_status.h"

int g_nLogLevel = NXAPI_LOG_NONE;
NXAPI_LOG_CALLBACK g_fnLogCallback = nullptr;
NXAPI_LOG_CALLBACK g_fnEngineCallback = nullptr;
int g_bEngineCallback = 0;
NXAPI_MEMORY_CALLBACK g_fnMemoryCallback = nullptr;
int g_bMemoryCallback = 0;

namespace {

// The memory callback receives the platform's figures under the SDK's record
// types, so both must agree byte for byte.
static_assert(sizeof(NXAPI_MEMORY_STATUS) == sizeof(platform::SystemMemoryStatus));
static_assert(sizeof(NXAPI_PROCESS_MEMORY_COUNTERS) == sizeof(platform::ProcessMemoryCounters));
static_assert(offsetof(NXAPI_MEMORY_STATUS, ullAvailExtendedVirtual) ==
              offsetof(platform::SystemMemoryStatus, ullAvailExtendedVirtual));
static_assert(offsetof(NXAPI_PROCESS_MEMORY_COUNTERS, PrivateUsage) ==
              offsetof(platform::ProcessMemoryCounters, PrivateUsage));

// Only the memory log writes these, and it runs from initialization and exit
// alone; callbacks receive pointers to them.
NXAPI_MEMORY_STATUS g_MemoryStatus;
NXAPI_PROCESS_MEMORY_COUNTERS g_ProcessMemoryCounters;

LRT_PRINTF(6, 0) void DeliverLevelLine(int level, NXAPI_LOG_CALLBACK callback, void* user, const char* file,
                      int line, const char* format, va_list arguments) {
  // Without a listener, or below the threshold, the line costs no formatting.
  if (callback == nullptr || level < g_nLogLevel) return;
  lrt_log_deliver(callback, user, level, file, line, format, arguments);
}

}  // namespace

#define NXLOG_DEFINE_LEVEL(function, level)                                          \
  void function(NXAPI_LOG_CALLBACK callback, void* user, const char* file, int line, \
                const char* format, ...) {                                           \
    va_list arguments;                                                               \
    va_start(arguments, format);                                                     \
    DeliverLevelLine(level, callback, user, file, line, format, arguments);          \
    va_end(arguments);                                                               \
  }

NXLOG_DEFINE_LEVEL(nxlog_info, NXAPI_LOG_INFO)
NXLOG_DEFINE_LEVEL(nxlog_trace, NXAPI_LOG_TRACE)
NXLOG_DEFINE_LEVEL(nxlog_debug, NXAPI_LOG_DEBUG)
NXLOG_DEFINE_LEVEL(nxlog_warn, NXAPI_LOG_WARN)
NXLOG_DEFINE_LEVEL(nxlog_error, NXAPI_LOG_ERROR)
NXLOG_DEFINE_LEVEL(nxlog_fatal, NXAPI_LOG_FATAL)

#undef NXLOG_DEFINE_LEVEL

void nxlog_engine(NXAPI_LOG_CALLBACK callback, void* user, const char* file, int line,
                  const char* text) {
  // The engine text is passed on whole: it is what the engine really got, so
  // it is neither formatted nor cut to the message buffer.
  if (!g_bEngineCallback || callback == nullptr || text == nullptr) return;
  char header[LRT_LOG_LINE_SIZE];
  lrt_log_header(header, sizeof header, "ENGINE", file, line);
  callback(header, text, NXAPI_LOG_FATAL, user);
}

void nxlog_memory(NXAPI_MEMORY_CALLBACK callback, void* /*ignored*/, const char* file, int line,
                  const char* text) {
  if (!g_bMemoryCallback || callback == nullptr) return;
  // A failed query leaves zero figures with the size fields set, which tells
  // the callback that nothing could be read.
  platform::SystemMemoryStatus system;
  platform::QuerySystemMemoryStatus(&system);
  platform::ProcessMemoryCounters process;
  platform::QueryProcessMemoryCounters(&process);
  std::memcpy(&g_MemoryStatus, &system, sizeof(g_MemoryStatus));
  std::memcpy(&g_ProcessMemoryCounters, &process, sizeof(g_ProcessMemoryCounters));

  char header[LRT_LOG_LINE_SIZE];
  lrt_log_header(header, sizeof header, "MEMORY", file, line);
  callback(header, text != nullptr ? text : "", &g_MemoryStatus, &g_ProcessMemoryCounters);
}

void NXAPI_SetCallback4Log(VOICE_INFO* /*handle: logging is process-wide*/,
                           NXAPI_LOG_CALLBACK callback) {
  g_fnLogCallback = callback;
  // A host that never chose a threshold still wants to hear about failures.
  if (g_nLogLevel == NXAPI_LOG_NONE) g_nLogLevel = NXAPI_LOG_ERROR;
  NxapiGuardVoid([&] { NXAPIDll_ForwardLogger(callback, g_nLogLevel); });
}

void NXAPI_SetCallback4LogFilter(VOICE_INFO* /*handle: not used*/, int level) {
  // Without a listener the threshold stays put, so installing one later
  // still starts from error and fatal lines.
  if (g_fnLogCallback == nullptr) return;
  g_nLogLevel = level;
}

void NXAPI_SetCallback4Engine(NXAPI_LOG_CALLBACK callback) {
  g_fnEngineCallback = callback;
  g_bEngineCallback = 1;
}

void NXAPI_SetCallback4Memory(NXAPI_MEMORY_CALLBACK callback) {
  g_fnMemoryCallback = callback;
  g_bMemoryCallback = 1;
}
