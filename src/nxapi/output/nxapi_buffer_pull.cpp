// The pull step and the blocks it is cut into.

#include "output/nxapi_buffer_pull.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "audio/nxapi_frame_buffer.h"
#include "audio/nxapi_frame_fixed_block.h"
#include "audio/nxapi_inserted_audio.h"
#include "base/nxapi_error.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/nxapi_output_mode.h"
#include "output/nxapi_file_stream.h"
#include "output/nxapi_pull_save.h"
#include "request/nxapi_voice_list.h"
#include "synth/nxapi_synthesize_step.h"
#include "timing/nxsync.h"

namespace {

constexpr int kRawPcm = 0;
constexpr int kFirstWavFormat = 5;

int MemoryError(VOICE_INFO* voice) {
  NXLOG_E("memory alloc error");
  return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
}

// `count` bytes from the front of a remainder into a new buffer of exactly
// that size; `take` is GetFrame_RemBlock or GetOutputFrame_RemBlock.
int TakeInto(VOICE_INFO* voice, int (*take)(VOICE_INFO*, char**, int), int count, char** out) {
  *out = nullptr;
  if (count <= 0) return 0;
  char* bytes = static_cast<char*>(nx_malloc(static_cast<std::size_t>(count)));
  if (bytes == nullptr) return MemoryError(voice);
  const int taken = take(voice, &bytes, count);
  if (taken <= 0) {
    nx_free(bytes);
    return taken;
  }
  *out = bytes;
  return taken;
}

// The head item is done: the next one becomes the head. After the last
// item nothing is left to play the background under; a text item that
// hands over to one at or above the background's level ends it too.
void NextItem(VOICE_INFO* voice, bool endsBackgroundLevel) {
  const bool last = voice->pVoiceList->pNext == nullptr;
  DeleteVoiceFromVoiceList(voice);
  if (last) {
    nxapi_release_background(voice);
    return;
  }
  ++voice->nSegmentIndex;
  if (endsBackgroundLevel && voice->pBackground != nullptr && voice->nBackgroundLevel >= voice->pVoiceList->nLevel) {
    nxapi_release_background(voice);
  }
}

// A failed item ends the request: nothing after it is spoken.
int EndRequest(VOICE_INFO* voice, int code) {
  nxapi_clear_voice_list(voice);
  return nxapi_set_error(&voice->errorInfo, code);
}

// One engine frame of a text item into the remainder, converted; at the
// end of the item's speech the converter is drained and the item goes.
int PullTextFrame(NXAPI_DLL* modules, VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  BUFFER_INFO* info = voice->pBufferInfo;
  if (item->nOpenState == NX_ITEM_NOT_OPENED) {
    if (const int opened = nxapi_open_text_item(nullptr, voice, item); opened != 0) return EndRequest(voice, opened);
  }
  NXLOG_D("Check Buffer value : nUserSize(%d), nBufSize(%d)", info->nUserSize, info->nFrameSize);
  // Room for three frames, where the frame is assembled in place.
  const int64_t frames = 3 * static_cast<int64_t>(info->nFrameSize > 0 ? info->nFrameSize : NXAPI_INSERTED_AUDIO_FRAME_SIZE);
  int capacity = static_cast<int>(std::min<int64_t>(frames, INT32_MAX));
  char* frame = static_cast<char*>(nx_malloc(static_cast<std::size_t>(capacity)));
  if (frame == nullptr) return EndRequest(voice, MemoryError(voice));
  const int produced = GetFrame_FixedBlock(modules, voice, &frame, &capacity, 0);
  NXLOG_D("# GetFrame_FixedBlock(%d)", produced);
  // Saving gives 0 only when memory ran out; the audio would be lost.
  const bool lost = produced > 0 && SaveRemBuffer2(voice, frame, produced, 0) == 0;
  nx_free(frame);
  if (produced < 0) return EndRequest(voice, produced);
  if (lost) return EndRequest(voice, NXAPI_MEMORY_ALLOC_ERROR);
  if (info->channel < 0) {
    if (nxapi_converting(voice) && voice->nResamplerSlot >= 0) SaveRemBuffer2(voice, nullptr, 0, 1);
    NextItem(voice, true);
  }
  return 0;
}

// Prompts, audio files, background audio and skipped items take one visit
// each; as the last item a quiet one still places the marks left.
void PullOtherItem(VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  switch (item->nKind) {
    case NX_ITEM_BACKGROUND:
      nxapi_fetch_background(voice, item->pText, item->nLevel, 0);
      [[fallthrough]];
    case NX_ITEM_SKIP:
      if (item->pNext == nullptr) NXSync_AddRemainedMarkTable(voice, 1);
      break;
    default:
      if (item->nKind == NX_ITEM_PROMPT_NUMBER || item->nKind == NX_ITEM_PROMPT_NAME) {
        NXLOG_D("Prompt File : (%d), %s", item->nKind, item->pText != nullptr ? item->pText : "");
      }
      nxapi_fetch_inserted_item(voice, item);
      break;
  }
  NextItem(voice, false);
}

bool SpeaksText(const VOICE_LIST_ITEM* item) {
  return item->nKind == NX_ITEM_TEXT || item->nKind == NX_ITEM_EFFECT_TEXT || item->nKind == NX_ITEM_SILENT_TEXT;
}

// Encodes `len` bytes of PCM in place in the handle's raw format 1 to 4
// (the WAV formats take the encoding of their raw partner): the encoded
// length, which is 0 while ADPCM holds an odd sample back for the next
// piece, or a negative code. A failed encoder fails the request rather
// than mixing PCM into the encoded stream.
int Encode(VOICE_INFO* voice, char** pcm, int len) {
  const NXSAVE_DLL& save = g_NXAPIDll.nxsave;
  char* encoded = nullptr;
  const int n = save.toBuffer(*pcm, len, voice->nBufferFormat % kFirstWavFormat, &encoded, voice->fileInfo,
                              voice->nPullSequence++);
  if (n <= 0 || encoded == nullptr) {
    if (encoded != nullptr) save.free(encoded);
    if (n >= 0) return 0;
    NXLOG_E("%s : NXSave_ToBuffer() : %d", "get_pcm", n);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_VALUE_ERROR);
  }
  char* copy = static_cast<char*>(nx_malloc(static_cast<std::size_t>(n)));
  if (copy != nullptr) std::memcpy(copy, encoded, static_cast<std::size_t>(n));
  save.free(encoded);
  if (copy == nullptr) return MemoryError(voice);
  nx_free(*pcm);
  *pcm = copy;
  return n;
}

