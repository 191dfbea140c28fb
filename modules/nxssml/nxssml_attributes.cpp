/*
 * Turns SSML attribute texts into the numbers the engine uses: times and break strengths into
 * milliseconds, volumes into percentages, and genders into one-letter codes. Time and volume
 * values go through ReadNumber, which requires the whole text to be one finite number.
 */
#include "nxssml_attributes.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace nxssml {
namespace {

// The longest pause a break may ask for; longer ones are cut to it.
constexpr double kMaxPauseMs = 600000.0;

// std::stod needs a std::string; checking the used length rejects trailing text such as "1.5x",
// and isfinite rejects "inf" and "nan".
bool ReadNumber(std::string_view text, double* number) {
  if (text.empty()) return false;
  const std::string copy(text);
  std::size_t used = 0;
  try {
    *number = std::stod(copy, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == copy.size() && std::isfinite(*number);
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

bool ReadTime(std::string_view value, int* milliseconds) {
  double number = 0;
  double scale = 0;
  // "ms" is tested before "s" because "500ms" also ends in "s".
  if (EndsWith(value, "ms")) {
    scale = 1;
    value.remove_suffix(2);
  } else if (EndsWith(value, "s")) {
    scale = 1000;
    value.remove_suffix(1);
  }
  // A value without a unit is refused, and signs are refused here because std::stod would accept
  // "-5". For example, "1.5s" gives 1.5 * 1000 = 1500, and "900s" is cut to 600000.
  if (scale == 0 || value.empty() || value[0] == '-' || value[0] == '+' || !ReadNumber(value, &number)) {
    return false;
  }
  const double ms = std::min(number * scale, kMaxPauseMs);
  *milliseconds = static_cast<int>(std::lround(ms));
  return true;
}

bool ReadStrength(std::string_view value, int* milliseconds) {
  static const std::pair<std::string_view, int> kStrengths[] = {
      {"none", 0}, {"x-weak", 100}, {"weak", 250}, {"medium", 500}, {"strong", 750}, {"x-strong", 1000}};
  for (const auto& [name, ms] : kStrengths) {
    if (value == name) {
      *milliseconds = ms;
      return true;
    }
  }
  return false;
}

bool ReadVolume(std::string_view value, int* percent) {
  static const std::pair<std::string_view, int> kNames[] = {{"silent", 0}, {"x-soft", 25}, {"soft", 50},
                                                            {"medium", 100}, {"loud", 150}, {"x-loud", 200},
                                                            {"default", -1}};
  for (const auto& [name, level] : kNames) {
    if (value == name) {
      *percent = level;
      return true;
    }
  }
  // The sign is read before the unit is stripped. "+6dB" gives 100 * 10^0.3, about 199.5, rounded
  // to 200; "-10%" gives 90; "80%" gives 80; a signed plain number is refused.
  const bool relative = !value.empty() && (value[0] == '+' || value[0] == '-');
  double number = 0;
  if (EndsWith(value, "dB")) {
    if (!ReadNumber(value.substr(0, value.size() - 2), &number)) return false;
    *percent = static_cast<int>(std::lround(100.0 * std::pow(10.0, number / 20.0)));
  } else if (EndsWith(value, "%")) {
    if (!ReadNumber(value.substr(0, value.size() - 1), &number)) return false;
    *percent = static_cast<int>(std::lround(relative ? 100.0 + number : number));
  } else {
    if (relative || !ReadNumber(value, &number)) return false;
    *percent = static_cast<int>(std::lround(number));
  }
  // A result below zero, such as "-150%" giving -50, becomes 0; anything above 500 is refused.
  if (*percent < 0) *percent = 0;
  return *percent <= 500;
}

bool ReadGender(std::string_view value, const char** code) {
  if (value == "male") *code = "M";
  else if (value == "female") *code = "F";
  else if (value == "neutral") *code = "";
  else return false;
  return true;
}

}  // namespace nxssml
