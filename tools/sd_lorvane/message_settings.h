// The settings speech-dispatcher sends with SET before each message, as
// the module keeps them.
#pragma once

#include <string>
#include <string_view>

namespace sd_lorvane {

struct MessageSettings {
  int rate = 0;
  int pitch = 0;
  int pitch_range = 0;
  int volume = 100;
  std::string punctuation_mode = "none";  // none, some, most, all
  std::string spelling_mode = "off";      // on, off
  std::string cap_let_recogn = "none";    // none, spell, icon
  std::string voice_type = "male1";       // male1 ... child_female, no_voice
  std::string language;                   // empty for NULL
  std::string synthesis_voice;            // empty for NULL
};

// Applies one "key=value" of a SET block; false for an unknown key or a
// value the key does not take, leaving the settings as they were. Named
// values are taken in any case.
bool ApplySetting(MessageSettings* settings, std::string_view key, std::string_view value);

}  // namespace sd_lorvane
