// The calling thread's last library error, kept for LastLibraryError() and
// LastLibraryErrorText() by whichever loader backend failed.
#pragma once

#include "platform/error_codes.h"

namespace platform {

// Records a failure of the calling thread's last loader call; a null text
// records an empty one.
void RecordLibraryFailure(ErrorCode code, const char* text);

}  // namespace platform
