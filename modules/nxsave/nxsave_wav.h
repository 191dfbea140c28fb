// RIFF/WAVE headers for the module's WAV formats (mono).
#ifndef MODULES_NXSAVE_WAV_H
#define MODULES_NXSAVE_WAV_H

#include <cstddef>
#include <cstdint>

#include "nxsave_formats.h"

// The largest header (18-byte "fmt " chunk and a "fact" chunk).
constexpr size_t kNXSaveWavHeaderMax = 58;
// Payload bytes a WAV file can hold with its header and pad byte.
constexpr int64_t kNXSaveWavDataMax = 0xFFFFFFFFLL - static_cast<int64_t>(kNXSaveWavHeaderMax) - 1;

// Size of the header for `format`.
size_t nxsave_wav_header_size(const NXSaveFormat& format);
// Writes the header for `dataBytes` of payload into `out` (room for
// kNXSaveWavHeaderMax bytes); returns its size. The sizes include the pad
// byte that follows an odd payload.
size_t nxsave_wav_header(const NXSaveFormat& format, int rate, uint32_t dataBytes, uint8_t* out);

#endif  // MODULES_NXSAVE_WAV_H
