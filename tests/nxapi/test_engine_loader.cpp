// The engine loader on the tone test engine: binding, loading, channels,
// frames with word timing, error translation, limits and the qw family.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "handle/voice_info.h"
#include "library_files.h"
#include "loader/nxengine.h"
#include "loader/nxengine_call.h"
#include "loader/nxengine_channel.h"
#include "lorvane_test_paths.h"
#include "nxapi_process.h"
#include "sdk_test_fixture.h"
#include "voices/nxengine_config.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// The sampling rate every tone voice in these tests is added with; the frame and timing constants
// below are derived from it.
constexpr int kRate = 22050;
// A frame is a tenth of a second of two-byte samples: 22050 / 10 * 2 = 4410 bytes.
constexpr int kFrameBytes = kRate / 10 * 2;
// Samples the tone engine spends per byte of a word's text, by integer division: 22050 / 100 =
// 220.
constexpr int kSamplesPerByte = kRate / 100;
// Pause after every word: 22050 / 200 = 110 samples.
constexpr int kWordGap = kRate / 200;
// Extra pause after a word that ends a sentence: 22050 / 20 = 1102 samples.
constexpr int kSentenceGap = kRate / 20;

// Samples the tone engine spends on a word of `bytes` bytes.
int WordSamples(int bytes, bool ends_sentence) {
  // For example "Hello" (5 bytes, mid-sentence) takes 5 * 220 + 110 = 1210 samples, and "world."
  // (6 bytes, ending the sentence) takes 6 * 220 + 110 + 1102 = 2532.
  return bytes * kSamplesPerByte + kWordGap + (ends_sentence ? kSentenceGap : 0);
}

// What PullAll gathered from one channel: its byte total, how many frame calls it made and the
// word entries seen after each call.
struct Frames {
  int result = 0;  // the first negative result, else 0
  // Sum of the positive frame results; a failing call adds nothing.
  int bytes = 0;
  // Counts every GetFrame call, the failing one included.
  int calls = 0;
  // Entries of the channel's sync table, appended after each frame in ring order.
  std::vector<SYNC_ENTRY> words;
};

class EngineLoader : public SdkTest {
 protected:
  // Every test of this fixture starts from an SDK initialized on the fixture's work folder; a
  // negative result stops the test before its body runs.
  void SetUp() override { ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0); }

  // A voice data root holding `library` as bin/nx_<lang>.so, and optionally
  // a tone.ini.
  std::string DataRoot(const std::string& name, const char* library, const std::string& lang,
                       const std::string& ini = "") {
    // The folder is named after the voice, so two voices in one test need different names:
    // copy_file without overwrite options fails when the target already exists.
    const fs::path root = scratch_.path() / name;
    fs::create_directories(root / "bin");
    // Stored under the platform's library file name for nx_<lang> in bin, the same
    // root/bin/nx_<lang> path the SDK derives for a px data root.
    fs::copy_file(library, root / "bin" / LibraryFile("nx_" + lang));
    // The ini lands at the data root's top, beside bin, and is written only when text was given.
    if (!ini.empty()) scratch_.Write(name + "/tone.ini", ini);
    return root.string();
  }

  // Adds a px voice with speaker id 100, type f22, code page 1252 and the test rate; the result is
  // null when the SDK refuses or cannot bind it.
  ENGINE_INFO* AddToneVoice(const std::string& speaker, const std::string& ini = "") {
    const std::string root = DataRoot(speaker, LORVANE_TONE_ENG_LIB, "eng", ini);
    return NXAPI_AddNewEngineInfo(speaker.c_str(), "f22", 100, root.c_str(), "eng", "F", 1252,
                                  "en-us", "px", kRate);
  }

  // Pulls every frame of a channel, gathering the words of each frame.
  static Frames PullAll(int channel, bool with_sync) {
    SYNC_HISTORY* any_history = reinterpret_cast<SYNC_HISTORY*>(&kHistoryMarker);
    VOICE_INFO voice{};
    // With word timing asked for, the voice carries a non-null history pointer made from
    // kHistoryMarker's address; without it the pointer stays null.
    voice.pSyncHistory = with_sync ? any_history : nullptr;
    Frames frames;
    // One buffer, sized by the channel's own frame size, is reused for every call.
    std::vector<char> buffer(static_cast<std::size_t>(NXEngine_GetFrameSize(channel)));
    // The loop follows the channel state in the process table rather than the returned count, so a
    // frame of zero bytes does not end the pull early.
    while (g_Process.Channels[channel].nState != NX_CHANNEL_FINISHED) {
      const int got = NXEngine_GetFrame(&voice, channel, buffer.data(), 0);
      ++frames.calls;
      // The first negative result ends the pull at once; bytes and words stay as they were before
      // that call.
      if (got < 0) {
        frames.result = got;
        return frames;
      }
      frames.bytes += got;
      const SYNC_TABLE* table = g_Process.Channels[channel].pSyncTable;
      // A negative first index means the table holds no words after this frame.
      if (table != nullptr && table->nFirstWord >= 0) {
        // The entries form a ring of nCapacity slots read from nFirstWord through nLastWord
        // inclusive, wrapping to 0: with capacity 4, first 3 and last 1 the order is 3, 0, 1.
        for (int i = table->nFirstWord;; i = (i + 1) % table->nCapacity) {
          frames.words.push_back(table->pEntries[i]);
          if (i == table->nLastWord) break;
        }
      }
      // Bounds the loop at 10000 calls, so a channel that never reaches the finished state fails
      // the test instead of hanging it.
      if (frames.calls > 10000) break;
    }
    // Reached only when no call failed: at two bytes per sample, the voice's sample count must
    // equal the bytes pulled halved.
    EXPECT_EQ(voice.nSampleCount, frames.bytes / 2);
    return frames;
  }

  // Its address gives PullAll a non-null pointer without any allocation.
  static inline int kHistoryMarker = 0;
};

