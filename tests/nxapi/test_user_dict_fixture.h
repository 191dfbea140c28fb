// A voice handle bound to the tone voice, with the real text converter, and
// dictionary files written below the scratch folder.
#pragma once

#include <filesystem>
#include <string>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "handle/voice_info.h"
#include "linguistic/nxuserdict_slots.h"
#include "lorvane_test_paths.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {

class UserDictTest : public SdkTest {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine_));
    ASSERT_TRUE(NewToneHandle(engine_, &voice_));
    ASSERT_EQ(NXAPI_LoadEngine(engine_), 0);
  }
  void TearDown() override { NXAPI_ReleaseHandle(voice_); }

  std::string File(const std::string& name, const std::string& content) const {
    return scratch_.Write(name, content).string();
  }

  static std::string SlotPath(int slot) {
    char path[NXAPI_USER_SLOT_PATH_SIZE] = "?";
    nxuserdict_slot_path(slot, path, sizeof path);
    return path;
  }

  ENGINE_INFO* engine_ = nullptr;
  VOICE_INFO* voice_ = nullptr;
};

}  // namespace lorvane::test
