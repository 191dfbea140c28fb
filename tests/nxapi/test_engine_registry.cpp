// The installed engine list: the facts shared by its sources, the settings
// store and engine list file readers, the add, lookup, field, remove and
// update calls, and the binding of every listed voice to a real engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/nxapi_error.h"
#include "library_files.h"
#include "loader/nxengine.h"
#include "lorvane_test_paths.h"
#include "nxapi/nxapi_engine.h"
#include "nxapi_process.h"
#include "platform/settings_store.h"
#include "sdk_test_fixture.h"
#include "voices/nxengine_config.h"
#include "voices/nxengine_config_sources.h"
#include "voices/nxengine_defaults.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ shared facts

TEST(EngineFacts, LanguageDefaultsByLanguageNumber) {
  // One expected outcome of nxengine_lang_defaults for a language number.
  struct Row {
    int number;
    bool known;
    const char* lang;
    int codePage;
    const char* iso;
  };
  // 35 and 58 are gaps and 99 and -1 lie outside: for these the call returns false and leaves an
  // empty language and ISO code with code page 1252.
  const Row rows[] = {
      {0, true, "kor", 949, "ko-KR"},   {1, true, "eng", 1252, "en-US"},
      {9, true, "tha", 874, "th-TH"},   {26, true, "hin", 57002, "hi-IN"},
      {34, true, "lav", 1257, "la-LV"}, {35, false, "", 1252, ""},
      {36, true, "dan", 1252, "da-DK"}, {39, true, "cym", 28604, "cy-GB"},
      {52, true, "lsp", 1252, "es-419"}, {54, true, "pap", 1252, "pap-BQ"},
      {57, true, "bul", 1251, "bg-BG"}, {58, false, "", 1252, ""},
      {99, false, "", 1252, ""},        {-1, false, "", 1252, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    // Zero-initialized so an unknown number's fields can still be compared.
    LANG_DEFAULTS defaults{};
    EXPECT_EQ(nxengine_lang_defaults(row.number, &defaults), row.known);
    EXPECT_STREQ(defaults.szLang, row.lang);
    EXPECT_EQ(defaults.nCodePage, row.codePage);
    EXPECT_STREQ(defaults.szISOCode, row.iso);
  }
}

TEST(EngineFacts, SixtyDatabaseTypeCodesCarryTheirRates) {
  // The two digits after the letter name the rate.
  const std::map<std::string, int> rates = {{"08", 8000},   {"11", 11025}, {"16", 16000},
                                            {"22", 22050},  {"44", 44100}, {"48", 48000}};
  int known = 0;
  // Every lowercase letter with every code: only the ten letters m, c, l, h, d, p, n, q, g and e
  // are database types, so 10 * 6 = 60 are known.
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    for (const auto& [code, rate] : rates) {
      const std::string type = letter + code;
      const bool listed = std::string("mclhdpnqge").find(letter) != std::string::npos;
      EXPECT_EQ(nxengine_rate_of_type(type.c_str()), listed ? rate : 0) << type;
      known += listed ? 1 : 0;
    }
  }
  EXPECT_EQ(known, 60);
  // A wrong code, a missing or extra digit, an uppercase letter, no letter or an underscore all
  // give 0.
  for (const char* type : {"m17", "m1", "m160", "M16", "", "16", "m_16"}) {
    EXPECT_EQ(nxengine_rate_of_type(type), 0) << type;
  }
  EXPECT_EQ(nxengine_rate_of_type(nullptr), 0);
}

TEST(EngineFacts, RoundedRatesAreNormalized) {
  // Rates written as 11000, 22000 and 44000 become 11025, 22050 and 44100; other values, 0
  // included, pass through.
  const std::pair<int, int> rates[] = {{11000, 11025}, {22000, 22050}, {44000, 44100},
                                       {16000, 16000}, {22050, 22050}, {0, 0}};
  for (const auto& [given, expected] : rates) EXPECT_EQ(nxengine_normalize_rate(given), expected);
}

TEST(EngineFacts, CodePageRulesDependOnTheSource) {
  struct Row {
    CodePageSource source;
    const char* vendor;
    int codePage;
    int speakerID;
    int expected;
  };
  // From the settings store a code page of 0 or less becomes 1252, while from a config file 0 is
  // kept; ids 700 to 799 give 936; qw gives 30000, even over id 700 from the host, but QW with id
  // 725 from the store gives 936.
  const Row rows[] = {
      {CodePageSource::kRegistry, "px", 1250, 2000, 1250},
      {CodePageSource::kRegistry, "px", 0, 100, 1252},
      {CodePageSource::kRegistry, "px", -3, 100, 1252},
      {CodePageSource::kRegistry, "px", 1252, 725, 936},
      {CodePageSource::kRegistry, "qw", 1252, 100, 30000},
      {CodePageSource::kRegistry, "QW", 1252, 725, 936},
      {CodePageSource::kConfigFile, "px", 0, 100, 0},
      {CodePageSource::kConfigFile, "px", 1251, 799, 936},
      {CodePageSource::kConfigFile, "qw", 1251, 800, 30000},
      {CodePageSource::kHostArgument, "px", 0, 100, 1252},
      {CodePageSource::kHostArgument, "px", 949, 700, 936},
      {CodePageSource::kHostArgument, "qw", 949, 700, 30000},
  };
  for (const Row& row : rows) {
    // Names the row, so a failing case can be told apart.
    SCOPED_TRACE(::testing::Message() << static_cast<int>(row.source) << " " << row.vendor << " "
                                      << row.codePage << " " << row.speakerID);
    EXPECT_EQ(nxengine_code_page(row.source, row.vendor, row.codePage, row.speakerID),
              row.expected);
  }
}

// Owned paths come back through nx_free.
std::string TakePath(char* path) {
  // A null result reads as "(null)" in a failed comparison instead of building a string from null.
  const std::string text = path != nullptr ? path : "(null)";
  nx_free(path);
  return text;
}

TEST(EngineFacts, LibraryPathForms) {
  // Resets the language code table to its defaults, since other tests rename languages through
  // Lang values.
  nxapi_reset_lang_codes();
  // The language is the speaker id divided by 100: 100 is language 1, eng, while 1101 and 1199 are
  // language 11, ger.
  EXPECT_EQ(TakePath(nxengine_lib_path_from_data_root("/voices/tom", 100)),
            JoinPath({"/voices/tom", "bin", LibraryFile("nx_eng")}));
  EXPECT_EQ(TakePath(nxengine_lib_path_from_data_root("/voices/tom/", 1101)),
            JoinPath({"/voices/tom/", "bin", LibraryFile("nx_ger")}));
  EXPECT_EQ(TakePath(nxengine_lib_path_from_lib_dir("/engines", 100)), JoinPath({"/engines", LibraryFile("nx_eng")}));
  EXPECT_EQ(TakePath(nxengine_lib_path_from_lib_dir("/engines/", 1199)),
            JoinPath({"/engines/", LibraryFile("nx_ger")}));
  // Ids 10000 and -1 are out of range, and a root of 251 characters leaves no room for bin and the
  // library name; each gives null.
  EXPECT_EQ(TakePath(nxengine_lib_path_from_data_root("/voices/tom", 10000)), "(null)");
  EXPECT_EQ(TakePath(nxengine_lib_path_from_lib_dir("/engines", -1)), "(null)");
  const std::string long_root = "/" + std::string(250, 'r');
  EXPECT_EQ(TakePath(nxengine_lib_path_from_data_root(long_root.c_str(), 100)), "(null)");

  // The qw wrapper path is built from the process work folder alone.
  std::strcpy(g_Process.szWorkPath, "/opt/work/");
  EXPECT_EQ(TakePath(nxengine_qw_wrapper_path()), JoinPath({"/opt/work/", LibraryFile("libqwttswrapper")}));
  std::strcpy(g_Process.szWorkPath, ".");
  // For vendor qw the data root and id are not used; for px they give the bin library as above.
  EXPECT_EQ(TakePath(nxengine_lib_path_for("qw", "/voices/tom", 100)), JoinPath({".", LibraryFile("libqwttswrapper")}));
  EXPECT_EQ(TakePath(nxengine_lib_path_for("px", "/voices/tom", 100)),
            JoinPath({"/voices/tom", "bin", LibraryFile("nx_eng")}));
  // Cleared so later tests in the process do not inherit the work folder.
  g_Process.szWorkPath[0] = '\0';
}