TEST_F(EngineLoader, LoadsOpensAndYieldsFramesWithWordTimingToTheEnd) {
  ENGINE_INFO* voice = AddToneVoice("tone");
  ASSERT_NE(voice, nullptr);
  ASSERT_GE(voice->nEngineID, 0);
  EXPECT_EQ(NXAPI_LoadEngine(voice), 0);
  EXPECT_EQ(NXAPI_LoadEngine(voice), 0) << "loading a loaded voice succeeds";
  // A voice loaded through NXAPI_LoadEngine reports the loaded-by-host state.
  EXPECT_EQ(NXAPI_IsLoaded(voice), NXAPI_ENGINE_LOADED_BY_HOST);

  const std::string text = "Hello world.";
  const int channel = NXEngine_OpenTTS(voice->nEngineID, text.c_str(), 100, 100, 100, 0, 0, 0, 0, 0, 0);
  // A negative result would be an error code rather than a channel index.
  ASSERT_GE(channel, 0);
  EXPECT_EQ(NXEngine_GetFrameSize(channel), kFrameBytes);

  const Frames frames = PullAll(channel, true);
  ASSERT_EQ(frames.result, 0);
  const int hello = WordSamples(5, false);
  const int world = WordSamples(6, true);
  // With the constants above: 1210 + 2532 = 3742 samples, so 7484 bytes.
  EXPECT_EQ(frames.bytes, 2 * (hello + world));
  // Every frame is a full 4410-byte block but the last: ceil(7484 / 4410) = 2 calls.
  EXPECT_EQ(frames.calls, (frames.bytes + kFrameBytes - 1) / kFrameBytes);
  ASSERT_EQ(frames.words.size(), 2u);
  EXPECT_EQ(frames.words[0].nSamples, hello);
  // Offsets are byte positions in "Hello world.": "Hello" spans 0 to 5 and reports five phonemes.
  EXPECT_EQ(frames.words[0].nWordStart, 0);
  EXPECT_EQ(frames.words[0].nWordEnd, 5);
  EXPECT_EQ(frames.words[0].nPhonemeNum, 5);
  EXPECT_EQ(frames.words[1].nSamples, world);
  // "world." spans 6 to 12, the period included, and its sentence covers the whole text, 0 to 12.
  EXPECT_EQ(frames.words[1].nWordStart, 6);
  EXPECT_EQ(frames.words[1].nWordEnd, 12);
  EXPECT_EQ(frames.words[1].nSentenceStart, 0);
  EXPECT_EQ(frames.words[1].nSentenceEnd, 12);

  EXPECT_EQ(NXEngine_CloseTTS(channel), 0);
  EXPECT_EQ(NXEngine_CloseTTS(channel), NXENGINE_ID_NOTFOUND_ERROR) << "a freed channel has no slot";
  // An index of -1 is reported as a bad parameter, not as a missing slot.
  EXPECT_EQ(NXEngine_CloseTTS(-1), NXENGINE_INVALID_PARAM_ERROR);
}

