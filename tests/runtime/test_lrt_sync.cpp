// The engines' word-timing structure: one block from the library's hooks,
// a ring the frames report into.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "lrt_sync.h"

namespace {

// The engine tag given to allocate and release; a release carrying another tag leaves the
// structure alone.
constexpr uint32_t kMagic = 0x54455354;

// The pointers made and freed, in call order, so a test can check that exactly one block is made
// and that the same one is freed.
std::vector<void*> g_made;
std::vector<void*> g_freed;

void* CountingAllocate(std::size_t size) {
  void* pointer = std::malloc(size);
  g_made.push_back(pointer);
  return pointer;
}
void CountingRelease(void* pointer) {
  g_freed.push_back(pointer);
  std::free(pointer);
}

class LrtSync : public ::testing::Test {
 protected:
  void SetUp() override {
    g_made.clear();
    g_freed.clear();
    memory_ = lrt_memory_new();
    ASSERT_NE(memory_, nullptr);
    // Only allocate and release are hooked; the whole structure must come from a single allocate
    // call.
    const LrtHooks hooks = {CountingAllocate, nullptr, nullptr, CountingRelease};
    lrt_memory_set_hooks(memory_, &hooks);
  }
  void TearDown() override { lrt_memory_delete(memory_); }

  LrtMemory* memory_ = nullptr;
};

TEST_F(LrtSync, OneEmptyBlockWithARoomOfPhonemesForEveryWord) {
  NX_SYNC_INFO_NEW* sync = lrt_sync_allocate(memory_, 5, kMagic);
  ASSERT_NE(sync, nullptr);
  // The structure's own address is the only block, so the word slots and the phoneme rooms all lie
  // inside it.
  EXPECT_EQ(g_made, std::vector<void*>{sync});
  EXPECT_EQ(sync->nMaxWordNum, 5);
  EXPECT_EQ(sync->nWordNum, 0);
  // -1 for the first and last word marks an empty ring.
  EXPECT_EQ(sync->nFirstWord, -1);
  EXPECT_EQ(sync->nLastWord, -1);
  std::set<PHONEME_ITEM*> rooms;
  for (int i = 0; i < 5; ++i) {
    const NX_SYNC_WORD& word = sync->pWords[i];
    EXPECT_EQ(word.nPhonemeNum, 0);
    ASSERT_NE(word.pPhonemes, nullptr);
    rooms.insert(word.pPhonemes);
    // Every item of every room is writable without touching the others.
    for (int p = 0; p < NXAPI_MAX_PHONEMES_PER_WORD; ++p) word.pPhonemes[p].nSamples = i;
  }
  // Five distinct rooms, one for each word, none of them shared.
  EXPECT_EQ(rooms.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sync->pWords[i].pPhonemes[0].nSamples, i);

  lrt_sync_release(memory_, sync, kMagic);
  EXPECT_EQ(g_freed, g_made);
}

TEST_F(LrtSync, AnotherEnginesStructureIsLeftAlone) {
  NX_SYNC_INFO_NEW* sync = lrt_sync_allocate(memory_, 2, kMagic);
  ASSERT_NE(sync, nullptr);
  // A wrong tag and a null structure are both ignored; only the matching tag frees the block.
  lrt_sync_release(memory_, sync, kMagic + 1);
  lrt_sync_release(memory_, nullptr, kMagic);
  EXPECT_TRUE(g_freed.empty());
  lrt_sync_release(memory_, sync, kMagic);
  EXPECT_EQ(g_freed.size(), 1u);
}

TEST_F(LrtSync, CapacityOutsideTheLimitsIsRefused) {
  // 0, -1 and one past LRT_SYNC_MAX_CAPACITY are refused before any allocation is made.
  for (int32_t capacity : {0, -1, LRT_SYNC_MAX_CAPACITY + 1}) {
    EXPECT_EQ(lrt_sync_allocate(memory_, capacity, kMagic), nullptr) << capacity;
  }
  EXPECT_TRUE(g_made.empty());
}

TEST_F(LrtSync, FramesFillTheRingAndWrapAround) {
  NX_SYNC_INFO_NEW* sync = lrt_sync_allocate(memory_, 3, kMagic);
  ASSERT_NE(sync, nullptr);
  const struct {
    int32_t before;
    int32_t count;
    std::vector<int32_t> slots;
    int32_t first;
    int32_t last;
  } frames[] = {
      {0, 2, {0, 1}, 0, 1},
      {2, 3, {2, 0, 1}, 2, 1},  // wraps: the last word lies below the first
      {5, 0, {}, -1, -1},
  };
  for (const auto& frame : frames) {
    for (int32_t i = 0; i < frame.count; ++i) {
      NX_SYNC_WORD* word = lrt_sync_slot(sync, frame.before, i);
      EXPECT_EQ(word - sync->pWords, frame.slots[static_cast<size_t>(i)]) << frame.before;
      // The first, second, third and fifth fields become nSamples, nWordStart, nWordEnd and
      // nSentenceEnd.
      lrt_sync_set_timing(word, NX_SYNC_WORD_OLD{100 + i, frame.before + i, frame.before + i + 1, 0, 9});
    }
    lrt_sync_place(sync, frame.count, frame.before);
    // nWordNum counts all the words ever placed (5 after the empty frame), while first and last go
    // back to -1.
    EXPECT_EQ(sync->nWordNum, frame.before + frame.count);
    EXPECT_EQ(sync->nFirstWord, frame.first) << frame.before;
    EXPECT_EQ(sync->nLastWord, frame.last) << frame.before;
  }
  // The second frame's third word overwrote slot 1.
  const NX_SYNC_WORD& newest = sync->pWords[1];
  // Word i = 2 of the frame with before 2: 100 + 2 = 102 samples, start 4, end 5.
  EXPECT_EQ(newest.nSamples, 102);
  EXPECT_EQ(newest.nWordStart, 4);
  EXPECT_EQ(newest.nWordEnd, 5);
  EXPECT_EQ(newest.nSentenceEnd, 9);

  sync->pWords[0].nSegment = 7;
  lrt_sync_set_timing(&sync->pWords[0], NX_SYNC_WORD_OLD{1, 2, 3, 4, 5});
  // Setting the timing also resets nSegment to 0.
  EXPECT_EQ(sync->pWords[0].nSegment, 0);

  // Clearing resets the counts and markers but keeps the block, so it must still be released.
  lrt_sync_clear(sync);
  EXPECT_EQ(sync->nWordNum, 0);
  EXPECT_EQ(sync->nFirstWord, -1);
  EXPECT_EQ(sync->nLastWord, -1);
  lrt_sync_release(memory_, sync, kMagic);
}

}  // namespace
