
#include "timing/nxapi_marks.h"

#include <cstdint>
#include <cstring>

#include "audio/nxapi_frame_buffer.h"
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "handle/voice_info.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi/nxapi_types.h"
#include "timing/nxapi_sync_table.h"
#include "timing/nxsync.h"
#include "timing/nxsync_history.h"

namespace {

constexpr char kNxmlMarkTag[] = "<nxml_mark name";  // the SDK's own form, accepted in any text
constexpr char kSsmlMarkTag[] = "<mark name";       // the SSML form, for SSML requests only
constexpr char kNameOpener[] = "name=";  // then the value in double or single quotes
constexpr char kTagClose[] = "/>";
constexpr int kConsumed = -1;  // report index of a mark the caller has taken

template <std::size_t N>
constexpr int Length(const char (&)[N]) {
  return static_cast<int>(N - 1);
}

// Where `needle` (lower case) starts in text[from, to), comparing the text
// folded to lower case; -1 when it does not occur. Folding on the fly
// matches a search of a lower-cased copy without allocating one.
int FindFolded(const char* text, int from, int to, const char* needle) {
  const auto length = static_cast<int>(std::strlen(needle));
  for (int at = from; at + length <= to; ++at) {
    int matched = 0;
    while (matched < length && nx_ascii_lower(text[at + matched]) == needle[matched]) ++matched;
    if (matched == length) return at;
  }
  return -1;
}

// The next occurrence of one tag form. It is searched for again only once
// the scan has moved past it, so a text with many tags of one form is not
// rescanned to its end for the other form at every tag.
struct TagFinder {
  const char* tag;
  int next;  // -1 when no further occurrence exists
};

int NextOccurrence(TagFinder& finder, const char* text, int from, int length) {
  if (finder.next >= 0 && finder.next < from) finder.next = FindFolded(text, from, length, finder.tag);
  return finder.next;
}

// Copies the value of the tag's name="..." (or name='...', as SSML allows)
// attribute (the tag spans text[start, close)) into `name`, cut to fit;
// false when the tag has none. The closing quote is looked for from one
// byte into the value, so an empty value counts as no name.
bool ReadName(const char* text, int start, int close, char* name) {
  const int opener = FindFolded(text, start, close, kNameOpener);
  if (opener < 0) return false;
  const int quote_at = opener + Length(kNameOpener);
  if (quote_at >= close || (text[quote_at] != '"' && text[quote_at] != '\'')) return false;
  const int value = quote_at + 1;
  if (value + 1 >= close) return false;
  const void* quote = std::memchr(text + value + 1, text[quote_at], static_cast<std::size_t>(close - value - 1));
  if (quote == nullptr) return false;
  if (name == nullptr) return true;
  const auto length = static_cast<std::size_t>(static_cast<const char*>(quote) - (text + value));
  const std::size_t copied = length < NXAPI_MARK_NAME_SIZE ? length : NXAPI_MARK_NAME_SIZE - 1;
  std::memcpy(name, text + value, copied);
  name[copied] = '\0';
  return true;
}

void RecordMark(MARK_ENTRY& entry, int index, int start) {
  entry.nIndex = index;
  entry.nTextPos = start;
  entry.nStreamOffset = 0;
  entry.nBufferOffset = 0;
}

// The handle's error record gets the code; the message goes to the log.
int Fail(VOICE_INFO* voice, int code, const char* message) {
  NXLOG_E("%s", message);
  return nxapi_set_error(&voice->errorInfo, code);
}

// 0 when the mark queries can read the handle's table, else their result.
int CheckMarkTable(VOICE_INFO* voice) {
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  if (voice->pMarkTable == nullptr) return Fail(voice, NXAPI_NODATA_ERROR, "No data");
  return 0;
}

bool IndexInTable(const VOICE_INFO* voice, int index) {
  return index >= 0 && index < voice->pMarkTable->nCount;
}

// Sample positions reach callers at the output rate, rounded the way the
// word history rounds its samples.
int ToOutputRate(const VOICE_INFO* voice, int samples) {
  SYNC_HISTORY rate{};
  rate.dOutputRatio = voice->dOutputRatio;
  return nxsync_scale_samples(&rate, samples);
}

int BytesToSamples(const VOICE_INFO* voice, int bytes) {
  return static_cast<int>(static_cast<int64_t>(bytes) * 8 / nxsync_bits_per_sample(voice->nBufferFormat));
}

// A position within the caller's blocks of nUserSize bytes; without a
// block size the stream is one block.
int BlockOffset(const VOICE_INFO* voice, int stream_samples) {
  const BUFFER_INFO* info = voice->pBufferInfo;
  const int block = info != nullptr && info->nUserSize > 0 ? BytesToSamples(voice, info->nUserSize) : 0;
  return block > 0 ? stream_samples % block : stream_samples;
}

// Whether a mark falls in the pull block [start, end) (in output samples).
// Marks the sync step has not placed yet still hold position 0, so they
// belong to no block of audio until it does.
bool InPullBlock(const VOICE_INFO* voice, int table_position, const MARK_ENTRY& mark, int start, int end) {
  const int stream = ToOutputRate(voice, mark.nStreamOffset);
  if (start < end) return table_position < voice->nMarksPlaced && stream <= end;
  return start == 0 || (start == stream && ToOutputRate(voice, mark.nBufferOffset) == 0);
}

int CountMarksInPullBlock(VOICE_INFO* voice) {
  MARK_TABLE* table = voice->pMarkTable;
  const BUFFER_INFO* info = voice->pBufferInfo;
  const int start = info != nullptr ? BytesToSamples(voice, info->nPullBlockStart) : 0;
  const int end = info != nullptr ? BytesToSamples(voice, info->nPullBlockEnd) : 0;
  int counted = 0;
  for (int i = 0; i < table->nCount; ++i) {
    MARK_ENTRY& mark = table->pEntries[i];
    if (i < voice->nMarkCursor) {
      mark.nIndex = kConsumed;
      continue;
    }
    if (mark.nIndex == kConsumed || !InPullBlock(voice, i, mark, start, end)) continue;
    mark.nIndex = counted++;
    voice->nMarkCursor = i + 1;
  }
  return counted;
}

// Table position of the mark carrying report index `index`; -1 for none.
int FindReported(const MARK_TABLE* table, int index) {
  for (int i = 0; i < table->nCount; ++i) {
    if (table->pEntries[i].nIndex == index) return i;
  }
  return -1;
}

void CopyMark(const MARK_ENTRY& mark, int index, int stream, int block, MARK_INFO* out) {
  out->nIndex = index;
  out->nTextPos = mark.nTextPos;
  out->nStreamOffset = stream;
  out->nBufferOffset = block;
  nx_copy_text(out->szName, mark.szName);
}

int InitMarkTable(VOICE_INFO* voice) {
  NXLOG_T("%s", "NXAPI_InitMarkTable");
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  nxapi_mark_table_free(voice->pMarkTable);
  voice->pMarkTable = nullptr;
  // Both cursors index the table being replaced.
  voice->nMarkCursor = 0;
  voice->nMarksPlaced = 0;
  auto* table = static_cast<MARK_TABLE*>(nx_calloc(1, sizeof(MARK_TABLE)));
  if (table == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR, "memory alloc error");
  table->nFirstIndex = table->nLastIndex = -1;
  const bool ssml = (voice->nTextType & NXAPI_TEXT_SSML) != 0;
  const int count = nxapi_scan_marks(voice->pText, voice->nTextLen, ssml, nullptr);
  if (count > 0) {
    table->pEntries = static_cast<MARK_ENTRY*>(nx_calloc(static_cast<std::size_t>(count), sizeof(MARK_ENTRY)));
    if (table->pEntries == nullptr) {
      nxapi_mark_table_free(table);
      return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR, "memory alloc error");
    }
    table->nCount = nxapi_scan_marks(voice->pText, voice->nTextLen, ssml, table->pEntries);
  }
  voice->pMarkTable = table;
  return table->nCount;
}

}  // namespace