// One pull step onto the output remainder, encoded: the PCM bytes the step
// produced (0 once the request is exhausted) or a negative code; *added
// receives the bytes the output remainder grew by.
int PullIntoOutput(NXAPI_DLL* modules, VOICE_INFO* voice, int* added) {
  *added = 0;
  char* pcm = nullptr;
  const int produced = NXAPI_GetBuffer1(modules, voice, &pcm);
  int n = produced;
  if (n > 0 && voice->nBufferFormat != kRawPcm) n = Encode(voice, &pcm, n);
  if (n > 0 && SaveOutputRemBuffer(voice, pcm, n) < 0) n = MemoryError(voice);
  nx_free(pcm);
  if (n < 0) return n;
  *added = n;
  return produced;
}

// How much of the output remainder one block of the request takes once
// the request is exhausted.
int LastBlockSize(const VOICE_INFO* voice) {
  const BUFFER_INFO* info = voice->pBufferInfo;
  if (info->nUserSize > 0) return info->nUserSize;
  if (info->nUserSize == 0) {
    NXLOG_D("%s : Check Error! Buffer size = %d", "get_pcm", info->nOutputRemSize);
    return info->nOutputRemSize;
  }
  if (info->nFrameSize <= 0) {
    // Without a frame size there is nothing to cut by: the rest goes whole
    // rather than being lost.
    NXLOG_W("%s : Check Error! Frame size = %d", "get_pcm", info->nFrameSize);
    return info->nOutputRemSize;
  }
  return info->nFrameSize;
}

