/* Voice handles: creating, binding, tuning and releasing them. */
#ifndef NXAPI_HANDLE_H
#define NXAPI_HANDLE_H

#include "nxapi/nxapi_engine.h"
#include "nxapi/nxapi_events.h"
#include "nxapi/nxapi_platform.h"

typedef struct VOICE_INFO VOICE_INFO;

/* Attributes of NXAPI_SetAttr / NXAPI_GetAttr. */
#define NXAPI_ATTR_PITCH 0
#define NXAPI_ATTR_SPEED 1
#define NXAPI_ATTR_VOLUME 2
#define NXAPI_ATTR_PAUSE 3
#define NXAPI_ATTR_DICT_SLOT 4
#define NXAPI_ATTR_SSML_OPTION 8
#define NXAPI_ATTR_START_PAUSE 9
#define NXAPI_ATTR_END_PAUSE 10
#define NXAPI_ATTR_SEGMENT_PAUSE 11
#define NXAPI_ATTR_CONFIG_SLOT 12

/* Information id of an engine's channel limit. */
#define ENGINE_MAX_CHANNEL 2

NXAPI_EXPORT VOICE_INFO* NXAPI_CreateHandle(void);
NXAPI_EXPORT void NXAPI_ReleaseHandle(VOICE_INFO* voice);
NXAPI_EXPORT int NXAPI_SetEngineHandle(VOICE_INFO* voice, ENGINE_INFO* engine);
NXAPI_EXPORT ENGINE_INFO* NXAPI_GetEngineHandle(const VOICE_INFO* voice);
NXAPI_EXPORT int NXAPI_SetAttr(VOICE_INFO* voice, int attribute, int value);
NXAPI_EXPORT int NXAPI_GetAttr(VOICE_INFO* voice, int attribute, int* value);
NXAPI_EXPORT int NXAPI_SetEngineAttr(ENGINE_INFO* engine, int attribute, int value);
NXAPI_EXPORT int NXAPI_GetEngineAttr(ENGINE_INFO* engine, int attribute, int* value);
NXAPI_EXPORT int NXAPI_SetUserData(VOICE_INFO* voice, void* data);
NXAPI_EXPORT void* NXAPI_GetUserData(const VOICE_INFO* voice);
NXAPI_EXPORT int NXAPI_SetPriority(VOICE_INFO* voice, int priority);
NXAPI_EXPORT int NXAPI_SetEnginePriority(ENGINE_INFO* engine, int priority);
NXAPI_EXPORT int NXAPI_GetTTSInfo(ENGINE_INFO* engine, int id, const char* text, int* out, int size);
NXAPI_EXPORT void NXAPI_SetTASampa_Use(int flag);
/* Events: the callback gets the handle, the event id and its record. */
typedef void (*NXAPI_EVENT_CALLBACK)(VOICE_INFO* handle, int id, EVENT_PARAM* param);
NXAPI_EXPORT int NXAPI_SetEvent(VOICE_INFO* handle, NXAPI_EVENT_CALLBACK callback, int mask);

/* The sound device's format: 16-bit mono at the engine's rate; a negative
 * device number selects the system's default device. */
typedef struct NXAPI_AUDIO_FORMAT {
  int32_t nChannels;
  int32_t nBits;
  int32_t nSampling;
  int32_t nDevice;
} NXAPI_AUDIO_FORMAT;

NXAPI_CHECK_SIZE(NXAPI_AUDIO_FORMAT, 16);

/* Outputs. Formats 0 to 8 (the file writer's codes). */
NXAPI_EXPORT int NXAPI_SetOutputAudio(VOICE_INFO* handle, NXAPI_AUDIO_FORMAT format);
NXAPI_EXPORT int NXAPI_SetOutputFile(VOICE_INFO* handle, const char* path, int format);
NXAPI_EXPORT int NXAPI_SetOutputFile_UTF8(VOICE_INFO* handle, const char* path, int length, int format);
NXAPI_EXPORT int NXAPI_SetOutputBuffer(VOICE_INFO* handle, int format);
NXAPI_EXPORT int NXAPI_SetOutputBufferEx(VOICE_INFO* handle, int format, int size);

/* The number after "_effect" in a voice name, or -1. */
NXAPI_EXPORT int NXAPI_GetEffectIDFromSSMLName(const char* name);

/* The voice effect of the handle's own voice: a preset of the effect
 * library, NXAPI_EFFECT_FIRST to NXAPI_EFFECT_LAST, or NXAPI_EFFECT_NONE.
 * It applies to the requests made from then on, to their plain text and to
 * SSML segments spoken in the handle's voice; a segment whose voice name
 * carries "_effect<N>" uses its own. Another value: -301
 * (NXFILTER_PARAM_ERROR), the effect unchanged. */
#define NXAPI_EFFECT_NONE (-1)
#define NXAPI_EFFECT_FIRST 0
#define NXAPI_EFFECT_LAST 13
NXAPI_EXPORT int NXAPI_SetEffect(VOICE_INFO* voice, int effectId);
NXAPI_EXPORT int NXAPI_GetEffect(VOICE_INFO* voice, int* effectId);

/* Requests. len is the text's length in bytes, -1 for NUL-terminated.
 * A handle serves one caller at a time; while an asynchronous request runs,
 * another thread may only stop, pause or resume it. */
NXAPI_EXPORT int NXAPI_Speak(VOICE_INFO* handle, const char* text, int len, int nTextType);
NXAPI_EXPORT int NXAPI_Synthesize(VOICE_INFO* handle, const char* text, int len, int nTextType, int size);
NXAPI_EXPORT int NXAPI_SynthesizeAsync(VOICE_INFO* handle, const char* text, int len, int nTextType, int size);
NXAPI_EXPORT int NXAPI_Stop(VOICE_INFO* handle);
NXAPI_EXPORT int NXAPI_StopSynthesize(VOICE_INFO* handle);
NXAPI_EXPORT int NXAPI_Pause(VOICE_INFO* handle);
NXAPI_EXPORT int NXAPI_Resume(VOICE_INFO* handle);
/* Synthesizes the whole text into the handle's output file on the caller's
 * thread, writing the audio as it is produced. */
NXAPI_EXPORT int NXAPI_TextToFile(VOICE_INFO* handle, const char* text, int len, int nTextType);

#endif /* NXAPI_HANDLE_H */
