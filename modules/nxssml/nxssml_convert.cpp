/*
 * Turns segment text from UTF-8 into the engine's code page through the mapping converter set up
 * by the SDK, and records for each output byte the UTF-8 offset it came from. Empty text and code
 * pages whose engines read UTF-8 come back unchanged with an identity map. A missing converter or
 * a failed conversion also comes back unchanged, but with as_utf8 set so the caller can warn.
 */
#include "nxssml_convert.h"

#include "nxssml_settings.h"

namespace nxssml {
namespace {

constexpr int kUtf8CodePage = 65001;
constexpr int kQwCodePage = 30000;

Converted Unchanged(std::string_view utf8, bool asked_for_other) {
  Converted out;
  out.bytes.assign(utf8);
  out.source_of.resize(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) out.source_of[i] = static_cast<int>(i);
  out.as_utf8 = asked_for_other;
  return out;
}

}  // namespace

// A code page of zero or below counts as UTF-8 too.
bool ReadsUtf8(int code_page) { return code_page <= 0 || code_page == kUtf8CodePage || code_page == kQwCodePage; }

Converted ConvertText(std::string_view utf8, int code_page) {
  if (utf8.empty() || ReadsUtf8(code_page)) return Unchanged(utf8, false);
  const Converter converter = CurrentConverter();
  if (converter.utf8tomcs4sync == nullptr) return Unchanged(utf8, true);
  // A code page never needs more bytes than UTF-8 for the same text; the
  // slack covers converters that write a terminator.
  const std::size_t room = utf8.size() * 4 + 10;
  std::string out(room, '\0');
  std::vector<int> map(room, 0);
  const int n = converter.utf8tomcs4sync(code_page, utf8.data(), static_cast<int>(utf8.size()), out.data(), map.data());
  // A count of zero or less, or more than the buffers hold, is taken as a failed conversion.
  if (n <= 0 || static_cast<std::size_t>(n) > room) return Unchanged(utf8, true);
  Converted converted;
  converted.bytes.assign(out.data(), static_cast<std::size_t>(n));
  converted.source_of.assign(map.begin(), map.begin() + n);
  for (int& source : converted.source_of) {
    // Offsets outside [0, input size] are moved to the input's end; with 5 input bytes, a map
    // entry of -1 becomes 5.
    if (source < 0 || static_cast<std::size_t>(source) > utf8.size()) source = static_cast<int>(utf8.size());
  }
  return converted;
}

}  // namespace nxssml
