// Decoding audio libsndfile knows into 16-bit mono samples.
#ifndef MODULES_NXSAVE_DECODE_H
#define MODULES_NXSAVE_DECODE_H

#include <cstdint>
#include <vector>

struct NXSaveDecoded {
  std::vector<int16_t> samples;
  int rate;
};

// Each returns 0 or a negative NXSAVE_ERROR_* code. Channels are averaged;
// audio whose 16-bit size would not fit an int is refused.
int nxsave_decode_path(const char* path, NXSaveDecoded* decoded);
int nxsave_decode_memory(const void* image, int bytes, NXSaveDecoded* decoded);

#endif  // MODULES_NXSAVE_DECODE_H
