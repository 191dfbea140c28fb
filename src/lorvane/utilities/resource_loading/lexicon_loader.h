// Discovery of lexicon files: "<language>.lex" in the plug-in folder's "lex"
// folder.
#pragma once

#include <string>
#include <vector>

#include "utilities/resource_loading/resource.h"

struct LEXICON_INFO;

namespace resource::lexicon_loader {

inline constexpr char kLexiconExtension[] = ".lex";
// Appended to the plug-in folder as text, as the host's layout has it.
inline constexpr char kLexiconFolderSuffix[] = "/lex";

class LexiconResource : public ResourceInfo<LEXICON_INFO*> {
 public:
  ~LexiconResource() override = default;

  std::string language;  // the file's stem, ASCII letters lower-cased
  std::string path;      // full path of the file
};

// The lexicon folder of a plug-in folder: the folder followed by "/lex";
// empty when the plug-in folder is (unknown, so) empty.
std::string LexiconDirectoryIn(const std::string& plugin_directory);

// The lexicon folder of this plug-in; empty when its folder is unknown.
std::string GetLexiconDirectory();

// Every lexicon in the lexicon folder.
std::vector<LexiconResource> GetAllLexicons();

// Every "*.lex" regular file in `directory` (extension case-sensitive), in
// file-name order; an empty or missing folder gives an empty list and a
// warning.
std::vector<LexiconResource> GetLexiconsIn(const std::string& directory);

}  // namespace resource::lexicon_loader
