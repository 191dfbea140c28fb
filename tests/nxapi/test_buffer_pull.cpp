// The pull API with the tone voice: pulled audio against file output at
// every rate and block size, the encoded and WAV formats, the word history
// and marks that come with each block, the refusals, and closing.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sndfile.h>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "../support/wav_files.h"
#include "audio/nxapi_frame_buffer.h"
#include "handle/voice_info.h"
#include "lorvane_test_paths.h"
#include "nxapi_process.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// The tone voice's native rate. When no output sampling is set, the WAV test expects this rate in
// every header.
constexpr int kEngineRate = 22050;
// Output formats for NXAPI_SetOutputBuffer: 0 is headerless PCM and 5 is 16-bit PCM WAV. The
// format tests also use 1 to 4 as raw encodings and 6 to 8 as other WAV subtypes.
constexpr int kRaw = 0;
constexpr int kWavPcm = 5;
// What one pull step adds at most beyond the block handed out: one engine
// frame of the tone voice.
constexpr int kFrameBytes = 4410;

// This text is long enough for file output to pass the 10000-byte floor that the audio test
// asserts before it compares anything.
const std::string kText =
    "Hello world. This is the tone voice, pulled block by block. And one more sentence to end it.";

// One pulled block as the caller sees it.
struct Pulled {
  std::vector<char> bytes;
  int words_known = 0;           // history word count when it came
  std::vector<MARK_INFO> marks;  // marks reported with it
  int start = 0, end = 0;        // its stream byte range
};

// Counts the engine channels marked in use in the SDK's global g_Process table. The tests expect 1
// while a request is pulled halfway, and 0 once it is closed, has failed, or has been replaced by
// a new open.
int OpenChannels() {
  int open = 0;
  for (const NX_CHANNEL& channel : g_Process.Channels) open += channel.bInUse != 0 ? 1 : 0;
  return open;
}

