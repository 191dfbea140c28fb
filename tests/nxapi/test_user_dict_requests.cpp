// An attached user dictionary in requests: loaded into a free slot for the
// request and given back when it ends (normally, by failure or by a stop),
// spoken by the engine for every piece of the text, and kept per handle
// when several handles speak at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "heard_event.h"
#include "linking/nxapi_dll.h"
#include "request/nxapi_request.h"
#include "request/nxapi_text_pieces.h"
#include "synth/nxapi_synthesize.h"
#include "test_user_dict_fixture.h"

namespace lorvane::test {
namespace {

// What one handle's requests tell it; found by the handle, so several
// handles can speak at once.
struct Listener {
  // The handle whose events this listener counts; the callback looks up listeners by this field.
  VOICE_INFO* voice = nullptr;
  // These fields are atomic because async requests deliver events on the synthesis thread while
  // the test thread polls them.
  std::atomic<long> audio_bytes{0};
  std::atomic<int> blocks{0};
  std::atomic<bool> ended{false};
  std::vector<Heard> words;  // only read after the request
  int slot_seen = -1;        // the voice's dictionary slot at the first block that had one
  int slot_flag_seen = -1;   // and whether the slot table had it loaded then
};

// The event callback is a plain function, so listeners are found through this global table. Index
// 0 is the fixture's voice and index 1 is the second handle in the two-handle test.
constexpr int kListeners = 2;
Listener* g_listeners[kListeners] = {};

// Sends each event to every listener registered for this voice. Audio events add bytes and blocks
// and record the first slot, the end event sets ended, and word events are stored.
void Listen(VOICE_INFO* voice, int id, EVENT_PARAM* param) {
  for (Listener* listener : g_listeners) {
    if (listener == nullptr || listener->voice != voice) continue;
    if (id == AUDIO_EVENT_AUDIO_BUFFER) {
      listener->audio_bytes += param->nBufferSize;
      ++listener->blocks;
      // A non-negative nDictSlot means the request holds a slot. Only the first such block is
      // recorded, because slot_seen stays -1 until then.
      if (voice->nDictSlot >= 0 && listener->slot_seen < 0) {
        listener->slot_seen = voice->nDictSlot;
        listener->slot_flag_seen = get_user_dict_flag(voice->nDictSlot);
      }
      // A stop has time to arrive while the request is still running.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else if (id == AUDIO_EVENT_SYNTH_END) {
      // SpeakAsync waits on this flag.
      listener->ended = true;
    } else if (id == AUDIO_EVENT_WORD) {
      // Stores the word event's start and end offsets into the request text, which the first
      // request test checks.
      listener->words.push_back(HeardOf(id, *param));
    }
  }
}

class UserDictRequests : public UserDictTest {
 protected:
  void SetUp() override {
    UserDictTest::SetUp();
    // The fixture's voice is registered as listener 0 before any test speaks.
    Listen(voice_, &listener_, 0);
  }
  void TearDown() override {
    // Frees every handle made through Dictionary, including handles that tests attached.
    for (USER_DICT_INFO* dict : dicts_) NXAPI_ReleaseUserDictHandle(dict);
    // Clears the global table, so a callback in a later test cannot reach a Listener that was
    // destroyed with this fixture.
    for (Listener*& listener : g_listeners) listener = nullptr;
    UserDictTest::TearDown();
  }

  void Listen(VOICE_INFO* voice, Listener* listener, int index) {
    ASSERT_EQ(NXAPI_SetOutputBufferEx(voice, 0, 4410), 0);
    // The name is qualified because the member Listen hides the free callback.
    ASSERT_EQ(NXAPI_SetEvent(voice, ::lorvane::test::Listen, 0xFFFF), 0);
    listener->voice = voice;
    // voice is set before the listener is published in the table, so the callback never finds a
    // listener that has no voice.
    g_listeners[index] = listener;
  }

  // Writes the entries file, creates a handle for it and records the handle for release in
  // TearDown.
  USER_DICT_INFO* Dictionary(const std::string& name, const std::string& entries) {
    USER_DICT_INFO* dict = NXAPI_CreateUserDictHandle(File(name, entries).c_str());
    EXPECT_NE(dict, nullptr);
    dicts_.push_back(dict);
    return dict;
  }

