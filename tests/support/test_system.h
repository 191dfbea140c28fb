// The few system services tests need beyond the platform layer: environment
// variables, fresh folders, the running program and its process, each
// system's in its own folder (posix/test_system.cpp, win32/test_system.cpp).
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

// True when this process holds the file at `path` open: one of its
// descriptors names it here; on Windows the file cannot be opened for
// exclusive use, which for a file in a test's own folder only this process
// can cause.
bool FileIsOpen(const std::filesystem::path& path);

// Makes `link` show the folder `target`: a symbolic link here, a copy on
// Windows, where making links takes a privilege a test run may lack.
void MirrorFolder(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace lorvane::test
