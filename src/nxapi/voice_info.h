// The SDK voice handle. It grows with every part of the pipeline that keeps
// per-handle state; what is here now is what diagnostics and the engine
// dispatch need.
#pragma once

#include <cstdint>

#include "nxapi/nxapi_types.h"

struct SYNC_HISTORY;

struct VOICE_INFO {
  ERROR_INFO errorInfo;          // last error of this handle
  SYNC_HISTORY* pSyncHistory;    // the request wants word timing when set
  std::int64_t nDeliveredSamples;  // samples the engine has produced for the request
};
