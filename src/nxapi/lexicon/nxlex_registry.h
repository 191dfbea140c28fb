// The lexicon handles that are alive: a voice recognises a released one by
// its serial (see base/nxapi_handle_registry.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "nxapi/nxapi_lexicon.h"

// Registers a new handle; its serial (never 0), or 0 when memory runs out.
std::uint64_t nxlex_registry_add(LEXICON_INFO* lexicon);

// Unregisters a handle; false when it was not alive.
bool nxlex_registry_remove(LEXICON_INFO* lexicon);

// The serial of a live handle, 0 for anything else.
std::uint64_t nxlex_registry_serial(const LEXICON_INFO* lexicon);

// Copies the path of a live handle into `out` (`size` bytes) and gives its
// serial; false when the handle is not alive.
bool nxlex_registry_copy_path(const LEXICON_INFO* lexicon, char* out, std::size_t size, std::uint64_t* serial);
