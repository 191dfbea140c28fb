// IMA ADPCM encoder (4 bits per sample, standard step and index tables).
#include "nxsave_codecs.h"

namespace {

// The step size for each step index 0 to 88. After every code the index moves along this table by
// kIndexAdjust, so the quantizer's scale follows the signal's loudness.
constexpr int kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the code's three magnitude bits. Codes 0 to 3 move the index down one step, and codes
// 4 to 7 move it up 2 to 8, so steps grow quickly after large differences and shrink slowly.
constexpr int kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kLastStepIndex = 88;

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

uint8_t nxsave_adpcm_encode(NXSaveAdpcmState* state, int16_t sample) {
  int step = kStepTable[state->stepIndex];
  // An int holds any int16 minus a clamped predictor, up to 65535 in size. Bit 8 of the code
  // carries the sign, and the magnitude bits work on the absolute value.
  int difference = sample - state->predictor;
  uint8_t code = 0;
  if (difference < 0) {
    code = 8;
    difference = -difference;
  }
  // The decoder rebuilds the difference from the code bits the same way, so
  // the predictor below tracks exactly what a decoder will output.
  int rebuilt = step >> 3;
  // Bits 4, 2 and 1 compare the difference with step, step/2 and step/4. Example at index 0 (step
  // 7), predictor 0, sample 10: 10 >= 7 sets 4 and leaves 3; 3 >= 3 sets 2. The code is 6, rebuilt
  // is 10 and the index moves to 6.
  for (uint8_t bit = 4; bit != 0; bit >>= 1) {
    if (difference >= step) {
      code |= bit;
      difference -= step;
      rebuilt += step;
    }
    step >>= 1;
  }
  const int predictor = (code & 8) != 0 ? state->predictor - rebuilt : state->predictor + rebuilt;
  // The clamp keeps the predictor within int16, the range the file-information area stores.
  state->predictor = Clamp(predictor, -32768, 32767);
  state->stepIndex = Clamp(state->stepIndex + kIndexAdjust[code & 7], 0, kLastStepIndex);
  return code;
}

// A held code is written alone in the low nibble with a zero high nibble. At most one byte is
// written, so `out` needs room for one.
int64_t nxsave_adpcm_finish(NXSaveAdpcmState* adpcm, uint8_t* out) {
  if (!adpcm->held) return 0;
  out[0] = adpcm->heldCode;
  adpcm->held = false;
  return 1;
}
