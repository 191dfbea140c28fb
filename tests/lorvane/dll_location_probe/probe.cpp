// A library that answers where it lives, the way the plug-in asks.
#include <cstring>
#include <string>

#include "utilities/resource_loading/resource.h"

extern "C" __attribute__((visibility("default"))) int ProbeDllLocation(char* out, int size) {
  const std::string location = resource::GetDllLocation();
  if (size <= 0 || location.size() >= static_cast<std::size_t>(size)) return -1;
  std::memcpy(out, location.c_str(), location.size() + 1);
  return static_cast<int>(location.size());
}
