// The SDK's log lines, allocation hooks and error names.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/voice_info.h"
#include "nxapi/nxapi.h"

namespace {

// Holds copies of the strings, so each line can still be checked after the callback has returned.
struct LogLine {
  std::string header;
  std::string message;
  int level;
  void* user;
};

struct MemoryLine {
  std::string header;
  std::string message;
  NXAPI_MEMORY_STATUS system;
  NXAPI_PROCESS_MEMORY_COUNTERS process;
};

// The hooks are plain function pointers without a test object, so what they capture lands in these
// globals. The fixture clears them in SetUp.
std::vector<LogLine> g_logLines;
std::vector<MemoryLine> g_memoryLines;

void CaptureLog(const char* header, const char* message, int level, void* user) {
  g_logLines.push_back({header, message, level, user});
}

void CaptureMemory(const char* header, const char* message, NXAPI_MEMORY_STATUS* system,
                   NXAPI_PROCESS_MEMORY_COUNTERS* process) {
  // Copies both figure structs by value at the moment of the call.
  g_memoryLines.push_back({header, message, *system, *process});
}

// Equality compares only the four call counts. lastMallocSize is ignored, so expected rows can
// leave it at zero.
struct HookCalls {
  int nMalloc = 0;
  int nCalloc = 0;
  int nRealloc = 0;
  int nFree = 0;
  std::size_t lastMallocSize = 0;
  bool operator==(const HookCalls& other) const {
    return nMalloc == other.nMalloc && nCalloc == other.nCalloc && nRealloc == other.nRealloc &&
           nFree == other.nFree;
  }
};

HookCalls g_hookCalls;

// The hooks count and hand on to the run-time, so memory from either side
// may be released by the other.
void* CountingMalloc(std::size_t size) {
  ++g_hookCalls.nMalloc;
  g_hookCalls.lastMallocSize = size;
  return std::malloc(size);
}
void* CountingCalloc(std::size_t count, std::size_t size) {
  ++g_hookCalls.nCalloc;
  return std::calloc(count, size);
}
void* CountingRealloc(void* pointer, std::size_t size) {
  ++g_hookCalls.nRealloc;
  return std::realloc(pointer, size);
}
void CountingFree(void* pointer) {
  ++g_hookCalls.nFree;
  std::free(pointer);
}

// Every test starts from the settings of a freshly loaded SDK and leaves the
// process-wide state as it found it.
class Diagnostics : public ::testing::Test {
 protected:
  // Puts every process-wide setting back to how a freshly loaded SDK has it: no threshold, no
  // callbacks, and allocation through the run-time.
  void SetUp() override {
    g_nLogLevel = NXAPI_LOG_NONE;
    g_fnLogCallback = nullptr;
    g_fnEngineCallback = nullptr;
    g_bEngineCallback = 0;
    g_fnMemoryCallback = nullptr;
    g_bMemoryCallback = 0;
    NXAPI_SetCallback4ExternalMemory(nullptr, nullptr, nullptr, nullptr);
    g_LastError = ERROR_INFO{};
    g_logLines.clear();
    g_memoryLines.clear();
    g_hookCalls = HookCalls{};
  }

  void TearDown() override {
    g_nLogLevel = saved_.nLogLevel;
    g_fnLogCallback = saved_.fnLogCallback;
    g_fnEngineCallback = saved_.fnEngineCallback;
    g_bEngineCallback = saved_.bEngineCallback;
    g_fnMemoryCallback = saved_.fnMemoryCallback;
    g_bMemoryCallback = saved_.bMemoryCallback;
    NXAPI_SetCallback4ExternalMemory(saved_.fnMalloc, saved_.fnCalloc, saved_.fnRealloc,
                                     saved_.fnFree);
    g_LastError = saved_.lastError;
  }

