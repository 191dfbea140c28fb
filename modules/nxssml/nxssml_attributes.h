// Attribute values of SSML elements; each reader returns false for a value
// it cannot read, which the element reports.
#pragma once

#include <string_view>

namespace nxssml {

// "500ms", "1.5s" (SSML time designations) into milliseconds.
bool ReadTime(std::string_view value, int* milliseconds);

// A break strength ("none" .. "x-strong") into milliseconds of pause.
bool ReadStrength(std::string_view value, int* milliseconds);

// A prosody volume into a percentage of the normal volume: the names
// "silent" .. "x-loud", "+6dB"/"-6dB", "+10%"/"-10%" relative, "80%" or a
// plain number absolute; "default" gives -1 (the engine's volume).
bool ReadVolume(std::string_view value, int* percent);

// A voice gender: "male" -> "M", "female" -> "F", "neutral" -> "".
bool ReadGender(std::string_view value, const char** code);

}  // namespace nxssml
