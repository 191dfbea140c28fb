/*
 * Turns a ParseResult into the two records handed back to the SDK: a segments record of parallel
 * arrays with one entry per segment, and a sync record holding a copy of the position pairs and
 * the two lengths. All memory comes zeroed from AllocateZeroed, so any pointer not yet filled
 * stays null, and FreeSegmentsRecord can take down a record at any stage of filling.
 * NewSegmentsRecord gives back either a complete record or null.
 */
#include "nxssml_result.h"

#include <cstring>
#include <string>

#include "nxssml_settings.h"

namespace nxssml {
namespace {

template <typename T>
T* NewArray(std::size_t count) {
  // A count of zero still asks for one element, so an empty result gets a real array rather than a
  // null that callers would read as out of memory.
  return static_cast<T*>(AllocateZeroed(count == 0 ? 1 : count, sizeof(T)));
}

char* Copy(const std::string& text) {
  // The zeroed memory already holds the terminating NUL, so only the text bytes are copied; an
  // empty string becomes a one-byte empty C string.
  char* copy = NewArray<char>(text.size() + 1);
  if (copy != nullptr) std::memcpy(copy, text.data(), text.size());
  return copy;
}

// Frees the first `count` strings, then the array itself; a null array, as left by a failed
// allocation, is skipped.
void FreeStrings(char** strings, int count) {
  if (strings == nullptr) return;
  for (int i = 0; i < count; ++i) Release(strings[i]);
  Release(strings);
}

// All eleven arrays are attempted even after one fails, and the result says whether every one
// succeeded, so the caller frees whatever did get made.
bool AllocateArrays(NXSSML_SEGMENTS* record, std::size_t n) {
  record->ppText = NewArray<char*>(n);
  record->pnTextOffset = NewArray<int32_t>(n);
  record->ppSpeaker = NewArray<char*>(n);
  record->ppType = NewArray<char*>(n);
  record->ppLang = NewArray<char*>(n);
  record->ppVersion = NewArray<char*>(n);
  record->ppElement = NewArray<char*>(n);
  record->pnTypeCode = NewArray<int32_t>(n);
  record->pnLevel = NewArray<int32_t>(n);
  record->pnVolume = NewArray<int32_t>(n);
  record->pbTemporary = NewArray<int32_t>(n);
  return record->ppText && record->pnTextOffset && record->ppSpeaker && record->ppType && record->ppLang &&
         record->ppVersion && record->ppElement && record->pnTypeCode && record->pnLevel && record->pnVolume &&
         record->pbTemporary;
}

// The numbers go in first, then the six string copies; on false, the copies that succeeded stay in
// place for FreeSegmentsRecord.
bool FillSegment(NXSSML_SEGMENTS* record, int i, const Segment& segment) {
  record->pnTextOffset[i] = segment.offset;
  record->pnTypeCode[i] = segment.type_code;
  record->pnLevel[i] = segment.level;
  record->pnVolume[i] = segment.volume;
  record->pbTemporary[i] = segment.temporary ? 1 : 0;
  record->ppText[i] = Copy(segment.text);
  record->ppSpeaker[i] = Copy(segment.voice.speaker);
  record->ppType[i] = Copy(segment.voice.type);
  record->ppLang[i] = Copy(segment.voice.lang);
  record->ppVersion[i] = Copy(segment.voice.version);
  record->ppElement[i] = Copy(segment.element);
  return record->ppText[i] && record->ppSpeaker[i] && record->ppType[i] && record->ppLang[i] &&
         record->ppVersion[i] && record->ppElement[i];
}

}  // namespace

NXSSML_SEGMENTS* NewSegmentsRecord(const ParseResult& result) {
  auto* record = NewArray<NXSSML_SEGMENTS>(1);
  if (record == nullptr) return nullptr;
  const std::size_t n = result.segments.size();
  record->nCount = static_cast<int32_t>(n);
  bool complete = AllocateArrays(record, n);
  // nCount is set before filling, so a partly filled record is freed over all n slots; slots never
  // reached are still null.
  for (std::size_t i = 0; complete && i < n; ++i) complete = FillSegment(record, static_cast<int>(i), result.segments[i]);
  if (!complete) {
    FreeSegmentsRecord(record);
    return nullptr;
  }
  return record;
}

NXSSML_SYNC_DATA* NewSyncRecord(const ParseResult& result) {
  auto* record = NewArray<NXSSML_SYNC_DATA>(1);
  if (record == nullptr) return nullptr;
  record->pPairs = NewArray<NXSSML_POSITION_PAIR>(result.pairs.size());
  if (record->pPairs == nullptr) {
    Release(record);
    return nullptr;
  }
  // With no pairs, the one-element array stays zeroed and nPairCount is 0.
  if (!result.pairs.empty()) std::memcpy(record->pPairs, result.pairs.data(), result.pairs.size() * sizeof(NXSSML_POSITION_PAIR));
  record->nPairCount = static_cast<int32_t>(result.pairs.size());
  record->nSourceLength = result.source_length;
  record->nParsedLength = result.parsed_length;
  return record;
}

void FreeSegmentsRecord(NXSSML_SEGMENTS* record) {
  if (record == nullptr) return;
  const int n = record->nCount;
  // ppUserDict is not allocated here, so in these records it stays null and FreeStrings skips it.
  for (char** strings : {record->ppText, record->ppSpeaker, record->ppType, record->ppLang, record->ppVersion,
                         record->ppElement, record->ppUserDict}) {
    FreeStrings(strings, n);
  }
  for (int32_t* values : {record->pnTextOffset, record->pnTypeCode, record->pnLevel, record->pnVolume, record->pbTemporary}) {
    Release(values);
  }
  Release(record);
}

void FreeSyncRecord(NXSSML_SYNC_DATA* record) {
  if (record == nullptr) return;
  Release(record->pPairs);
  Release(record);
}

}  // namespace nxssml
