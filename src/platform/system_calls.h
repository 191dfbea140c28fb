// The system calls that can fail in ways worth testing, behind one table.
//
// Platform code calls these through SystemCalls() instead of calling the
// system directly; a test swaps an entry to inject a failure (a library that
// will not load, a full disk, a rename that fails) and restores the table
// with ResetSystemCalls(). A replacement reports failure the way the system
// does: its return value and errno (or the thread's last error, for the
// calls that report through it). The entries are each backend's own
// (platform/*/native.h); the file entries open, write, lseek, fsync and
// close are common to all.
#pragma once

#include "platform/native.h"

namespace platform {

using SystemCallTable = native::SystemCallTable;

// The table in use; tests may assign entries.
SystemCallTable& SystemCalls();

// Puts the system's own functions back in every entry.
void ResetSystemCalls();

}  // namespace platform
