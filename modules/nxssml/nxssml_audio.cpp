/*
 * Copies a file into a new file of the temporary folder in 16 KiB chunks and returns the copy's
 * path, or an empty string on failure. Each name joins a per-thread random value, a process-wide
 * counter and the source's extension. CreateNew tries up to 16 names with exclusive creation. A
 * copy that is cut short or fails to close is removed.
 */
#include "nxssml_audio.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "nxssml_log.h"

namespace nxssml {
namespace {

namespace fs = std::filesystem;

std::atomic<unsigned> g_copyCounter{0};

std::string UniqueName(const fs::path& source) {
  static thread_local std::mt19937 random{std::random_device{}()};
  char name[64];
  std::snprintf(name, sizeof name, "nxssml_%08x_%u", static_cast<unsigned>(random()), g_copyCounter.fetch_add(1));
  return std::string(name) + source.extension().string();
}

// Creates the file only when it does not exist yet ("x"), so that two
// parses can never write into the same copy.
std::FILE* CreateNew(const fs::path& folder, const fs::path& source, fs::path* created) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    *created = folder / UniqueName(source);
    if (std::FILE* file = std::fopen(created->string().c_str(), "wbx")) return file;
  }
  return nullptr;
}

}  // namespace

std::string CopyToTemporary(const std::string& source) {
  std::error_code error;
  // The error_code overloads make filesystem failures return empty rather than throw.
  if (source.empty() || !fs::is_regular_file(source, error)) return {};
  std::ifstream in(source, std::ios::binary);
  if (!in) return {};
  const fs::path folder = fs::temp_directory_path(error);
  if (error) return {};
  fs::path created;
  std::FILE* out = CreateNew(folder, source, &created);
  if (out == nullptr) {
    NXSSML_LOG_E("cannot create a copy of %s in %s", source.c_str(), folder.string().c_str());
    return {};
  }
  char chunk[16384];
  bool written = true;
  while (written && in) {
    in.read(chunk, sizeof chunk);
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    written = got == 0 || std::fwrite(chunk, 1, got, out) == got;
  }
  // The loop also stops on a read error, so the copy counts as full only when the end of the file
  // was reached and every chunk was written.
  const bool complete = written && in.eof();
  if (std::fclose(out) != 0 || !complete) {
    fs::remove(created, error);
    return {};
  }
  return created.string();
}

}  // namespace nxssml
