// System error numbers as the rest of the system logs and compares them.
// They keep the values of the platform the system was designed for, so that
// log lines and error tables read the same on every platform.
#pragma once

#include <cstdint>

namespace platform {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode kErrorSuccess = 0;
inline constexpr ErrorCode kErrorFileNotFound = 2;       // missing key, value or file
inline constexpr ErrorCode kErrorAccessDenied = 5;       // not allowed to read or write
inline constexpr ErrorCode kErrorNotEnoughMemory = 8;
inline constexpr ErrorCode kErrorInvalidParameter = 87;
inline constexpr ErrorCode kErrorDiskFull = 112;
inline constexpr ErrorCode kErrorGenFailure = 31;        // any other failure
inline constexpr ErrorCode kErrorSharingViolation = 32;
inline constexpr ErrorCode kErrorModNotFound = 126;      // library or a dependency missing
inline constexpr ErrorCode kErrorProcNotFound = 127;     // symbol missing
inline constexpr ErrorCode kErrorBadExeFormat = 193;     // not a loadable library
inline constexpr ErrorCode kErrorMoreData = 234;         // caller's buffer too small
inline constexpr ErrorCode kErrorNoMoreItems = 259;      // enumeration finished
inline constexpr ErrorCode kErrorBadDatabase = 1009;     // settings file is malformed

}  // namespace platform
