// Pull-side frame assembly.

#include "audio/nxapi_frame_fixed_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "audio/nxapi_frame_block.h"
#include "audio/nxapi_frame_buffer.h"
#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "loader/nxengine_channel.h"
#include "request/nxapi_voice_list.h"

namespace {

// An effect may lengthen a frame; three frames of room cover the ones
// this library knows, and the background clip is mixed in one piece.
int WorkRoom(const VOICE_INFO* voice) {
  const int64_t frames = 3 * static_cast<int64_t>(std::max(voice->pBufferInfo->nFrameSize, 1));
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(frames, voice->nBackgroundSize), INT32_MAX));
}

// Makes room for `needed` bytes at the caller's buffer; false when the
// memory cannot be had (the buffer is left as it was).
bool Fit(char** buffer, int* capacity, int64_t needed) {
  if (needed <= *capacity) return true;
  if (needed > INT32_MAX) return false;
  char* grown = static_cast<char*>(nx_realloc(*buffer, static_cast<std::size_t>(needed)));
  if (grown == nullptr) return false;
  *buffer = grown;
  *capacity = static_cast<int>(needed);
  return true;
}

int MemoryError(VOICE_INFO* voice) {
  NXLOG_E("memory alloc error");
  return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
}

}  // namespace

int GetFrame_FixedBlock(NXAPI_DLL* modules, VOICE_INFO* voice, char** buffer, int* capacity, int offset) {
  BUFFER_INFO* info = voice->pBufferInfo;
  VOICE_LIST_ITEM* item = voice->pVoiceList;
  // The caller's buffer serves as the work buffer when it has the room,
  // which saves a copy of every frame; an effect that lengthens a frame
  // grows whichever buffer is working.
  const int room = WorkRoom(voice);
  const bool in_place = *capacity - offset >= room;
  char* own = nullptr;
  int own_room = room;
  if (!in_place && (own = static_cast<char*>(nx_malloc(static_cast<std::size_t>(room)))) == nullptr) {
    return MemoryError(voice);
  }
  char** work = in_place ? buffer : &own;
  int* work_room = in_place ? capacity : &own_room;
  const int at = in_place ? offset : 0;
  const bool discarded = item->nKind == NX_ITEM_SILENT_TEXT;
  int produced = 0;
  int frames = 0;
  while (info->channel >= 0) {
    const int r = NXEngine_GetFrame(voice, info->channel, *work + at, discarded);
    NXLOG_D("NXEngine_GetFrame = %d, %d, %d, %d", r, info->channel, info->nFrameSize, offset);
    if (r == 0) {
      nxapi_finish_item_speech(voice, item);
      break;
    }
    produced = r < 0 ? r : nxapi_process_engine_frame(modules, voice, item, work, work_room, at, r, info->nUserSize);
    if (produced < 0) {
      nxapi_release_item_engine(voice, item);
      nx_free(own);
      return nxapi_set_error(&voice->errorInfo, produced);
    }
    ++frames;
    if (!discarded) break;
  }
  NXLOG_D("NXEngine_GetFrame_2 = %d, %d, %d", produced, frames, offset);
  if (in_place) return produced;
  if (produced > 0) {
    if (!Fit(buffer, capacity, static_cast<int64_t>(offset) + produced)) {
      nx_free(own);
      return MemoryError(voice);
    }
    std::memcpy(*buffer + offset, own, static_cast<std::size_t>(produced));
  }
  nx_free(own);
  return produced;
}
