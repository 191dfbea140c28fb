// SSML requests as a host makes them: voice switching, breaks, marks and
// words that point into the host's SSML, parse errors, audio inserts and
// plain text sent with the SSML flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/wav_files.h"
#include "handle/voice_info.h"
#include "heard_event.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi_sync_queries.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// Both flags together make the default request type of Speak, so every request in this file is
// parsed as SSML unless a test passes another type.
constexpr int kSsmlUtf8 = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;
// Sample rate used to turn time into samples: kRate / 2 = 11025 samples is 500 ms, and kRate / 100
// = 220 samples is 10 ms. The clip in the audio test is written at this rate too.
constexpr int kRate = 22050;

// What the callback gathered for the current request. Audio holds 16-bit samples joined across all
// buffer events; events holds every other event, in arrival order.
struct Listener {
  std::vector<Heard> events;
  std::vector<int16_t> audio;
};
// Listen has no user data, so it reaches the fixture's listener through this global. SetUp sets it
// after the events are switched on, and TearDown clears it.
Listener* g_listener = nullptr;

// Buffer events append nBufferSize / 2 samples, because the size counts bytes and each sample
// takes two; a 3200-byte block gives 1600 samples. Buffer events never enter events.
void Listen(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id == AUDIO_EVENT_AUDIO_BUFFER) {
    const auto* samples = static_cast<const int16_t*>(param->pAudioBuffer);
    g_listener->audio.insert(g_listener->audio.end(), samples, samples + param->nBufferSize / 2);
    return;
  }
  g_listener->events.push_back(HeardOf(id, *param));
}

class SsmlRequests : public SdkTest {
 protected:
  // The temp folder setting is built from scratch/tmp before SetUp creates that folder. The audio
  // test later expects this folder to be empty.
  SsmlRequests() : tmpdir_env_((scratch_.path() / "tmp").string()) {}

