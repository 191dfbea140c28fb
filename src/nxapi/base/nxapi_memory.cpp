// The allocation wrappers every SDK allocation goes through, and the setter
// for the host's hooks.

#include "base/nxapi_memory.h"

#include <cstring>

#include "lrt_memory.h"
#include "nxapi/nxapi.h"

NXAPI_MALLOC_FUNC g_fnMalloc = nullptr;
NXAPI_CALLOC_FUNC g_fnCalloc = nullptr;
NXAPI_REALLOC_FUNC g_fnRealloc = nullptr;
NXAPI_FREE_FUNC g_fnFree = nullptr;

namespace {

std::atomic<LrtMemory*> g_memory{nullptr};
const LrtMemoryOwner g_memoryOwner(&g_memory);

LrtMemory* SdkMemory() { return g_memory.load(); }

}  // namespace

// Each wrapper uses only its own hook: a host may replace, say, just the
// allocator and leave the rest to the run-time. A block is resized and
// freed by the hooks that were installed when it was made.
void* nx_malloc(std::size_t size) { return lrt_memory_allocate(SdkMemory(), size); }

void* nx_calloc(std::size_t count, std::size_t size) { return lrt_memory_allocate_zeroed(SdkMemory(), count, size); }

void* nx_realloc(void* pointer, std::size_t size) { return lrt_memory_resize(SdkMemory(), pointer, size); }

void nx_free(void* pointer) { lrt_memory_release(SdkMemory(), pointer); }

char* nx_strdup(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(nx_malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

bool nx_hosts_hooks_installed() {
  return g_fnMalloc != nullptr || g_fnCalloc != nullptr || g_fnRealloc != nullptr || g_fnFree != nullptr;
}

void NXAPI_SetCallback4ExternalMemory(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                                      NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release) {
  // Modules and engines linked before this call keep the hooks they were
  // given; only allocations made from here on see the new ones.
  g_fnMalloc = allocate;
  g_fnCalloc = allocateZeroed;
  g_fnRealloc = resize;
  g_fnFree = release;
  const LrtHooks hooks = {allocate, allocateZeroed, resize, release};
  lrt_memory_set_hooks(SdkMemory(), &hooks);
}
