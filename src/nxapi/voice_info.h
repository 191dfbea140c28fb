// The SDK voice handle. It grows with every part of the pipeline that keeps
// per-handle state; what is here now is what diagnostics need.
#pragma once

#include "nxapi/nxapi_types.h"

struct VOICE_INFO {
  ERROR_INFO errorInfo;  // last error of this handle
};
