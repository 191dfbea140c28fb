// A clean SDK for each test: uninitialized, default configuration, the log
// captured, documents folder and settings store pointed at scratch folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/library_files.h"
#include "../support/log_capture.h"
#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "../support/text_files.h"
#include "base/nxapi_memory.h"
#include "linking/nxapi_dll.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi.h"
#include "nxapi_process.h"

namespace lorvane::test {

class SdkTest : public ::testing::Test {
 protected:
  SdkTest()
      : documents_env_("XDG_DOCUMENTS_DIR", (scratch_.path() / "documents").string().c_str()),
        registry_env_("LORVANE_REGISTRY_DIR", (scratch_.path() / "registry").string().c_str()) {
    NXAPI_Exit();
  }

  ~SdkTest() override {
    NXAPI_Exit();
    NXAPI_SetCallback4ExternalMemory(nullptr, nullptr, nullptr, nullptr);
    NXAPI_SetTemporaryFolder(nullptr);
    g_Process.szWorkPath[0] = g_Process.szIniPath[0] = g_Process.szIniFile[0] = g_Process.szTempFolder[0] = '\0';
    g_Process.bUseIniFile = 0;
  }

  // The working directory the SDK is initialized with.
  std::string WorkDir() const { return work_.str(); }

  // Copies the built modules a request on the sound device uses (converter,
  // file writer, playback) into the working directory.
  void InstallDeviceModules() const {
    for (const char* library : {LORVANE_NXCONV_LIB, LORVANE_NXSAVE_LIB}) {
      std::filesystem::copy_file(library, work_.path() / std::filesystem::path(library).filename());
    }
    std::filesystem::copy_file(LORVANE_NXPLAY_LIB, work_.path() / LibraryFile("libnxplay"));
  }

  // What NXAPI_TextToFile writes for `text` on `engine`, as raw bytes.
  std::vector<char> TextToFilePcm(ENGINE_INFO* engine, const std::string& text, int text_type = 0) const {
    VOICE_INFO* file_handle = NXAPI_CreateHandle();
    const std::filesystem::path raw = scratch_.path() / "reference.pcm";
    std::filesystem::remove(raw);
    EXPECT_EQ(NXAPI_SetEngineHandle(file_handle, engine), 0);
    EXPECT_EQ(NXAPI_SetOutputFile(file_handle, raw.string().c_str(), 0), 0);
    EXPECT_EQ(NXAPI_TextToFile(file_handle, text.c_str(), -1, text_type), 0);
    NXAPI_ReleaseHandle(file_handle);
    const std::string bytes = ReadWholeFile(raw);
    return {bytes.begin(), bytes.end()};
  }

  // Copies a fake module from the build into the working directory as `name`.
  void InstallFake(const std::string& fake, const std::string& name) const {
    std::filesystem::copy_file(std::filesystem::path(FAKE_MODULE_DIR) / LibraryFile(fake), work_.path() / name);
  }

  TempDir scratch_;
  TempDir work_;
  ScopedEnv documents_env_;
  ScopedEnv registry_env_;
  LogCapture log_;
};

}  // namespace lorvane::test
