// No exception crosses the library boundary: every exported body that runs
// code which may throw (allocation inside the standard library, above all)
// goes through NxapiGuard and turns the exception into a result code.
#pragma once

#include <new>

#include "base/nxapi_error.h"
#include "nxapi/nxapi_errors.h"

template <typename Result, typename Body>
Result NxapiGuard(Result on_failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    nxapi_set_global_error(NXAPI_MEMORY_ALLOC_ERROR);
  } catch (...) {
    nxapi_set_global_error(NXAPI_INVALID_VALUE_ERROR);
  }
  return on_failure;
}

template <typename Body>
void NxapiGuardVoid(Body&& body) noexcept {
  NxapiGuard(0, [&] {
    body();
    return 0;
  });
}
