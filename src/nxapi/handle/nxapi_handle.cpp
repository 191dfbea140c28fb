// Voice handles: creating one with its defaults, binding it to an installed
// engine, user data, priorities and releasing it.
#include <cstring>

#include "audio/nxapi_effect.h"
#include "audio/nxapi_frame_buffer.h"
#include "audio/nxapi_resample.h"
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "handle/nxapi_events.h"
#include "handle/voice_info.h"
#include "lexicon/nxlex.h"
#include "linguistic/nxapi_request_dict.h"
#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "loader/nxengine_channel.h"
#include "nxapi/nxapi.h"
#include "nxapi_init.h"
#include "nxapi_process.h"
#include "output/nxapi_device_output.h"
#include "request/nxapi_voice_list.h"
#include "ssml/nxapi_ssml_state.h"
#include "synth/nxapi_synth_thread.h"
#include "timing/nxapi_sync_table.h"
#include "timing/nxsync_history.h"

namespace {

constexpr int kQwCodePage = 30000;

void SetDefaults(VOICE_INFO& voice) {
  nx_copy_text(voice.szSpeaker, "UnKnown");
  voice.nPitch = voice.nSpeed = voice.nVolume = -1;
  voice.nPause = -1;
  voice.nDictIdx = -1;
  voice.OutputType = NXAPI_OUTPUT_NONE;
  voice.audio.audiofmt = AUDIO_FORMAT{1, 16, 16000, 0};
  voice.nDictSlot = -1;
  voice.nOutputBlockSize = -1;
  voice.nUserSize = -1;
  voice.nEndPause = 200;
  voice.nConfigIdx = -1;
  voice.nOutputSampling = -1;
  voice.nResamplerSlot = -1;
  voice.nEffectID = NXAPI_EFFECT_NONE;
}

// The engine's rate, by the rate code in its type ("c22" speaks at 22050).
int SamplingOfType(const char* type) {
  static const struct {
    const char* code;
    int rate;
  } kRates[] = {{"08", 8000}, {"11", 11025}, {"22", 22050}, {"44", 44100}, {"48", 48000}};
  for (const auto& entry : kRates) {
    if (std::strstr(type, entry.code) != nullptr) return entry.rate;
  }
  return 16000;
}

int HandleError(VOICE_INFO* voice, int code) { return nxapi_set_error(&voice->errorInfo, code); }

// The converter must be ready for the engine's code page before any text
// goes to it; qw engines take UTF-8 and need nothing.
int PrepareCodePage(VOICE_INFO* voice, const ENGINE_INFO* engine) {
  const NXCONV_DLL& conv = g_NXAPIDll.nxconv;
  if (!conv.bLinked) {
    NXLOG_E("nxconv is not ready !!!");
    return HandleError(voice, NXAPI_DLL_NXCONV_NOT_LINKING);
  }
  if (engine->nCodePage == kQwCodePage) return 0;
  if (!nx_equal_ignore_case(engine->szVendor, "px")) {
    NXLOG_E("[Error Check] Vendor & CodePage [%d][%s]!!!", engine->nCodePage, engine->szVendor);
  }
  if (conv.initcodepage == nullptr) return 0;
  const int result = conv.initcodepage(g_Process.szWorkPath, engine->pszDataPath, engine->nCodePage,
                                       g_fnLogCallback, g_nLogLevel);
  if (result != 0) {
    NXLOG_E("[Error] Codepage init [%s][%d] failure !!!", engine->szSpeaker, engine->nCodePage);
    return HandleError(voice, result);
  }
  return 0;
}

int BindEngine(VOICE_INFO* voice, ENGINE_INFO* engine) {
  nx_copy_text(voice->szSpeaker, engine->szSpeaker);
  nx_copy_text(voice->szType, engine->szType);
  nx_copy_text(voice->szLang, engine->szLang);
  nx_copy_text(voice->szVersion, engine->szVersion);
  voice->pEngine = engine;
  // GPC blocks are sized by the engine's frame: another engine asks anew.
  voice->nGpcFrameSize = 0;
  if (engine->bLoaded == NXAPI_ENGINE_NOT_LOADED) {
    const int loaded = NXAPI_LoadEngine(engine);
    if (loaded != 0) return HandleError(voice, loaded);
    engine->bLoaded = NXAPI_ENGINE_LOADED_ON_DEMAND;
  }
  if (engine->nEngineID < 0) {
    NXLOG_E("NXEngine_GetEngineID(%s, %s) failure !!!", engine->szSpeaker, engine->szType);
    return HandleError(voice, NXAPI_INVALID_ID_OR_THREAD_ERROR);
  }
  AUDIO_FORMAT& format = voice->audio.audiofmt;
  format.nChannels = 1;
  format.nBits = 16;
  format.nSampling = SamplingOfType(engine->szType);
  voice->dOutputRatio = voice->nOutputSampling == -1
                            ? 1.0
                            : static_cast<double>(static_cast<float>(voice->nOutputSampling) /
                                                  static_cast<float>(format.nSampling));
  return PrepareCodePage(voice, engine);
}

// Everything the handle owns that the current steps of the pipeline fill.
void FreeOwnedFields(VOICE_INFO* voice) {
  nxapi_effect_close(g_NXAPIDll.nxeffect, &voice->pEffect);
  // A request that never reached its close (a pulled request left open)
  // still holds an engine channel and its buffers.
  if (voice->pBufferInfo != nullptr && voice->pBufferInfo->channel >= 0) {
    NXEngine_CloseTTS(voice->pBufferInfo->channel);
  }
  nxapi_buffer_info_free(voice->pBufferInfo);
  nxapi_clear_voice_list(voice);
  if (voice->nResamplerSlot >= 0) RATEAPI_MULTI_UNINIT(voice->nResamplerSlot);
  nx_free(voice->pPosMap);
  nxapi_sync_table_free(voice->pSyncInfo);
  nxsync_history_free(voice->pSyncHistory);
  nxapi_mark_table_free(voice->pMarkTable);
  if (voice->pBackground != nullptr && g_NXAPIDll.nxsave.bLinked) g_NXAPIDll.nxsave.free(voice->pBackground);
  nx_free(voice->pText);
  nxapi_voice_free_user_dict(voice);
  nxapi_ssml_release(voice);
  nxlex_free_voice(voice);
}

// Inside one of the handle's callbacks while its request is running: a
// synchronous request on this thread (no thread attached) or a device event
// on the playback thread. Those of a synthesis thread are judged by the
// stop itself, which lets the ended thread's ready event through.
bool CalledFromOwnEvent(const VOICE_INFO* voice) {
  if (nxapi_in_device_event(voice)) return true;
  return nxapi_in_event_of(voice) && !nxapi_has_thread(voice);
}

}  // namespace

