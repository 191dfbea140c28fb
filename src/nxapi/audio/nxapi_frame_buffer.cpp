// The per-request frame state and its two remainders.

#include "audio/nxapi_frame_buffer.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/voice_info.h"
#include "nxapi/nxapi_errors.h"

namespace {

// The four fields of one remainder, so that both remainders share one
// implementation.
struct RemQueue {
  char*& storage;
  int& size;
  int& offset;
  int& capacity;
};

RemQueue EngineRemainder(BUFFER_INFO* info) {
  return {info->pRemBuffer, info->nRemSize, info->nRemOffset, info->nRemCapacity};
}

RemQueue OutputRemainder(BUFFER_INFO* info) {
  return {info->pOutputRemBuffer, info->nOutputRemSize, info->nOutputRemOffset,
          info->nOutputRemCapacity};
}

// Moves the pending bytes to the start of the storage.
void Compact(const RemQueue& queue) {
  if (queue.offset == 0) return;
  if (queue.size > 0) std::memmove(queue.storage, queue.storage + queue.offset, queue.size);
  queue.offset = 0;
}

// Makes room for `extra` more bytes after the pending ones. Storage grows to
// at least twice its capacity, so n appends cost O(log n) reallocations.
bool Reserve(const RemQueue& queue, int extra) {
  const int64_t needed = static_cast<int64_t>(queue.size) + extra;
  if (needed > INT_MAX) return false;
  if (queue.offset + needed <= queue.capacity) return true;
  if (needed <= queue.capacity) {
    Compact(queue);
    return true;
  }
  int64_t grown = static_cast<int64_t>(queue.capacity) * 2;
  if (grown < needed) grown = needed;
  if (grown > INT_MAX) grown = INT_MAX;
  // Compacting first keeps the pending bytes intact if the resize fails.
  Compact(queue);
  char* resized = static_cast<char*>(nx_realloc(queue.storage, static_cast<std::size_t>(grown)));
  if (resized == nullptr) return false;
  queue.storage = resized;
  queue.capacity = static_cast<int>(grown);
  return true;
}

int Append(const RemQueue& queue, const char* data, int len) {
  if (data == nullptr || len <= 0) return 0;
  if (queue.size == 0) queue.offset = 0;
  if (!Reserve(queue, len)) {
    NXLOG_E("memory alloc error");
    return NXAPI_MEMORY_ALLOC_ERROR;
  }
  std::memcpy(queue.storage + queue.offset + queue.size, data, static_cast<std::size_t>(len));
  queue.size += len;
  return len;
}

// Copies `count` pending bytes out and drops them from the front. Once the
// dead space passes half the storage the rest moves down, so every byte is
// moved at most a bounded number of times.
void Take(const RemQueue& queue, char* destination, int count) {
  std::memcpy(destination, queue.storage + queue.offset, static_cast<std::size_t>(count));
  queue.offset += count;
  queue.size -= count;
  if (queue.size == 0) {
    queue.offset = 0;
  } else if (queue.offset > queue.capacity / 2) {
    Compact(queue);
  }
}

// How many bytes a take of `want` moves, and which of the three cases it
// is (1: everything asked with -1, 2: part, 3: everything by size).
int TakeCount(int want, int size, int* takeCase) {
  if (want == -1) {
    *takeCase = 1;
    return size;
  }
  if (want < size) {
    *takeCase = 2;
    return want;
  }
  *takeCase = 3;
  return size;
}

bool HasFrameState(const VOICE_INFO* voice) {
  return voice != nullptr && voice->pBufferInfo != nullptr;
}

// Shared body of the two takes; `caseSuffix` gives the log suffix of each
// case, the output remainder reporting partial and whole takes alike.
int TakeBlock(VOICE_INFO* voice, const RemQueue& queue, char** dst, int want,
              const char* functionName, const char* const caseSuffix[3]) {
  if (dst == nullptr || *dst == nullptr || want < -1) {
    NXLOG_E("Invalid param");
    return NXAPI_INVALID_PARAM_ERROR;
  }
  NXLOG_D("%s : nUserSize = %d, nRemSize = %d, 0x%x", functionName,
          voice->pBufferInfo->nUserSize, queue.size,
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(queue.storage)));
  if (queue.size <= 0) return 0;
  int takeCase = 0;
  const int count = TakeCount(want, queue.size, &takeCase);
  Take(queue, *dst, count);
  NXLOG_D("%s%s : nRet = %d, RemSize = %d", functionName, caseSuffix[takeCase - 1], count,
          queue.size);
  return count;
}

constexpr const char* kRemCaseSuffix[3] = {"_01", "_02", "_03"};
constexpr const char* kOutputRemCaseSuffix[3] = {"_01", "_02", "_02"};

}  // namespace

BUFFER_INFO* nxapi_buffer_info_new(int userSize) {
  auto* info = static_cast<BUFFER_INFO*>(nx_calloc(1, sizeof(BUFFER_INFO)));
  if (info == nullptr) return nullptr;
  info->channel = -1;
  info->nUserSize = userSize;
  return info;
}

void nxapi_buffer_info_free(BUFFER_INFO* info) {
  if (info == nullptr) return;
  nx_free(info->pRemBuffer);
  nx_free(info->pOutputRemBuffer);
  nx_free(info);
}

int SaveRemBuffer(VOICE_INFO* voice, const char* data, int len) {
  NXLOG_D("%s = %d", "SaveRemBuffer", len);
  if (!HasFrameState(voice)) {
    NXLOG_E("Invalid param");
    return NXAPI_INVALID_PARAM_ERROR;
  }
  const int result = Append(EngineRemainder(voice->pBufferInfo), data, len);
  NXLOG_D("%s() pVoice->pBufferInfo->nRemSize(%d)", "SaveRemBuffer",
          voice->pBufferInfo->nRemSize);
  return result;
}

int GetFrame_RemBlock(VOICE_INFO* voice, char** dst, int want) {
  if (!HasFrameState(voice)) {
    NXLOG_E("Invalid param");
    return NXAPI_INVALID_PARAM_ERROR;
  }
  return TakeBlock(voice, EngineRemainder(voice->pBufferInfo), dst, want, "GetFrame_RemBlock",
                   kRemCaseSuffix);
}

int SaveOutputRemBuffer(VOICE_INFO* voice, const char* data, int len) {
  NXLOG_D("%s = %d", "SaveOutputRemBuffer", len);
  if (!HasFrameState(voice)) {
    NXLOG_E("Invalid param");
    return NXAPI_INVALID_PARAM_ERROR;
  }
  const int result = Append(OutputRemainder(voice->pBufferInfo), data, len);
  NXLOG_D("%s() pVoice->pBufferInfo->nOutputRemSize(%d)", "SaveOutputRemBuffer",
          voice->pBufferInfo->nOutputRemSize);
  return result;
}

int GetOutputFrame_RemBlock(VOICE_INFO* voice, char** dst, int want) {
  if (!HasFrameState(voice)) {
    NXLOG_E("Invalid param");
    return NXAPI_INVALID_PARAM_ERROR;
  }
  return TakeBlock(voice, OutputRemainder(voice->pBufferInfo), dst, want,
                   "GetOutputFrame_RemBlock", kOutputRemCaseSuffix);
}
