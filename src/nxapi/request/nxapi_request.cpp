// Request preparation on the caller's thread.

#include "request/nxapi_request.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "lexicon/nxlex.h"
#include "linguistic/nxapi_request_dict.h"
#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "nxapi/nxapi.h"
#include "request/nxapi_request_convert.h"
#include "request/nxapi_text_pieces.h"

namespace {

// The longest text whose working buffer (four bytes a byte, plus room)
// still fits the int lengths the pipeline counts in.
constexpr long kMaxTextLength = (INT_MAX - 10) / 4;

// Logs the message when one is given, records the code as the handle's last error, and returns
// what nxapi_set_error returns.
int Fail(VOICE_INFO* voice, int code, const char* message) {
  if (message != nullptr) NXLOG_E("%s", message);
  return nxapi_set_error(&voice->errorInfo, code);
}

// A text given with a length must really be that long: a NUL inside means
// the length and the text disagree. UTF-16 text has zero bytes of its own.
bool LengthFitsText(const char* text, long length, int type) {
  // UTF-16 text only needs an even byte count, since its own zero bytes would fail the NUL test; a
  // 7-byte text, for example, is refused.
  if (type & NXAPI_TEXT_UTF16) return length % 2 == 0;
  return std::memchr(text, '\0', static_cast<std::size_t>(length)) == nullptr;
}

// The bytes of the file named by `path` become the text.
int readFromFile(VOICE_INFO* voice, const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    NXLOG_E("Can't open file %s", path);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  // size stays -1 when seeking fails. The range check below refuses that, along with an empty file
  // or one longer than kMaxTextLength.
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::rewind(file);
  if (size <= 0 || size > kMaxTextLength) {
    std::fclose(file);
    NXLOG_E("Can't open file %s", path);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  // The buffer is sized by nxapi_text_room and zero-filled before the read.
  char* text = static_cast<char*>(nx_calloc(static_cast<std::size_t>(nxapi_text_room(size)), 1));
  if (text == nullptr) {
    std::fclose(file);
    return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR, "memory alloc error");
  }
  const std::size_t got = std::fread(text, 1, static_cast<std::size_t>(size), file);
  std::fclose(file);
  // A short read is refused and the buffer freed; pText is set only after a full read.
  if (got != static_cast<std::size_t>(size)) {
    nx_free(text);
    NXLOG_E("Can't open file %s", path);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  voice->pText = text;
  voice->nTextLen = static_cast<int>(size);
  return 0;
}

void ResetRequestState(VOICE_INFO* voice, int size) {
  // The last error describes this request from here on: a code or SSML
  // error lines of an earlier one would report a failure that is not.
  nxapi_clear_error(&voice->errorInfo);
  // The previous request's text and position map are freed here, so no failure after this point
  // can leave the earlier request's text on the handle.
  nx_free(voice->pText);
  voice->pText = nullptr;
  voice->nTextLen = 0;
  nx_free(voice->pPosMap);
  voice->pPosMap = nullptr;
  voice->nPosMapCount = 0;
  voice->nUserSize = size;
  voice->nBytesDelivered = 0;
  voice->nLastSentenceEnd = -1;
  voice->nWordCursor = 0;
  voice->nSamplesReported = 0;
  voice->nLastSegment = -1;
}

// A plain text reaches the engine in pieces (the voice list cuts them); a
// text that cannot be cut so is refused here rather than failing midway.
int CheckPieces(VOICE_INFO* voice) {
  // SSML is passed on whole and is not counted in pieces.
  if (voice->nTextType & NXAPI_TEXT_SSML) return 0;
  int unbroken_at = 0;
  // A negative count means a run the cutter cannot break; unbroken_at gives its position for the
  // log.
  const int pieces = nxapi_count_text_pieces(voice->pText, voice->nTextLen, &unbroken_at);
  if (pieces < 0) {
    nxapi_log_uncut_run(unbroken_at);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  // The piece count must fit a short.
  if (pieces > SHRT_MAX) {
    NXLOG_E("Invalid param text needs %d pieces, at most %d", pieces, SHRT_MAX);
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  return 0;
}

}  // namespace

// Copies `length` bytes into a zero-filled buffer. The UTF-8 check runs on the copy, so a text
// that fails it stays stored on the handle with the error set.
int nxapi_copy_request_text(VOICE_INFO* voice, const char* text, long length, int nTextType) {
  // kMaxTextLength is (INT_MAX - 10) / 4, which is 536870909 bytes, so four bytes per byte plus
  // room stays within an int.
  if (length > kMaxTextLength) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param text is too long");
  if (!LengthFitsText(text, length, nTextType)) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param text length disagrees with the text");
  }
  char* copy = static_cast<char*>(nx_calloc(static_cast<std::size_t>(nxapi_text_room(length)), 1));
  if (copy == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR, "memory alloc error");
  std::memcpy(copy, text, static_cast<std::size_t>(length));
  voice->pText = copy;
  voice->nTextLen = static_cast<int>(length);
  if ((nTextType & NXAPI_TEXT_UTF8) && !nx_is_utf8(voice->pText, voice->nTextLen)) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param text is not valid UTF-8");
  }
  return 0;
}

int nxapi_preprocess_text(VOICE_INFO* voice) {
  const NXPREPROCESSOR_DLL& preprocessor = g_NXAPIDll.nxpreprocessor;
  if (!preprocessor.bLinked) return 0;
  char* output = nullptr;
  int output_length = 0;
  const int result = preprocessor.process(voice->pText, voice->nTextLen, &output, &output_length);
  // The output replaces the text only on a positive result with a non-empty length within
  // kMaxTextLength. Otherwise, or when the copy cannot be allocated, the text stays as it was and
  // the result is still returned.
  if (result > 0 && output != nullptr && output_length > 0 && output_length <= kMaxTextLength) {
    char* replacement = static_cast<char*>(nx_calloc(static_cast<std::size_t>(nxapi_text_room(output_length)), 1));
    if (replacement != nullptr) {
      std::memcpy(replacement, output, static_cast<std::size_t>(output_length));
      nx_free(voice->pText);
      voice->pText = replacement;
      voice->nTextLen = output_length;
    }
  }
  // The output belongs to the preprocessor and goes back through its own free, whatever happened
  // to the copy.
  if (output != nullptr) preprocessor.free(output);
  return result;
}

int nxapi_ensure_engine_loaded(VOICE_INFO* voice) {
  if (voice->pEngine == nullptr) return Fail(voice, NXAPI_INVALID_ENGINE_ERROR, "engine is not set(null)");
  // Any state other than NXAPI_ENGINE_NOT_LOADED counts as loaded; an engine loaded here is
  // flagged NXAPI_ENGINE_LOADED_ON_DEMAND.
  if (voice->pEngine->bLoaded != NXAPI_ENGINE_NOT_LOADED) return 0;
  NXLOG_I("engine is not loaded, loadEngine !");
  const int loaded = NXAPI_LoadEngine(voice->pEngine);
  if (loaded != 0) {
    NXLOG_E("loadEngine error %d", loaded);
    return nxapi_set_error(&voice->errorInfo, loaded);
  }
  voice->pEngine->bLoaded = NXAPI_ENGINE_LOADED_ON_DEMAND;
  return 0;
}

int NXAPI_ReadySynthesize(VOICE_INFO* voice, const char* text, int len, int nTextType, int size) {
  NXLOG_T("%s : %d, %d", "NXAPI_ReadySynthesize", nTextType, size);
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  // An empty first byte is allowed only when the type is exactly NXAPI_TEXT_UTF16; a null text is
  // still refused on the next line. len -1 means NUL-terminated, while 0 or anything below -1 is
  // refused.
  if (nTextType != NXAPI_TEXT_UTF16 && (text == nullptr || text[0] == '\0')) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param text is null or empty");
  }
  if (text == nullptr || len == 0 || len < -1) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  if ((nTextType & NXAPI_TEXT_SSML) && !g_NXAPIDll.nxssml.bLinked) {
    return Fail(voice, NXAPI_DLL_NXSSML_NOT_LINKING, "contents are composed with SSML, but nxssml lib is not linked");
  }
  if (const int loaded = nxapi_ensure_engine_loaded(voice); loaded != 0) return loaded;
  // Without a type string, the engine's own sampling rate is read into the audio format; a failed
  // query keeps the rate that was already set.
  if (voice->szType[0] == '\0') {
    int rate = 0;
    if (voice->pEngine->nEngineID < 0) {
      NXLOG_E("NXEngine_GetEngineID is failure");
    } else if (NXEngine_GetTTSInfo(voice->pEngine->nEngineID, NX_TTSINFO_SAMPLING_RATE, nullptr, &rate, 4) == 0) {
      voice->audio.audiofmt.nSampling = rate;
    }
  }
  // State is reset only after the parameter and engine checks, so a refused call keeps the
  // previous request's text.
  ResetRequestState(voice, size);

