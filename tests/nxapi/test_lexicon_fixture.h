// A voice handle bound to the tone voice, with the real text converter, and
// a folder for lexicon files.
#pragma once

#include <filesystem>
#include <string>

#include "../support/library_files.h"
#include "../support/tone_voice_fixture.h"
#include "handle/voice_info.h"
#include "lorvane_test_paths.h"
#include "request/nxapi_request.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {

class LexiconTest : public SdkTest {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(LORVANE_NXCONV_LIB, work_.path() / LibraryFile("libnxconv"));
    ASSERT_GE(NXAPI_Init(WorkDir().c_str()), 0);
    ENGINE_INFO* engine = nullptr;
    ASSERT_TRUE(InstallToneVoice(scratch_.path(), &engine));
    ASSERT_TRUE(NewToneHandle(engine, &voice_));
  }
  void TearDown() override { NXAPI_ReleaseHandle(voice_); }

  // Writes a lexicon file below the scratch folder and gives its path.
  std::string Lexicon(const std::string& name, const std::string& rules) const {
    return scratch_.Write(name, rules).string();
  }

  // The text request preparation hands on to the engine (code page 1252,
  // which keeps ASCII as it is).
  std::string Prepared(const std::string& text, int type = NXAPI_TEXT_UTF8) {
    const int ready = NXAPI_ReadySynthesize(voice_, text.c_str(), -1, type, 0);
    EXPECT_EQ(ready, 0) << text;
    return ready == 0 ? std::string(voice_->pText, voice_->nTextLen) : std::string();
  }

  VOICE_INFO* voice_ = nullptr;
};

}  // namespace lorvane::test
