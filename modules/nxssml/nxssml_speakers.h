// The voices the SDK registered (px_ssml_ft_init_speaker and
// px_ssml_ft_update_speaker), copied so that nothing points into the SDK's
// engine records, which the SDK may free at any time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nxapi/nxapi_engine.h"

namespace nxssml {

struct Speaker {
  std::string name;  // lower case, as the SDK lists it
  std::string type;
  std::string lang;
  std::string iso;
  std::string gender;
  std::string version;
  int id = 0;
  bool loaded = false;
};

// Adds or refreshes the voice of `record` (by name and type).
void RegisterSpeaker(const ENGINE_INFO& record, const char* type, const char* lang, const char* version);

// Records whether the voice is loaded; an unknown voice is ignored.
void SetSpeakerLoaded(std::string_view name, std::string_view type, bool loaded);

// The first registered voice of that name (case-insensitive).
std::optional<Speaker> FindSpeakerByName(std::string_view name);

// The first registered voice whose language (ISO code, its language part,
// or three-letter code) and gender fit; empty criteria match any voice.
// A loaded voice is preferred.
std::optional<Speaker> FindSpeakerBy(std::string_view language, std::string_view gender);

// Forgets every voice (px_ssml_ft_exit).
void ClearSpeakers();

}  // namespace nxssml