  const bool from_file = (nTextType & NXAPI_TEXT_FILE) != 0;
  // For a file request, text is the path, and the computed length is not used.
  const long length = len == -1 ? static_cast<long>(std::strlen(text)) : len;
  const int read = from_file ? readFromFile(voice, text) : nxapi_copy_request_text(voice, text, length, nTextType);
  if (read != 0) return read;
  if (from_file && (nTextType & NXAPI_TEXT_UTF8) && !nx_is_utf8(voice->pText, voice->nTextLen)) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param text is not valid UTF-8");
  }
  // nSourceTextLen keeps the length as read, before conversion or preprocessing changes nTextLen.
  voice->nSourceTextLen = voice->nTextLen;
  voice->nConvKind = 0;
  voice->nWordIndex = 0;
  voice->nTextType = nTextType;
  // The remaining steps run in order over the stored text: marks, lexicon, conversion,
  // preprocessing and the piece check. The first failure stops the chain, but the preprocessor's
  // result is ignored.
  if (const int marks = NXAPI_InitMarkTable(voice); marks < 0) return marks;
  if (const int lexicon = nxlex_apply_to_request(voice); lexicon < 0) return lexicon;
  if (const int converted = convertText(voice); converted != 0) return converted;
  nxapi_preprocess_text(voice);
  if (const int pieces = CheckPieces(voice); pieces != 0) return pieces;
  return nxapi_request_load_user_dict(voice);
}