// ----------------------------------------------------------------- fixture

constexpr char kNxRoot[] = "Software\\Brennick\\NX";

// Each test calls Init or InitFromFile itself once its voices are in place.
class EngineRegistry : public SdkTest {
 protected:
  // A voice data root whose bin folder holds `library` as nx_<lang>.so.
  std::string VoiceRoot(const std::string& name, const std::string& lang = "eng",
                        const std::string& library = LORVANE_TONE_ENG_LIB) const {
    // The name sets the folder and is kept as given, case included.
    const fs::path root = roots_.path() / name;
    fs::create_directories(root / "bin");
    // Overwriting lets a root name be built again with another library.
    fs::copy_file(library, root / "bin" / LibraryFile("nx_" + lang), fs::copy_options::overwrite_existing);
    return root.string();
  }

  // Writes one voice as a settings-store key under the local machine hive, each value as a string;
  // a failed ASSERT leaves only this helper.
  static void RegistryVoice(const std::string& key_path,
                            const std::map<std::string, std::string>& values) {
    std::unique_ptr<platform::SettingsKey> key;
    // 0 means the key was created or opened.
    ASSERT_EQ(platform::SettingsStore::CreateKey(platform::Hive::kLocalMachine, key_path, &key), 0u)
        << key_path;
    for (const auto& [name, value] : values) ASSERT_EQ(key->SetString(name, value), 0u);
  }

  // The three values a settings-store voice cannot do without.
  static std::map<std::string, std::string> Required(int id, const char* gender,
                                                     const std::string& path) {
    // SpeakerID, Gender and Path: a store voice missing any of them is skipped.
    return {{"SpeakerID", std::to_string(id)}, {"Gender", gender}, {"Path", path}};
  }

  int Init() const { return NXAPI_Init(WorkDir().c_str()); }

  // Initializes from one engine list file.
  void InitFromFile(const std::string& content) const {
    // The file is written to the scratch folder, named as the list file, and then read by the
    // ini-driven init.
    const fs::path file = scratch_.Write("nxpath.ini", content);
    NXAPI_SetIniFile(file.string().c_str());
    NXAPI_InitWithINI4Windows(WorkDir().c_str());
  }

  // "speaker/type" of every listed voice, in list order.
  static std::vector<std::string> Listed() {
    // Walks with the first and next calls, so the order is the SDK's list order.
    std::vector<std::string> names;
    for (const ENGINE_INFO* e = NXAPI_GetFirstInstalledEngine(); e != nullptr;
         e = NXAPI_GetNextInstalledEngine(e)) {
      names.push_back(std::string(e->szSpeaker) + "/" + e->szType);
    }
    return names;
  }

  // A voice of the eng tone engine added by the host.
  ENGINE_INFO* AddEng(const char* speaker, const char* type, int id, const std::string& root,
                      const char* gender = "M") const {
    // Code page 1252, ISO en-US, vendor px and rate 0, which takes the rate of the type.
    return NXAPI_AddNewEngineInfo(speaker, type, id, root.c_str(), "eng", gender, 1252, "en-US",
                                  "px", 0);
  }

  static bool Bound(const ENGINE_INFO* engine) {
    // A voice counts as bound only with a non-negative slot id whose slot reports a bound engine.
    int error = 0;
    return engine->nEngineID >= 0 && NXEngine_BoundSlot(engine->nEngineID, &error) != nullptr;
  }

  TempDir roots_;
};

// ---------------------------------------------------------- settings store

TEST_F(EngineRegistry, SettingsStoreVoicesAreReadBoundAndCompleted) {
  const std::string tom = VoiceRoot("Tom-Data");  // a data root keeps its case
  const std::string ann = VoiceRoot("ann");
  const std::string lin = VoiceRoot("lin");
  const std::string root = kNxRoot;
  // Expected folding: Male becomes M, EN-GB becomes en-gb and 22000 becomes 22050.
  RegistryVoice(root + "\\Tom\\M16", {{"SpeakerID", "100"}, {"Gender", "Male"}, {"Path", tom},
                                      {"SamplingRate", "22000"}, {"ISOCode", "EN-GB"},
                                      {"builddate", "JAN 01 2020"}});
  // c16 carries 16000, the rate ann takes as she gives none.
  RegistryVoice(root + "\\ann\\c16", {{"SpeakerID", "101"}, {"Gender", "female"}, {"Path", ann}});
  // Speaker ids 700-799 are Chinese voices; this one runs the eng engine.
  RegistryVoice(root + "\\lin\\m22", {{"SpeakerID", "725"}, {"Gender", "F"}, {"Path", lin},
                                      {"Lang", "ENG"}, {"CodePage", "1252"}});
  // Skipped: required values missing, id out of range, no database type.
  RegistryVoice(root + "\\nogender\\m16", {{"SpeakerID", "102"}, {"Path", tom}});
  RegistryVoice(root + "\\nopath\\m16", {{"SpeakerID", "103"}, {"Gender", "M"}});
  RegistryVoice(root + "\\noid\\m16", {{"Gender", "M"}, {"Path", tom}});
  // 10000 is past the 0 to 9999 range and 1x0 is not a number.
  RegistryVoice(root + "\\bigid\\m16", Required(10000, "M", tom));
  RegistryVoice(root + "\\badid\\m16", {{"SpeakerID", "1x0"}, {"Gender", "M"}, {"Path", tom}});
  // x is no database type letter and 17 no rate code.
  RegistryVoice(root + "\\tom\\x16", Required(100, "M", tom));
  RegistryVoice(root + "\\tom\\m17", Required(100, "M", tom));

  // Init's result is not checked; the list it builds is.
  Init();
  std::vector<std::string> listed = Listed();
  // Sorted, since the order in which the store hands out keys is not what is tested.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"ann/c16", "lin/m22", "tom/m16"}));

  const ENGINE_INFO* t = NXAPI_GetEngine("tom", "m16");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nSamplingRate, 22050);
  EXPECT_STREQ(t->szGender, "M");
  EXPECT_STREQ(t->szLang, "eng");
  EXPECT_STREQ(t->szISOCode, "en-gb");
  EXPECT_STREQ(t->szVendor, "px");
  EXPECT_EQ(t->nCodePage, 1252);
  EXPECT_EQ(t->nEmphasis, -1);
  EXPECT_STREQ(t->pszDataPath, tom.c_str());
  EXPECT_EQ(std::string(t->pszLibPath), JoinPath({tom, "bin", LibraryFile("nx_eng")}));
  EXPECT_TRUE(Bound(t));

  const ENGINE_INFO* a = NXAPI_GetEngine("ann", "c16");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->nSamplingRate, 16000) << "no rate: the type's";
  EXPECT_STREQ(a->szGender, "F");
  EXPECT_STREQ(a->szISOCode, "en-US") << "no ISO code: the language's";

  const ENGINE_INFO* l = NXAPI_GetEngine("lin", "m22");
  ASSERT_NE(l, nullptr);
  // Id 725 lies in 700 to 799, so 936 wins over the CodePage value 1252.
  EXPECT_EQ(l->nCodePage, 936);
  EXPECT_STREQ(l->szLang, "eng");
  // Language 7 is 725 / 100; its Lang value renames it eng.
  EXPECT_STREQ(g_Process.szLangCode[7], "eng") << "the Lang value renames the language";

  // An empty type matches any type, so none of these speakers is listed under any type.
  for (const char* skipped : {"nogender", "nopath", "noid", "bigid", "badid"}) {
    EXPECT_EQ(NXAPI_GetEngine(skipped, ""), nullptr) << skipped;
  }
  EXPECT_FALSE(log_.Matching("SpeakerID must be 0 to 9999", NXAPI_LOG_ERROR).empty());
  EXPECT_FALSE(log_.Matching("is no database type").empty());
  EXPECT_FALSE(log_.Matching("engine_list_from_registry").empty());
}

