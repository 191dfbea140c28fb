/*
 * Builds the plan of a text in two passes. The first scan only counts entries so the array can be
 * sized; the second writes them into entries[1..] of an owned copy of the text. Word durations
 * come from the word's byte length (or its dictionary respelling length), the rate and the speed,
 * and pause tags become silent entries. Sentence ranges are set for words first, and pauses then
 * borrow them, so the order of calls in tone_plan_build matters. The optional first and last
 * pauses are added around the words last, and the sample total is summed.
 */
#include "tone_plan.h"

#include <cstdlib>
#include <cstring>

#include "tone_engine.h"
#include "tone_scan.h"
#include "tone_userdict.h"

namespace {

// Speed is a percentage: 1000 samples at speed 200 give 1000 * 100 / 200 = 500. The product is
// taken in 64 bits before narrowing.
int32_t Scaled(int64_t samples, int32_t speed) { return static_cast<int32_t>(samples * 100 / speed); }

// Truncates, so 250 ms at 16000 Hz gives 4000 samples, while 1 ms at 999 Hz gives 0.
int32_t MsToSamples(int64_t ms, int32_t rate) { return static_cast<int32_t>(ms * rate / 1000); }

bool EndsSentence(char last) { return last == '.' || last == '!' || last == '?'; }

ToneEntry WordEntry(const char* text, const ToneToken& token, const TonePlanSetup& setup) {
  const int32_t rate = setup.rate;
  const int32_t speed = setup.prosody.speed;
  // Word tokens always span at least one byte, so end - 1 is inside the word.
  const char last = text[token.end - 1];
  // A dictionary entry changes how long the word sounds, not where it is.
  const int64_t bytes = tone_userdict_word_bytes(setup.dictionary, text + token.start, token.end - token.start);
  ToneEntry entry{TONE_ENTRY_WORD, token.start, token.end, token.start, token.end, 0, 0};
  // The tone gets rate / 100 samples per byte at speed 100. At 22050 Hz that is 220 per byte, so a
  // 5-byte word gets 1100 samples, or 550 at speed 200.
  entry.toneSamples = Scaled(bytes * (rate / 100), speed);
  // A configured gap is plain milliseconds and ignores speed. The default is rate / 200 scaled by
  // speed, for example 110 samples at 22050 Hz and speed 100.
  const int64_t gap = setup.wordGapMs >= 0 ? MsToSamples(setup.wordGapMs, rate) : Scaled(rate / 200, speed);
  int64_t total = entry.toneSamples + gap;
  // Sentence ends add a speed-scaled rate / 20 plus the prosody pause, which is not scaled.
  // Because only one last byte is tested, a word gets either this or the comma pause, never both.
  if (EndsSentence(last)) total += Scaled(rate / 20, speed) + MsToSamples(setup.prosody.pause, rate);
  if (last == ',') total += MsToSamples(setup.commaPause, rate);
  entry.totalSamples = static_cast<int32_t>(total);
  return entry;
}

// Pause entries are all silence (toneSamples 0), and their word range is the tag's own byte range.
ToneEntry PauseEntry(int32_t start, int32_t end, int32_t samples) {
  return ToneEntry{TONE_ENTRY_PAUSE, start, end, start, end, 0, samples};
}

// Entries of the words and pause tags, in text order; returns the count.
int32_t CollectEntries(const char* text, int32_t length, const TonePlanSetup& setup, ToneEntry* out) {
  // With out null this only counts. Both passes see the same bytes and setup, so the two counts
  // agree.
  int32_t count = 0;
  int32_t cursor = 0;
  ToneToken token;
  while (tone_scan_next(text, length, &cursor, &token)) {
    if (token.kind == TONE_TOKEN_WORD) {
      if (out != nullptr) out[count] = WordEntry(text, token, setup);
      ++count;
      continue;
    }
    const int32_t samples = MsToSamples(token.pauseMs, setup.rate);
    // Tags that come to under one sample (0 ms, or ms * rate < 1000) are dropped in both passes
    // alike.
    if (samples == 0) continue;
    if (out != nullptr) out[count] = PauseEntry(token.start, token.end, samples);
    ++count;
  }
  return count;
}

// Gives every word the range of its sentence.
void AssignWordSentences(const char* text, ToneEntry* entries, int32_t count) {
  // A sentence runs from its first word to the next word ending in '.', '!' or '?'. The inner loop
  // also stamps any pauses between those words, and AssignPauseSentences later overwrites them.
  int32_t sentenceFirst = -1;  // entry index of the sentence's first word
  int32_t lastWord = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].kind != TONE_ENTRY_WORD) continue;
    if (sentenceFirst < 0) sentenceFirst = i;
    lastWord = i;
    if (!EndsSentence(text[entries[i].wordEnd - 1])) continue;
    for (int32_t j = sentenceFirst; j <= i; ++j) {
      entries[j].sentenceStart = entries[sentenceFirst].wordStart;
      entries[j].sentenceEnd = entries[i].wordEnd;
    }
    sentenceFirst = -1;
  }
  // Trailing words without closing punctuation form a final sentence. In "Hi. there you", the
  // words "there" and "you" get the range of "there you".
  if (sentenceFirst < 0) return;
  for (int32_t j = sentenceFirst; j <= lastWord; ++j) {
    entries[j].sentenceStart = entries[sentenceFirst].wordStart;
    entries[j].sentenceEnd = entries[lastWord].wordEnd;
  }
}

