// Speech on a voice handle: events, output, requests and their control.
#include "nxapi_wrapper/nxapi_wrapper.h"
#include "nxapi_wrapper/nxapi_wrapper_checks.h"

namespace nxapi_wrapper {

using detail::ThrowUnlessZero;

void SetEvent(VOICE_INFO* handle, NXAPI_EVENT_CALLBACK callback, int mask) {
  ThrowUnlessZero("NXAPI_SetEvent", NXAPI_SetEvent(handle, callback, mask));
}

void SetOutputAudio(VOICE_INFO* handle, const NXAPI_AUDIO_FORMAT& format) {
  ThrowUnlessZero("NXAPI_SetOutputAudio", NXAPI_SetOutputAudio(handle, format));
}

void Speak(VOICE_INFO* handle, const std::string& text, int text_type) {
  // The length -1 makes the SDK read up to the NUL terminator that c_str() provides; the text type
  // flags go through unchanged.
  ThrowUnlessZero("NXAPI_Speak", NXAPI_Speak(handle, text.c_str(), -1, text_type));
}

// Stop, Pause and Resume each throw on a nonzero result, with that result as the code.
void Stop(VOICE_INFO* handle) { ThrowUnlessZero("NXAPI_Stop", NXAPI_Stop(handle)); }

void Pause(VOICE_INFO* handle) { ThrowUnlessZero("NXAPI_Pause", NXAPI_Pause(handle)); }

void Resume(VOICE_INFO* handle) { ThrowUnlessZero("NXAPI_Resume", NXAPI_Resume(handle)); }

}  // namespace nxapi_wrapper