TEST_F(EngineLoader, LeadingPauseTagIsNotPartOfTheCallersOffsets) {
  ENGINE_INFO* voice = AddToneVoice("tone");
  ASSERT_EQ(NXAPI_LoadEngine(voice), 0);
  // The last two numbers, 200 and 100, ask for a leading and a trailing pause.
  const int channel = NXEngine_OpenTTS(voice->nEngineID, "Hi", 100, 100, 100, 0, 0, 0, 0, 200, 100);
  ASSERT_GE(channel, 0);
  // The channel keeps the text wrapped in pause tags whose times are written as five digits.
  EXPECT_STREQ(g_Process.Channels[channel].pszText,
               "<nxml_pause time=\"00200\"/>Hi<nxml_pause time=\"00100\"/>");
  const Frames frames = PullAll(channel, true);
  ASSERT_EQ(frames.result, 0);
  // 200 ms is 22050 * 200 / 1000 = 4410 samples, "Hi" takes 2 * 220 + 110 = 550 and 100 ms is
  // 2205: 7165 samples, 14330 bytes.
  EXPECT_EQ(frames.bytes, 2 * (kRate * 200 / 1000 + WordSamples(2, false) + kRate * 100 / 1000));
  bool found_word = false;
  for (const SYNC_ENTRY& word : frames.words) {
    // The word is found by its length of two; a start of 0 shows offsets count from the caller's
    // text, not from the tagged channel text.
    if (word.nWordEnd - word.nWordStart == 2) {
      EXPECT_EQ(word.nWordStart, 0);
      found_word = true;
    }
  }
  EXPECT_TRUE(found_word);
  NXEngine_CloseTTS(channel);
}

TEST_F(EngineLoader, EngineResultsAreTranslatedIntoSdkCodes) {
  // The ini asks the tone engine for a load result of -5.
  ENGINE_INFO* refusing = AddToneVoice("refuses", "load_result=-5\n");
  ASSERT_NE(refusing, nullptr);
  // An engine load result r becomes -130 - r: -130 - (-5) = -125, which is also left as the last
  // error.
  EXPECT_EQ(NXAPI_LoadEngine(refusing), -130 - (-5));
  EXPECT_EQ(NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, -125);
  // A refused load leaves the voice unloaded.
  EXPECT_EQ(NXAPI_IsLoaded(refusing), NXAPI_ENGINE_NOT_LOADED);

  // Frame call 2 is to return -3 and info calls 2.
  ENGINE_INFO* failing = AddToneVoice("fails", "frame_result=-3\nframe_at=2\ninfo_result=2\n");
  ASSERT_EQ(NXAPI_LoadEngine(failing), 0);
  const int channel = NXEngine_OpenTTS(failing->nEngineID, "a rather long sentence to need frames",
                                       100, 100, 100, 0, 0, 0, 0, 0, 0);
  ASSERT_GE(channel, 0);
  // Frame results r become r - 180: -3 - 180 = -183.
  EXPECT_EQ(PullAll(channel, false).result, -3 - 180);
  EXPECT_EQ(NXEngine_CloseTTS(channel), 0);

  int value = 0;
  // Info results r become -190 - r: -190 - 2 = -192, though the engine's value is positive.
  EXPECT_EQ(NXEngine_GetTTSInfo(failing->nEngineID, NX_TTSINFO_PITCH_MAX, nullptr, &value, 4), -190 - 2);
}