// SetUp copies the converter and writer, initializes the SDK on the working directory, installs
// the tone voice and binds handle_ to it. TearDown closes any pull request before releasing the
// handle, so a test that stops mid-pull leaves no channel open.
class BufferPull : public SdkTest {
 protected:
  void SetUp() override {
    fs::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    fs::copy_file(LORVANE_NXSAVE_LIB, work_.path() / LibraryFile("libnxsave"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    ASSERT_TRUE(NewToneHandle(engine_, &handle_));
  }
  void TearDown() override {
    // The close is skipped when handle_ is null, which happens when SetUp stopped before a handle
    // was made.
    if (handle_ != nullptr) NXAPI_BufferClose(handle_);
    NXAPI_ReleaseHandle(handle_);
  }

  // What file output writes for `text` as raw PCM at `rate` (-1: the engine's).
  std::vector<char> FilePcm(const std::string& text, int rate) {
    // The reference uses its own handle on the same engine, so it shares no pull state with
    // handle_. A rate of -1 leaves the output at the engine's rate.
    VOICE_INFO* file_handle = nullptr;
    EXPECT_TRUE(NewToneHandle(engine_, &file_handle));
    const fs::path raw = scratch_.path() / "reference.pcm";
    // The old reference is removed first, so a Speak that writes nothing cannot be compared
    // against bytes left over from an earlier call.
    fs::remove(raw);
    if (rate > 0) {
      EXPECT_EQ(NXAPI_SetOutputSampling(file_handle, rate), 0);
    }
    EXPECT_EQ(NXAPI_SetOutputFile(file_handle, raw.string().c_str(), kRaw), 0);
    EXPECT_EQ(NXAPI_Speak(file_handle, text.c_str(), -1, 0), 0);
    NXAPI_ReleaseHandle(file_handle);
    return ReadBytes(raw);
  }

  // Opens `text` and pulls it to the end with sync, collecting every block.
  std::vector<Pulled> PullAll(const std::string& text, int size, int type = 0) {
    // Loops until a pull returns 0 or an error; an error is also flagged by the EXPECT. Each block
    // is copied before NXAPI_FreeBuffer. Its stream range and its marks are read from the handle
    // right after the pull that produced it. history_ ends up holding the last block's history.
    std::vector<Pulled> blocks;
    EXPECT_EQ(NXAPI_BufferOpen(handle_, text.c_str(), -1, type, size), 0);
    for (;;) {
      void* block = nullptr;
      SYNC_HISTORY* history = nullptr;
      const int n = NXAPI_GetBuffer_Sync(handle_, &block, &history);
      EXPECT_GE(n, 0);
      // A finished request must answer 0 and set the block to null. A negative result also stops
      // the loop, so a failure cannot spin forever.
      if (n <= 0) {
        EXPECT_EQ(block, nullptr);
        break;
      }
      Pulled pulled;
      const char* bytes = static_cast<const char*>(block);
      pulled.bytes.assign(bytes, bytes + n);
      NXAPI_FreeBuffer(block);
      pulled.words_known = NXAPI_GetWordCount(history);
      // nPullBlockStart and nPullBlockEnd describe the block just returned, in stream bytes. They
      // must be read before the next pull moves them.
      pulled.start = handle_->pBufferInfo->nPullBlockStart;
      pulled.end = handle_->pBufferInfo->nPullBlockEnd;
      const int marks = NXAPI_GetMarkCount(handle_);
      for (int i = 0; i < marks; ++i) {
        MARK_INFO mark{};
        EXPECT_EQ(NXAPI_GetMarkInfo(handle_, i, &mark), 0);
        pulled.marks.push_back(mark);
      }
      history_ = history;
      blocks.push_back(std::move(pulled));
    }
    return blocks;
  }

  static std::vector<char> Joined(const std::vector<Pulled>& blocks) {
    std::vector<char> all;
    for (const Pulled& block : blocks) all.insert(all.end(), block.bytes.begin(), block.bytes.end());
    return all;
  }

  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* handle_ = nullptr;
  SYNC_HISTORY* history_ = nullptr;
};

// ---- Audio: byte for byte what file output writes -------------------------

class PulledAudio : public BufferPull, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// Runs every combination of rate and block size. A rate of -1 keeps the engine rate. A size of -1
// gives blocks of engine frames, 0 gives the whole request in one block, and 4096 gives fixed
// blocks.
TEST_P(PulledAudio, ConcatenatedBlocksAreWhatFileOutputWrites) {
  const auto [rate, size] = GetParam();
  const std::vector<char> expected = FilePcm(kText, rate);
  // The floor guarantees the equality below compares real audio rather than two empty or
  // near-empty streams.
  ASSERT_GT(expected.size(), 10000u);
  if (rate > 0) {
    ASSERT_EQ(NXAPI_SetOutputSampling(handle_, rate), 0);
  }
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  const std::vector<Pulled> blocks = PullAll(kText, size);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(Joined(blocks), expected);
  if (size == 0) {
    EXPECT_EQ(blocks.size(), 1u) << "size 0 is the whole request at once";
  }
  if (size > 0) {
    // Every block except the last is exactly the requested size; only the last may be shorter.
    // Frame blocks (size -1) have no fixed length to check.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) ASSERT_EQ(blocks[i].bytes.size(), size_t(size)) << i;
    EXPECT_LE(blocks.back().bytes.size(), size_t(size));
  }
  // The block pointer starts non-null, which proves the exhausted pull actually writes null rather
  // than leaving the pointer untouched.
  void* block = reinterpret_cast<void*>(1);
  EXPECT_EQ(NXAPI_GetBuffer(handle_, &block), 0) << "an exhausted request stays exhausted";
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(NXAPI_BufferClose(handle_), 0);
  // A slot of -1 means the handle holds no resampler. Closing must give one back even at 8000 or
  // 44100, where conversion was used.
  EXPECT_EQ(handle_->nResamplerSlot, -1);
}

// Three rates times three sizes gives nine cases.
INSTANTIATE_TEST_SUITE_P(RatesAndSizes, PulledAudio,
                         ::testing::Combine(::testing::Values(-1, 8000, 44100), ::testing::Values(-1, 0, 4096)));

// ---- Formats -------------------------------------------------------------

TEST_F(BufferPull, EveryWavFormatIsAValidFileOfTheWholeRequest) {
  // The reference is 16-bit mono at the engine rate, so its sample count is half its byte count.
  const std::vector<char> pcm = FilePcm(kText, -1);
  const size_t samples = pcm.size() / 2;
  struct Case {
    int format;
    int sf_subtype;
  };
  // Formats 5 to 8 map to PCM-16, mu-law, A-law and unsigned 8-bit WAV. Each is opened with size
  // 0, the whole request at once, which is the size WAV accepts; the refusal test shows 4096 and
  // frame blocks being refused.
  for (const Case c :
       {Case{5, SF_FORMAT_PCM_16}, Case{6, SF_FORMAT_ULAW}, Case{7, SF_FORMAT_ALAW}, Case{8, SF_FORMAT_PCM_U8}}) {
    SCOPED_TRACE(c.format);
    ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, c.format), 0);
    const std::vector<Pulled> blocks = PullAll(kText, 0);
    ASSERT_EQ(blocks.size(), 1u);
    const fs::path wav = scratch_.path() / ("pulled" + std::to_string(c.format) + ".wav");
    { std::ofstream(wav, std::ios::binary).write(blocks[0].bytes.data(), std::streamsize(blocks[0].bytes.size())); }
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.string().c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    EXPECT_EQ(info.samplerate, kEngineRate);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.sf_subtype);
    // The frame count must equal the reference's sample count whatever the bytes per sample, so no
    // sample is lost to the header or the encoding.
    EXPECT_EQ(size_t(info.frames), samples);
    if (c.format == kWavPcm) {
      // Only 16-bit PCM can match the reference byte for byte. The other subtypes are lossy, so
      // they are checked by header and length alone.
      EXPECT_EQ(WavBytes(wav), pcm);
    }
    // The request is closed before the next case switches format, because output settings cannot
    // change under an open request.
    ASSERT_EQ(NXAPI_BufferClose(handle_), 0);
  }
}

