// The staged plug-in library as the plug-in benches drive it: the host
// exports they call and the SDK calls they measure beside them, resolved by
// name as a host does. A missing library or export ends the bench.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lorvane_exports.h"
#include "nxapi/nxapi.h"
#include "platform/dynamic_library.h"

namespace bench {

// One function pointer per export, all filled by LoadPluginExports; the signatures must match the
// library's exports, because the cast in BindExport does not check them.
struct PluginExports {
  int (*InitializeDLL)(const char*);
  void (*TerminateDLL)();
  int (*Speak)(const char*);
  int (*Stop)();
  void (*SetCallback)(IndexCallback);
  VOICE_INFO* (*CreateHandle)();
  void (*ReleaseHandle)(VOICE_INFO*);
  ENGINE_INFO* (*GetEngine)(const char*, const char*);
  int (*SetEngineHandle)(VOICE_INFO*, ENGINE_INFO*);
  int (*SetEvent)(VOICE_INFO*, NXAPI_EVENT_CALLBACK, int);
  int (*SetOutputAudio)(VOICE_INFO*, NXAPI_AUDIO_FORMAT);
  int (*SetOutputBufferEx)(VOICE_INFO*, int, int);
  int (*NxSpeak)(VOICE_INFO*, const char*, int, int);
  int (*NxStop)(VOICE_INFO*);
  int (*SynthesizeAsync)(VOICE_INFO*, const char*, int, int, int);
  int (*StopSynthesize)(VOICE_INFO*);
};

// Casts the resolved symbol to the field's pointer type; an unresolved name prints it and exits
// with status 1, so callers never hold a null pointer.
template <typename Function>
void BindExport(void* library, const char* name, Function* out) {
  *out = reinterpret_cast<Function>(platform::GetSymbol(library, name));
  if (*out == nullptr) {
    std::fprintf(stderr, "missing export %s\n", name);
    std::exit(1);
  }
}

// The library handle is neither stored nor closed here, so nothing in this header unloads the
// library while the bound pointers are in use.
inline PluginExports LoadPluginExports(const std::string& path) {
  void* library = platform::OpenLibrary(path);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), platform::LastLibraryErrorText().c_str());
    std::exit(1);
  }
  // Value-initialized, so every pointer starts null until it is bound.
  PluginExports api{};
  BindExport(library, "InitializeDLL", &api.InitializeDLL);
  BindExport(library, "TerminateDLL", &api.TerminateDLL);
  BindExport(library, "Speak", &api.Speak);
  BindExport(library, "Stop", &api.Stop);
  BindExport(library, "SetCallback", &api.SetCallback);
  // SDK calls are bound under their NXAPI_ names; NXAPI_Speak and NXAPI_Stop go to NxSpeak and
  // NxStop because Speak and Stop already hold the host exports.
  BindExport(library, "NXAPI_CreateHandle", &api.CreateHandle);
  BindExport(library, "NXAPI_ReleaseHandle", &api.ReleaseHandle);
  BindExport(library, "NXAPI_GetEngine", &api.GetEngine);
  BindExport(library, "NXAPI_SetEngineHandle", &api.SetEngineHandle);
  BindExport(library, "NXAPI_SetEvent", &api.SetEvent);
  BindExport(library, "NXAPI_SetOutputAudio", &api.SetOutputAudio);
  BindExport(library, "NXAPI_SetOutputBufferEx", &api.SetOutputBufferEx);
  BindExport(library, "NXAPI_Speak", &api.NxSpeak);
  BindExport(library, "NXAPI_Stop", &api.NxStop);
  BindExport(library, "NXAPI_SynthesizeAsync", &api.SynthesizeAsync);
  BindExport(library, "NXAPI_StopSynthesize", &api.StopSynthesize);
  return api;
}

// Takes a copy, so sorting leaves the caller's vector alone; an even count gives the upper middle
// (four values: index 2, the third smallest), and no values give 0.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace bench
