/*
 * Reads a data root's tone.ini into a ToneConfig. Load checks that the root is a directory and
 * builds the file's path, adding a separator only when the root lacks one. A missing file means
 * the defaults; otherwise the content goes to parse. Parse starts from the defaults, splits the
 * content at LF, and passes each line to ParseLine, which trims it, skips comment lines, and
 * splits it at the first '='. ApplySetting then matches the key and range-checks the value. The
 * first bad line stops parsing with TONE_LOAD_ERR_INI, and settings from the lines before it stay
 * in config.
 */
#include "tone_config.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "module_path.h"
#include "tone_engine.h"

namespace {

// tone.ini is a handful of lines; anything larger is not ours.
constexpr long kMaxIniBytes = 64 * 1024;
constexpr size_t kMaxPathBytes = 4096;

// LF is not listed because lines are split at it; CR is, so a file with CRLF line ends parses the
// same.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// [begin, end) without the blanks around it.
void Trim(const char** begin, const char** end) {
  while (*begin < *end && IsBlank(**begin)) ++*begin;
  while (*end > *begin && IsBlank((*end)[-1])) --*end;
}

bool Equals(const char* begin, const char* end, const char* word) {
  const size_t length = static_cast<size_t>(end - begin);
  return std::strlen(word) == length && std::memcmp(begin, word, length) == 0;
}

// A decimal integer filling [begin, end) exactly, within [low, high].
bool ParseNumber(const char* begin, const char* end, int64_t low, int64_t high, int32_t* out) {
  // Any number within an int64 range fits in 32 bytes; a longer value is refused outright. The
  // copy supplies the terminator that strtoll needs.
  char digits[32];
  const size_t length = static_cast<size_t>(end - begin);
  if (length == 0 || length >= sizeof digits) return false;
  std::memcpy(digits, begin, length);
  digits[length] = '\0';
  char* stop = nullptr;
  errno = 0;
  const long long value = std::strtoll(digits, &stop, 10);
  // The check on *stop refuses trailing text such as "12x". strtoll itself still accepts a leading
  // '+'.
  if (errno != 0 || *stop != '\0' || value < low || value > high) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

bool ApplySetting(const char* key, const char* keyEnd, const char* value, const char* valueEnd,
                  ToneConfig* config) {
  int32_t number = 0;
  if (Equals(key, keyEnd, "rate")) {
    if (!ParseNumber(value, valueEnd, 1, INT32_MAX, &number)) return false;
    // The value must be one of the listed rates: 22050 passes, 22000 fails the load.
    if (!tone_config_is_supported_rate(number)) return false;
    config->rate = number;
    return true;
  }
  if (Equals(key, keyEnd, "load_result")) {
    return ParseNumber(value, valueEnd, INT16_MIN, INT16_MAX, &config->loadResult);
  }
  if (Equals(key, keyEnd, "frame_result")) {
    // The flag marks that the key appeared, and it is set before the value is parsed.
    config->hasFrameResult = 1;
    return ParseNumber(value, valueEnd, INT32_MIN, INT32_MAX, &config->frameResult);
  }
  if (Equals(key, keyEnd, "frame_at")) {
    return ParseNumber(value, valueEnd, 1, INT32_MAX, &config->frameAt);
  }
  if (Equals(key, keyEnd, "info_result")) {
    config->hasInfoResult = 1;
    // Zero is refused, so a given info_result is always a non-zero result.
    return ParseNumber(value, valueEnd, INT32_MIN, INT32_MAX, &config->infoResult) &&
           config->infoResult != 0;
  }
  if (Equals(key, keyEnd, "db_info")) {
    return ParseNumber(value, valueEnd, INT32_MIN, INT32_MAX, &config->dbInfo);
  }
  if (Equals(key, keyEnd, "emphasis")) {
    return ParseNumber(value, valueEnd, 0, 1, &config->emphasis);
  }
  // An unknown key fails the whole file.
  return false;
}

bool ParseLine(const char* begin, const char* end, ToneConfig* config) {
  Trim(&begin, &end);
  // A comment marker counts only at the start of the trimmed line. "rate=8000 # x" keeps "8000 #
  // x" as its value, which then fails to parse.
  if (begin == end || *begin == '#' || *begin == ';') return true;
  // The split is at the first '=', so "a=b=c" has the key "a" and the value "b=c".
  const char* equals = static_cast<const char*>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
  if (equals == nullptr) return false;
  const char* keyEnd = equals;
  const char* value = equals + 1;
  const char* key = begin;
  Trim(&key, &keyEnd);
  Trim(&value, &end);
  return ApplySetting(key, keyEnd, value, end, config);
}

// std::filesystem rather than stat: the Windows runtime's stat refuses a
// folder named with a trailing separator, as the SDK names data roots.
bool IsDirectory(const char* path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// Reads a whole small file; false when it cannot be read or is too large.
bool ReadSmallFile(const char* path, char** content, long* length) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  // As with the text reader, one byte past the limit is read to detect an oversized file. No
  // terminator is added, because parse works from the length.
  char* buffer = static_cast<char*>(std::malloc(kMaxIniBytes + 1));
  const size_t read = buffer != nullptr ? std::fread(buffer, 1, kMaxIniBytes + 1, file) : 0;
  const bool failed = buffer == nullptr || std::ferror(file) != 0 || read > static_cast<size_t>(kMaxIniBytes);
  std::fclose(file);
  if (failed) {
    std::free(buffer);
    return false;
  }
  *content = buffer;
  *length = static_cast<long>(read);
  return true;
}

}  // namespace

ToneConfig tone_config_defaults(void) {
  ToneConfig config{};
  config.rate = TONE_DEFAULT_RATE;
  // The failing frame call defaults to the first one.
  config.frameAt = 1;
  return config;
}

int tone_config_is_supported_rate(int64_t rate) {
  static const int64_t kRates[] = {8000, 11025, 16000, 22050, 44100, 48000};
  for (int64_t supported : kRates) {
    if (rate == supported) return 1;
  }
  return 0;
}

int tone_config_parse(const char* content, int64_t length, ToneConfig* config) {
  *config = tone_config_defaults();
  const char* cursor = content;
  const char* end = content + length;
  while (cursor < end) {
    // A last line with no LF runs to end. Stepping past it leaves cursor beyond end, which ends
    // the loop.
    const char* lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
    if (lineEnd == nullptr) lineEnd = end;
    if (!ParseLine(cursor, lineEnd, config)) return TONE_LOAD_ERR_INI;
    cursor = lineEnd + 1;
  }
  return TONE_LOAD_OK;
}

int tone_config_load(const char* dataRoot, ToneConfig* config) {
  *config = tone_config_defaults();
  if (dataRoot == nullptr || dataRoot[0] == '\0' || !IsDirectory(dataRoot)) {
    return TONE_LOAD_ERR_DATA_ROOT;
  }
  char path[kMaxPathBytes];
  const size_t rootLength = std::strlen(dataRoot);
  // The empty-root check above guarantees rootLength is at least 1. "voices" and "voices/" both
  // give "voices/tone.ini".
  const char* separator = module_is_path_separator(dataRoot[rootLength - 1]) ? "" : "/";
  const int written = std::snprintf(path, sizeof path, "%s%stone.ini", dataRoot, separator);
  // A path that would be truncated is reported as a data root failure, not as an ini failure.
  if (written < 0 || static_cast<size_t>(written) >= sizeof path) return TONE_LOAD_ERR_DATA_ROOT;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // status reports errors through error, so a path that cannot be examined counts as missing and
  // gives the defaults.
  if (!std::filesystem::exists(status)) return TONE_LOAD_OK;  // no tone.ini: the defaults
  char* content = nullptr;
  long length = 0;
  // A tone.ini that exists but is not a regular file, such as a directory, is an ini failure.
  if (!std::filesystem::is_regular_file(status) || !ReadSmallFile(path, &content, &length)) return TONE_LOAD_ERR_INI;
  const int result = tone_config_parse(content, length, config);
  std::free(content);
  return result;
}
