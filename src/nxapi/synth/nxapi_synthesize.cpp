// Building a request's voice list and buffers, and closing the request.

#include "synth/nxapi_synthesize.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "audio/nxapi_effect.h"
#include "audio/nxapi_frame_buffer.h"
#include "audio/nxapi_inserted_audio.h"
#include "audio/nxapi_resample.h"
#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/nxapi_events.h"
#include "handle/nxapi_output_mode.h"
#include "linguistic/nxapi_request_dict.h"
#include "loader/nxengine.h"
#include "loader/nxengine_channel.h"
#include "nxapi_process.h"
#include "output/nxapi_buffer_pump.h"
#include "output/nxapi_device_output.h"
#include "platform/message_queue.h"
#include "request/nxapi_voice_list.h"
#include "ssml/nxapi_ssml_request.h"
#include "ssml/nxapi_ssml_state.h"
#include "timing/nxapi_sync_table.h"
#include "timing/nxsync_history.h"

namespace {

// Stores `code` in the handle's error info and returns whatever nxapi_set_error returns, so a
// failing path can end with a single `return Fail(voice, X)`.
int Fail(VOICE_INFO* voice, int code) { return nxapi_set_error(&voice->errorInfo, code); }

// The word table is sized by the most words the engine reports per text.
int CreateSyncTable(VOICE_INFO* voice) {
  // With no engine bound the slot passed to the engine query is -1.
  const int slot = voice->pEngine != nullptr ? voice->pEngine->nEngineID : -1;
  int max_words = NXEngine_GetSyncMaxWordNum(slot, voice->szSpeaker, voice->szType);
  // The count is clamped in both directions. Below 1 it becomes 1, and above SHRT_MAX only
  // nMaxWords is capped. For example, 40000 stores nMaxWords 32767 while the table is still made
  // for 40000 entries.
  if (max_words < 1) max_words = 1;
  voice->nMaxWords = static_cast<short>(max_words > SHRT_MAX ? SHRT_MAX : max_words);
  // Any table left from an earlier request on this handle is freed before the new one replaces it.
  nxapi_sync_table_free(voice->pSyncInfo);
  voice->pSyncInfo = nxapi_sync_table_new(max_words);
  return voice->pSyncInfo != nullptr ? 0 : Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
}

int BuildPlainVoiceList(VOICE_INFO* voice) {
  // A plain text is a single segment, index 0 of 1, so nxapi_open_text_item treats it as both
  // first and last and gives it both the start pause and the end pause.
  voice->nSegmentIndex = 0;
  voice->nSegmentCount = 1;
  if (const int created = CreateSyncTable(voice); created != 0) return created;
  // The whole text becomes the one list item, and it gets the voice effect before it joins the
  // list.
  VOICE_LIST_ITEM* item = nxapi_new_text_item(voice, voice->pText, voice->nTextLen);
  if (item == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
  nxapi_apply_voice_effect(voice, item);
  AddVoiceToVoiceList(voice, item);
  return 0;
}

}  // namespace

int InitSynthesize(NXAPI_DLL* /*modules*/, VOICE_INFO* voice, int nTextType) {
  // Only the SSML bit of nTextType chooses the builder; every other value takes the plain path.
  const bool ssml = (nTextType & NXAPI_TEXT_SSML) != 0;
  if (const int built = ssml ? nxapi_ssml_build_voice_list(voice) : BuildPlainVoiceList(voice); built != 0) {
    return built;
  }
  // A builder can return 0 and still leave the list empty; that case is reported as an invalid
  // value.
  if (voice->pVoiceList == nullptr) return Fail(voice, NXAPI_INVALID_VALUE_ERROR);
  // Engines get long texts in bounded pieces.
  if (const int cut = nxapi_cut_long_items(voice); cut != 0) {
    // On a failed cut the partly built list is cleared, so no items outlive the failed start.
    nxapi_clear_voice_list(voice);
    return Fail(voice, cut);
  }
  nxapi_buffer_info_free(voice->pBufferInfo);
  // Buffer state is rebuilt for every request from the caller's block size, nUserSize.
  voice->pBufferInfo = nxapi_buffer_info_new(voice->nUserSize);
  if (voice->pBufferInfo == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
  voice->nWordIndex = 0;
  voice->nSampleCount = 0;
  voice->nMarksPlaced = 0;
  nxsync_history_free(voice->pSyncHistory);
  // When nOutputSampling is -1 the history uses a ratio of 1.0; otherwise it uses dOutputRatio.
  voice->pSyncHistory = nxsync_history_new(voice->nOutputSampling == -1 ? 1.0 : voice->dOutputRatio);
  if (voice->pSyncHistory == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
  voice->nTextType = nTextType;
  nx_free(voice->pText);
  voice->pText = nullptr;
  NXLOG_I("%s : %s, %s, %s, %s, %s, %d", "InitSynthesize", voice->szSpeaker, voice->szType,
          voice->szLang, voice->szVersion, voice->pEngine != nullptr ? voice->pEngine->szVendor : "",
          voice->audio.audiofmt.nSampling);
  // A converter slot is opened only while converting and only if none is open yet.
  // nxapi_release_request closes the slot and resets it to -1, so each request starts without one.
  if (nxapi_converting(voice) && voice->nResamplerSlot < 0) {
    voice->nResamplerSlot = RATEAPI_MULTI_INIT(voice->audio.audiofmt.nSampling, voice->nOutputSampling);
    NXLOG_I("[RATEAPI_MULTI_INIT] %s() pVoice->audio.audiofmt.nSampling(%.1f), pVoice->nOutputSampling(%.1f)",
            "InitSynthesize", static_cast<double>(voice->audio.audiofmt.nSampling),
            static_cast<double>(voice->nOutputSampling));
  }
  return 0;
}

int CloseSynthesize(NXAPI_DLL* modules, VOICE_INFO* voice, int threadId) {
  if (voice->OutputType != NXAPI_OUTPUT_DEVICE) {
    // For non-device output, a quit message goes to the given thread id (skipped when it is
    // negative) before SYNTH_END is raised.
    if (threadId >= 0) platform::PostToThread(static_cast<platform::ThreadId>(threadId), platform::kMessageQuit, 0, 0);
    nxapi_raise_event(voice, AUDIO_EVENT_SYNTH_END, 0);
  } else {
    // Before the tables go: the player reads them once more.
    nxapi_device_end_of_stream(modules, voice);
  }
  // Release runs on both output paths, and a nonzero result is recorded as the handle's error.
  const int closed = nxapi_release_request(voice);
  return closed != 0 ? Fail(voice, closed) : 0;
}

int nxapi_release_request(VOICE_INFO* voice) {
  nxapi_clear_voice_list(voice);
  nxapi_sync_table_free(voice->pSyncInfo);
  voice->pSyncInfo = nullptr;
  nxsync_history_free(voice->pSyncHistory);
  voice->pSyncHistory = nullptr;
  nxapi_mark_table_free(voice->pMarkTable);
  voice->pMarkTable = nullptr;
  nx_free(voice->pPosMap);
  voice->pPosMap = nullptr;
  voice->nPosMapCount = 0;
  nxapi_ssml_release(voice);
  BUFFER_INFO* info = voice->pBufferInfo;
  // The engine channel is closed only when one was opened (channel >= 0); otherwise the close
  // result counts as 0.
  const int closed = info != nullptr && info->channel >= 0 ? NXEngine_CloseTTS(info->channel) : 0;
  nxapi_buffer_info_free(info);
  voice->pBufferInfo = nullptr;
  // The effect is closed through the process-wide module table, not the `modules` a caller passed
  // in.
  nxapi_effect_close(g_NXAPIDll.nxeffect, &voice->pEffect);
  if (voice->nResamplerSlot >= 0) {
    RATEAPI_MULTI_UNINIT(voice->nResamplerSlot);
    voice->nResamplerSlot = -1;
    NXLOG_I("[RATEAPI_MULTI_UNINIT] %s()", "CloseSynthesize");
  }
  // A request that ended before its items did (or had none) still holds
  // its dictionary slot; after the channel is closed nothing reads it.
  const int released = nxapi_request_release_user_dict(voice);
  // A channel-close error wins over the dictionary result. For example, a close of -5 with a
  // dictionary release of 0 gives -5, and a close of 0 with a release of -3 gives -3.
  return closed != 0 ? closed : released;
}
