// One synthesis step: at most one block of output from the head item of
// the voice list.
#include "synth/nxapi_synthesize_step.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/nxapi_frame_block.h"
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
#include "output/nxapi_buffer_pump.h"
#include "output/nxapi_device_output.h"
#include "output/nxapi_output_flush.h"
#include "request/nxapi_voice_list.h"
#include "synth/nxapi_synth_state.h"
#include "synth/nxapi_synthesize.h"
#include "timing/nxsync.h"

namespace {

// The block size: the caller's, else the engine's frame size.
int BlockSize(const VOICE_INFO* voice) {
  // For example, nUserSize 0 with nFrameSize 320 gives 320-byte blocks; any positive nUserSize
  // wins.
  const BUFFER_INFO* info = voice->pBufferInfo;
  return info->nUserSize > 0 ? info->nUserSize : info->nFrameSize;
}

void StopAndDropItems(SYNTH_THREAD_INFO* thread, VOICE_INFO* voice) {
  // Asks the thread to stop, releases the head item's engine only when a channel is open, then
  // empties the list, so Synthesize finds no item afterwards.
  nxapi_request_thread_stop(thread);
  if (voice->pBufferInfo->channel >= 0) nxapi_release_item_engine(voice, voice->pVoiceList);
  nxapi_clear_voice_list(voice);
}

// One complete block leaves by the output rule of the handle.
int OutputBlock(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice, const char* block, int len) {
  // A zero or negative length sends nothing and counts as success.
  if (len <= 0) return 0;
  // While output is held, the block is appended to the remainder instead of leaving; a failed save
  // becomes the allocation error.
  if (nxapi_output_held(voice)) return SaveRemBuffer(voice, block, len) < 0 ? NXAPI_MEMORY_ALLOC_ERROR : 0;
  if (voice->OutputType == NXAPI_OUTPUT_BUFFER) {
    nxapi_buffer_pump(voice, block, len, NXAPI_PUMP_BLOCK);
    return 0;
  }
  // Device output returns the queueing result unchanged.
  return nxapi_device_queue_block(thread, modules, voice, block, len);
}

}  // namespace

int nxapi_open_text_item(SYNTH_THREAD_INFO* thread, VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  // The engine slot is resolved per item from its speaker and type and the handle's sampling rate,
  // so items of one request can use different engines.
  const int slot = NXEngine_GetEngineIDExt(item->szSpeaker, item->szType, voice->audio.audiofmt.nSampling);
  if (slot < 0) {
    StopAndDropItems(thread, voice);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_ID_OR_THREAD_ERROR);
  }
  const bool first = voice->nSegmentIndex == 0;
  const bool last = voice->nSegmentIndex == voice->nSegmentCount - 1;
  const int start_pause = first ? voice->nStartPause : 0;
  // For three segments: index 0 gets nStartPause at its start and nSegmentPause at its end, index
  // 1 gets 0 and nSegmentPause, and index 2 gets 0 and nEndPause. A negative nSegmentPause counts
  // as 0.
  const int end_pause = last ? voice->nEndPause : std::max(voice->nSegmentPause, 0);
  NXLOG_I("[%d] - %d, %d, %d, %d, %d", voice->nSegmentIndex, voice->nSegmentCount, voice->nStartPause,
          voice->nEndPause, voice->nSegmentPause, 0);
  const int channel = NXEngine_OpenTTS(slot, item->pText, voice->nPitch, voice->nSpeed, voice->nVolume,
                                       voice->nPause, item->nDictIdx, voice->nTextType, item->nConfigIdx,
                                       start_pause, end_pause);
  if (channel < 0) {
    NXLOG_E("Open TTS error [%s][%s][%d] : %d", item->szSpeaker, item->szType, slot, channel);
    // Running out of channels clears the list and maps to NXAPI_OVER_CHANNEL_ERROR. Any other
    // engine error asks the thread to stop, marks the channel as not open and is recorded under
    // the engine's own code.
    if (channel == NXENGINE_OVER_CHANNEL_ERROR) {
      nxapi_clear_voice_list(voice);
      return nxapi_set_error(&voice->errorInfo, NXAPI_OVER_CHANNEL_ERROR);
    }
    nxapi_request_thread_stop(thread);
    voice->pBufferInfo->channel = -1;
    return nxapi_set_error(&voice->errorInfo, channel);
  }
  voice->pBufferInfo->channel = channel;
  // The frame size comes from the opened channel, which BlockSize uses when no user size is set.
  voice->pBufferInfo->nFrameSize = NXEngine_GetFrameSize(channel);
  // Later steps on this item skip the open and only read blocks.
  item->nOpenState = NX_ITEM_CHANNEL_OPEN;
  nxapi_open_item_effect(voice, item);
  return 0;
}

