// The English tone voice as SDK tests set it up: the staged tone engine
// copied under a scratch data root, registered with the SDK, and bound to a
// new handle. Each step reports what failed, for use in ASSERT_TRUE.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library_files.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi.h"

namespace lorvane::test {

// Copies the staged tone engine to <folder>/<speaker>/bin/nx_eng.so, where
// the SDK looks for the engine of a voice whose data root is
// <folder>/<speaker>, and returns that root. Throws when the copy fails.
inline std::filesystem::path InstallToneEngine(const std::filesystem::path& folder, const std::string& speaker) {
  const std::filesystem::path root = folder / speaker;
  std::filesystem::create_directories(root / "bin");
  std::filesystem::copy_file(LORVANE_TONE_ENG_LIB, root / "bin" / LibraryFile("nx_eng"));
  return root;
}

// Registers the tone voice under `root` as `speaker`: speaker id 100, code
// page 1252 (which keeps ASCII as it is), en-us.
inline ENGINE_INFO* AddToneEngineInfo(const std::string& speaker, const std::filesystem::path& root,
                                      const char* type = "f22") {
  return NXAPI_AddNewEngineInfo(speaker.c_str(), type, 100, root.string().c_str(), "eng", "F", 1252, "en-us", "px", 0);
}

// The voice "tone" installed below `folder` and registered with the SDK.
inline ::testing::AssertionResult InstallToneVoice(const std::filesystem::path& folder, ENGINE_INFO** engine) {
  std::filesystem::path root;
  try {
    root = InstallToneEngine(folder, "tone");
  } catch (const std::filesystem::filesystem_error& error) {
    return ::testing::AssertionFailure() << "cannot install the tone engine: " << error.what();
  }
  *engine = AddToneEngineInfo("tone", root);
  if (*engine == nullptr) return ::testing::AssertionFailure() << "the SDK refused the tone voice at " << root;
  return ::testing::AssertionSuccess();
}

// A new handle bound to `engine`. The handle is stored before binding, so a
// caller's TearDown releases it even when the binding fails.
inline ::testing::AssertionResult NewToneHandle(ENGINE_INFO* engine, VOICE_INFO** handle) {
  *handle = NXAPI_CreateHandle();
  if (*handle == nullptr) return ::testing::AssertionFailure() << "NXAPI_CreateHandle gave no handle";
  if (const int bound = NXAPI_SetEngineHandle(*handle, engine); bound != 0) {
    return ::testing::AssertionFailure() << "NXAPI_SetEngineHandle failed with " << bound;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace lorvane::test