// Raw encodings shrink the PCM by their bytes per sample; ADPCM's state
// runs on across blocks, so blocks of any size make the same stream.
TEST_F(BufferPull, RawEncodingsCarryEverySampleAcrossBlocks) {
  const size_t samples = FilePcm(kText, -1).size() / 2;
  for (int format : {1, 2, 3, 4}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, format), 0);
    const std::vector<char> whole = Joined(PullAll(kText, 0));
    // Formats 1 to 3 give one byte per sample. Format 4 packs two samples per byte, rounded up;
    // for example, 10001 samples give 5001 bytes.
    EXPECT_EQ(whole.size(), format == 4 ? (samples + 1) / 2 : samples);
    ASSERT_EQ(NXAPI_BufferClose(handle_), 0);
    // The same request pulled in 1000-byte blocks must join to exactly the bytes of the
    // single-block pull.
    EXPECT_EQ(Joined(PullAll(kText, 1000)), whole);
    ASSERT_EQ(NXAPI_BufferClose(handle_), 0);
  }
}

// ---- Sync ----------------------------------------------------------------

TEST_F(BufferPull, EachBlockComesWithTheWordsAndMarksOfItsAudio) {
  // Three marks are used, the last after the final word, so a mark must still be delivered with
  // the block that ends the stream.
  const std::string text =
      "Hello <nxml_mark name=\"one\"/>big world. Bye <nxml_mark name=\"two\"/>now.<nxml_mark name=\"end\"/>";
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  const std::vector<Pulled> blocks = PullAll(text, 2000);
  // 2000-byte blocks make more than three blocks, so words and marks straddle block boundaries.
  ASSERT_GT(blocks.size(), 3u);
  ASSERT_NE(history_, nullptr);

  // Every word whose audio is complete with a block is in the history when
  // the block arrives, and none whose audio has not begun yet.
  const int words = NXAPI_GetWordCount(history_);
  ASSERT_GE(words, 5);
  for (const Pulled& block : blocks) {
    int ended = 0;
    int begun = 0;
    for (int w = 0; w < words; ++w) {
      WORD_INFO word{};
      ASSERT_EQ(NXAPI_GetWordInfo(history_, w, &word), 0);
      // Word positions are in samples and are doubled into 16-bit bytes. A word counts as begun if
      // its start lies before the block's end plus one frame, because a pull may render one frame
      // past the block it hands out. For example, with a block end of 6000, a word starting at
      // byte 9000 is below 10410 and counts as begun.
      ended += 2 * word.nEndSample <= block.end;
      begun += 2 * (word.nEndSample - word.nSamples) < block.end + kFrameBytes;
    }
    EXPECT_GE(block.words_known, ended) << "block [" << block.start << ", " << block.end << ")";
    EXPECT_LE(block.words_known, begun) << "block [" << block.start << ", " << block.end << ")";
  }
  WORD_INFO last{};
  ASSERT_EQ(NXAPI_GetWordInfo(history_, words - 1, &last), 0);
  // The last word's end must equal the final block's end, so the history neither stops short of
  // the audio nor runs past it.
  EXPECT_EQ(2 * last.nEndSample, blocks.back().end) << "the history covers the audio exactly";

  // Each mark once, with the block whose range holds it.
  std::vector<std::string> names;
  for (const Pulled& block : blocks) {
    for (const MARK_INFO& mark : block.marks) {
      names.push_back(mark.szName);
      // Both bounds are inclusive, because a mark between two words can sit exactly on a block
      // boundary.
      EXPECT_GE(2 * mark.nStreamOffset, block.start) << mark.szName;
      EXPECT_LE(2 * mark.nStreamOffset, block.end) << mark.szName;
    }
  }
  // Each name appears once and in text order, so no mark is repeated in a later block or dropped.
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "end"}));
}

