/*
 * Keeps a process-wide registry of live user dictionary handles and builds a voice's private copy
 * of one. A handle gets a serial when added and loses it when removed. nxuserdict_copy_new reads
 * the path and the serial in one registry read, so both describe the same registration.
 * nxuserdict_registry_is_live later compares that serial to tell whether the handle has since been
 * released.
 */
#include "linguistic/nxuserdict_handles.h"

#include "base/nxapi_handle_registry.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"

namespace {

// Function-local static, so the registry is built on first use by whichever caller reaches it
// first.
NxapiHandleRegistry& TheRegistry() {
  static NxapiHandleRegistry registry;
  return registry;
}

}  // namespace

std::uint64_t nxuserdict_registry_add(USER_DICT_INFO* dict) { return TheRegistry().Add(dict); }

bool nxuserdict_registry_remove(USER_DICT_INFO* dict) { return TheRegistry().Remove(dict); }

bool nxuserdict_registry_copy_path(const USER_DICT_INFO* dict, char* out, std::size_t size, std::uint64_t* serial) {
  return TheRegistry().ReadLive(dict, [&](std::uint64_t live) {
    nx_copy_text(out, size, dict->pszPath);
    if (serial != nullptr) *serial = live;
  });
}

bool nxuserdict_registry_is_live(const USER_DICT_INFO* dict, std::uint64_t serial) {
  return serial != 0 && TheRegistry().Serial(dict) == serial;
}

USER_DICT_COPY* nxuserdict_copy_new(const USER_DICT_INFO* dict, bool* out_of_memory) {
  *out_of_memory = false;
  // The path is copied into a stack buffer first, so nothing is allocated while the registry is
  // being read.
  char path[NXAPI_USERDICT_PATH_SIZE];
  std::uint64_t serial = 0;
  if (!nxuserdict_registry_copy_path(dict, path, sizeof path, &serial)) return nullptr;
  auto* copy = static_cast<USER_DICT_COPY*>(nx_calloc(1, sizeof(USER_DICT_COPY)));
  if (copy != nullptr) copy->pszPath = nx_strdup(path);
  if (copy == nullptr || copy->pszPath == nullptr) {
    nx_free(copy);
    *out_of_memory = true;
    return nullptr;
  }
  copy->nState = NXAPI_USERDICT_STATE_VALID;
  copy->nSerial = serial;
  return copy;
}

void nxuserdict_copy_free(void* copy) {
  auto* record = static_cast<USER_DICT_COPY*>(copy);
  if (record == nullptr) return;
  record->nState = NXAPI_USERDICT_STATE_RELEASED;
  nx_free(record->pszPath);
  nx_free(record);
}
