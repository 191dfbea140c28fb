// Transcriptions per voice segment: a plain text is one segment, an SSML
// text as many as its voices, each transcribed by its own engine.
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "handle/voice_info.h"
#include "linguistic/nxapi_engine_analysis.h"
#include "linguistic/nxapi_text_prep.h"
#include "linguistic/nxengine_user_dict.h"
#include "linguistic/nxuserdict_slots.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"
#include "request/nxapi_request.h"
#include "ssml/nxapi_ssml_request.h"

namespace {

// Means no segment slot: the segment is transcribed with the dictionary index taken from the
// voice.
constexpr int kNoSlot = -1;
// For example, speaker id 312 gives language 3, which then indexes the parser's path list.
constexpr int kLanguagesPerSpeakerId = 100;
// A preprocessor result from which on a plain text counts as SSML.
constexpr int kPreprocessorMadeSsml = 2;

// The caller's arrays: K + 1 entries each.
struct Results {
  // Each array has count + 1 zeroed entries, so the last entry stays zero.
  int* lengths = nullptr;
  char** texts = nullptr;
  int count = 0;
};

// count is set before the allocations so that Release, even after a partial failure, walks the
// right number of texts.
bool Allocate(Results* results, int segments) {
  results->count = segments;
  results->lengths = static_cast<int*>(nx_calloc(static_cast<std::size_t>(segments) + 1, sizeof(int)));
  results->texts = static_cast<char**>(nx_calloc(static_cast<std::size_t>(segments) + 1, sizeof(char*)));
  return results->lengths != nullptr && results->texts != nullptr;
}

// Frees the texts of every segment and then both arrays, and resets the struct so the caller later
// receives nulls.
void Release(Results* results) {
  if (results->texts != nullptr) {
    for (int i = 0; i < results->count; ++i) nx_free(results->texts[i]);
  }
  nx_free(results->texts);
  nx_free(results->lengths);
  *results = Results{};
}

struct Parse {
  NXSSML_SEGMENTS* segments = nullptr;
  NXSSML_SYNC_DATA* sync = nullptr;
};

void Release(Parse* parse) {
  // The segments and the sync data are each freed by their own parser call.
  if (parse->segments != nullptr) g_NXAPIDll.nxssml.v3_free(parse->segments);
  if (parse->sync != nullptr) g_NXAPIDll.nxssml.v3_sync_free(parse->sync);
  *parse = Parse{};
}

// The handle speaks as segment j from here on.
void TakeSegmentVoice(VOICE_INFO* voice, const NXSSML_SEGMENTS& segments, int j) {
  // Later lookups depend on these fields, and nSegmentIndex records which segment the handle is
  // speaking as.
  nxapi_ssml_base_speaker(segments.ppSpeaker[j], voice->szSpeaker);
  nx_copy_text(voice->szType, segments.ppType[j]);
  nx_copy_text(voice->szLang, segments.ppLang[j]);
  nx_copy_text(voice->szVersion, segments.ppVersion[j]);
  voice->nInsertVolume = static_cast<short>(segments.pnVolume[j]);
  voice->nSegmentIndex = static_cast<short>(j);
}

// The parser may name a user dictionary for the engine's language; the
// segment then has a slot of its own, loaded for it. The path list has
// one entry per segment, so a language number beyond it names none.
const char* DictionaryPath(const NXSSML_SEGMENTS& segments, const ENGINE_INFO* engine) {
  if (segments.ppUserDict == nullptr || engine == nullptr || engine->nSpeakerID < 0) return nullptr;
  const int language = engine->nSpeakerID / kLanguagesPerSpeakerId;
  // For example, with 2 segments, speaker id 250 gives language 2, which is past the list, so no
  // dictionary is used.
  if (language >= segments.nCount) return nullptr;
  const char* path = segments.ppUserDict[language];
  // An empty path names no dictionary, just as a null one does.
  return path != nullptr && path[0] != '\0' ? path : nullptr;
}

int LoadSegmentDict(const ENGINE_INFO* engine, const char* path) {
  NxapiLock lock(NXAPI_LOCK_VOICE_LIST);
  const int slot = NXEngine_GetIdleDictIdx();
  // Results below 1 mean no slot is free, and the segment then keeps the voice's own dictionary.
  if (slot < 1) {
    NXLOG_E("Skip!!! NXEngine_LoadUserDict(%d)", slot);
    return kNoSlot;
  }
  const int loaded = NXEngine_LoadUserDict(engine->nEngineID, slot, path);
  // A failed load also falls back to the voice's dictionary; only the log records it.
  if (loaded < 0) {
    NXLOG_E("Error!!! NXEngine_LoadUserDict(%d) : %d", slot, loaded);
    return kNoSlot;
  }
  return slot;
}

void UnloadSegmentDict(const ENGINE_INFO* engine, int slot) {
  if (slot == kNoSlot) return;
  NxapiLock lock(NXAPI_LOCK_VOICE_LIST);
  NXEngine_UnloadUserDict(engine->nEngineID, slot);
}

int TranscribeSegment(VOICE_INFO* voice, const NXSSML_SEGMENTS& segments, int j, Results* results) {
  TakeSegmentVoice(voice, segments, j);
  // The engine is looked up from the segment's own speaker, type and language, not from the
  // voice's engine.
  ENGINE_INFO* engine = NXAPI_GetEngineEx3(voice->szSpeaker, voice->szType, voice->szLang, nullptr, nullptr);
  const char* path = DictionaryPath(segments, engine);
  const int own_slot = path != nullptr ? LoadSegmentDict(engine, path) : kNoSlot;
  // The query starts from the voice's settings; only the engine, the text and, when a slot was
  // loaded, the dictionary index are replaced.
  NX_ANALYSIS_QUERY query = nxapi_analysis_query(voice, NX_ANALYSIS_TRANSCRIPTION, 0);
  query.pEngine = engine;
  query.pszText = segments.ppText[j];
  if (own_slot != kNoSlot) query.nDictIdx = own_slot;
  const int result = nxapi_analysis_run(query, &results->texts[j], &results->lengths[j]);
  // The segment's slot is unloaded before the next segment loads its own, so at most one is held
  // at a time.
  UnloadSegmentDict(engine, own_slot);
  return result;
}

int TranscribeSsml(VOICE_INFO* voice, Results* results) {
  NXLOG_T("SSML");
  Parse parse;
  int max_words = 0;
  // A parse failure returns before any array is allocated, so the caller receives null arrays.
  if (const int parsed = nxapi_ssml_parse_segments(voice, &parse.segments, &parse.sync, &max_words); parsed != 0) {
    return parsed;
  }
  const int count = parse.segments->nCount;
  if (!Allocate(results, count)) {
    Release(results);
    Release(&parse);
    return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
  }
  voice->nSegmentIndex = 0;
  // The handle records the number of segments before any of them is transcribed.
  voice->nSegmentCount = static_cast<short>(count);
  for (int j = 0; j < count; ++j) {
    const int result = TranscribeSegment(voice, *parse.segments, j, results);
    // The first failing segment frees the results of all segments, the earlier ones included, and
    // its code is returned.
    if (result != 0) {
      Release(results);
      Release(&parse);
      return result;
    }
  }
  Release(&parse);
  // On success the result is the number of segments, each with its own text and length.
  return count;
}

int TranscribePlain(VOICE_INFO* voice, Results* results) {
  if (!Allocate(results, 1)) {
    Release(results);
    return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
  }
  // A plain text is transcribed in one call, using the engine and text of the voice itself.
  const int result = nxapi_analysis_run(nxapi_analysis_query(voice, NX_ANALYSIS_TRANSCRIPTION, 0), &results->texts[0],
                                        &results->lengths[0]);
  if (result != 0) {
    Release(results);
    return result;
  }
  return 1;
}

int TextToTranscriptionEx(VOICE_INFO* voice, const char* text, int len, int textType, int** outLens, char*** outTexts) {
  NXLOG_T("NXAPI_TextToTranscriptionEx");
  // A null voice skips this check and is left to the preparation step to refuse.
  if (voice != nullptr && (outLens == nullptr || outTexts == nullptr)) {
    NXLOG_E("Invalid param");
    return nxapi_set_error(&voice->errorInfo, NXAPI_INVALID_PARAM_ERROR);
  }
  const NX_TEXT_PREP prep{true, false, false, nullptr, nullptr};
  if (const int prepared = nxapi_analysis_prepare(voice, text, len, textType, prep); prepared != 0) return prepared;
  if (const int converted = nxapi_analysis_convert(voice); converted != 0) return converted;
  bool ssml = (textType & NXAPI_TEXT_SSML) != 0;
  // A preprocessor result of 2 or more makes a plain text go the SSML way as well.
  if (nxapi_preprocess_text(voice) >= kPreprocessorMadeSsml && !ssml) ssml = true;
  // The engine text type is set after preprocessing, from the caller's original textType.
  voice->nTextType = nxapi_engine_text_type(textType);
  Results results;
  const int result = ssml ? TranscribeSsml(voice, &results) : TranscribePlain(voice, &results);
  // The arrays are handed over even on failure; after a Release they are null there.
  FreeConvertedData(voice);
  *outLens = results.lengths;
  *outTexts = results.texts;
  // The number of segments on success, or the failing step's code.
  return result;
}

}  // namespace

int NXAPI_TextToTranscriptionEx(VOICE_INFO* handle, const char* text, int len, int textType, int** outLens,
                                char*** outTexts) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR,
                    [&] { return TextToTranscriptionEx(handle, text, len, textType, outLens, outTexts); });
}