namespace {

// The item's speech has run out: the next item, or the end of the request.
int FinishTextItem(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice, char* work, int len) {
  VOICE_LIST_ITEM* item = voice->pVoiceList;
  // With more items to come, the partial block is kept in the remainder, so the next item's first
  // block starts with it and block boundaries run on across items.
  if (item->pNext != nullptr) {
    if (len > 0 && SaveRemBuffer(voice, work, len) < 0) return NXAPI_MEMORY_ALLOC_ERROR;
    DeleteVoiceFromVoiceList(voice);
    ++voice->nSegmentIndex;
    // The background is released when its level is at least the next item's level. For example,
    // background level 2 with a next level of 1 releases it, but a next level of 3 keeps it.
    if (voice->pBackground != nullptr && voice->nBackgroundLevel >= voice->pVoiceList->nLevel) {
      nxapi_release_background(voice);
    }
    return len;
  }
  // For the last item, both the item and any background are dropped before the tail goes out.
  DeleteVoiceFromVoiceList(voice);
  nxapi_release_background(voice);
  if (!nxapi_output_held(voice)) {
    const int out = OutputBlock(thread, modules, voice, work, len);
    if (out < 0) return out;
    // Buffer output gets its end notice after the short final block.
    if (voice->OutputType == NXAPI_OUTPUT_BUFFER) nxapi_buffer_pump(voice, nullptr, 0, NXAPI_PUMP_END);
    return len;
  }
  // Held output saves the tail and then flushes the whole remainder at once.
  if (len > 0 && SaveRemBuffer(voice, work, len) < 0) return NXAPI_MEMORY_ALLOC_ERROR;
  const int flushed = nxapi_flush_remainder(voice);
  return flushed < 0 ? flushed : len;
}

int TextStep(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  if (item->nOpenState == NX_ITEM_NOT_OPENED) {
    if (const int opened = nxapi_open_text_item(thread, voice, item); opened != 0) return opened;
  }
  const int d = BlockSize(voice);
  // nxapi_block_room sizes the work buffer for a d-byte block; a room of 0 is reported as an
  // allocation failure, the same as a failed allocation.
  const int room = nxapi_block_room(voice, d);
  char* work = room > 0 ? static_cast<char*>(nx_malloc(static_cast<std::size_t>(room))) : nullptr;
  if (work == nullptr) {
    NXLOG_E("memory alloc error");
    return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
  }
  int f = 0;
  // Leftover remainder goes first. GetFrame_RemBlock puts f bytes at the start of `work` and may
  // replace the buffer, which is why it gets its address.
  if (!nxapi_output_held(voice) && voice->pBufferInfo->nRemSize > 0) {
    f = GetFrame_RemBlock(voice, &work, d);
  }
  // For example, with d = 320 and f = 100 the engine is asked for at most 220 more bytes.
  const int produced = GetFrame_SynthesizeBlock(modules, voice, work, f, d - f, room);
  // The result is an error, the bytes sent (d), the bytes kept, or what FinishTextItem returns.
  int result;
  if (produced < 0) {
    StopAndDropItems(thread, voice);
    result = nxapi_set_error(&voice->errorInfo, produced);
  } else if (f + produced >= d || (produced > 0 && nxapi_output_held(voice))) {
    // In file or unblocked mode the block went to the remainder already.
    result = nxapi_output_held(voice) ? produced : (OutputBlock(thread, modules, voice, work, d) < 0 ? NXAPI_DLL_NXPLAY_NOT_LINKING : d);
  } else if (produced > 0) {
    // A short block waits in the remainder. For example, d = 320, f = 100 and 150 produced saves
    // 250 bytes and returns 250, and the next step takes those bytes first.
    result = SaveRemBuffer(voice, work, f + produced) < 0 ? NXAPI_MEMORY_ALLOC_ERROR : f + produced;
  } else {
    // The engine gave nothing, so the f bytes from the remainder are this item's tail.
    result = FinishTextItem(thread, modules, voice, work, f);
  }
  // `work` is freed on every path, errors included.
  nx_free(work);
  return result;
}

}  // namespace

