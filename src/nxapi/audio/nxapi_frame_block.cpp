
#include "audio/nxapi_frame_block.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/nxapi_effect.h"
#include "audio/nxapi_frame_buffer.h"
#include "audio/nxapi_inserted_audio.h"
#include "audio/nxapi_resample.h"
#include "audio/nxapi_resample_frame.h"
#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/nxapi_output_mode.h"
#include "loader/nxengine.h"
#include "loader/nxengine_channel.h"
#include "nxapi_process.h"
#include "timing/nxsync.h"

namespace {

// The voice effect of a kind-3 item reshapes the frame at *work + at; the
// work buffer grows when the effect lengthens the frame past its room.
// Without an effect handle (module missing, or it refused the item's
// effect) the frame stays as the engine made it.
int ApplyEffect(NXAPI_DLL* modules, VOICE_INFO* voice, char** work, int* room, int at, int bytes) {
  return nxapi_effect_apply(modules->nxeffect, voice->pEffect, work, room, at, bytes);
}

void MixBackground(VOICE_INFO* voice, VOICE_LIST_ITEM* item, char* frame, int bytes, int want) {
  if (voice->pBackground == nullptr) return;
  if (item->nKind == NX_ITEM_SILENT_TEXT || voice->nBackgroundLevel >= item->nLevel) {
    nxapi_release_background(voice);
    return;
  }
  const int mixed = MergeAudio(voice, frame, bytes, voice->pBufferInfo->nFrameSize, want,
                               &voice->nBackgroundPos, 1);
  NXLOG_D(item->nKind == NX_ITEM_EFFECT_TEXT ? "Ret MergeAudio = %d, %d, %d, %d, %d, %d, %d"
                                             : "MergeAudio = %d, %d, %d, %d, %d, %d, %d",
          mixed, bytes, voice->pBufferInfo->nFrameSize, want, voice->nBackgroundPos,
          voice->nBackgroundSize, voice->nBackgroundSize - voice->nBackgroundPos);
}

// The frame's words go into the request's word table. Files keep no word
// timing.
//
// The words of an effect item follow the effect's output, whatever the
// preset: the player writes the audio word by word from this table, so
// words that covered less than an effect's longer audio would leave its
// end unplayed and the request would never end.
void RecordFrameTiming(VOICE_INFO* voice, const VOICE_LIST_ITEM* item, int engine_bytes, int bytes) {
  if (voice->OutputType == NXAPI_OUTPUT_FILE || voice->pBufferInfo->channel < 0) return;
  const bool effect = item->nKind == NX_ITEM_EFFECT_TEXT;
  if (effect) nxsync_effect_frame(voice, engine_bytes, bytes);
  const SYNC_TABLE* frame = g_Process.Channels[voice->pBufferInfo->channel].pSyncTable;
  if (frame == nullptr || frame->nFirstWord < 0) return;
  if (effect) {
    nxsync_add_effect_words(voice, frame, item->nTextOffset, item->nTextLength);
  } else {
    NXSync_AddSyncTableEx(voice, frame, voice->nWordIndex, item->nTextOffset, item->nTextLength);
  }
}

// Pulls frames into *work (holding *room bytes; the effect may grow it)
// until `want` bytes are gathered or the item's speech ends. Returns the
// bytes gathered, or a negative code.
int GatherFrames(NXAPI_DLL* modules, VOICE_INFO* voice, VOICE_LIST_ITEM* item, char** work, int* room, int want) {
  BUFFER_INFO* info = voice->pBufferInfo;
  int sum = 0;
  while (sum < want && info->channel >= 0) {
    // An engine frame always fits: the room is four blocks, and a block
    // is at least a frame.
    const int r = NXEngine_GetFrame(voice, info->channel, *work + sum, item->nKind == NX_ITEM_SILENT_TEXT);
    if (r < 0) {
      nxapi_release_item_engine(voice, item);
      return nxapi_set_error(&voice->errorInfo, r);
    }
    if (r == 0) {
      nxapi_finish_item_speech(voice, item);
      break;
    }
    const int contributed = nxapi_process_engine_frame(modules, voice, item, work, room, sum, r, want);
    if (contributed < 0) {
      nxapi_release_item_engine(voice, item);
      return nxapi_set_error(&voice->errorInfo, contributed);
    }
    sum += contributed;
  }
  return sum;
}

}  // namespace