TEST_F(BufferPull, PullingWithoutSyncDropsTheMarks) {
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  // This uses the plain pull without sync. A block size of -1 means frame blocks.
  ASSERT_EQ(NXAPI_BufferOpen(handle_, "One <nxml_mark name=\"m\"/>two.", -1, 0, -1), 0);
  void* block = nullptr;
  ASSERT_GT(NXAPI_GetBuffer(handle_, &block), 0);
  NXAPI_FreeBuffer(block);
  // Without a sync pull no marks are collected, so the count reports no data rather than 0.
  EXPECT_EQ(NXAPI_GetMarkCount(handle_), NXAPI_NODATA_ERROR);
}

// ---- Refusals ------------------------------------------------------------

TEST_F(BufferPull, OpenRefusesWhatItCannotServe) {
  // This handle is never given an engine, for the "no engine" case. It is released at the end
  // because the fixture does not own it.
  VOICE_INFO* unbound = NXAPI_CreateHandle();
  struct Case {
    const char* what;
    VOICE_INFO* handle;
    int output;  // buffer format, or -1 for device output, -2 for file output
    const char* text;
    int len;
    int size;
    int code;
  };
  const Case cases[] = {
      {"null handle", nullptr, kRaw, "Hi.", -1, -1, NXAPI_INVALID_PARAM_ERROR},
      {"device output", handle_, -1, "Hi.", -1, -1, NXAPI_INCORRECT_SET_ERROR},
      {"file output", handle_, -2, "Hi.", -1, -1, NXAPI_INCORRECT_SET_ERROR},
      {"wav with a block size", handle_, kWavPcm, "Hi.", -1, 4096, NXAPI_INVALID_PARAM_ERROR},
      {"mu-law wav with frame blocks", handle_, 6, "Hi.", -1, -1, NXAPI_INVALID_PARAM_ERROR},
      {"no engine", unbound, kRaw, "Hi.", -1, -1, NXAPI_INVALID_ENGINE_ERROR},
      {"empty text", handle_, kRaw, "", -1, -1, NXAPI_INVALID_PARAM_ERROR},
      {"null text", handle_, kRaw, nullptr, -1, -1, NXAPI_INVALID_PARAM_ERROR},
      {"length 0", handle_, kRaw, "Hi.", 0, -1, NXAPI_INVALID_PARAM_ERROR},
      {"length below -1", handle_, kRaw, "Hi.", -2, -1, NXAPI_INVALID_PARAM_ERROR},
      {"block size below -1", handle_, kRaw, "Hi.", -1, -2, NXAPI_INVALID_PARAM_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null handle cannot be configured. Every other case first puts its handle into the output
    // mode the case names.
    if (c.handle != nullptr) {
      if (c.output == -1) {
        ASSERT_EQ(NXAPI_SetOutputAudio(c.handle, NXAPI_AUDIO_FORMAT{1, 16, kEngineRate, 0}), 0);
      } else if (c.output == -2) {
        ASSERT_EQ(NXAPI_SetOutputFile(c.handle, (scratch_.path() / "x.wav").string().c_str(), kWavPcm), 0);
      } else {
        ASSERT_EQ(NXAPI_SetOutputBuffer(c.handle, c.output), 0);
      }
    }
    EXPECT_EQ(NXAPI_BufferOpen(c.handle, c.text, c.len, 0, c.size), c.code);
    if (c.handle != nullptr) {
      EXPECT_EQ(NXAPI_GetLastErrorInfo(c.handle)->nErrorCode, c.code);
      // The SDK must also record the refusal as the handle's last error, and must allocate no
      // buffer state for it.
      EXPECT_EQ(c.handle->pBufferInfo, nullptr) << "a refused open leaves nothing open";
    }
  }
  NXAPI_ReleaseHandle(unbound);
}

TEST_F(BufferPull, OpenWithoutTheModulesItNeedsIsRefused) {
  // The handle and the SDK are torn down first, so NXAPI_Init can start again from a folder that
  // holds only the converter.
  NXAPI_ReleaseHandle(handle_);
  handle_ = nullptr;
  NXAPI_Exit();
  // Only the converter, which every handle needs: no parser, no writer.
  const fs::path bare = scratch_.path() / "bare";
  fs::create_directories(bare);
  fs::copy_file(LORVANE_NXCONV_LIB, bare / LibraryFile("libnxconv"));
  ASSERT_GE(NXAPI_Init(bare.string().c_str()), 0);
  ENGINE_INFO* engine = nullptr;
  ASSERT_TRUE(InstallToneVoice(bare, &engine));
  ASSERT_TRUE(NewToneHandle(engine, &handle_));
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  // SSML text needs the parser module, so the open names that module as missing before anything
  // else.
  EXPECT_EQ(NXAPI_BufferOpen(handle_, "<speak>Hi.</speak>", -1, NXAPI_TEXT_SSML, -1), NXAPI_DLL_NXSSML_NOT_LINKING);
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, 1), 0);
  // Format 1 is a raw encoding; its open fails naming the file writer module, the one missing
  // here.
  EXPECT_EQ(NXAPI_BufferOpen(handle_, "Hi.", -1, 0, -1), NXAPI_DLL_NXSAVE_NOT_LINKING);
}