int nxapi_fetch_inserted_item(VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  char* audio = nullptr;
  int n = 0;
  if (item->nKind == NX_ITEM_AUDIO_FILE) {
    // An audio-file item without a path logs and adds nothing, yet it is still marked as fetched.
    if (item->pText == nullptr || item->pText[0] == '\0') {
      NXLOG_E("Error! No audio file");
    } else {
      n = nxapi_fetch_audio_file(item->pText, 0, &audio);
      NXLOG_D("Audio File : (%d), %s", n, item->pText);
    }
  } else {
    n = nxapi_fetch_prompt(item->nKind, item->pText, item->szSpeaker, item->szType, item->szLang,
                           item->szVersion, &audio);
  }
  // The frame size is set only if no engine channel set one, so blocks can still be cut when the
  // request holds only inserted audio.
  if (voice->pBufferInfo->nFrameSize == 0) voice->pBufferInfo->nFrameSize = NXAPI_INSERTED_AUDIO_FRAME_SIZE;
  if (n > 0 && audio != nullptr) {
    // Volume is scaled before conversion. The sync entry records the pre-conversion length n at
    // the item's text offset, and it is skipped for file output.
    nxapi_scale_volume(audio, n, nxapi_inserted_volume(voice->pEngine, item->nVolume));
    if (voice->OutputType != NXAPI_OUTPUT_FILE) nxsync_add_inserted_audio(voice, n, item->nTextOffset);
    // When converting, both the resampled audio and the converter's drained tail (a call with no
    // input) go to the remainder, so the converter holds no samples from this item.
    if (nxapi_converting(voice)) {
      n = SetFrame_Resampling(voice, &audio, n);
      if (n > 0) SaveRemBuffer(voice, audio, n);
      char* tail = nullptr;
      const int drained = SetFrame_Resampling(voice, &tail, 0);
      if (drained > 0 && tail != nullptr) SaveRemBuffer(voice, tail, drained);
      nx_free(tail);
    } else {
      SaveRemBuffer(voice, audio, n);
    }
  }
  nx_free(audio);
  // The function returns 0 even when nothing could be fetched.
  item->nOpenState = NX_ITEM_CHANNEL_CLOSED;  // fetched
  return 0;
}