 private:
  // The default member initialisers read the globals when the fixture is constructed, which is
  // before SetUp clears them. TearDown therefore restores what the process had before this test.
  struct Saved {
    int nLogLevel = g_nLogLevel;
    NXAPI_LOG_CALLBACK fnLogCallback = g_fnLogCallback;
    NXAPI_LOG_CALLBACK fnEngineCallback = g_fnEngineCallback;
    int bEngineCallback = g_bEngineCallback;
    NXAPI_MEMORY_CALLBACK fnMemoryCallback = g_fnMemoryCallback;
    int bMemoryCallback = g_bMemoryCallback;
    NXAPI_MALLOC_FUNC fnMalloc = g_fnMalloc;
    NXAPI_CALLOC_FUNC fnCalloc = g_fnCalloc;
    NXAPI_REALLOC_FUNC fnRealloc = g_fnRealloc;
    NXAPI_FREE_FUNC fnFree = g_fnFree;
    ERROR_INFO lastError = g_LastError;
  } saved_;
};

using LevelLogFunction = void (*)(NXAPI_LOG_CALLBACK, void*, const char*, int, const char*, ...);

struct LevelCase {
  LevelLogFunction log;
  int level;
  const char* headerStart;
};

// Listed in rising order. The values delivered later show that INFO through FATAL are 0 to 5, with
// ERROR at 4 and FATAL at 5.
const LevelCase kLevels[] = {
    {nxlog_info, NXAPI_LOG_INFO, "[INF] "},     {nxlog_trace, NXAPI_LOG_TRACE, "[TRC] "},
    {nxlog_debug, NXAPI_LOG_DEBUG, "[DBG] "},   {nxlog_warn, NXAPI_LOG_WARN, "[WARN] "},
    {nxlog_error, NXAPI_LOG_ERROR, "[ERROR] "}, {nxlog_fatal, NXAPI_LOG_FATAL, "[FATAL] "},
};

// Passes whatever callback is installed, so with none installed nothing reaches CaptureLog at all.
void LogOnEveryLevel() {
  for (const LevelCase& c : kLevels)
    c.log(g_fnLogCallback, nullptr, "x.cpp", 1, "level %d", c.level);
}

std::vector<int> DeliveredLevels() {
  std::vector<int> levels;
  for (const LogLine& line : g_logLines) levels.push_back(line.level);
  return levels;
}

// Runs without the fixture and reads the globals as the process has them. Because every fixture
// test restores them in TearDown, this holds in any order.
TEST(DiagnosticsDefaults, SdkStartsSilentWithoutHooks) {
  EXPECT_EQ(g_nLogLevel, NXAPI_LOG_NONE);
  EXPECT_EQ(g_fnLogCallback, nullptr);
  EXPECT_EQ(g_bEngineCallback, 0);
  EXPECT_EQ(g_bMemoryCallback, 0);
  EXPECT_EQ(g_fnMalloc, nullptr);
  EXPECT_EQ(g_fnFree, nullptr);
  EXPECT_EQ(g_LastError.nErrorCode, 0);
}

// Installing a callback over the "nothing" threshold raises it to ERROR, so only levels 4 and 5
// arrive until the filter is lowered to INFO.
TEST_F(Diagnostics, FreshCallbackHearsErrorAndFatalUntilTheFilterOpensEveryLevel) {
  NXAPI_SetCallback4Log(nullptr, CaptureLog);
  EXPECT_EQ(g_fnLogCallback, CaptureLog);
  EXPECT_EQ(g_nLogLevel, NXAPI_LOG_ERROR);
  LogOnEveryLevel();
  EXPECT_EQ(DeliveredLevels(), (std::vector<int>{4, 5}));

  g_logLines.clear();
  NXAPI_SetCallback4LogFilter(nullptr, NXAPI_LOG_INFO);
  LogOnEveryLevel();
  EXPECT_EQ(DeliveredLevels(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The filter is ignored while there is no callback. The first callback then brings its ERROR
// default.
TEST_F(Diagnostics, FilterBeforeAnyCallbackHasNoEffect) {
  NXAPI_SetCallback4LogFilter(nullptr, NXAPI_LOG_INFO);
  EXPECT_EQ(g_nLogLevel, NXAPI_LOG_NONE);
  NXAPI_SetCallback4Log(nullptr, CaptureLog);
  EXPECT_EQ(g_nLogLevel, NXAPI_LOG_ERROR);
}

// A threshold already chosen survives a second install. Only NONE is replaced, even when the host
// set NONE itself through the filter.
TEST_F(Diagnostics, InstallingACallbackKeepsAThresholdTheHostChose) {
  NXAPI_SetCallback4Log(nullptr, CaptureLog);
  NXAPI_SetCallback4LogFilter(nullptr, NXAPI_LOG_DEBUG);
  NXAPI_SetCallback4Log(nullptr, CaptureLog);
  EXPECT_EQ(g_nLogLevel, NXAPI_LOG_DEBUG);

  // Only the "nothing" threshold is replaced, whoever set it.
  NXAPI_SetCallback4LogFilter(nullptr, NXAPI_LOG_NONE);
  NXAPI_SetCallback4Log(nullptr, CaptureLog);
  EXPECT_EQ(g_nLogLevel, NXAPI_LOG_ERROR);
}

// %n makes formatting observable: it stores how many characters were written.
TEST_F(Diagnostics, NothingIsFormattedWithoutACallbackOrBelowTheThreshold) {
  // With no callback, even a fatal line is not formatted, so %n never writes.
  g_nLogLevel = NXAPI_LOG_INFO;
  int written = -1;
  nxlog_fatal(nullptr, nullptr, "x.cpp", 1, "abc%n", &written);
  EXPECT_EQ(written, -1);

  g_nLogLevel = NXAPI_LOG_ERROR;
  // WARN is below the ERROR threshold, so it is dropped before formatting.
  nxlog_warn(CaptureLog, nullptr, "x.cpp", 1, "abc%n", &written);
  EXPECT_EQ(written, -1);
  EXPECT_TRUE(g_logLines.empty());

  nxlog_error(CaptureLog, nullptr, "x.cpp", 1, "abc%n", &written);
  // "abc" is three characters, so %n stores 3 once the line is actually formatted.
  EXPECT_EQ(written, 3);
  ASSERT_EQ(g_logLines.size(), 1u);
}

TEST_F(Diagnostics, EachLevelHasItsHeaderWithTheFileNameAndLine) {
  NXAPI_SetCallback4Log(nullptr, CaptureLog);
  NXAPI_SetCallback4LogFilter(nullptr, NXAPI_LOG_INFO);
  int user = 0;
  for (const LevelCase& c : kLevels) {
    g_logLines.clear();
    // The path mixes both separator kinds. Only the part after the last of either is kept, giving
    // "[ERROR] nxapi_init.cpp:123".
    c.log(g_fnLogCallback, &user, "C:\\work\\lorvane/src\\nxapi/nxapi_init.cpp", 123, "%s=%d",
          "value", 42);
    ASSERT_EQ(g_logLines.size(), 1u) << c.headerStart;
    EXPECT_EQ(g_logLines[0].header, std::string(c.headerStart) + "nxapi_init.cpp:123");
    EXPECT_EQ(g_logLines[0].message, "value=42");
    EXPECT_EQ(g_logLines[0].level, c.level);
    EXPECT_EQ(g_logLines[0].user, &user);
  }
}

TEST_F(Diagnostics, SourcePathIsCutAfterTheLastSeparatorOfEitherKind) {
  const struct {
    const char* path;
    const char* header;
  } cases[] = {
      {"C:\\src\\nxapi\\a.cpp", "[ERROR] a.cpp:7"}, {"/home/dev/src/b.cpp", "[ERROR] b.cpp:7"},
      {"C:\\x/y\\z/c.cpp", "[ERROR] c.cpp:7"},      {"x/y\\z\\d.cpp", "[ERROR] d.cpp:7"},
      {"plain.cpp", "[ERROR] plain.cpp:7"},         {"dir/", "[ERROR] :7"},
  };
  g_nLogLevel = NXAPI_LOG_ERROR;
  for (const auto& c : cases) {
    g_logLines.clear();
    nxlog_error(CaptureLog, nullptr, c.path, 7, "m");
    ASSERT_EQ(g_logLines.size(), 1u);
    EXPECT_EQ(g_logLines[0].header, c.header) << c.path;
  }
}

TEST_F(Diagnostics, LongMessageArrivesCutTo511Characters) {
  g_nLogLevel = NXAPI_LOG_ERROR;
  std::string text;
  while (text.size() < 600) text += "0123456789";
  nxlog_error(CaptureLog, nullptr, "x.cpp", 1, "%s", text.c_str());
  ASSERT_EQ(g_logLines.size(), 1u);
  EXPECT_EQ(g_logLines[0].message, text.substr(0, 511));
}

TEST_F(Diagnostics, EngineTextGoesOutWholeAtFatalLevelOnlyOnceEnabled) {
  int engine = 0;
  std::string text(2000, 'a');
  text += "%s%d";  // handed on as it is, never used as a format
  // Engine text is dropped until the engine callback is switched on, even though a log callback is
  // passed directly.
  nxlog_engine(CaptureLog, &engine, "x.cpp", 1, text.c_str());
  EXPECT_TRUE(g_logLines.empty());

  NXAPI_SetCallback4Engine(CaptureLog);
  EXPECT_EQ(g_bEngineCallback, 1);
  // The macro records the line it is written on, so the expected line is taken one line before it.
  const int line = __LINE__ + 1;
  NXLOG_ENGINE(&engine, text.c_str());
  ASSERT_EQ(g_logLines.size(), 1u) << "the log threshold must not hold engine text back";
  EXPECT_EQ(g_logLines[0].header, "[ENGINE] test_diagnostics.cpp:" + std::to_string(line));
  // Unlike ordinary lines, the 2004 characters arrive whole, and the %s%d is passed on literally.
  EXPECT_EQ(g_logLines[0].message, text);
  EXPECT_EQ(g_logLines[0].level, NXAPI_LOG_FATAL);
  EXPECT_EQ(g_logLines[0].user, &engine);
}

TEST_F(Diagnostics, MemoryLineCarriesSystemAndProcessFigures) {
  // Dropped because no memory callback has been enabled yet.
  nxlog_memory(CaptureMemory, nullptr, "x.cpp", 1, "NXAPI_Init [START]");
  EXPECT_TRUE(g_memoryLines.empty());

  // Switching the callback on also sets the flag that the macro checks.
  NXAPI_SetCallback4Memory(CaptureMemory);
  const int line = __LINE__ + 1;
  NXLOG_MEMORY("NXAPI_Init [START]");
  ASSERT_EQ(g_memoryLines.size(), 1u);
  const MemoryLine& got = g_memoryLines[0];
  EXPECT_EQ(got.header, "[MEMORY] test_diagnostics.cpp:" + std::to_string(line));
  EXPECT_EQ(got.message, "NXAPI_Init [START]");
  EXPECT_EQ(got.system.dwLength, 64u);
  EXPECT_GT(got.system.ullTotalPhys, 0u);
  EXPECT_LE(got.system.ullAvailPhys, got.system.ullTotalPhys);
  EXPECT_LE(got.system.dwMemoryLoad, 100u);
  EXPECT_EQ(got.process.cb, 80u);
  EXPECT_GT(got.process.WorkingSetSize, 0u);
  EXPECT_GE(got.process.PeakWorkingSetSize, got.process.WorkingSetSize);
}

TEST_F(Diagnostics, EachAllocationWrapperUsesItsOwnHookOrTheRuntime) {
  const struct {
    const char* installed;
    NXAPI_MALLOC_FUNC fnMalloc;
    NXAPI_CALLOC_FUNC fnCalloc;
    NXAPI_REALLOC_FUNC fnRealloc;
    NXAPI_FREE_FUNC fnFree;
    HookCalls expected;
  } cases[] = {
      {"malloc only", CountingMalloc, nullptr, nullptr, nullptr, {1, 0, 0, 0}},
      {"calloc only", nullptr, CountingCalloc, nullptr, nullptr, {0, 1, 0, 0}},
      {"realloc only", nullptr, nullptr, CountingRealloc, nullptr, {0, 0, 1, 0}},
      {"free only", nullptr, nullptr, nullptr, CountingFree, {0, 0, 0, 2}},
      {"all four", CountingMalloc, CountingCalloc, CountingRealloc, CountingFree, {1, 1, 1, 2}},
  };
  // Each row installs only some hooks. Operations without a hook must fall back to the run-time,
  // and the counts show which path each operation took.
  for (const auto& c : cases) {
    g_hookCalls = HookCalls{};
    NXAPI_SetCallback4ExternalMemory(c.fnMalloc, c.fnCalloc, c.fnRealloc, c.fnFree);

    char* plain = static_cast<char*>(nx_malloc(8));
    ASSERT_NE(plain, nullptr) << c.installed;
    // nx_calloc(2, 8) must yield 16 zeroed bytes whichever side allocated them.
    auto* zeroed = static_cast<unsigned char*>(nx_calloc(2, 8));
    ASSERT_NE(zeroed, nullptr) << c.installed;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(zeroed[i], 0) << c.installed;
    // A marker in the last original byte checks that realloc keeps existing content while it grows
    // the block to 64 bytes.
    zeroed[15] = 0x5a;
    zeroed = static_cast<unsigned char*>(nx_realloc(zeroed, 64));
    ASSERT_NE(zeroed, nullptr) << c.installed;
    EXPECT_EQ(zeroed[15], 0x5a) << c.installed;
    // Memory may come from the run-time and go to a counting free, or the other way round. Both
    // plain and zeroed are freed, which is why a free hook counts 2.
    nx_free(plain);
    nx_free(zeroed);

    EXPECT_EQ(g_hookCalls, c.expected) << c.installed;
  }
}

TEST_F(Diagnostics, StrdupAllocatesLengthPlusOneThroughTheMallocHook) {
  NXAPI_SetCallback4ExternalMemory(CountingMalloc, nullptr, nullptr, nullptr);
  const char* original = "lorvane";
  char* copy = nx_strdup(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  EXPECT_STREQ(copy, original);
  EXPECT_EQ(g_hookCalls.nMalloc, 1);
  // "lorvane" has 7 characters, so the hook must see a request for 8.
  EXPECT_EQ(g_hookCalls.lastMallocSize, std::strlen(original) + 1);
  nx_free(copy);

  // A null source returns null without calling the malloc hook, so the count stays at 1.
  EXPECT_EQ(nx_strdup(nullptr), nullptr);
  EXPECT_EQ(g_hookCalls.nMalloc, 1);
}

TEST_F(Diagnostics, InvalidHandleIsLoggedAndNamedInTheProcessRecord) {
  NXAPI_SetCallback4Log(nullptr, CaptureLog);
  // The macro logs at the line where it is used, returns -1, and records the code with its name in
  // the process record.
  const int line = __LINE__ + 1;
  EXPECT_EQ(NXAPI_INVALID_HANDLE(), NXAPI_INVALID_PARAM_ERROR);
  ASSERT_EQ(g_logLines.size(), 1u);
  EXPECT_EQ(g_logLines[0].header, "[ERROR] test_diagnostics.cpp:" + std::to_string(line));
  EXPECT_EQ(g_logLines[0].message, "Invalid param");

  ERROR_INFO* info = NXAPI_GetLastErrorInfo(nullptr);
  EXPECT_EQ(info->nErrorCode, -1);
  EXPECT_STREQ(info->szErrorMessage, "NXAPI_INVALID_PARAM_ERROR");
}

struct NamedCode {
  int code;
  const char* name;
};

// Written out from the published table, independently of the SDK's own.
const NamedCode kNamedCodes[] = {
    {-1, "NXAPI_INVALID_PARAM_ERROR"},
    {-2, "NXAPI_INVALID_VALUE_ERROR"},
    {-3, "NXAPI_INCORRECT_SET_ERROR"},
    {-4, "NXAPI_INVALID_ID_OR_THREAD_ERROR"},
    {-5, "NXAPI_USERDICT_ERROR"},
    {-7, "NXAPI_MEMORY_ALLOC_ERROR"},
    {-8, "NXAPI_NOT_OPENBUFFER_ERROR"},
    {-9, "NXAPI_NXSSML_INVALID_ERROR"},
    {-10, "NXAPI_INVALID_ENGINE_ERROR"},
    {-11, "NXAPI_OVER_CHANNEL_ERROR"},
    {-12, "NXAPI_NODATA_ERROR"},
    {-13, "NXAPI_NOT_SUPPORTED_ERROR"},
    {-21, "NXAPI_DLL_NXPLAY_NOT_LINKING"},
    {-22, "NXAPI_DLL_NXSSML_NOT_LINKING"},
    {-23, "NXAPI_DLL_NXSAVE_NOT_LINKING"},
    {-24, "NXAPI_DLL_NXCONV_NOT_LINKING"},
    {-25, "NXAPI_DLL_NXEFFECT_NOT_LINKING"},
    {-100, "NXENGINE_VERSION_RETURN_ERROR"},
    {-111, "NXENGINE_INIT_ERROR"},
    {-112, "NXENGINE_INVALID_PARAM_ERROR"},
    {-113, "NXENGINE_ID_NOTFOUND_ERROR"},
    {-114, "NXENGINE_INVALID_VALUE_ERROR"},
    {-115, "NXENGINE_GET_INFO_ERROR"},
    {-116, "NXENGINE_OVER_CHANNEL_ERROR"},
    {-117, "NXENGINE_LOAD_ALREADY_ERROR"},
    {-118, "NXENGINE_OPEN_CONFIG_ERROR"},
    {-119, "NXENGINE_OPEN_REGISTRY_ERROR"},
    {-120, "NXENGINE_MALLOC_ERROR"},
    {-121, "NX_LOADTTS_ERROR_PCM_DB"},
    {-122, "NX_LOADTTS_ERROR_PROSODY_DB"},
    {-123, "NX_LOADTTS_ERROR_UNIT_INDEX"},
    {-124, "NX_LOADTTS_ERROR_TABLE"},
    {-125, "NX_LOADTTS_ERROR_TPP_DICT"},
    {-126, "NX_LOADTTS_ERROR_BREAK_INDEX"},
    {-127, "NX_LOADTTS_ERROR_TAGGER"},
    {-128, "NX_LOADTTS_ERROR_TTS_STRUCTURE"},
    {-129, "NX_LOADTTS_ERROR_CONFLICT_DBPATH"},
    {-151, "NX_LOAD_USERDICT_ERROR_INVALID_INDEX"},
    {-152, "NX_LOAD_USERDICT_ERROR_INDEX_BUSY"},
    {-153, "NX_LOAD_USERDICT_ERROR_LOAD_FAIL"},
    {-154, "NX_LOAD_USERDICT_ERROR_UNKNOWN"},
    {-156, "NX_UNLOAD_USERDICT_ERROR_NULL_INDEX"},
    {-157, "NX_UNLOAD_USERDICT_ERROR_INVALID_INDEX"},
    {-158, "NX_UNLOAD_USERDICT_ERROR_UNKNOWN"},
    {-161, "NX_LOAD_USERCONFIG_ERROR_INVALID_INDEX"},
    {-162, "NX_LOAD_USERCONFIG_ERROR_INDEX_BUSY"},
    {-163, "NX_LOAD_USERCONFIG_ERROR_LOAD_FAIL"},
    {-164, "NX_LOAD_USERCONFIG_ERROR_UNKNOWN"},
    {-166, "NX_UNLOAD_USERCONFIG_ERROR_NULL_INDEX"},
    {-167, "NX_UNLOAD_USERCONFIG_ERROR_INVALID_INDEX"},
    {-168, "NX_UNLOAD_USERCONFIG_ERROR_UNKNOWN"},
    {-181, "NX_BUFFER_API_ERROR_INVALID_FORMAT"},
    {-182, "NX_BUFFER_API_ERROR_CREATE_THREAD"},
    {-183, "NX_BUFFER_API_ERROR_NULL_TEXT"},
    {-184, "NX_BUFFER_API_ERROR_EMPTY_TEXT"},
    {-185, "NX_BUFFER_API_ERROR_NULL_BUFFER"},
    {-186, "NX_BUFFER_API_ERROR_DB_NOT_LOADED"},
    {-187, "NX_BUFFER_API_ERROR_THREAD_BUSY"},
    {-188, "NX_BUFFER_API_ERROR_ABNORMAL_CONDITION"},
    {-189, "NX_BUFFER_API_ERROR_UNKNOWN"},
    {-201, "NXPLAY_INIT_ERROR"},
    {-202, "NXPLAY_CLOSE_ERROR"},
    {-203, "NXPLAY_PLAY_ERROR"},
    {-204, "NXPLAY_STOP_ERROR"},
    {-205, "NXPLAY_PAUSE_ERROR"},
    {-206, "NXPLAY_RESTART_ERROR"},
    {-211, "NXPLAY_AUDIO_OPEN_ERROR"},
    {-212, "NXPLAY_AUDIO_CLOSE_ERROR"},
    {-213, "NXPLAY_AUDIO_RESTART_ERROR"},
    {-214, "NXPLAY_AUDIO_PAUSE_ERROR"},
    {-301, "NXFILTER_PARAM_ERROR"},
    {-302, "NXFILTER_VEAPI_ERROR"},
    {-401, "NXCONV_THREAD_INIT_ERROR"},
    {-402, "NXCONV_CP_LINKING_ERROR"},
    {-403, "NXCONV_CP_INIT_ERROR"},
    {-601, "QWENGINE_ERRORS"},
    {-1000, "QWENGINE_ERRORS"},
    {INT_MIN, "QWENGINE_ERRORS"},
};

// Returns null for codes absent from the table, which the range test reads as "must have no name".
const char* ExpectedName(int code) {
  for (const NamedCode& row : kNamedCodes) {
    if (row.code == code) return row.name;
  }
  return nullptr;
}

// A message longer than any name shows that the terminating zero is copied.
void FillMessage(ERROR_INFO* record, const char* text) {
  // Fills the message with 'z' up to a final zero. A name copied without its own terminator would
  // then show trailing 'z's.
  std::memset(record->szErrorMessage, 'z', sizeof(record->szErrorMessage) - 1);
  record->szErrorMessage[sizeof(record->szErrorMessage) - 1] = '\0';
  if (text != nullptr)
    std::snprintf(record->szErrorMessage, sizeof(record->szErrorMessage), "%s", text);
}

// Each record starts with the code and a 'z' message, so the name must fully replace the message.
TEST_F(Diagnostics, EveryCodeOfTheTableGetsItsExactName) {
  for (const NamedCode& row : kNamedCodes) {
    VOICE_INFO handle{};
    handle.errorInfo.nErrorCode = row.code;
    FillMessage(&handle.errorInfo, nullptr);
    ERROR_INFO* info = NXAPI_GetLastErrorInfo(&handle);
    EXPECT_EQ(info->nErrorCode, row.code);
    EXPECT_STREQ(info->szErrorMessage, row.name) << row.code;
  }
}

TEST_F(Diagnostics, NoCodeOutsideTheTableHasAName) {
  // Walks every code from QWENGINE_ERROR_BASE up to 0. Codes in the table must get exactly their
  // name, and all others must get null.
  for (int code = QWENGINE_ERROR_BASE; code <= 0; ++code) {
    const char* expected = ExpectedName(code);
    const char* actual = nxapi_error_name(code);
    if (expected == nullptr) {
      EXPECT_EQ(actual, nullptr) << code << " is named " << actual;
    } else {
      EXPECT_STREQ(actual, expected);
    }
  }
}

TEST_F(Diagnostics, UnnamedCodesLeaveTheMessageAlone) {
  // Includes 0, a positive code and gaps in the table. For all of these the stored message must
  // come back untouched.
  for (int code : {NXAPI_SSML_PARSE_ERROR, 0, 1, -14, -130, -155, QWENGINE_ERROR_BASE}) {
    VOICE_INFO handle{};
    handle.errorInfo.nErrorCode = code;
    FillMessage(&handle.errorInfo, "SSML line 3: unclosed <prosody>");
    ERROR_INFO* info = NXAPI_GetLastErrorInfo(&handle);
    EXPECT_EQ(info->nErrorCode, code);
    EXPECT_STREQ(info->szErrorMessage, "SSML line 3: unclosed <prosody>") << code;
  }
}

// The process record is given its own code and message first, so any write through the handle to
// the process record would show.
TEST_F(Diagnostics, HandleRecordIsUsedWhenAHandleIsGiven) {
  nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
  FillMessage(&g_LastError, "process record");
  VOICE_INFO handle{};
  EXPECT_EQ(nxapi_set_error(&handle.errorInfo, NXAPI_MEMORY_ALLOC_ERROR), NXAPI_MEMORY_ALLOC_ERROR);

  ERROR_INFO* info = NXAPI_GetLastErrorInfo(&handle);
  EXPECT_EQ(info->nErrorCode, NXAPI_MEMORY_ALLOC_ERROR);
  EXPECT_STREQ(info->szErrorMessage, "NXAPI_MEMORY_ALLOC_ERROR");
  EXPECT_EQ(g_LastError.nErrorCode, NXAPI_INVALID_PARAM_ERROR);
  EXPECT_STREQ(g_LastError.szErrorMessage, "process record");

  // Without a record of its own the code still lands where a host can read it.
  EXPECT_EQ(nxapi_set_error(nullptr, NXENGINE_INIT_ERROR), NXENGINE_INIT_ERROR);
  EXPECT_EQ(g_LastError.nErrorCode, NXENGINE_INIT_ERROR);
}

// The record is written by synthesis threads while hosts read it on theirs:
// a host holds a copy, which a later failure does not change, and reading
// writes nothing into the record.
TEST_F(Diagnostics, HostsReadACopyThatLaterFailuresLeaveAlone) {
  VOICE_INFO handle{};
  nxapi_set_error(&handle.errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
  // The pointer is taken before the SSML failure is written. It must still show the old code and
  // name afterwards.
  const ERROR_INFO* info = NXAPI_GetLastErrorInfo(&handle);
  nxapi_set_error_message(&handle.errorInfo, NXAPI_SSML_PARSE_ERROR, "[1] line:2 col:3 msg:unclosed");

  EXPECT_EQ(info->nErrorCode, NXAPI_MEMORY_ALLOC_ERROR);
  EXPECT_STREQ(info->szErrorMessage, "NXAPI_MEMORY_ALLOC_ERROR");
  // A new code is set and read through the host call, yet the record keeps the SSML text. So
  // naming the code on read does not write into the record.
  nxapi_set_error(&handle.errorInfo, NXAPI_INVALID_PARAM_ERROR);
  NXAPI_GetLastErrorInfo(&handle);
  EXPECT_STREQ(handle.errorInfo.szErrorMessage, "[1] line:2 col:3 msg:unclosed");
}

}  // namespace
