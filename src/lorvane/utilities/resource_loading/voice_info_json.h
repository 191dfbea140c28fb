// Reading "voice_info.json": the file, and its keys with their defaults.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace resource::voice_loader {

// Parses the description file. Throws std::runtime_error when it is missing
// or cannot be opened, nlohmann::json's parse_error when it is not JSON.
nlohmann::json ReadVoiceInfoJson(const std::string& path);

// A string key, empty when absent. Throws nlohmann::json's type_error when
// the key holds another type or the document is not an object.
std::string ReadString(const nlohmann::json& description, const char* key);

// A number key, 0 when absent. Fractions are cut toward zero. Throws
// type_error for another type and std::out_of_range for a number that does
// not fit an int.
int ReadInt(const nlohmann::json& description, const char* key);

// The optional "effect" key: NXAPI_EFFECT_NONE when absent, else a preset
// number. Throws type_error for another type and std::out_of_range for a
// number that is no preset.
int ReadEffect(const nlohmann::json& description);

}  // namespace resource::voice_loader