TEST_F(EngineRegistry, QwVoicesRunOnTheWrapperWithUtf8Text) {
  fs::copy_file(LORVANE_QW_TONE_LIB, work_.path() / LibraryFile("libqwttswrapper"));
  // A qw data root needs no bin folder.
  const std::string root = (roots_.path() / "qw").string();
  fs::create_directories(root);
  const std::string qw = "Software\\Denhollow\\QW";  // the first qw root is missing
  // The required values plus a CodePage value.
  auto with_code_page = [&](int id, const char* codePage) {
    auto values = Required(id, "M", root);
    values["CodePage"] = codePage;
    return values;
  };
  RegistryVoice(qw + "\\qwtom\\m22", with_code_page(100, "1252"));
  RegistryVoice(qw + "\\qwlin\\m22", with_code_page(725, "949"));
  RegistryVoice(qw + "\\qwann\\m22", Required(101, "F", root));

  Init();
  std::vector<std::string> listed = Listed();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"qwann/m22", "qwlin/m22", "qwtom/m22"}));
  const ENGINE_INFO* tom = NXAPI_GetEngine("qwtom", "m22");
  ASSERT_NE(tom, nullptr);
  EXPECT_STREQ(tom->szVendor, "qw");
  EXPECT_EQ(tom->nCodePage, 30000);
  // The qw voice's library is the wrapper in the work folder, not anything under its root.
  EXPECT_EQ(std::string(tom->pszLibPath), JoinPath({WorkDir(), LibraryFile("libqwttswrapper")}));
  EXPECT_TRUE(Bound(tom));
  // A Chinese speaker id wins over UTF-8; without a value the language's.
  for (const auto& [speaker, codePage] : {std::pair{"qwlin", 936}, std::pair{"qwann", 1252}}) {
    const ENGINE_INFO* voice = NXAPI_GetEngine(speaker, "m22");
    ASSERT_NE(voice, nullptr) << speaker;
    EXPECT_EQ(voice->nCodePage, codePage) << speaker;
  }
}

TEST_F(EngineRegistry, EachFamilyIsReadFromTheFirstRootThatOpens) {
  const std::string tom = VoiceRoot("Tom-Data");  // a data root keeps its case
  struct Case {
    std::vector<std::string> roots;  // each gets one voice named after it
    std::vector<std::string> listed;
  };
  // Roots are searched as Brennick, Denhollow, PX; only the first that opens is read, so voices of
  // later roots are never listed, and a root outside these three is not searched.
  const Case cases[] = {
      {{"Software\\Brennick\\NX", "Software\\Denhollow\\NX", "Software\\PX\\NX"}, {"brennick/m16"}},
      {{"Software\\Denhollow\\NX", "Software\\PX\\NX"}, {"denhollow/m16"}},
      {{"Software\\PX\\NX"}, {"px/m16"}},
      {{"Software\\Other\\NX"}, {}},
  };
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roots.front());
    // Each case starts from an empty list and a store holding only its own keys.
    NXAPI_Exit();
    fs::remove_all(scratch_.path() / "registry");
    for (const std::string& root : c.roots) {
      // Skips the 9 characters of "Software\\" up to the last separator: "Software\\Brennick\\NX"
      // gives "Brennick", lowered to "brennick".
      std::string speaker = root.substr(9, root.rfind('\\') - 9);
      std::transform(speaker.begin(), speaker.end(), speaker.begin(), ::tolower);
      // id++ gives each voice its own speaker id.
      RegistryVoice(root + "\\" + speaker + "\\m16",
                    Required(id++, "M", tom));
    }
    Init();
    EXPECT_EQ(Listed(), c.listed);
  }
  // A root that opens but holds nothing still ends the search.
  NXAPI_Exit();
  fs::remove_all(scratch_.path() / "registry");
  // A key with no values, so the Brennick root opens but is empty.
  RegistryVoice("Software\\Brennick\\NX", {});
  RegistryVoice("Software\\PX\\NX\\px\\m16", Required(100, "M", tom));
  Init();
  EXPECT_TRUE(Listed().empty());
}

TEST_F(EngineRegistry, SettingsStoreTextsTooLongForTheirFieldsSkipTheVoice) {
  const std::string tom = VoiceRoot("Tom-Data");  // a data root keeps its case
  const std::string root = kNxRoot;
  const std::map<std::string, std::string> good = Required(100, "M", tom);
  auto with = [&](const std::string& name, const std::string& value) {
    auto values = good;
    values[name] = value;
    return values;
  };
  // A speaker of 64 characters leaves no room for the terminator in a 64-byte speaker field.
  RegistryVoice(root + "\\" + std::string(64, 's') + "\\m16", good);
  RegistryVoice(root + "\\longpath\\m16", with("Path", "/" + std::string(300, 'p')));
  RegistryVoice(root + "\\longlang\\m16", with("Lang", "englishlang"));
  RegistryVoice(root + "\\longiso\\m16", with("ISOCode", "en-us-extra"));
  RegistryVoice(root + "\\longversion\\m16", with("version", std::string(20, '1')));
  RegistryVoice(root + "\\longdate\\m16", with("builddate", std::string(16, 'd')));
  RegistryVoice(root + "\\badrate\\m16", with("SamplingRate", "fast"));
  // 19 characters plus the terminator fill the 20-byte version field exactly, so this voice is
  // kept.
  RegistryVoice(root + "\\fits\\m16", with("version", std::string(19, '1')));

  Init();
  EXPECT_EQ(Listed(), std::vector<std::string>{"fits/m16"});
  // Seven voices are skipped, one logged error each.
  EXPECT_EQ(log_.Matching("voice skipped", NXAPI_LOG_ERROR).size(), 7u);
  // The skipped longlang voice did not rename language 1.
  EXPECT_STREQ(g_Process.szLangCode[1], "eng");
}

