// A fresh folder under the system's temporary directory, removed with all
// its content when the object goes.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "test_system.h"

namespace lorvane::test {

// MakeTempFolder (test_system.h) makes the folder; the caller removes it,
// TempDir does so for a scope.

class TempDir {
 public:
  TempDir() : path_(MakeTempFolder("lorvane-test-")) {}
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  // Writes `content` to `name` below the folder, creating parent folders.
  std::filesystem::path Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace lorvane::test