TEST_F(EngineLoader, ReportsInformationAndVersion) {
  ENGINE_INFO* voice = AddToneVoice("tone");
  ASSERT_NE(voice, nullptr);
  char version[NXAPI_ENGINE_VERSION_SIZE];
  // The version is read without the voice having been loaded.
  EXPECT_EQ(NXAPI_GetEngineVersion(voice, version), 0);
  EXPECT_STREQ(version, "4.0.0.0");
  EXPECT_EQ(NXAPI_GetEngineVersion(nullptr, version), NXAPI_INVALID_PARAM_ERROR);

  char slot_version[NXAPI_ENGINE_VERSION_SIZE];
  // Info id 99 writes the version text into the bytes behind the int pointer, limited by the size
  // given last.
  EXPECT_EQ(NXEngine_GetTTSInfo(voice->nEngineID, 99, nullptr, reinterpret_cast<int*>(slot_version), 20), 0);
  EXPECT_STREQ(slot_version, "4.0.0.0");
  int value = 0;
  // Info id 2 yields the channel limit.
  EXPECT_EQ(NXEngine_GetTTSInfo(voice->nEngineID, 2, nullptr, &value, 4), 0);
  EXPECT_EQ(value, NX_MAX_CHANNEL);
  EXPECT_EQ(NXEngine_GetTTSInfo(voice->nEngineID, NX_TTSINFO_SAMPLING_RATE, nullptr, &value, 4), 0);
  EXPECT_EQ(value, kRate);
  // No voice is bound to the last slot in this test, so it is not found.
  EXPECT_EQ(NXEngine_GetTTSInfo(NX_MAX_ENGINE_SLOT - 1, 2, nullptr, &value, 4), NXENGINE_ID_NOTFOUND_ERROR);
  // A px voice reports 1000 words per sync table; the qw test below expects 6000.
  EXPECT_EQ(NXEngine_GetSyncMaxWordNum(voice->nEngineID, nullptr, nullptr), 1000);
  EXPECT_EQ(g_Process.EngineSlots[voice->nEngineID].bNewSyncStructure, 1);
}

// The version text goes into the caller's bytes only as far as they reach;
// a short output gets a terminated prefix and the result says how many bytes
// the whole text needs.
TEST_F(EngineLoader, VersionInformationStaysWithinTheCallersSize) {
  ENGINE_INFO* voice = AddToneVoice("tone");
  ASSERT_NE(voice, nullptr);
  ASSERT_EQ(NXAPI_LoadEngine(voice), 0);
  constexpr char kCanary = '#';
  // sizeof counts the terminator: 7 characters plus NUL = 8 bytes.
  const int needed = static_cast<int>(sizeof "4.0.0.0");
  // The same info request made directly and by entry-point name with four arguments; both must
  // keep to the size alike.
  const std::function<int(char*, int)> paths[] = {
      [&](char* out, int size) {
        return NXAPI_GetTTSInfo(voice, 99, nullptr, reinterpret_cast<int*>(out), size);
      },
      [&](char* out, int size) {
        int result = 0;
        return NXAPI_CallEngineInternal(voice, "NX_GetTTSInfo", &result, nullptr, nullptr, 4, 99,
                                        nullptr, reinterpret_cast<int*>(out), size);
      },
  };
  struct Case {
    int size;
    int result;
    const char* text;
  };
  // Size 4 yields "4.0" plus its terminator and returns 8, the bytes the whole text needs; sizes 8
  // and the full version size hold it all and return 0.
  const Case cases[] = {{4, needed, "4.0"}, {needed, 0, "4.0.0.0"}, {NXAPI_ENGINE_VERSION_SIZE, 0, "4.0.0.0"}};
  for (std::size_t path = 0; path < std::size(paths); ++path) {
    for (const Case& c : cases) {
      SCOPED_TRACE("path " + std::to_string(path) + ", size " + std::to_string(c.size));
      char buffer[NXAPI_ENGINE_VERSION_SIZE + 8];
      // The canary fill lets the loop below catch any write past the size given.
      std::memset(buffer, kCanary, sizeof buffer);
      EXPECT_EQ(paths[path](buffer, c.size), c.result);
      EXPECT_STREQ(buffer, c.text);
      for (std::size_t i = static_cast<std::size_t>(c.size); i < sizeof buffer; ++i) {
        ASSERT_EQ(buffer[i], kCanary) << "byte " << i << " past the caller's size";
      }
    }
    // A zero size writes nothing, not even a terminator, and still reports the 8 bytes needed.
    char untouched = kCanary;
    EXPECT_EQ(paths[path](&untouched, 0), needed) << "path " << path;
    EXPECT_EQ(untouched, kCanary);
  }
}

