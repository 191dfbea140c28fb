// The voices the module offers and which of them a message asks for.
#pragma once

#include <string>
#include <vector>

#include "attribute_map.h"
#include "message_settings.h"

namespace sd_lorvane {

struct Voice {
  std::string name;      // what the plug-in's ChangeVoice takes
  std::string language;  // as speech-dispatcher lists it: "en-US", else the short code
  EngineRange pitch;
  EngineRange speed;
  EngineRange volume;

  const EngineRange& RangeOf(Attribute attribute) const;
};

// The voice named `name`, or null.
const Voice* FindVoiceByName(const std::vector<Voice>& voices, const std::string& name);

// The first voice for a language tag ("en", "en-GB", "pt_BR"): an exact
// match of the whole tag first, then the first voice of its primary
// language; null when none speaks it.
const Voice* FindVoiceByLanguage(const std::vector<Voice>& voices, const std::string& language);

// The voice a message asks for: the synthesis voice by name, else the
// current voice when it speaks the language asked for, else the first voice
// of that language, else the current one.
const Voice* ChooseVoice(const std::vector<Voice>& voices, const MessageSettings& settings, const Voice* current);

}  // namespace sd_lorvane
