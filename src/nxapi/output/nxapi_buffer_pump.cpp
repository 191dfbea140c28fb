// Buffer output: each block reaches the host as an AUDIO_EVENT_AUDIO_BUFFER
// event, followed by the segment, sentence, mark and word events of the
// words whose audio has gone out with it.
//
// Order around word w: when the pump reaches w (the words before it have
// been heard) a new segment and a new sentence are announced, then the marks
// that stand before w in the text; once w's audio has gone out completely
// the word event follows, then the marks that fall inside w's text.

#include "output/nxapi_buffer_pump.h"

#include <climits>
#include <cstring>

#include "base/nxapi_log.h"
#include "handle/nxapi_events.h"
#include "nxapi/nxapi_events.h"
#include "timing/nxsync_history.h"

namespace {

constexpr int kWordPassEvents = AUDIO_EVENT_TTS_MARK | AUDIO_EVENT_WORD | AUDIO_EVENT_SENTENCE;
constexpr int kNoSegment = -1;  // the request has not spoken a word yet

bool Wants(const VOICE_INFO* voice, int id) { return (voice->nEventMask & id) != 0; }

// Goes through the handle's dispatcher, which keeps file output from hearing
// of words and marks; a handle without one gets the same rule.
void Deliver(VOICE_INFO* voice, int id, EVENT_PARAM* param) {
  NXAPI_EVENT_CALLBACK dispatch = voice->pfnDispatch != nullptr ? voice->pfnDispatch : nxapi_event_dispatch;
  dispatch(voice, id, param);
}

// Sample values as the host hears them: at the output rate, rounded the way
// the sync queries round, so events and queries agree.
int Scale(const VOICE_INFO* voice, int samples) {
  const double ratio = voice->dOutputRatio;
  if (ratio <= 0.0 || ratio == 1.0) return samples;
  return static_cast<int>(samples * ratio + 0.5);
}

// Names may run to 511 bytes; the event carries at most 255 of them, after
// which the zeroed record supplies the terminator. Names are short, so a
// plain loop beats measuring the name first and copying it after.
void CopyName(char (&to)[NXAPI_EVENT_STRING_SIZE], const char (&from)[NXAPI_MARK_NAME_SIZE]) {
  for (std::size_t i = 0; i < sizeof to - 1 && from[i] != '\0'; ++i) to[i] = from[i];
}

void DeliverMark(VOICE_INFO* voice, const MARK_ENTRY& mark) {
  EVENT_PARAM param;
  std::memset(&param, 0, sizeof param);
  param.nTextStartOffset = mark.nTextPos;
  param.nTextEndOffset = mark.nTextPos;
  CopyName(param.szStrValue, mark.szName);
  param.nOffsetInStream = Scale(voice, mark.nStreamOffset);
  param.nOffsetInBuffer = Scale(voice, mark.nBufferOffset);
  Deliver(voice, AUDIO_EVENT_TTS_MARK, &param);
}

// The next mark stands before `textLimit`. Checked inline because most
// words have no mark waiting.
bool MarkDue(const VOICE_INFO* voice, int textLimit) {
  const MARK_TABLE* marks = voice->pMarkTable;
  return marks != nullptr && marks->pEntries != nullptr && voice->nMarkCursor < marks->nCount &&
         marks->pEntries[voice->nMarkCursor].nTextPos < textLimit;
}

// Marks come in text order, so the cursor passes each one once; a mark the
// pull side already consumed (index -1) is passed without an event.
void DeliverMarksBefore(VOICE_INFO* voice, int textLimit) {
  while (MarkDue(voice, textLimit)) {
    MARK_ENTRY& mark = voice->pMarkTable->pEntries[voice->nMarkCursor];
    if (mark.nIndex != -1 && Wants(voice, AUDIO_EVENT_TTS_MARK)) DeliverMark(voice, mark);
    mark.nIndex = -1;
    ++voice->nMarkCursor;
  }
}

// A new segment or a later sentence starts with this word.
void AnnounceSentence(VOICE_INFO* voice, const SYNC_ENTRY& word) {
  const bool new_segment = voice->nLastSegment != kNoSegment && word.nSegment != voice->nLastSegment;
  if (word.nSentenceEnd <= voice->nLastSentenceEnd && !new_segment) return;
  EVENT_PARAM param;
  if (new_segment && Wants(voice, AUDIO_EVENT_SEGMENT)) {
    std::memset(&param, 0, sizeof param);
    Deliver(voice, AUDIO_EVENT_SEGMENT, &param);
  }
  if (Wants(voice, AUDIO_EVENT_SENTENCE)) {
    std::memset(&param, 0, sizeof param);
    param.nTextStartOffset = word.nSentenceStart;
    param.nTextEndOffset = word.nSentenceEnd;
    Deliver(voice, AUDIO_EVENT_SENTENCE, &param);
  }
  voice->nLastSentenceEnd = word.nSentenceEnd;
  voice->nLastSegment = word.nSegment;
}

void ReportWord(VOICE_INFO* voice, const SYNC_ENTRY& word, int samples) {
  if (!Wants(voice, AUDIO_EVENT_WORD)) return;
  EVENT_PARAM param;
  std::memset(&param, 0, sizeof param);
  param.nTextStartOffset = word.nWordStart;
  param.nTextEndOffset = word.nWordEnd;
  param.nBufferSize = samples;
  Deliver(voice, AUDIO_EVENT_WORD, &param);
}

// Empty entries that stand for silence, not for a word: the request's
// leading pause (no entry before it), and an empty entry at the end of a
// word, that word's trailing silence (the pause the SDK appends after a
// text is recorded so). Their samples count all the same.
bool IsSilence(const SYNC_ENTRY& word, const SYNC_ENTRY* before) {
  if (word.nWordStart != word.nWordEnd) return false;
  if (before == nullptr) return true;
  return before->nWordStart < before->nWordEnd && word.nWordStart == before->nWordEnd;
}

// Entry `index` of the request: from the ring while it still holds it, else
// from the history pages.
const SYNC_ENTRY* EntryAt(const VOICE_INFO* voice, const SYNC_TABLE* ring, int index) {
  if (index < 0 || index >= ring->nWordNum) return nullptr;
  if (index >= ring->nWordNum - ring->nCapacity) return &ring->pEntries[index % ring->nCapacity];
  return nxsync_history_word(voice->pSyncHistory, index);
}

// False while the word's audio has not gone out completely (16-bit output:
// two bytes a sample); at the end marker all of it has.
bool PumpWord(VOICE_INFO* voice, const SYNC_ENTRY& word, const SYNC_ENTRY* before, bool ending) {
  AnnounceSentence(voice, word);
  // A mark at the word's start is reached with the end of the word before.
  const int before_limit = word.nWordStart < word.nWordEnd ? word.nWordStart + 1 : word.nWordEnd;
  if (MarkDue(voice, before_limit)) DeliverMarksBefore(voice, before_limit);
  const int samples = Scale(voice, word.nSamples);
  if (!ending && 2 * (voice->nSamplesReported + samples) > voice->nBytesDelivered) return false;
  if (!IsSilence(word, before)) ReportWord(voice, word, samples);
  voice->nSamplesReported += samples;
  voice->nLastSegment = word.nSegment;
  ++voice->nWordCursor;
  if (MarkDue(voice, word.nWordEnd)) DeliverMarksBefore(voice, word.nWordEnd);
  return true;
}

// Words come from the ring while it still holds them, and from the history
// pages once the ring has come round past them. The ring slot follows the
// cursor so that a word costs no division.
void PumpWords(VOICE_INFO* voice, bool ending) {
  if (voice->nWordCursor < 0) voice->nWordCursor = 0;
  if (voice->nMarkCursor < 0) voice->nMarkCursor = 0;
  const SYNC_TABLE* ring = voice->pSyncInfo;
  if (ring != nullptr && ring->pEntries != nullptr && ring->nCapacity > 0) {
    const int oldest_in_ring = ring->nWordNum - ring->nCapacity;
    int slot = voice->nWordCursor % ring->nCapacity;
    const SYNC_ENTRY* before = EntryAt(voice, ring, voice->nWordCursor - 1);
    while (voice->nWordCursor < ring->nWordNum) {
      const SYNC_ENTRY* word = voice->nWordCursor >= oldest_in_ring
                                   ? &ring->pEntries[slot]
                                   : nxsync_history_word(voice->pSyncHistory, voice->nWordCursor);
      if (word == nullptr) {
        NXLOG_F("variable [i] is out-of-range (%d) pVoice->pSyncInfo->nWordNum(%d)", voice->nWordCursor,
                ring->nWordNum);
        return;
      }
      if (!PumpWord(voice, *word, before, ending)) return;
      before = word;
      if (++slot == ring->nCapacity) slot = 0;
    }
  }
  // Marks after the last word were placed at its end by the final flush.
  if (ending) DeliverMarksBefore(voice, INT_MAX);
}

}  // namespace

void nxapi_buffer_pump(VOICE_INFO* voice, const char* block, int len, int flag) {
  if (voice->pfnEvent == nullptr) return;
  if (len > 0) voice->nBytesDelivered += len;
  if (Wants(voice, AUDIO_EVENT_AUDIO_BUFFER) && flag >= 0 && block != nullptr && len > 0) {
    EVENT_PARAM param;
    std::memset(&param, 0, sizeof param);
    param.nBufferSize = len;
    param.pAudioBuffer = const_cast<char*>(block);
    Deliver(voice, AUDIO_EVENT_AUDIO_BUFFER, &param);
  }
  if (flag == NXAPI_PUMP_LAST || (voice->nEventMask & kWordPassEvents) == 0) return;
  PumpWords(voice, flag == NXAPI_PUMP_END);
}
