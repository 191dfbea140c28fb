// The values file of a settings-store key: a malformed file must be refused
// whole, and a file that parses must come back the same once written out.
#include <string>

#include "fuzz_support.h"
#include "platform/posix/settings_file.h"

namespace {

using lorvane::fuzz::Require;

bool SameValues(const platform::SettingsValues& a, const platform::SettingsValues& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].data != b[i].data) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::SettingsValues marker{{"marker", 4, {1, 2, 3, 4}}};
  platform::SettingsValues values = marker;
  if (!platform::ParseSettingsText(text, &values)) {
    Require(SameValues(values, marker), "a malformed file changes nothing");
    return 0;
  }
  const std::string written = platform::FormatSettingsText(values);
  platform::SettingsValues again;
  Require(platform::ParseSettingsText(written, &again), "what is written parses");
  Require(SameValues(values, again), "values come back as written");
  Require(platform::FormatSettingsText(again) == written, "writing is stable");
  return 0;
}
