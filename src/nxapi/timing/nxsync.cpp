
#include "timing/nxsync.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/nxapi_frame_buffer.h"
#include "base/nxapi_log.h"
#include "lexicon/nxlex.h"
#include "request/nxapi_request.h"
#include "ssml/nxapi_ssml_map.h"
#include "timing/nxsync_history.h"

namespace {

// One link of the chain that leads a position in the engine's text back to
// the caller's: each takes the position in the text it was given and
// returns the position in the text before it, or false when the position
// falls outside what it knows.
using MapLink = bool (*)(const VOICE_INFO* voice, int* position);

// The conversion to the engine's code page: map[i] is where converted byte
// i came from; the end of the converted text is the end of the source.
bool ThroughConversion(const VOICE_INFO* voice, int* position) {
  if (voice->nConvKind != NX_CONV_MULTIBYTE_SSML && voice->nConvKind != NX_CONV_UTF8) return true;
  if (voice->pPosMap == nullptr || voice->nPosMapCount <= 0) return true;
  if (*position == voice->nPosMapCount) {
    *position = voice->nSourceTextLen;
    return true;
  }
  if (*position < 0 || *position > voice->nPosMapCount) return false;
  *position = voice->pPosMap[*position];
  return true;
}

// The lexicon rewrote the text before it was converted, so its record comes
// after the conversion on the way back. SSML segments are parsed from the
// text the engine got, so their mapping comes first.
constexpr MapLink kMapChain[] = {nxapi_ssml_map_position, ThroughConversion, nxlex_map_back};

int BlockSamples(const VOICE_INFO* voice) {
  const BUFFER_INFO* info = voice->pBufferInfo;
  if (info == nullptr || info->nUserSize <= 0) return 0;
  // Counted wide: a block size near INT_MAX times 8 bits does not fit an int.
  const int64_t samples = static_cast<int64_t>(info->nUserSize) * 8 / nxsync_bits_per_sample(voice->nBufferFormat);
  return samples > INT32_MAX ? INT32_MAX : static_cast<int>(samples);
}

void PlaceMark(VOICE_INFO* voice, MARK_ENTRY& mark, int stream_offset) {
  MARK_TABLE* table = voice->pMarkTable;
  const int block = BlockSamples(voice);
  mark.nIndex = voice->nMarksPlaced;
  mark.nStreamOffset = stream_offset;
  mark.nBufferOffset = block > 0 ? stream_offset % block : stream_offset;
  if (voice->nMarksPlaced == 0) table->nFirstIndex = 0;
  table->nLastIndex = voice->nMarksPlaced;
  ++voice->nMarksPlaced;
}

// Marks whose tag comes before `word_end` are reached when the word before
// them has ended.
void PlaceMarksBefore(VOICE_INFO* voice, int word_end, int stream_offset) {
  MARK_TABLE* table = voice->pMarkTable;
  if (table == nullptr) return;
  while (voice->nMarksPlaced < table->nCount && table->pEntries[voice->nMarksPlaced].nTextPos < word_end) {
    PlaceMark(voice, table->pEntries[voice->nMarksPlaced], stream_offset);
  }
}

int LastEndSample(const SYNC_TABLE& ring) {
  if (ring.nWordNum == 0) return 0;
  return ring.pEntries[(ring.nWordNum - 1) % ring.nCapacity].nEndSample;
}

void MapRange(const VOICE_INFO* voice, int* start, int* end) {
  if (*end < 0) {
    *end = std::abs(*end);
    return;
  }
  const int original_start = *start;
  const int original_end = *end;
  // An empty range (a pause after the last word) stays empty: mapped on its
  // own, its end could stretch over markup that produced no speech.
  if (original_start == original_end) {
    if (nxsync_map_position(voice, start)) {
      *end = *start;
    } else {
      *start = original_start;
    }
    return;
  }
  if (!nxsync_map_position(voice, start) || !nxsync_map_position(voice, end)) {
    NXLOG_D(" %s : Skip!!! Error Condition : %d, %d, %d, %d, %d, %d", "NXSync_AddSyncTableEx",
            original_start, original_end, voice->nPosMapCount, voice->nConvKind, voice->nTextLen,
            voice->nSourceTextLen);
    *start = original_start;
    *end = original_end;
  }
}

// The word's length in the stream: the engine's, or where an effect moved
// its end to.
int StreamSamples(EFFECT_STRETCH* stretch, int engine_samples) {
  if (stretch == nullptr) return engine_samples;
  const long long end = stretch->wordEngineEnd + engine_samples;
  long long output_end = stretch->outputEnd;
  const long long frame_engine = stretch->engineEnd - stretch->engineFrameStart;
  if (end < stretch->engineEnd && frame_engine > 0) {
    const long long frame_output = stretch->outputEnd - stretch->outputFrameStart;
    output_end = stretch->outputFrameStart + ((end - stretch->engineFrameStart) * frame_output) / frame_engine;
  }
  output_end = std::max(output_end, stretch->wordOutputEnd);
  const int samples = static_cast<int>(output_end - stretch->wordOutputEnd);
  stretch->wordEngineEnd = end;
  stretch->wordOutputEnd = output_end;
  return samples;
}

SYNC_ENTRY& AppendWord(SYNC_TABLE& ring, const SYNC_ENTRY& word, int samples) {
  const int end_before = LastEndSample(ring);
  SYNC_ENTRY& entry = ring.pEntries[ring.nWordNum % ring.nCapacity];
  PHONEME_ITEM* phonemes = entry.pPhonemes;
  entry = word;
  entry.pPhonemes = phonemes;
  const int count = word.nPhonemeNum < NXAPI_MAX_PHONEMES_PER_WORD ? word.nPhonemeNum : NXAPI_MAX_PHONEMES_PER_WORD;
  entry.nPhonemeNum = static_cast<int16_t>(count > 0 ? count : 0);
  const double scale = word.nSamples > 0 ? static_cast<double>(samples) / word.nSamples : 1.0;
  for (int i = 0; i < entry.nPhonemeNum && word.pPhonemes != nullptr; ++i) {
    phonemes[i] = word.pPhonemes[i];
    if (samples != word.nSamples) phonemes[i].nSamples = static_cast<int32_t>(phonemes[i].nSamples * scale);
  }
  entry.nSamples = samples;
  entry.nEndSample = end_before + entry.nSamples;
  if (ring.nFirstWord < 0) ring.nFirstWord = ring.nWordNum;
  ring.nLastWord = ring.nWordNum;
  ++ring.nWordNum;
  return entry;
}

// The pause the channel appends after an item's text comes back as an entry
// that starts past the end of that text: it stands for no text of the
// caller's.
bool IsPauseAfterText(const SYNC_ENTRY& word, int text_length) { return word.nWordStart >= text_length; }

// Such a pause keeps its samples, so stream positions stay right, but takes
// an empty range at the end of the word before it, within that word's
// sentence: readers take it for that word's silence, not for a word. With
// no word before it, it sits at the item's mapped end.
void PlaceAtWordBefore(const VOICE_INFO* voice, const SYNC_TABLE& ring, int item_end, SYNC_ENTRY* pause) {
  if (ring.nWordNum > 0) {
    const SYNC_ENTRY& before = ring.pEntries[(ring.nWordNum - 1) % ring.nCapacity];
    pause->nWordStart = pause->nWordEnd = before.nWordEnd;
    pause->nSentenceStart = before.nSentenceStart;
    pause->nSentenceEnd = before.nSentenceEnd;
    return;
  }
  int end = item_end;
  MapRange(voice, &end, &end);
  pause->nWordStart = pause->nWordEnd = pause->nSentenceStart = pause->nSentenceEnd = end;
}

void AddWords(VOICE_INFO* voice, const SYNC_TABLE* frame, int text_offset, int text_length, EFFECT_STRETCH* stretch) {
  SYNC_TABLE* ring = voice->pSyncInfo;
  if (ring == nullptr || frame == nullptr || frame->nFirstWord < 0 || frame->nCapacity < 1) return;
  ring->nFirstWord = ring->nLastWord = -1;
  for (int i = frame->nFirstWord;; i = (i + 1) % frame->nCapacity) {
    SYNC_ENTRY word = frame->pEntries[i];
    if (IsPauseAfterText(word, text_length)) {
      PlaceAtWordBefore(voice, *ring, text_offset + text_length, &word);
    } else {
      word.nWordStart += text_offset;
      word.nWordEnd = word.nWordEnd < 0 ? word.nWordEnd : word.nWordEnd + text_offset;
      word.nSentenceStart += text_offset;
      word.nSentenceEnd += text_offset;
      MapRange(voice, &word.nWordStart, &word.nWordEnd);
      MapRange(voice, &word.nSentenceStart, &word.nSentenceEnd);
    }
    const int stream_before = LastEndSample(*ring);
    AppendWord(*ring, word, StreamSamples(stretch, word.nSamples));
    PlaceMarksBefore(voice, word.nWordEnd, stream_before);
    ++voice->nWordIndex;
    if (i == frame->nLastWord) break;
  }
  nxsync_history_refresh(voice->pSyncHistory, ring);
}

}  // namespace

