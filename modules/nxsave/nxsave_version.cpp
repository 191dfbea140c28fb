// NXSave_GetVersion: "<version>, <build date>" in the caller's 100 bytes.
#include <cstdio>
#include <cstring>

#include "nxapi/nxapi_platform.h"
#include "nxsave_contract.h"

namespace {

constexpr size_t kVersionBufferSize = 100;

}  // namespace

NXAPI_EXPORT int NXSave_GetVersion(char* out) {
  if (out == nullptr) return NXSAVE_ERROR_ARGUMENT;
  std::memset(out, 0, kVersionBufferSize);
  // snprintf bounds the copy and keeps the terminator inside the buffer.
  const int length =
      std::snprintf(out, kVersionBufferSize, "%s, %s", NXSAVE_VERSION_TEXT, __DATE__);
  return length < 0 ? NXSAVE_ERROR_ARGUMENT : 0;
}