TEST_F(EngineLoader, HostReachesTheToneEngineByName) {
  ENGINE_INFO* voice = AddToneVoice("tone");
  ASSERT_EQ(NXAPI_LoadEngine(voice), 0);
  int result = 1;
  int rate = 0;
  // After the entry name, the result pointer and two nulls come the argument count and then that
  // many arguments.
  EXPECT_EQ(NXAPI_CallEngineInternal(voice, "NX_GetTTSInfo", &result, nullptr, nullptr, 4,
                                     NX_TTSINFO_SAMPLING_RATE, nullptr, &rate, 4),
            0);
  EXPECT_EQ(rate, kRate);
  // A pitch of 201 is refused as an invalid value, and that code is also left as the last error.
  EXPECT_EQ(NXAPI_CallEngineInternal(voice, "NX_SetPitchSpeedVolumePause", &result, nullptr, nullptr,
                                     5, 201, -1, -1, -1, -1),
            NXENGINE_INVALID_VALUE_ERROR);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(nullptr)->nErrorCode, NXENGINE_INVALID_VALUE_ERROR);
  // Only the speed, 200, is given; -1 in the other places leaves them as they were.
  EXPECT_EQ(NXAPI_CallEngineInternal(voice, "NX_SetPitchSpeedVolumePause", &result, nullptr, nullptr,
                                     5, -1, 200, -1, -1, -1),
            0);
  int speed = 0;
  // NXEngine_CallEngine takes the slot id instead of the voice; its two arguments are the index 1
  // and where to write the value.
  EXPECT_EQ(NXEngine_CallEngine(voice->nEngineID, "NX_GetPitchSpeedVolumePause", nullptr, nullptr,
                                nullptr, 2, 1, &speed),
            0);
  EXPECT_EQ(speed, 200) << "only the speed changed";
  EXPECT_EQ(NXAPI_CallEngineInternal(voice, "NX_TextToPhoneme", &result, nullptr, nullptr, 9,
                                     "x", nullptr, nullptr, 0, 0, 0, 0, 0, 0),
            NXENGINE_INVALID_PARAM_ERROR)
      << "nine arguments where ten are listed";
}

TEST_F(EngineLoader, LibraryWithoutTheLoadEntryPointIsNeverBound) {
  // The fake library lacks the NX_LOADTTS_ENG entry point an eng engine must have.
  const std::string root =
      DataRoot("broken", (fs::path(FAKE_MODULE_DIR) / LibraryFile("fake_nxplay")).string().c_str(), "eng");
  EXPECT_EQ(NXAPI_AddNewEngineInfo("broken", "f22", 100, root.c_str(), "eng", "F", 1252, "en-us",
                                   "px", kRate),
            nullptr);
  // The missing symbol is logged exactly once, as an error.
  EXPECT_EQ(log_.Matching("dlsym error : NX_LOADTTS_ENG", NXAPI_LOG_ERROR).size(), 1u);
  // The refused voice is not left in the list.
  EXPECT_EQ(NXAPI_GetEngine("broken", "f22"), nullptr);
}

TEST_F(EngineLoader, SyncStructureFollowsTheEngineVersion) {
  const std::pair<const char*, int> cases[] = {
      {"3.12.4.9", 0}, {"3.12.4.10", 0}, {"3.12.5.0", 1}, {"4.0.0.0", 1}, {"x", 1}, {"3.x.0.0", 1}, {"2.99.99.99", 0},
  };
  for (const auto& [version, expected] : cases) {
    EXPECT_EQ(HasNewSyncStructure("px", version), expected) << version;
  }
  EXPECT_EQ(HasNewSyncStructure("QW", "1.0.0.0"), 1);
  EXPECT_EQ(HasNewSyncStructure("", "4.0.0.0"), 0);
  EXPECT_EQ(HasNewSyncStructure("px", ""), 0);
}

