/*
 * Reads the module's configuration text line by line, skipping blank lines and lines that start
 * with #. Each other line splits at its first blank or tab into a name, matched ignoring case, and
 * a value, trimmed and then unquoted. Path settings are copied as they stand; the three size
 * settings must be positive whole numbers. A rejected line leaves the earlier value in place, and
 * a later line for the same name overrides an earlier one. Each problem is recorded with its
 * 1-based line number.
 */
#include "module_config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>
#include <string_view>

namespace sd_lorvane {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The value without its quotes; false for an opening quote never closed.
bool Unquoted(std::string_view value, std::string* out) {
  if (value.empty() || value.front() != '"') {
    out->assign(value);
    return true;
  }
  // A lone quote, or one never closed as in "abc, fails; only the two outer quotes are removed, so
  // quotes inside the value stay.
  if (value.size() < 2 || value.back() != '"') return false;
  out->assign(value.substr(1, value.size() - 2));
  return true;
}

template <typename Number>
bool PositiveNumber(const std::string& value, Number* out) {
  Number number{};
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // Zero, negatives and trailing text such as "5000ms" are refused, and from_chars reports a value
  // too big for Number as an error.
  if (error != std::errc() || end != value.data() + value.size() || number <= 0) return false;
  *out = number;
  return true;
}

}  // namespace

void ParseModuleConfig(const std::string& text, ModuleConfig* config, std::vector<std::string>* problems) {
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    // Counted before the skip, so reported numbers match the file's own lines, with comments and
    // blanks included.
    ++number;
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view name = line.substr(0, blank);
    std::string value;
    const auto problem = [&](const std::string& what) {
      problems->push_back("line " + std::to_string(number) + ": " + what);
    };
    if (blank == std::string_view::npos || !Unquoted(Trimmed(line.substr(blank)), &value)) {
      problem("expected a name and a value");
      continue;
    }
    bool taken = true;
    if (SameName(name, "LorvaneAudioDevice")) {
      config->audio_device = value;
    } else if (SameName(name, "LorvanePlugin")) {
      config->plugin_path = value;
    } else if (SameName(name, "LorvaneVoices")) {
      config->voices_dir = value;
    } else if (SameName(name, "LorvaneDataTimeout")) {
      taken = PositiveNumber(value, &config->data_timeout_ms);
    } else if (SameName(name, "LorvaneMaxLine")) {
      taken = PositiveNumber(value, &config->max_line_bytes);
    } else if (SameName(name, "LorvaneMaxMessage")) {
      taken = PositiveNumber(value, &config->max_message_bytes);
    } else {
      problem("unknown setting " + std::string(name));
      continue;
    }
    if (!taken) problem(std::string(name) + " takes a positive number, not " + value);
  }
}

}  // namespace sd_lorvane
