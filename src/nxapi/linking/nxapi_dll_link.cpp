
/*
 * Opens a companion module's shared library from the work path and binds its entry points by name
 * into the module's record. nxdll_link_module rejects a null table and repeat links.
 * OpenModuleLibrary walks the candidate file names, and BindEntryPoints fills every field before
 * reporting whether all the required ones were found. Only then is bLinked set.
 */
#include "linking/nxapi_dll_link.h"

#include <cstdio>
#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_string.h"
#include "linking/windlfcn.h"
#include "nxapi_process.h"
#include "platform/paths.h"

namespace {

constexpr std::size_t kLibraryPathSize = 1024;

// g_Process.szWorkPath + [separator] + prefix + name + library suffix.
bool MakeLibraryPath(char (&path)[kLibraryPathSize], const char* prefix, const char* name) {
  // False when snprintf fails or truncates at 1024 bytes. For example, work path "." with
  // separator '/', prefix "lib" and name "nxplay" gives "./libnxplay" followed by the suffix.
  const char separator[] = {platform::kPathSeparator, '\0'};
  int written;
  if (nx_ends_with_separator(g_Process.szWorkPath)) {
    written = std::snprintf(path, sizeof path, "%s%s%s%s", g_Process.szWorkPath, prefix, name,
                            platform::kLibrarySuffix);
  } else {
    written = std::snprintf(path, sizeof path, "%s%s%s%s%s", g_Process.szWorkPath, separator, prefix, name,
                            platform::kLibrarySuffix);
  }
  NXLOG_I("%s : %s", "makeLibraryPath", path);
  return written > 0 && static_cast<std::size_t>(written) < sizeof path;
}

void LogLinkFailure(const DllModuleSpec& spec, const char* format, const char* a, const char* b) {
  if (spec.optional_module) {
    NXLOG_W(format, a, b);
  } else {
    NXLOG_E(format, a, b);
  }
}

// Tries "lib<base>", then "<base>", then the module's last candidate.
platform::LibraryHandle OpenModuleLibrary(const DllModuleSpec& spec) {
  const char* candidates[][2] = {
      {"lib", spec.base_name}, {"", spec.base_name}, {"", spec.last_candidate}};
  char path[kLibraryPathSize] = "";
  // For nxssml this tries libnxssml, nxssml, then px_ssml_ft; a null last candidate ends the loop
  // after two tries. Each failed attempt is warned about only when the next one begins, so the
  // final failure is reported once, below, as an error or a warning.
  for (const auto& [prefix, name] : candidates) {
    if (name == nullptr) break;
    if (path[0] != '\0') NXLOG_W("%s is not found, try another lib... [%s]", path, windlfcn::dlerror());
    if (!MakeLibraryPath(path, prefix, name)) continue;
    if (platform::LibraryHandle library = windlfcn::dlopen(path)) return library;
  }
  LogLinkFailure(spec, "dlopen error : %s [%s]", path, windlfcn::dlerror());
  return nullptr;
}

// Missing optional entry points stay null; the module counts as usable only
// when every required one was found.
bool BindEntryPoints(platform::LibraryHandle library, void* record, const DllModuleSpec& spec) {
  bool complete = true;
  for (std::size_t i = 0; i < spec.entry_count; ++i) {
    const DllEntryPoint& entry = spec.entries[i];
    void* symbol = windlfcn::dlsym(library, entry.name);
    // Every field is written, null included. The loop continues past a missing required name so
    // that every miss is logged.
    entry.assign(record, symbol);
    if (symbol == nullptr && entry.required) complete = false;
  }
  if (spec.before_required_check != nullptr) spec.before_required_check(record);
  return complete;
}

}  // namespace

int nxdll_link_module(bool table_present, DllModuleRecord record, const DllModuleSpec& spec) {
  if (!table_present) {
    NXLOG_E("%s, param is null", spec.link_function);
    return 0;
  }
  if (record.bLinked) {
    NXLOG_W("%s, already %s", spec.link_function, spec.link_function);
    return 1;
  }
  NXLOG_T("%s", spec.link_function);
  if (g_Process.szWorkPath[0] == '\0') nx_copy_text(g_Process.szWorkPath, ".");

  platform::LibraryHandle library = OpenModuleLibrary(spec);
  // Nothing was opened: hLib and bLinked keep their previous values.
  if (library == nullptr) return 1;
  record.hLib = library;
  if (!BindEntryPoints(library, record.entry_points, spec)) {
    LogLinkFailure(spec, "%s%s", spec.link_function, " Failure !!!!!");
    return 1;
  }
  record.bLinked = 1;
  return 1;
}

void nxdll_unlink_module(DllModuleRecord record, std::size_t record_size) {
  if (record.hLib != nullptr) windlfcn::dlclose(record.hLib);
  // Zeroes record_size bytes from the start of the record, bLinked and hLib included.
  std::memset(record.entry_points, 0, record_size);
}
