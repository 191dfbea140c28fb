/*
 * Reads the voice description of a data root into an EspeakVoiceConfig. espeak_config_load resets
 * the output and checks the directory, then hands each trimmed line that is neither blank nor a
 * comment to ApplyLine, which splits it at the first '=' and stores voice or speaker, a repeated
 * key overwriting the earlier value. The first bad line fails the whole load. Afterwards a missing
 * voice is an error and a missing speaker takes the voice's value.
 */
#include "espeak_config.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "espeak_engine.h"

namespace {

constexpr char kDescriptionFile[] = "espeak.ini";
// Long enough for any voice name espeak-ng has; a longer value is a
// damaged file, not a name.
constexpr size_t kMaxValueBytes = 256;

// Strips blanks, tabs, CR and LF from both ends, so " en-us\r" becomes "en-us"; an empty or
// all-blank text gives an empty view.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// One "key=value" line into config; false when it is malformed or unknown.
bool ApplyLine(std::string_view line, EspeakVoiceConfig* config) {
  // Splits at the first '=' only, so the value may itself hold '=': "voice = a=b" gives key
  // "voice" and value "a=b".
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view key = Trim(line.substr(0, equals));
  const std::string_view value = Trim(line.substr(equals + 1));
  // An empty value is refused here, so "speaker=" fails the load instead of falling back to the
  // voice.
  if (value.empty() || value.size() > kMaxValueBytes) return false;
  if (key == "voice") {
    config->voice.assign(value);
  } else if (key == "speaker") {
    config->speaker.assign(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int espeak_config_load(const char* dataRoot, EspeakVoiceConfig* config) {
  *config = EspeakVoiceConfig{};
  std::error_code error;
  // The error_code overload turns a filesystem failure into "not a directory" instead of throwing.
  if (dataRoot == nullptr || !std::filesystem::is_directory(dataRoot, error)) return ESPEAK_LOAD_ERR_DATA_ROOT;
  std::ifstream file(std::filesystem::path(dataRoot) / kDescriptionFile);
  if (!file) return ESPEAK_LOAD_ERR_DESCRIPTION;
  std::string line;
  while (std::getline(file, line)) {
    const std::string_view content = Trim(line);
    if (content.empty() || content[0] == '#' || content[0] == ';') continue;
    if (!ApplyLine(content, config)) return ESPEAK_LOAD_ERR_DESCRIPTION;
  }
  if (config->voice.empty()) return ESPEAK_LOAD_ERR_DESCRIPTION;
  // e.g. "voice=en-us" alone gives speaker "en-us".
  if (config->speaker.empty()) config->speaker = config->voice;
  return ESPEAK_LOAD_OK;
}