TEST_F(BufferPull, PullAndCloseRefuseWhatIsNotAnOpenPullRequest) {
  void* block = nullptr;
  SYNC_HISTORY* history = nullptr;
  EXPECT_EQ(NXAPI_GetBuffer(nullptr, &block), NXAPI_INVALID_PARAM_ERROR);
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  EXPECT_EQ(NXAPI_GetBuffer(handle_, nullptr), NXAPI_INVALID_PARAM_ERROR);
  // Before any open, a pull reports that no request is open. A close of a request that was never
  // opened is instead an invalid parameter.
  EXPECT_EQ(NXAPI_GetBuffer(handle_, &block), NXAPI_NOT_OPENBUFFER_ERROR);
  EXPECT_EQ(NXAPI_GetBuffer_Sync(handle_, &block, &history), NXAPI_NOT_OPENBUFFER_ERROR);
  EXPECT_EQ(NXAPI_BufferClose(handle_), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_BufferClose(nullptr), NXAPI_INVALID_PARAM_ERROR);
  NXAPI_FreeBuffer(nullptr);

  ASSERT_EQ(NXAPI_BufferOpen(handle_, "Hi there.", -1, 0, -1), 0);
  // Switching to file output while a request is open makes pull and close refuse with
  // INCORRECT_SET. Switching back lets the close succeed, so the open request survived the switch.
  ASSERT_EQ(NXAPI_SetOutputFile(handle_, (scratch_.path() / "x.wav").string().c_str(), kWavPcm), 0);
  EXPECT_EQ(NXAPI_GetBuffer(handle_, &block), NXAPI_INCORRECT_SET_ERROR);
  EXPECT_EQ(NXAPI_BufferClose(handle_), NXAPI_INCORRECT_SET_ERROR);
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  EXPECT_EQ(NXAPI_BufferClose(handle_), 0);
}

// ---- Lifecycle -----------------------------------------------------------

