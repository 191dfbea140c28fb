// The allocation wrappers every SDK allocation goes through, and the setter
// for the host's hooks.

#include "base/nxapi_memory.h"

#include <cstdlib>
#include <cstring>

#include "nxapi/nxapi.h"

NXAPI_MALLOC_FUNC g_fnMalloc = nullptr;
NXAPI_CALLOC_FUNC g_fnCalloc = nullptr;
NXAPI_REALLOC_FUNC g_fnRealloc = nullptr;
NXAPI_FREE_FUNC g_fnFree = nullptr;

// Each wrapper checks only its own hook: a host may replace, say, just the
// allocator and leave the rest to the run-time.
void* nx_malloc(std::size_t size) {
  return g_fnMalloc != nullptr ? g_fnMalloc(size) : std::malloc(size);
}

void* nx_calloc(std::size_t count, std::size_t size) {
  return g_fnCalloc != nullptr ? g_fnCalloc(count, size) : std::calloc(count, size);
}

void* nx_realloc(void* pointer, std::size_t size) {
  return g_fnRealloc != nullptr ? g_fnRealloc(pointer, size) : std::realloc(pointer, size);
}

void nx_free(void* pointer) {
  if (g_fnFree != nullptr) {
    g_fnFree(pointer);
  } else {
    std::free(pointer);
  }
}

char* nx_strdup(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(nx_malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

void NXAPI_SetCallback4ExternalMemory(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                                      NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release) {
  // Modules and engines linked before this call keep the hooks they were
  // given; only allocations made from here on see the new ones.
  g_fnMalloc = allocate;
  g_fnCalloc = allocateZeroed;
  g_fnRealloc = resize;
  g_fnFree = release;
}
