// What a host hears from a buffer request with marks: audio, words,
// sentences and marks in order, with offsets into its own text and sample
// positions that match the audio it received.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "lorvane_test_paths.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// This file's own record of a callback. Start and end are offsets into the caller's text, stream
// is a position in samples, and name comes from szStrValue.
struct Heard {
  int id;
  int start;
  int end;
  int stream;
  std::string name;
  long audio_before;  // bytes of audio received before this event
};

// audio_bytes is the running byte total of every buffer event so far.
struct Listener {
  std::vector<Heard> events;
  long audio_bytes = 0;
};
Listener* g_listener = nullptr;

// Other events snapshot the current byte total into audio_before. A positive value on a word
// therefore shows audio was delivered before it.
void Listen(VOICE_INFO*, int id, EVENT_PARAM* param) {
  if (id == AUDIO_EVENT_AUDIO_BUFFER) {
    g_listener->audio_bytes += param->nBufferSize;
    return;
  }
  g_listener->events.push_back({id, param->nTextStartOffset, param->nTextEndOffset, param->nOffsetInStream,
                                param->szStrValue, g_listener->audio_bytes});
}

class SyncEvents : public SdkTest {
 protected:
  // Output and events are set per test rather than here, because one test uses file output instead
  // of buffers.
  void SetUp() override {
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    fs::copy_file(LORVANE_NXSAVE_LIB, work_.path() / LibraryFile("libnxsave"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ENGINE_INFO* engine = nullptr;
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine));
    ASSERT_TRUE(NewToneHandle(engine, &handle_));
    g_listener = &listener_;
  }
  void TearDown() override {
    NXAPI_ReleaseHandle(handle_);
    g_listener = nullptr;
  }

  std::vector<Heard> Of(int id) const {
    std::vector<Heard> found;
    for (const Heard& heard : listener_.events) {
      if (heard.id == id) found.push_back(heard);
    }
    return found;
  }

  Listener listener_;
  VOICE_INFO* handle_ = nullptr;
};

TEST_F(SyncEvents, MarksWordsAndSentencesArriveInOrderAndPointIntoTheText) {
  const std::string text =
      "Hello <nxml_mark name=\"one\"/>big w\xc3\xb6rld. Bye <nxml_mark name=\"two\"/>now.<nxml_mark name=\"end\"/>";
  ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
  ASSERT_EQ(NXAPI_SetEvent(handle_, Listen, 0xFFFF), 0);
  // Text type NXAPI_TEXT_UTF8 without the SSML flag. The nxml_mark tags are handled as the SDK's
  // own markup.
  ASSERT_EQ(NXAPI_Synthesize(handle_, text.c_str(), -1, NXAPI_TEXT_UTF8, 0), 0);
  EXPECT_EQ(NXAPI_GetLastErrorInfo(handle_)->nErrorCode, 0);

  std::vector<std::string> words;
  // Word ranges may also cover pauses or markup, so each spoken word is searched for rather than
  // compared as a whole list.
  for (const Heard& word : Of(AUDIO_EVENT_WORD)) words.push_back(text.substr(word.start, word.end - word.start));
  const std::vector<std::string> spoken = {"Hello", "big", "w\xc3\xb6rld.", "Bye", "now."};
  for (const std::string& word : spoken) {
    EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
  }

  const std::vector<Heard> marks = Of(AUDIO_EVENT_TTS_MARK);
  ASSERT_EQ(marks.size(), 3u) << "each mark once";
  EXPECT_EQ(marks[0].name, "one");
  EXPECT_EQ(marks[1].name, "two");
  EXPECT_EQ(marks[2].name, "end") << "a mark after the last word is still delivered";
  EXPECT_EQ(marks[0].start, static_cast<int>(text.find("<nxml_mark name=\"one\"")));
  // Traced: 5 × 220 + 110 = 1210 samples, which is where mark "one" must sit.
  const int hello_samples = 5 * (22050 / 100) + 22050 / 200;  // the tone engine's "Hello"
  EXPECT_EQ(marks[0].stream, hello_samples) << "a mark sits at the end of the word before it";
  EXPECT_LE(marks[0].stream, marks[1].stream);
  for (const Heard& mark : marks) {
    // stream counts samples and audio_bytes counts bytes, two per sample. A mark at 1210 samples
    // needs at least 2420 bytes of delivered audio.
    EXPECT_LE(2L * mark.stream, listener_.audio_bytes) << "a mark's position lies within the audio";
  }
  // A word is heard only once its audio has gone out.
  for (const Heard& word : Of(AUDIO_EVENT_WORD)) EXPECT_GT(word.audio_before, 0);
  EXPECT_FALSE(Of(AUDIO_EVENT_SENTENCE).empty());
  EXPECT_EQ(listener_.events.back().id, AUDIO_EVENT_SYNTH_END);
}

