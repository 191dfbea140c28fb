// How the wrappers turn SDK results into exceptions.
#pragma once

#include "nxapi_wrapper/nxapi_exception.h"

namespace nxapi_wrapper::detail {

// Code of a wrapper whose SDK call returned a null pointer, or which refused
// a null argument before calling the SDK.
inline constexpr int kNullResultCode = -1;

// Throws when an SDK call did not return 0.
inline void ThrowUnlessZero(const char* function, int result) {
  if (result != 0) throw NxapiException(function, result);
}

// Passes a pointer result on; throws with -1 when it is null.
template <typename T>
T* ThrowIfNull(const char* function, T* result) {
  if (result == nullptr) throw NxapiException(function, kNullResultCode);
  return result;
}

}  // namespace nxapi_wrapper::detail