  // Audio bytes of `text` spoken synchronously on `voice`.
  static long Speak(VOICE_INFO* voice, Listener* listener, const std::string& text) {
    listener->audio_bytes = 0;
    listener->words.clear();
    EXPECT_EQ(NXAPI_Synthesize(voice, text.c_str(), -1, NXAPI_TEXT_UTF8, 0), 0);
    // The voice's last error is checked as well, because a failed request can still return 0 from
    // NXAPI_Synthesize (AFailedRequestGivesItsSlotBack).
    EXPECT_EQ(NXAPI_GetLastErrorInfo(voice)->nErrorCode, 0) << text.substr(0, 40);
    return listener->audio_bytes;
  }

  long Speak(const std::string& text) { return Speak(voice_, &listener_, text); }

  // The same on the synthesis thread, in blocks delivered while the request
  // still runs.
  long SpeakAsync(const std::string& text) {
    listener_.audio_bytes = 0;
    listener_.ended = false;
    listener_.words.clear();
    EXPECT_EQ(NXAPI_SynthesizeAsync(voice_, text.c_str(), -1, NXAPI_TEXT_UTF8, 4410), 0);
    while (!listener_.ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The async request is stopped after its end event; stopping must also return 0 then.
    EXPECT_EQ(NXAPI_StopSynthesize(voice_), 0);
    return listener_.audio_bytes;
  }

  // Each word gets a trailing space; Repeat("hi", 3) gives "hi hi hi ".
  static std::string Repeat(const std::string& word, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += word + " ";
    return text;
  }

  Listener listener_;
  std::vector<USER_DICT_INFO*> dicts_;
};

// "Nguyen" is respelled as "win", so the request must produce exactly as many audio bytes as the
// plain "win" sentence.
TEST_F(UserDictRequests, TheDictionaryIsLoadedForTheRequestAndGivenBackAfterIt) {
  const long plain = Speak("Dr win spoke.");
  // An entry is a word, a tab, and the spelling to speak.
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, Dictionary("names.dict", "Nguyen\twin\n")), 0);
  const std::string text = "Dr Nguyen spoke.";
  EXPECT_EQ(SpeakAsync(text), plain) << "Nguyen sounds as long as win";
  // The slot is at least 1 because the idle search never hands out slot 0.
  EXPECT_GE(listener_.slot_seen, 1);
  EXPECT_EQ(listener_.slot_flag_seen, 1);
  // Once the request has ended, the voice holds no slot and the table has freed it.
  EXPECT_EQ(voice_->nDictSlot, -1);
  EXPECT_EQ(get_user_dict_flag(listener_.slot_seen), 0);
  ASSERT_GE(listener_.words.size(), 2u);
  // The word offsets point at "Nguyen" in the original text, not at the respelling.
  EXPECT_EQ(text.substr(listener_.words[1].start, listener_.words[1].end - listener_.words[1].start), "Nguyen");
  // Every request loads it again.
  EXPECT_EQ(Speak(text), plain);
  EXPECT_EQ(NXAPI_SetUserDictHandle(voice_, nullptr), 0);
  // After detaching, "Nguyen" is spoken as itself and its length no longer matches.
  EXPECT_NE(Speak(text), plain);
}

TEST_F(UserDictRequests, EveryPieceOfALongTextSpeaksWithTheDictionary) {
  // Over one engine channel's share: the text goes to the engine in pieces
  // that all carry the request's one slot.
  const int words = NXAPI_TEXT_PIECE_BYTES / 6 + 500;
  const long respelled = Speak(Repeat("hi", words));
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, Dictionary("names.dict", "hello\thi\n")), 0);
  EXPECT_EQ(Speak(Repeat("hello", words)), respelled);
  EXPECT_EQ(voice_->nDictSlot, -1);
  // 1023 is free again, so no piece left a slot taken.
  EXPECT_EQ(NXEngine_GetIdleDictIdx(), 1023);
}

TEST_F(UserDictRequests, TheAttachmentCannotChangeWhileARequestHoldsItsSlot) {
  USER_DICT_INFO* first = Dictionary("first.dict", "a\tbb\n");
  USER_DICT_INFO* second = Dictionary("second.dict", "a\tccc\n");
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, first), 0);
  // Preparing the request takes the slot without running it, so the slot stays held until the
  // request is closed.
  ASSERT_EQ(NXAPI_ReadySynthesize(voice_, "a", -1, NXAPI_TEXT_UTF8, 0), 0);
  const int slot = voice_->nDictSlot;
  ASSERT_GE(slot, 1);
  log_.Clear();
  // Attaching another handle while the slot is held is refused with the busy code. The code is
  // stored as the voice's error, and the log names the slot.
  EXPECT_EQ(NXAPI_SetUserDictHandle(voice_, second), NX_LOAD_USERDICT_ERROR_INDEX_BUSY);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(voice_)->nErrorCode, NX_LOAD_USERDICT_ERROR_INDEX_BUSY);
  EXPECT_EQ(log_.Matching("userDictHandle can't get file (" + std::to_string(slot) + ")!!!", NXAPI_LOG_ERROR).size(),
            1u);
  // Detaching is refused as well, and first stays attached.
  EXPECT_EQ(NXAPI_SetUserDictHandle(voice_, nullptr), NX_LOAD_USERDICT_ERROR_INDEX_BUSY);
  EXPECT_EQ(NXAPI_GetUserDictHandle(voice_), first);
  // A prepared request that never runs gives its slot back when closed.
  EXPECT_EQ(CloseSynthesize(&g_NXAPIDll, voice_, -1), 0);
  EXPECT_EQ(get_user_dict_flag(slot), 0);
  EXPECT_EQ(NXAPI_SetUserDictHandle(voice_, second), 0);
}