bool nxsync_map_position(const VOICE_INFO* voice, int* position) {
  for (MapLink link : kMapChain) {
    if (!link(voice, position)) return false;
  }
  return true;
}

int nxsync_bits_per_sample(int format) {
  if (format >= 1 && format <= 3) return 8;
  if (format == 4) return 4;
  return 16;
}

void NXSync_AddSyncTableEx(VOICE_INFO* voice, const SYNC_TABLE* frame, int /*runningWordIndex*/,
                           int textOffset, int textLength) {
  AddWords(voice, frame, textOffset, textLength, nullptr);
}

void nxsync_effect_item_start(VOICE_INFO* voice) {
  if (voice->pBufferInfo != nullptr) voice->pBufferInfo->stretch = EFFECT_STRETCH{};
}

void nxsync_effect_frame(VOICE_INFO* voice, int engineBytes, int outputBytes) {
  if (voice->pBufferInfo == nullptr) return;
  EFFECT_STRETCH& stretch = voice->pBufferInfo->stretch;
  stretch.engineFrameStart = stretch.engineEnd;
  stretch.outputFrameStart = stretch.outputEnd;
  stretch.engineEnd += engineBytes / 2;
  stretch.outputEnd += outputBytes / 2;
}

void nxsync_add_effect_words(VOICE_INFO* voice, const SYNC_TABLE* frame, int textOffset, int textLength) {
  if (voice->pBufferInfo == nullptr) return;
  AddWords(voice, frame, textOffset, textLength, &voice->pBufferInfo->stretch);
}

