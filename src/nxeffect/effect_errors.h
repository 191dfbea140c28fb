// The errno values the native interface reports. They are part of the
// interface, so they are fixed numbers rather than the host's E* names.
#pragma once

namespace nxeffect {

constexpr int kErrnoOk = 0;
constexpr int kErrnoNotOpen = 2;        // library not initialized, or handle not open
constexpr int kErrnoNoFreeHandle = 10;  // every handle is open
constexpr int kErrnoNoMemory = 12;      // a working buffer could not be had
constexpr int kErrnoBadArgument = 22;   // null pointer, bad length, preset, encoding or file

}  // namespace nxeffect
