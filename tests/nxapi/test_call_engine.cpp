// The by-name engine call, both sides, on engine slots filled by the test:
// an nx voice (slot 0) and a qw voice (slot 1) whose entry points are small
// functions recording what the engine would have received.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/nxapi_error.h"
#include "base/nxapi_locks.h"
#include "loader/nxengine.h"
#include "loader/nxengine_call.h"
#include "loader/nxengine_call_names.h"
#include "nxapi/nxapi_engine.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi_process.h"

namespace {

// The nx voice lives in slot 0 and the qw voice in slot 1; SetUp fills both.
constexpr int kNxSlot = 0;
constexpr int kQwSlot = 1;
// The pairs checked for this rule are 1203 to 3, 0 to 0, -5 to -1 and 100 to 0.
constexpr int kNxSpeakerID = 1203;  // speaker index 3
constexpr int kNxSpeakerIndex = 3;
// Any result still equal to this after a call shows that the call left it unwritten.
constexpr int kUntouched = 77;  // a result preset no call produces

// ---------------------------------------------------------------------------
// What the fake engine received
// ---------------------------------------------------------------------------

struct EngineCall {
  // Entry point name without the NX_ prefix, as each fake passes it.
  std::string entry;
  std::vector<std::intptr_t> args;  // ints as values, pointers as addresses
  // What nxapi_lock_held reports for the engine lock while the fake runs.
  bool bLockHeld;                   // the call ran under the engine lock
};

// Cleared in SetUp and, in some checks, between calls.
std::vector<EngineCall> g_engineCalls;

// Ints are widened with their sign, so a -1 sent reads as -1.
std::intptr_t Word(int value) { return value; }
std::intptr_t Word(const void* pointer) { return reinterpret_cast<std::intptr_t>(pointer); }

bool OtherThreadCanEnterEngineLock() { return !nxapi_lock_held(NXAPI_LOCK_ENGINE); }

template <typename... Args>
void Record(const char* entry, Args... args) {
  // Captures the arguments in parameter order together with the lock state at that moment.
  g_engineCalls.push_back({entry, {Word(args)...}, !OtherThreadCanEnterEngineLock()});
}

// ---------------------------------------------------------------------------
// Fake entry points
// ---------------------------------------------------------------------------

int g_infoResult;           // what the nx GetTTSInfo returns
// A non-zero value is returned before any out value is written.
int g_qwInfoResult;         // what the wrapper's GetTTSInfo returns
const char* g_fieldText;    // what CsvParser_GetField returns
int g_object;               // the object the fake engine hands out
const int kVersion[4] = {3, 12, 5, 0};

// Returns int16_t, so a -3 here checks that a short result keeps its sign.
int16_t FakeTextToPron(const char* text, char* buffer, int* length, int state, int option,
                       int dictIdx, int reserved) {
  Record("TextToPron", text, buffer, length, state, option, dictIdx, reserved);
  return -3;
}

int FakeTextToPhoneme(const char* text, char* buffer, int* length, int state, int pitch, int speed,
                      int volume, int pause, int dictIdx, int format) {
  Record("TextToPhoneme", text, buffer, length, state, pitch, speed, volume, pause, dictIdx,
         format);
  return 7;
}

// Sixteen parameters with ints and pointers in both halves, the longest list checked.
int FakeGPCToBuffer(int option, void* gpc, void* buffer, int* size, int state, int thread,
                    int speaker, void* syncOld, void* syncNew, int pitch, int speed, int volume,
                    int pause, int dictIdx, int textType, int configIdx) {
  Record("GPCToBufferEX_UserConfig", option, gpc, buffer, size, state, thread, speaker, syncOld,
         syncNew, pitch, speed, volume, pause, dictIdx, textType, configIdx);
  return 1;
}

int FakeSetPitchSpeedVolumePause(int pitch, int speed, int volume, int pause, int speaker) {
  Record("SetPitchSpeedVolumePause", pitch, speed, volume, pause, speaker);
  return 5;  // setters' results are not reported
}

// Writes only the volume slot, the third pointer, and returns 1, which the call reports as 0.
int FakeGetPitchSpeedVolumePause(int* pitch, int* speed, int* volume, int* pause, int speaker) {
  Record("GetPitchSpeedVolumePause", pitch, speed, volume, pause, speaker);
  if (volume != nullptr) *volume = 250;
  return 1;
}

int FakeSetCommaPause(int pause, int speaker) {
  Record("SetCommaPause", pause, speaker);
  return 0;
}

// Writes 16000 only on success.
int FakeGetTTSInfo(int id, char* data, int* out, int size) {
  Record("GetTTSInfo", id, data, out, size);
  if (g_infoResult == 0) *out = 16000;
  return g_infoResult;
}

int FakeSetFirstLastPause(int first, int last) {
  Record("SetFirstLastPause", first, last);
  return 0;
}

void* FakeAllocGPC(int count1, int count2, const char* text) {
  Record("AllocGPC", count1, count2, text);
  return &g_object;
}

// Writes through result unconditionally, so the call must pass a real int even when its caller
// gives no result variable.
void* FakeChangeGPC(int* result, void* gpc, void* target, void* replacement, void* context,
                    int option) {
  Record("ChangeGPC", result, gpc, target, replacement, context, option);
  *result = 9;
  return &g_object;
}

const char* FakeCsvGetField(void* parser, int index) {
  Record("CsvParser_GetField", parser, index);
  return g_fieldText;
}

int16_t FakeLoadExt(void* reserved, int speaker, const char* dbPath, const char* extra, int option,
                    const void* image, const char* imageName, int imageSize) {
  Record("LOADTTS_EXT", reserved, speaker, dbPath, extra, option, image, imageName, imageSize);
  return 0;
}

// Its 1 becomes the slot's nEmphasis after a successful load.
int FakeDoesSupportEmphasis(int speaker) {
  Record("DoesSupportEmphasis", speaker);
  return 1;
}

// Its 42 becomes the slot's nDBInfo after a successful load.
int FakeGetDBInfo(int id, int speaker, void* value, int size) {
  Record("GetDBInfo", id, speaker, value, size);
  *static_cast<int*>(value) = 42;
  return 0;
}

// The wrapper receives the slot's handle first and no speaker.
int FakeQwSetPitchSpeedVolumePause(QW_HANDLE handle, int pitch, int speed, int volume, int pause) {
  Record("qwwrapper_SetPitchSpeedVolumePause", handle, pitch, speed, volume, pause);
  return 0;
}

// This non-zero result is passed on to the caller.
int FakeQwSetCommaPause(QW_HANDLE handle, int pause) {
  Record("qwwrapper_SetCommaPause", handle, pause);
  return 4;
}

// Volume range 10 to 300.
int FakeQwGetTTSInfo(QW_HANDLE handle, int id, char* data, int* out, int size) {
  Record("qwwrapper_GetTTSInfo", handle, id, data, out, size);
  // The first failed query stops the caller before any setter runs.
  if (g_qwInfoResult != 0) return g_qwInfoResult;
  *out = id == NX_TTSINFO_VOLUME_MIN ? 10 : 300;
  return 0;
}

// ---------------------------------------------------------------------------
// Fixture
// ---------------------------------------------------------------------------

class CallEngineTest : public ::testing::Test {
 protected:
  // g_Process, the locks and g_LastError belong to the whole process, so their state is saved here
  // and put back in TearDown.
  void SetUp() override {
    saved_slots_[0] = g_Process.EngineSlots[kNxSlot];
    saved_slots_[1] = g_Process.EngineSlots[kQwSlot];
    saved_table_initialized_ = g_Process.bEngineTableInitialized;
    saved_initialized_ = g_Process.bInitialized;
    locks_existed_ = nxapi_locks_exist();
    saved_error_ = g_LastError.nErrorCode;

    // Initialized already, so the exported call builds no engine list.
    g_Process.bInitialized = 1;
    g_Process.bEngineTableInitialized = 1;
    // TearDown destroys the locks only when they did not exist before SetUp.
    nxapi_locks_create();
    g_LastError.nErrorCode = 0;
    g_engineCalls.clear();
    g_infoResult = 0;
    g_qwInfoResult = 0;
    g_fieldText = nullptr;

    // Only the nx slot is marked loaded; the qw slot stays unloaded until a check sets bLoaded.
    NxSlot() = BoundSlot(kNxSlot, "px", kNxSpeakerID);
    NxSlot().bLoaded = 1;
    NX_ENGINE_ENTRIES& nx = NxSlot().nx;
    nx.lpNX_TextToPron = &FakeTextToPron;
    nx.lpNX_TextToPhoneme = &FakeTextToPhoneme;
    nx.lpNX_GPCToBufferEX_UserConfig = &FakeGPCToBuffer;
    nx.lpNX_SetPitchSpeedVolumePause = &FakeSetPitchSpeedVolumePause;
    nx.lpNX_GetPitchSpeedVolumePause = &FakeGetPitchSpeedVolumePause;
    nx.lpNX_SetCommaPause = &FakeSetCommaPause;
    nx.lpNX_GetTTSInfo = &FakeGetTTSInfo;
    nx.lpNX_SetFirstLastPause = &FakeSetFirstLastPause;
    nx.lpNX_AllocGPC = &FakeAllocGPC;
    nx.lpNX_ChangeGPC = &FakeChangeGPC;
    nx.lpNX_CsvParser_GetField = &FakeCsvGetField;
    nx.lpNX_LOADTTS_EXT = &FakeLoadExt;
    nx.lpNX_DoesSupportEmphasis = &FakeDoesSupportEmphasis;
    nx.lpNX_GetDBInfo = &FakeGetDBInfo;
    // Version names read these ints through the pointers, so clearing one makes that name fail.
    nx.lpNX_gVersionFirst = &kVersion[0];
    nx.lpNX_gVersionSecond = &kVersion[1];
    nx.lpNX_gVersionThird = &kVersion[2];
    nx.lpNX_gVersionFourth = &kVersion[3];

    QwSlot() = BoundSlot(kQwSlot, "qw", 4001);
    // Wrapper calls must receive exactly this token's address.
    QwSlot().hQwGlobal = reinterpret_cast<QW_HANDLE>(&qw_handle_token_);
    // Only the load entry is given to the qw slot, yet qw loads are still refused without a call.
    QwSlot().nx.lpNX_LOADTTS_EXT = &FakeLoadExt;
    QW_WRAPPER_ENTRIES& qw = QwSlot().qw;
    qw.qwwrapper_SetPitchSpeedVolumePause = &FakeQwSetPitchSpeedVolumePause;
    qw.qwwrapper_SetCommaPause = &FakeQwSetCommaPause;
    qw.qwwrapper_GetTTSInfo = &FakeQwGetTTSInfo;

    // engine_ names the nx slot; the SDK-side calls go through it.
    engine_.nEngineID = kNxSlot;
  }

