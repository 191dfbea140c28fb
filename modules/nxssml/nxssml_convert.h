// Segment text into the engine's code page, through the converter entry
// points the SDK handed over, keeping where every output byte came from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nxssml {

struct Converted {
  std::string bytes;
  std::vector<int> source_of;  // per output byte: its offset in the UTF-8 input
  bool as_utf8 = false;        // left as UTF-8 although a code page was asked for
};

// Engines of these code pages read UTF-8 (65001 itself, 30000 the qw family).
bool ReadsUtf8(int code_page);

Converted ConvertText(std::string_view utf8, int code_page);

}  // namespace nxssml
