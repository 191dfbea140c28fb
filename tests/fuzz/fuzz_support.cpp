/*
 * Implements what the fuzz targets share: a check that aborts so libFuzzer keeps the input, a
 * cursor over the input that Byte, Word and Until advance while Rest only reads, a scratch folder
 * made on first use and removed at exit, and module and symbol loading that abort instead of
 * returning null, so callers never test their results.
 */
#include "fuzz_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace lorvane::fuzz {

namespace fs = std::filesystem;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Past the end each call yields 0 without moving the cursor, so a short input reads as if it were
// padded with zeros.
std::uint8_t Input::Byte() { return used_ < size_ ? data_[used_++] : 0; }

std::uint32_t Input::Word() {
  std::uint32_t word = 0;
  // Low byte first: bytes 01 02 03 04 give 0x04030201, and a two-byte tail 01 02 gives 0x00000201.
  for (int shift = 0; shift < 32; shift += 8) word |= static_cast<std::uint32_t>(Byte()) << shift;
  return word;
}

std::string_view Input::Rest() const { return {reinterpret_cast<const char*>(data_) + used_, size_ - used_}; }

std::string_view Input::Until(std::string_view separator) {
  const std::string_view rest = Rest();
  const std::size_t at = rest.find(separator);
  if (at == std::string_view::npos) {
    used_ = size_;
    return rest;
  }
  // The separator is consumed too: on "ab\n==\ncd" with "\n==\n" found at 2, the cursor moves 6
  // bytes and "cd" is left.
  used_ += at + separator.size();
  return rest.substr(0, at);
}

namespace {

fs::path MakeScratchFolder() {
  std::error_code error;
  const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "lorvane-fuzz-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the string's own buffer, so pattern then holds the created
  // path.
  Require(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder");
  return pattern;
}

// Removed by the process that made it, not by a forked child that exits.
struct ScratchOwner {
  fs::path path = MakeScratchFolder();
  pid_t owner = getpid();
  ~ScratchOwner() {
    // A forked child owns a copy of this static; without the check its exit would delete the
    // folder under the parent.
    if (getpid() != owner) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

const fs::path& ScratchFolder() {
  // A function-local static, so it is made on the first call and destroyed at process exit.
  static const ScratchOwner folder;
  return folder.path;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Checked after close, which flushes, so a failure that only shows when the data is flushed
  // still aborts.
  Require(file.good(), "cannot write a scratch file");
}

void* LoadModule(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // dlerror is read here, before Require can abort.
  if (module == nullptr) std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
  Require(module != nullptr, "a module of the build tree did not load");
  return module;
}

void* Symbol(void* module, const char* name) {
  void* address = dlsym(module, name);
  if (address == nullptr) std::fprintf(stderr, "missing entry point %s\n", name);
  Require(address != nullptr, "a module lacks an entry point");
  return address;
}

}  // namespace lorvane::fuzz
