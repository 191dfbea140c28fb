// The table of hooked blocks is split into shards, each with its own lock,
// so that threads allocating at once rarely meet; the current hook set is
// one atomic pointer, so an allocation never waits for the setter.
#include "lrt_memory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

constexpr std::size_t kShardCount = 32;

struct Shard {
  std::mutex lock;
  std::unordered_map<void*, const LrtHooks*> blocks;  // address -> the set that made it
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
  // Hooked blocks alive; while zero a release needs no table look-up.
  std::atomic<std::size_t> recorded{0};
  std::array<Shard, kShardCount> shards;
};

namespace {

Shard& ShardOf(LrtMemory& memory, const void* pointer) {
  // Blocks are at least 16-byte aligned, so the low bits carry nothing.
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  return memory.shards[((address >> 4) ^ (address >> 12)) % kShardCount];
}

// Enters a new block; false when the table cannot grow.
bool Record(LrtMemory& memory, void* pointer, const LrtHooks* set) {
  Shard& shard = ShardOf(memory, pointer);
  try {
    std::lock_guard<std::mutex> hold(shard.lock);
    shard.blocks.insert_or_assign(pointer, set);
  } catch (const std::bad_alloc&) {
    return false;
  }
  memory.recorded.fetch_add(1);
  return true;
}

// The set that made `pointer`, or null for the C library's blocks.
const LrtHooks* Find(LrtMemory& memory, void* pointer) {
  if (memory.recorded.load() == 0) return nullptr;
  Shard& shard = ShardOf(memory, pointer);
  std::lock_guard<std::mutex> hold(shard.lock);
  const auto found = shard.blocks.find(pointer);
  return found != shard.blocks.end() ? found->second : nullptr;
}

// Removes a block's record and returns its set (null when it had none).
const LrtHooks* Forget(LrtMemory& memory, void* pointer) {
  if (memory.recorded.load() == 0) return nullptr;
  Shard& shard = ShardOf(memory, pointer);
  const LrtHooks* set = nullptr;
  {
    std::lock_guard<std::mutex> hold(shard.lock);
    const auto found = shard.blocks.find(pointer);
    if (found == shard.blocks.end()) return nullptr;
    set = found->second;
    shard.blocks.erase(found);
  }
  memory.recorded.fetch_sub(1);
  return set;
}

void ReleaseWith(const LrtHooks* set, void* pointer) {
  if (set != nullptr && set->release != nullptr) {
    set->release(pointer);
  } else {
    std::free(pointer);
  }
}

// A block just made under `set` is entered; if it cannot be, it goes back at
// once and the caller sees an ordinary allocation failure.
void* Adopt(LrtMemory& memory, void* pointer, const LrtHooks* set) {
  if (pointer == nullptr || set == nullptr || Record(memory, pointer, set)) return pointer;
  ReleaseWith(set, pointer);
  return nullptr;
}

}  // namespace

LrtMemory* lrt_memory_new(void) { return new (std::nothrow) LrtMemory(); }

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
  void* pointer = set != nullptr && set->allocate != nullptr ? set->allocate(size) : std::malloc(size);
  return Adopt(*memory, pointer, set);
}

void* lrt_memory_allocate_zeroed(LrtMemory* memory, std::size_t count, std::size_t size) {
  if (memory == nullptr) return std::calloc(count, size);
  const LrtHooks* set = memory->current.load();
  void* pointer =
      set != nullptr && set->allocate_zeroed != nullptr ? set->allocate_zeroed(count, size) : std::calloc(count, size);
  return Adopt(*memory, pointer, set);
}

void* lrt_memory_resize(LrtMemory* memory, void* pointer, std::size_t size) {
  if (memory == nullptr) return std::realloc(pointer, size);
  // A null block is a new one, made by the resize function now installed.
  const LrtHooks* set = pointer != nullptr ? Find(*memory, pointer) : memory->current.load();
  void* resized = set != nullptr && set->resize != nullptr ? set->resize(pointer, size) : std::realloc(pointer, size);
  if (pointer == nullptr) return Adopt(*memory, resized, set);
  // Null with a size leaves the block where it was; null for size zero
  // means the block was freed.
  if (resized == nullptr && size != 0) return nullptr;
  if (resized != pointer && set != nullptr) {
    Forget(*memory, pointer);
    // The moved block is already the caller's; should the table fail to
    // take it, it is still returned, and freeing it falls to the C library.
    if (resized != nullptr) Record(*memory, resized, set);
  }
  return resized;
}

void lrt_memory_release(LrtMemory* memory, void* pointer) {
  if (pointer == nullptr) return;
  ReleaseWith(memory != nullptr ? Forget(*memory, pointer) : nullptr, pointer);
}
