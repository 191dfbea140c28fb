/*
 * Reads a voice description file into a JSON document and takes typed keys out of it, each with
 * its default. ReadVoiceInfoJson runs first, and the three readers work on the document it
 * returns. ReadEffect builds on ReadInt and adds the preset range. Each number is checked against
 * int's range before it is narrowed, so a value that does not fit throws std::out_of_range instead
 * of converting.
 */
#include "utilities/resource_loading/voice_info_json.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include "nxapi/nxapi_handle.h"

namespace resource::voice_loader {

namespace {

constexpr double kIntMin = std::numeric_limits<int>::min();
constexpr double kIntMax = std::numeric_limits<int>::max();

[[noreturn]] void ThrowOutOfRange(const char* key) {
  throw std::out_of_range(std::string("voice_info.json: ") + key + " does not fit an int");
}

}  // namespace

nlohmann::json ReadVoiceInfoJson(const std::string& path) {
  if (!std::filesystem::exists(path)) throw std::runtime_error("Voice JSON not found: " + path);
  std::ifstream file(path);
  if (!file.is_open()) throw std::runtime_error("Failed to open JSON file: " + path);
  return nlohmann::json::parse(file);
}

std::string ReadString(const nlohmann::json& description, const char* key) {
  return description.value(key, std::string());
}

int ReadInt(const nlohmann::json& description, const char* key) {
  // value() refuses a document that is not an object, with the reader's own
  // type error.
  if (!description.is_object()) return description.value(key, 0);
  const auto found = description.find(key);
  if (found == description.end()) return 0;
  // A plain conversion of a number that does not fit an int is undefined, so
  // the range is checked before converting.
  if (found->is_number_float()) {
    const double number = found->get<double>();
    // Conversion cuts toward zero, so any finite double strictly between min - 1 and max + 1 lands
    // inside int: 2147483647.9 gives 2147483647, while 2147483648.0 throws. NaN and the infinities
    // fail isfinite.
    if (!std::isfinite(number) || number <= kIntMin - 1.0 || number >= kIntMax + 1.0) ThrowOutOfRange(key);
    return static_cast<int>(number);
  }
  if (found->is_number_unsigned()) {
    // Non-negative integers arrive here as unsigned: 3000000000 is above kIntMax and throws.
    if (found->get<std::uint64_t>() > static_cast<std::uint64_t>(kIntMax)) ThrowOutOfRange(key);
    return static_cast<int>(found->get<std::uint64_t>());
  }
  if (found->is_number_integer()) {
    const std::int64_t number = found->get<std::int64_t>();
    // Negative integers arrive here: -2147483649 is below kIntMin and throws.
    if (number < kIntMin || number > kIntMax) ThrowOutOfRange(key);
    return static_cast<int>(number);
  }
  return found->get<int>();  // the reader's type error for strings, arrays, ...
}

int ReadEffect(const nlohmann::json& description) {
  constexpr char kKey[] = "effect";
  // A document that is not an object gives no effect rather than a type error, because ReadInt is
  // never reached.
  if (!description.is_object() || !description.contains(kKey)) return NXAPI_EFFECT_NONE;
  const int effect = ReadInt(description, kKey);
  if (effect < NXAPI_EFFECT_FIRST || effect > NXAPI_EFFECT_LAST) {
    throw std::out_of_range("voice_info.json: effect " + std::to_string(effect) + " is no preset (" +
                            std::to_string(NXAPI_EFFECT_FIRST) + " to " + std::to_string(NXAPI_EFFECT_LAST) + ")");
  }
  return effect;
}

}  // namespace resource::voice_loader
