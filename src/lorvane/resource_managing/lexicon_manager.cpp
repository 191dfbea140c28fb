/*
 * Registers discovered lexicons under their language and answers voice lookups through a
 * normalized key. Initialize resolves the plug-in lexicon folder and hands it to InitializeFrom.
 * When a language is already registered, its first entry stays.
 */
#include "resource_managing/lexicon_manager.h"

using resource::lexicon_loader::LexiconResource;

std::string LexiconManager::NormalizeLanguage(const std::string& language) {
  // For example, "EN-us Female" is cut to "EN-us" and lower-cased to "en-us". With no space, find
  // returns npos and substr keeps the whole text.
  std::string key = language.substr(0, language.find(' '));
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

LexiconResource LexiconManager::GetResourceByKey(const std::string& language) const {
  return Lookup(NormalizeLanguage(language));
}

void LexiconManager::Initialize() {
  LV_DEBUG("LexiconManager::Initialize");
  InitializeFrom(resource::lexicon_loader::GetLexiconDirectory());
}

void LexiconManager::InitializeFrom(const std::string& lexicon_directory) {
  for (const LexiconResource& lexicon : resource::lexicon_loader::GetLexiconsIn(lexicon_directory)) {
    LV_TRACE("LexiconManager::Initialize adding lexicon language '{}'", lexicon.language);
    Insert(lexicon.language, lexicon);
  }
  LV_INFO("LexiconManager::Initialize loaded {} languages", resources_.size());
}