TEST_F(EngineLoader, OldEnginesDeliverWordTimingInTheOldForm) {
  // The Korean tone library, copied as nx_kor.
  const std::string root = DataRoot("old", LORVANE_TONE_KOR_LIB, "kor");
  ENGINE_INFO* voice =
      NXAPI_AddNewEngineInfo("old", "f22", 0, root.c_str(), "kor", "F", 949, "ko-kr", "px", kRate);
  ASSERT_NE(voice, nullptr);
  // The old sync form is chosen when the voice is added, before any load.
  EXPECT_EQ(g_Process.EngineSlots[voice->nEngineID].bNewSyncStructure, 0);
  ASSERT_EQ(NXAPI_LoadEngine(voice), 0);
  const int channel = NXEngine_OpenTTS(voice->nEngineID, "one two three", 100, 100, 100, 0, 0, 0, 0, 0, 0);
  ASSERT_GE(channel, 0);
  const Frames frames = PullAll(channel, true);
  ASSERT_EQ(frames.words.size(), 3u);
  // "three" starts at byte 8 of "one two three"; with no period after it, it takes 5 * 220 + 110 =
  // 1210 samples.
  EXPECT_EQ(frames.words[2].nWordStart, 8);
  EXPECT_EQ(frames.words[2].nSamples, WordSamples(5, false));
  EXPECT_EQ(frames.words[2].nPhonemeNum, 0) << "the old form has no phonemes";
  NXEngine_CloseTTS(channel);
}

