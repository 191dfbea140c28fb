/*
 * Picks the plug-in voice for a message, by name first and then by language, with tags compared in
 * the form NormalizedTag gives them. ChooseVoice keeps the current voice whenever it still fits,
 * so the voice changes only when the settings call for it.
 */
#include "voice_choice.h"

#include <algorithm>
#include <cctype>

namespace sd_lorvane {

namespace {

// Language tags compare without case, "_" and "-" alike.
std::string NormalizedTag(const std::string& tag) {
  // "en_US" and "EN-us" both become "en-us".
  std::string normalized = tag;
  for (char& c : normalized) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::replace(normalized.begin(), normalized.end(), '_', '-');
  return normalized;
}

std::string PrimaryLanguage(const std::string& normalized_tag) {
  return normalized_tag.substr(0, normalized_tag.find('-'));
}

bool SpeaksLanguage(const Voice& voice, const std::string& language) {
  const std::string have = NormalizedTag(voice.language);
  const std::string want = NormalizedTag(language);
  // Exact or same primary language: a voice tagged "en-GB" speaks "en_US"; an empty voice tag
  // matches no non-empty one.
  return have == want || PrimaryLanguage(have) == PrimaryLanguage(want);
}

}  // namespace

const EngineRange& Voice::RangeOf(Attribute attribute) const {
  switch (attribute) {
    case Attribute::kPitch:
      return pitch;
    case Attribute::kSpeed:
      return speed;
    case Attribute::kVolume:
      return volume;
  }
  return speed;
}

const Voice* FindVoiceByName(const std::vector<Voice>& voices, const std::string& name) {
  const auto found = std::find_if(voices.begin(), voices.end(), [&](const Voice& v) { return v.name == name; });
  return found != voices.end() ? &*found : nullptr;
}

const Voice* FindVoiceByLanguage(const std::vector<Voice>& voices, const std::string& language) {
  const std::string wanted = NormalizedTag(language);
  if (wanted.empty()) return nullptr;
  // An exact match anywhere beats an earlier voice of the same primary language; each pass takes
  // the first in list order.
  for (const Voice& voice : voices) {
    if (NormalizedTag(voice.language) == wanted) return &voice;
  }
  for (const Voice& voice : voices) {
    if (SpeaksLanguage(voice, language)) return &voice;
  }
  return nullptr;
}

const Voice* ChooseVoice(const std::vector<Voice>& voices, const MessageSettings& settings, const Voice* current) {
  if (!settings.synthesis_voice.empty()) {
    // A name not among the voices falls through to the language.
    if (const Voice* named = FindVoiceByName(voices, settings.synthesis_voice)) return named;
  }
  if (settings.language.empty()) return current;
  // The current voice, possibly null, is kept when it fits or when no other voice does.
  if (current != nullptr && SpeaksLanguage(*current, settings.language)) return current;
  if (const Voice* speaker = FindVoiceByLanguage(voices, settings.language)) return speaker;
  return current;
}

}  // namespace sd_lorvane
