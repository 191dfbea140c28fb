// Files are little-endian. We only run on little-endian hosts, where these
// change nothing; on a big-endian host they swap the bytes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nxeffect {

constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

// A value between file order and host order (the conversion is its own inverse).
template <typename Integer>
Integer LittleEndian(Integer value) {
  if constexpr (!kHostIsLittleEndian) {
    unsigned char bytes[sizeof(Integer)];
    std::memcpy(bytes, &value, sizeof value);
    std::reverse(bytes, bytes + sizeof value);
    std::memcpy(&value, bytes, sizeof value);
  }
  return value;
}

// 16-bit samples held as bytes, between file order and host order, in place.
inline void SamplesLittleEndian(unsigned char* bytes, std::size_t length) {
  if constexpr (!kHostIsLittleEndian) {
    for (std::size_t i = 0; i + 1 < length; i += 2) std::swap(bytes[i], bytes[i + 1]);
  }
}

}  // namespace nxeffect
