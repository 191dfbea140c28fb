// User dictionary handles that are alive, and the private copy a voice
// keeps of the handle attached to it.
//
// A voice recognises a released handle by its serial (see
// base/nxapi_handle_registry.h), and speaks with the path of its own copy,
// so a release in the middle of a request changes nothing in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nxapi/nxapi_user_dict.h"

// Registers a new handle; its serial (never 0), or 0 when memory runs out.
std::uint64_t nxuserdict_registry_add(USER_DICT_INFO* dict);

// Unregisters a handle; false when it was not alive.
bool nxuserdict_registry_remove(USER_DICT_INFO* dict);

// Copies the path of a live handle into `out` (`size` bytes) and gives its
// serial; false when the handle is not alive.
bool nxuserdict_registry_copy_path(const USER_DICT_INFO* dict, char* out, std::size_t size, std::uint64_t* serial);

// True while `dict` is alive with `serial`.
bool nxuserdict_registry_is_live(const USER_DICT_INFO* dict, std::uint64_t serial);

// A voice's private copy of its attached handle (VOICE_INFO::pUserDictCopy).
struct USER_DICT_COPY {
  int nState;
  char* pszPath;  // owned
  std::uint64_t nSerial;
};

// A new copy of a live handle; null when the handle is not alive or
// memory runs out (*out_of_memory tells which).
USER_DICT_COPY* nxuserdict_copy_new(const USER_DICT_INFO* dict, bool* out_of_memory);

// Frees a copy (null allowed).
void nxuserdict_copy_free(void* copy);
