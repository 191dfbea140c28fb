// The SDK's own small SSML readers: the mark scanner that fills a request's
// mark table from the caller's text, and the effect number of an SSML
// voice name ("<speaker>_effect<N>").
//
// Input: one byte (bit 0: SSML text), then the text.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "handle/nxapi_handle_engine.h"
#include "nxapi/nxapi.h"
#include "timing/nxapi_marks.h"

namespace {

using lorvane::fuzz::Require;

// Only the text's characters are lowered, so `prefix` must be written in lower case; a text
// shorter than the prefix never matches.
bool StartsWithCaseless(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Calls the scanner twice: first with no table, to get the count, then with a table of exactly
// that many entries. Every entry must then hold its own table index, an offset inside the text
// that rises strictly from one entry to the next, a name terminated within its field and zero
// sample offsets.
void CheckMarks(const std::string& text, bool ssml) {
  const int length = static_cast<int>(text.size());
  // Exactly as long as the text, so that a read past its length is seen.
  const std::vector<char> exact(text.begin(), text.end());
  const int count = nxapi_scan_marks(exact.data(), length, ssml, nullptr);
  Require(count >= 0, "the mark count is never negative");
  if (count == 0) return;
  std::vector<MARK_ENTRY> entries(static_cast<std::size_t>(count));
  Require(nxapi_scan_marks(exact.data(), length, ssml, entries.data()) == count,
          "the count and the filled table agree");
  int previous = -1;
  for (int i = 0; i < count; ++i) {
    const MARK_ENTRY& entry = entries[static_cast<std::size_t>(i)];
    Require(entry.nIndex == i, "marks carry their running index");
    Require(entry.nTextPos > previous && entry.nTextPos < length, "marks lie in the text, in order");
    previous = entry.nTextPos;
    const std::string_view tag = std::string_view(text).substr(static_cast<std::size_t>(entry.nTextPos));
    // The nxml form counts in any text, the plain mark tag only in SSML text.
    Require(StartsWithCaseless(tag, "<nxml_mark") || (ssml && StartsWithCaseless(tag, "<mark")),
            "a mark's offset is its tag's '<'");
    Require(std::memchr(entry.szName, '\0', sizeof entry.szName) != nullptr, "a mark's name is terminated");
    Require(entry.nStreamOffset == 0 && entry.nBufferOffset == 0, "a scanned mark has no sample position yet");
  }
}

void CheckEffectName(const std::string& name) {
  const int effect = NXAPI_GetEffectIDFromSSMLName(name.c_str());
  const std::size_t marker = name.find("_effect");
  // Only a name that lacks the marker is held to the -1 result; any other result is left
  // unchecked.
  if (marker == std::string::npos) Require(effect == -1, "a name without _effect names no effect");
  char speaker[NXAPI_SPEAKER_SIZE];
  nxapi_speaker_of_ssml_name(name.c_str(), speaker);
  const std::size_t kept = std::strlen(speaker);
  Require(kept < sizeof speaker && name.compare(0, kept, speaker) == 0, "the speaker is a bounded prefix of the name");
  // For example "anna_effect3" keeps "anna", and a name with no marker that is longer than the
  // field keeps its first NXAPI_SPEAKER_SIZE - 1 characters.
  Require(kept == std::min(marker == std::string::npos ? name.size() : marker, sizeof speaker - 1),
          "the speaker is the text before _effect, cut to its field");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvane::fuzz::Input input(data, size);
  const bool ssml = (input.Byte() & 1) != 0;
  const std::string text(input.Rest());
  CheckMarks(text, ssml);
  // The same text also serves as a voice name; passing c_str cuts it at its first zero byte, so
  // the name check sees only what comes before that byte.
  CheckEffectName(text.c_str());
  return 0;
}
