// Voices that speak through an effect: one whose voice_info.json names a
// preset, and any voice asked for as "<voice>_effect<N>".
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library_files.h"
#include "lorvane_test_paths.h"
#include "plugin_fixture.h"

namespace lorvane::e2e {
namespace {

namespace fs = std::filesystem;
using lorvane::test::LibraryFile;

constexpr std::size_t kWavHeader = 44;

// A copy of the tone voice's folder under another name, with `extra` added
// to its description; removed again with the guard.
class ExtraVoice {
 public:
  ExtraVoice(const std::string& name, const std::string& extra) : folder_(Stage() / ("KSN_Lorvane_" + name)) {
    fs::create_directories(folder_);
    fs::copy(Stage() / "KSN_Lorvane_tone" / "tone", folder_ / name, fs::copy_options::recursive);
    std::ofstream(folder_ / "voice_info.json")
        << R"({"name": ")" << name << R"(", "language": "English US", "lang_code": "eng", "iso_code": "en-US",)"
        << R"( "gender": "F", "speaker_id": 100, "code_page": 1252)" << extra << "}";
  }
  ~ExtraVoice() { fs::remove_all(folder_); }
  ExtraVoice(const ExtraVoice&) = delete;
  ExtraVoice& operator=(const ExtraVoice&) = delete;

 private:
  static fs::path Stage() { return LoadedPlugin().stage; }
  fs::path folder_;
};

class PluginEffect : public PluginTest {
 protected:
  void SetUp() override {
    // The effect library joins the plug-in's modules when the stage lacks it.
    const fs::path library = LoadedPlugin().plugin_dir / LibraryFile("libnxeffect");
    if (!fs::exists(library)) {
      fs::copy_file(fs::path(LORVANE_STAGE_DIR) / "KSN_Lorvane" / "bin" / LibraryFile("libnxeffect"), library);
    }
    PluginTest::SetUp();
  }

  // Starts the plug-in again, so that it finds the voice folders made since;
  // terminating forgets the callback.
  void Restart() {
    fn_.TerminateDLL();
    fn_.SetCallback(&RecordIndex);
    ASSERT_EQ(fn_.InitializeDLL(""), 0);
  }

  // The audio the device played for `text` in the current voice, and the
  // marks and end it reported.
  std::string Spoken(const char* text = kTwoMarks) {
    EXPECT_EQ(SpeakAndWait(text), (std::vector<int>{1, 2, -1}));
    return DeviceAudio().substr(kWavHeader);
  }
};

TEST_F(PluginEffect, AVoiceSpeaksWithTheEffectItsFolderOrItsNameGives) {
  ExtraVoice slow("tone-slow", R"(, "effect": 13)");
  Restart();
  const std::string plain = Spoken();
  ASSERT_GT(plain.size(), 10000u);

  // Preset 13 lowers the pitch and about doubles the length (the library
  // stretches each frame on its own); the marks still arrive, in order,
  // and the request ends.
  fn_.ChangeVoice("tone-slow");
  const std::string from_folder = Spoken();
  EXPECT_GT(static_cast<double>(from_folder.size()) / plain.size(), 1.6);

  // The same preset asked for by name gives the same speech; preset 0 is
  // none at all.
  fn_.ChangeVoice("tone_effect13");
  EXPECT_TRUE(Spoken() == from_folder);
  fn_.ChangeVoice("tone_effect0");
  EXPECT_TRUE(Spoken() == plain);

  // No such preset: the voice in use goes on speaking.
  fn_.ChangeVoice("tone-slow");
  fn_.ChangeVoice("tone_effect14");
  EXPECT_TRUE(Spoken() == from_folder);
}

TEST_F(PluginEffect, AFolderNamingNoPresetIsSkipped) {
  for (const char* effect : {"14", "-1", "\"13\""}) {
    SCOPED_TRACE(effect);
    ExtraVoice broken("tone-broken", std::string(", \"effect\": ") + effect);
    Restart();
    const std::string plain = Spoken();
    fn_.ChangeVoice("tone-broken");
    EXPECT_TRUE(Spoken() == plain) << "a voice with a bad effect was taken";
    EXPECT_NE(ReadLogFile().find("Skipping folder 'KSN_Lorvane_tone-broken'"), std::string::npos);
  }
}

}  // namespace
}  // namespace lorvane::e2e
