
/*
 * Sets up and tears down the process-wide SDK state kept in g_Process. Three of the four
 * initializations fix the working directory (the given one, else the current directory, else "."
 * with a separator) and then call NXAPI_CheckInitialize, which does its work once until NXAPI_Exit
 * clears bInitialized. Only NXAPI_Init searches for a writable engine list file, which decides
 * whether engines come from configuration files or the settings store. The configuration setters
 * clear both configuration path fields and the file flag before storing one value, so the most
 * recent setter decides. NXAPI_Exit stops running requests before it unloads engines and destroys
 * the locks.
 */
#include "nxapi_init.h"

#include <cstdio>

#include "audio/nxapi_resample.h"
#include "base/nxapi_config.h"
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_string.h"
#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "loader/nxengine_load.h"
#include "nxapi/nxapi.h"
#include "nxapi_process.h"
#include "platform/paths.h"
#include "synth/nxapi_synth_thread.h"
#include "timing/nxapi_sync_table.h"
#include "voices/nxengine_config.h"

namespace {

constexpr char kEngineListFileName[] = "nxpath.ini";
constexpr char kDocumentsConfigFolder[] = "Brennick/config/";

// Keeps trace lines printable when a caller passes a null path.
const char* OrNull(const char* text) { return text != nullptr ? text : "(NULL)"; }

bool StoreDirectory(char (&field)[NXAPI_PATH_SIZE], const char* dir) {
  const char separator[] = {platform::kPathSeparator, '\0'};
  // The limit given to nx_fits is one smaller when a separator still has to be appended, so the
  // appended separator always has room in the field.
  if (!nx_fits(sizeof field - (nx_ends_with_separator(dir) ? 0 : 1), dir)) return false;
  nx_copy_text(field, dir);
  if (!nx_ends_with_separator(field)) nx_append_text(field, separator);
  return true;
}

// The given directory, else the process's current directory.
bool ChooseWorkingDirectory(const char* work_dir) {
  // A non-empty directory is only stored here; whether it exists is checked afterwards by
  // InitializeIn.
  if (work_dir != nullptr && work_dir[0] != '\0') return setWorkingDirectory(work_dir);
  const std::string current = platform::CurrentDirectory();
  // An unknown or too long current directory falls back to the relative "." path, so this branch
  // returns true either way.
  if (current.empty() || !setWorkingDirectory(current.c_str())) {
    const char dot[] = {'.', platform::kPathSeparator, '\0'};
    nx_copy_text(g_Process.szWorkPath, dot);
    NXLOG_T("%s : %s", "setWorkingDirectory", ".");
  }
  return true;
}

bool UseEngineListFileIfWritable(const char* candidate) {
  // The file must be writable, not merely present. The path stays in szIniFile even when the check
  // fails, which is why ChooseEngineListSource clears it again when no candidate is accepted.
  if (!nx_copy_text(g_Process.szIniFile, candidate) || !platform::PathIsWritable(candidate)) return false;
  g_Process.bUseIniFile = 1;
  NXLOG_I("installed engines are read from %s", g_Process.szIniFile);
  return true;
}

// An engine list file in the user's documents folder, else in the current
// directory, selects configuration files over the settings store.
void ChooseEngineListSource() {
  // Starts from the settings store; only an accepted file turns bUseIniFile on.
  g_Process.szIniPath[0] = '\0';
  g_Process.szIniFile[0] = '\0';
  g_Process.bUseIniFile = 0;
  const std::string documents = platform::DocumentsDir();
  if (!documents.empty()) {
    const std::string candidate = documents + kDocumentsConfigFolder + kEngineListFileName;
    if (UseEngineListFileIfWritable(candidate.c_str())) return;
  }
  // The bare name is relative, so it resolves against the process's current directory, not against
  // szWorkPath.
  if (UseEngineListFileIfWritable(kEngineListFileName)) return;
  g_Process.szIniFile[0] = '\0';
}

// The shared body of the three initializations that take a working directory.
int InitializeIn(const char* function, const char* work_dir, bool choose_engine_list_source) {
  NXLOG_MEMORY("NXAPI_Init [START]");
  NXLOG_T("%s : %s", function, OrNull(work_dir));
  int result;
  // ChooseWorkingDirectory fails only when a given directory is too long for szWorkPath.
  if (!ChooseWorkingDirectory(work_dir)) {
    NXLOG_E("%s : working directory longer than %d characters [%s]", function,
            NXAPI_PATH_SIZE - 2, work_dir);
    result = nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
  } else {
    if (choose_engine_list_source) ChooseEngineListSource();
    // A stored directory, or the "." fallback, may name nothing on disk; a missing one stops
    // initialization before any module is linked.
    if (platform::PathExists(g_Process.szWorkPath)) {
      // Gives 0 when initialized earlier, otherwise the mask of modules that did not link, so a
      // nonzero result here is not an error code.
      result = NXAPI_CheckInitialize();
    } else {
      NXLOG_E("%s : working directory is not accessible [%s]", function, g_Process.szWorkPath);
      result = nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
    }
  }
  NXLOG_MEMORY("NXAPI_Init [END]");
  return result;
}

}  // namespace