TEST_F(SyncEvents, FileOutputHearsNoSyncEventsEvenWithTheirBitsSet) {
  // Output goes to a file, so the event bits set next still ask for sync events that must not
  // come.
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, (scratch_.path() / "out.wav").string().c_str(), 5), 0);
  ASSERT_EQ(NXAPI_SetEvent(handle_, Listen, 0xFFFF), 0);
  // Text type 0 is used here, unlike the UTF-8 type of the other tests.
  ASSERT_EQ(NXAPI_Synthesize(handle_, "One <nxml_mark name=\"m\"/>two.", -1, 0, 0), 0);
  for (const Heard& heard : listener_.events) {
    EXPECT_NE(heard.id, AUDIO_EVENT_SEGMENT);
    EXPECT_NE(heard.id, AUDIO_EVENT_TTS_MARK);
    EXPECT_NE(heard.id, AUDIO_EVENT_WORD);
    EXPECT_NE(heard.id, AUDIO_EVENT_SENTENCE);
  }
  ASSERT_FALSE(listener_.events.empty());
  EXPECT_EQ(listener_.events.back().id, AUDIO_EVENT_SYNTH_END);
}

// The pauses the SDK puts around the caller's text carry no word: a host
// that cuts each word out of its text never reads past it. With and without
// a leading pause.
TEST_F(SyncEvents, OnlyTheCallersWordsAreReportedAndAllWithinItsText) {
  const std::string text = "one <nxml_mark name=\"m1\"/>two three <nxml_mark name=\"m2\"/>four";
  // Pins the length every bound below is checked against.
  ASSERT_EQ(text.size(), 62u);
  const int length = static_cast<int>(text.size());
  ASSERT_EQ(NXAPI_SetOutputBufferEx(handle_, 0, 3200), 0);
  ASSERT_EQ(NXAPI_SetEvent(handle_, Listen, 0xFFFF), 0);
  // Each round sets the start pause before its request and starts from a fresh listener, so the
  // rounds do not mix.
  for (const int start_pause : {0, 300}) {
    SCOPED_TRACE("start pause " + std::to_string(start_pause));
    ASSERT_EQ(NXAPI_SetAttr(handle_, NXAPI_ATTR_START_PAUSE, start_pause), 0);
    listener_ = Listener{};
    ASSERT_EQ(NXAPI_Synthesize(handle_, text.c_str(), -1, NXAPI_TEXT_UTF8, 0), 0);

    std::vector<std::string> words;
    for (const Heard& word : Of(AUDIO_EVENT_WORD)) {
      // This is an ASSERT because substr would throw on a start past the text's end.
      ASSERT_TRUE(0 <= word.start && word.start <= word.end && word.end <= length) << word.start << ".." << word.end;
      words.push_back(text.substr(word.start, word.end - word.start));
    }
    EXPECT_EQ(words, (std::vector<std::string>{"one", "two", "three", "four"}));
    for (const Heard& heard : listener_.events) {
      EXPECT_TRUE(0 <= heard.start && heard.start <= length) << heard.id << " at " << heard.start;
      EXPECT_TRUE(0 <= heard.end && heard.end <= length) << heard.id << " to " << heard.end;
    }
    EXPECT_EQ(Of(AUDIO_EVENT_TTS_MARK).size(), 2u);
  }
}

}  // namespace
}  // namespace lorvane::test
