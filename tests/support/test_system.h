// The few system services tests need beyond the platform layer: environment
// variables, fresh folders, the running program and its process. One source
// file per system implements them (test_system_posix.cpp, _win32.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace lorvane::test {

// Sets `name` to `value` for the whole process; throws std::system_error
// when the system refuses. Windows keeps no empty variables: there an empty
// value removes the variable.
void SetEnvVar(const char* name, const std::string& value);

// Removes `name` from the process's environment; nothing when it is unset.
void UnsetEnvVar(const char* name);

// A new empty folder under the system's temporary directory, named `prefix`
// and a unique ending, that only the user may enter where the system has
// such modes. Throws std::system_error when none can be made.
std::filesystem::path MakeTempFolder(const std::string& prefix);

// The full path of the running program; throws when it cannot be read.
std::filesystem::path ExecutablePath();

// The running process's id, for names no other process picks.
unsigned long CurrentProcessId();

// True when the library at `path` is mapped in this process, without loading
// it or counting one more reference.
bool LibraryIsLoaded(const std::filesystem::path& path);

}  // namespace lorvane::test
