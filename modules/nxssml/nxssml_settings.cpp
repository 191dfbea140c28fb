#include "nxssml_settings.h"

#include <cstdlib>
#include <mutex>

namespace nxssml {
namespace {

std::mutex g_settingsLock;
Converter g_converter;
StructurePauses g_pauses;
NXAPI_CALLOC_FUNC g_calloc = nullptr;
NXAPI_FREE_FUNC g_free = nullptr;

}  // namespace

void SetConverterPlain(NXCONV_UTF8TOMCS_FUNC plain) {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  g_converter.utf8tomcs = plain;
}

void SetConverterWithMap(NXCONV_UTF8TOMCS4SYNC_FUNC withMap) {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  g_converter.utf8tomcs4sync = withMap;
}

Converter CurrentConverter() {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  return g_converter;
}

void SetStructurePauses(StructurePauses pauses) {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  g_pauses = pauses;
}

StructurePauses CurrentStructurePauses() {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  return g_pauses;
}

void SetMemoryHooks(NXAPI_MALLOC_FUNC, NXAPI_CALLOC_FUNC allocate_zeroed, NXAPI_REALLOC_FUNC,
                    NXAPI_FREE_FUNC release) {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  // Both or neither: memory from one allocator must go back to it.
  const bool both = allocate_zeroed != nullptr && release != nullptr;
  g_calloc = both ? allocate_zeroed : nullptr;
  g_free = both ? release : nullptr;
}

void* AllocateZeroed(std::size_t count, std::size_t size) {
  NXAPI_CALLOC_FUNC hook;
  {
    std::lock_guard<std::mutex> hold(g_settingsLock);
    hook = g_calloc;
  }
  return hook != nullptr ? hook(count, size) : std::calloc(count, size);
}

void Release(void* pointer) {
  NXAPI_FREE_FUNC hook;
  {
    std::lock_guard<std::mutex> hold(g_settingsLock);
    hook = g_free;
  }
  if (hook != nullptr) hook(pointer);
  else std::free(pointer);
}

}  // namespace nxssml
