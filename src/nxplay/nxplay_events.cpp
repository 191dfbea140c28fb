// Building and sending the event records. Every record starts zeroed and
// only the fields an event names are filled; `Id` is never set.
#include <cstring>
#include <vector>

#include "nxplay_internal.h"

namespace {

// Mark names may be longer than the record's field: they are cut to fit,
// on a character boundary so that a cut UTF-8 name stays valid text.
void CopyMarkName(char (&to)[NXAPI_EVENT_STRING_SIZE], const char* name) {
  std::size_t length = strnlen(name, sizeof to - 1);
  if (name[length] != '\0') {
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
      --length;
    }
  }
  std::memcpy(to, name, length);
  to[length] = '\0';
}

void SendMark(const PLAY_THREAD* slot, const MARK_ENTRY& mark) {
  EVENT_PARAM param{};
  param.nTextStartOffset = mark.nTextPos;
  param.nTextEndOffset = mark.nTextPos;
  CopyMarkName(param.szStrValue, mark.szName);
  param.nOffsetInStream = mark.nStreamOffset;
  param.nOffsetInBuffer = mark.nBufferOffset;
  nxplay_send_masked(slot, kMaskMark, &param);
}

struct HeldEvent {
  NXPLAY_EVENT_CALLBACK callback;
  void* user;
  int32_t id;
  EVENT_PARAM param;  // self-contained: mark names are copied into it
};

// The play thread's held events; the vector keeps its room from block to
// block, so holding costs no allocation once it has grown.
thread_local bool t_holding = false;
thread_local std::vector<HeldEvent> t_held;

void Send(const PLAY_THREAD* slot, int32_t id, EVENT_PARAM* param) {
  if (t_holding) {
    t_held.push_back(HeldEvent{slot->callback, slot->user, id, *param});
    return;
  }
  slot->callback(slot->user, id, param);
}

}  // namespace

EventOutbox::EventOutbox() {
  t_held.clear();
  t_holding = true;
}

EventOutbox::~EventOutbox() { t_holding = false; }

void EventOutbox::Deliver() {
  t_holding = false;
  for (HeldEvent& event : t_held) {
    event.callback(event.user, event.id, &event.param);
  }
  t_held.clear();
}

// Sent whatever the mask: used for the start, end and failure events,
// whose callers decide.
void nxplay_send_event(const PLAY_THREAD* slot, int32_t id, int32_t error) {
  if (slot->callback == nullptr) {
    return;
  }
  EVENT_PARAM param{};
  param.nError = error;
  Send(slot, id, &param);
}

void nxplay_send_masked(const PLAY_THREAD* slot, int16_t bit, EVENT_PARAM* param) {
  if (slot->callback == nullptr || (slot->eventMask & bit) == 0) {
    return;
  }
  Send(slot, bit, param);
}

// Marks are in text order: every mark not yet reported that lies at or
// before `textPos` is reached now. Without the mark bit they are passed
// over all the same.
void nxplay_send_marks_up_to(PLAY_THREAD* slot, int32_t textPos) {
  while (slot->nextMark >= 0 && slot->nextMark < slot->markCount &&
         slot->marks[slot->nextMark].nTextPos <= textPos) {
    SendMark(slot, slot->marks[slot->nextMark]);
    ++slot->nextMark;
  }
}

void nxplay_flush_marks(PLAY_THREAD* slot) {
  while (slot->nextMark >= 0 && slot->nextMark < slot->markCount) {
    SendMark(slot, slot->marks[slot->nextMark]);
    ++slot->nextMark;
  }
}

void nxplay_send_word(const PLAY_THREAD* slot, const SYNC_ENTRY_COPY& entry) {
  EVENT_PARAM param{};
  param.nTextStartOffset = entry.nWordStart;
  param.nTextEndOffset = entry.nWordEnd;
  param.nBufferSize = entry.nSamples;
  nxplay_send_masked(slot, kMaskWord, &param);
}

void nxplay_send_sentence(const PLAY_THREAD* slot, const SYNC_ENTRY_COPY& entry) {
  EVENT_PARAM param{};
  param.nTextStartOffset = entry.nSentenceStart;
  param.nTextEndOffset = entry.nSentenceEnd;
  nxplay_send_masked(slot, kMaskSentence, &param);
}

// Before the first block a player writes: the first entry's sentence and
// word, with the marks that come before each.
void nxplay_send_start_events(PLAY_THREAD* slot, const SYNC_PAGE* page) {
  if (page == nullptr || page->capacity <= 0) {
    return;
  }
  const SYNC_ENTRY_COPY& first = page->entries[0];
  nxplay_send_marks_up_to(slot, first.nSentenceStart);
  nxplay_send_sentence(slot, first);
  nxplay_send_marks_up_to(slot, first.nWordStart);
  nxplay_send_word(slot, first);
}