// ------------------------------------------------------- engine list files

TEST_F(EngineRegistry, ListFileWithTwoVoicesAddsTheSecondAtTheEnd) {
  const std::string tom = VoiceRoot("Tom");
  const std::string john = VoiceRoot("John", "ger", LORVANE_TONE_GER_LIB);
  // Lines may end in CRLF or LF and the leading ";" line adds no voice; each packname line starts
  // a voice whose speaker and type come before _setup_.
  InitFromFile("; voices\r\n"
               "packname Tom_M16_setup_engine\r\n"
               "Path_100:" + tom + "\r\n"
               "Gender:F\r\n"
               "ISOCode:en-GB\r\n"
               "SamplingRate:22000\r\n"
               "CodePage:1250\r\n"
               "packname john_doe_c22_setup_emblinux_engine\n"
               "Path:1101:" + john + "\n"
               "Lang:ger\n");
  // File order is list order, so the second voice comes last.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"tom/m16", "john_doe/c22"}));
  const ENGINE_INFO* t = NXAPI_GetEngine("tom", "m16");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->pszDataPath, tom.c_str()) << "file paths keep their case";
  EXPECT_STREQ(t->szGender, "F");
  // Unlike the settings store, a list file keeps the ISO code's case.
  EXPECT_STREQ(t->szISOCode, "en-GB");
  EXPECT_EQ(t->nSamplingRate, 22050);
  EXPECT_EQ(t->nCodePage, 1250);
  const ENGINE_INFO* j = NXAPI_GetEngine("john_doe", "c22");
  ASSERT_NE(j, nullptr);
  // 1101 is language 11, ger, named again by the Lang line.
  EXPECT_EQ(j->nSpeakerID, 1101);
  EXPECT_STREQ(j->szLang, "ger");
  EXPECT_EQ(std::string(j->pszLibPath), JoinPath({john, "bin", LibraryFile("nx_ger")}));
  EXPECT_TRUE(Bound(t));
  EXPECT_TRUE(Bound(j));
}

TEST_F(EngineRegistry, ListFileLangLineRenamesTheLanguageAndMovesTheLibrary) {
  // Language 45 defaults to "bfr"; the voice ships the eng engine instead.
  const std::string root = VoiceRoot("belgian");
  // Id 4500 is language 45.
  InitFromFile("packname bel_m16_setup_engine\nPath_4500:" + root + "\nLang:ENG\n");
  EXPECT_STREQ(g_Process.szLangCode[45], "eng");
  const ENGINE_INFO* voice = NXAPI_GetEngine("bel", "m16");
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(std::string(voice->pszLibPath), JoinPath({root, "bin", LibraryFile("nx_eng")}));
  EXPECT_EQ(voice->nCodePage, 1252);
  // The ISO code is still language 45's, though the library is now eng's.
  EXPECT_STREQ(voice->szISOCode, "fr-BE");
}

TEST_F(EngineRegistry, ListFilePathLineWithoutIdEndsTheFile) {
  const std::string root = VoiceRoot("tom");
  // Path_: has no id, so reading stops there; bob and his Lang line are never read.
  InitFromFile("packname tom_m16_setup_engine\nPath_100:" + root + "\n"
               "packname ann_m16_setup_engine\nPath_:" + root + "\n"
               "packname bob_m16_setup_engine\nPath_102:" + root + "\nLang:zzz\n");
  EXPECT_EQ(Listed(), std::vector<std::string>{"tom/m16"});
  EXPECT_STREQ(g_Process.szLangCode[1], "eng") << "nothing after the bad Path line is read";
  EXPECT_FALSE(log_.Matching("ends the file", NXAPI_LOG_ERROR).empty());
}

TEST_F(EngineRegistry, ListFileGarbledAndOverlongLinesSkipOnlyTheirVoice) {
  const std::string root = VoiceRoot("tom");
  InitFromFile("packname nomarker_m16\nPath_100:" + root + "\n"          // no marker
               "packname _m16_setup_engine\nPath_101:" + root + "\n"     // no speaker
               "packname " + std::string(64, 's') + "_m16_setup_engine\nPath_102:" + root + "\n"
               "packname tom_m16x16x16x_setup_engine\nPath_103:" + root + "\n"  // type > 9
               "packname big_m16_setup_engine\nPath_10000:" + root + "\n"
               "packname deep_m16_setup_engine\nPath_104:/" + std::string(300, 'd') + "\n"
               "packname cp_m16_setup_engine\nPath_105:" + root + "\nCodePage:cp1252\n"
               "packname iso_m16_setup_engine\nPath_106:" + root + "\nISOCode:en-us-extra\n"
               "packname long_m16_setup_engine\nPath_107:" + root + "\nGender:" +
               std::string(1100, 'F') + "\n"
               "packname ok_m16_setup_engine\nPath_108:" + root + "\n");
  EXPECT_EQ(Listed(), std::vector<std::string>{"ok/m16"});
  // The four packname lines that cannot be split (no marker, no speaker, overlong speaker, type
  // over 9) also leave their Path lines without a voice: 9 voices + 4 Path lines = 13.
  EXPECT_EQ(log_.Matching("engine_list_from_ini", NXAPI_LOG_ERROR).size(), 13u)
      << "each garbled voice is reported, and each Path line it leaves without a voice";
}

TEST_F(EngineRegistry, ListFilesOfAFolderAndMissingFiles) {
  const std::string root = VoiceRoot("tom");
  const fs::path folder = scratch_.path() / "config";
  scratch_.Write("config/nxpath.ini", "packname tom_m16_setup_engine\nPath_100:" + root + "\n");
  nxapi_reset_lang_codes();
  // Sets the process list-file fields by hand, to read a folder rather than one file.
  g_Process.bUseIniFile = 1;
  // The folder has no trailing separator, so the reader has to join it with the file name itself.
  std::snprintf(g_Process.szIniPath, sizeof g_Process.szIniPath, "%s", folder.string().c_str());  // no trailing separator
  // An empty file name makes the folder's list files be read.
  std::strcpy(g_Process.szIniFile, "");
  // BuildEngineList returns 1 here; the folder's missing qwpath.ini is no error.
  EXPECT_EQ(BuildEngineList(), 1) << "qwpath.ini is missing: no error";
  EXPECT_EQ(Listed(), std::vector<std::string>{"tom/m16"});
  ReleaseEngineList();
  // A missing file read as px yields 0.
  EXPECT_EQ(engine_list_from_ini((folder / "missing.ini").string().c_str(), "px"), 0);
}

// ------------------------------------------------------------------ adding

