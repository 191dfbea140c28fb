// Every block made here is entered in a table by address, with the hook set
// that made it and its size. The table is split into shards, each with its
// own lock, so that threads allocating at once rarely meet; the installed
// hook set is one atomic pointer, so an allocation never waits for the
// setter.
#include "lrt_memory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

constexpr std::size_t kShardCount = 32;

struct Block {
  const LrtHooks* maker;  // null: the C library
  std::size_t size;       // as asked for, so a block can move to another allocator
};

struct Shard {
  std::mutex lock;
  std::unordered_map<void*, Block> blocks;
};

bool IsEmpty(const LrtHooks& hooks) {
  return hooks.allocate == nullptr && hooks.allocate_zeroed == nullptr && hooks.resize == nullptr &&
         hooks.release == nullptr;
}

bool SameHooks(const LrtHooks& a, const LrtHooks& b) {
  return a.allocate == b.allocate && a.allocate_zeroed == b.allocate_zeroed && a.resize == b.resize &&
         a.release == b.release;
}

}  // namespace

struct LrtMemory {
  // Null while no hooks are installed. Points into `sets`, which only grows,
  // so a block's record stays valid whatever is installed later.
  std::atomic<const LrtHooks*> current{nullptr};
  std::mutex sets_lock;
  std::list<LrtHooks> sets;  // each distinct combination once
  std::array<Shard, kShardCount> shards;
};

namespace {

Shard& ShardOf(LrtMemory& memory, const void* pointer) {
  // Blocks are at least 16-byte aligned, so the low bits carry nothing.
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  return memory.shards[((address >> 4) ^ (address >> 12)) % kShardCount];
}

// Enters or updates a block; false when the table cannot grow.
bool Record(LrtMemory& memory, void* pointer, Block block) {
  Shard& shard = ShardOf(memory, pointer);
  try {
    std::lock_guard<std::mutex> hold(shard.lock);
    shard.blocks.insert_or_assign(pointer, block);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The record of a block; false for an address this memory never made.
bool Find(LrtMemory& memory, void* pointer, Block* block) {
  Shard& shard = ShardOf(memory, pointer);
  std::lock_guard<std::mutex> hold(shard.lock);
  const auto found = shard.blocks.find(pointer);
  if (found == shard.blocks.end()) return false;
  *block = found->second;
  return true;
}

// Removes a block's record and returns its maker (null when unknown).
const LrtHooks* Forget(LrtMemory& memory, void* pointer) {
  Shard& shard = ShardOf(memory, pointer);
  std::lock_guard<std::mutex> hold(shard.lock);
  const auto found = shard.blocks.find(pointer);
  if (found == shard.blocks.end()) return nullptr;
  const LrtHooks* maker = found->second.maker;
  shard.blocks.erase(found);
  return maker;
}

void* AllocateWith(const LrtHooks* set, std::size_t size) {
  return set != nullptr && set->allocate != nullptr ? set->allocate(size) : std::malloc(size);
}

void* ResizeWith(const LrtHooks* set, void* pointer, std::size_t size) {
  return set != nullptr && set->resize != nullptr ? set->resize(pointer, size) : std::realloc(pointer, size);
}

void ReleaseWith(const LrtHooks* set, void* pointer) {
  if (set != nullptr && set->release != nullptr) {
    set->release(pointer);
  } else {
    std::free(pointer);
  }
}

// A block just made is entered; if it cannot be, it goes back at once and
// the caller sees an ordinary allocation failure.
void* Adopt(LrtMemory& memory, void* pointer, Block block) {
  if (pointer == nullptr || Record(memory, pointer, block)) return pointer;
  ReleaseWith(block.maker, pointer);
  return nullptr;
}

// Resizing with the functions that made the block.
void* ResizeInPlace(LrtMemory& memory, void* pointer, Block block, std::size_t size) {
  void* resized = ResizeWith(block.maker, pointer, size);
  // Null with a size leaves the block as it was; null for size zero means
  // the block was freed.
  if (resized == nullptr) {
    if (size == 0) Forget(memory, pointer);
    return nullptr;
  }
  if (resized != pointer) Forget(memory, pointer);
  // The resized block is already the caller's; should the table fail to
  // take it (the process is out of memory), freeing it falls to the C
  // library.
  Record(memory, resized, {block.maker, size});
  return resized;
}

// Other hooks are installed than made the block: it moves to them, and the
// old block goes back to its maker. On failure the old block is untouched.
void* Move(LrtMemory& memory, void* pointer, Block block, const LrtHooks* installed, std::size_t size) {
  if (size == 0) {
    Forget(memory, pointer);
    ReleaseWith(block.maker, pointer);
    return nullptr;
  }
  void* moved = Adopt(memory, AllocateWith(installed, size), {installed, size});
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, pointer, std::min(block.size, size));
  Forget(memory, pointer);
  ReleaseWith(block.maker, pointer);
  return moved;
}

}  // namespace

LrtMemory* lrt_memory_new(void) { return new (std::nothrow) LrtMemory(); }

void lrt_memory_delete(LrtMemory* memory) { delete memory; }

void lrt_memory_set_hooks(LrtMemory* memory, const LrtHooks* hooks) {
  if (memory == nullptr) return;
  if (hooks == nullptr || IsEmpty(*hooks)) {
    memory->current.store(nullptr);
    return;
  }
  std::lock_guard<std::mutex> hold(memory->sets_lock);
  for (const LrtHooks& known : memory->sets) {
    if (SameHooks(known, *hooks)) {
      memory->current.store(&known);
      return;
    }
  }
  try {
    memory->sets.push_back(*hooks);
    memory->current.store(&memory->sets.back());
  } catch (const std::bad_alloc&) {
    // Without room for the set the library keeps the C library's functions
    // rather than hooks it could not match to their blocks.
    memory->current.store(nullptr);
  }
}

void* lrt_memory_allocate(LrtMemory* memory, std::size_t size) {
  if (memory == nullptr) return std::malloc(size);
  const LrtHooks* set = memory->current.load();
  return Adopt(*memory, AllocateWith(set, size), {set, size});
}

void* lrt_memory_allocate_zeroed(LrtMemory* memory, std::size_t count, std::size_t size) {
  if (memory == nullptr) return std::calloc(count, size);
  const LrtHooks* set = memory->current.load();
  void* pointer =
      set != nullptr && set->allocate_zeroed != nullptr ? set->allocate_zeroed(count, size) : std::calloc(count, size);
  // A product that overflows was refused above, so it is never recorded.
  return Adopt(*memory, pointer, {set, count * size});
}

void* lrt_memory_resize(LrtMemory* memory, void* pointer, std::size_t size) {
  if (memory == nullptr) return std::realloc(pointer, size);
  const LrtHooks* installed = memory->current.load();
  // A null block is a new one, made by the resize function installed now.
  if (pointer == nullptr) {
    return Adopt(*memory, ResizeWith(installed, nullptr, size), {installed, size});
  }
  Block block;
  if (!Find(*memory, pointer, &block)) return std::realloc(pointer, size);
  if (block.maker == installed) return ResizeInPlace(*memory, pointer, block, size);
  return Move(*memory, pointer, block, installed, size);
}

void lrt_memory_release(LrtMemory* memory, void* pointer) {
  if (pointer == nullptr) return;
  ReleaseWith(memory != nullptr ? Forget(*memory, pointer) : nullptr, pointer);
}
