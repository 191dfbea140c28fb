// The registry of lexicons, keyed by language: a lower-cased file stem.
#pragma once

#include <string>

#include "resource_managing/resource_manager.h"
#include "utilities/resource_loading/lexicon_loader.h"

class LexiconManager : public ResourceManager<resource::lexicon_loader::LexiconResource> {
 public:
  // Looks up a voice's language: cut at the first space, ASCII lower-cased.
  resource::lexicon_loader::LexiconResource GetResourceByKey(const std::string& language) const override;

  // Discovers the lexicons of the plug-in folder and adds the new languages.
  void Initialize();

  // The same over another lexicon folder.
  void InitializeFrom(const std::string& lexicon_directory);

  // The key a language text is looked up under.
  static std::string NormalizeLanguage(const std::string& language);
};
