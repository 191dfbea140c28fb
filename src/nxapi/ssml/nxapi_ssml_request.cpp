// The SSML branch of building a request's voice list.

#include "ssml/nxapi_ssml_request.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "nxapi_process.h"
#include "request/nxapi_voice_list.h"
#include "ssml/nxapi_ssml_abort.h"
#include "ssml/nxapi_ssml_state.h"
#include "timing/nxapi_sync_table.h"

namespace {

// The floor for the sync word count: PrepareSpeakers starts from it and only raises it, so the
// table holds at least this many words even when every engine reports fewer.
constexpr int kMinSsmlSyncWords = 300;
// Everything from the first occurrence of this suffix in a speaker string is dropped by
// nxapi_ssml_base_speaker.
constexpr char kEffectSuffix[] = "_effect";

// Records `code` as the handle's last error and returns what nxapi_set_error gives back, so a
// caller can fail in one statement.
int Fail(VOICE_INFO* voice, int code) { return nxapi_set_error(&voice->errorInfo, code); }

// The handle's last-error message becomes the parser's entries, one line
// each, as many as fit; true when an entry was not recovered from.
bool FormatErrors(VOICE_INFO* voice) {
  const NXSSML_ERROR_BLOCK& block = voice->ssmlError;
  // Clamped to the block's capacity, so a count from the parser above NXSSML_MAX_ERRORS never
  // reads past the entries array.
  const int count = std::min(block.nCount, static_cast<int32_t>(NXSSML_MAX_ERRORS));
  if (count <= 0) return false;
  char message[sizeof voice->errorInfo.szErrorMessage] = {};
  const std::size_t size = sizeof message;
  bool fatal = false;
  for (int i = 0; i < count; ++i) {
    const NXSSML_ERROR_ENTRY& entry = block.entries[i];
    // A line number below 1 ends the list; entries after it are neither formatted nor counted as
    // fatal.
    if (entry.nLine < 1) break;
    if (entry.nSeverity != NXSSML_SEVERITY_RECOVERED) fatal = true;
    // The parser's message need not be terminated within its field.
    const int text_length = static_cast<int>(strnlen(entry.szMessage, sizeof entry.szMessage));
    char line[NXSSML_ERROR_MESSAGE_SIZE + 80];
    std::snprintf(line, sizeof line, "[%d] line:%d col:%d msg:%.*s\n", entry.nCode, entry.nLine, entry.nColumn,
                  text_length, entry.szMessage);
    // A line that would overflow the message is skipped whole, not cut; a later, shorter line may
    // still fit.
    if (std::strlen(message) + std::strlen(line) < size) nx_append_text(message, size, line);
  }
  // Reached only with at least one entry, so recovered warnings alone also replace the last-error
  // text.
  nxapi_set_error_text(&voice->errorInfo, message);
  return fatal;
}

// Engines named by segments are loaded on demand for this request; the
// parser hears which ones are ready. Returns the largest sync word count.
int PrepareSpeakers(const NXSSML_SEGMENTS& segments) {
  const NXSSML_DLL& ssml = g_NXAPIDll.nxssml;
  // Example: engines reporting 120 and 450 words give 450; engines all reporting under 300 give
  // 300.
  int max_words = kMinSsmlSyncWords;
  for (int j = 0; j < segments.nCount; ++j) {
    char speaker[NXAPI_SPEAKER_SIZE];
    nxapi_ssml_base_speaker(segments.ppSpeaker[j], speaker);
    NXLOG_I("[SSML][%d] [%s][%s] [%s] [%s]", j, speaker, segments.ppSpeaker[j], segments.ppType[j], segments.ppLang[j]);
    ENGINE_INFO* engine = NXAPI_GetEngineEx3(speaker, segments.ppType[j], segments.ppLang[j], nullptr, nullptr);
    // A segment whose engine is not found is neither registered with the parser nor counted for
    // the word maximum.
    if (engine == nullptr) continue;
    if (engine->bLoaded == NXAPI_ENGINE_NOT_LOADED) {
      const int loaded = NXAPI_LoadEngine(engine);
      if (loaded == 0) {
        // Only an engine this loop loads gets the SSML load state; one already loaded keeps its
        // state, and a failed load leaves it unloaded.
        engine->bLoaded = NXAPI_ENGINE_LOADED_FOR_SSML;
      } else {
        NXLOG_E("loadEngine error %d", loaded);
      }
    }
    // Every found engine is registered, with its load outcome from NXAPI_IsLoaded, whether the
    // load above succeeded or not.
    ssml.set_loadedinfoEx(speaker, segments.ppType[j], segments.ppLang[j], segments.ppVersion[j],
                          NXAPI_IsLoaded(engine), 0);
    max_words = std::max(max_words, NXEngine_GetSyncMaxWordNum(engine->nEngineID, speaker, segments.ppType[j]));
  }
  return max_words;
}

int RecreateSyncTable(VOICE_INFO* voice, int max_words) {
  // nMaxWords is a short: a count above SHRT_MAX is clamped, e.g. 40000 becomes 32767.
  voice->nMaxWords = static_cast<short>(std::min(max_words, static_cast<int>(SHRT_MAX)));
  // The old table is freed before the new one is made, so after an allocation failure pSyncInfo is
  // null rather than freed memory.
  nxapi_sync_table_free(voice->pSyncInfo);
  voice->pSyncInfo = nxapi_sync_table_new(voice->nMaxWords);
  return voice->pSyncInfo != nullptr ? 0 : Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
}

VOICE_LIST_ITEM* NewSegmentItem(VOICE_INFO* voice, const NXSSML_SEGMENTS& segments, int i) {
  const char* text = segments.ppText[i];
  VOICE_LIST_ITEM* item = nxapi_new_text_item(voice, text, static_cast<int>(std::strlen(text)));
  if (item == nullptr) return nullptr;
  item->nEffectID = NXAPI_GetEffectIDFromSSMLName(segments.ppSpeaker[i]);
  nxapi_ssml_base_speaker(segments.ppSpeaker[i], item->szSpeaker);
  nx_copy_text(item->szType, segments.ppType[i]);
  nx_copy_text(item->szLang, segments.ppLang[i]);
  nx_copy_text(item->szVersion, segments.ppVersion[i]);
  item->nVolume = static_cast<short>(segments.pnVolume[i]);
  item->nTextOffset = segments.pnTextOffset[i];
  // -1 marks the last segment, which has no following offset.
  item->nNextTextOffset = i + 1 < segments.nCount ? segments.pnTextOffset[i + 1] : -1;
  item->nLevel = static_cast<short>(segments.pnLevel[i]);
  item->nKind = static_cast<short>(
      CheckLevelProcess(i, segments.nCount, segments.ppElement[i], segments.pnTypeCode[i]));
  nxapi_apply_voice_effect(voice, item);
  return item;
}

int AppendSegments(VOICE_INFO* voice, const NXSSML_SEGMENTS& segments, NX_SSML_REQUEST* request) {
  voice->nSegmentIndex = 0;
  // These two fields decide which segment is first and which last when the items are spoken, and
  // so where the start and end pauses go.
  voice->nSegmentCount = static_cast<short>(std::min(segments.nCount, static_cast<int32_t>(SHRT_MAX)));
  for (int i = 0; i < segments.nCount; ++i) {
    // The request owns a copy from the moment it exists, used or not.
    if (segments.pbTemporary[i] && !nxapi_ssml_request_add_temporary(request, segments.ppText[i])) {
      // Items appended for earlier segments stay in the voice list; the request stays on the
      // handle, for nxapi_ssml_release to free.
      return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
    }
    VOICE_LIST_ITEM* item = NewSegmentItem(voice, segments, i);
    if (item == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
    AddVoiceToVoiceList(voice, item);
  }
  return 0;
}

}  // namespace

void nxapi_ssml_base_speaker(const char* speaker_string, char (&out)[NXAPI_SPEAKER_SIZE]) {
  const char* effect = std::strstr(speaker_string, kEffectSuffix);
  // Example: "spk_effect2" keeps the 3 bytes "spk"; a string without the suffix is kept whole, cut
  // to NXAPI_SPEAKER_SIZE - 1 bytes.
  const std::size_t length = effect != nullptr ? static_cast<std::size_t>(effect - speaker_string) : std::strlen(speaker_string);
  const std::size_t kept = std::min(length, sizeof out - 1);
  std::memcpy(out, speaker_string, kept);
  out[kept] = '\0';
}

int nxapi_ssml_parse_segments(VOICE_INFO* voice, NXSSML_SEGMENTS** segments, NXSSML_SYNC_DATA** sync,
                              int* max_words) {
  const NXSSML_DLL& ssml = g_NXAPIDll.nxssml;
  // Held for the whole function, since PrepareSpeakers also talks to the parser after the parse.
  NxapiLock lock(NXAPI_LOCK_SSML);
  ssml.set_loadedinfoEx(nullptr, nullptr, nullptr, nullptr, 1, 1);
  void* parsed = nullptr;
  void* sync_data = nullptr;
  // Installed only when the parser exports the hook, and removed right after the call, so the
  // check is asked only during this parse.
  if (ssml.set_abort_check != nullptr) ssml.set_abort_check(nxapi_ssml_abort_check, voice);
  const int n = ssml.v3(voice->pText, &voice->ssmlError, voice->pEngine, voice->audio.audiofmt.nSampling,
                        voice->szType, voice->szLang, voice->szVersion, &parsed, &sync_data);
  if (ssml.set_abort_check != nullptr) ssml.set_abort_check(nullptr, nullptr);
  *segments = static_cast<NXSSML_SEGMENTS*>(parsed);
  *sync = static_cast<NXSSML_SYNC_DATA*>(sync_data);
  // A parse ended by a stop is no failure of the caller's text: the
  // handle's last error stays as it was.
  if (n <= 0 && nxapi_ssml_stop_pending(voice)) {
    NXLOG_I("%s : the SSML parse ended for a stop", "nxapi_ssml_build_voice_list");
    // Returned without Fail; the parser's results are not freed on this path.
    return NXAPI_SSML_PARSE_ERROR;
  }
  // A text the parser could not read is refused even when it also reported
  // warnings: its segments would not be what the caller wrote.
  const bool fatal = FormatErrors(voice);
  // A nonpositive count or a missing segment list fails even with no fatal entry, as the
  // invalid-SSML error.
  if (fatal || n <= 0 || *segments == nullptr) {
    // Each result the parser produced goes back through the parser's own free function.
    if (*segments != nullptr) ssml.v3_free(*segments);
    if (*sync != nullptr) ssml.v3_sync_free(*sync);
    *segments = nullptr;
    *sync = nullptr;
    if (fatal) {
      NXLOG_E("%s", nxapi_copy_error(&voice->errorInfo).szErrorMessage);
      return Fail(voice, NXAPI_SSML_PARSE_ERROR);
    }
    return Fail(voice, NXAPI_NXSSML_INVALID_ERROR);
  }
  ssml.set_loadedinfoEx(nullptr, nullptr, nullptr, nullptr, 0, 1);
  *max_words = PrepareSpeakers(**segments);
  return 0;
}

int nxapi_ssml_build_voice_list(VOICE_INFO* voice) {
  NXLOG_I("SSML");
  // A null text is reported with the same code as an unlinked parser.
  if (!g_NXAPIDll.nxssml.bLinked || voice->pText == nullptr) return Fail(voice, NXAPI_DLL_NXSSML_NOT_LINKING);
  // The previous request's state goes first: its temporary copies are deleted and its sync data
  // released before the new parse.
  nxapi_ssml_release(voice);
  NXSSML_SEGMENTS* segments = nullptr;
  NXSSML_SYNC_DATA* sync = nullptr;
  int max_words = kMinSsmlSyncWords;
  if (const int parsed = nxapi_ssml_parse_segments(voice, &segments, &sync, &max_words); parsed != 0) return parsed;
  // The new state owns `sync` from here; it has room for one temporary copy per segment.
  NX_SSML_REQUEST* request = nxapi_ssml_request_new(sync, segments->nCount);
  if (request == nullptr) {
    // Before the state exists, both parser results are released here.
    g_NXAPIDll.nxssml.v3_sync_free(sync);
    g_NXAPIDll.nxssml.v3_free(segments);
    return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
  }
  // Attached before the steps that can fail, so any later failure leaves it on the handle for
  // nxapi_ssml_release.
  voice->pSsmlSync = request;
  int result = RecreateSyncTable(voice, max_words);
  if (result == 0) result = AppendSegments(voice, *segments, request);
  // Released on success and failure alike; the sync data stays with the request until it is
  // released.
  g_NXAPIDll.nxssml.v3_free(segments);
  return result;
}
