// Loads one queue probe library (queue_probe_module.cpp) by path and binds
// its entry points, with the system's loader: a bare host has no platform
// layer to load it with.
#pragma once

#include <cstdint>

#include "probe_loader.h"

namespace lorvane::test {

struct Probe {
  void* library = nullptr;
  std::uint32_t (*current_thread_id)() = nullptr;
  int (*post)(std::uint32_t, std::uint32_t, std::uintptr_t) = nullptr;
  std::uint32_t (*wait_message)(std::uint32_t, std::uintptr_t*) = nullptr;
  std::uint32_t (*thread_waiting)(std::uint32_t*, std::uintptr_t*, void**) = nullptr;
  void (*join)(void*) = nullptr;

  explicit Probe(const char* path) {
    library = LoadProbeLibrary(path);
    if (library == nullptr) return;
    Bind(current_thread_id, "probe_current_thread_id");
    Bind(post, "probe_post");
    Bind(wait_message, "probe_wait_message");
    Bind(thread_waiting, "probe_thread_waiting_for_message");
    Bind(join, "probe_join");
  }
  ~Probe() {
    if (library != nullptr) UnloadProbeLibrary(library);
  }
  template <typename F>
  void Bind(F& function, const char* name) {
    function = reinterpret_cast<F>(ProbeSymbol(library, name));
  }
  bool Ready() const { return library != nullptr && current_thread_id && post && wait_message && thread_waiting && join; }
};

}  // namespace lorvane::test
