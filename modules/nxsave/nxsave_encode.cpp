// Turns 16-bit PCM into a run of encoded bytes.
#include <cstring>

#include "nxsave_codecs.h"

int16_t nxsave_pcm_sample(const void* pcm, int64_t index) {
  uint8_t bytes[2];
  // Copying the two bytes avoids an unaligned read. Assembling them by hand gives little-endian
  // order on any host: bytes 0x34 0x12 make 0x1234.
  std::memcpy(bytes, static_cast<const uint8_t*>(pcm) + index * 2, 2);
  return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

namespace {

int64_t EncodeBytewise(uint8_t (*encodeOne)(int16_t), const void* pcm, int64_t samples,
                       uint8_t* out) {
  // Each sample becomes one byte, so the count written equals the sample count.
  for (int64_t i = 0; i < samples; ++i) out[i] = encodeOne(nxsave_pcm_sample(pcm, i));
  return samples;
}

// Earlier sample in the low nibble; an unpaired last code stays held.
int64_t EncodeAdpcm(const void* pcm, int64_t samples, uint8_t* out, NXSaveAdpcmState* state) {
  int64_t written = 0;
  for (int64_t i = 0; i < samples; ++i) {
    const uint8_t code = nxsave_adpcm_encode(state, nxsave_pcm_sample(pcm, i));
    // The state persists across calls, so a code held from the previous call pairs with this
    // call's first sample. Codes 6 then 9 make the byte 0x96, with the earlier code in the low
    // nibble.
    if (state->held) {
      out[written++] = static_cast<uint8_t>(state->heldCode | (code << 4));
      state->held = false;
    } else {
      state->heldCode = code;
      state->held = true;
    }
  }
  return written;
}

}  // namespace

int64_t nxsave_encode(NXSaveEncoding encoding, const void* pcm, int64_t samples, uint8_t* out,
                      NXSaveAdpcmState* adpcm) {
  switch (encoding) {
    case NXSaveEncoding::Pcm16:
      // 16-bit output is the input copied unchanged: two bytes per sample.
      std::memcpy(out, pcm, static_cast<size_t>(samples) * 2);
      return samples * 2;
    case NXSaveEncoding::MuLaw:
      return EncodeBytewise(nxsave_mulaw_encode, pcm, samples, out);
    case NXSaveEncoding::ALaw:
      return EncodeBytewise(nxsave_alaw_encode, pcm, samples, out);
    case NXSaveEncoding::Unsigned8:
      return EncodeBytewise(nxsave_u8_encode, pcm, samples, out);
    case NXSaveEncoding::ImaAdpcm:
      return EncodeAdpcm(pcm, samples, out, adpcm);
  }
  // An encoding outside these cases produces no bytes.
  return 0;
}