TEST_F(EngineRegistry, AddedVoicesAreFoldedBoundAndDuplicatesRefused) {
  Init();
  const std::string root = VoiceRoot("tom");
  // Every text is given in capitals or in long form to check the folding below.
  ENGINE_INFO* tom = NXAPI_AddNewEngineInfo("TOM", "M16", 100, root.c_str(), "ENG", "male", 0,
                                            "EN-US", "PX", 22000);
  ASSERT_NE(tom, nullptr);
  EXPECT_STREQ(tom->szSpeaker, "tom");
  EXPECT_STREQ(tom->szType, "m16");
  EXPECT_STREQ(tom->szLang, "eng");
  EXPECT_STREQ(tom->szISOCode, "en-us");
  EXPECT_STREQ(tom->szVendor, "px");
  EXPECT_STREQ(tom->szGender, "M");
  EXPECT_EQ(tom->nCodePage, 1252) << "code page 0";
  // 22000 is stored as 22050.
  EXPECT_EQ(tom->nSamplingRate, 22050);
  EXPECT_TRUE(Bound(tom));
  EXPECT_FALSE(log_.Matching("AddEngineToList NXEngine_Init Success", NXAPI_LOG_INFO).empty());

  // Same speaker and type with another id and gender: refused as a duplicate, error -2.
  EXPECT_EQ(NXAPI_AddNewEngineInfo("tom", "m16", 101, root.c_str(), "eng", "F", 1252, "en-US",
                                   "px", 0),
            nullptr);
  EXPECT_EQ(g_LastError.nErrorCode, -2);
  EXPECT_STREQ(g_LastError.szErrorMessage, "Already exist engine name");
  EXPECT_FALSE(log_.Matching("Already Exist Engine (tom-m16)", NXAPI_LOG_ERROR).empty());
  EXPECT_EQ(Listed(), std::vector<std::string>{"tom/m16"});

  // The library folder form and the full library path form.
  const fs::path engines = roots_.path() / "engines";
  fs::create_directories(engines);
  fs::copy_file(LORVANE_TONE_ENG_LIB, engines / LibraryFile("nx_eng"));
  // The Ex form: a data root plus a library folder holding nx_eng.
  ENGINE_INFO* ann = NXAPI_AddNewEngineInfoEx("ann", "l22", 101, root.c_str(), engines.string().c_str(), "eng", "f",
                                              949, "en-US", "px", 0);
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(std::string(ann->pszLibPath), (engines / LibraryFile("nx_eng")).string());
  EXPECT_EQ(ann->nSamplingRate, 22050) << "rate 0: the type's";
  // The host's 949 is kept.
  EXPECT_EQ(ann->nCodePage, 949);
  EXPECT_STREQ(ann->szGender, "F");
  // The Ex2 form: a data block and a full library path, but no data root; binding fails with -112
  // and the voice is not listed.
  const char data[] = "db";
  const std::string library = (engines / LibraryFile("nx_eng")).string();
  EXPECT_EQ(NXAPI_AddNewEngineInfoEx2("bob", "m16", 102, data, sizeof data, library.c_str(), "eng",
                                      "M", 1252, "en-US", "px", 0),
            nullptr)
      << "no data root: the voice cannot be bound";
  EXPECT_FALSE(
      log_.Matching("AddEngineToList NXEngine_Init Failure : -112", NXAPI_LOG_ERROR).empty());
  EXPECT_EQ(Listed(), (std::vector<std::string>{"tom/m16", "ann/l22"}));
}

// An nx voice and a qw voice may share speaker and type: they run on
// different libraries in different slots, so neither is a copy of the other.
TEST_F(EngineRegistry, NxAndQwVoicesOfOneSpeakerAndTypeAreBothKept) {
  fs::copy_file(LORVANE_QW_TONE_LIB, work_.path() / LibraryFile("libqwttswrapper"));
  const std::string qw_root = (roots_.path() / "qw").string();
  fs::create_directories(qw_root);
  const std::string nx_root = VoiceRoot("tom");
  // tom/m22 is written under both the Brennick QW root and the NX root.
  RegistryVoice("Software\\Brennick\\QW\\tom\\m22", Required(100, "M", qw_root));
  RegistryVoice(std::string(kNxRoot) + "\\tom\\m22", Required(100, "M", nx_root));
  RegistryVoice("Software\\Brennick\\QW\\ann\\m22", Required(101, "F", qw_root));
  Init();
  // The qw voices come first here, and tom appears twice.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"ann/m22", "tom/m22", "tom/m22"}));
  // No duplicate is reported across the two families.
  EXPECT_TRUE(log_.Matching("already listed").empty());
  std::vector<std::string> vendors;
  std::vector<int> slots;
  for (const ENGINE_INFO* e = NXAPI_GetFirstInstalledEngine(); e != nullptr;
       e = NXAPI_GetNextInstalledEngine(e)) {
    if (std::strcmp(e->szSpeaker, "tom") != 0) continue;
    EXPECT_TRUE(Bound(e)) << e->szVendor;
    vendors.push_back(e->szVendor);
    slots.push_back(e->nEngineID);
  }
  EXPECT_EQ(vendors, (std::vector<std::string>{"qw", "px"}));
  ASSERT_EQ(slots.size(), 2u);
  // The two tom voices bind distinct slots.
  EXPECT_NE(slots[0], slots[1]);

  // The host adds the nx twin of a listed qw voice; a second qw "ann" is
  // still a copy.
  const std::string ann_root = VoiceRoot("ann");
  // The host adds an nx ann beside the listed qw ann.
  ENGINE_INFO* nx_ann = AddEng("ann", "m22", 101, ann_root, "F");
  ASSERT_NE(nx_ann, nullptr);
  EXPECT_STREQ(nx_ann->szVendor, "px");
  EXPECT_TRUE(Bound(nx_ann));
  // A second qw ann duplicates one of its own family and is refused.
  EXPECT_EQ(NXAPI_AddNewEngineInfo("ann", "m22", 101, qw_root.c_str(), "eng", "F", 1252, "en-US",
                                   "qw", 0),
            nullptr);
  EXPECT_EQ(g_LastError.nErrorCode, NXAPI_INVALID_VALUE_ERROR);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"ann/m22", "tom/m22", "tom/m22", "ann/m22"}));
}

// The arguments of one add call; every field but the one a case changes
// describes a voice that would be added.
struct AddArguments {
  const char* speaker = "tom";
  const char* type = "m16";
  int id = 100;
  const char* dataPath = nullptr;  // null: the test's good data root
  const char* libDir = nullptr;
  const char* lang = "eng";
  const char* gender = "M";
  int codePage = 1252;
  const char* iso = "en-US";
  const char* vendor = "px";
  bool ex2 = false;  // the form with a data block and a library path
  const void* data = "db";
  int dataLength = 2;
};

ENGINE_INFO* Add(const AddArguments& a, const std::string& root) {
  // A null dataPath falls back to the test's root.
  const char* data_path = a.dataPath != nullptr ? a.dataPath : root.c_str();
  // The Ex2 form builds the library path from the root and ignores dataPath and libDir.
  if (a.ex2) {
    const std::string library = JoinPath({root, "bin", LibraryFile("nx_eng")});
    return NXAPI_AddNewEngineInfoEx2(a.speaker, a.type, a.id, a.data, a.dataLength,
                                     library.c_str(), a.lang, a.gender, a.codePage, a.iso,
                                     a.vendor, 0);
  }
  // Otherwise the Ex form; a null libDir leaves the library under the data root's bin folder.
  return NXAPI_AddNewEngineInfoEx(a.speaker, a.type, a.id, data_path, a.libDir, a.lang, a.gender,
                                  a.codePage, a.iso, a.vendor, 0);
}