  void TearDown() override {
    g_Process.EngineSlots[kNxSlot] = saved_slots_[0];
    g_Process.EngineSlots[kQwSlot] = saved_slots_[1];
    g_Process.bEngineTableInitialized = saved_table_initialized_;
    g_Process.bInitialized = saved_initialized_;
    if (!locks_existed_) nxapi_locks_destroy();
    g_LastError.nErrorCode = saved_error_;
  }

  static NX_ENGINE_SLOT BoundSlot(int index, const char* vendor, int speakerID) {
    // Value-initialized, so bLoaded is 0 and every entry point is null until set.
    NX_ENGINE_SLOT slot{};
    slot.bInUse = 1;
    slot.bBound = 1;
    slot.nSlotIndex = index;
    slot.nSpeakerID = speakerID;
    std::strcpy(slot.szVendor, vendor);
    return slot;
  }

  static NX_ENGINE_SLOT& NxSlot() { return g_Process.EngineSlots[kNxSlot]; }
  static NX_ENGINE_SLOT& QwSlot() { return g_Process.EngineSlots[kQwSlot]; }

  // Builds the expected argument list so it compares directly against EngineCall::args.
  static std::vector<std::intptr_t> Words(std::initializer_list<std::intptr_t> words) {
    return words;
  }

  ENGINE_INFO engine_{};
  int qw_handle_token_ = 0;

