// Phonemes, pronunciations and transcriptions of a text: the exported calls.
#include <cstring>

#include "audio/nxapi_frame_buffer.h"
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/voice_info.h"
#include "linguistic/nxapi_engine_analysis.h"
#include "linguistic/nxapi_phoneme_text.h"
#include "linguistic/nxapi_text_prep.h"
#include "loader/nxengine.h"
#include "loader/nxengine_phoneme.h"
#include "nxapi/nxapi.h"

namespace {

// Written into the buffer info's channel when the wrapper call fails.
constexpr int kNoChannel = -1;

// Only these two formats pass through nxapi_decode_phonemes; every other value is handed to the
// engine as it stands.
bool IsNumericFormat(int format) {
  return format == NXAPI_PHONEME_FORMAT_HEX || format == NXAPI_PHONEME_FORMAT_DECIMAL;
}

// The cut of a result the caller receives: its length, or the cut's status.
void CutOutput(const VOICE_INFO* voice, char* text, int* length) {
  *length = nxapi_cut_phonemes(text, *length, voice->pEngine->szLang);
}

// Pronunciations, transcriptions and phonemes in the engine's own format:
// the engine's text is the caller's.
int AnswerPlain(VOICE_INFO* voice, NX_ANALYSIS_KIND kind, int value, int* outLen, char** outText) {
  // The converted text is freed whatever the run returns.
  const int result = nxapi_analysis_run(nxapi_analysis_query(voice, kind, value), outText, outLen);
  FreeConvertedData(voice);
  return result;
}

// Phonemes in a numeric format: the engine's codes become UTF-8.
int AnswerDecoded(VOICE_INFO* voice, int format, int cut, int* outLen, char** outText) {
  // The engine's buffer stays internal: the caller receives the decoded copy, and this buffer is
  // freed at the end.
  char* engine_text = nullptr;
  int length = 0;
  const int result =
      nxapi_analysis_run(nxapi_analysis_query(voice, NX_ANALYSIS_PHONEME, format), &engine_text, &length);
  FreeConvertedData(voice);
  // Here a buffer that could not be had fails like the engine.
  if (result != 0) return NXAPI_INVALID_VALUE_ERROR;
  if (cut >= 1) {
    length = nxapi_cut_phonemes(engine_text, length, voice->pEngine->szLang);
    // A negative cut status, such as the empty-text one, becomes length 0; nothing is then
    // decoded, 0 is returned and *outText is left as it was.
    if (length < 0) length = 0;
  }
  int decoded = 0;
  if (length > 0) {
    decoded = nxapi_decode_phonemes(engine_text, length, format, outText, outLen);
    // Only a missing converter becomes the voice's last error; an allocation failure in decoding
    // is returned without being recorded.
    if (decoded == NXAPI_DLL_NXCONV_NOT_LINKING) {
      NXLOG_E("Error linking nxconv");
      nxapi_set_error(&voice->errorInfo, decoded);
    }
  }
  nx_free(engine_text);
  return decoded;
}

// The qw family: the wrapper answers on a channel of the voice's slot.
int AnswerQw(VOICE_INFO* voice, int textType, int format, int cut, int* outLen, char** outText) {
  // This path accepts UTF-8 text only; the converted data is freed on every early return.
  if ((textType & NXAPI_TEXT_UTF8) == 0) {
    FreeConvertedData(voice);
    NXLOG_E("Invalid param");
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  const ENGINE_INFO* engine = voice->pEngine;
  // The wrapper's slot is found from the speaker, the engine type and the voice's sampling rate.
  const int slot = NXEngine_GetEngineIDExt(engine->szSpeaker, engine->szType, voice->audio.audiofmt.nSampling);
  if (slot < 0) {
    FreeConvertedData(voice);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_ID_OR_THREAD_ERROR);
  }
  char* text = nullptr;
  int length = 0;
  // The wrapper receives the prepared text before any conversion, together with the voice's
  // prosody and dictionary index.
  const int result = NXEngine_TextToPhoneme(slot, voice->pText, voice->nPitch, voice->nSpeed, voice->nVolume,
                                            voice->nPause, voice->nDictIdx, textType, format, &text, &length);
  FreeConvertedData(voice);
  if (result < 0) {
    NXLOG_E("NXEngine_TextToPhoneme [%s][%s][%d] : %d", engine->szSpeaker, engine->szType,
            voice->audio.audiofmt.nSampling, result);
    if (voice->pBufferInfo != nullptr) voice->pBufferInfo->channel = kNoChannel;
    nx_free(text);
    // Only the wrapper's over-channel code is translated; every other negative code is passed on
    // as it stands.
    const int code = result == NXENGINE_OVER_CHANNEL_ERROR ? NXAPI_OVER_CHANNEL_ERROR : result;
    return nxapi_set_error(&voice->errorInfo, code);
  }
  *outText = text;
  *outLen = text != nullptr ? length : 0;
  // The cut works on the caller's buffer in place, so *outLen may become a negative cut status.
  if (cut >= 1) CutOutput(voice, *outText, outLen);
  return 0;
}

int TextToPhoneme(VOICE_INFO* voice, const char* text, int len, int textType, int format, int* outLen, char** outText,
                  int cut) {
  NXLOG_T("NXAPI_TextToPhoneme");
  // This preparation differs from the one for pronunciations and transcriptions only in its second
  // field.
  const NX_TEXT_PREP prep{false, true, true, outText, outLen};
  if (const int prepared = nxapi_analysis_prepare(voice, text, len, textType, prep); prepared != 0) return prepared;
  // The qw family is checked before conversion, so the wrapper receives the text without the
  // conversion step.
  if (nxapi_analysis_is_qw(voice)) return AnswerQw(voice, textType, format, cut, outLen, outText);
  if (const int converted = nxapi_analysis_convert(voice); converted != 0) return converted;
  if (IsNumericFormat(format)) return AnswerDecoded(voice, format, cut, outLen, outText);
  const int result = AnswerPlain(voice, NX_ANALYSIS_PHONEME, format, outLen, outText);
  // The cut is applied only to a successful result.
  if (result == 0 && cut >= 1) CutOutput(voice, *outText, outLen);
  return result;
}

// Pronunciations and transcriptions share everything but the query.
int TextToAnswer(VOICE_INFO* voice, const char* text, int len, int textType, NX_ANALYSIS_KIND kind, int value,
                 int* outLen, char** outText) {
  const NX_TEXT_PREP prep{false, false, true, outText, outLen};
  if (const int prepared = nxapi_analysis_prepare(voice, text, len, textType, prep); prepared != 0) return prepared;
  if (const int converted = nxapi_analysis_convert(voice); converted != 0) return converted;
  // Only transcriptions take the engine text type from the caller's textType; pronunciations keep
  // the value preparation left.
  if (kind == NX_ANALYSIS_TRANSCRIPTION) voice->nTextType = nxapi_engine_text_type(textType);
  return AnswerPlain(voice, kind, value, outLen, outText);
}

}  // namespace

int NXAPI_TextToPhoneme(VOICE_INFO* handle, const char* text, int len, int textType, int format, int* outLen,
                        char** outText, int cut) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR,
                    [&] { return TextToPhoneme(handle, text, len, textType, format, outLen, outText, cut); });
}

int NXAPI_TextToPron(VOICE_INFO* handle, const char* text, int len, int textType, int option, int* outLen,
                     char** outText) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    // The trace is logged inside the guarded call.
    NXLOG_T("NXAPI_TextToPron");
    return TextToAnswer(handle, text, len, textType, NX_ANALYSIS_PRON, option, outLen, outText);
  });
}

int NXAPI_TextToTranscription(VOICE_INFO* handle, const char* text, int len, int textType, int* outLen,
                              char** outText) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("NXAPI_TextToTranscription");
    return TextToAnswer(handle, text, len, textType, NX_ANALYSIS_TRANSCRIPTION, 0, outLen, outText);
  });
}
