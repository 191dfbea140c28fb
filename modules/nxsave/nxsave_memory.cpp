#include "nxsave_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "nxapi/nxapi_platform.h"
#include "nxsave_contract.h"

namespace {

// Atomics rather than a lock: the hooks are set once after linking and read
// on every allocation from any thread.
std::atomic<NXAPI_MALLOC_FUNC> g_allocate{nullptr};
std::atomic<NXAPI_FREE_FUNC> g_release{nullptr};

}  // namespace

void nxsave_memory_set_hooks(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                             NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release) {
  // Every buffer is built whole in working memory and copied out once, so
  // the zeroing and resizing hooks are never needed.
  (void)allocateZeroed;
  (void)resize;
  g_allocate.store(allocate);
  g_release.store(release);
}

void* nxsave_memory_allocate(size_t size) {
  if (size == 0) size = 1;
  NXAPI_MALLOC_FUNC allocate = g_allocate.load();
  return allocate != nullptr ? allocate(size) : std::malloc(size);
}

void nxsave_memory_release(void* pointer) {
  if (pointer == nullptr) return;
  NXAPI_FREE_FUNC release = g_release.load();
  if (release != nullptr) {
    release(pointer);
  } else {
    std::free(pointer);
  }
}

int nxsave_memory_hand_out(const void* bytes, int64_t count, char** out) {
  if (count == 0) {
    *out = nullptr;
    return 0;
  }
  void* buffer = nxsave_memory_allocate(static_cast<size_t>(count));
  if (buffer == nullptr) return NXSAVE_ERROR_MEMORY;
  std::memcpy(buffer, bytes, static_cast<size_t>(count));
  *out = static_cast<char*>(buffer);
  return static_cast<int>(count);
}

NXAPI_EXPORT void NXSave_SetExternalMemoryFunc(NXAPI_MALLOC_FUNC allocate,
                                               NXAPI_CALLOC_FUNC allocateZeroed,
                                               NXAPI_REALLOC_FUNC resize,
                                               NXAPI_FREE_FUNC release) {
  nxsave_memory_set_hooks(allocate, allocateZeroed, resize, release);
}

NXAPI_EXPORT void NXSave_Free(void* audio) { nxsave_memory_release(audio); }
