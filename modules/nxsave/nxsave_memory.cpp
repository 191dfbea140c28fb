/*
 * Routes every buffer handed to the caller through one module-wide allocator reached by an atomic
 * pointer, so NXSave_Free releases with the same hooks that allocated. Installing hooks passes on
 * only the allocate and free functions. Handing out a result allocates once, copies the bytes and
 * returns their count.
 */
#include "nxsave_memory.h"

#include <cstring>

#include "lrt_memory.h"
#include "nxapi/nxapi_platform.h"
#include "nxsave_contract.h"

namespace {

std::atomic<LrtMemory*> g_memory{nullptr};
const LrtMemoryOwner g_memoryOwner(&g_memory);

LrtMemory* SaveMemory() { return g_memory.load(); }

}  // namespace

void nxsave_memory_set_hooks(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed, NXAPI_REALLOC_FUNC resize,
                             NXAPI_FREE_FUNC release) {
  // Every buffer is built whole in working memory and copied out once, so
  // the zeroing and resizing hooks are never needed.
  const LrtHooks hooks = {allocate, nullptr, nullptr, release};
  (void)allocateZeroed;
  (void)resize;
  lrt_memory_set_hooks(SaveMemory(), &hooks);
}

void* nxsave_memory_allocate(size_t size) {
  if (size == 0) size = 1;
  return lrt_memory_allocate(SaveMemory(), size);
}

void nxsave_memory_release(void* pointer) { lrt_memory_release(SaveMemory(), pointer); }

int nxsave_memory_hand_out(const void* bytes, int64_t count, char** out) {
  // Nothing is allocated for an empty result, so the caller gets a null buffer and has nothing to
  // free.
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

NXAPI_EXPORT void NXSave_SetExternalMemoryFunc(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                                               NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release) {
  nxsave_memory_set_hooks(allocate, allocateZeroed, resize, release);
}

// Buffers from the read functions come from nxsave_memory_allocate and go back through the same
// memory here.
NXAPI_EXPORT void NXSave_Free(void* audio) { nxsave_memory_release(audio); }
