// The table of 1024 handles, shared by the entry points that take a handle.
#pragma once

#include "nxeffect/veapi.h"

namespace nxeffect {

// The position of `handle` in the table, or -1 when it does not point at a
// handle of ours. The position, not the caller-writable context index,
// picks the handle's context.
int HandleIndex(const VEAPI_HANDLE* handle);

// Whether handle `index` is open, whatever its in-use flag says. Read
// without the lock: only the thread that uses a handle opens or closes it.
bool IsHandleOpen(int index);

}  // namespace nxeffect
