// The format codes and rate texts the module accepts (the tables are in
// nxsave_contract.h).
#ifndef MODULES_NXSAVE_FORMATS_H
#define MODULES_NXSAVE_FORMATS_H

#include <cstdint>

enum class NXSaveEncoding { Pcm16, MuLaw, ALaw, Unsigned8, ImaAdpcm };

struct NXSaveFormat {
  NXSaveEncoding encoding;
  bool wav;            // written with a RIFF/WAVE header
  uint16_t wavTag;     // WAVE format tag (0 for raw-only encodings)
  uint16_t wavBits;    // bits per sample in the header
};

// The description of `code`, or null when the code is not one of 0 to 8.
const NXSaveFormat* nxsave_format_find(int code);
// The rate named by `rateText`, or 0 when the text is not accepted.
int nxsave_rate_parse(const char* rateText);
// Encoded bytes for `samples` 16-bit samples (IMA ADPCM rounds up).
int64_t nxsave_encoded_size(NXSaveEncoding encoding, int64_t samples);

#endif  // MODULES_NXSAVE_FORMATS_H
