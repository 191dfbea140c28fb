
/*
 * Wraps one process-wide NxapiHandleRegistry for lexicon handles, and every function forwards to
 * it. Reading a path goes through ReadLive, so the path and serial are copied only when the
 * registry reports the handle alive.
 */
#include "lexicon/nxlex_registry.h"

#include "base/nxapi_handle_registry.h"
#include "base/nxapi_string.h"

namespace {

NxapiHandleRegistry& TheRegistry() {
  static NxapiHandleRegistry registry;
  return registry;
}

}  // namespace

std::uint64_t nxlex_registry_add(LEXICON_INFO* lexicon) { return TheRegistry().Add(lexicon); }

bool nxlex_registry_remove(LEXICON_INFO* lexicon) { return TheRegistry().Remove(lexicon); }

std::uint64_t nxlex_registry_serial(const LEXICON_INFO* lexicon) { return TheRegistry().Serial(lexicon); }

bool nxlex_registry_copy_path(const LEXICON_INFO* lexicon, char* out, std::size_t size, std::uint64_t* serial) {
  return TheRegistry().ReadLive(lexicon, [&](std::uint64_t live) {
    nx_copy_text(out, size, lexicon->pszPath);
    if (serial != nullptr) *serial = live;
  });
}