namespace {

// The last item has nothing more to add: its remainder goes out a block a
// step (all at once where output is held), and once it is empty the item
// goes and buffer output hears the end of the request.
int DrainLastItem(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice) {
  BUFFER_INFO* info = voice->pBufferInfo;
  if (nxapi_output_held(voice)) {
    DeleteVoiceFromVoiceList(voice);
    const int flushed = nxapi_flush_remainder(voice);
    return flushed < 0 ? flushed : 0;
  }
  // For example, with both sizes 0 and 900 bytes left, one block takes all 900 bytes.
  const int d = info->nUserSize > 0 ? info->nUserSize : info->nFrameSize > 0 ? info->nFrameSize : info->nRemSize;
  // max(d, 1) keeps the allocation non-empty when d is 0.
  char* block = static_cast<char*>(nx_malloc(static_cast<std::size_t>(std::max(d, 1))));
  if (block == nullptr) return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
  const int taken = info->nRemSize > 0 ? GetFrame_RemBlock(voice, &block, d) : 0;
  const int out = OutputBlock(thread, modules, voice, block, taken);
  nx_free(block);
  if (out < 0) return out;
  // With d = 320 and 700 bytes left, the steps send 320, 320 and then 60. The short block ends the
  // item. With exactly 640 bytes, the second step empties the remainder and ends it.
  if (taken < d || info->nRemSize == 0) {
    DeleteVoiceFromVoiceList(voice);
    if (voice->OutputType == NXAPI_OUTPUT_BUFFER) nxapi_buffer_pump(voice, nullptr, 0, NXAPI_PUMP_END);
  }
  return taken;
}

// Every item but the last hands over to the next one, and counts as a
// segment as it does in NXAPI_TextToFile, so the end pause goes with the
// last segment in both.
int InsertedStep(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  // Audio is fetched once; later steps on this item skip straight to handing over or draining.
  if (item->nOpenState == NX_ITEM_NOT_OPENED) nxapi_fetch_inserted_item(voice, item);
  // An item that is not last only leaves its audio in the remainder and returns 0. That audio goes
  // out at the start of the next item's blocks.
  if (item->pNext != nullptr) {
    DeleteVoiceFromVoiceList(voice);
    ++voice->nSegmentIndex;
    return 0;
  }
  return DrainLastItem(thread, modules, voice);
}

// A background prompt is taken up for the speech after it; a skipped
// prompt adds nothing. As the last item either one still ends the request:
// the marks not yet placed fall at the end of the speech, and the
// remainder goes out.
int QuietStep(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  if (item->nOpenState == NX_ITEM_NOT_OPENED) {
    // Only a background item loads audio, together with its level; a skipped item loads nothing.
    if (item->nKind == NX_ITEM_BACKGROUND) nxapi_fetch_background(voice, item->pText, item->nLevel, 0);
    item->nOpenState = NX_ITEM_CHANNEL_CLOSED;  // taken up
  }
  if (item->pNext != nullptr) {
    DeleteVoiceFromVoiceList(voice);
    ++voice->nSegmentIndex;
    return 0;
  }
  nxapi_release_background(voice);  // nothing is left to play over
  if (voice->OutputType != NXAPI_OUTPUT_FILE) NXSync_AddRemainedMarkTable(voice, 1);
  return DrainLastItem(thread, modules, voice);
}

}  // namespace

int Synthesize(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice) {
  NXLOG_T("%s(%d)", "Synthesize", voice->OutputType);
  // Quiet and inserted items that hand over continue inside the same call. A call therefore
  // returns after at most one step that sends output, or after an error.
  while (VOICE_LIST_ITEM* item = voice->pVoiceList) {
    NXLOG_T("%s : %d, %s", "Synthesize", item->nKind, item->szSpeaker);
    switch (item->nKind) {
      case NX_ITEM_SKIP:
      case NX_ITEM_BACKGROUND: {
        // This is read before the step because the step deletes the item from the list.
        const bool more_follow = item->pNext != nullptr;
        const int result = QuietStep(thread, modules, voice, item);
        if (more_follow && result >= 0) continue;
        return result;
      }
      case NX_ITEM_AUDIO_FILE:
      case NX_ITEM_PROMPT_NUMBER:
      case NX_ITEM_PROMPT_NAME: {
        const bool more_follow = item->pNext != nullptr;
        const int result = InsertedStep(thread, modules, voice, item);
        if (more_follow && result >= 0) continue;
        return result;
      }
      default:
        // Every other kind is treated as speech text.
        return TextStep(thread, modules, voice, item);
    }
  }
  // Reached when the call starts with an empty voice list.
  return -1;
}
