// The text converter module, loaded once by path as the SDK loads it, with
// every entry point the tests call; a missing one fails the test that binds.
#pragma once

#include <gtest/gtest.h>

#include "lorvane_test_paths.h"
#include "module_library.h"
#include "modules/nxconv.h"

namespace lorvane::test {

// Every pointer stays null until it is bound. A failed load leaves all of them null, and a missing
// entry leaves only its own slot null.
struct NxconvModule {
  // Never closed: there is no destructor, and the single instance lives until the process exits.
  platform::LibraryHandle library = nullptr;
  NXCONV_UTF8TOUCS_FUNC utf8toucs = nullptr;
  NXCONV_UTF8TOMCS_FUNC utf8tomcs = nullptr;
  NXCONV_UTF8TOMCS4SYNC_FUNC utf8tomcs4sync = nullptr;
  NXCONV_UCSTOMCS_FUNC ucstomcs = nullptr;
  NXCONV_UCSTOMCS4SYNC_FUNC ucstomcs4sync = nullptr;
  NXCONV_MCSTOUCS_FUNC mcstoucs = nullptr;
  NXCONV_MCSTOMCS_FUNC mcstomcs = nullptr;
  NXCONV_MCSTOMCS4SYNC_FUNC mcstomcs4sync = nullptr;
  NXCONV_UTF8_CONVERT_TO_UCS_FUNC utf8_convert_to_ucs = nullptr;
  NXCONV_UTF8_CONVERT_FROM_UCS_FUNC utf8_convert_from_ucs = nullptr;
  NXCONV_GETISOSTR_FUNC getisostr = nullptr;
  NXCONV_INITCODEPAGE_FUNC initcodepage = nullptr;
  NXCONV_EXITCODEPAGE_FUNC exitcodepage = nullptr;
  NXCONV_GETVERSION_FUNC getversion = nullptr;
  NXCONV_INITLOGGER_FUNC initlogger = nullptr;
  NXCONV_INITLIBRARYPATH_FUNC initlibrarypath = nullptr;
};

// Loaded once, as the SDK keeps it linked for the life of the process.
inline const NxconvModule& Nxconv() {
  // As a function-local static, this is initialised once, thread-safely. Load or bind failures are
  // added only to the test that first calls Nxconv; later callers get the same partly null struct
  // with no new failure.
  static const NxconvModule module = [] {
    NxconvModule loaded;
    loaded.library = LoadModule(LORVANE_NXCONV_LIB);
    // Returning early skips every GetSymbol call on a null handle, leaving all entry points null.
    if (loaded.library == nullptr) return loaded;
    // BindEntry's result is ignored so that each missing entry adds its own failure and the
    // remaining binds still run.
    BindEntry(loaded.library, "nxconv_utf8toucs", &loaded.utf8toucs);
    BindEntry(loaded.library, "nxconv_utf8tomcs", &loaded.utf8tomcs);
    BindEntry(loaded.library, "nxconv_utf8tomcs4sync", &loaded.utf8tomcs4sync);
    BindEntry(loaded.library, "nxconv_ucstomcs", &loaded.ucstomcs);
    BindEntry(loaded.library, "nxconv_ucstomcs4sync", &loaded.ucstomcs4sync);
    BindEntry(loaded.library, "nxconv_mcstoucs", &loaded.mcstoucs);
    BindEntry(loaded.library, "nxconv_mcstomcs", &loaded.mcstomcs);
    BindEntry(loaded.library, "nxconv_mcstomcs4sync", &loaded.mcstomcs4sync);
    BindEntry(loaded.library, "nxconv_utf8_convert_to_ucs", &loaded.utf8_convert_to_ucs);
    BindEntry(loaded.library, "nxconv_utf8_convert_from_ucs", &loaded.utf8_convert_from_ucs);
    BindEntry(loaded.library, "nxconv_getisostr", &loaded.getisostr);
    BindEntry(loaded.library, "nxconv_initcodepage", &loaded.initcodepage);
    BindEntry(loaded.library, "nxconv_exitcodepage", &loaded.exitcodepage);
    BindEntry(loaded.library, "nxconv_getversion", &loaded.getversion);
    BindEntry(loaded.library, "nxconv_initlogger", &loaded.initlogger);
    BindEntry(loaded.library, "nxconv_initlibrarypath", &loaded.initlibrarypath);
    return loaded;
  }();
  // The reference stays valid for the whole process, so callers may keep it.
  return module;
}

}  // namespace lorvane::test
