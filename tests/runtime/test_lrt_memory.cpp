// Allocation hooks: every block goes back to the functions of the hook set
// that made it, however the hooks change while it lives.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "lrt_memory.h"

namespace {

// A hook set that knows which blocks it made, and counts the blocks it is
// asked to free without having made them.
struct Ledger {
  // Guards every field, since the hooks are called from several threads in the last test.
  std::mutex lock;
  // Blocks this set made that have not yet come back; an empty set at the end of a test means each
  // one returned.
  std::set<void*> live;
  int allocations = 0;
  int resizes = 0;
  int frees = 0;
  int strangers = 0;  // frees of blocks another allocator made

  void Made(void* pointer) {
    std::lock_guard<std::mutex> hold(lock);
    live.insert(pointer);
    ++allocations;
  }
  void Freed(void* pointer) {
    std::lock_guard<std::mutex> hold(lock);
    // Erasing nothing means the block was not made here, so it counts as a stranger; frees counts
    // every call either way.
    if (live.erase(pointer) == 0) ++strangers;
    ++frees;
  }
  // A resize reports the block it takes before the C library sees it, and
  // the block it returns after.
  void Resizing(void* from) {
    std::lock_guard<std::mutex> hold(lock);
    // A null block is realloc's way to allocate, so nothing is taken back; a non-null block this
    // set did not make is a stranger.
    if (from != nullptr && live.erase(from) == 0) ++strangers;
    ++resizes;
  }
  void Resized(void* to) {
    std::lock_guard<std::mutex> hold(lock);
    // Only a non-null result is recorded; the block handed in has already left live in Resizing.
    if (to != nullptr) live.insert(to);
  }
};

// Two independent hook sets, A and B, kept global so the templates below can take them as
// reference parameters.
Ledger g_a;
Ledger g_b;

// With the ledger as a template argument, each instance is a plain function without state, fit for
// a table of function pointers.
template <Ledger& ledger>
void* Allocate(std::size_t size) {
  void* pointer = std::malloc(size);
  ledger.Made(pointer);
  return pointer;
}
template <Ledger& ledger>
void* AllocateZeroed(std::size_t count, std::size_t size) {
  void* pointer = std::calloc(count, size);
  ledger.Made(pointer);
  return pointer;
}
template <Ledger& ledger>
void* Resize(void* pointer, std::size_t size) {
  ledger.Resizing(pointer);
  void* resized = std::realloc(pointer, size);
  ledger.Resized(resized);
  return resized;
}
template <Ledger& ledger>
void Release(void* pointer) {
  ledger.Freed(pointer);
  std::free(pointer);
}

template <Ledger& ledger>
LrtHooks HooksOf() {
  // The order is allocate, allocate zeroed, resize, release, the same order the hand-built sets
  // below follow.
  return {Allocate<ledger>, AllocateZeroed<ledger>, Resize<ledger>, Release<ledger>};
}

class LrtMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ledgers outlive each test, so they are emptied here, under their locks.
    for (Ledger* ledger : {&g_a, &g_b}) {
      std::lock_guard<std::mutex> hold(ledger->lock);
      ledger->live.clear();
      ledger->allocations = ledger->resizes = ledger->frees = ledger->strangers = 0;
    }
    memory_ = lrt_memory_new();
    ASSERT_NE(memory_, nullptr);
  }
  void TearDown() override { lrt_memory_delete(memory_); }

  LrtMemory* memory_ = nullptr;
};