TEST_F(EngineRegistry, InvalidAddArgumentsAreRefused) {
  Init();
  const std::string root = VoiceRoot("tom");
  // 64 characters overflow the speaker field by its terminator.
  const std::string long_speaker(64, 's');
  // A path of 301 characters, used both as data root and as library folder.
  const std::string long_path = "/" + std::string(300, 'p');
  const std::string long_folder = long_path.substr(0, 250);  // the library name overflows
  // Each case changes one field of an otherwise good voice; each must be refused with -1 and
  // logged as an invalid parameter.
  const std::pair<const char*, AddArguments> cases[] = {
      {"null speaker", {.speaker = nullptr}},
      {"null type", {.type = nullptr}},
      {"null lang", {.lang = nullptr}},
      {"null gender", {.gender = nullptr}},
      {"null ISO code", {.iso = nullptr}},
      {"negative id", {.id = -1}},
      {"id 10000", {.id = 10000}},
      {"negative code page", {.codePage = -1}},
      {"empty type", {.type = ""}},
      {"speaker of 64", {.speaker = long_speaker.c_str()}},
      {"type of 10", {.type = "m16m16m16m"}},
      {"ISO code of 10", {.iso = "en-US-more"}},
      {"vendor of 10", {.vendor = "pxpxpxpxpx"}},
      {"data path of 301", {.dataPath = long_path.c_str()}},
      {"library folder of 301", {.libDir = long_path.c_str()}},
      {"library path of 261", {.libDir = long_folder.c_str()}},
      {"no data block", {.ex2 = true, .data = nullptr}},
      {"empty data block", {.ex2 = true, .dataLength = 0}},
  };
  for (const auto& [what, arguments] : cases) {
    SCOPED_TRACE(what);
    // Reset before each case, so error code and log show only this call.
    g_LastError.nErrorCode = 0;
    log_.Clear();
    EXPECT_EQ(Add(arguments, root), nullptr);
    EXPECT_EQ(g_LastError.nErrorCode, -1);
    EXPECT_FALSE(log_.Matching("Invalid param", NXAPI_LOG_ERROR).empty());
  }
  EXPECT_TRUE(Listed().empty());
  EXPECT_NE(Add({}, root), nullptr) << "the unchanged arguments are a good voice";
}

TEST_F(EngineRegistry, VoiceWhoseLibraryIsNotItsEngineIsDropped) {
  Init();
  const std::string wrong = VoiceRoot("wrong", "eng", LORVANE_TONE_GER_LIB);  // has only _GER entries
  const std::string text = VoiceRoot("text");
  // A text file under the library's name, which cannot be loaded.
  std::ofstream(JoinPath({text, "bin", LibraryFile("nx_eng")})) << "not a library\n";
  // Wrong entry points, an unloadable file and a root that does not exist each fail binding, log
  // one failure and leave a negative last error.
  for (const std::string& root : {wrong, text, roots_.path().string() + "/missing"}) {
    SCOPED_TRACE(root);
    log_.Clear();
    EXPECT_EQ(AddEng("tom", "m16", 100, root), nullptr);
    EXPECT_LT(g_LastError.nErrorCode, 0);
    EXPECT_EQ(log_.Matching("AddEngineToList NXEngine_Init Failure", NXAPI_LOG_ERROR).size(), 1u);
  }
  EXPECT_TRUE(Listed().empty());
  // A failed voice leaves no slot behind: the next good one still binds.
  ENGINE_INFO* good = AddEng("tom", "m16", 100, VoiceRoot("good"));
  ASSERT_NE(good, nullptr);
  EXPECT_TRUE(Bound(good));
}

// ----------------------------------------------------------------- lookups

class EngineLookups : public EngineRegistry {
 protected:
  // Each lookup test starts with three bound voices in the order tom, ann, hans; hans runs the ger
  // engine with id 1100, language 11.
  void SetUp() override {
    Init();
    tom_root_ = VoiceRoot("tom");
    ann_root_ = VoiceRoot("ann");
    hans_root_ = VoiceRoot("hans", "ger", LORVANE_TONE_GER_LIB);
    tom_ = AddEng("tom", "m16", 100, tom_root_);
    ann_ = AddEng("ann", "c22", 101, ann_root_, "F");
    hans_ = NXAPI_AddNewEngineInfo("hans", "m16", 1100, hans_root_.c_str(), "ger", "M", 1252,
                                   "de-DE", "px", 0);
    ASSERT_NE(tom_, nullptr);
    ASSERT_NE(ann_, nullptr);
    ASSERT_NE(hans_, nullptr);
  }

  std::string tom_root_, ann_root_, hans_root_;
  ENGINE_INFO* tom_ = nullptr;
  ENGINE_INFO* ann_ = nullptr;
  ENGINE_INFO* hans_ = nullptr;
};

TEST_F(EngineLookups, GetEngineFoldsCaseAndRebindsTheVoice) {
  // Speaker and type fold case; an empty or null type matches any.
  EXPECT_EQ(NXAPI_GetEngine("TOM", "M16"), tom_);
  EXPECT_EQ(NXAPI_GetEngine("Ann", ""), ann_);
  EXPECT_EQ(NXAPI_GetEngine("ann", nullptr), ann_);
  EXPECT_EQ(NXAPI_GetEngine("tom", "c22"), nullptr);
  // A 100-character speaker, longer than the speaker field, finds nothing.
  EXPECT_EQ(NXAPI_GetEngine(std::string(100, 't').c_str(), "m16"), nullptr);

  // A voice whose slot was shut down gets a slot again.
  ASSERT_EQ(NXEngine_Exit(tom_->nEngineID), 0);
  // Exit frees the slot but the voice stays in the list.
  EXPECT_FALSE(Bound(tom_));
  EXPECT_EQ(NXAPI_GetEngine("tom", "m16"), tom_);
  EXPECT_TRUE(Bound(tom_));
}

TEST_F(EngineLookups, DroppedVoiceLeavesOtherVoicesBound) {
  // Rebinding moves tom to the slot after hans's, which is the id a new
  // voice is given before its own binding.
  ASSERT_EQ(NXEngine_Exit(tom_->nEngineID), 0);
  ASSERT_EQ(NXAPI_GetEngine("tom", "m16"), tom_);
  ASSERT_EQ(tom_->nEngineID, hans_->nEngineID + 1);
  // The failing voice is given that same id before its binding fails; the checks below show tom
  // and hans stay bound.
  EXPECT_EQ(AddEng("bad", "m16", 102, VoiceRoot("bad", "eng", LORVANE_TONE_GER_LIB)), nullptr);
  EXPECT_TRUE(Bound(tom_));
  EXPECT_TRUE(Bound(hans_));
}

