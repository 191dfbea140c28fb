// The speech core's only road to the SDK: one thin function per SDK call that
// passes its arguments through and turns a failure result into
// NxapiException. Functions documented "never throws" have no failure result.
#pragma once

#include <string>

#include "nxapi/nxapi.h"
#include "nxapi_wrapper/nxapi_exception.h"


namespace nxapi_wrapper {

// SDK start-up with the working directory; throws with NXAPI_Init's code when
// it fails. Missing companion modules (a positive mask) are only a warning.
void Init(const std::string& working_dir);
void Exit();  // never throws

// Engine records. The two lookups throw with code -1 when the SDK returns null.
ENGINE_INFO* AddNewEngineInfo(const std::string& speaker, const std::string& type,
                              int speaker_id, const std::string& data_path,
                              const std::string& lang_code, const std::string& gender,
                              int code_page, const std::string& iso_code,
                              const std::string& vendor, int sampling_rate);
ENGINE_INFO* GetEngine(const std::string& speaker, const std::string& type);
void UnloadEngine(ENGINE_INFO* engine);
bool IsLoaded(const ENGINE_INFO* engine);  // never throws; false for null

// Voice handles.
VOICE_INFO* CreateHandle();                  // throws -1 on null
void ReleaseHandle(VOICE_INFO* handle);      // never throws
// Throws -1 without calling the SDK when handle or engine is null.
void SetEngineHandle(VOICE_INFO* handle, ENGINE_INFO* engine);
void SetAttr(VOICE_INFO* handle, int flag, int value);
void SetEffect(VOICE_INFO* handle, int effect);
int GetAttr(VOICE_INFO* handle, int flag);
void SetUserData(VOICE_INFO* handle, void* user_data);
void* GetUserData(VOICE_INFO* handle);       // never throws

// Diagnostics; none of these throws.
void SetCallback4Log(VOICE_INFO* handle, NXAPI_LOG_CALLBACK callback);
void SetCallback4LogFilter(VOICE_INFO* handle, int level);
ERROR_INFO* GetLastErrorInfo(VOICE_INFO* handle);

// Events and output.
void SetEvent(VOICE_INFO* handle, NXAPI_EVENT_CALLBACK callback, int mask);
void SetOutputAudio(VOICE_INFO* handle, const NXAPI_AUDIO_FORMAT& format);

// Lexicons. CreateLexiconHandle throws -1 on null; releasing never throws.
LEXICON_INFO* CreateLexiconHandle(const std::string& path);
void ReleaseLexiconHandle(LEXICON_INFO* lexicon);
void SetLexiconHandle(VOICE_INFO* handle, LEXICON_INFO* lexicon);

// Speech on a voice handle; the text is NUL-terminated (length -1).
void Speak(VOICE_INFO* handle, const std::string& text, int text_type);
void Stop(VOICE_INFO* handle);
void Pause(VOICE_INFO* handle);
void Resume(VOICE_INFO* handle);

}  // namespace nxapi_wrapper
