// The two G.711 companding laws on 16-bit samples: expansion of one code
// byte, compression of one sample, and the compression tables a handle keeps
// so that encoding a sample is one look-up.
#pragma once

#include <array>
#include <cstdint>

namespace nxeffect {

// Indexed by the sample's 16 bits (the sample as uint16_t).
using CompressTable = std::array<uint8_t, 65536>;

int16_t ALawExpand(uint8_t code);
uint8_t ALawCompress(int16_t sample);
void BuildALawTable(CompressTable& table);

int16_t MuLawExpand(uint8_t code);
uint8_t MuLawCompress(int16_t sample);
void BuildMuLawTable(CompressTable& table);

}  // namespace nxeffect