TEST_F(BufferPull, ClosingHalfwayLeavesNothingOpen) {
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  // 8000 differs from the engine rate, so this request holds a resampler slot that the close must
  // give back.
  ASSERT_EQ(NXAPI_SetOutputSampling(handle_, 8000), 0);
  ASSERT_EQ(NXAPI_BufferOpen(handle_, kText.c_str(), -1, 0, 1000), 0);
  for (int i = 0; i < 3; ++i) {
    void* block = nullptr;
    ASSERT_EQ(NXAPI_GetBuffer(handle_, &block), 1000);
    NXAPI_FreeBuffer(block);
  }
  ASSERT_EQ(OpenChannels(), 1);
  EXPECT_EQ(NXAPI_BufferClose(handle_), 0);
  EXPECT_EQ(OpenChannels(), 0);
  EXPECT_EQ(handle_->nResamplerSlot, -1);
  EXPECT_EQ(handle_->pBufferInfo, nullptr);

  // A second request from the start, at the same rate as file output.
  ASSERT_EQ(NXAPI_BufferOpen(handle_, kText.c_str(), -1, 0, 1000), 0);
  std::vector<char> all;
  for (;;) {
    void* block = nullptr;
    const int n = NXAPI_GetBuffer(handle_, &block);
    ASSERT_GE(n, 0);
    if (n == 0) break;
    all.insert(all.end(), static_cast<char*>(block), static_cast<char*>(block) + n);
    NXAPI_FreeBuffer(block);
  }
  EXPECT_EQ(all, FilePcm(kText, 8000));
}

// Opening again without closing first must not strand the first request's
// engine channel.
TEST_F(BufferPull, OpeningAgainReleasesTheRequestLeftOpen) {
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  ASSERT_EQ(NXAPI_BufferOpen(handle_, kText.c_str(), -1, 0, -1), 0);
  void* block = nullptr;
  ASSERT_GT(NXAPI_GetBuffer(handle_, &block), 0);
  NXAPI_FreeBuffer(block);
  // The second open uses size 0, the whole request in one block. It expects no channel left open
  // afterwards, so the first request's half-used channel was released.
  ASSERT_EQ(NXAPI_BufferOpen(handle_, "Second.", -1, 0, 0), 0);
  EXPECT_EQ(OpenChannels(), 0);
  const std::vector<char> second = FilePcm("Second.", -1);
  ASSERT_EQ(NXAPI_GetBuffer(handle_, &block), static_cast<int>(second.size()));
  EXPECT_EQ(std::vector<char>(static_cast<char*>(block), static_cast<char*>(block) + second.size()), second);
  NXAPI_FreeBuffer(block);
}