int nxapi_scan_marks(const char* text, int length, bool ssml, MARK_ENTRY* entries) {
  if (text == nullptr || length <= 0) return 0;
  TagFinder nxml{kNxmlMarkTag, FindFolded(text, 0, length, kNxmlMarkTag)};
  TagFinder mark{kSsmlMarkTag, ssml ? FindFolded(text, 0, length, kSsmlMarkTag) : -1};
  int count = 0;
  int from = 0;
  for (;;) {
    const int at_nxml = NextOccurrence(nxml, text, from, length);
    const int at_mark = NextOccurrence(mark, text, from, length);
    if (at_nxml < 0 && at_mark < 0) break;
    const bool mark_first = at_mark >= 0 && (at_nxml < 0 || at_mark < at_nxml);
    const int start = mark_first ? at_mark : at_nxml;
    const int after_tag = start + (mark_first ? Length(kSsmlMarkTag) : Length(kNxmlMarkTag));
    const int close = FindFolded(text, after_tag, length, kTagClose);
    // No "/>" after this tag means none after any later tag either.
    if (close < 0) break;
    if (ReadName(text, start, close, entries != nullptr ? entries[count].szName : nullptr)) {
      if (entries != nullptr) RecordMark(entries[count], count, start);
      ++count;
    }
    from = close + Length(kTagClose);
  }
  return count;
}