// Two blocks from A, one from B and one from the C library are all released while A is installed,
// in an order other than the one they were made in; each must reach its own maker.
TEST_F(LrtMemoryTest, EachBlockGoesBackToTheHooksThatMadeItWhateverIsInstalledSince) {
  const LrtHooks a = HooksOf<g_a>();
  const LrtHooks b = HooksOf<g_b>();
  lrt_memory_set_hooks(memory_, &a);
  void* fromA = lrt_memory_allocate(memory_, 24);
  void* zeroedFromA = lrt_memory_allocate_zeroed(memory_, 4, 8);
  lrt_memory_set_hooks(memory_, &b);
  void* fromB = lrt_memory_allocate(memory_, 24);
  // Null hooks mean the C library, so the plain block comes from neither ledger.
  lrt_memory_set_hooks(memory_, nullptr);
  void* plain = lrt_memory_allocate(memory_, 24);
  lrt_memory_set_hooks(memory_, &a);
  ASSERT_TRUE(fromA && zeroedFromA && fromB && plain);

  lrt_memory_release(memory_, plain);
  lrt_memory_release(memory_, zeroedFromA);
  lrt_memory_release(memory_, fromA);
  lrt_memory_release(memory_, fromB);

  EXPECT_EQ(g_a.allocations, 2);
  EXPECT_EQ(g_a.frees, 2);
  EXPECT_EQ(g_b.allocations, 1);
  EXPECT_EQ(g_b.frees, 1);
  EXPECT_EQ(g_a.strangers + g_b.strangers, 0);
  EXPECT_TRUE(g_a.live.empty());
  EXPECT_TRUE(g_b.live.empty());
  lrt_memory_set_hooks(memory_, nullptr);
}

TEST_F(LrtMemoryTest, ABlockIsResizedByItsMakerOrMovesToTheHooksInstalledNow) {
  const LrtHooks a = HooksOf<g_a>();
  const LrtHooks b = HooksOf<g_b>();
  lrt_memory_set_hooks(memory_, &a);
  auto* block = static_cast<unsigned char*>(lrt_memory_allocate(memory_, 32));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 32; ++i) block[i] = static_cast<unsigned char>(i);
  // With A still installed, A's own resize does the work: resizes becomes 1, and no allocation or
  // free is counted.
  block = static_cast<unsigned char*>(lrt_memory_resize(memory_, block, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(g_a.resizes, 1) << "still A's hooks: A's resize";

  // B installed: the block moves to B whole, and A gets its block back.
  lrt_memory_set_hooks(memory_, &b);
  // Under B the block moves across: B allocates (allocations 1, resizes 0), the contents are
  // copied, and A frees the old block (frees 1).
  block = static_cast<unsigned char*>(lrt_memory_resize(memory_, block, 4096));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], i);
  EXPECT_EQ(g_a.frees, 1);
  EXPECT_EQ(g_b.allocations, 1);
  EXPECT_EQ(g_b.resizes, 0);

  // Shrinking while nothing is installed moves it to the C library.
  lrt_memory_set_hooks(memory_, nullptr);
  // With nothing installed, the block moves to the C library and B's release frees B's block; the
  // first 8 bytes survive.
  block = static_cast<unsigned char*>(lrt_memory_resize(memory_, block, 8));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], i);
  EXPECT_EQ(g_b.frees, 1);
  lrt_memory_release(memory_, block);

  EXPECT_EQ(g_a.strangers + g_b.strangers, 0);
  EXPECT_TRUE(g_a.live.empty());
  EXPECT_TRUE(g_b.live.empty());
}

void* RefusingAllocate(std::size_t) { return nullptr; }
void* RefusingResize(void*, std::size_t) { return nullptr; }

