// Loads one queue probe library (queue_probe_module.cpp) by path and binds
// its entry points.
#pragma once

#include <dlfcn.h>

#include <cstdint>

namespace lorvane::test {

struct Probe {
  void* library = nullptr;
  std::uint32_t (*current_thread_id)() = nullptr;
  int (*post)(std::uint32_t, std::uint32_t, std::uintptr_t) = nullptr;
  std::uint32_t (*wait_message)(std::uint32_t, std::uintptr_t*) = nullptr;
  std::uint32_t (*thread_waiting)(std::uint32_t*, std::uintptr_t*, void**) = nullptr;
  void (*join)(void*) = nullptr;

  explicit Probe(const char* path) {
    library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    Bind(current_thread_id, "probe_current_thread_id");
    Bind(post, "probe_post");
    Bind(wait_message, "probe_wait_message");
    Bind(thread_waiting, "probe_thread_waiting_for_message");
    Bind(join, "probe_join");
  }
  ~Probe() {
    if (library != nullptr) dlclose(library);
  }
  template <typename F>
  void Bind(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library, name));
  }
  bool Ready() const { return library != nullptr && current_thread_id && post && wait_message && thread_waiting && join; }
};

}  // namespace lorvane::test