int NXAPI_InitMarkTable(VOICE_INFO* handle) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return InitMarkTable(handle); });
}

int NXAPI_GetMarkCount(VOICE_INFO* handle) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] {
    if (const int checked = CheckMarkTable(handle); checked != 0) return checked;
    return CountMarksInPullBlock(handle);
  });
}

int NXAPI_GetMarkCountAll(VOICE_INFO* handle) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] {
    if (const int checked = CheckMarkTable(handle); checked != 0) return checked;
    MARK_TABLE* table = handle->pMarkTable;
    for (int i = 0; i < table->nCount; ++i) table->pEntries[i].nIndex = i;
    return table->nCount;
  });
}

int NXAPI_GetMarkIndex(VOICE_INFO* handle, int* first, int* last) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] {
    if (const int checked = CheckMarkTable(handle); checked != 0) return checked;
    if (first == nullptr || last == nullptr) return Fail(handle, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
    *first = handle->pMarkTable->nFirstIndex;
    *last = handle->pMarkTable->nLastIndex;
    return 0;
  });
}

int NXAPI_GetMarkInfo(VOICE_INFO* handle, int index, MARK_INFO* out) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] {
    if (const int checked = CheckMarkTable(handle); checked != 0) return checked;
    if (out == nullptr || !IndexInTable(handle, index)) return Fail(handle, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
    const int at = FindReported(handle->pMarkTable, index);
    if (at < 0) return 0;
    MARK_ENTRY& mark = handle->pMarkTable->pEntries[at];
    CopyMark(mark, index, ToOutputRate(handle, mark.nStreamOffset), ToOutputRate(handle, mark.nBufferOffset), out);
    mark.nIndex = kConsumed;
    if (handle->nMarkCursor < at + 1) handle->nMarkCursor = at + 1;
    return 0;
  });
}

int NXAPI_GetMarkInfoAll(VOICE_INFO* handle, int index, MARK_INFO* out) {
  return NxapiGuard(NXAPI_INVALID_VALUE_ERROR, [&] {
    if (const int checked = CheckMarkTable(handle); checked != 0) return checked;
    if (out == nullptr || !IndexInTable(handle, index)) return Fail(handle, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
    const int at = FindReported(handle->pMarkTable, index);
    if (at < 0) return 0;
    const MARK_ENTRY& mark = handle->pMarkTable->pEntries[at];
    const int stream = ToOutputRate(handle, mark.nStreamOffset);
    CopyMark(mark, index, stream, BlockOffset(handle, stream), out);
    return 0;
  });
}