TEST_F(UserDictRequests, AFailedRequestGivesItsSlotBack) {
  // A voice whose second frame fails.
  NXAPI_ReleaseHandle(voice_);
  voice_ = nullptr;
  const std::filesystem::path root = InstallToneEngine(scratch_.path() / "failing", "tone");
  scratch_.Write("failing/tone/tone.ini", "frame_result=-4\nframe_at=2\n");
  ENGINE_INFO* failing = AddToneEngineInfo("failing", root);
  ASSERT_NE(failing, nullptr);
  ASSERT_TRUE(NewToneHandle(failing, &voice_));
  // The new voice replaces the old one as listener 0.
  Listen(voice_, &listener_, 0);
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, Dictionary("names.dict", "a\tb\n")), 0);
  // The call returns 0, but the failure is stored as the voice's last error.
  EXPECT_EQ(NXAPI_Synthesize(voice_, "a long enough text to need two frames", -1, NXAPI_TEXT_UTF8, 0), 0);
  EXPECT_LT(NXAPI_GetLastErrorInfo(voice_)->nErrorCode, 0) << "the request failed";
  EXPECT_EQ(voice_->nDictSlot, -1);
  EXPECT_EQ(NXEngine_GetIdleDictIdx(), 1023) << "no slot is left taken";
}

TEST_F(UserDictRequests, AStoppedRequestGivesItsSlotBack) {
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, Dictionary("names.dict", "a\tb\n")), 0);
  // 2000 repeats keep the request running, with the callback's 1 ms wait per block, until the stop
  // arrives.
  const std::string text = Repeat("stop me", 2000);
  ASSERT_EQ(NXAPI_SynthesizeAsync(voice_, text.c_str(), -1, NXAPI_TEXT_UTF8, 4410), 0);
  // The slot is already taken when NXAPI_SynthesizeAsync returns.
  const int slot = voice_->nDictSlot;
  ASSERT_GE(slot, 1);
  while (listener_.blocks.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(get_user_dict_flag(slot), 1);
  // Stopping frees the slot and resets the voice's slot to -1.
  EXPECT_EQ(NXAPI_StopSynthesize(voice_), 0);
  EXPECT_EQ(voice_->nDictSlot, -1);
  EXPECT_EQ(get_user_dict_flag(slot), 0);
  EXPECT_EQ(NXEngine_GetIdleDictIdx(), 1023);
}

TEST_F(UserDictRequests, AHandleReleasedDuringARequestIsDetachedAtItsEnd) {
  USER_DICT_INFO* dict = NXAPI_CreateUserDictHandle(File("names.dict", "a\tbbbb\n").c_str());
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, dict), 0);
  ASSERT_EQ(NXAPI_ReadySynthesize(voice_, "a", -1, NXAPI_TEXT_UTF8, 0), 0);
  const int slot = voice_->nDictSlot;
  // The handle is released while its prepared request still holds a slot. It is not in dicts_, so
  // TearDown does not release it again.
  NXAPI_ReleaseUserDictHandle(dict);
  ASSERT_EQ(CloseSynthesize(&g_NXAPIDll, voice_, -1), 0);
  EXPECT_EQ(get_user_dict_flag(slot), 0);
  // Closing detaches the released handle and clears the voice's copy.
  EXPECT_EQ(voice_->pUserDictHandle, nullptr);
  EXPECT_EQ(voice_->pUserDictCopy, nullptr);
}

