/*
 * Loads the plug-in library by path and fills a PluginFunctions table with its exported entry
 * points. It throws std::runtime_error when the library will not open or lacks an export. The
 * default plug-in and voices paths come from where this program's own binary lies.
 */
#include "plugin.h"

#include <filesystem>
#include <stdexcept>

#include "platform/dynamic_library.h"

namespace say {

namespace {

// Each name is looked up and cast to the field's pointer type, so a field's declared signature
// must match what the library exports.
template <typename Function>
void Resolve(void* library, const char* name, Function* out) {
  void* address = platform::GetSymbol(library, name);
  if (address == nullptr) throw std::runtime_error(std::string("the plug-in does not export ") + name);
  *out = reinterpret_cast<Function>(address);
}

std::filesystem::path StageDir() {
  // The address of a function in this program gives the binary's own path whatever the working
  // directory: build/bin/lorvane-say gives build/stage.
  const std::filesystem::path program = platform::ModulePathOf(reinterpret_cast<const void*>(&StageDir));
  return program.parent_path().parent_path() / "stage";
}

}  // namespace

Plugin::Plugin(const std::string& path) {
  library_ = platform::OpenLibrary(path);
  if (library_ == nullptr) {
    throw std::runtime_error("cannot load the plug-in " + path + ": " + platform::LastLibraryErrorText());
  }
  // A constructor that throws runs no destructor, so the catch closes the library itself before
  // passing the error on.
  try {
    PluginFunctions& f = functions_;
    // The lambda can always return true, because Resolve throws rather than report a missing name.
    lorvane::BindLorvaneHostFunctions(&f, [this](const char* name, auto* out) {
      Resolve(library_, name, out);
      return true;
    });
    Resolve(library_, "NXAPI_CreateHandle", &f.CreateHandle);
    Resolve(library_, "NXAPI_ReleaseHandle", &f.ReleaseHandle);
    Resolve(library_, "NXAPI_GetEngine", &f.GetEngine);
    Resolve(library_, "NXAPI_GetFirstInstalledEngine", &f.GetFirstInstalledEngine);
    Resolve(library_, "NXAPI_GetNextInstalledEngine", &f.GetNextInstalledEngine);
    Resolve(library_, "NXAPI_GetTTSInfo", &f.GetTTSInfo);
    Resolve(library_, "NXAPI_SetEngineHandle", &f.SetEngineHandle);
    Resolve(library_, "NXAPI_SetAttr", &f.SetAttr);
    Resolve(library_, "NXAPI_GetAttr", &f.GetAttr);
    Resolve(library_, "NXAPI_SetEffect", &f.SetEffect);
    Resolve(library_, "NXAPI_SetOutputFile", &f.SetOutputFile);
    Resolve(library_, "NXAPI_TextToFile", &f.TextToFile);
    Resolve(library_, "NXAPI_TextToPhoneme", &f.TextToPhoneme);
    Resolve(library_, "NXAPI_GetLastErrorInfo", &f.GetLastErrorInfo);
    Resolve(library_, "NXAPI_SetOutputBuffer", &f.SetOutputBuffer);
    Resolve(library_, "NXAPI_SetOutputSampling", &f.SetOutputSampling);
    Resolve(library_, "NXAPI_BufferOpen", &f.BufferOpen);
    Resolve(library_, "NXAPI_GetBuffer_Sync", &f.GetBuffer_Sync);
    Resolve(library_, "NXAPI_FreeBuffer", &f.FreeBuffer);
    Resolve(library_, "NXAPI_BufferClose", &f.BufferClose);
    Resolve(library_, "NXAPI_GetMarkCount", &f.GetMarkCount);
    Resolve(library_, "NXAPI_GetMarkInfo", &f.GetMarkInfo);
    Resolve(library_, "NXAPI_CreateUserDictHandle", &f.CreateUserDictHandle);
    Resolve(library_, "NXAPI_ReleaseUserDictHandle", &f.ReleaseUserDictHandle);
    Resolve(library_, "NXAPI_SetUserDictHandle", &f.SetUserDictHandle);
    Resolve(library_, "NXAPI_SetOutputAudio", &f.SetOutputAudio);
    Resolve(library_, "NXAPI_SetEvent", &f.SetEvent);
    // The SDK's speak and stop go into SpeakOn and StopOn, kept apart from the Speak and Stop that
    // the program calls from the host functions.
    Resolve(library_, "NXAPI_Speak", &f.SpeakOn);
    Resolve(library_, "NXAPI_Stop", &f.StopOn);
  } catch (...) {
    platform::CloseLibrary(library_);
    throw;
  }
}

// After this every pointer in functions_ is invalid. In Run, the TerminateOnExit guard is declared
// after the Plugin, so it is destroyed first.
Plugin::~Plugin() { platform::CloseLibrary(library_); }

// The plug-in's file name on this system (libKSN_Lorvane.so, KSN_Lorvane.dll)
// comes from the build.
std::string DefaultPluginPath() { return (StageDir() / "KSN_Lorvane" / "bin" / LORVANE_PLUGIN_FILE_NAME).string(); }

std::string DefaultVoicesDir() { return StageDir().string(); }

}  // namespace say
