/*
 * Holds the process-wide parser settings behind one mutex; each getter returns a copy, so a parse
 * works on one consistent snapshot even while another thread changes them. Result memory goes
 * through one run-time allocator object, which SetMemoryHooks reconfigures and which
 * AllocateZeroed and Release both use.
 */
#include "nxssml_settings.h"

#include <mutex>

#include "lrt_memory.h"

namespace nxssml {
namespace {

std::mutex g_settingsLock;
Converter g_converter;
StructurePauses g_pauses;
AbortCheck g_abort;

std::atomic<LrtMemory*> g_memory{nullptr};
const LrtMemoryOwner g_memoryOwner(&g_memory);

LrtMemory* ParserMemory() { return g_memory.load(); }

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

void SetAbortCheck(AbortCheck abort) {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  g_abort = abort;
}

AbortCheck CurrentAbortCheck() {
  std::lock_guard<std::mutex> hold(g_settingsLock);
  return g_abort;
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
  // Results are only ever made zeroed, so the zeroing and freeing hooks are
  // all the parser takes, both or neither.
  const bool both = allocate_zeroed != nullptr && release != nullptr;
  const LrtHooks hooks = {nullptr, allocate_zeroed, nullptr, release};
  // Passing null when either hook is missing keeps the run-time's own allocator, so a caller's
  // allocate function is never paired with a different free.
  lrt_memory_set_hooks(ParserMemory(), both ? &hooks : nullptr);
}

void* AllocateZeroed(std::size_t count, std::size_t size) {
  return lrt_memory_allocate_zeroed(ParserMemory(), count, size);
}

// Memory from AllocateZeroed is freed through the same allocator object, so the records must be
// released here and not with the caller's own free.
void Release(void* pointer) { lrt_memory_release(ParserMemory(), pointer); }

}  // namespace nxssml
