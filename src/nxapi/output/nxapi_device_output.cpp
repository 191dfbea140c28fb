// Device output: the setter, and the synthesis thread's calls into the
// playback library (open, queue, end of stream, close).

#include "output/nxapi_device_output.h"

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "nxapi/nxapi.h"
#include "synth/nxapi_synth_thread.h"

namespace {

bool HasPlayer(const NXAPI_DLL* modules, const VOICE_INFO* voice) {
  return modules->nxplay.bLinked && modules->nxplay.play != nullptr && voice->hPlay > 0;
}

// The library keeps a page per lap of the word ring and recognises a new
// lap by a word count that went down, so it is shown the count within the
// current lap; the ring itself counts every word of the request.
SYNC_TABLE PlayerViewOf(const SYNC_TABLE& ring) {
  SYNC_TABLE view = ring;
  if (ring.nCapacity > 0 && ring.nWordNum > ring.nCapacity) {
    view.nWordNum = (ring.nWordNum - 1) % ring.nCapacity + 1;
  }
  return view;
}

int Play(const NXAPI_DLL* modules, VOICE_INFO* voice, const char* pcm, int len) {
  if (voice->pSyncInfo == nullptr) {
    return modules->nxplay.play(voice->hPlay, pcm, len, nullptr, voice->pMarkTable);
  }
  const SYNC_TABLE view = PlayerViewOf(*voice->pSyncInfo);
  return modules->nxplay.play(voice->hPlay, pcm, len, &view, voice->pMarkTable);
}

// The handle whose device event the calling thread is delivering, if any:
// the event thread is recognised by what it is doing, which also holds for
// a player that calls back on a thread the SDK never saw.
thread_local VOICE_INFO* t_delivering_for = nullptr;

// Events the library raises on its play thread. The host hears those its
// mask asks for (a failed device always). The end of playback needs no
// event: the library posts WM_QUIT to the synthesis thread after the last
// sample.
void ForwardPlayEvent(void* user, int32_t id, EVENT_PARAM* param) {
  auto* voice = static_cast<VOICE_INFO*>(user);
  const bool wanted = (voice->nEventMask & id) != 0 || id == AUDIO_EVENT_FAILURE;
  if (!wanted || voice->pfnDispatch == nullptr) return;
  VOICE_INFO* outer = t_delivering_for;
  t_delivering_for = voice;
  voice->pfnDispatch(voice, id, param);
  t_delivering_for = outer;
}

}  // namespace

int NXAPI_SetOutputAudio(VOICE_INFO* handle, NXAPI_AUDIO_FORMAT format) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d, %d, %d, %d", "NXAPI_SetOutputAudio", format.nChannels, format.nBits,
            format.nSampling, format.nDevice);
    if (handle == nullptr) return NXAPI_INVALID_HANDLE();
    // Engines speak 16-bit mono; any other format would play noise.
    if (format.nChannels != 1 || format.nBits != 16 || format.nSampling <= 0) {
      NXLOG_E("Invalid param (%d channels, %d bits, %d Hz): the device plays 16-bit mono",
              format.nChannels, format.nBits, format.nSampling);
      return nxapi_set_error(&handle->errorInfo, NXAPI_INVALID_PARAM_ERROR);
    }
    AUDIO_FORMAT& audio = handle->audio.audiofmt;
    // The device never converts: with an engine bound it plays at the
    // engine's rate, which also finds the engine's slot for each request.
    if (handle->pEngine != nullptr && format.nSampling != audio.nSampling) {
      NXLOG_W("%s() plays at the engine's rate (%d), not (%d)", "NXAPI_SetOutputAudio", audio.nSampling,
              format.nSampling);
    } else {
      audio.nSampling = format.nSampling;
    }
    audio.nChannels = format.nChannels;
    audio.nBits = format.nBits;
    audio.nDevice = format.nDevice;
    handle->OutputType = NXAPI_OUTPUT_DEVICE;
    if (handle->nOutputSampling != -1) {
      NXLOG_W("%s() not support resampling(%d)", "NXAPI_SetOutputAudio", handle->nOutputSampling);
      handle->nOutputSampling = -1;
      handle->dOutputRatio = 1.0;
    }
    return 0;
  });
}

bool nxapi_in_device_event(const VOICE_INFO* voice) { return voice != nullptr && t_delivering_for == voice; }

int nxapi_device_open(SYNTH_THREAD_INFO* thread) {
  VOICE_INFO* voice = thread->pVoice;
  const NXPLAY_DLL& nxplay = thread->pModules->nxplay;
  const AUDIO_FORMAT& audio = voice->audio.audiofmt;
  const PLAY_FORMAT format{audio.nChannels, audio.nBits, audio.nSampling, audio.nDevice};
  const auto mask = static_cast<int16_t>(voice->nEventMask);
  int32_t open_result = 0;
  voice->hPlay = nxplay.open(&format, voice->nPriority, voice, static_cast<int32_t>(thread->nThreadId), mask,
                             ForwardPlayEvent, &open_result);
  thread->nPlayOpenResult = open_result;
  if (voice->hPlay > 0) return 0;
  NXLOG_E("%s : the sound device can't be opened (%d)", "NXPlay_Open", open_result);
  return NXPLAY_AUDIO_OPEN_ERROR;
}

int nxapi_device_queue_block(SYNTH_THREAD_INFO* thread, NXAPI_DLL* modules, VOICE_INFO* voice,
                             const char* block, int len) {
  if (len <= 0) return 0;
  if (thread == nullptr || !HasPlayer(modules, voice)) {
    return nxapi_set_error(&voice->errorInfo, NXAPI_DLL_NXPLAY_NOT_LINKING);
  }
  thread->bExitWhenDone = 0;
  Play(modules, voice, block, len);  // the library reports its own failures
  return 0;
}

// The player has every block already: the library takes its copy before
// Play returns, so the end of data can follow at once.
void nxapi_device_end_of_stream(NXAPI_DLL* modules, VOICE_INFO* voice) {
  if (!HasPlayer(modules, voice)) return;
  Play(modules, voice, nullptr, 0);
}

void nxapi_device_close(SYNTH_THREAD_INFO* thread, int result) {
  VOICE_INFO* voice = thread->pVoice;
  const NXPLAY_DLL& nxplay = thread->pModules->nxplay;
  if (!nxplay.bLinked || nxplay.close == nullptr || voice->hPlay <= 0) return;
  nxplay.close(voice->hPlay, result);
}