TEST_F(UserDictRequests, AReleasedHandleIsNotLoadedAndTheRequestGoesOn) {
  const long plain = Speak("a");
  USER_DICT_INFO* dict = NXAPI_CreateUserDictHandle(File("names.dict", "a\tbbbb\n").c_str());
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, dict), 0);
  NXAPI_ReleaseUserDictHandle(dict);
  ASSERT_EQ(NXAPI_ReadySynthesize(voice_, "a", -1, NXAPI_TEXT_UTF8, 0), 0);
  // A released handle is not loaded: the voice's slot reads -2, and no table slot is taken.
  EXPECT_EQ(voice_->nDictSlot, -2);
  EXPECT_EQ(NXEngine_GetIdleDictIdx(), 1023);
  EXPECT_EQ(CloseSynthesize(&g_NXAPIDll, voice_, -1), 0);
  // With the handle released, "a" is spoken without the respelling.
  EXPECT_EQ(Speak("a"), plain);
}

TEST_F(UserDictRequests, ADictionaryThatCannotLoadFailsTheRequest) {
  const std::string path = File("names.dict", "a\tb\n");
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, Dictionary("names.dict", "a\tb\n")), 0);
  File("names.dict", "broken line\n");
  log_.Clear();
  // Unlike an engine failure partway through, a dictionary load failure is returned by
  // NXAPI_Synthesize itself. The log shows the slot (1023) and the slot table's -153.
  EXPECT_EQ(NXAPI_Synthesize(voice_, "a", -1, NXAPI_TEXT_UTF8, 0), NX_LOAD_USERDICT_ERROR_LOAD_FAIL);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(voice_)->nErrorCode, NX_LOAD_USERDICT_ERROR_LOAD_FAIL);
  EXPECT_EQ(log_.Matching("Error!!! NXAPI_LoadUserDict(1023) : -153", NXAPI_LOG_ERROR).size(), 1u);
  EXPECT_EQ(voice_->nDictSlot, -1);
  EXPECT_EQ(get_user_dict_flag(1023), 0);
}

TEST_F(UserDictRequests, WithoutAFreeSlotTheRequestSpeaksWithoutTheDictionary) {
  const long plain = Speak("a");
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, Dictionary("names.dict", "a\tbbbb\n")), 0);
  // Only slot 0 is left free, and the idle search never hands it out, so the request logs a skip
  // and speaks without the dictionary.
  for (int slot = 1; slot < NXAPI_USER_SLOT_COUNT; ++slot) set_user_dict_info(slot, 1, "");
  log_.Clear();
  EXPECT_EQ(Speak("a"), plain);
  EXPECT_EQ(log_.Matching("Skip!!! NXAPI_LoadUserDict(-1)", NXAPI_LOG_ERROR).size(), 1u);
  // Clears the marks so that no slot stays taken after the test.
  for (int slot = 1; slot < NXAPI_USER_SLOT_COUNT; ++slot) set_user_dict_info(slot, 0, "");
}

TEST_F(UserDictRequests, TwoHandlesSpeakingAtOnceEachKeepTheirOwnDictionary) {
  VOICE_INFO* other = nullptr;
  ASSERT_TRUE(NewToneHandle(engine_, &other));
  Listener other_listener;
  Listen(other, &other_listener, 1);
  const std::string text = Repeat("name", 40);
  // Both baselines are taken before any dictionary is attached: 40 short words for voice_ and 40
  // ten-letter words for other.
  const long expected_short = Speak(voice_, &listener_, Repeat("n", 40));
  const long expected_long = Speak(other, &other_listener, Repeat("nnnnnnnnnn", 40));
  ASSERT_EQ(NXAPI_SetUserDictHandle(voice_, Dictionary("short.dict", "name\tn\n")), 0);
  // The two dictionaries respell "name" to different lengths, so a mixed-up slot would show up in
  // the byte counts.
  ASSERT_EQ(NXAPI_SetUserDictHandle(other, Dictionary("long.dict", "name\tnnnnnnnnnn\n")), 0);

  std::vector<long> heard_short, heard_long;
  // Each thread runs 8 synchronous requests on its own handle and fills its own vector, so no data
  // is shared between the threads.
  std::thread first([&] {
    for (int i = 0; i < 8; ++i) heard_short.push_back(Speak(voice_, &listener_, text));
  });
  std::thread second([&] {
    for (int i = 0; i < 8; ++i) heard_long.push_back(Speak(other, &other_listener, text));
  });
  first.join();
  second.join();
  for (long bytes : heard_short) EXPECT_EQ(bytes, expected_short);
  for (long bytes : heard_long) EXPECT_EQ(bytes, expected_long);
  // All slots are free again after 16 overlapping requests.
  EXPECT_EQ(NXEngine_GetIdleDictIdx(), 1023);
  // The second handle is not the fixture's, so the test releases it itself.
  NXAPI_ReleaseHandle(other);
}

}  // namespace
}  // namespace lorvane::test
