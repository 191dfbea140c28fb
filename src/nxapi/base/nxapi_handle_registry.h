// Handles an application owns and may release whenever it likes (lexicons,
// user dictionaries). A voice keeps the handle it was given together with
// the serial the handle had; once the owner releases the handle, and its
// memory is perhaps reused for a new one, the serial no longer matches, so
// a released handle is recognised without reading it.
#pragma once

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>

class NxapiHandleRegistry {
 public:
  // Registers a new handle; its serial (never 0), or 0 when memory runs out.
  std::uint64_t Add(const void* handle) {
    std::lock_guard lock(mutex_);
    try {
      const std::uint64_t serial = ++last_serial_;
      serials_[handle] = serial;
      return serial;
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }

  // Unregisters a handle; false when it was not alive.
  bool Remove(const void* handle) {
    std::lock_guard lock(mutex_);
    return serials_.erase(handle) == 1;
  }

  // The serial of a live handle, 0 for anything else.
  std::uint64_t Serial(const void* handle) {
    std::lock_guard lock(mutex_);
    const auto found = serials_.find(handle);
    return found == serials_.end() ? 0 : found->second;
  }

  // Runs read(serial) while `handle` is alive, under the registry's lock,
  // so that its owner cannot release it meanwhile; false when not alive.
  template <typename Read>
  bool ReadLive(const void* handle, Read read) {
    std::lock_guard lock(mutex_);
    const auto found = serials_.find(handle);
    if (found == serials_.end()) return false;
    read(found->second);
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const void*, std::uint64_t> serials_;
  std::uint64_t last_serial_ = 0;
};
