// Encoders from 16-bit linear samples to the module's output encodings.
#ifndef MODULES_NXSAVE_CODECS_H
#define MODULES_NXSAVE_CODECS_H

#include <cstdint>

#include "nxsave_formats.h"

// IMA ADPCM stream state. Two samples share a byte, so an odd sample's code
// is held until its partner arrives (or the stream is finished).
struct NXSaveAdpcmState {
  int predictor;
  int stepIndex;
  bool held;
  uint8_t heldCode;
};

uint8_t nxsave_mulaw_encode(int16_t sample);
uint8_t nxsave_alaw_encode(int16_t sample);
uint8_t nxsave_u8_encode(int16_t sample);
// The 4-bit code for `sample`; advances the predictor and step index.
uint8_t nxsave_adpcm_encode(NXSaveAdpcmState* state, int16_t sample);

// The 16-bit sample at `index` of little-endian PCM at any alignment.
int16_t nxsave_pcm_sample(const void* pcm, int64_t index);

// Encodes `samples` samples of little-endian PCM into `out`, which holds
// nxsave_encoded_size(encoding, samples) bytes (plus one for a held ADPCM
// sample). Returns the bytes written; ADPCM leaves an unpaired last sample
// held in `adpcm` (which may only be null for other encodings).
int64_t nxsave_encode(NXSaveEncoding encoding, const void* pcm, int64_t samples, uint8_t* out,
                      NXSaveAdpcmState* adpcm);
// Writes a held ADPCM sample padded with a zero code; returns 0 or 1 bytes.
int64_t nxsave_adpcm_finish(NXSaveAdpcmState* adpcm, uint8_t* out);

#endif  // MODULES_NXSAVE_CODECS_H
