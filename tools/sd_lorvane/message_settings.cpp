/*
 * Turns one key and value of a SET block into a field of MessageSettings. The four levels must be
 * whole numbers from -100 to 100, and the named modes and voice types must match one allowed
 * spelling, ignoring case. Language and synthesis_voice take any text, with NULL becoming empty. A
 * rejected value leaves its field as it was.
 */
#include "message_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>

namespace sd_lorvane {

namespace {

bool ParseLevel(std::string_view value, int* out) {
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The whole text must be the number: "50" passes, while "50x" stops early at x, "+50" is refused
  // and "101" is out of range, and each of these fails without touching *out.
  if (error != std::errc() || end != value.data() + value.size() || number < -100 || number > 100) return false;
  *out = number;
  return true;
}

// The server writes these in lower case ("male1"), older ones in upper case
// ("MALE1"): either is taken, and kept as `allowed` spells it.
bool OneOf(std::string_view value, std::initializer_list<std::string_view> allowed, std::string* out) {
  const auto same = [value](std::string_view candidate) {
    return candidate.size() == value.size() &&
           std::equal(candidate.begin(), candidate.end(), value.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  const auto found = std::find_if(allowed.begin(), allowed.end(), same);
  if (found == allowed.end()) return false;
  // Stores the allowed spelling rather than the input, so "MALE1" is kept as "male1".
  out->assign(*found);
  return true;
}

// Only the exact upper-case NULL clears the field; "null" is kept as written.
void AssignNullable(std::string_view value, std::string* out) { out->assign(value == "NULL" ? "" : value); }

}  // namespace

bool ApplySetting(MessageSettings* settings, std::string_view key, std::string_view value) {
  if (key == "rate") return ParseLevel(value, &settings->rate);
  if (key == "pitch") return ParseLevel(value, &settings->pitch);
  if (key == "pitch_range") return ParseLevel(value, &settings->pitch_range);
  if (key == "volume") return ParseLevel(value, &settings->volume);
  if (key == "punctuation_mode") return OneOf(value, {"none", "some", "most", "all"}, &settings->punctuation_mode);
  if (key == "spelling_mode") return OneOf(value, {"on", "off"}, &settings->spelling_mode);
  if (key == "cap_let_recogn") return OneOf(value, {"none", "spell", "icon"}, &settings->cap_let_recogn);
  if (key == "voice") {
    return OneOf(value,
                 {"male1", "male2", "male3", "female1", "female2", "female3", "child_male", "child_female", "no_voice"},
                 &settings->voice_type);
  }
  if (key == "language") {
    AssignNullable(value, &settings->language);
    return true;
  }
  if (key == "synthesis_voice") {
    AssignNullable(value, &settings->synthesis_voice);
    return true;
  }
  return false;
}

}  // namespace sd_lorvane
