// Text analysis by name through the engine call: two calls of one entry
// point, the first with a null buffer for the size, the second to fill.
#include "linguistic/nxapi_engine_analysis.h"

#include "base/nxapi_memory.h"
#include "nxapi/nxapi.h"

namespace {

constexpr int kSizeCall = -1;
constexpr int kFillCall = 1;
constexpr int kEngineAnswered = 1;
constexpr int kUnset = -1;

constexpr int kPhonemeArgs = 10;
constexpr int kPronArgs = 7;
constexpr int kTranscriptionArgs = 10;

// Passes each kind's argument count followed by exactly that many arguments (10, 7 and 10). The
// engine's result lands in a local and is dropped; callers test the call's own return. Phoneme
// passes the dictionary slot before nValue, pronunciation passes nValue before it. An unknown kind
// returns NXAPI_INVALID_PARAM_ERROR.
int Call(const NX_ANALYSIS_QUERY& query, char* buffer, int* length, int state) {
  int result = 0;
  switch (query.eKind) {
    case NX_ANALYSIS_PHONEME:
      return NXAPI_CallEngineInternal(query.pEngine, "NX_TextToPhoneme", &result, nullptr, nullptr, kPhonemeArgs,
                                      query.pszText, buffer, length, state, kUnset, kUnset, kUnset, kUnset,
                                      query.nDictIdx, query.nValue);
    case NX_ANALYSIS_PRON:
      // The last argument is a reserved pointer the engine receives as 0.
      return NXAPI_CallEngineInternal(query.pEngine, "NX_TextToPron", &result, nullptr, nullptr, kPronArgs,
                                      query.pszText, buffer, length, state, query.nValue, query.nDictIdx, 0);
    case NX_ANALYSIS_TRANSCRIPTION:
      return NXAPI_CallEngineInternal(query.pEngine, "NX_TextToTranscription", &result, nullptr, nullptr,
                                      kTranscriptionArgs, query.pszText, buffer, length, state, query.nPitch,
                                      query.nSpeed, query.nVolume, query.nPause, query.nDictIdx, query.nTextType);
  }
  return NXAPI_INVALID_PARAM_ERROR;
}

}  // namespace

NX_ANALYSIS_QUERY nxapi_analysis_query(const VOICE_INFO* voice, NX_ANALYSIS_KIND kind, int value) {
  // Copies the handle's engine, prepared text and settings; voice is dereferenced, so it must not
  // be null.
  return NX_ANALYSIS_QUERY{voice->pEngine, voice->pText,  kind,           value,         voice->nDictIdx,
                           voice->nPitch,  voice->nSpeed, voice->nVolume, voice->nPause, voice->nTextType};
}

bool nxapi_analysis_size(const NX_ANALYSIS_QUERY& query, int* length) {
  *length = 0;
  // *length is zeroed first, so an engine that answers without writing a size reports 0; a
  // negative size counts as failure.
  if (Call(query, nullptr, length, kSizeCall) != kEngineAnswered || *length < 0) return false;
  // A pronunciation of length 0 fails, while the other kinds accept an empty result.
  return query.eKind != NX_ANALYSIS_PRON || *length > 0;
}

bool nxapi_analysis_fill(const NX_ANALYSIS_QUERY& query, char* buffer, int* length) {
  return Call(query, buffer, length, kFillCall) == kEngineAnswered;
}

int nxapi_analysis_run(const NX_ANALYSIS_QUERY& query, char** out, int* length) {
  *out = nullptr;
  if (!nxapi_analysis_size(query, length)) {
    *length = 0;
    return NXAPI_INVALID_VALUE_ERROR;
  }
  const std::size_t extra = query.eKind == NX_ANALYSIS_PRON ? 2 : 1;
  // calloc zeroes the extra bytes, so the result ends terminated: a 20-byte pronunciation gets 22
  // zeroed bytes and a 20-byte phoneme string gets 21.
  char* buffer = static_cast<char*>(nx_calloc(static_cast<std::size_t>(*length) + extra, 1));
  if (buffer == nullptr) {
    *length = 0;
    return NXAPI_MEMORY_ALLOC_ERROR;
  }
  // An engine that claims more than the buffer it was given held is not
  // believed.
  const int room = *length;
  if (!nxapi_analysis_fill(query, buffer, length) || *length < 0 || *length > room) {
    nx_free(buffer);
    *length = 0;
    return NXAPI_INVALID_VALUE_ERROR;
  }
  *out = buffer;
  return 0;
}