  // The conversion, save and SSML libraries are copied into the work directory before NXAPI_Init
  // is given that directory. Two voices are registered, and the handle starts on the English one
  // with 3200-byte buffer output.
  void SetUp() override {
    fs::create_directories(scratch_.path() / "tmp");
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    fs::copy_file(LORVANE_NXSAVE_LIB, work_.path() / LibraryFile("libnxsave"));
    fs::copy_file(LORVANE_NXSSML_LIB, work_.path() / LibraryFile("libnxssml"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    // The names "tone" and "tone-de" are what the voice elements in the tests refer to. Only the
    // English voice is set on the handle, so the German one stays unloaded until an SSML segment
    // asks for it.
    tone_ = AddVoice("tone", "eng", LORVANE_TONE_ENG_LIB, 100, "en-us");
    tone_de_ = AddVoice("tone-de", "ger", LORVANE_TONE_GER_LIB, 1100, "de-de");
    handle_ = NXAPI_CreateHandle();
    ASSERT_EQ(NXAPI_SetEngineHandle(handle_, tone_), 0);
    ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
    // The mask 0xFFFF asks for every event kind, so words, marks and failures all reach Listen.
    ASSERT_EQ(NXAPI_SetEvent(handle_, Listen, 0xFFFF), 0);
    g_listener = &listener_;
  }
  // The handle is released before g_listener is cleared, so any event delivered during the release
  // still finds a listener.
  void TearDown() override {
    NXAPI_ReleaseHandle(handle_);
    g_listener = nullptr;
  }

  // Each voice gets its own root folder, with the engine library placed under bin and named after
  // the language through LibraryFile. EXPECT rather than ASSERT is used because this function
  // returns a value. A failed registration returns null and makes a later assertion fail.
  ENGINE_INFO* AddVoice(const char* name, const char* lang, const char* library, int id, const char* iso) {
    const fs::path root = scratch_.path() / name;
    fs::create_directories(root / "bin");
    fs::copy_file(library, root / "bin" / LibraryFile(std::string("nx_") + lang));
    ENGINE_INFO* engine = NXAPI_AddNewEngineInfo(name, "f22", id, root.string().c_str(), lang, "F", 1252, iso, "px", 0);
    EXPECT_NE(engine, nullptr);
    return engine;
  }

  // Runs a request to its end; the handle's last error code.
  int Speak(const std::string& text, int type = kSsmlUtf8) {
    // A fresh listener per request means Words, Of and the audio reflect only this request.
    listener_ = Listener{};
    // The call itself returns 0 even when the SSML fails to parse. The parse error shows only in
    // the last error info, which is what Speak returns. The final argument 0 asks for the whole
    // request as one block.
    EXPECT_EQ(NXAPI_Synthesize(handle_, text.c_str(), -1, type, 0), 0);
    return NXAPI_GetLastErrorInfo(handle_)->nErrorCode;
  }

  // Keeps the listener's events of one id, in arrival order.
  std::vector<Heard> Of(int id) const {
    std::vector<Heard> found;
    for (const Heard& heard : listener_.events) {
      if (heard.id == id) found.push_back(heard);
    }
    return found;
  }

  // A word event's range in the caller's text; empty for pauses (breaks,
  // the request's end pause), which cover markup rather than words.
  static std::string Spoken(const std::string& text, const Heard& word) {
    // Zero-length ranges, such as pauses, name no text.
    if (word.end <= word.start) return {};
    const std::string spoken = text.substr(word.start, word.end - word.start);
    // A range starting with '<' counts as markup only when it is longer than one character. The
    // lone "<" in "if a < b" stays a word, while a range such as "<break time=...>" gives an empty
    // result. A range starting with whitespace is markup as well.
    const bool markup = (spoken[0] == '<' && spoken.size() > 1) || std::isspace(static_cast<unsigned char>(spoken[0]));
    return markup ? std::string() : spoken;
  }

  // The words heard, as the caller's text spells them.
  std::vector<std::string> Words(const std::string& text) const {
    std::vector<std::string> words;
    for (const Heard& word : Of(AUDIO_EVENT_WORD)) {
      if (const std::string spoken = Spoken(text, word); !spoken.empty()) words.push_back(spoken);
    }
    return words;
  }

  ScopedTempFolderEnv tmpdir_env_;
  Listener listener_;
  ENGINE_INFO* tone_ = nullptr;
  ENGINE_INFO* tone_de_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
};

// Before the request the German voice is unloaded. The SSML then yields one log line per voice
// segment, and no third segment arises from the space between the two voice elements.
TEST_F(SsmlRequests, TwoVoicesAreTwoSegmentsSpokenByTheirOwnEngines) {
  ASSERT_EQ(NXAPI_IsLoaded(tone_de_), 0);
  const std::string text =
      "<speak><voice name=\"tone\">Hello there</voice> <voice name=\"tone-de\">Guten Tag</voice></speak>";
  EXPECT_EQ(Speak(text), 0);
  EXPECT_EQ(Words(text), (std::vector<std::string>{"Hello", "there", "Guten", "Tag"}));
  EXPECT_EQ(log_.Matching("[SSML][0] [tone][tone]").size(), 1u);
  EXPECT_EQ(log_.Matching("[SSML][1] [tone-de][tone-de]").size(), 1u);
  EXPECT_TRUE(log_.Matching("[SSML][2]").empty());
  EXPECT_EQ(tone_de_->bLoaded, NXAPI_ENGINE_LOADED_FOR_SSML) << "loaded on demand for the segment";
}

// The plain request gives the baseline length. The break must add exactly kRate / 2 = 11025 zero
// samples.
TEST_F(SsmlRequests, ABreakOf500MsAddsExactlyThatSilence) {
  Speak("<speak>Hello world</speak>");
  const std::vector<int16_t> plain = listener_.audio;
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(Speak("<speak>Hello <break time=\"500ms\"/>world</speak>"), 0);
  // This is an ASSERT because the zero-sample check below indexes up to hello + 11025 and needs
  // that much audio.
  ASSERT_EQ(listener_.audio.size(), plain.size() + kRate / 2);
  // Traced: 5 × 220 + 110 = 1210 samples, so the silence must span samples 1210 through 12234.
  const int hello = 5 * (kRate / 100) + kRate / 200;  // the tone engine's "Hello" with its gap
  EXPECT_TRUE(std::all_of(listener_.audio.begin() + hello, listener_.audio.begin() + hello + kRate / 2,
                          [](int16_t s) { return s == 0; }));
}

// Offsets are byte positions in the raw SSML. The entity is reported in its source spelling
// "&amp;", and the two UTF-8 bytes of ö fall inside the word's range.
TEST_F(SsmlRequests, MarksAndWordsPointIntoTheSsmlSource) {
  const std::string text =
      "<speak>\n  <p>Fish &amp; chips <mark name=\"here\"/>w\xc3\xb6rld.</p>\n"
      "  <voice name=\"tone-de\">Auf <mark name=\"there\"/>Wiedersehen</voice>\n</speak>";
  EXPECT_EQ(Speak(text), 0);
  EXPECT_EQ(Words(text), (std::vector<std::string>{"Fish", "&amp;", "chips", "w\xc3\xb6rld.", "Auf", "Wiedersehen"}));
  const std::vector<Heard> marks = Of(AUDIO_EVENT_TTS_MARK);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].name, "here");
  // A mark's start is the byte offset of its own tag in the source.
  EXPECT_EQ(marks[0].start, static_cast<int>(text.find("<mark name=\"here\"")));
  EXPECT_EQ(marks[1].name, "there");
  EXPECT_EQ(marks[1].start, static_cast<int>(text.find("<mark name=\"there\"")));
  // Marks arrive between the words around them.
  std::vector<std::string> order;
  for (const Heard& heard : listener_.events) {
    if (heard.id == AUDIO_EVENT_TTS_MARK) order.push_back(heard.name);
    if (heard.id == AUDIO_EVENT_WORD && !Spoken(text, heard).empty()) order.push_back(Spoken(text, heard));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Fish", "&amp;", "chips", "here", "w\xc3\xb6rld.", "Auf", "there", "Wiedersehen"}));
}

TEST_F(SsmlRequests, MalformedSsmlFailsWithReadableErrorLinesAndSpeaksNothing) {
  EXPECT_EQ(Speak("<speak>\n<voice name=\"tone\">Hello</speak>"), NXAPI_SSML_PARSE_ERROR);
  EXPECT_TRUE(listener_.audio.empty());
  const std::string lines = NXAPI_GetLastErrorInfo(handle_)->szErrorMessage;
  EXPECT_NE(lines.find("line:2 col:"), std::string::npos) << lines;
  EXPECT_NE(lines.find("mismatched tag"), std::string::npos) << lines;
  // The structured error block must hold at least one entry besides the text lines.
  const NXSSML_ERROR_BLOCK* block = NXAPI_GetSSMLError(handle_);
  ASSERT_NE(block, nullptr);
  EXPECT_GE(block->nCount, 1);

  EXPECT_EQ(Speak("<speak>Hello <break time=\"soon\"/> <foo>world</foo></speak>"), NXAPI_SSML_PARSE_ERROR)
      << "a warning beside a fatal error does not let the text through";
  EXPECT_TRUE(listener_.audio.empty());
}

// The error lines belong to the request that made them: a later request
// that succeeds leaves none behind, SSML or plain text.
TEST_F(SsmlRequests, ErrorLinesGoWhenALaterRequestSucceeds) {
  // One round runs with SSML and one with plain UTF-8. SCOPED_TRACE prints the type if a check
  // fails.
  for (int type : {kSsmlUtf8, static_cast<int>(NXAPI_TEXT_UTF8)}) {
    SCOPED_TRACE(type);
    // Each round first makes sure the error lines exist. Their absence afterwards can then only
    // come from the successful request.
    ASSERT_EQ(Speak("<speak>\n<voice name=\"tone\">Hello</speak>"), NXAPI_SSML_PARSE_ERROR);
    ASSERT_NE(std::string(NXAPI_GetLastErrorInfo(handle_)->szErrorMessage).find("line:2"), std::string::npos);

    EXPECT_EQ(Speak("Hello world.", type), 0);
    EXPECT_FALSE(listener_.audio.empty());
    const std::string message = NXAPI_GetLastErrorInfo(handle_)->szErrorMessage;
    EXPECT_EQ(message.find("line:"), std::string::npos) << message;
  }
}

// An unknown element is only a warning. The request returns 0 and speaks the element's content,
// yet the message keeps the warning line and the SSML error block has exactly one entry.
TEST_F(SsmlRequests, ARecoverableWarningStillSpeaksAndLeavesItsLine) {
  const std::string text = "<speak>Hello <foo>world</foo></speak>";
  EXPECT_EQ(Speak(text), 0);
  EXPECT_EQ(Words(text), (std::vector<std::string>{"Hello", "world"}));
  EXPECT_NE(std::string(handle_->errorInfo.szErrorMessage).find("unknown element <foo>"), std::string::npos);
  EXPECT_EQ(NXAPI_GetSSMLError(handle_)->nCount, 1);
}

// Stray '<' and "&&" in text sent with the SSML flag are spoken as words, not rejected.
TEST_F(SsmlRequests, PlainTextWithStrayMarkupCharactersIsSpoken) {
  const std::string text = "if a < b && c";
  EXPECT_EQ(Speak(text), 0);
  EXPECT_EQ(Words(text), (std::vector<std::string>{"if", "a", "<", "b", "&&", "c"}));
}

// Watches the log of a parse for the test below: the parse's first warning
// says it runs; the parser then waits (bounded, so that a stop that cannot
// reach the parse still lets the test end) until the stop has asked for the
// parse to end, so that the parse is sure to be under way at the stop.
class ParseWatch {
 public:
  // Only one watch may exist at a time. The static instance_ is how the log callback, which takes
  // no object, reaches it.
  ParseWatch() {
    instance_ = this;
    NXAPI_SetCallback4Log(nullptr, &ParseWatch::Callback);
  }
  // The log callback is removed before instance_ is cleared.
  ~ParseWatch() {
    NXAPI_SetCallback4Log(nullptr, nullptr);
    instance_ = nullptr;
  }

