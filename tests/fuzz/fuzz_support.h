// What the fuzz targets share: reading choices off the front of an input,
// a scratch folder for inputs that must be files, modules loaded by path,
// and the check that turns a broken promise into a crash libFuzzer keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lorvane::fuzz {

// Stops the run with `what` when a parser breaks what it promises; libFuzzer
// then saves the input like any other crash.
void Require(bool holds, const char* what);

// The input, consumed from the front: a few bytes of choices, then the text.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next byte, 0 once the input is used up.
  std::uint8_t Byte();
  // The next four bytes as a little-endian number.
  std::uint32_t Word();
  // Everything not consumed yet.
  std::string_view Rest() const;
  // The bytes up to the next `separator` (consumed with it), or the rest.
  std::string_view Until(std::string_view separator);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// A folder of this process, removed at exit: on /dev/shm when it exists, so
// that the file parsers cost no disk writes.
const std::filesystem::path& ScratchFolder();

// Replaces `path` with `bytes`; aborts when it cannot.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// A module of the build tree loaded as the SDK loads it; aborts when it
// cannot be loaded, and so does Symbol for a missing entry point.
void* LoadModule(const std::string& path);
void* Symbol(void* module, const char* name);

template <typename Function>
Function Bind(void* module, const char* name) {
  return reinterpret_cast<Function>(Symbol(module, name));
}

}  // namespace lorvane::fuzz
