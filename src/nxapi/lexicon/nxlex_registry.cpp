
#include "lexicon/nxlex_registry.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "base/nxapi_string.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<const LEXICON_INFO*, std::uint64_t> serials;
  std::uint64_t last_serial = 0;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

std::uint64_t nxlex_registry_add(LEXICON_INFO* lexicon) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  try {
    const std::uint64_t serial = ++registry.last_serial;
    registry.serials[lexicon] = serial;
    return serial;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

bool nxlex_registry_remove(LEXICON_INFO* lexicon) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.serials.erase(lexicon) == 1;
}

std::uint64_t nxlex_registry_serial(const LEXICON_INFO* lexicon) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.serials.find(lexicon);
  return found == registry.serials.end() ? 0 : found->second;
}

bool nxlex_registry_copy_path(const LEXICON_INFO* lexicon, char* out, std::size_t size, std::uint64_t* serial) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.serials.find(lexicon);
  if (found == registry.serials.end()) return false;
  nx_copy_text(out, size, lexicon->pszPath);
  if (serial != nullptr) *serial = found->second;
  return true;
}
