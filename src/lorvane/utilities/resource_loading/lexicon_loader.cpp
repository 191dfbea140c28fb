// Finding the lexicon files.
#include "utilities/resource_loading/lexicon_loader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "log/log.h"

namespace resource::lexicon_loader {

namespace fs = std::filesystem;

namespace {

std::string AsciiLowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsLexiconFile(const fs::directory_entry& entry) {
  std::error_code unreadable;
  return entry.is_regular_file(unreadable) && entry.path().extension().string() == kLexiconExtension;
}

}  // namespace

// Without the plug-in folder the path would be "/lex" at the root of the
// file system, which is nobody's lexicon folder: there is none then.
std::string LexiconDirectoryIn(const std::string& plugin_directory) {
  return plugin_directory.empty() ? std::string() : plugin_directory + kLexiconFolderSuffix;
}

std::string GetLexiconDirectory() { return LexiconDirectoryIn(GetDllLocation()); }

std::vector<LexiconResource> GetAllLexicons() { return GetLexiconsIn(GetLexiconDirectory()); }

std::vector<LexiconResource> GetLexiconsIn(const std::string& directory) {
  if (directory.empty()) {
    LV_WARN("SpeechEngine::GetAllLexicons: lexicons skipped, the plug-in folder is unknown");
    return {};
  }
  if (!fs::is_directory(directory)) {
    LV_WARN("SpeechEngine::GetAllLexicons: lex directory not found: {}", directory);
    return {};
  }
  std::vector<LexiconResource> lexicons;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (!IsLexiconFile(entry)) continue;
    LexiconResource lexicon;
    lexicon.language = AsciiLowerCase(entry.path().stem().string());
    lexicon.path = entry.path().string();
    lexicons.push_back(std::move(lexicon));
  }
  // In file-name order, so that of two files naming one language the same
  // one wins everywhere.
  std::sort(lexicons.begin(), lexicons.end(),
            [](const LexiconResource& a, const LexiconResource& b) { return a.path < b.path; });
  LV_INFO("SpeechEngine::GetAllLexicons loaded {} lexicon(s)", lexicons.size());
  return lexicons;
}

}  // namespace resource::lexicon_loader
