// File-system conventions and well-known folders.
#pragma once

#include <string>

namespace platform {

// What the system's paths are built from: "/" and ".so" here.
extern const char kPathSeparator;
extern const char kLibrarySuffix[];

// The user's temporary folder (TMPDIR, else /tmp), ending with a separator.
std::string TempDir();

// The user's documents folder (XDG_DOCUMENTS_DIR, else $HOME/Documents),
// ending with a separator. Empty when neither can be determined.
std::string DocumentsDir();

// The process's current directory; empty when it cannot be read.
std::string CurrentDirectory();

// True when `path` names an existing file or folder.
bool PathExists(const std::string& path);

// True when `path` exists and the process may write to it.
bool PathIsWritable(const std::string& path);

}  // namespace platform