VOICE_INFO* NXAPI_CreateHandle() {
  return NxapiGuard<VOICE_INFO*>(nullptr, [] () -> VOICE_INFO* {
    NXLOG_T("NXAPI_CreateHandle");
    if (g_Process.szWorkPath[0] == '\0') {
      NXAPI_Init(nullptr);
    } else {
      NXAPI_CheckInitialize();
    }
    if (!g_NXAPIDll.nxconv.bLinked) {
      NXLOG_E("nxconv is not ready !!!");
      nxapi_set_global_error(NXAPI_DLL_NXCONV_NOT_LINKING);
      return nullptr;
    }
    auto* voice = static_cast<VOICE_INFO*>(nx_calloc(1, sizeof(VOICE_INFO)));
    if (voice == nullptr) {
      NXLOG_E("voiceInfo can't get memory allocation !!!");
      nxapi_set_global_error(NXAPI_MEMORY_ALLOC_ERROR);
      return nullptr;
    }
    SetDefaults(*voice);
    return voice;
  });
}

void NXAPI_ReleaseHandle(VOICE_INFO* voice) {
  NxapiGuardVoid([&] {
    NXLOG_T("NXAPI_ReleaseHandle");
    if (voice == nullptr) {
      NXAPI_INVALID_HANDLE();
      return;
    }
    // Nothing is freed while a request still uses the handle: a release
    // from its own events is refused, any other waits for the thread.
    if (CalledFromOwnEvent(voice)) {
      NXLOG_E("Invalid function call in event thread");
      nxapi_set_global_error(NXAPI_NOT_SUPPORTED_ERROR);
      return;
    }
    const int stopped = nxapi_stop_attached_thread(voice);
    if (stopped != 0) {
      nxapi_set_global_error(stopped);
      return;
    }
    FreeOwnedFields(voice);
    nx_free(voice);
  });
}

int NXAPI_SetEngineHandle(VOICE_INFO* voice, ENGINE_INFO* engine) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("NXAPI_SetEngineHandle");
    if (voice == nullptr || engine == nullptr) return NXAPI_INVALID_HANDLE();
    return BindEngine(voice, engine);
  });
}

ENGINE_INFO* NXAPI_GetEngineHandle(const VOICE_INFO* voice) {
  if (voice == nullptr) {
    NXAPI_INVALID_HANDLE();
    return nullptr;
  }
  return voice->pEngine;
}

int NXAPI_SetUserData(VOICE_INFO* voice, void* data) {
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  voice->pUserData = data;
  return 0;
}

void* NXAPI_GetUserData(const VOICE_INFO* voice) {
  if (voice == nullptr) {
    NXAPI_INVALID_HANDLE();
    return nullptr;
  }
  return voice->pUserData;
}

int NXAPI_SetPriority(VOICE_INFO* voice, int priority) {
  NXLOG_T("%s : %d", "NXAPI_SetPriority", priority);
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  if (priority < 0 || priority > 2) {
    NXLOG_E("Invalid param");
    return HandleError(voice, NXAPI_INVALID_PARAM_ERROR);
  }
  voice->nPriority = static_cast<short>(priority);
  return 0;
}