// A pause belongs to the sentence of the next word, else of the last word.
void AssignPauseSentences(ToneEntry* entries, int32_t count) {
  // Walking backwards keeps next at the nearest following word. Only pauses after the last word
  // fall back to lastWord. With no words at all, pauses keep their own tag range from PauseEntry.
  const ToneEntry* next = nullptr;
  const ToneEntry* lastWord = nullptr;
  for (int32_t i = count - 1; i >= 0 && lastWord == nullptr; --i) {
    if (entries[i].kind == TONE_ENTRY_WORD) lastWord = &entries[i];
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    if (entries[i].kind == TONE_ENTRY_WORD) {
      next = &entries[i];
      continue;
    }
    const ToneEntry* owner = next != nullptr ? next : lastWord;
    if (owner == nullptr) continue;
    entries[i].sentenceStart = owner->sentenceStart;
    entries[i].sentenceEnd = owner->sentenceEnd;
  }
}

// Index of the first and last word entries; false when there is none.
bool FindWordBounds(const ToneEntry* entries, int32_t count, int32_t* first, int32_t* last) {
  *first = -1;
  *last = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].kind != TONE_ENTRY_WORD) continue;
    if (*first < 0) *first = i;
    *last = i;
  }
  return *first >= 0;
}

// The entries sit at entries[1..count]; moves them to entries[0..) with the
// first and last pauses around the words. Returns the new count.
int32_t AddFirstLastPauses(ToneEntry* entries, int32_t count, const TonePlanSetup& setup) {
  // The words' first and last pauses become zero-width entries at the first word's start and the
  // last word's end. With no words both pause lengths are 0 and the entries only shift down.
  int32_t first = 0;
  int32_t last = 0;
  const bool hasWords = FindWordBounds(entries + 1, count, &first, &last);
  // Taken by value so they stay right after the memmove below shifts the array.
  const ToneEntry firstWord = hasWords ? entries[1 + first] : ToneEntry{};
  const ToneEntry lastWord = hasWords ? entries[1 + last] : ToneEntry{};
  const int32_t before = hasWords ? MsToSamples(setup.firstPause, setup.rate) : 0;
  const int32_t after = hasWords ? MsToSamples(setup.lastPause, setup.rate) : 0;
  int32_t total = count;
  if (before > 0) {
    entries[0] = PauseEntry(firstWord.wordStart, firstWord.wordStart, before);
    entries[0].sentenceStart = firstWord.sentenceStart;
    entries[0].sentenceEnd = firstWord.sentenceEnd;
    ++total;
  } else {
    // The regions overlap, hence memmove. Slot 0 is filled by the shift instead of by a pause.
    std::memmove(entries, entries + 1, sizeof(ToneEntry) * static_cast<size_t>(count));
  }
  if (after > 0) {
    // The allocation has counted + 2 slots, so this always fits. With count 3 and a first pause,
    // it lands at index 4; without one it lands at index 3.
    entries[total] = PauseEntry(lastWord.wordEnd, lastWord.wordEnd, after);
    entries[total].sentenceStart = lastWord.sentenceStart;
    entries[total].sentenceEnd = lastWord.sentenceEnd;
    ++total;
  }
  return total;
}

