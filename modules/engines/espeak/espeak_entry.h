// One word-timing entry of a text, as the module reports it (see "Word
// timing" in espeak_engine.h).
#pragma once

#include <cstdint>
#include <vector>

#include "nxapi/nxapi_sync.h"

struct SyncEntry {
  int64_t end_sample = 0;  // position just past its last sample (piece or stream)
  int32_t samples = 0;
  int32_t word_start = 0;  // byte ranges in the module's text, ends exclusive
  int32_t word_end = 0;
  int32_t sentence_start = 0;
  int32_t sentence_end = 0;
  std::vector<PHONEME_ITEM> phonemes;  // at most NXAPI_MAX_PHONEMES_PER_WORD
};