 private:
  NX_ENGINE_SLOT saved_slots_[2];
  int saved_table_initialized_ = 0;
  int saved_initialized_ = 0;
  bool locks_existed_ = false;
  int saved_error_ = 0;
};

// ---------------------------------------------------------------------------
// Forwarded names
// ---------------------------------------------------------------------------

TEST_F(CallEngineTest, ForwardedNameReachesEngineWithItsArgumentsInOrder) {
  // The arguments are the engine, the name, result, text out and object out, then the argument
  // count, 10 for TextToPhoneme, followed by that many arguments.
  const char text[] = "hello";
  char buffer[8];
  int length = 8;
  int result = 0;
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_TextToPhoneme", &result, nullptr, nullptr, 10,
                                     text, buffer, &length, 1, 2, 3, 4, 5, 6, 7),
            7);
  // The engine's 7 is both the return value and *result.
  EXPECT_EQ(result, 7);
  ASSERT_EQ(g_engineCalls.size(), 1u);
  EXPECT_EQ(g_engineCalls[0].entry, "TextToPhoneme");
  EXPECT_EQ(g_engineCalls[0].args,
            Words({Word(text), Word(buffer), Word(&length), 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_FALSE(g_engineCalls[0].bLockHeld) << "forwarded names run without the engine lock";
}

// The longest list mixes ints and pointers in both places; negative ints
// must arrive as they were sent.
TEST_F(CallEngineTest, MixedIntsAndPointersArriveUnchanged) {
  int object = 0, frame = 0, size = 0, syncOld = 0, syncNew = 0;
  // Sixteen arguments, including -9 and -1.
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_GPCToBufferEX_UserConfig", nullptr, nullptr,
                                     nullptr, 16, -9, &object, &frame, &size, 0, 1, -1, &syncOld,
                                     &syncNew, 100, 110, 120, 130, 2, 6, 1023),
            1);
  ASSERT_EQ(g_engineCalls.size(), 1u);
  EXPECT_EQ(g_engineCalls[0].args,
            Words({-9, Word(&object), Word(&frame), Word(&size), 0, 1, -1, Word(&syncOld),
                   Word(&syncNew), 100, 110, 120, 130, 2, 6, 1023}));
}