// Handles pull on their own threads at once; each gets its own request's
// audio, whatever the other converts to.
TEST_F(BufferPull, HandlesPullInParallelOnTheirOwnThreads) {
  // Includes 16000, a rate the parameterized suite does not cover. All references are made on this
  // thread before any pulling starts.
  const int rates[] = {-1, 8000, 44100, 16000};
  std::vector<std::vector<char>> expected;
  for (int rate : rates) expected.push_back(FilePcm(kText, rate));
  std::vector<VOICE_INFO*> handles;
  for (int rate : rates) {
    VOICE_INFO* handle = nullptr;
    ASSERT_TRUE(NewToneHandle(engine_, &handle));
    handles.push_back(handle);
    ASSERT_EQ(NXAPI_SetOutputBuffer(handle, kRaw), 0);
    if (rate > 0) {
      ASSERT_EQ(NXAPI_SetOutputSampling(handle, rate), 0);
    }
  }
  std::vector<std::vector<char>> pulled(handles.size());
  std::vector<int> results(handles.size(), 1);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < handles.size(); ++i) {
    // Each thread takes its index by value and writes only its own slot of pulled and results, so
    // the threads share no element.
    threads.emplace_back([&, i] {
      results[i] = NXAPI_BufferOpen(handles[i], kText.c_str(), -1, 0, 1500);
      while (results[i] == 0) {
        void* block = nullptr;
        SYNC_HISTORY* history = nullptr;
        const int n = NXAPI_GetBuffer_Sync(handles[i], &block, &history);
        if (n <= 0) {
          // The thread stores 0 at a clean end and a negative code on failure. It closes only
          // after a clean end, so results holds either the close's result or the error.
          results[i] = n;
          break;
        }
        pulled[i].insert(pulled[i].end(), static_cast<char*>(block), static_cast<char*>(block) + n);
        NXAPI_FreeBuffer(block);
      }
      if (results[i] == 0) results[i] = NXAPI_BufferClose(handles[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < handles.size(); ++i) {
    SCOPED_TRACE(rates[i]);
    EXPECT_EQ(results[i], 0);
    EXPECT_EQ(pulled[i], expected[i]);
    NXAPI_ReleaseHandle(handles[i]);
  }
  // All four requests were closed, so no engine channel may stay in use.
  EXPECT_EQ(OpenChannels(), 0);
}

// An engine failure mid-request is reported, and so is every pull after
// it: the request lost audio and must not look finished.
TEST_F(BufferPull, APullAfterAFailureKeepsReportingIt) {
  // The tone engine reads these keys from its ini. Pulled in frame blocks, the test expects two
  // good blocks before the failure.
  scratch_.Write("failing/tone.ini", "frame_result=-3\nframe_at=3\n");
  const fs::path root = InstallToneEngine(scratch_.path(), "failing");
  ENGINE_INFO* failing = AddToneEngineInfo("failing", root);
  ASSERT_NE(failing, nullptr);
  ASSERT_EQ(NXAPI_SetEngineHandle(handle_, failing), 0);
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  ASSERT_EQ(NXAPI_BufferOpen(handle_, kText.c_str(), -1, 0, -1), 0);
  int result = 1;
  int blocks = 0;
  while (result > 0) {
    void* block = nullptr;
    result = NXAPI_GetBuffer(handle_, &block);
    // The block is freed even on failure, when it is null; the refusal test shows NXAPI_FreeBuffer
    // accepting null.
    NXAPI_FreeBuffer(block);
    blocks += result > 0;
  }
  ASSERT_LT(result, 0);
  EXPECT_EQ(blocks, 2) << "the frames before the failure came out";
  void* block = nullptr;
  // A later pull must return the same negative code and a null block, not 0, which would make the
  // request look complete.
  EXPECT_EQ(NXAPI_GetBuffer(handle_, &block), result);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(OpenChannels(), 0) << "the failed item's channel is closed";
  // A failed request still needs closing, and the close succeeds.
  EXPECT_EQ(NXAPI_BufferClose(handle_), 0);
}

// The history handed out with the blocks dies with the request: a caller
// that keeps the pointer past NXAPI_BufferClose is told so, not handed
// freed memory.
TEST_F(BufferPull, AHistoryKeptPastCloseIsRefused) {
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  // Pulls the whole request in frame blocks; history_ then holds the history given with the last
  // block.
  PullAll(kText, -1);
  SYNC_HISTORY* kept = history_;
  ASSERT_GT(NXAPI_GetWordCount(kept), 5);
  ASSERT_EQ(NXAPI_BufferClose(handle_), 0);
  WORD_INFO word{};
  PHONE_INFO phone{};
  int first = 0, last = 0;
  // After the close, the kept pointer gives a count of 0, and every reader refuses it as an
  // invalid parameter.
  EXPECT_EQ(NXAPI_GetWordCount(kept), 0);
  EXPECT_EQ(NXAPI_GetWordInfo(kept, 0, &word), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetWordIndex(kept, &first, &last), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetPhoneCount(kept, 0), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(NXAPI_GetPhoneInfo(kept, 0, 0, &phone), NXAPI_INVALID_PARAM_ERROR);
}

// The block size only ever cuts the stream: one larger than any request
// must not overflow the block arithmetic of the mark positions.
TEST_F(BufferPull, AHugeBlockSizeIsOneBlockWithItsMarks) {
  const std::string text = "One <nxml_mark name=\"m\"/>two.";
  ASSERT_EQ(NXAPI_SetOutputBuffer(handle_, kRaw), 0);
  // With INT_MAX as the size, the only block starts at stream offset 0, so a mark's buffer offset
  // must equal its stream offset exactly.
  const std::vector<Pulled> blocks = PullAll(text, INT_MAX);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].bytes, FilePcm(text, -1));
  ASSERT_EQ(blocks[0].marks.size(), 1u);
  EXPECT_EQ(blocks[0].marks[0].nBufferOffset, blocks[0].marks[0].nStreamOffset);
}

}  // namespace
}  // namespace lorvane::test
