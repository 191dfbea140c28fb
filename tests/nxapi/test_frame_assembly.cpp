// Frame assembly building blocks: the two remainders, background mixing,
// the prompt database, inserted audio files and volume scaling.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/log_capture.h"
#include "audio/nxapi_frame_block.h"
#include "audio/nxapi_frame_buffer.h"
#include "audio/nxapi_inserted_audio.h"
#include "base/nxapi_memory.h"
#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"

namespace {

using lorvane::test::LogCapture;
namespace fs = std::filesystem;

// Drives the SDK's frame assembly helpers directly, with small handles and replaceable hooks
// instead of a loaded engine. Bytes fills a buffer with first, first + 1 and so on, wrapping as
// char, so any change in order or offset shows up in a compare. The remainder tests run once per
// row of kRemainders, the engine remainder and the output remainder, through one fixture that
// saves, takes and reads the pending size through that row's function pointers. AllocationHooks
// swaps the SDK's allocation callbacks for counting ones, and FakeNxsave swaps the linked module's
// mix, read and free entries in g_NXAPIDll; each restores what it replaced when destroyed.
// TempFolder holds the files that the prompt database, inserted audio and background tests read,
// and the prompt files use the record layout written by PromptDatabase.
std::vector<char> Bytes(int count, int first = 0) {
  std::vector<char> bytes(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(first + i);
  return bytes;
}

// Copies the samples' raw bytes in host byte order, two bytes per sample; the guard skips memcpy
// for an empty vector, whose data() may be null.
std::vector<char> AsBytes(const std::vector<int16_t>& samples) {
  std::vector<char> bytes(samples.size() * 2);
  if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// count is in bytes and is halved with truncation, so an odd count drops its last byte: 7 bytes
// give 3 samples.
std::vector<int16_t> AsSamples(const char* bytes, int count) {
  std::vector<int16_t> samples(static_cast<std::size_t>(count / 2));
  std::memcpy(samples.data(), bytes, samples.size() * 2);
  return samples;
}

// A handle with just the fields frame assembly reads.
class FrameVoice {
 public:
  // Every field starts zeroed and only pBufferInfo is set. The default userSize of -1 is what the
  // remainder tests later find logged as "nUserSize = -1".
  explicit FrameVoice(int userSize = -1) {
    std::memset(&voice_, 0, sizeof voice_);
    voice_.pBufferInfo = nxapi_buffer_info_new(userSize);
  }
  // Copying is deleted so the buffer info allocated by the constructor is freed exactly once.
  ~FrameVoice() { nxapi_buffer_info_free(voice_.pBufferInfo); }
  FrameVoice(const FrameVoice&) = delete;
  FrameVoice& operator=(const FrameVoice&) = delete;
  VOICE_INFO* get() { return &voice_; }

 private:
  // Held by value, so the pointer from get() stays valid for as long as the FrameVoice lives.
  VOICE_INFO voice_;
};

// ---- Allocation hooks: count the SDK's allocations, optionally refuse. ----

struct AllocationCounts {
  // Counts calls through both CountingMalloc and CountingCalloc.
  int mallocs = 0;
  int reallocs = 0;
  // When set, every hook still counts its call but returns nullptr, so a refused allocation shows
  // up in the counts as well.
  bool refuse = false;
};
// Global because the hooks are plain function pointers taking no context argument.
AllocationCounts g_counts;

void* CountingMalloc(std::size_t size) {
  ++g_counts.mallocs;
  return g_counts.refuse ? nullptr : std::malloc(size);
}
void* CountingCalloc(std::size_t count, std::size_t size) {
  ++g_counts.mallocs;
  return g_counts.refuse ? nullptr : std::calloc(count, size);
}
void* CountingRealloc(void* pointer, std::size_t size) {
  ++g_counts.reallocs;
  return g_counts.refuse ? nullptr : std::realloc(pointer, size);
}
// Frees are not counted; the growth tests only measure allocations and reallocations.
void PlainFree(void* pointer) { std::free(pointer); }

class AllocationHooks {
 public:
  // The current callbacks are saved from g_fnMalloc and its siblings before being replaced, and
  // the counts are reset, so each AllocationHooks scope starts from zero.
  AllocationHooks()
      : malloc_(g_fnMalloc), calloc_(g_fnCalloc), realloc_(g_fnRealloc), free_(g_fnFree) {
    g_counts = {};
    NXAPI_SetCallback4ExternalMemory(CountingMalloc, CountingCalloc, CountingRealloc, PlainFree);
  }
  ~AllocationHooks() { NXAPI_SetCallback4ExternalMemory(malloc_, calloc_, realloc_, free_); }
  AllocationHooks(const AllocationHooks&) = delete;
  AllocationHooks& operator=(const AllocationHooks&) = delete;

 private:
  NXAPI_MALLOC_FUNC malloc_;
  NXAPI_CALLOC_FUNC calloc_;
  NXAPI_REALLOC_FUNC realloc_;
  NXAPI_FREE_FUNC free_;
};

// ---- Remainders ----

// Both remainders behave alike; only the function pair and the log suffix
// of a whole take differ.
struct RemainderOps {
  // Used as the test parameter's name, giving the instances "engine" and "output".
  const char* name;
  int (*save)(VOICE_INFO*, const char*, int);
  int (*take)(VOICE_INFO*, char**, int);
  // Reads nRemSize or nOutputRemSize, the byte count still pending in that remainder.
  int (*size)(const BUFFER_INFO*);
  // The function name that begins each of the take's log messages.
  const char* takeName;
  // Log suffix after takeName when a take returns everything pending; "_01" and "_02" are shared
  // by both remainders.
  const char* wholeSuffix;
};

// The size lambdas capture nothing, so they convert to the plain function pointer the size field
// holds.
const RemainderOps kRemainders[] = {
    {"engine", SaveRemBuffer, GetFrame_RemBlock,
     [](const BUFFER_INFO* info) { return info->nRemSize; }, "GetFrame_RemBlock", "_03"},
    {"output", SaveOutputRemBuffer, GetOutputFrame_RemBlock,
     [](const BUFFER_INFO* info) { return info->nOutputRemSize; }, "GetOutputFrame_RemBlock",
     "_02"},
};

class RemainderTest : public ::testing::TestWithParam<RemainderOps> {
 protected:
  // Takes `want` into a fresh buffer big enough for anything pending.
  std::vector<char> TakeBytes(int want, int* result) {
    // Sized well above anything a test saves. The vector is cut to the returned count, so
    // unwritten fill bytes are dropped, and a negative error result yields an empty vector.
    std::vector<char> out(4096, '\x7f');
    // take receives the address of this pointer, hence the local variable rather than out.data()
    // passed directly.
    char* destination = out.data();
    *result = GetParam().take(voice_.get(), &destination, want);
    out.resize(*result > 0 ? static_cast<std::size_t>(*result) : 0);
    return out;
  }
  int Pending() { return GetParam().size(voice_.get()->pBufferInfo); }

  // A fresh FrameVoice per test, so every test starts with both remainders empty.
  FrameVoice voice_;
};

TEST_P(RemainderTest, ThreeTakeCasesMoveExactBytesFromTheFront) {
  struct Case {
    int want;
    int expectedCount;
    const char* suffix;  // null: the remainder's whole-take suffix
  };
  // want -1 takes all 10 and logs "_01"; 4 takes a partial 4 and logs "_02"; 10, and 25 past the
  // end, both return the 10 pending and log the whole-take suffix; 0 takes nothing and logs "_02".
  // For want 4 the expected line is "GetFrame_RemBlock_02 : nRet = 4, RemSize = 6" on the engine
  // remainder.
  const Case cases[] = {{-1, 10, "_01"}, {4, 4, "_02"}, {10, 10, nullptr}, {25, 10, nullptr},
                        {0, 0, "_02"}};
  const RemainderOps& ops = GetParam();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // A new capture in each iteration, so each case sees only its own messages and the
    // exactly-once counts hold.
    LogCapture log;
    const std::vector<char> data = Bytes(10, 1);
    // Each case saves onto an empty remainder, because the previous case ended by draining it with
    // the rest take.
    ASSERT_EQ(ops.save(voice_.get(), data.data(), 10), 10);
    int count = 0;
    const std::vector<char> taken = TakeBytes(c.want, &count);
    EXPECT_EQ(count, c.expectedCount);
    EXPECT_EQ(taken, std::vector<char>(data.begin(), data.begin() + c.expectedCount));
    EXPECT_EQ(Pending(), 10 - c.expectedCount);
    const std::string after = std::string(ops.takeName) + (c.suffix ? c.suffix : ops.wholeSuffix) +
                              " : nRet = " + std::to_string(c.expectedCount) +
                              ", RemSize = " + std::to_string(10 - c.expectedCount);
    EXPECT_EQ(log.Matching(after).size(), 1u) << after;
    // The take logs on entry, before it moves anything, with the 10 bytes still pending.
    EXPECT_EQ(log.Matching(std::string(ops.takeName) + " : nUserSize = -1, nRemSize = 10").size(),
              1u);
    // The rest of a partial take comes out next, in order.
    const std::vector<char> rest = TakeBytes(-1, &count);
    EXPECT_EQ(rest, std::vector<char>(data.begin() + c.expectedCount, data.end()));
    EXPECT_EQ(Pending(), 0);
  }
}

// A null source, a zero length and a negative length all return 0 and add nothing; takes from an
// empty remainder then return 0 whatever amount is asked for.
TEST_P(RemainderTest, EmptyInputAndEmptyRemainder) {
  const RemainderOps& ops = GetParam();
  const char byte = 1;
  EXPECT_EQ(ops.save(voice_.get(), nullptr, 5), 0);
  EXPECT_EQ(ops.save(voice_.get(), &byte, 0), 0);
  EXPECT_EQ(ops.save(voice_.get(), &byte, -3), 0);
  EXPECT_EQ(Pending(), 0);
  // Seeded with -99 so the assertions prove the take actually wrote 0.
  int count = -99;
  TakeBytes(-1, &count);
  EXPECT_EQ(count, 0);
  TakeBytes(100, &count);
  EXPECT_EQ(count, 0);
}

TEST_P(RemainderTest, BadArgumentsAreRefusedAndLoseNothing) {
  const RemainderOps& ops = GetParam();
  const std::vector<char> data = Bytes(6, 40);
  ASSERT_EQ(ops.save(voice_.get(), data.data(), 6), 6);
  char* none = nullptr;
  // Both a null pointer-to-pointer and a pointer to a null destination are refused.
  EXPECT_EQ(ops.take(voice_.get(), nullptr, 3), NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(ops.take(voice_.get(), &none, 3), NXAPI_INVALID_PARAM_ERROR);
  int count = 0;
  // -1 means take everything, and any value below it is refused.
  TakeBytes(-2, &count);
  EXPECT_EQ(count, NXAPI_INVALID_PARAM_ERROR);
  EXPECT_EQ(ops.save(nullptr, data.data(), 6), NXAPI_INVALID_PARAM_ERROR);
  // A zeroed VOICE_INFO has a null pBufferInfo, which save refuses just as it refuses a null
  // handle.
  VOICE_INFO bare;
  std::memset(&bare, 0, sizeof bare);
  EXPECT_EQ(ops.save(&bare, data.data(), 6), NXAPI_INVALID_PARAM_ERROR);
  // None of the refused calls touched the 6 pending bytes; they come out whole and in order.
  EXPECT_EQ(Pending(), 6);
  EXPECT_EQ(TakeBytes(-1, &count), data);
}

TEST_P(RemainderTest, ManySmallAppendsGrowTheStorageLogarithmically) {
  const RemainderOps& ops = GetParam();
  constexpr int kPiece = 100;
  constexpr int kPieces = 10000;  // one megabyte in all
  // Installed after voice_ was built, so only the growth done by save is counted, not the buffer
  // info's own allocation.
  AllocationHooks hooks;
  for (int i = 0; i < kPieces; ++i) {
    // Each piece starts from a different value, chars wrapping past 255, so a piece copied to the
    // wrong place fails the compare.
    const std::vector<char> piece = Bytes(kPiece, i);
    ASSERT_EQ(ops.save(voice_.get(), piece.data(), kPiece), kPiece);
  }
  EXPECT_EQ(Pending(), kPiece * kPieces);
  // Doubling from one piece to a megabyte takes about 14 steps; copying on
  // every append would take 10000.
  EXPECT_LE(g_counts.mallocs + g_counts.reallocs, 20);
  std::vector<char> all(static_cast<std::size_t>(kPiece * kPieces));
  char* destination = all.data();
  // One take of -1 drains the whole megabyte into a destination of exactly that size.
  ASSERT_EQ(ops.take(voice_.get(), &destination, -1), kPiece * kPieces);
  for (int i = 0; i < kPieces; ++i) {
    ASSERT_EQ(std::vector<char>(all.begin() + i * kPiece, all.begin() + (i + 1) * kPiece),
              Bytes(kPiece, i))
        << i;
  }
}

// A producer that appends slightly faster than a consumer takes, as the
// synthesis step does with blocks smaller than engine frames: the bytes
// come out in order and the storage neither reallocates per call nor
// grows beyond what is pending.
TEST_P(RemainderTest, InterleavedAppendsAndPartialTakesKeepOrder) {
  const RemainderOps& ops = GetParam();
  AllocationHooks hooks;
  unsigned char next_in = 0;
  unsigned char next_out = 0;
  // Each round saves 97 bytes and takes 90, so 7 more stay pending every round: 35000 after 5000
  // rounds.
  for (int round = 0; round < 5000; ++round) {
    std::vector<char> piece(97);
    // next_in and next_out both wrap at 256, so the check follows the byte sequence across the
    // boundaries of every piece and take.
    for (char& b : piece) b = static_cast<char>(next_in++);
    ASSERT_EQ(ops.save(voice_.get(), piece.data(), 97), 97);
    char block[90];
    char* destination = block;
    ASSERT_EQ(ops.take(voice_.get(), &destination, 90), 90);
    for (char b : block) ASSERT_EQ(static_cast<unsigned char>(b), next_out++) << round;
  }
  EXPECT_EQ(Pending(), 5000 * 7);
  EXPECT_LE(g_counts.mallocs + g_counts.reallocs, 20);
  const BUFFER_INFO* info = voice_.get()->pBufferInfo;
  // The two remainders keep separate capacity fields; the row is told apart by its save function.
  const int capacity = ops.save == SaveRemBuffer ? info->nRemCapacity : info->nOutputRemCapacity;
  // With 35000 pending the capacity may be at most 140000 bytes.
  EXPECT_LE(capacity, 4 * Pending());
}

TEST_P(RemainderTest, AppendThatCannotGrowLeavesTheRemainderAsItWas) {
  const RemainderOps& ops = GetParam();
  const std::vector<char> first = Bytes(8, 1);
  ASSERT_EQ(ops.save(voice_.get(), first.data(), 8), 8);
  char head[3];
  char* destination = head;
  // The 5 bytes left sit after a 3-byte offset, so a failed grow has to keep both the offset and
  // the content intact.
  ASSERT_EQ(ops.take(voice_.get(), &destination, 3), 3);  // leaves an offset
  {
    AllocationHooks hooks;
    // Set after the hooks' constructor reset the counts, so from here every allocation the SDK
    // asks for is refused.
    g_counts.refuse = true;
    const std::vector<char> big = Bytes(4096, 9);
    // Holding 4096 more bytes needs new storage, which the refusing hook denies.
    EXPECT_EQ(ops.save(voice_.get(), big.data(), 4096), NXAPI_MEMORY_ALLOC_ERROR);
  }
  EXPECT_EQ(Pending(), 5);
  int count = 0;
  EXPECT_EQ(TakeBytes(-1, &count), std::vector<char>(first.begin() + 3, first.end()));
}

INSTANTIATE_TEST_SUITE_P(BothRemainders, RemainderTest, ::testing::ValuesIn(kRemainders),
                         [](const auto& info) { return std::string(info.param.name); });

// Four blocks, scaled up when converting up, plus headroom; a block size
// no buffer could hold gets no room rather than an int that overflowed.
TEST(BlockRoom, FourBlocksAtTheOutputRateOrNoneAtAll) {
  VOICE_INFO voice{};
  voice.dOutputRatio = 1.0;
  // At ratio 1: 4 * 4410 + 6000 = 23640. At 0.5 the room stays the same, and at 2.0 it is 8 * 4410
  // + 6000 = 41280.
  EXPECT_EQ(nxapi_block_room(&voice, 4410), 4 * 4410 + 6000);
  voice.dOutputRatio = 0.5;  // converting down needs no less than the engine's blocks
  EXPECT_EQ(nxapi_block_room(&voice, 4410), 4 * 4410 + 6000);
  voice.dOutputRatio = 2.0;
  EXPECT_EQ(nxapi_block_room(&voice, 4410), 8 * 4410 + 6000);
  // Four times INT32_MAX / 4 plus 6000 exceeds INT32_MAX, so already this size gets 0.
  EXPECT_EQ(nxapi_block_room(&voice, INT32_MAX / 4), 0);
  EXPECT_EQ(nxapi_block_room(&voice, INT32_MAX), 0);
}

TEST(FrameBufferInfo, StartsEmptyWithNoChannel) {
  BUFFER_INFO* info = nxapi_buffer_info_new(640);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->channel, -1);
  EXPECT_EQ(info->nUserSize, 640);
  EXPECT_EQ(info->nFrameSize, 0);
  EXPECT_EQ(info->nRemSize, 0);
  EXPECT_EQ(info->pRemBuffer, nullptr);
  EXPECT_EQ(info->nOutputRemSize, 0);
  EXPECT_EQ(info->pOutputRemBuffer, nullptr);
  nxapi_buffer_info_free(info);
  // Freeing a null buffer info is accepted.
  nxapi_buffer_info_free(nullptr);
}

TEST(FrameBufferInfo, SaveLogsTheCallAndTheNewSize) {
  FrameVoice voice;
  LogCapture log;
  const std::vector<char> data = Bytes(12);
  // The first save logs its count of 12; after the second the logged remainder size is 17, the 12
  // plus the 5.
  SaveRemBuffer(voice.get(), data.data(), 12);
  SaveRemBuffer(voice.get(), data.data(), 5);
  EXPECT_EQ(log.Matching("SaveRemBuffer = 12").size(), 1u);
  EXPECT_EQ(log.Matching("SaveRemBuffer() pVoice->pBufferInfo->nRemSize(17)").size(), 1u);
}

// ---- A stand-in for the audio file writer module ----

int g_moduleFrees = 0;

// Saturating add, counts in samples, as the module defines it.
int FakeMix(int16_t* destination, const int16_t* source, int destinationCount, int sourceCount,
            int level) {
  // Mixes only as many samples as the shorter side holds and returns that count.
  const int count = destinationCount < sourceCount ? destinationCount : sourceCount;
  for (int i = 0; i < count; ++i) {
    // The source is scaled by level / 100 with integer division, then clamped: 32000 plus 1000 at
    // level 100 gives 33000, stored as 32767.
    int mixed = destination[i] + source[i] * level / 100;
    if (mixed > INT16_MAX) mixed = INT16_MAX;
    if (mixed < INT16_MIN) mixed = INT16_MIN;
    destination[i] = static_cast<int16_t>(mixed);
  }
  return count;
}

// Takes a file's bytes as its PCM.
int FakeRead(const char* path, char** audio) {
  // Returns -1 when the file cannot be opened and 0 for an empty file, leaving *audio untouched in
  // both cases; otherwise it returns the byte count of a malloc'd copy.
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return 0;
  *audio = static_cast<char*>(std::malloc(bytes.size()));
  std::memcpy(*audio, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

void FakeFree(void* audio) {
  // Counts each buffer the SDK hands back to the module, which the tests compare through
  // g_moduleFrees.
  ++g_moduleFrees;
  std::free(audio);
}

class FakeNxsave {
 public:
  // The whole nxsave table is saved by value and written back by the destructor, so a test that
  // clears bLinked does not carry that into later tests.
  FakeNxsave() : saved_(g_NXAPIDll.nxsave) {
    g_moduleFrees = 0;
    g_NXAPIDll.nxsave.bLinked = 1;
    g_NXAPIDll.nxsave.mix_Pcm16 = FakeMix;
    g_NXAPIDll.nxsave.read_AudioFile = FakeRead;
    g_NXAPIDll.nxsave.free = FakeFree;
  }
  ~FakeNxsave() { g_NXAPIDll.nxsave = saved_; }
  FakeNxsave(const FakeNxsave&) = delete;
  FakeNxsave& operator=(const FakeNxsave&) = delete;

 private:
  NXSAVE_DLL saved_;
};

// A scratch folder removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    // The current test's name in the folder name keeps the folders of different tests apart.
    path_ = fs::temp_directory_path() /
            ("lorvane_frames_" + std::to_string(std::rand()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // ofstream truncates by default, so writing an existing name replaces its content; the
  // truncation test relies on this to reuse one file name.
  std::string File(const std::string& name, const std::vector<char>& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// ---- Background mixing ----

class MergeAudioTest : public ::testing::Test {
 protected:
  // background_ owns the bytes the handle points at, so it must outlive every Mix call. Size and
  // position are in bytes.
  void SetBackground(const std::vector<int16_t>& samples) {
    background_ = AsBytes(samples);
    voice_.get()->pBackground = background_.data();
    voice_.get()->nBackgroundSize = static_cast<int>(background_.size());
    voice_.get()->nBackgroundPos = 0;
  }
  // Mixes a piece of `samples` samples, each 1000 before mixing.
  std::vector<int16_t> Mix(int samples) {
    // Every sample starts at 1000, so each mixed sample minus 1000 is the background sample that
    // was added to it.
    std::vector<char> pcm = AsBytes(std::vector<int16_t>(static_cast<std::size_t>(samples), 1000));
    const int len = static_cast<int>(pcm.size());
    int* position = &voice_.get()->nBackgroundPos;
    // The piece length goes in as both the first and the fourth length, and the position pointer
    // aims at the handle's own nBackgroundPos, so the tests read it back from the handle.
    EXPECT_EQ(MergeAudio(voice_.get(), pcm.data(), len, 6000, len, position, 1), len);
    return AsSamples(pcm.data(), len);
  }

  FakeNxsave module_;
  FrameVoice voice_;
  std::vector<char> background_;
};

TEST_F(MergeAudioTest, LongerBackgroundIsReadOnAndWrapsAtItsEnd) {
  SetBackground({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(Mix(4), (std::vector<int16_t>{1001, 1002, 1003, 1004}));
  // Positions count bytes: four samples move the position to 8. A third mix from 16 reads samples
  // 9 and 10, wraps to 1 and 2, and stops at 4.
  EXPECT_EQ(voice_.get()->nBackgroundPos, 8);
  EXPECT_EQ(Mix(4), (std::vector<int16_t>{1005, 1006, 1007, 1008}));
  EXPECT_EQ(Mix(4), (std::vector<int16_t>{1009, 1010, 1001, 1002}));
  EXPECT_EQ(voice_.get()->nBackgroundPos, 4);
}

TEST_F(MergeAudioTest, BackgroundOfThePiecesLengthRepeatsWhole) {
  SetBackground({1, 2, 3, 4});
  EXPECT_EQ(Mix(4), (std::vector<int16_t>{1001, 1002, 1003, 1004}));
  // The position stays at 8, the clip's full size, rather than wrapping to 0, and the next mix
  // still starts from the first sample.
  EXPECT_EQ(voice_.get()->nBackgroundPos, 8);
  EXPECT_EQ(Mix(4), (std::vector<int16_t>{1001, 1002, 1003, 1004}));
  EXPECT_EQ(voice_.get()->nBackgroundPos, 8);
}

TEST_F(MergeAudioTest, ShortClipRepeatsAcrossABlockAndCarriesOn) {
  SetBackground({1, 2, 3});
  EXPECT_EQ(Mix(8), (std::vector<int16_t>{1001, 1002, 1003, 1001, 1002, 1003, 1001, 1002}));
  // The 6-byte clip repeats twice within the 16-byte piece and leaves 4 bytes done of a third
  // repeat. Two more samples from 4 read sample 3 and then sample 1, ending at 2.
  EXPECT_EQ(voice_.get()->nBackgroundPos, 4);
  EXPECT_EQ(Mix(2), (std::vector<int16_t>{1003, 1001}));
  EXPECT_EQ(voice_.get()->nBackgroundPos, 2);
  // Exactly three clips from the middle of one.
  EXPECT_EQ(Mix(9),
            (std::vector<int16_t>{1002, 1003, 1001, 1002, 1003, 1001, 1002, 1003, 1001}));
  EXPECT_EQ(voice_.get()->nBackgroundPos, 2);
}

TEST_F(MergeAudioTest, NothingToMixLeavesThePieceAlone) {
  SetBackground({});
  // With an empty background, and again with the module unlinked, the piece is unchanged and the
  // position stays 0.
  EXPECT_EQ(Mix(4), (std::vector<int16_t>{1000, 1000, 1000, 1000}));
  EXPECT_EQ(voice_.get()->nBackgroundPos, 0);

  SetBackground({5, 6});
  g_NXAPIDll.nxsave.bLinked = 0;
  EXPECT_EQ(Mix(3), (std::vector<int16_t>{1000, 1000, 1000}));
  EXPECT_EQ(voice_.get()->nBackgroundPos, 0);
}

TEST_F(MergeAudioTest, LogsItsArguments) {
  SetBackground({1, 2, 3, 4, 5});
  voice_.get()->nBackgroundPos = 4;
  LogCapture log;
  std::vector<char> pcm(6);
  MergeAudio(voice_.get(), pcm.data(), 6, 640, 320, &voice_.get()->nBackgroundPos, 1);
  // The message gives the five length and count arguments with the position read through the
  // pointer, here 4, followed by the background's size of 10 bytes.
  EXPECT_EQ(log.Matching("MergeAudio : 6, 640, 320, 4, 1, 10, 6").size(), 1u);
}

// ---- Prompt database ----

struct PromptRecord {
  // Stored as a 32-bit value, so -3 goes into the file as its two's complement.
  int32_t id;
  std::string name;
  // Written to the file as bytes, two per sample.
  std::vector<int16_t> samples;
};

void PutLittleEndian(std::vector<char>* out, uint64_t value, int width) {
  // Writes the low width bytes of value, least significant first.
  for (int i = 0; i < width; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// One record is a 4-byte id, an 8-byte name length, the name without a terminator, an 8-byte data
// length in bytes, then the data. {5, "hello", {11, 12}} takes 4 + 8 + 5 + 8 + 4 = 29 bytes.
std::vector<char> PromptDatabase(const std::vector<PromptRecord>& records) {
  std::vector<char> out;
  for (const PromptRecord& record : records) {
    PutLittleEndian(&out, static_cast<uint32_t>(record.id), 4);
    PutLittleEndian(&out, record.name.size(), 8);
    out.insert(out.end(), record.name.begin(), record.name.end());
    const std::vector<char> data = AsBytes(record.samples);
    PutLittleEndian(&out, data.size(), 8);
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

// Id 7 and the name "bye" each appear twice to test which record wins, and -3 tests a number below
// 1.
const std::vector<PromptRecord> kPrompts = {
    {5, "hello", {11, 12}},
    {7, "bye", {21, 22, 23}},
    {7, "dup", {31}},
    {9, "bye", {41, 42}},
    {-3, "negative", {51}},
};

// The samples found for a key; empty when nothing matched.
std::vector<int16_t> Find(const std::string& path, long number, const char* name, int* result) {
  char* audio = nullptr;
  *result = nxapi_prompt_db_find(path.c_str(), number, name, &audio);
  std::vector<int16_t> samples;
  // The result counts bytes, so it is converted only when positive.
  if (*result > 0) samples = AsSamples(audio, *result);
  nx_free(audio);
  return samples;
}

TEST(PromptDatabase, FirstRecordWithTheNumberOrNameWins) {
  TempFolder folder;
  const std::string path = folder.File("qwadb.qwd", PromptDatabase(kPrompts));
  struct Case {
    long number;
    const char* name;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {5, nullptr, {11, 12}},
      {7, nullptr, {21, 22, 23}},   // first of two records with id 7
      {9, nullptr, {41, 42}},
      {0, "dup", {31}},
      {0, "bye", {21, 22, 23}},     // first of two records named "bye"
      {5, "dup", {11, 12}},         // a number takes precedence over a name
      {8, nullptr, {}},             // no such id
      {0, "missing", {}},
      {0, "by", {}},                // a prefix is not a match
      {0, "", {}},                  // no key
      {-3, nullptr, {}},            // numbers below 1 are no key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + "/" + (c.name ? c.name : "null"));
    int result = -99;
    EXPECT_EQ(Find(path, c.number, c.name, &result), c.expected);
    // Two bytes per expected sample, and 0 when nothing is expected.
    EXPECT_EQ(result, static_cast<int>(c.expected.size() * 2));
  }
}

TEST(PromptDatabase, MissingFileGivesNothing) {
  TempFolder folder;
  int result = -99;
  // A missing file is not an error: the lookup gives 0 bytes. Only the null path is refused as an
  // invalid parameter.
  EXPECT_TRUE(Find((folder.path() / "absent.qwd").string(), 5, nullptr, &result).empty());
  EXPECT_EQ(result, 0);
  char* audio = nullptr;
  EXPECT_EQ(nxapi_prompt_db_find(nullptr, 5, nullptr, &audio), NXAPI_INVALID_PARAM_ERROR);
}

TEST(PromptDatabase, TruncatedOrDamagedFilesEndTheSearchSafely) {
  TempFolder folder;
  const std::vector<char> whole = PromptDatabase(kPrompts);
  // Cut the file at every length: the last record ("negative", id -3)
  // is never found whole before the very end, and nothing reads past it.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    // Every length from 0 up to one byte short of the whole file, rewritten under one name each
    // time.
    const std::string path =
        folder.File("cut.qwd", std::vector<char>(whole.begin(), whole.begin() + cut));
    int result = -99;
    // Looks up by name the last record, which is complete only at the full length the loop never
    // reaches.
    EXPECT_TRUE(Find(path, 0, "negative", &result).empty()) << cut;
    EXPECT_EQ(result, 0) << cut;
  }
  // Lengths far beyond the file end the search instead of driving a read.
  std::vector<char> hugeName;
  PutLittleEndian(&hugeName, 5, 4);
  // Id 5 followed by a name length of all ones.
  PutLittleEndian(&hugeName, ~0ull, 8);
  std::vector<char> hugeData;
  PutLittleEndian(&hugeData, 5, 4);
  PutLittleEndian(&hugeData, 0, 8);
  // Id 5 with an empty name, so a lookup for number 5 matches this record, and only the length
  // check stops a data read of 0x7fffffffffff bytes when 16 bytes follow.
  PutLittleEndian(&hugeData, 0x7fffffffffffull, 8);
  hugeData.resize(hugeData.size() + 16);
  for (const auto& bytes : {hugeName, hugeData}) {
    int result = -99;
    EXPECT_TRUE(Find(folder.File("huge.qwd", bytes), 5, nullptr, &result).empty());
    EXPECT_EQ(result, 0);
  }
}

TEST(PromptDatabase, PathUnderTheEngineRootElseFromTheItemIdentity) {
  ENGINE_INFO engine{};
  char root[] = "/voices/yuna";
  engine.pszDataPath = root;
  char path[128];
  // With a data root the file is "qwd/qwadb.qwd" under it; a root that already ends in a separator
  // does not get a second one.
  ASSERT_EQ(nxapi_prompt_db_path(&engine, "kor", "yuna", "f16", "1.0", path, sizeof path), 0);
  EXPECT_STREQ(path, "/voices/yuna/qwd/qwadb.qwd");

  char rootWithSeparator[] = "/voices/yuna/";
  engine.pszDataPath = rootWithSeparator;
  ASSERT_EQ(nxapi_prompt_db_path(&engine, "kor", "yuna", "f16", "1.0", path, sizeof path), 0);
  EXPECT_STREQ(path, "/voices/yuna/qwd/qwadb.qwd");

  char emptyRoot[] = "";
  engine.pszDataPath = emptyRoot;
  ASSERT_EQ(nxapi_prompt_db_path(&engine, "kor", "yuna", "f16", "1.0", path, sizeof path), 0);
  // An empty root, or no engine at all, builds the name from the identity as
  // language_voice_f_version.qwd.
  EXPECT_STREQ(path, "kor_yuna_f16_1.0.qwd");
  ASSERT_EQ(nxapi_prompt_db_path(nullptr, "eng", "tom", "m22", "2.1", path, sizeof path), 0);
  EXPECT_STREQ(path, "eng_tom_m22_2.1.qwd");

  char small[10];
  // "eng_tom_m22_2.1.qwd" needs 20 bytes with its terminator, more than the 10 given, so the call
  // returns -1.
  EXPECT_EQ(nxapi_prompt_db_path(nullptr, "eng", "tom", "m22", "2.1", small, sizeof small), -1);
}

// Restores the working directory a test changed.
class WorkingDirectory {
 public:
  // Declared after the TempFolder in the test, it is destroyed first, so the old directory is back
  // before the folder is removed.
  explicit WorkingDirectory(const fs::path& to) : saved_(fs::current_path()) {
    fs::current_path(to);
  }
  ~WorkingDirectory() { fs::current_path(saved_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path saved_;
};

TEST(PromptDatabase, ItemsFindTheirPromptsByNumberAndByName) {
  TempFolder folder;
  // Named from the identity the fetch calls pass in; with no engine root the name is looked up in
  // the working directory, which the next line moves into the folder.
  folder.File("eng_nobody_f22_1.0.qwd", PromptDatabase(kPrompts));
  WorkingDirectory inside(folder.path());
  struct Case {
    int kind;
    const char* text;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {NXAPI_ITEM_PROMPT_NUMBER, "7", {21, 22, 23}},
      {NXAPI_ITEM_PROMPT_NUMBER, "", {}},
      {NXAPI_ITEM_PROMPT_NUMBER, "bye", {}},  // not a number: no key
      {NXAPI_ITEM_PROMPT_NAME, "dup", {31}},
      {NXAPI_ITEM_PROMPT_NAME, "5", {}},      // a name, not a number
      {NXAPI_ITEM_PROMPT_NAME, "nowhere", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + c.text);
    char* audio = nullptr;
    const int result = nxapi_fetch_prompt(c.kind, c.text, "nobody", "f22", "eng", "1.0", &audio);
    ASSERT_EQ(result, static_cast<int>(c.expected.size() * 2));
    if (result > 0) {
      EXPECT_EQ(AsSamples(audio, result), c.expected);
    }
    nx_free(audio);
  }
  char* audio = nullptr;
  // The audio file kind is refused by the prompt lookup with an invalid parameter error.
  EXPECT_EQ(nxapi_fetch_prompt(NXAPI_ITEM_AUDIO_FILE, "7", "nobody", "f22", "eng", "1.0", &audio),
            NXAPI_INVALID_PARAM_ERROR);
  // Another voice's database does not exist.
  EXPECT_EQ(nxapi_fetch_prompt(NXAPI_ITEM_PROMPT_NUMBER, "7", "other", "f22", "eng", "1.0", &audio),
            0);
}

// ---- Inserted audio files ----

TEST(InsertedAudioFile, CallersFileIsReadAndKept) {
  FakeNxsave module;
  TempFolder folder;
  const std::vector<char> pcm = AsBytes({100, -200, 300});
  const std::string path = folder.File("caller.pcm", pcm);
  LogCapture log;
  char* audio = nullptr;
  // Flag 0 leaves the file in place; the result is the file's 6 bytes copied into SDK memory,
  // after the module's own buffer was given back once through FakeFree.
  ASSERT_EQ(nxapi_fetch_audio_file(path.c_str(), 0, &audio), 6);
  EXPECT_EQ(std::vector<char>(audio, audio + 6), pcm);
  nx_free(audio);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(g_moduleFrees, 1);  // the module's own buffer went back to it
  EXPECT_EQ(log.Matching("Audio File : (6), " + path).size(), 1u);
}

TEST(InsertedAudioFile, OwnedFileGoesAfterOneUse) {
  FakeNxsave module;
  TempFolder folder;
  const std::string path = folder.File("handed_over.pcm", AsBytes({1, 2}));
  char* audio = nullptr;
  // Flag 1 deletes the file once it has been read.
  ASSERT_EQ(nxapi_fetch_audio_file(path.c_str(), 1, &audio), 4);
  nx_free(audio);
  EXPECT_FALSE(fs::exists(path));
}

TEST(InsertedAudioFile, NothingToReadContributesNothing) {
  FakeNxsave module;
  TempFolder folder;
  LogCapture log;
  char* audio = nullptr;
  // An empty path and a null path each return 0 and each log "Error! No audio file".
  EXPECT_EQ(nxapi_fetch_audio_file("", 0, &audio), 0);
  EXPECT_EQ(nxapi_fetch_audio_file(nullptr, 0, &audio), 0);
  EXPECT_EQ(log.Matching("Error! No audio file").size(), 2u);
  EXPECT_EQ(nxapi_fetch_audio_file((folder.path() / "absent.pcm").string().c_str(), 0, &audio), 0);
  EXPECT_EQ(audio, nullptr);

  const std::string path = folder.File("kept.pcm", AsBytes({1, 2}));
  g_NXAPIDll.nxsave.bLinked = 0;
  // With the module unlinked even an existing file gives 0 and no audio.
  EXPECT_EQ(nxapi_fetch_audio_file(path.c_str(), 0, &audio), 0);
  EXPECT_EQ(audio, nullptr);
}

TEST(BackgroundAudio, ReadReplacesAndReleases) {
  FakeNxsave module;
  TempFolder folder;
  FrameVoice voice;
  const std::string first = folder.File("first.pcm", AsBytes({1, 2, 3}));
  const std::string second = folder.File("second.pcm", AsBytes({7, 8}));

  // Returns the byte count and records the level given, 2; with flag 0 the file stays.
  ASSERT_EQ(nxapi_fetch_background(voice.get(), first.c_str(), 2, 0), 6);
  EXPECT_EQ(voice.get()->nBackgroundSize, 6);
  EXPECT_EQ(voice.get()->nBackgroundLevel, 2);
  EXPECT_EQ(AsSamples(voice.get()->pBackground, 6), (std::vector<int16_t>{1, 2, 3}));
  EXPECT_TRUE(fs::exists(first));

  voice.get()->nBackgroundPos = 4;
  // Replacing gives the first background back to the module once, resets the position from 4 to 0
  // and takes the new level.
  ASSERT_EQ(nxapi_fetch_background(voice.get(), second.c_str(), 3, 0), 4);
  EXPECT_EQ(g_moduleFrees, 1);  // the first background was released
  EXPECT_EQ(voice.get()->nBackgroundPos, 0);
  EXPECT_EQ(voice.get()->nBackgroundLevel, 3);
  EXPECT_EQ(AsSamples(voice.get()->pBackground, 4), (std::vector<int16_t>{7, 8}));

  // An unreadable file leaves the background in place.
  EXPECT_EQ(nxapi_fetch_background(voice.get(), (folder.path() / "absent").string().c_str(), 4, 0), 0);
  EXPECT_EQ(voice.get()->nBackgroundSize, 4);
  EXPECT_EQ(voice.get()->nBackgroundLevel, 3);

  // Release gives the buffer back to the module and zeroes the pointer, size and level; both files
  // were kept throughout.
  nxapi_release_background(voice.get());
  EXPECT_EQ(g_moduleFrees, 2);
  EXPECT_EQ(voice.get()->pBackground, nullptr);
  EXPECT_EQ(voice.get()->nBackgroundSize, 0);
  EXPECT_EQ(voice.get()->nBackgroundLevel, 0);
  EXPECT_TRUE(fs::exists(second));
}

// ---- Volume ----

TEST(InsertedVolume, ScalesTruncatingTowardZeroAndClamps) {
  ENGINE_INFO notLoaded{};  // its volume attribute cannot be read
  // With nEngineID -1 no engine attribute can be read.
  notLoaded.nEngineID = -1;
  const std::vector<int16_t> input = {1000, -1001, 32767, -32768, 3};
  struct Case {
    int volume;
    std::vector<int16_t> expected;
  };
  // Scaling truncates toward zero: at 50, -1001 gives -500; at 150, -1001 gives -1501, 3 gives 4
  // and 32767 clamps. At 1, 32767 gives 327 and 3 gives 0. A negative volume other than -1
  // silences, just as 0 does.
  const Case cases[] = {
      {100, {1000, -1001, 32767, -32768, 3}},
      {50, {500, -500, 16383, -16384, 1}},
      {1, {10, -10, 327, -327, 0}},
      {0, {0, 0, 0, 0, 0}},
      {-5, {0, 0, 0, 0, 0}},
      {-1, {1000, -1001, 32767, -32768, 3}},  // engine attribute unavailable: 100
      {150, {1500, -1501, 32767, -32768, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    std::vector<char> pcm = AsBytes(input);
    nxapi_scale_volume(pcm.data(), static_cast<int>(pcm.size()),
                       nxapi_inserted_volume(&notLoaded, c.volume));
    EXPECT_EQ(AsSamples(pcm.data(), static_cast<int>(pcm.size())), c.expected);
  }
  // With no engine, -1 still becomes 100, and a given volume passes through unchanged.
  EXPECT_EQ(nxapi_inserted_volume(nullptr, -1), 100);
  EXPECT_EQ(nxapi_inserted_volume(nullptr, 70), 70);
}

}  // namespace
