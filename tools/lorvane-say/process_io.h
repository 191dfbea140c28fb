// What the host needs of its own process that each system does its own way:
// standard output as a byte stream for audio, and a default for a variable
// of its environment. One definition per system (process_io_posix.cpp,
// process_io_win32.cpp).
#pragma once

#include <cstddef>

namespace say {

// Makes standard output carry bytes unchanged (no line-end translation) and
// lets a reader that leaves early (| head) end the writes, not the program.
void PrepareAudioOutput();

// Writes all of `bytes` to standard output; false once the reader is gone
// or the write fails.
bool WriteAudioOutput(const void* bytes, std::size_t count);

// Moves standard output back to its start, where it is a file; false for a
// pipe, a terminal or a failed move.
bool RewindAudioOutput();

// Sets the environment variable `name` to `value` unless it is set already.
void SetEnvironmentDefault(const char* name, const char* value);

}  // namespace say
