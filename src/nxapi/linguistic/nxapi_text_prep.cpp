// The text preparation shared by the text analysis and GPC calls.
#include "linguistic/nxapi_text_prep.h"

#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "lexicon/nxlex.h"
#include "lexicon/nxlex_rewrite.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"
#include "request/nxapi_request.h"
#include "request/nxapi_request_convert.h"
#include "ssml/nxapi_ssml_state.h"

namespace {

constexpr int kQwCodePage = 30000;
// Caller text-type bits read only by nxapi_engine_text_type, which maps them to the engine values
// below.
constexpr int kTextTypeFour = 0x0004;
constexpr int kTextTypeSix = 0x0008;
constexpr int kEngineTextTypeFour = 4;
constexpr int kEngineTextTypeSix = 6;
constexpr int kEngineTextTypePlain = 0;

// Logs the message, stores code in the handle's own error info and returns what nxapi_set_error
// gives back.
int Fail(VOICE_INFO* voice, int code, const char* message) {
  NXLOG_E("%s", message);
  return nxapi_set_error(&voice->errorInfo, code);
}

// A UTF-16 text given with its length may start with a zero byte.
bool IsEmpty(const char* text, int textType) {
  return text == nullptr || (text[0] == '\0' && (textType & NXAPI_TEXT_UTF16) == 0);
}

// The checks run in a fixed order, and the first failure decides the result: a null text with the
// SSML bit and an unlinked parser reports the linking error, and an empty text still gets the
// engine loaded before it is refused.
int CheckRequest(VOICE_INFO* voice, const char* text, int len, int textType, const NX_TEXT_PREP& prep) {
  if (textType & NXAPI_TEXT_SSML) {
    if (!prep.bAcceptSsml) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
    if (!g_NXAPIDll.nxssml.bLinked) return Fail(voice, NXAPI_DLL_NXSSML_NOT_LINKING, "Error linking nxssml");
  }
  if ((textType & NXAPI_TEXT_UTF8) && !g_NXAPIDll.nxconv.bLinked) {
    return Fail(voice, NXAPI_DLL_NXCONV_NOT_LINKING, "Error linking nxconv");
  }
  if (voice->pEngine == nullptr) return Fail(voice, NXAPI_INVALID_ENGINE_ERROR, "Invalid engine");
  // A load failure is returned as the loader gives it, without logging or storing it here.
  if (const int loaded = nxapi_ensure_engine_loaded(voice); loaded != 0) return loaded;
  const bool outputs_missing = prep.bHasOutputs && (prep.ppOutText == nullptr || prep.pnOutLen == nullptr);
  // len -1 stands for a NUL-terminated text; 0 and any value below -1 are refused, so -1 and 5
  // pass while -2 fails.
  if (IsEmpty(text, textType) || len == 0 || len < -1 || outputs_missing) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  }
  return 0;
}

int CopyText(VOICE_INFO* voice, const char* text, int len, int textType) {
  FreeConvertedData(voice);  // what an earlier request or call left
  const long length = len == -1 ? static_cast<long>(std::strlen(text)) : len;
  if (const int copied = nxapi_copy_request_text(voice, text, length, textType); copied != 0) return copied;
  voice->nSourceTextLen = voice->nTextLen;
  voice->nConvKind = 0;
  voice->nRequestValue = 0;
  nxapi_ssml_release(voice);
  // Set only once the copy has succeeded; nxapi_analysis_convert reads it to decide whether to
  // convert.
  voice->nTextType = textType;
  return 0;
}

// Runs only after the copy, so a refused request leaves the caller's previous output untouched.
void ResetOutputs(const NX_TEXT_PREP& prep) {
  if (!prep.bHasOutputs) return;
  nx_free(*prep.ppOutText);
  *prep.ppOutText = nullptr;
  *prep.pnOutLen = 0;
}

}  // namespace

int nxapi_analysis_prepare(VOICE_INFO* voice, const char* text, int len, int textType, const NX_TEXT_PREP& prep) {
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  if (const int checked = CheckRequest(voice, text, len, textType, prep); checked != 0) return checked;
  // Unlike a lexicon failure below, a failed copy releases the handle's working data itself before
  // returning.
  if (const int copied = CopyText(voice, text, len, textType); copied != 0) {
    FreeConvertedData(voice);
    return copied;
  }
  ResetOutputs(prep);
  if (const int lexicon = nxlex_apply_to_request(voice); lexicon < 0) return lexicon;
  if (!prep.bAcceptQw && nxapi_analysis_is_qw(voice)) {
    FreeConvertedData(voice);
    return NXAPI_INVALID_ENGINE_ERROR;
  }
  return 0;
}

bool nxapi_analysis_is_qw(const VOICE_INFO* voice) {
  return voice->pEngine != nullptr && voice->pEngine->nCodePage == kQwCodePage;
}

int nxapi_analysis_convert(VOICE_INFO* voice) {
  const int type = voice->nTextType;
  // Any of these bits sends the text through convertText; a type with none of them, such as 0,
  // keeps the copy as it is and returns 0.
  const int converted_bits = NXAPI_TEXT_UTF16 | NXAPI_TEXT_UTF8 | NXAPI_TEXT_CP950 | NXAPI_TEXT_SSML;
  if ((type & converted_bits) == 0) return 0;
  NXLOG_T("%s : nTextType = %d, pVoice->nTextType = %d", "convertText", type, voice->nTextType);
  const int converted = convertText(voice);
  if (converted != 0) FreeConvertedData(voice);
  return converted;
}

// The 0x0004 bit is tested first, so a type carrying both 0x0004 and 0x0008 (0x000C) gives 4.
int nxapi_engine_text_type(int textType) {
  if (textType & kTextTypeFour) return kEngineTextTypeFour;
  if (textType & kTextTypeSix) return kEngineTextTypeSix;
  return kEngineTextTypePlain;
}

// Pointers are nulled and lengths zeroed after freeing, so a repeated call passes null instead of
// a freed block.
void FreeConvertedData(VOICE_INFO* voice) {
  NXLOG_T("FreeConvertedData");
  nx_free(voice->pPosMap);
  voice->pPosMap = nullptr;
  voice->nPosMapCount = 0;
  nx_free(voice->pText);
  voice->pText = nullptr;
  voice->nTextLen = 0;
  nxlex_rewrite_free(static_cast<NXLEX_REWRITE*>(voice->pLexiconRewrite));
  voice->pLexiconRewrite = nullptr;
}