TEST_F(CallEngineTest, ShortEngineResultIsSignExtendedAndBecomesTheLastError) {
  char buffer[8];
  int length = 8;
  int result = 0;
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_TextToPron", &result, nullptr, nullptr, 7,
                                     "a", buffer, &length, 1, 0, 0, 0),
            -3);
  EXPECT_EQ(result, -3);
  // The short -3 is returned, written to result and stored as the global last error.
  EXPECT_EQ(g_LastError.nErrorCode, -3);
}

TEST_F(CallEngineTest, WrongArgumentCountIsRefusedWithoutWritingTheResult) {
  int result = kUntouched;
  // Nine arguments for a ten-parameter entry are refused before the engine is reached.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_TextToPhoneme", &result, nullptr, nullptr, 9, "a",
                                nullptr, nullptr, 1, 2, 3, 4, 5, 6),
            NXENGINE_INVALID_PARAM_ERROR);
  EXPECT_EQ(result, kUntouched);
  EXPECT_TRUE(g_engineCalls.empty());
}

// Through the exported call a non-zero preset takes the code, a zero one
// stays; the code is the global last error either way.
TEST_F(CallEngineTest, ExportedCallReportsARefusalThroughANonZeroPreset) {
  for (const int preset : {kUntouched, 0}) {
    int result = preset;
    EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_TextToPhoneme", &result, nullptr, nullptr, 9,
                                       "a", nullptr, nullptr, 1, 2, 3, 4, 5, 6),
              NXENGINE_INVALID_PARAM_ERROR);
    EXPECT_EQ(result, preset == 0 ? 0 : NXENGINE_INVALID_PARAM_ERROR);
    EXPECT_EQ(g_LastError.nErrorCode, NXENGINE_INVALID_PARAM_ERROR);
  }
  EXPECT_TRUE(g_engineCalls.empty());
}

TEST_F(CallEngineTest, MissingEntryPointIsRefused) {
  // A null entry point gives -121 and leaves result alone.
  NxSlot().nx.lpNX_TextToPhoneme = nullptr;
  int result = kUntouched;
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_TextToPhoneme", &result, nullptr, nullptr, 10, "a",
                                nullptr, nullptr, 1, 2, 3, 4, 5, 6, 7),
            -121);
  EXPECT_EQ(result, kUntouched);
}

// ---------------------------------------------------------------------------
// Settings and loads of the voice
// ---------------------------------------------------------------------------

TEST_F(CallEngineTest, SettingsOfAnUnloadedNxVoiceAreRefused) {
  NxSlot().bLoaded = 0;
  for (const char* name :
       {"NX_SetPitchSpeedVolumePause", "NX_GetPitchSpeedVolumePause", "NX_SetCommaPause",
        "NX_GetCommaPause", "NX_SetParenthesisCharNumber", "NX_SetEmphasisFactor",
        "NX_SetFirstLastPause", "NX_GetFirstLastPause", "NX_LOADTTS_EXT", "NX_LOADTTS_EMB",
        "NX_UNLOADTTS_EXT"}) {
    int result = kUntouched;
    // The unloaded voice is refused with zero arguments, so the load check comes before any
    // argument count check.
    EXPECT_EQ(NXEngine_CallEngine(kNxSlot, name, &result, nullptr, nullptr, 0),
              NXENGINE_INIT_ERROR)
        << name;
    EXPECT_EQ(result, kUntouched) << name;
  }
  EXPECT_TRUE(g_engineCalls.empty());
}