// The block size while the request still produces, for the step that just
// added `added` bytes; 0 while a block must wait for more.
int RunningBlockSize(const VOICE_INFO* voice, int added) {
  const BUFFER_INFO* info = voice->pBufferInfo;
  if (info->nUserSize > 0) return info->nUserSize;
  // Converted audio comes in pieces whose size the converter decides, so
  // each piece is a block of its own.
  int size = voice->dOutputRatio != 1.0 && nxapi_converting(voice) ? added : info->nFrameSize;
  if (size < 1) {
    NXLOG_W("%s : Default buffer size (%d), Voice(%d/%d)", "get_pcm", size, voice->nSegmentIndex, voice->nSegmentCount);
    if (voice->pVoiceList == nullptr || voice->pVoiceList->pNext == nullptr) return info->nOutputRemSize;
    NXLOG_D("%s : Wait get buffer. nOutputRemSize(%d)", "get_pcm", info->nOutputRemSize);
    return 0;
  }
  return size;
}

}  // namespace

int NXAPI_GetBuffer1(NXAPI_DLL* modules, VOICE_INFO* voice, char** pcm) {
  *pcm = nullptr;
  // Steps of every handle take the thread lock, as the synthesis steps do.
  NxapiLock lock(NXAPI_LOCK_THREAD);
  BUFFER_INFO* info = voice->pBufferInfo;
  NXLOG_T("%s : %d, %d, %d, %d, %d", "NXAPI_GetBuffer1", voice->nSegmentIndex, voice->nSegmentCount, voice->nStartPause,
          voice->nEndPause, voice->nSegmentPause);
  // A converter may hold a frame back, so steps go on until audio is
  // ready or the list is done.
  while (info->nRemSize == 0 && voice->pVoiceList != nullptr) {
    VOICE_LIST_ITEM* item = voice->pVoiceList;
    NXLOG_T("[%s] - %d, %s", "NXAPI_GetBuffer1", item->nKind, item->szSpeaker);
    if (!SpeaksText(item)) {
      PullOtherItem(voice, item);
      continue;
    }
    if (const int failed = PullTextFrame(modules, voice, item); failed < 0) return failed;
  }
  return TakeInto(voice, GetFrame_RemBlock, info->nRemSize, pcm);
}

int get_pcm(NXAPI_DLL* modules, VOICE_INFO* voice, char** block) {
  *block = nullptr;
  BUFFER_INFO* info = voice->pBufferInfo;
  for (;;) {
    int added = 0;
    const int produced = PullIntoOutput(modules, voice, &added);
    if (produced < 0) return produced;
    if (produced == 0) return TakeInto(voice, GetOutputFrame_RemBlock, LastBlockSize(voice), block);
    // Size 0 is the whole request in one block: it waits for the end.
    if (info->nUserSize == 0 || added == 0) continue;
    const int size = RunningBlockSize(voice, added);
    if (size > 0 && info->nOutputRemSize >= size) return TakeInto(voice, GetOutputFrame_RemBlock, size, block);
    NXLOG_D("%s : not enough to get buffer - nUserSize(%d), nOutputRemSize(%d)", "get_pcm", info->nUserSize,
            info->nOutputRemSize);
  }
}

int get_wav(NXAPI_DLL* modules, VOICE_INFO* voice, char** block, int variant) {
  NXLOG_T("%s : %d", "get_wav", variant);
  char* payload = nullptr;
  const int len = get_pcm(modules, voice, &payload);
  *block = nullptr;
  if (len <= 0) return len;
  char rate_text[16];
  nxapi_output_rate_text(voice, rate_text, sizeof rate_text);
  const NXSAVE_DLL& save = g_NXAPIDll.nxsave;
  char* wav = nullptr;
  const int total = save.pcm2Wav(payload, &wav, len, voice->nBufferFormat, rate_text);
  nx_free(payload);
  if (total <= 0 || wav == nullptr) {
    if (wav != nullptr) save.free(wav);
    NXLOG_E("%s : NXSave_PCM2Wav() : %d", "get_wav", total);
    return nxapi_set_error(&voice->errorInfo, total < 0 ? total : NXAPI_INVALID_VALUE_ERROR);
  }
  char* copy = static_cast<char*>(nx_malloc(static_cast<std::size_t>(total)));
  if (copy != nullptr) std::memcpy(copy, wav, static_cast<std::size_t>(total));
  save.free(wav);
  if (copy == nullptr) return MemoryError(voice);
  *block = copy;
  return total;
}