TEST_F(EngineLookups, GetEngineExMatchesPaths) {
  const std::string tom_lib = JoinPath({tom_root_, "bin", LibraryFile("nx_eng")});
  EXPECT_EQ(NXAPI_GetEngineEx("ann", "c22", nullptr, ""), ann_) << "no paths: GetEngine";
  // A matching library path or data root selects the voice; another voice's data root does not.
  EXPECT_EQ(NXAPI_GetEngineEx("tom", "m16", tom_lib.c_str(), nullptr), tom_);
  EXPECT_EQ(NXAPI_GetEngineEx("tom", "m16", nullptr, tom_root_.c_str()), tom_);
  EXPECT_EQ(NXAPI_GetEngineEx("tom", "m16", nullptr, ann_root_.c_str()), nullptr);
  EXPECT_EQ(NXAPI_GetEngineEx(nullptr, nullptr, nullptr, hans_root_.c_str()), hans_)
      << "without a type only the paths count";
  // The type must still match when both paths do.
  EXPECT_EQ(NXAPI_GetEngineEx("tom", "c22", tom_lib.c_str(), tom_root_.c_str()), nullptr);
}

TEST_F(EngineLookups, GetEngineEx2ByLanguageAndGender) {
  // Voices are tried in list order; null or empty arguments match the first.
  EXPECT_EQ(NXAPI_GetEngineEx2(nullptr, nullptr), tom_) << "the first voice";
  EXPECT_EQ(NXAPI_GetEngineEx2("", ""), tom_);
  // Language and gender fold case.
  EXPECT_EQ(NXAPI_GetEngineEx2("GER", nullptr), hans_);
  EXPECT_EQ(NXAPI_GetEngineEx2("eng", "f"), ann_);
  EXPECT_EQ(NXAPI_GetEngineEx2(nullptr, "F"), ann_);
  // hans, the only ger voice, is male, and no kor voice exists.
  EXPECT_EQ(NXAPI_GetEngineEx2("ger", "F"), nullptr);
  EXPECT_EQ(NXAPI_GetEngineEx2("kor", nullptr), nullptr);
}

TEST_F(EngineLookups, GetEngineEx3NeedsTheSpeakerAndRebinds) {
  // The speaker is required; the type may be null, and language and ISO code fold case.
  EXPECT_EQ(NXAPI_GetEngineEx3("HANS", nullptr, "GER", "de-de", nullptr), hans_);
  EXPECT_EQ(NXAPI_GetEngineEx3("tom", "m16", "eng", nullptr, tom_->szBuildDate), tom_);
  EXPECT_EQ(NXAPI_GetEngineEx3("tom", nullptr, "ger", nullptr, nullptr), nullptr);
  // A given build date must match; "never" matches no voice.
  EXPECT_EQ(NXAPI_GetEngineEx3("tom", nullptr, nullptr, nullptr, "never"), nullptr);
  g_LastError.nErrorCode = 0;
  // Without a speaker the call fails with -1 even when the other fields match.
  EXPECT_EQ(NXAPI_GetEngineEx3(nullptr, "m16", "eng", nullptr, nullptr), nullptr);
  EXPECT_EQ(g_LastError.nErrorCode, -1);

  // As with GetEngine, a voice whose slot was shut down is bound again.
  ASSERT_EQ(NXEngine_Exit(hans_->nEngineID), 0);
  EXPECT_EQ(NXAPI_GetEngineEx3("hans", "m16", nullptr, nullptr, nullptr), hans_);
  EXPECT_TRUE(Bound(hans_));
}

TEST_F(EngineLookups, WalkingTheListInInsertionOrder) {
  EXPECT_EQ(NXAPI_GetFirstInstalledEngine(), tom_);
  EXPECT_EQ(NXAPI_GetNextInstalledEngine(tom_), ann_);
  EXPECT_EQ(NXAPI_GetNextInstalledEngine(ann_), hans_);
  EXPECT_EQ(NXAPI_GetNextInstalledEngine(hans_), nullptr) << "the last voice";
  // A copy of tom's fields at another address is not in the list: the walk goes by address, not by
  // content.
  const ENGINE_INFO stranger = *tom_;
  EXPECT_EQ(NXAPI_GetNextInstalledEngine(&stranger), nullptr);

  log_.Clear();
  EXPECT_EQ(NXAPI_GetNextInstalledEngine(nullptr), nullptr);
  EXPECT_EQ(g_LastError.nErrorCode, -1);
  EXPECT_FALSE(log_.Matching("Invalid param", NXAPI_LOG_ERROR).empty());
}

TEST_F(EngineLookups, FieldCopiesIncludeTheSlotsView) {
  // Buffers sized as the record's fields: 64 for the speaker, 10 for short codes, 20 for the
  // version, 16 for the build date.
  char speaker[64], type[10], lib[NXENGINE_PATH_SIZE], data[NXENGINE_PATH_SIZE], lang[10],
      gender[10], version[20], iso[10], vendor[10], build[16];
  int id = 0, rate = 0, channels = 0;
  ASSERT_EQ(NXAPI_GetEngineInfoFieldEx3(hans_, speaker, type, &id, lib, data, lang, gender, version,
                                        &rate, &channels, iso, vendor, build),
            0);
  EXPECT_STREQ(speaker, "hans");
  EXPECT_STREQ(type, "m16");
  EXPECT_EQ(id, 1100);
  EXPECT_EQ(std::string(lib), JoinPath({hans_root_, "bin", LibraryFile("nx_ger")}));
  EXPECT_EQ(std::string(data), hans_root_);
  EXPECT_STREQ(lang, "ger");
  EXPECT_STREQ(gender, "M");
  EXPECT_STREQ(iso, "de-de");
  EXPECT_STREQ(vendor, "px");
  EXPECT_STREQ(build, hans_->szBuildDate);
  // Version and rate come from the bound slot, not from the voice record.
  const NX_ENGINE_SLOT& slot = g_Process.EngineSlots[hans_->nEngineID];
  EXPECT_STREQ(version, slot.szVersion);
  int dots = 0;
  // The slot's version has four dotted fields.
  for (const char* c = version; *c != '\0'; ++c) dots += *c == '.' ? 1 : 0;
  EXPECT_EQ(dots, 3) << version;
  EXPECT_EQ(rate, slot.nSamplingRate);
  EXPECT_GT(rate, 0);
  // The channel count reported is 1024.
  EXPECT_EQ(channels, 1024);

  // The short forms fill only what they name.
  std::memset(speaker, 'x', sizeof speaker);
  std::memset(type, 'x', sizeof type);
  EXPECT_EQ(NXAPI_GetEngineInfoField(ann_, speaker, type), 0);
  EXPECT_STREQ(speaker, "ann");
  EXPECT_STREQ(type, "c22");
  // Only id and vendor are asked for; the null outputs are skipped.
  EXPECT_EQ(NXAPI_GetEngineInfoFieldEx2(tom_, nullptr, nullptr, &id, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, vendor),
            0);
  EXPECT_EQ(id, 100);
  // A null voice gives -1.
  EXPECT_EQ(NXAPI_GetEngineInfoFieldEx(nullptr, speaker, type, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr),
            -1);

  // A voice without a slot is bound for the slot's fields.
  ASSERT_EQ(NXEngine_Exit(tom_->nEngineID), 0);
  rate = 0;
  // Asking for the rate binds the voice again, as the two checks below show.
  EXPECT_EQ(NXAPI_GetEngineInfoFieldEx(tom_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, &rate, nullptr, nullptr),
            0);
  EXPECT_TRUE(Bound(tom_));
  EXPECT_EQ(rate, g_Process.EngineSlots[tom_->nEngineID].nSamplingRate);
}

