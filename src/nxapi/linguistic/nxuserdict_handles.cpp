#include "linguistic/nxuserdict_handles.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<const USER_DICT_INFO*, std::uint64_t> serials;
  std::uint64_t last_serial = 0;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

std::uint64_t nxuserdict_registry_add(USER_DICT_INFO* dict) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  try {
    const std::uint64_t serial = ++registry.last_serial;
    registry.serials[dict] = serial;
    return serial;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

bool nxuserdict_registry_remove(USER_DICT_INFO* dict) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.serials.erase(dict) == 1;
}

bool nxuserdict_registry_copy_path(const USER_DICT_INFO* dict, char* out, std::size_t size, std::uint64_t* serial) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.serials.find(dict);
  if (found == registry.serials.end()) return false;
  nx_copy_text(out, size, dict->pszPath);
  if (serial != nullptr) *serial = found->second;
  return true;
}

bool nxuserdict_registry_is_live(const USER_DICT_INFO* dict, std::uint64_t serial) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.serials.find(dict);
  return found != registry.serials.end() && found->second == serial;
}

USER_DICT_COPY* nxuserdict_copy_new(const USER_DICT_INFO* dict, bool* out_of_memory) {
  *out_of_memory = false;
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
