// Where the plug-in library itself lives.
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "log/log.h"
#include "platform/dynamic_library.h"
#include "platform/error_codes.h"
#include "utilities/resource_loading/resource.h"

namespace resource {

namespace {

std::mutex location_mutex;
std::string cached_location;  // guarded by location_mutex; set once

}  // namespace

std::string GetDllLocation() {
  std::lock_guard lock(location_mutex);
  if (!cached_location.empty()) return cached_location;
  // The address of this very function belongs to the plug-in library (or to
  // the program it is linked into).
  const std::string module_path = platform::ModulePathOf(reinterpret_cast<const void*>(&GetDllLocation));
  if (module_path.empty()) {
    LV_ERROR("GetDllLocation: GetModuleHandleEx failed, error: {}", platform::kErrorModNotFound);
    return {};
  }
  // The loader reports the path the library was loaded by, which may be
  // relative ("./libKSN_Lorvane.so"); from "." there is no going up to the
  // voices, and a relative path breaks once the host changes folder.
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(module_path, ignored);
  if (absolute.empty()) absolute = module_path;
  const std::string location = absolute.lexically_normal().parent_path().string();
  LV_TRACE("GetDllLocation: DLL is located at: {}", location);
  cached_location = location;
  return cached_location;
}

}  // namespace resource