struct ProsodyCase {
  int pitch, speed, volume, pause;
  int expected;
};

TEST_F(CallEngineTest, ProsodyOutsideItsRangeIsRefusedWithoutACall) {
  // -1 passes as "leave alone", and the edges 50, 200, 50, 400, 0, 500, 0 and 65535 pass; -2 and
  // anything past a bound give -114, both returned and written to result, with no engine call.
  const ProsodyCase cases[] = {
      {49, -1, -1, -1, -114},  {201, -1, -1, -1, -114}, {-1, 49, -1, -1, -114},
      {-1, 401, -1, -1, -114}, {-1, -1, 501, -1, -114}, {-1, -1, -2, -1, -114},
      {-1, -1, -1, 65536, -114}, {-1, -1, -1, -2, -114}, {50, 50, 0, 0, 0},
      {200, 400, 500, 65535, 0},
  };
  for (const ProsodyCase& c : cases) {
    g_engineCalls.clear();
    int result = kUntouched;
    EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_SetPitchSpeedVolumePause", &result, nullptr,
                                  nullptr, 5, c.pitch, c.speed, c.volume, c.pause, 0),
              c.expected)
        << c.pitch << " " << c.speed << " " << c.volume << " " << c.pause;
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(g_engineCalls.size(), c.expected == 0 ? 1u : 0u);
  }
}

// -1 leaves a value alone and a speaker of -1, or none, is the voice's own;
// the engine runs under the engine lock.
TEST_F(CallEngineTest, ProsodyCallAppliesTheSpeakerRuleUnderTheEngineLock) {
  struct SpeakerCase {
    int argCount;
    int speaker;
    int expected;
  };
  // With a count of 4 the fifth argument is never read, so the 8 passed is ignored and the voice's
  // index 3 is used.
  for (const SpeakerCase& c : {SpeakerCase{5, -1, kNxSpeakerIndex}, SpeakerCase{5, 8, 8},
                               SpeakerCase{4, 8, kNxSpeakerIndex}}) {
    g_engineCalls.clear();
    EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_SetPitchSpeedVolumePause", nullptr, nullptr,
                                       nullptr, c.argCount, -1, 400, -1, -1, c.speaker),
              0);
    ASSERT_EQ(g_engineCalls.size(), 1u);
    EXPECT_EQ(g_engineCalls[0].args, Words({-1, 400, -1, -1, c.expected}));
    EXPECT_TRUE(g_engineCalls[0].bLockHeld);
  }
}

TEST_F(CallEngineTest, SpeakerIndexFollowsTheSpeakerId) {
  for (const auto& [speakerID, index] : {std::pair{0, 0}, std::pair{-5, -1}, std::pair{100, 0}}) {
    g_engineCalls.clear();
    NxSlot().nSpeakerID = speakerID;
    EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_SetCommaPause", nullptr, nullptr, nullptr, 2, 300,
                                  -1),
              0);
    ASSERT_EQ(g_engineCalls.size(), 1u);
    EXPECT_EQ(g_engineCalls[0].args, Words({300, index}));
  }
}

TEST_F(CallEngineTest, QwProsodyVolumeRangeComesFromTheWrapper) {
  QwSlot().bLoaded = 1;
  // Volume 301 is past the wrapper's maximum of 300 and is refused with an invalid-value code.
  EXPECT_EQ(NXEngine_CallEngine(kQwSlot, "NX_SetPitchSpeedVolumePause", nullptr, nullptr, nullptr,
                                5, -1, -1, 301, -1, -1),
            NXENGINE_INVALID_VALUE_ERROR);
  EXPECT_EQ(NXEngine_CallEngine(kQwSlot, "NX_SetPitchSpeedVolumePause", nullptr, nullptr, nullptr,
                                5, 120, -1, 300, -1, -1),
            0);
  // back() skips the range queries made before the setter.
  const EngineCall& set = g_engineCalls.back();
  EXPECT_EQ(set.entry, "qwwrapper_SetPitchSpeedVolumePause");
  EXPECT_EQ(set.args, Words({Word(&qw_handle_token_), 120, -1, 300, -1}));
  EXPECT_FALSE(set.bLockHeld) << "wrapper calls run without the engine lock";

  // The range query's failure is returned as it is, and the setter is not called.
  g_qwInfoResult = -605;
  g_engineCalls.clear();
  EXPECT_EQ(NXEngine_CallEngine(kQwSlot, "NX_SetPitchSpeedVolumePause", nullptr, nullptr, nullptr,
                                5, -1, -1, 100, -1, -1),
            -605);
  ASSERT_EQ(g_engineCalls.size(), 1u);  // the failed query only
}

