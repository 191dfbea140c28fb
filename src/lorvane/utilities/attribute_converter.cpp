#include "utilities/attribute_converter.h"

#include <cstdint>
#include <limits>

#include "log/log.h"

namespace attribute_converter {

namespace {

// One attribute's scale: engine value = percentage * span / 100 + floor.
struct Scale {
  std::int64_t floor;
  std::int64_t span;
};

bool FindScale(int flag, Scale* scale) {
  switch (flag) {
    case 0: *scale = {50, 150}; return true;
    case 1: *scale = {50, 350}; return true;
    case 2: *scale = {0, 500}; return true;
    default: return false;
  }
}

// The products are taken in 64 bits, so that an absurd percentage cannot
// overflow; a result beyond int saturates, keeping its sign (a negative value
// is refused before the SDK, a large one by the SDK's range check).
int Saturate(std::int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

int ToValue(int flag, int percentage) {
  Scale scale{};
  if (!FindScale(flag, &scale)) {
    LV_WARN("PercentageToEngineValue: unsupported flag {}", flag);
    return 0;
  }
  return Saturate(std::int64_t{percentage} * scale.span / 100 + scale.floor);
}

int ToPercentage(int flag, int engine_value) {
  Scale scale{};
  if (!FindScale(flag, &scale)) {
    LV_WARN("EngineValueToPercentage: unsupported flag {}", flag);
    return 0;
  }
  return Saturate((std::int64_t{engine_value} - scale.floor) * 100 / scale.span);
}

}  // namespace attribute_converter
