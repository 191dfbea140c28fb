// File-system conventions and well-known folders.
#pragma once

#include <string>

namespace platform {

// What the system's paths are built from: "/" and ".so" on POSIX systems,
// "\\" and ".dll" on Windows.
extern const char kPathSeparator;
extern const char kLibrarySuffix[];

// The user's temporary folder (TMPDIR, else /tmp; on Windows the system's
// choice: TMP, TEMP, the profile), ending with a separator.
std::string TempDir();

// The user's documents folder (XDG_DOCUMENTS_DIR, else $HOME/Documents; on
// Windows the known Documents folder), ending with a separator. Empty when it
// cannot be determined.
std::string DocumentsDir();

// The process's current directory; empty when it cannot be read.
std::string CurrentDirectory();

// True when `path` names an existing file or folder.
bool PathExists(const std::string& path);

// True when `path` exists and the process may write to it.
bool PathIsWritable(const std::string& path);

}  // namespace platform