bool setWorkingDirectory(const char* dir) {
  // Null or empty input leaves szWorkPath untouched and still counts as accepted.
  if (dir == nullptr || dir[0] == '\0') return true;
  if (!StoreDirectory(g_Process.szWorkPath, dir)) return false;
  NXLOG_T("%s : %s", "setWorkingDirectory", g_Process.szWorkPath);
  return true;
}

int NXAPI_CheckInitialize() {
  // A second call returns 0 without relinking or rebuilding anything.
  if (g_Process.bInitialized) return 0;
  const int missing = InitNXAPIDlls(&g_NXAPIDll);
  // Marked initialized even when modules are missing; the returned mask reports them, and later
  // calls skip this block.
  g_Process.bInitialized = 1;
  nxapi_locks_create();
  nxapi_resampler_table_init();
  NXEngine_ResetSlotCounter();
  BuildEngineList();
  return missing;
}

int NXAPI_Init(const char* workDir) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return InitializeIn("NXAPI_Init", workDir, true); });
}

int NXAPI_InitWithINI4Windows(const char* workDir) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    // The engine list source is forced to configuration files instead of being searched for; the
    // path fields as set earlier decide which files are read.
    g_Process.bUseIniFile = 1;
    return InitializeIn("NXAPI_InitWithINI4Windows", workDir, false);
  });
}

int NXAPI_Init4SAPI(const char* workDir) {
  // bUseIniFile is left as it was, so the zero-initialized default (the settings store) holds
  // unless an earlier call changed it.
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR,
                    [&] { return InitializeIn("NXAPI_Init4SAPI", workDir, false); });
}

int NXAPI_Init4Embedded(const char* iniFile) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %s", "NXAPI_Init4Embedded", OrNull(iniFile));
    // An empty name keeps whatever szIniFile held; a name too long for the field clears it.
    if (iniFile != nullptr && iniFile[0] != '\0' && !nx_copy_text(g_Process.szIniFile, iniFile)) {
      NXLOG_E("%s : configuration file path too long [%s]", "NXAPI_Init4Embedded", iniFile);
      g_Process.szIniFile[0] = '\0';
    }
    // Returns 0 even when modules are missing; the mask from NXAPI_CheckInitialize is not passed
    // on.
    NXAPI_CheckInitialize();
    return 0;
  });
}

namespace {

int SetConfiguration(const char* function, char (&field)[NXAPI_PATH_SIZE], const char* value) {
  NXLOG_T("%s : %s", function, OrNull(value));
  // Each setter resets both path fields and the flag first, so an empty value leaves both cleared.
  g_Process.szIniPath[0] = '\0';
  g_Process.szIniFile[0] = '\0';
  g_Process.bUseIniFile = 0;
  if (value == nullptr || value[0] == '\0') return 0;
  // A value too long for the field leaves it empty and records the global error.
  if (!nx_copy_text(field, value)) {
    field[0] = '\0';
    NXLOG_E("%s : path longer than %d characters [%s]", function, NXAPI_PATH_SIZE - 1, value);
    return nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
  }
  return 0;
}

}  // namespace

int NXAPI_SetIniPath(const char* dir) { return SetConfiguration("NXAPI_SetIniPath", g_Process.szIniPath, dir); }

int NXAPI_SetIniFile(const char* file) {
  return SetConfiguration("NXAPI_SetIniFile", g_Process.szIniFile, file);
}

void NXAPI_SetTemporaryFolder(const char* dir) {
  NXLOG_T("%s : %s", "NXAPI_SetTemporaryFolder", OrNull(dir));
  if (dir == nullptr || dir[0] == '\0') return;
  // A refused folder leaves the previous szTempFolder in place; the error is recorded but nothing
  // is returned.
  if (!StoreDirectory(g_Process.szTempFolder, dir)) {
    NXLOG_E("%s : folder longer than %d characters [%s]", "NXAPI_SetTemporaryFolder",
            NXAPI_PATH_SIZE - 2, dir);
    nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
  }
}

void NXAPI_Exit() {
  NxapiGuardVoid([] {
    NXLOG_MEMORY("NXAPI_Exit [START]");
    NXLOG_T("NXAPI_Exit");
    // Teardown runs only after initialization, so a second NXAPI_Exit skips straight to the kept
    // tables.
    if (g_Process.bInitialized) {
      // Running requests use the engine channels and locks torn down below.
      nxapi_stop_all_threads();
      UnloadAutoLoadEngine();
      ReleaseEngineList();
      nxapi_resampler_table_release();
      ExitNXAPIDlls(&g_NXAPIDll);
      // The locks go last, after every step above that uses them.
      nxapi_locks_destroy();
      g_Process.bInitialized = 0;
    }
    // Also after an earlier exit: a handle released since gave its tables
    // back to be kept.
    nxapi_sync_tables_release_kept();
    NXLOG_MEMORY("NXAPI_Exit [END]");
  });
}