int nxapi_process_engine_frame(NXAPI_DLL* modules, VOICE_INFO* voice, VOICE_LIST_ITEM* item, char** work,
                               int* room, int at, int r, int want) {
  int contributed = r;
  if (item->nKind == NX_ITEM_SILENT_TEXT) contributed = 0;
  if (item->nKind == NX_ITEM_EFFECT_TEXT) contributed = ApplyEffect(modules, voice, work, room, at, r);
  if (contributed < 0) return contributed;
  if (contributed > 0) MixBackground(voice, item, *work + at, contributed, want);
  RecordFrameTiming(voice, item, r, contributed);
  return contributed;
}

void nxapi_finish_item_speech(VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  // The last item flushes every mark left, so a mark after the last
  // word is still reached before the request ends.
  if (voice->OutputType != NXAPI_OUTPUT_FILE) NXSync_AddRemainedMarkTable(voice, item->pNext == nullptr);
  nxapi_release_item_engine(voice, item);
}

int nxapi_block_room(const VOICE_INFO* voice, int d) {
  const double ratio = std::max(1.0, voice->dOutputRatio);
  const double room = std::ceil(4.0 * d * ratio) + 6000;
  return room <= INT32_MAX ? static_cast<int>(room) : 0;
}

void nxapi_open_item_effect(VOICE_INFO* voice, const VOICE_LIST_ITEM* item) {
  if (item->nKind != NX_ITEM_EFFECT_TEXT) return;
  nxsync_effect_item_start(voice);
  if (!g_NXAPIDll.nxeffect.bLinked) return;
  // A handle left open by an item that ended early belongs to no one now.
  nxapi_effect_close(g_NXAPIDll.nxeffect, &voice->pEffect);
  voice->pEffect = nxapi_effect_open(g_NXAPIDll.nxeffect, item->nEffectID, voice->audio.audiofmt.nSampling);
  if (voice->pEffect == nullptr) NXLOG_W("Check! Effect Handle NULL!!! (effect %d)", item->nEffectID);
}

void nxapi_release_item_engine(VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  BUFFER_INFO* info = voice->pBufferInfo;
  nxapi_effect_close(g_NXAPIDll.nxeffect, &voice->pEffect);
  if (info->channel >= 0) NXEngine_CloseTTS(info->channel);
  info->channel = -1;
  item->nOpenState = NX_ITEM_CHANNEL_CLOSED;
}

int GetFrame_SynthesizeBlock(NXAPI_DLL* modules, VOICE_INFO* voice, char* out, int offset,
                             int want, int capacity) {
  NXLOG_T("%s(%d) : (%d, %d)", "GetFrame_SynthesizeBlock", voice->OutputType, offset, want);
  if (want <= 0) return 0;
  BUFFER_INFO* info = voice->pBufferInfo;
  VOICE_LIST_ITEM* item = voice->pVoiceList;
  const int block = std::max(info->nUserSize, info->nFrameSize);
  const int block_room = nxapi_block_room(voice, block);
  if (block_room <= 0) return 0;
  int room = std::max(block_room, voice->nBackgroundSize);
  char* work = static_cast<char*>(nx_malloc(static_cast<std::size_t>(room)));
  if (work == nullptr) return 0;

  int g = GatherFrames(modules, voice, item, &work, &room, want);
  if (g < 0) {
    nx_free(work);
    return g;
  }
  if (item->nKind == NX_ITEM_SILENT_TEXT) g = 0;
  if (nxapi_converting(voice)) {
    if (voice->nResamplerSlot < 0) {
      voice->nResamplerSlot = RATEAPI_MULTI_INIT(voice->audio.audiofmt.nSampling, voice->nOutputSampling);
    }
    g = SetFrame_Resampling(voice, &work, g);  // g 0 drains and closes the converter
  }
  int placed = 0;
  if (g > 0 && nxapi_output_held(voice)) {
    // Everything waits for the end of the request: straight to the remainder.
    placed = SaveRemBuffer(voice, work, g) < 0 ? NXAPI_MEMORY_ALLOC_ERROR : g;
  } else if (g > 0) {
    // What does not fit the block (an effect that lengthens speech, a
    // converter that raises the rate) waits in the remainder for the next.
    placed = std::min({g, want, capacity - offset});
    std::memcpy(out + offset, work, static_cast<std::size_t>(placed));
    if (g > placed && SaveRemBuffer(voice, work + placed, g - placed) < 0) placed = NXAPI_MEMORY_ALLOC_ERROR;
  }
  nx_free(work);
  return placed;
}