TEST_F(CallEngineTest, CommaPauseOfAnUnloadedVoiceReachesOnlyTheQwWrapper) {
  NxSlot().bLoaded = 0;
  int result = 0;
  // The qw slot is unloaded here, yet the comma pause reaches the wrapper, which receives no
  // speaker, and the wrapper's 4 is passed on.
  EXPECT_EQ(NXEngine_CallEngine(kQwSlot, "NX_SetCommaPause", &result, nullptr, nullptr, 2, 250, -1),
            4);
  EXPECT_EQ(result, 4);
  ASSERT_EQ(g_engineCalls.size(), 1u);
  EXPECT_EQ(g_engineCalls[0].args, Words({Word(&qw_handle_token_), 250}));

  // The unloaded nx voice is refused, and no engine call is added.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_SetCommaPause", nullptr, nullptr, nullptr, 2, 250, -1),
            NXENGINE_INIT_ERROR);
  EXPECT_EQ(g_engineCalls.size(), 1u);
}

TEST_F(CallEngineTest, QwFamilyRoutingOfFirstLastPauseAndLoads) {
  QwSlot().bLoaded = 1;
  // The wrapper lacks its pause entry points: -112, not the engine's.
  EXPECT_EQ(NXEngine_CallEngine(kQwSlot, "NX_SetFirstLastPause", nullptr, nullptr, nullptr, 2, 1,
                                2),
            NXENGINE_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXEngine_CallEngine(kQwSlot, "NX_LOADTTS_EXT", nullptr, nullptr, nullptr, 0),
            NXENGINE_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXEngine_CallEngine(kQwSlot, "NX_UNLOADTTS_EXT", nullptr, nullptr, nullptr, 1, 0),
            NXENGINE_INVALID_PARAM_ERROR);
  EXPECT_TRUE(g_engineCalls.empty());

  // On the nx voice the same name runs under the engine lock with its two values.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_SetFirstLastPause", nullptr, nullptr, nullptr, 2, 1,
                                2),
            0);
  ASSERT_EQ(g_engineCalls.size(), 1u);
  EXPECT_EQ(g_engineCalls[0].args, Words({1, 2}));
  EXPECT_TRUE(g_engineCalls[0].bLockHeld);
}

TEST_F(CallEngineTest, ExtendedLoadReadsTheVoiceFactsOnSuccess) {
  int db = 0;
  // Eight arguments; the engine receives speaker 7 second.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_LOADTTS_EXT", nullptr, nullptr, nullptr, 8, nullptr,
                                7, "/db", "", 0, &db, "image", 4),
            0);
  ASSERT_EQ(g_engineCalls.size(), 3u);
  EXPECT_EQ(g_engineCalls[0].args[1], 7);
  EXPECT_EQ(g_engineCalls[1].entry, "DoesSupportEmphasis");
  // The emphasis query uses the loaded speaker 7, while the database query uses the slot's own
  // index 3.
  EXPECT_EQ(g_engineCalls[1].args, Words({7}));
  EXPECT_EQ(g_engineCalls[2].entry, "GetDBInfo");
  EXPECT_EQ(g_engineCalls[2].args[0], 1);
  EXPECT_EQ(g_engineCalls[2].args[1], kNxSpeakerIndex);
  EXPECT_EQ(NxSlot().nEmphasis, 1);
  EXPECT_EQ(NxSlot().nDBInfo, 42);
}

TEST_F(CallEngineTest, GetPitchSpeedVolumePauseAsksForOneValue) {
  int value = 0;
  // Selector 2 picks the third pointer, volume; the engine receives null for the other three and
  // the voice's speaker index.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_GetPitchSpeedVolumePause", nullptr, nullptr, nullptr,
                                2, 2, &value),
            0);  // the engine's 1 is success
  EXPECT_EQ(value, 250);
  ASSERT_EQ(g_engineCalls.size(), 1u);
  EXPECT_EQ(g_engineCalls[0].args, Words({0, 0, Word(&value), 0, kNxSpeakerIndex}));

  // Selector 4 gives 0 with no engine call.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_GetPitchSpeedVolumePause", nullptr, nullptr, nullptr,
                                2, 4, &value),
            0);
  EXPECT_EQ(g_engineCalls.size(), 1u);
}

// ---------------------------------------------------------------------------
// Engine information
// ---------------------------------------------------------------------------