  // Blocks with no timeout until the first "SSML line:" message has arrived.
  void WaitForTheParse() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return parsing_; });
  }
  // finished_ turns true once a "[SSML][0]" segment line is logged, which happens only after the
  // parse has produced its segments.
  bool ParseFinished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

 private:
  // Of the log arguments only the message is used.
  static void Callback(const char*, const char* message, int, void*) {
    if (instance_ != nullptr) instance_->Heard(message);
  }
  // Runs on whichever thread logs. Flags are updated under the lock first. Only the first "SSML
  // line:" message sets parsing_, wakes the test, and then holds the parsing thread for up to 10
  // s. wait_for releases the mutex meanwhile, so the stopping thread's own log line can run this
  // method, set stop_asked_ and return.
  void Heard(const std::string& message) {
    std::unique_lock lock(mutex_);
    if (message.find("[SSML][0]") != std::string::npos) finished_ = true;
    if (message.find("ends the SSML parse") != std::string::npos) stop_asked_ = true;
    if (message.find("SSML line:") == std::string::npos || parsing_) {
      changed_.notify_all();
      return;
    }
    parsing_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return stop_asked_; });
  }

  static inline ParseWatch* instance_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool parsing_ = false;
  bool stop_asked_ = false;
  bool finished_ = false;
};

