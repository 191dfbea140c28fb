// What the espeak benches share: the espeak voice on a fresh SDK with a
// buffer-output handle, and the engine module loaded beside it for its own
// first frame of a text.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/nx_engine.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi.h"

namespace espeak_bench {

inline double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The SDK initialized in `work` (made afresh, with the converter) and a
// handle bound to the espeak voice; null after printing why.
inline VOICE_INFO* OpenEspeakHandle(const std::filesystem::path& work) {
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  std::filesystem::copy_file(LORVANE_NXCONV_LIB, work / "libnxconv.so");
  NXAPI_Init(work.c_str());
  ENGINE_INFO* voice =
      NXAPI_AddNewEngineInfo("espeak-en", "m22", 100, LORVANE_ESPEAK_ENG_ROOT, "eng", "M", 65001, "en-us", "px", 0);
  VOICE_INFO* handle = NXAPI_CreateHandle();
  if (voice == nullptr || handle == nullptr || NXAPI_SetEngineHandle(handle, voice) != 0) {
    std::fprintf(stderr, "the espeak voice could not be set up\n");
    return nullptr;
  }
  return handle;
}

// The engine module called directly, past the SDK.
class EspeakModule {
 public:
  // False after printing why when the module cannot be loaded.
  bool Load() {
    void* engine = dlopen(LORVANE_ESPEAK_ENG_LIB, RTLD_NOW | RTLD_LOCAL);
    auto load = reinterpret_cast<NX_LOADTTS_FUNC>(dlsym(engine, "NX_LOADTTS_ENG"));
    frame_ = reinterpret_cast<NX_TextToBufferEX_FUNC>(dlsym(engine, "NX_TextToBufferEX_ENG"));
    auto alloc_sync = reinterpret_cast<NX_AllocSyncInfo_New_FUNC>(dlsym(engine, "NX_AllocSyncInfo_New_ENG"));
    free_sync_ = reinterpret_cast<NX_FreeSyncInfo_New_FUNC>(dlsym(engine, "NX_FreeSyncInfo_New_ENG"));
    if (load == nullptr || frame_ == nullptr || load(0, 0, LORVANE_ESPEAK_ENG_ROOT, "") != 0) {
      std::fprintf(stderr, "the espeak module could not be loaded\n");
      return false;
    }
    sync_ = alloc_sync();
    return true;
  }
  ~EspeakModule() {
    if (sync_ != nullptr) free_sync_(sync_);
  }

  // The module's first frame of `text`, then the rest abandoned.
  double FirstFrameMs(const std::string& text) {
    std::vector<char> buffer(1 << 16);
    int size = static_cast<int>(buffer.size());
    const auto start = std::chrono::steady_clock::now();
    frame_(0, text.c_str(), buffer.data(), &size, NX_FRAME_STATE_FIRST, 0, 0, nullptr, sync_, -1, -1, -1, -1, 0, 0);
    const double ms = MsSince(start);
    frame_(0, nullptr, nullptr, &size, NX_FRAME_STATE_ABANDON, 0, 0, nullptr, nullptr, -1, -1, -1, -1, 0, 0);
    return ms;
  }

 private:
  NX_TextToBufferEX_FUNC frame_ = nullptr;
  NX_FreeSyncInfo_New_FUNC free_sync_ = nullptr;
  void* sync_ = nullptr;
};

}  // namespace espeak_bench
