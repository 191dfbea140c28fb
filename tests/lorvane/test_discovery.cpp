// Finding voices and lexicons on disk, and the registries that keep them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/temp_dir.h"
#include "../support/test_system.h"
#include "resource_managing/lexicon_manager.h"
#include "resource_managing/voice_manager.h"
#include "spdlog_capture.h"
#include "utilities/resource_loading/lexicon_loader.h"
#include "utilities/resource_loading/voices_loader.h"

namespace {

namespace fs = std::filesystem;
using lorvane::test::SpdlogCapture;
using lorvane::test::TempDir;
using resource::voice_loader::GetAllVoices;
using resource::voice_loader::RetrieveVoiceResource;
using resource::voice_loader::VoiceResource;

// Serializes a complete voice_info.json with every key the reader takes; only the name and
// language vary, and the other keys keep the fixed values the tests check against.
std::string VoiceJson(const std::string& name, const std::string& language = "English US") {
  return nlohmann::json{{"name", name},  {"language", language}, {"lang_code", "eng"}, {"iso_code", "en-US"},
                        {"gender", "F"}, {"speaker_id", 100},    {"code_page", 1252}}
      .dump();
}

// Keeps the order of `voices`, so that a test can compare the discovery order.
std::vector<std::string> Names(const std::vector<VoiceResource>& voices) {
  std::vector<std::string> names;
  for (const VoiceResource& voice : voices) names.push_back(voice.name);
  return names;
}

TEST(VoiceDiscovery, ReadsEveryKeyAndFormsTheEngineDataPath) {
  TempDir voices;
  voices.Write("KSN_Lorvane_tone/voice_info.json", VoiceJson("tone"));
  const VoiceResource voice = RetrieveVoiceResource((voices.path() / "KSN_Lorvane_tone").string());
  EXPECT_EQ(voice.name, "tone");
  EXPECT_EQ(voice.language, "English US");
  EXPECT_EQ(voice.lang_code, "eng");
  EXPECT_EQ(voice.iso_code, "en-US");
  EXPECT_EQ(voice.gender, "F");
  EXPECT_EQ(voice.speaker_id, 100);
  EXPECT_EQ(voice.code_page, 1252);
  // The engine data path is the voice folder, then the voice's name as a subfolder, then g22.
  EXPECT_EQ(voice.engine_path, (voices.path() / "KSN_Lorvane_tone" / "tone" / "g22").string());
  EXPECT_EQ(voice.handle, nullptr);
}

TEST(VoiceDiscovery, AbsentKeysTakeTheirDefaults) {
  TempDir voices;
  // A valid object with none of the known keys is not an error: the strings default to empty and
  // the numbers to zero.
  voices.Write("KSN_Lorvane_x/voice_info.json", R"({"other": true})");
  const VoiceResource voice = RetrieveVoiceResource((voices.path() / "KSN_Lorvane_x").string());
  EXPECT_EQ(voice.name, "");
  EXPECT_EQ(voice.language, "");
  EXPECT_EQ(voice.speaker_id, 0);
  EXPECT_EQ(voice.code_page, 0);
  // Without a name the engine data sits right in the voice folder.
  EXPECT_EQ(voice.engine_path, (voices.path() / "KSN_Lorvane_x" / "g22").string());
}

TEST(VoiceDiscovery, FindsPrefixedFoldersInNameOrderAndSkipsBrokenOnes) {
  TempDir voices;
  voices.Write("KSN_Lorvane_zeta/voice_info.json", VoiceJson("zeta"));
  voices.Write("KSN_Lorvane_alpha/voice_info.json", VoiceJson("alpha"));
  // A folder named by the bare prefix still counts, and its voice comes first because its folder
  // name sorts before every longer one.
  voices.Write("KSN_Lorvane_/voice_info.json", VoiceJson("bare-prefix"));
  voices.Write("ksn_lorvane_lower/voice_info.json", VoiceJson("lower"));  // prefix is case-sensitive
  voices.Write("Other/voice_info.json", VoiceJson("other"));
  voices.Write("KSN_Lorvane_file", "not a folder");
  fs::create_directories(voices.path() / "KSN_Lorvane_empty");
  voices.Write("KSN_Lorvane_badjson/voice_info.json", "{ not json");
  // Each of these folders holds JSON the reader must refuse: a string where a number belongs, an
  // array at the top level, and numbers beyond int range.
  voices.Write("KSN_Lorvane_badtype/voice_info.json", R"({"name": "badtype", "speaker_id": "100"})");
  voices.Write("KSN_Lorvane_notobject/voice_info.json", R"(["name"])");
  voices.Write("KSN_Lorvane_huge/voice_info.json", R"({"name": "huge", "speaker_id": 1e30})");
  voices.Write("KSN_Lorvane_wide/voice_info.json", R"({"name": "wide", "code_page": 4294967296})");
  // A link to itself cannot be examined. Wine makes no links; without it the
  // listing must come out the same.
  std::error_code no_links;
  // Passing an error code keeps a refused link from throwing; the test then goes on as if there
  // were no link.
  fs::create_directory_symlink("KSN_Lorvane_loop", voices.path() / "KSN_Lorvane_loop", no_links);

  // Capture starts only here, so the log holds only the lines of the discovery itself.
  SpdlogCapture log;
  const auto found = GetAllVoices(voices.str());
  // Only the three well-formed prefixed folders give voices, in order of folder name and not in
  // the order they were written.
  EXPECT_EQ(Names(found), (std::vector<std::string>{"bare-prefix", "alpha", "zeta"}));

  const std::string missing_json = (voices.path() / "KSN_Lorvane_empty" / "voice_info.json").string();
  // A folder without the JSON is logged at error level, naming the full path of the file it looked
  // for.
  EXPECT_TRUE(log.Has(spdlog::level::err,
                      "GetAllVoices: Skipping folder 'KSN_Lorvane_empty': Voice JSON not found: " + missing_json));
  // The other refusals are checked only up to the folder name, which leaves the wording of each
  // reason open.
  for (const char* skipped : {"badjson", "badtype", "notobject", "huge", "wide"}) {
    EXPECT_TRUE(log.Contains(std::string("GetAllVoices: Skipping folder 'KSN_Lorvane_") + skipped + "'")) << skipped;
  }
  EXPECT_TRUE(log.Has(spdlog::level::debug, "GetAllVoices: Found voice 'alpha' in KSN_Lorvane_alpha"));
  EXPECT_TRUE(log.Has(spdlog::level::info, "GetAllVoices: Found 3 voices in " + voices.str()));
}

TEST(VoiceDiscovery, NumbersAreCutToIntegersWithinRange) {
  TempDir voices;
  // A fraction is cut toward zero, and the lowest int is still within range, so this voice loads
  // instead of being refused.
  voices.Write("KSN_Lorvane_n/voice_info.json", R"({"name": "n", "speaker_id": 1100.9, "code_page": -2147483648})");
  const VoiceResource voice = RetrieveVoiceResource((voices.path() / "KSN_Lorvane_n").string());
  EXPECT_EQ(voice.speaker_id, 1100);
  EXPECT_EQ(voice.code_page, -2147483648);
}

TEST(VoiceDiscovery, MissingDirectoryGivesNoVoices) {
  SpdlogCapture log;
  EXPECT_TRUE(GetAllVoices("/nonexistent/voices").empty());
  EXPECT_TRUE(log.Has(spdlog::level::err, "GetAllVoices: Directory does not exist: /nonexistent/voices"));
}

TEST(VoiceDiscovery, DefaultFolderIsTwoLevelsAboveTheLibrary) {
  // Linked into this test program, the library's folder is the program's.
  const fs::path program = lorvane::test::ExecutablePath();
  EXPECT_EQ(resource::GetDllLocation(), program.parent_path().string());
  // For a program at /a/b/bin/test, the library folder is /a/b/bin and the voices are looked for
  // in /a.
  EXPECT_EQ(resource::voice_loader::GetVoicesInstalledLocation(),
            program.parent_path().parent_path().parent_path().string());
}

TEST(LexiconDiscovery, TakesDotLexFilesUnderTheirLowerCasedStem) {
  TempDir lex;
  lex.Write("EN-US.lex", "");
  lex.Write("german.lex", "");
  // The extension is matched by case, so this file gives no lexicon, just as the text file and the
  // folder below give none.
  lex.Write("en.LEX", "");
  lex.Write("notes.txt", "");
  fs::create_directories(lex.path() / "folder.lex");

  const auto lexicons = resource::lexicon_loader::GetLexiconsIn(lex.str());
  ASSERT_EQ(lexicons.size(), 2u);
  EXPECT_EQ(lexicons[0].language, "en-us");
  EXPECT_EQ(lexicons[0].path, (lex.path() / "EN-US.lex").string());
  EXPECT_EQ(lexicons[1].language, "german");
}

TEST(LexiconDiscovery, MissingFolderIsOnlyAWarning) {
  SpdlogCapture log;
  EXPECT_TRUE(resource::lexicon_loader::GetLexiconsIn("/nonexistent/lex").empty());
  EXPECT_TRUE(log.Has(spdlog::level::warn, "SpeechEngine::GetAllLexicons: lex directory not found: /nonexistent/lex"));
}

// Without the plug-in folder there is no lexicon folder: "/lex" at the root
// of the file system belongs to nobody.
TEST(LexiconDiscovery, UnknownPluginFolderGivesNoLexiconFolder) {
  using resource::lexicon_loader::LexiconDirectoryIn;
  EXPECT_EQ(LexiconDirectoryIn("/opt/addons/KSN_Lorvane/bin"), "/opt/addons/KSN_Lorvane/bin/lex");
  // An empty plug-in folder gives an empty lexicon folder rather than "/lex".
  EXPECT_EQ(LexiconDirectoryIn(""), "");

  SpdlogCapture log;
  LexiconManager registry;
  // The registry takes an empty folder as unknown and warns instead of scanning anything.
  registry.InitializeFrom(LexiconDirectoryIn(""));
  EXPECT_TRUE(registry.Empty());
  EXPECT_TRUE(
      log.Has(spdlog::level::warn, "SpeechEngine::GetAllLexicons: lexicons skipped, the plug-in folder is unknown"));
}

TEST(VoiceRegistry, KeepsTheFirstOfTwoVoicesWithOneNameInDiscoveryOrder) {
  TempDir voices;
  voices.Write("KSN_Lorvane_b/voice_info.json", VoiceJson("second"));
  // Both "first" voices sort ahead of b, and a1 sorts ahead of a2, so the German one is found
  // first and the French one is dropped.
  voices.Write("KSN_Lorvane_a1/voice_info.json", VoiceJson("first", "German"));
  voices.Write("KSN_Lorvane_a2/voice_info.json", VoiceJson("first", "French"));

  VoiceManager registry;
  registry.Initialize(voices.str());
  EXPECT_EQ(registry.Keys(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(registry.GetResourceByKey("first").language, "German");

  // A second run keeps what is there, handles included, and adds new names.
  registry.At("first").handle = reinterpret_cast<ENGINE_INFO*>(0x10);
  voices.Write("KSN_Lorvane_c/voice_info.json", VoiceJson("third"));
  registry.Initialize(voices.str());
  EXPECT_EQ(registry.Keys(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(registry.GetResourceByKey("first").handle, reinterpret_cast<ENGINE_INFO*>(0x10));
}

TEST(VoiceRegistry, LookupIsExactAndAMissGivesADefaultEntry) {
  TempDir voices;
  voices.Write("KSN_Lorvane_tone/voice_info.json", VoiceJson("tone"));
  VoiceManager registry;
  registry.Initialize(voices.str());

  SpdlogCapture log;
  const VoiceResource miss = registry.GetResourceByKey("Tone");
  EXPECT_EQ(miss.handle, nullptr);
  EXPECT_EQ(miss.name, "");
  EXPECT_TRUE(log.Has(spdlog::level::warn, "GetResourceByKey 'Tone' not found"));
  EXPECT_THROW(registry.At("Tone"), std::out_of_range);
}

// Termination releases every voice even when one release fails.
TEST(VoiceRegistry, AFailingReleaseStillReleasesTheOthersAndNullsEveryHandle) {
  TempDir voices;
  for (const char* name : {"a", "b", "c", "d"}) {
    voices.Write(std::string("KSN_Lorvane_") + name + "/voice_info.json", VoiceJson(name));
  }
  VoiceManager registry;
  registry.Initialize(voices.str());
  std::vector<ENGINE_INFO*> handles;
  for (std::uintptr_t i = 0; i < 4; ++i) {
    // The release callback must be called for every entry in key order, including the one with a
    // null handle, as the check that `released` equals `handles` shows.
    handles.push_back(i == 3 ? nullptr : reinterpret_cast<ENGINE_INFO*>(0x100 + i));  // "d" has none
    registry.At(registry.Keys()[i]).handle = handles.back();
  }

  std::vector<ENGINE_INFO*> released;
  // The failure for b is collected with its key and message, and c and d are still released after
  // it.
  const auto failures = registry.ReleaseHandles([&](ENGINE_INFO* engine) {
    released.push_back(engine);
    if (engine == handles[1]) throw std::runtime_error("unload refused");
  });
  EXPECT_EQ(released, handles);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].key, "b");
  EXPECT_EQ(failures[0].message, "unload refused");
  // A handle is nulled even when its release failed.
  for (const std::string& name : registry.Keys()) EXPECT_EQ(registry.At(name).handle, nullptr) << name;
}

TEST(VoiceRegistry, EraseRemovesTheEntryAndItsKey) {
  TempDir voices;
  voices.Write("KSN_Lorvane_a/voice_info.json", VoiceJson("a"));
  voices.Write("KSN_Lorvane_b/voice_info.json", VoiceJson("b"));
  VoiceManager registry;
  registry.Initialize(voices.str());
  // Erase reports whether an entry was removed, so erasing the same key a second time gives false.
  EXPECT_TRUE(registry.Erase("a"));
  EXPECT_FALSE(registry.Erase("a"));
  EXPECT_EQ(registry.Keys(), (std::vector<std::string>{"b"}));
  EXPECT_FALSE(registry.Contains("a"));
}

TEST(LexiconRegistry, NormalizesTheLanguageBeforeTheLookup) {
  TempDir lex;
  lex.Write("english.lex", "");
  lex.Write("en-us.lex", "");
  lex.Write("en us.lex", "");
  LexiconManager registry;
  registry.InitializeFrom(lex.str());
  ASSERT_EQ(registry.Size(), 3u);

  struct Case {
    const char* language;
    const char* key;  // empty: no lexicon
  } cases[] = {
      {"English US", "english"},
      {"en-US", "en-us"},
      {"EN-us extra words", "en-us"},
      {"en us", ""},  // a key with a space is never produced
      {"", ""},
      {"German", ""},
  };
  SpdlogCapture log;
  // Before the lookup the language is lowered and cut at its first space: "English US" becomes
  // "english", "EN-us extra words" becomes "en-us", and "en us" becomes "en".
  for (const Case& c : cases) {
    const auto lexicon = registry.GetResourceByKey(c.language);
    EXPECT_EQ(lexicon.language, c.key) << c.language;
  }
  // "German" lowered to "german" misses, and "en us" cut to "en" misses, each with a warning
  // naming the key that was looked up.
  EXPECT_TRUE(log.Has(spdlog::level::warn, "GetResourceByKey 'german' not found"));
  EXPECT_TRUE(log.Has(spdlog::level::warn, "GetResourceByKey 'en' not found"));
}

}  // namespace