TEST_F(LrtMemoryTest, AResizeThatCannotBeDoneLeavesTheBlockAsItWas) {
  const LrtHooks a = HooksOf<g_a>();
  // This set has no zeroed allocation, and its release counts on B's ledger, so any block wrongly
  // handed to it shows up in g_b.frees.
  const LrtHooks refusing = {RefusingAllocate, nullptr, RefusingResize, Release<g_b>};
  const struct {
    const char* what;
    const LrtHooks* maker;
  } cases[] = {{"made by the C library", nullptr}, {"made by other hooks", &a}};
  for (const auto& c : cases) {
    lrt_memory_set_hooks(memory_, c.maker);
    auto* block = static_cast<char*>(lrt_memory_allocate(memory_, 16));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "kept", 5);
    lrt_memory_set_hooks(memory_, &refusing);
    // A request of 1 << 20 (1048576) bytes is refused: the result is null, and the block keeps its
    // contents and its maker.
    EXPECT_EQ(lrt_memory_resize(memory_, block, 1 << 20), nullptr) << c.what;
    EXPECT_STREQ(block, "kept") << c.what;
    // The block is released while the refusing set is installed, yet it goes to its maker; so
    // g_b.frees stays 0 and A's live set empties.
    lrt_memory_release(memory_, block);
  }
  lrt_memory_set_hooks(memory_, nullptr);
  EXPECT_EQ(g_b.frees, 0) << "the refusing hooks were handed a block they never made";
  EXPECT_TRUE(g_a.live.empty());

  // Refused by its own maker's resize, the block stays too.
  const LrtHooks cannotGrow = {Allocate<g_b>, nullptr, RefusingResize, Release<g_b>};
  lrt_memory_set_hooks(memory_, &cannotGrow);
  auto* block = static_cast<char*>(lrt_memory_allocate(memory_, 16));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "kept", 5);
  EXPECT_EQ(lrt_memory_resize(memory_, block, 1 << 20), nullptr);
  EXPECT_STREQ(block, "kept");
  lrt_memory_set_hooks(memory_, nullptr);
  lrt_memory_release(memory_, block);
  // Released with nothing installed, the block still reaches B's release, once.
  EXPECT_EQ(g_b.frees, 1);
  EXPECT_TRUE(g_b.live.empty());
}

// The pointers that the release-only set was asked to free, in order.
std::vector<void*> g_freedByHook;
void RecordingFree(void* pointer) {
  g_freedByHook.push_back(pointer);
  std::free(pointer);
}

TEST_F(LrtMemoryTest, AMissingHookMeansTheCLibraryForTheBlocksMadeMeanwhile) {
  // Only a free hook: blocks made now come from the C library and still go
  // to that hook, since it is what the host installed for them.
  g_freedByHook.clear();
  // Only a release hook: allocation and resize fall back to the C library.
  const LrtHooks freeOnly = {nullptr, nullptr, nullptr, RecordingFree};
  lrt_memory_set_hooks(memory_, &freeOnly);
  void* underFreeHook = lrt_memory_allocate(memory_, 16);
  lrt_memory_set_hooks(memory_, nullptr);
  void* underNothing = lrt_memory_allocate(memory_, 16);
  lrt_memory_set_hooks(memory_, &freeOnly);
  lrt_memory_release(memory_, underNothing);
  lrt_memory_release(memory_, underFreeHook);
  lrt_memory_set_hooks(memory_, nullptr);
  // underNothing was made with nothing installed, so it goes to the C library even though freeOnly
  // is installed when it is released.
  EXPECT_EQ(g_freedByHook, std::vector<void*>{underFreeHook});
}

TEST_F(LrtMemoryTest, ResizingNullMakesABlockWithTheInstalledResize) {
  const LrtHooks a = HooksOf<g_a>();
  lrt_memory_set_hooks(memory_, &a);
  // Resizing null under A goes to A's resize, which counts a resize and no allocation; the later
  // release still goes to A.
  void* made = lrt_memory_resize(memory_, nullptr, 32);
  ASSERT_NE(made, nullptr);
  lrt_memory_set_hooks(memory_, nullptr);
  lrt_memory_release(memory_, made);
  EXPECT_EQ(g_a.resizes, 1);
  EXPECT_EQ(g_a.frees, 1);
  EXPECT_EQ(g_a.strangers, 0);
}

