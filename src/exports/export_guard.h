// What every host function does around its call into the speech core: no
// exception may cross into the host, and the speech functions answer only
// while the plug-in is initialized.
#pragma once

#include <exception>
#include <new>

#include "log/log.h"
#include "lorvane.h"

namespace exports {

// Logs what escaped an export; never throws itself.
inline void LogEscaped(const char* export_name, const char* what) noexcept {
  try {
    LV_ERROR("{} failed with exception: {}", export_name, what);
  } catch (...) {
  }
}

// Runs `body` and turns anything it throws into `failure`.
template <typename Result, typename Body>
Result Guarded(const char* export_name, Result failure, Body body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    LogEscaped(export_name, e.what());
  } catch (...) {
    LogEscaped(export_name, "unknown exception");
  }
  return failure;
}

inline void LogInitFailure(const char* what) noexcept {
  try {
    LV_ERROR("Init Lorvane failed: {}", what);
  } catch (...) {
  }
}

// True when the orchestrator exists and has been initialized; logs why not.
// Asked without creating the orchestrator: a speech call before InitializeDLL
// has nothing to do, and initializing the SDK for it would be wasted.
inline bool IsReady(const char* export_name) {
  if (Lorvane::Exists() && Lorvane::Instance().IsReady()) return true;
  if (Lorvane::IsDestroyed()) return false;  // the log may be gone as well
  LV_ERROR("{} ignored: the plug-in is not initialized (call InitializeDLL first)", export_name);
  return false;
}

}  // namespace exports