void NXSync_AddRemainedMarkTable(VOICE_INFO* voice, int flush) {
  MARK_TABLE* table = voice->pMarkTable;
  SYNC_TABLE* ring = voice->pSyncInfo;
  if (table == nullptr || ring == nullptr) return;
  const int end_sample = LastEndSample(*ring);
  const int last_word_end =
      ring->nWordNum > 0 ? ring->pEntries[(ring->nWordNum - 1) % ring->nCapacity].nWordEnd : 0;
  while (voice->nMarksPlaced < table->nCount &&
         (flush || table->pEntries[voice->nMarksPlaced].nTextPos < last_word_end)) {
    PlaceMark(voice, table->pEntries[voice->nMarksPlaced], end_sample);
  }
}

void nxsync_add_inserted_audio(VOICE_INFO* voice, int bytes, int textOffset) {
  SYNC_TABLE* ring = voice->pSyncInfo;
  if (ring == nullptr || bytes <= 0) return;
  PHONEME_ITEM phoneme{bytes / 2, 0, 0, 0};
  SYNC_TABLE one{};
  SYNC_ENTRY word{1, &phoneme, bytes / 2, textOffset, textOffset, textOffset, textOffset, 0, 0};
  one.pEntries = &word;
  one.nCapacity = 1;
  one.nWordNum = 1;
  one.nFirstWord = one.nLastWord = 0;
  AddWords(voice, &one, 0, INT_MAX, nullptr);
}