TEST_F(CallEngineTest, InformationId99IsTheVersionTextWithoutAnEngineCall) {
  char version[NXAPI_ENGINE_VERSION_SIZE] = {};
  NxSlot().bLoaded = 0;  // no loaded voice needed
  // Id 99 writes the version text into the buffer passed as the int pointer, with no engine call
  // and no loaded voice needed.
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_GetTTSInfo", nullptr, nullptr, nullptr, 4, 99,
                                     nullptr, reinterpret_cast<int*>(version), 20),
            0);
  EXPECT_STREQ(version, "3.12.5.0");
  EXPECT_TRUE(g_engineCalls.empty());
}

TEST_F(CallEngineTest, InformationFailureIsOffsetFrom190) {
  int out = 0;
  int result = 0;
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_GetTTSInfo", &result, nullptr, nullptr, 4, 10,
                                nullptr, &out, 4),
            0);
  EXPECT_EQ(out, 16000);
  EXPECT_TRUE(g_engineCalls[0].bLockHeld);

  // A non-zero engine result r is reported as -190 - r: 3 becomes -193.
  g_infoResult = 3;
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_GetTTSInfo", &result, nullptr, nullptr, 4, 10,
                                nullptr, &out, 4),
            -193);
  EXPECT_EQ(result, -193);

  g_qwInfoResult = 3;  // the wrapper's result is passed on as it is
  // The qw slot is not loaded, yet its information call still runs.
  EXPECT_EQ(NXEngine_CallEngine(kQwSlot, "NX_GetTTSInfo", &result, nullptr, nullptr, 4, 10,
                                nullptr, &out, 4),
            3);
}

// ---------------------------------------------------------------------------
// Objects, text outputs, version numbers
// ---------------------------------------------------------------------------

TEST_F(CallEngineTest, ObjectNameStoresTheObjectInPtrOut) {
  void* object = nullptr;
  int result = kUntouched;
  // The object goes to object out, and result is set to 0.
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_AllocGPC", &result, nullptr, &object, 3, 4, 5,
                                     "text"),
            0);
  EXPECT_EQ(object, &g_object);
  EXPECT_EQ(result, 0);

  // With no object out the name is refused before the engine runs, so only the first call is
  // recorded.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_AllocGPC", nullptr, nullptr, nullptr, 3, 4, 5, "t"),
            NXENGINE_INVALID_PARAM_ERROR)
      << "an object needs somewhere to go";
  EXPECT_EQ(g_engineCalls.size(), 1u);
}

TEST_F(CallEngineTest, ChangeGPCGivesTheEngineTheResultVariable) {
  void* object = nullptr;
  int gpc = 0;
  int result = 0;
  // The caller's result variable is handed to the engine as its first argument, and the engine's 9
  // is both returned and kept.
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_ChangeGPC", &result, nullptr, &object, 5, &gpc,
                                     nullptr, nullptr, nullptr, 6),
            9);
  EXPECT_EQ(result, 9);
  EXPECT_EQ(object, &g_object);
  ASSERT_EQ(g_engineCalls.size(), 1u);
  EXPECT_EQ(g_engineCalls[0].args, Words({Word(&result), Word(&gpc), 0, 0, 0, 6}));

  // Without a result variable the engine still gets somewhere to write.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_ChangeGPC", nullptr, nullptr, &object, 5, &gpc,
                                nullptr, nullptr, nullptr, 6),
            9);
}

TEST_F(CallEngineTest, CsvFieldIsCopiedIntoTextOutWithinItsBound) {
  char text[NX_CALL_TEXT_OUT_SIZE + 8];
  int parser = 0;
  g_fieldText = "field";
  // The field text is copied into text out; the engine sees only the parser and the index.
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_CsvParser_GetField", nullptr, text, nullptr, 2,
                                     &parser, 3),
            0);
  EXPECT_STREQ(text, "field");
  EXPECT_EQ(g_engineCalls[0].args, Words({Word(&parser), 3}));

  g_fieldText = nullptr;
  // A null field gives an empty string.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_CsvParser_GetField", nullptr, text, nullptr, 2,
                                &parser, 4),
            0);
  EXPECT_STREQ(text, "");

  const std::string longField(NX_CALL_TEXT_OUT_SIZE + 4, 'x');
  g_fieldText = longField.c_str();
  std::memset(text, '#', sizeof text);
  // A long field is cut to NX_CALL_TEXT_OUT_SIZE - 1 characters and a NUL; the byte after that
  // bound keeps its '#'.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_CsvParser_GetField", nullptr, text, nullptr, 2,
                                &parser, 5),
            0);
  EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(NX_CALL_TEXT_OUT_SIZE - 1));
  EXPECT_EQ(text[NX_CALL_TEXT_OUT_SIZE], '#');

  g_engineCalls.clear();
  // With no text out the call returns 0 without reaching the engine.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_CsvParser_GetField", nullptr, nullptr, nullptr, 2,
                                &parser, 5),
            0);
  EXPECT_TRUE(g_engineCalls.empty());
}