int64_t SumSamples(const ToneEntry* entries, int32_t count) {
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += entries[i].totalSamples;
  return total;
}

}  // namespace

// The plan is zeroed first, so tone_plan_release is safe on any failure path.
int tone_plan_build(const char* text, int32_t length, const TonePlanSetup* setup, TonePlan* plan) {
  *plan = TonePlan{};
  if (length < 0 || length > TONE_MAX_TEXT_BYTES) return TONE_ERR_TOO_LONG;
  // Counts against the caller's text; the second pass uses the copy, so stored offsets index
  // plan->text.
  const int32_t counted = CollectEntries(text, length, *setup, nullptr);
  // Slot 0 and the slot after the last entry are room for the first and last pauses.
  plan->entries = static_cast<ToneEntry*>(std::calloc(static_cast<size_t>(counted) + 2, sizeof(ToneEntry)));
  // One extra byte for the terminator, so length 0 still allocates.
  plan->text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (plan->entries == nullptr || plan->text == nullptr) {
    // Frees whichever of the two allocations succeeded and zeroes the plan.
    tone_plan_release(plan);
    return TONE_ERR_MEMORY;
  }
  if (length > 0) std::memcpy(plan->text, text, static_cast<size_t>(length));
  plan->text[length] = '\0';
  plan->textLength = length;
  // Writing from slot 1 leaves slot 0 free for the first pause.
  CollectEntries(plan->text, length, *setup, plan->entries + 1);
  AssignWordSentences(plan->text, plan->entries + 1, counted);
  AssignPauseSentences(plan->entries + 1, counted);
  // Runs after sentence assignment because the first and last pauses copy their word's sentence
  // range.
  plan->entryCount = AddFirstLastPauses(plan->entries, counted, *setup);
  plan->totalSamples = SumSamples(plan->entries, plan->entryCount);
  return 0;
}

// Allocating entryCount + 1 keeps the allocation non-empty when there are no entries. totalSamples
// is summed again from the copied entries.
int tone_plan_copy(const TonePlan* from, TonePlan* to) {
  *to = TonePlan{};
  to->entries = static_cast<ToneEntry*>(std::calloc(static_cast<size_t>(from->entryCount) + 1, sizeof(ToneEntry)));
  to->text = static_cast<char*>(std::malloc(static_cast<size_t>(from->textLength) + 1));
  if (to->entries == nullptr || to->text == nullptr) {
    tone_plan_release(to);
    return TONE_ERR_MEMORY;
  }
  std::memcpy(to->entries, from->entries, sizeof(ToneEntry) * static_cast<size_t>(from->entryCount));
  std::memcpy(to->text, from->text, static_cast<size_t>(from->textLength));
  to->text[from->textLength] = '\0';
  to->textLength = from->textLength;
  to->entryCount = from->entryCount;
  to->totalSamples = SumSamples(to->entries, to->entryCount);
  return 0;
}

// free ignores null and the plan is zeroed afterwards, so releasing an empty or already released
// plan does nothing.
void tone_plan_release(TonePlan* plan) {
  std::free(plan->text);
  std::free(plan->entries);
  *plan = TonePlan{};
}
