// The one place that picks the backend's native declarations: the member
// types of the synchronisation objects and the system-call table.
#pragma once

#if defined(_WIN32)
#include "platform/win32/native.h"
#else
#include "platform/posix/native.h"
#endif