TEST_F(CallEngineTest, VersionNumberNameReturnsTheVariable) {
  int result = 0;
  // A version name returns the variable's value and writes it to result.
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_gVersionSecond", &result, nullptr, nullptr, 0),
            12);
  EXPECT_EQ(result, 12);
  NxSlot().nx.lpNX_gVersionSecond = nullptr;
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_gVersionSecond", nullptr, nullptr, nullptr, 0), -121);
}

// ---------------------------------------------------------------------------
// Names and records the call does not accept
// ---------------------------------------------------------------------------

TEST_F(CallEngineTest, NamesTheSdkSideDoesNotKnowGiveZeroThere) {
  for (const char* name : {"NX_GetEmphasisFactor", "NX_GetParenthesisCharNumber",
                           "NX_GetPitchSpeedVolumePause", "NX_NoSuchEntry"}) {
    int result = kUntouched;
    // The SDK side answers these names with 0 and no engine call, though the engine side handles
    // NX_GetPitchSpeedVolumePause.
    EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, name, &result, nullptr, nullptr, 0), 0) << name;
    EXPECT_EQ(result, kUntouched) << name;
  }
  EXPECT_TRUE(g_engineCalls.empty());

  int result = kUntouched;
  // The engine side refuses NX_GetEmphasisFactor yet answers an unknown name with 0.
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_GetEmphasisFactor", &result, nullptr, nullptr, 0),
            NXENGINE_INVALID_PARAM_ERROR);
  EXPECT_EQ(result, kUntouched);
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_NoSuchEntry", &result, nullptr, nullptr, 0), 0);
}

TEST_F(CallEngineTest, BadEngineRecordsSetTheGlobalLastError) {
  int result = kUntouched;
  // A null engine record gives the SDK's parameter code, also set as the last error.
  EXPECT_EQ(NXAPI_CallEngineInternal(nullptr, "NX_TextToPhoneme", &result, nullptr, nullptr, 0),
            NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(g_LastError.nErrorCode, NXAPI_INVALID_PARAM_ERROR);

  engine_.nEngineID = -1;
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_TextToPhoneme", &result, nullptr, nullptr, 0),
            NXAPI_INVALID_ID_OR_THREAD_ERROR);
  EXPECT_EQ(g_LastError.nErrorCode, NXAPI_INVALID_ID_OR_THREAD_ERROR);
  EXPECT_EQ(result, kUntouched);
  EXPECT_TRUE(g_engineCalls.empty());
}

TEST_F(CallEngineTest, BadSlotsAreRefusedBeforeTheName) {
  int result = kUntouched;
  // One past the last slot gives the parameter code; an unbound slot or an uninitialized table
  // gives the init code, each before the name is looked up.
  EXPECT_EQ(NXEngine_CallEngine(NX_MAX_ENGINE_SLOT, "NX_NoSuchEntry", &result, nullptr, nullptr, 0),
            NXENGINE_INVALID_PARAM_ERROR);
  NxSlot().bBound = 0;
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_NoSuchEntry", &result, nullptr, nullptr, 0),
            NXENGINE_INIT_ERROR);
  NxSlot().bBound = 1;
  g_Process.bEngineTableInitialized = 0;
  EXPECT_EQ(NXEngine_CallEngine(kNxSlot, "NX_NoSuchEntry", &result, nullptr, nullptr, 0),
            NXENGINE_INIT_ERROR);
  EXPECT_EQ(result, kUntouched);

  // Through the exported call the slot's code is the global last error.
  engine_.nEngineID = NX_MAX_ENGINE_SLOT;
  g_Process.bEngineTableInitialized = 1;
  EXPECT_EQ(NXAPI_CallEngineInternal(&engine_, "NX_TextToPhoneme", nullptr, nullptr, nullptr, 0),
            NXENGINE_INVALID_PARAM_ERROR);
  EXPECT_EQ(g_LastError.nErrorCode, NXENGINE_INVALID_PARAM_ERROR);
}

}  // namespace