// ---------------------------------------------------------------- removing

TEST_F(EngineLookups, RemovingVoicesShutsTheirSlotsDown) {
  // Kept to check the slot after the voice is gone.
  const int tom_slot = tom_->nEngineID;
  // The speaker folds case, as in lookups.
  NXAPI_RemoveEngineInfo("TOM", "m16");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"ann/c22", "hans/m16"}));
  int error = 0;
  EXPECT_EQ(NXEngine_BoundSlot(tom_slot, &error), nullptr);
  EXPECT_FALSE(log_.Matching("RemoveEngineInList (tom, m16)", NXAPI_LOG_INFO).empty());

  // An unknown speaker changes nothing; a null one sets -1.
  NXAPI_RemoveEngineInfo("nobody", "m16");
  EXPECT_EQ(Listed().size(), 2u);
  g_LastError.nErrorCode = 0;
  NXAPI_RemoveEngineInfo(nullptr, "m16");
  EXPECT_EQ(g_LastError.nErrorCode, -1);

  // Removing all logs its start and end and leaves no slot bound.
  NXAPI_RemoveAllEngineInfo();
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(log_.Matching("RemoveEngineInList : All Engines", NXAPI_LOG_INFO).empty());
  EXPECT_FALSE(log_.Matching("RemoveEngineInList : finished", NXAPI_LOG_INFO).empty());
  EXPECT_EQ(g_Process.bEngineTableInitialized, 0) << "no slot left bound";

  // The list can be filled again afterwards.
  EXPECT_NE(AddEng("tom", "m16", 100, tom_root_), nullptr);
}

// ---------------------------------------------------------------- updating

TEST_F(EngineRegistry, UpdateAddsOnlyNewVoicesOfTheUpdateRoot) {
  Init();
  // With no PX root in the store yet, the update fails with -119, which is also the last error and
  // is logged.
  EXPECT_EQ(NXAPI_UpdateInstalledEngine(), -119) << "no update root";
  EXPECT_EQ(g_LastError.nErrorCode, -119);
  EXPECT_FALSE(log_.Matching("NXEngine_UpdateEngineList fail (-119)", NXAPI_LOG_ERROR).empty());

  const std::string tom = VoiceRoot("Tom-Data");  // a data root keeps its case
  const std::string ann = VoiceRoot("ann");
  // tom is added by the host first; then tom and ann are written under the PX root.
  ASSERT_NE(AddEng("tom", "m16", 100, tom), nullptr);
  RegistryVoice("Software\\PX\\NX\\tom\\m16", Required(100, "M", tom));
  RegistryVoice("Software\\PX\\NX\\ann\\c22", Required(101, "F", ann));
  log_.Clear();
  // Only ann is new; tom, already listed, is not read again.
  EXPECT_EQ(NXAPI_UpdateInstalledEngine(), 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"tom/m16", "ann/c22"}));
  EXPECT_TRUE(log_.Matching("already listed").empty()) << "known voices are not even read";
  // A second update finds nothing new.
  EXPECT_EQ(NXAPI_UpdateInstalledEngine(), 0);
  EXPECT_EQ(Listed().size(), 2u);
}

// ------------------------------------------------------ companion modules

struct ModuleCalls {
  std::vector<std::string> codePages;  // "init <page> <folder>", "exit <page>"
  // One "<id> <type> <lang> <emphasis> <speaker>" line per init_speaker call.
  std::vector<std::string> speakers;
};
// Global because the recorders are plain functions put into the modules' function pointers.
ModuleCalls g_calls;

// Records the code page and the folder it is given.
int RecordInitCodePage(const char*, const char* path, int codePage, NXAPI_LOG_CALLBACK, int) {
  g_calls.codePages.push_back("init " + std::to_string(codePage) + " " + path);
  return 0;
}
int RecordExitCodePage(int codePage) {
  g_calls.codePages.push_back("exit " + std::to_string(codePage));
  return 0;
}
// The engine argument is read as the voice record, for its speaker.
int RecordInitSpeaker(int id, void* engine, const char* type, const char* lang, const char*,
                      const char*, int emphasis, int) {
  g_calls.speakers.push_back(std::to_string(id) + " " + type + " " + lang + " " +
                             std::to_string(emphasis) + " " +
                             (static_cast<ENGINE_INFO*>(engine)->szSpeaker));
  return 0;
}

TEST_F(EngineRegistry, LinkedModulesLearnEveryVoiceAndItsCodePage) {
  Init();
  // Cleared, since g_calls outlives each test.
  g_calls = {};
  // Marks both companion modules linked and routes their calls to the recorders.
  g_NXAPIDll.nxssml.bLinked = 1;
  g_NXAPIDll.nxssml.init_speaker = RecordInitSpeaker;
  g_NXAPIDll.nxconv.bLinked = 1;
  g_NXAPIDll.nxconv.initcodepage = RecordInitCodePage;
  g_NXAPIDll.nxconv.exitcodepage = RecordExitCodePage;

  const std::string tom = VoiceRoot("Tom-Data");  // a data root keeps its case
  const std::string ann = VoiceRoot("ann");
  // Empty files named as code page libraries: cp1250 in tom's bin, px_cp949 in ann's.
  std::ofstream(JoinPath({tom, "bin", LibraryFile("cp1250")})) << "";
  std::ofstream(JoinPath({ann, "bin", LibraryFile("px_cp949")})) << "";
  ASSERT_NE(Add({.speaker = "tom", .id = 100, .codePage = 1250}, tom), nullptr);
  ASSERT_NE(Add({.speaker = "ann", .id = 101, .codePage = 1252}, ann), nullptr);
  // bob uses ann's root, where px_cp949 lies, so his 949 is set up with ann's bin folder.
  ASSERT_NE(Add({.speaker = "bob", .id = 102, .codePage = 949}, ann), nullptr);
  // Only code pages with a library file in the voice's bin folder reach init, with the folder
  // ending in a separator.
  EXPECT_EQ(g_calls.codePages, (std::vector<std::string>{"init 1250 " + JoinPath({tom, "bin", ""}),
                                                         "init 949 " + JoinPath({ann, "bin", ""})}))
      << "ann's 1252 has no library in her bin folder";
  // Each added voice reaches init_speaker with emphasis -1.
  EXPECT_EQ(g_calls.speakers,
            (std::vector<std::string>{"100 m16 eng -1 tom", "101 m16 eng -1 ann",
                                      "102 m16 eng -1 bob"}));

  g_calls.codePages.clear();
  // Releasing the list calls exit for every voice's code page in list order, 1252 included, though
  // it was never set up.
  ReleaseEngineList();
  EXPECT_EQ(g_calls.codePages, (std::vector<std::string>{"exit 1250", "exit 1252", "exit 949"}));
  // Unlinks the modules so later tests in the process do not reach the recorders.
  g_NXAPIDll.nxssml = {};
  g_NXAPIDll.nxconv = {};
}

}  // namespace
}  // namespace lorvane::test
