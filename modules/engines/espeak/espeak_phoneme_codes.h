// Codes of a phoneme item, from espeak-ng's phoneme name (its ASCII
// mnemonic, for example "oU" or "tS"):
// - nPhoneme and nSampa: the name's first two bytes, b0 + 256 * b1 (7 bits
//   each; a one-letter name is just its byte). espeak-ng's mnemonics are
//   close to SAMPA, so both carry the same code.
// - nViseme: the mouth shape class of the name's first letters:
//   0 pause, 1 p b m, 2 f v, 3 T D, 4 t d n l s z, 5 k g N x h,
//   6 S Z tS dZ, 7 r R, 8 w W, 9 j, 10 open and central vowels (a A & @ 3 V),
//   11 front vowels (e E i I y), 12 back vowels (o O u U), 13 anything else.
#pragma once

#include "nxapi/nxapi_sync.h"

// name: up to 8 bytes, zero-terminated unless all 8 are used.
PHONEME_ITEM PhonemeItemOf(const char name[8], int32_t samples);
