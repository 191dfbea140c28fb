/*
 * Writes the library version and build date, as "version, date", into the caller's buffer and
 * returns the number of characters written, or 0 for a null buffer or a formatting error.
 */
#include <cstdio>
#include <cstring>

#include "nxplay_exports.h"

namespace {

constexpr const char* kVersion = "4.5.0.22";
// Callers pass a buffer of at least this size.
constexpr std::size_t kVersionBufferSize = 100;

}  // namespace

int NXPlay_GetVersion(char* out) {
  if (out == nullptr) {
    return 0;
  }
  std::memset(out, 0, kVersionBufferSize);
  const int written = std::snprintf(out, kVersionBufferSize, "%s, %s", kVersion, __DATE__);
  if (written < 0) {
    return 0;
  }
  // snprintf returns the length it would have written, so a text cut to fit returns 99, the 99
  // characters kept before the final zero.
  return written < static_cast<int>(kVersionBufferSize) ? written
                                                         : static_cast<int>(kVersionBufferSize) - 1;
}