TEST_F(EngineLoader, ChannelsRunOutAtTheLimitAndComeBack) {
  ENGINE_INFO* voice = AddToneVoice("tone");
  ASSERT_EQ(NXAPI_LoadEngine(voice), 0);
  std::vector<int> channels;
  // Fills every channel with this one voice.
  for (int i = 0; i < NX_MAX_CHANNEL; ++i) {
    const int channel = NXEngine_OpenTTS(voice->nEngineID, "x", 100, 100, 100, 0, 0, 0, 0, 0, 0);
    ASSERT_GE(channel, 0) << i;
    channels.push_back(channel);
  }
  // One more than the limit fails.
  EXPECT_EQ(NXEngine_OpenTTS(voice->nEngineID, "x", 100, 100, 100, 0, 0, 0, 0, 0, 0),
            NXENGINE_OVER_CHANNEL_ERROR);
  EXPECT_EQ(NXEngine_CloseTTS(channels.back()), 0);
  const int again = NXEngine_OpenTTS(voice->nEngineID, "x", 100, 100, 100, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(again, channels.back()) << "the slot gets its own channel back first";
  for (int channel : channels) NXEngine_CloseTTS(channel);
  // With every channel closed the slot counts no threads.
  EXPECT_EQ(g_Process.EngineSlots[voice->nEngineID].nThreadCount, 0);
}

// The engine's word structure is large (a thousand words with their
// phonemes): a closed channel keeps it for the engine's next text, cleared,
// and gives it back to its engine when another engine takes the channel or
// the engine is unloaded.
TEST_F(EngineLoader, AClosedChannelKeepsTheEnginesWordStructureForItsNextText) {
  ENGINE_INFO* first = AddToneVoice("first");
  ENGINE_INFO* second = AddToneVoice("second");
  ASSERT_EQ(NXAPI_LoadEngine(first), 0);
  ASSERT_EQ(NXAPI_LoadEngine(second), 0);
  const int channel = NXEngine_OpenTTS(first->nEngineID, "Hello world.", 100, 100, 100, 0, 0, 0, 0, 0, 0);
  ASSERT_GE(channel, 0);
  ASSERT_EQ(PullAll(channel, true).words.size(), 2u);
  // The engine word structure the channel holds after the first text.
  void* const structure = g_Process.Channels[channel].pEngineSyncNew;
  ASSERT_NE(structure, nullptr);
  ASSERT_EQ(NXEngine_CloseTTS(channel), 0);
  EXPECT_EQ(g_Process.Channels[channel].pEngineSyncNew, structure) << "kept while the channel is free";

  // The same engine opens again and gets the freed channel back.
  const int again = NXEngine_OpenTTS(first->nEngineID, "one two three.", 100, 100, 100, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(again, channel);
  const Frames frames = PullAll(again, true);
  EXPECT_EQ(g_Process.Channels[again].pEngineSyncNew, structure) << "reused, not allocated again";
  ASSERT_EQ(frames.words.size(), 3u) << "nothing of the first text is left in it";
  EXPECT_EQ(frames.words[0].nWordStart, 0);
  // "one two three." is 14 bytes, so the last word ends at 14.
  EXPECT_EQ(frames.words[2].nWordEnd, 14);
  ASSERT_EQ(NXEngine_CloseTTS(again), 0);

  // Another engine on the channel: the first engine frees its structure.
  const int other = NXEngine_OpenTTS(second->nEngineID, "Hi there.", 100, 100, 100, 0, 0, 0, 0, 0, 0);
  // The second engine is handed the same channel index.
  ASSERT_EQ(other, channel);
  EXPECT_EQ(PullAll(other, true).words.size(), 2u);
  ASSERT_EQ(NXEngine_CloseTTS(other), 0);
  // After the second close the channel still holds a structure, now the second engine's.
  EXPECT_NE(g_Process.Channels[other].pEngineSyncNew, nullptr);

  // Unloading an engine frees what its free channels kept.
  EXPECT_EQ(NXAPI_UnloadEngine(second), 0);
  // Unloading the second engine clears the structure its free channel kept.
  EXPECT_EQ(g_Process.Channels[other].pEngineSyncNew, nullptr);
}

TEST_F(EngineLoader, UnloadingStopsChannelsButKeepsTheVoiceBound) {
  ENGINE_INFO* first = AddToneVoice("first");
  ENGINE_INFO* second = AddToneVoice("second");
  ASSERT_EQ(NXAPI_LoadEngine(first), 0);
  ASSERT_EQ(NXAPI_LoadEngine(second), 0);
  // A channel of the second voice stays open across the first voice's unload.
  const int other = NXEngine_OpenTTS(second->nEngineID, "still here", 100, 100, 100, 0, 0, 0, 0, 0, 0);
  ASSERT_GE(other, 0);

  EXPECT_EQ(NXAPI_UnloadEngine(first), 0);
  EXPECT_EQ(NXAPI_IsLoaded(first), NXAPI_ENGINE_NOT_LOADED);
  // The unloaded voice keeps its slot id, but opening on it reports an init error.
  EXPECT_EQ(NXEngine_OpenTTS(first->nEngineID, "x", 100, 100, 100, 0, 0, 0, 0, 0, 0), NXENGINE_INIT_ERROR);
  EXPECT_EQ(NXAPI_UnloadEngine(first), NXENGINE_INVALID_PARAM_ERROR) << "nothing loaded any more";

  EXPECT_EQ(PullAll(other, false).result, 0) << "the other voice's channel is undisturbed";
  EXPECT_EQ(NXEngine_CloseTTS(other), 0);
  EXPECT_EQ(NXAPI_LoadEngine(first), 0) << "a bound voice loads again";
}

TEST_F(EngineLoader, ExitUnloadsVoicesLoadedOnDemand) {
  ENGINE_INFO* voice = AddToneVoice("tone");
  ASSERT_EQ(NXAPI_LoadEngine(voice), 0);
  // Marks the voice as loaded on demand, the state NXAPI_Exit unloads by itself.
  voice->bLoaded = NXAPI_ENGINE_LOADED_ON_DEMAND;
  NXAPI_Exit();
  // No unload error is logged while exiting.
  EXPECT_EQ(log_.Matching("unLoad Engine error").size(), 0u);
  EXPECT_EQ(g_Process.bEngineTableInitialized, 0) << "no slot left bound after the list is released";
}

TEST_F(EngineLoader, QwVoicesSpeakThroughTheWrapper) {
  // The wrapper comes from the work folder, not from the data root, so the qw root below has no
  // bin folder.
  fs::copy_file(LORVANE_QW_TONE_LIB, work_.path() / LibraryFile("libqwttswrapper"));
  const fs::path root = scratch_.path() / "qw";
  fs::create_directories(root);
  ENGINE_INFO* voice =
      NXAPI_AddNewEngineInfo("qwtone", "f22", 100, root.string().c_str(), "eng", "F", 1252, "en-us", "qw", kRate);
  ASSERT_NE(voice, nullptr);
  // 1252 was given, but the qw voice gets code page 30000.
  EXPECT_EQ(voice->nCodePage, 30000);
  // qw slots report 6000 sync words, against 1000 for a px voice.
  EXPECT_EQ(NXEngine_GetSyncMaxWordNum(voice->nEngineID, nullptr, nullptr), 6000);
  ASSERT_EQ(NXAPI_LoadEngine(voice), 0);
  const int channel = NXEngine_OpenTTS(voice->nEngineID, "Hi there.", 100, 100, 100, 0, 0, 0, 0, 0, 0);
  ASSERT_GE(channel, 0);
  const Frames frames = PullAll(channel, true);
  ASSERT_EQ(frames.result, 0);
  // "Hi" takes 550 samples and "there." 6 * 220 + 110 + 1102 = 2532: 3082 samples, 6164 bytes.
  EXPECT_EQ(frames.bytes, 2 * (WordSamples(2, false) + WordSamples(6, true)));
  EXPECT_EQ(frames.words.size(), 2u);
  EXPECT_EQ(NXEngine_CloseTTS(channel), 0);
  EXPECT_EQ(NXAPI_UnloadEngine(voice), 0);
}

// Every qw voice runs on the one wrapper library; it stays set up (its log
// included) while any qw slot is left and is put down with the last.
TEST_F(EngineLoader, QwWrapperStaysSetUpUntilItsLastVoiceGoes) {
  fs::copy_file(LORVANE_QW_TONE_LIB, work_.path() / LibraryFile("libqwttswrapper"));
  const fs::path root = scratch_.path() / "qw";
  fs::create_directories(root);
  // Two qw voices sharing the one wrapper.
  for (const char* speaker : {"qwann", "qwtom"}) {
    ASSERT_NE(
        NXAPI_AddNewEngineInfo(speaker, "f22", 100, root.string().c_str(), "eng", "F", 1252, "en-us", "qw", kRate),
        nullptr)
        << speaker;
  }
  ENGINE_INFO* tom = NXAPI_GetEngine("qwtom", "f22");
  ASSERT_NE(tom, nullptr);
  // Removing one of the two leaves the wrapper set up.
  NXAPI_RemoveEngineInfo("qwann", "f22");
  EXPECT_EQ(NXAPI_GetEngine("qwann", "f22"), nullptr);
  EXPECT_TRUE(log_.Matching("qwwrapper_GLOBAL_Uninit").empty()) << "qwtom still uses the wrapper";

  // Counted before loading, so the check below sees exactly one new load line.
  const std::size_t loads_logged = log_.Matching("qwwrapper_LOADTTS:").size();
  ASSERT_EQ(NXAPI_LoadEngine(tom), 0);
  EXPECT_EQ(log_.Matching("qwwrapper_LOADTTS:").size(), loads_logged + 1)
      << "the wrapper still logs through the SDK";
  const int channel = NXEngine_OpenTTS(tom->nEngineID, "Hi there.", 100, 100, 100, 0, 0, 0, 0, 0, 0);
  ASSERT_GE(channel, 0);
  const Frames frames = PullAll(channel, true);
  EXPECT_EQ(frames.result, 0);
  EXPECT_EQ(frames.bytes, 2 * (WordSamples(2, false) + WordSamples(6, true)));
  EXPECT_EQ(NXEngine_CloseTTS(channel), 0);

  // Removing the last qw voice takes the wrapper down.
  NXAPI_RemoveEngineInfo("qwtom", "f22");
  EXPECT_EQ(log_.Matching("qwwrapper_GLOBAL_Uninit").size(), 1u) << "the last qw voice puts it down";
}

}  // namespace
}  // namespace lorvane::test
