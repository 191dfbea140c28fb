// The SSML of a message, made ready for the plug-in.
//
// speech-dispatcher names its index marks ("__spd_12", or whatever a client
// chose); the plug-in reports a mark by the number its name starts with. So
// each <mark name="..."/> gets a number of ours before the text is spoken,
// and the number is turned back into the name when the plug-in reaches it.
//
// The text around the tags is kept as it is, except what would break the
// document the plug-in parses: a "&" that starts no entity becomes "&amp;",
// a "<" that starts no tag becomes "&lt;". A text without a <speak> root is
// wrapped in one, so that tags in it stay tags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sd_lorvane {

struct NumberedSsml {
  std::string ssml;                     // what the plug-in speaks
  std::vector<std::string> mark_names;  // mark_names[i] is numbered first_number + i
};

// Numbers the marks of `ssml` from `first_number` on, in document order.
NumberedSsml NumberMarks(std::string_view ssml, int first_number);

// Plain text as SSML character data ("&", "<", ">" escaped).
std::string EscapeText(std::string_view text);

// A mark name as one protocol line: line ends and other control characters
// would cut the event short, so they become blanks.
std::string ProtocolSafeName(std::string_view name);

}  // namespace sd_lorvane

namespace sd_lorvane {

// What speech-dispatcher asks to be spoken.
enum class MessageKind { kText, kChar, kKey, kSoundIcon };

// The SSML the plug-in speaks for a message: a text with its marks
// numbered; a character, a key name ("shift_a") or a sound icon's name
// spoken as plain words.
NumberedSsml MessageSsml(MessageKind kind, std::string_view data, int first_number);

}  // namespace sd_lorvane
