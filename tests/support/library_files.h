// The file names of the libraries tests install and load, as this system
// spells them: one place instead of a suffix in every test.
#pragma once

#include <initializer_list>
#include <string>

#include "lorvane_test_paths.h"
#include "platform/paths.h"

namespace lorvane::test {

// `stem` with the system's library suffix: "libnxconv" is LibraryFile("libnxconv")
// here and "libnxconv.dll" on Windows.
inline std::string LibraryFile(const std::string& stem) { return stem + platform::kLibrarySuffix; }

// The plug-in's file name as the build names it (LibraryFile("libKSN_Lorvane"),
// "KSN_Lorvane.dll"), in the plug-in folder of any stage.
inline std::string PluginFile() { return LORVANE_PLUGIN_FILE_NAME; }

// `parts` joined as the SDK joins paths: the system's separator between two
// parts, none added after a part that already ends with one.
inline std::string JoinPath(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    const bool separated = joined.empty() || joined.back() == '/' || joined.back() == platform::kPathSeparator;
    if (!separated) joined += platform::kPathSeparator;
    joined += part;
  }
  return joined;
}

}  // namespace lorvane::test
