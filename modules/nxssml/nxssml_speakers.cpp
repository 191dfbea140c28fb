/*
 * Keeps a registry of voices under one mutex, filled from the SDK's engine records and searched
 * either by name or by language and gender. Each Speaker is copied out of the record's fixed-size
 * fields, and every lookup returns a copy. Names, types, languages and genders are compared
 * without regard to ASCII case.
 */
#include "nxssml_speakers.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace nxssml {
namespace {

std::mutex g_speakersLock;
std::vector<Speaker> g_speakers;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Reading stops at the first NUL or at the field's size, so a field filled to the end with no
// terminator is not read past.
std::string Field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

// "de", "de-DE" and "ger" all name the language of a voice "de-de"/"ger".
bool SpeaksLanguage(const Speaker& speaker, std::string_view language) {
  // An empty language matches every voice.
  if (language.empty()) return true;
  if (SameText(speaker.iso, language) || SameText(speaker.lang, language)) return true;
  // For example, with a voice whose iso is "de-de", the language "de" has no exact match. Its
  // primary part "de" equals the voice's own, and it has no "-", so it matches. "de-AT" does not,
  // because a regional tag must match iso or lang whole.
  const std::string_view primary = language.substr(0, language.find('-'));
  const std::string_view own = std::string_view(speaker.iso).substr(0, speaker.iso.find('-'));
  return language.find('-') == std::string_view::npos && SameText(own, primary);
}

}  // namespace

void RegisterSpeaker(const ENGINE_INFO& record, const char* type, const char* lang, const char* version) {
  Speaker speaker;
  speaker.name = Field(record.szSpeaker, sizeof record.szSpeaker);
  speaker.type = type != nullptr ? type : Field(record.szType, sizeof record.szType);
  speaker.lang = lang != nullptr ? lang : Field(record.szLang, sizeof record.szLang);
  speaker.version = version != nullptr ? version : Field(record.szVersion, sizeof record.szVersion);
  speaker.iso = Field(record.szISOCode, sizeof record.szISOCode);
  speaker.gender = Field(record.szGender, sizeof record.szGender);
  speaker.id = record.nSpeakerID;
  speaker.loaded = record.bLoaded != NXAPI_ENGINE_NOT_LOADED;
  std::lock_guard<std::mutex> hold(g_speakersLock);
  for (Speaker& known : g_speakers) {
    // A voice with the same name and type is replaced whole, including its loaded flag. Otherwise
    // it is appended, so registration order decides which voice the finders return first.
    if (SameText(known.name, speaker.name) && SameText(known.type, speaker.type)) {
      known = speaker;
      return;
    }
  }
  g_speakers.push_back(speaker);
}

void SetSpeakerLoaded(std::string_view name, std::string_view type, bool loaded) {
  std::lock_guard<std::mutex> hold(g_speakersLock);
  for (Speaker& known : g_speakers) {
    // An empty type updates every voice of that name.
    if (SameText(known.name, name) && (type.empty() || SameText(known.type, type))) known.loaded = loaded;
  }
}

std::optional<Speaker> FindSpeakerByName(std::string_view name) {
  std::lock_guard<std::mutex> hold(g_speakersLock);
  for (const Speaker& known : g_speakers) {
    if (SameText(known.name, name)) return known;
  }
  return std::nullopt;
}

std::optional<Speaker> FindSpeakerBy(std::string_view language, std::string_view gender) {
  std::lock_guard<std::mutex> hold(g_speakersLock);
  std::optional<Speaker> found;
  for (const Speaker& known : g_speakers) {
    if (!SpeaksLanguage(known, language) || (!gender.empty() && !SameText(known.gender, gender))) continue;
    // The first loaded match is returned at once; otherwise the earliest unloaded match is kept as
    // the fallback.
    if (known.loaded) return known;
    if (!found) found = known;
  }
  return found;
}

void ClearSpeakers() {
  std::lock_guard<std::mutex> hold(g_speakersLock);
  g_speakers.clear();
}

}  // namespace nxssml
