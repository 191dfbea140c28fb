// Version queries of the SDK and of the modules linked into it.
#include <cstdio>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_string.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"

namespace {

constexpr char kSdkVersion[] = "4.5.0.22";
constexpr char kBuildDate[] = __DATE__;  // "Mmm dd yyyy", day right-aligned

using VersionFunction = int (*)(char* out);

// Asks a module for its version in a zeroed 100-byte buffer; the text is cut
// to 99 characters whatever the module wrote.
void ModuleVersion(VersionFunction version, char (&out)[NXAPI_VERSION_SIZE]) {
  // Zeroing first means a module that writes nothing yields an empty string.
  std::memset(out, 0, sizeof out);
  version(out);
  out[sizeof out - 1] = '\0';
}

void AppendModuleLine(char* out, bool linked, VersionFunction version, const char* label) {
  // A module that is not linked, or is linked without a version function, adds no line at all.
  if (!linked || version == nullptr) return;
  char text[NXAPI_VERSION_SIZE];
  ModuleVersion(version, text);
  nx_append_text(out, NXAPI_VERSION_EX_SIZE, label);
  nx_append_text(out, NXAPI_VERSION_EX_SIZE, text);
}

}  // namespace

void NXAPI_GetVersion(char* out) {
  NXLOG_T("NXAPI_GetVersion");
  if (out == nullptr) {
    nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
    return;
  }
  // The whole buffer is zeroed, so out must hold at least NXAPI_VERSION_SIZE bytes.
  std::memset(out, 0, NXAPI_VERSION_SIZE);
  std::snprintf(out, NXAPI_VERSION_SIZE, "%s, %s", kSdkVersion, kBuildDate);
}

void NXAPI_GetVersionEx(char* out) {
  NXLOG_T("NXAPI_GetVersionEx");
  if (out == nullptr) {
    nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
    return;
  }
  std::memset(out, 0, NXAPI_VERSION_EX_SIZE);
  // The SDK line comes first; each linked module then adds a line with its label and version, in a
  // fixed order.
  std::snprintf(out, NXAPI_VERSION_EX_SIZE, "NXAPI : %s, %s", kSdkVersion, kBuildDate);
  const NXAPI_DLL& dll = g_NXAPIDll;
  AppendModuleLine(out, dll.nxssml.bLinked, dll.nxssml.version, "\nSSML : ");
  AppendModuleLine(out, dll.nxsave.bLinked, dll.nxsave.getVersion, "\nNXSave : ");
  AppendModuleLine(out, dll.nxplay.bLinked, dll.nxplay.getVersion, "\nNXPlay : ");
  AppendModuleLine(out, dll.nxconv.bLinked, dll.nxconv.getversion, "\nNXConv : ");
  AppendModuleLine(out, dll.nxeffect.bLinked, dll.nxeffect.getVersion, "\nNXEffect : ");
}

int NXAPI_GetSSMLVersion(char* out) {
  NXLOG_T("NXAPI_GetSSMLVersion");
  if (out == nullptr) return nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
  // Only the link flag is checked before calling; the module writes its text directly into out,
  // without the zeroing or cut that ModuleVersion applies.
  if (!g_NXAPIDll.nxssml.bLinked) return nxapi_set_global_error(NXAPI_DLL_NXSSML_NOT_LINKING);
  g_NXAPIDll.nxssml.version(out);
  return 0;
}
