// The text converter module, loaded once by path as the SDK loads it, with
// every entry point the tests call; a missing one fails the test that binds.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "lorvane_test_paths.h"
#include "modules/nxconv.h"

namespace lorvane::test {

struct NxconvModule {
  void* library = nullptr;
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

template <typename Function>
void BindNxconv(void* library, const char* name, Function* slot) {
  *slot = reinterpret_cast<Function>(dlsym(library, name));
  if (*slot == nullptr) ADD_FAILURE() << "missing entry point " << name;
}

// Loaded once, as the SDK keeps it linked for the life of the process.
inline const NxconvModule& Nxconv() {
  static const NxconvModule module = [] {
    NxconvModule loaded;
    loaded.library = dlopen(LORVANE_NXCONV_LIB, RTLD_NOW | RTLD_LOCAL);
    if (loaded.library == nullptr) {
      ADD_FAILURE() << dlerror();
      return loaded;
    }
    BindNxconv(loaded.library, "nxconv_utf8toucs", &loaded.utf8toucs);
    BindNxconv(loaded.library, "nxconv_utf8tomcs", &loaded.utf8tomcs);
    BindNxconv(loaded.library, "nxconv_utf8tomcs4sync", &loaded.utf8tomcs4sync);
    BindNxconv(loaded.library, "nxconv_ucstomcs", &loaded.ucstomcs);
    BindNxconv(loaded.library, "nxconv_ucstomcs4sync", &loaded.ucstomcs4sync);
    BindNxconv(loaded.library, "nxconv_mcstoucs", &loaded.mcstoucs);
    BindNxconv(loaded.library, "nxconv_mcstomcs", &loaded.mcstomcs);
    BindNxconv(loaded.library, "nxconv_mcstomcs4sync", &loaded.mcstomcs4sync);
    BindNxconv(loaded.library, "nxconv_utf8_convert_to_ucs", &loaded.utf8_convert_to_ucs);
    BindNxconv(loaded.library, "nxconv_utf8_convert_from_ucs", &loaded.utf8_convert_from_ucs);
    BindNxconv(loaded.library, "nxconv_getisostr", &loaded.getisostr);
    BindNxconv(loaded.library, "nxconv_initcodepage", &loaded.initcodepage);
    BindNxconv(loaded.library, "nxconv_exitcodepage", &loaded.exitcodepage);
    BindNxconv(loaded.library, "nxconv_getversion", &loaded.getversion);
    BindNxconv(loaded.library, "nxconv_initlogger", &loaded.initlogger);
    BindNxconv(loaded.library, "nxconv_initlibrarypath", &loaded.initlibrarypath);
    return loaded;
  }();
  return module;
}

}  // namespace lorvane::test
