// The wrapper the SDK binds: a handle per synthesis on 16-bit PCM, output
// copied into blocks from the caller's allocate hook, the version text.
// Each open or one-shot call is a user of the library of its own, so
// closing one handle never ends another.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "effect_exports.h"
#include "lrt_memory.h"

namespace {

constexpr const char* kVersion = "4.5.0.14";
// Callers pass a buffer of at least this size.
constexpr std::size_t kVersionBufferSize = 100;
// Room the SDK's callers expect past the output's end.
constexpr std::size_t kOutputSlack = 10;

std::atomic<LrtMemory*> g_memory{nullptr};
const LrtMemoryOwner g_memoryOwner(&g_memory);

// The output of the handle's last call, copied into a block of the caller's
// allocator; the output length, or the wrapper's error.
int CopyOutput(const void* output, int32_t length, char** out) {
  auto* block =
      static_cast<char*>(lrt_memory_allocate(g_memory.load(), static_cast<std::size_t>(length) + kOutputSlack));
  if (block == nullptr) return NXEFFECT_PROCESS_ERROR;
  std::memcpy(block, output, static_cast<std::size_t>(length));
  *out = block;
  return length;
}

int ProcessInto(VEAPI_HANDLE* handle, const void* pcm, int32_t length, char** out) {
  int32_t outputLength = 0;
  const void* output = VEAPI_BUFFER(handle, pcm, length, &outputLength);
  if (output == nullptr) return NXEFFECT_PROCESS_ERROR;
  return CopyOutput(output, outputLength, out);
}

bool IsUsableInput(const void* pcm, int32_t length, char** out) {
  return pcm != nullptr && length > 0 && out != nullptr;
}

}  // namespace

void* NXEffect_Open(int32_t preset, int32_t samplingRate) {
  try {
    VEAPI_INIT();
    VEAPI_HANDLE* handle = VEAPI_OPEN(preset, static_cast<float>(samplingRate), VEAPI_ENCODING_PCM16);
    if (handle == nullptr) VEAPI_EXIT();  // no handle holds the user this open added
    return handle;
  } catch (...) {
    return nullptr;
  }
}

int NXEffect_GetBuffer(void* handle, const void* pcm, int32_t length, char** out) {
  if (!IsUsableInput(pcm, length, out)) return NXEFFECT_INPUT_ERROR;
  try {
    return ProcessInto(static_cast<VEAPI_HANDLE*>(handle), pcm, length, out);
  } catch (...) {
    return NXEFFECT_PROCESS_ERROR;
  }
}

int NXEffect_ToEffect(int32_t preset, int32_t samplingRate, const void* pcm, int32_t length, char** out) {
  if (!IsUsableInput(pcm, length, out)) return NXEFFECT_INPUT_ERROR;
  try {
    VEAPI_INIT();
    VEAPI_HANDLE* handle = VEAPI_OPEN(preset, static_cast<float>(samplingRate), VEAPI_ENCODING_PCM16);
    const int result = handle != nullptr ? ProcessInto(handle, pcm, length, out) : NXEFFECT_PROCESS_ERROR;
    if (handle != nullptr) VEAPI_CLOSE(handle);
    VEAPI_EXIT();
    return result;
  } catch (...) {
    return NXEFFECT_PROCESS_ERROR;
  }
}

void NXEffect_Free(void* buffer) {
  try {
    lrt_memory_release(g_memory.load(), buffer);
  } catch (...) {
    // Releasing never throws; nothing to undo.
  }
}

void NXEffect_Close(void* handle) {
  try {
    // Only a handle that was open held a user.
    if (VEAPI_CLOSE(static_cast<VEAPI_HANDLE*>(handle)) == 0) VEAPI_EXIT();
  } catch (...) {
    // Closing never throws; nothing to undo.
  }
}

int NXEffect_GetVersion(char* out) {
  if (out == nullptr) return 0;
  std::memset(out, 0, kVersionBufferSize);
  const int written = std::snprintf(out, kVersionBufferSize, "%s, %s", kVersion, __DATE__);
  if (written < 0) return 0;
  return written < static_cast<int>(kVersionBufferSize) ? written : static_cast<int>(kVersionBufferSize) - 1;
}

void NXEffect_SetExternalMemoryFunc(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocateZeroed,
                                    NXAPI_REALLOC_FUNC resize, NXAPI_FREE_FUNC release) {
  try {
    // Only allocate and free are used; the set is kept whole all the same.
    const LrtHooks hooks = {allocate, allocateZeroed, resize, release};
    lrt_memory_set_hooks(g_memory.load(), &hooks);
  } catch (...) {
    // The hooks stay as they were.
  }
}