// 100000 repetitions of "a< " give 300000 bytes, long enough that a stop can land mid-parse. The
// parse warnings about the stray '<' are what ParseWatch waits for.
TEST_F(SsmlRequests, AStopDuringALongParseEndsTheParseAndReturns) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "a< ";
  {
    // The watch is scoped so its log callback is gone before the follow-up request.
    ParseWatch watch;
    listener_ = Listener{};
    // On buffer output Speak starts the request asynchronously and returns at once, so the test
    // can stop it.
    ASSERT_EQ(NXAPI_Speak(handle_, text.c_str(), -1, kSsmlUtf8), 0);
    watch.WaitForTheParse();
    EXPECT_EQ(NXAPI_StopSynthesize(handle_), 0);
    EXPECT_FALSE(watch.ParseFinished()) << "the stop waited for the whole parse";
  }
  // A stopped parse reports no failure and produces no audio.
  EXPECT_TRUE(Of(AUDIO_EVENT_FAILURE).empty());
  EXPECT_TRUE(listener_.audio.empty());
  // The handle takes the next request as usual.
  EXPECT_EQ(Speak("<speak>Hello</speak>"), 0);
  EXPECT_EQ(Words("<speak>Hello</speak>"), (std::vector<std::string>{"Hello"}));
}

// The clip is 2000 samples of value 1234. Its length and contents can then be found inside the
// request's audio.
TEST_F(SsmlRequests, AnAudioElementInsertsTheFileAndLeavesTheCallersFileInPlace) {
  const fs::path clip = scratch_.path() / "clip.wav";
  const std::vector<int16_t> samples(2000, 1234);
  WriteWav(clip, samples, kRate);
  // Baseline: the same words without the audio element.
  Speak("<speak>Hi there</speak>");
  const std::size_t speech = listener_.audio.size();
  const std::string text = "<speak>Hi <audio src=\"" + clip.string() + "\">no</audio>there</speak>";
  EXPECT_EQ(Speak(text), 0);
  // Growth is exactly the clip's 2000 samples, so the element's fallback text "no" is not spoken.
  EXPECT_EQ(listener_.audio.size(), speech + samples.size());
  // std::search finds the clip as one unbroken run.
  EXPECT_NE(std::search(listener_.audio.begin(), listener_.audio.end(), samples.begin(), samples.end()),
            listener_.audio.end());
  EXPECT_EQ(Words(text).back(), "there");
  EXPECT_TRUE(fs::exists(clip)) << "the caller's file stays";
  EXPECT_TRUE(fs::is_empty(scratch_.path() / "tmp")) << "the request's copy is gone";
}

}  // namespace
}  // namespace lorvane::test