TEST_F(LrtMemoryTest, NullIsReleasedAsNothingAndANullMemoryUsesTheCLibrary) {
  const LrtHooks a = HooksOf<g_a>();
  lrt_memory_set_hooks(memory_, &a);
  // Releasing null calls no hook, so frees stays 0.
  lrt_memory_release(memory_, nullptr);
  EXPECT_EQ(g_a.frees, 0);
  lrt_memory_set_hooks(memory_, nullptr);

  // With a null memory, set_hooks has no effect and allocate, resize and release all go to the C
  // library, so A sees none of the calls.
  lrt_memory_set_hooks(nullptr, &a);
  void* plain = lrt_memory_allocate(nullptr, 8);
  ASSERT_NE(plain, nullptr);
  plain = lrt_memory_resize(nullptr, plain, 16);
  lrt_memory_release(nullptr, plain);
  EXPECT_EQ(g_a.allocations + g_a.resizes + g_a.frees, 0);
}

TEST(LrtMemoryOwner, TheSlotHoldsAMemoryOnlyWhileTheOwnerLives) {
  std::atomic<LrtMemory*> slot{nullptr};
  const LrtHooks a = HooksOf<g_a>();
  {
    // The owner puts a new memory into the slot while it lives and sets the slot back to null when
    // it goes.
    const LrtMemoryOwner owner(&slot);
    ASSERT_NE(slot.load(), nullptr);
    lrt_memory_set_hooks(slot.load(), &a);
    lrt_memory_release(slot.load(), lrt_memory_allocate(slot.load(), 8));
  }
  // Gone with its owner: what comes later is the C library's alone.
  EXPECT_EQ(slot.load(), nullptr);
  // With the slot null again, these calls take the null-memory path and touch no ledger.
  lrt_memory_release(slot.load(), lrt_memory_allocate(slot.load(), 8));
  EXPECT_TRUE(g_a.live.empty());
}

TEST_F(LrtMemoryTest, ThreadsAllocatingWhileTheHooksChangeFreeEveryBlockWithItsMaker) {
  const LrtHooks a = HooksOf<g_a>();
  const LrtHooks b = HooksOf<g_b>();
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      std::vector<void*> held;
      for (int round = 0; round < 4000; ++round) {
        // Every third round makes a zeroed block (2 × 16 = 32 bytes, the plain size), and every
        // fifth round resizes the newest block to 96 bytes; rounds 0, 15 and 30 do both.
        held.push_back(round % 3 == 0 ? lrt_memory_allocate_zeroed(memory_, 2, 16) : lrt_memory_allocate(memory_, 32));
        if (round % 5 == 0) held.back() = lrt_memory_resize(memory_, held.back(), 96);
        // Blocks live across several hook changes before they go.
        if (held.size() > 16) {
          // Released in the order made, so at most 16 blocks are held after each round.
          lrt_memory_release(memory_, held.front());
          held.erase(held.begin());
        }
      }
      // The up to 16 blocks still held are released after the loop.
      for (void* pointer : held) lrt_memory_release(memory_, pointer);
    });
  }
  std::thread switcher([&] {
    const LrtHooks* sets[] = {&a, &b, nullptr};
    // Cycles A, B and none as fast as it can, so the hooks change between any two calls of the
    // workers.
    for (int i = 0; !stop.load(); ++i) lrt_memory_set_hooks(memory_, sets[i % 3]);
  });
  for (std::thread& worker : workers) worker.join();
  // stop is set only after every worker has joined, so the hooks keep changing through the
  // workers' final releases.
  stop = true;
  switcher.join();
  lrt_memory_set_hooks(memory_, nullptr);

  EXPECT_EQ(g_a.strangers, 0);
  EXPECT_EQ(g_b.strangers, 0);
  EXPECT_TRUE(g_a.live.empty()) << g_a.live.size() << " blocks of A never came back";
  EXPECT_TRUE(g_b.live.empty()) << g_b.live.size() << " blocks of B never came back";
  // A resize on the same set counts neither an allocation nor a free, and a move counts an
  // allocation in the new set and a free in the old, so the two counts match only when every block
  // returned to its maker.
  EXPECT_EQ(g_a.frees, g_a.allocations);
  EXPECT_EQ(g_b.frees, g_b.allocations);
}

}  // namespace
