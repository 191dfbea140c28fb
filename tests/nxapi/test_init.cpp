// Initialization, configuration, the language table, versions and exit.

#include <gtest/gtest.h>

#include <cstring>
#include <cctype>
#include <string>

#include "../support/library_files.h"
#include "base/nxapi_config.h"
#include "base/nxapi_error.h"
#include "base/nxapi_locks.h"
#include "nxapi_init.h"
#include "nxapi_process.h"
#include "sdk_test_fixture.h"

namespace lorvane::test {
namespace {

using Initialization = SdkTest;

// "4.5.0.22, Mmm dd yyyy", the day right-aligned in two characters.
bool IsVersionWithBuildDate(const std::string& text) {
  const std::string prefix = "4.5.0.22, ";
  // The date part must be exactly 11 characters: three month letters, a blank, two day places, a
  // blank and four year digits. rfind at position 0 only tests that the text starts with the
  // prefix.
  if (text.size() != prefix.size() + 11 || text.rfind(prefix, 0) != 0) return false;
  const std::string date = text.substr(prefix.size());
  // Each character is cast to unsigned char first, because passing a negative char to isdigit,
  // isupper or islower is undefined.
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  return std::isupper(static_cast<unsigned char>(date[0])) && std::islower(static_cast<unsigned char>(date[1])) &&
         std::islower(static_cast<unsigned char>(date[2])) && date[3] == ' ' &&
         (date[4] == ' ' || digit(date[4])) && digit(date[5]) && date[6] == ' ' &&
         digit(date[7]) && digit(date[8]) && digit(date[9]) && digit(date[10]);
}

TEST_F(Initialization, WorkingDirectoryEndsWithExactlyOneSeparator) {
  const std::string separated = JoinPath({WorkDir(), ""});
  // Two inputs are tried: the directory without a trailing separator and the same one with it.
  // Both must store the separated form, so the separator is added when missing and never doubled.
  for (const std::string& given : {WorkDir(), separated}) {
    SCOPED_TRACE(given);
    // Exit before each call makes every Init a first one; the 0x11111 expected here differs from
    // the 0 a repeated Init gives further down.
    NXAPI_Exit();
    EXPECT_EQ(NXAPI_Init(given.c_str()), 0x11111);
    EXPECT_EQ(std::string(g_Process.szWorkPath), separated);
    EXPECT_EQ(g_Process.bInitialized, 1);
  }
}

TEST_F(Initialization, NoDirectoryMeansTheCurrentOne) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(work_.path());
  // Both a null pointer and an empty string must resolve to the current directory, which was just
  // switched to the work folder.
  for (const char* given : {static_cast<const char*>(nullptr), ""}) {
    NXAPI_Exit();
    EXPECT_GE(NXAPI_Init(given), 0);
    EXPECT_EQ(std::string(g_Process.szWorkPath), JoinPath({std::filesystem::current_path().string(), ""}));
  }
  // EXPECT failures do not leave the test, so this line always restores the caller's directory for
  // later tests.
  std::filesystem::current_path(previous);
}

TEST_F(Initialization, UnusableWorkingDirectoriesAreRefusedAndNothingIsInitialized) {
  const std::string too_long = "/" + std::string(300, 'd');
  // A directory that does not exist and a 301-character path must both give -1 and leave
  // bInitialized at 0.
  for (const std::string& given : {WorkDir() + "/missing", too_long}) {
    SCOPED_TRACE(given.substr(0, 40));
    EXPECT_EQ(NXAPI_Init(given.c_str()), -1);
    EXPECT_EQ(g_Process.bInitialized, 0);
    // Even for input too long to fit, szWorkPath must stay terminated inside its array.
    EXPECT_LT(std::strlen(g_Process.szWorkPath), sizeof g_Process.szWorkPath);
  }
}

TEST_F(Initialization, SecondInitSucceedsWithoutLinkingAgain) {
  NXAPI_Init(WorkDir().c_str());
  log_.Clear();
  EXPECT_EQ(NXAPI_Init(WorkDir().c_str()), 0);
  // The repeated call returns 0 and must log no "InitNXPlay" line, so the libraries are not linked
  // again.
  EXPECT_TRUE(log_.Matching("InitNXPlay").empty());
}

TEST_F(Initialization, EngineListFileInTheDocumentsFolderSelectsConfigurationFiles) {
  NXAPI_Init(WorkDir().c_str());
  EXPECT_EQ(g_Process.bUseIniFile, 0) << "no engine list file anywhere: the settings store";
  // Exit here lets the next Init repeat the search for the engine list file.
  NXAPI_Exit();

  // Only the file's presence matters: it is written empty, and Init records its full path in
  // szIniFile.
  const auto file = scratch_.Write("documents/Brennick/config/nxpath.ini", "");
  NXAPI_Init(WorkDir().c_str());
  EXPECT_EQ(g_Process.bUseIniFile, 1);
  EXPECT_EQ(std::string(g_Process.szIniFile), file.string());
}

TEST_F(Initialization, ConfigurationSettersResetTheSourceAndInitWithIniUsesIt) {
  // The flag is forced to 1 so the test can show that SetIniPath clears it.
  g_Process.bUseIniFile = 1;
  EXPECT_EQ(NXAPI_SetIniPath(scratch_.str().c_str()), 0);
  EXPECT_EQ(g_Process.bUseIniFile, 0);
  EXPECT_EQ(NXAPI_InitWithINI4Windows(WorkDir().c_str()), 0x11111);
  EXPECT_EQ(g_Process.bUseIniFile, 1);
  // InitWithINI4Windows turns the flag back on and builds szIniFile as the stored path plus
  // "/nxpath.ini".
  EXPECT_EQ(std::string(g_Process.szIniFile), scratch_.str() + "/nxpath.ini");

  EXPECT_EQ(NXAPI_SetIniFile("/etc/engines.ini"), 0);
  EXPECT_STREQ(g_Process.szIniFile, "/etc/engines.ini");
  // Setting a file name empties the stored ini path.
  EXPECT_STREQ(g_Process.szIniPath, "");

  const std::string too_long(300, 'p');
  EXPECT_EQ(NXAPI_SetIniFile(too_long.c_str()), NXAPI_INVALID_PARAM_ERROR);
  // A refused name still empties szIniFile; it does not keep the previous one.
  EXPECT_STREQ(g_Process.szIniFile, "");
}

TEST_F(Initialization, TemporaryFolderGetsOneSeparatorAndLongOnesAreRefused) {
  NXAPI_SetTemporaryFolder("/var/tmp/lorvane");
  EXPECT_EQ(std::string(g_Process.szTempFolder), JoinPath({"/var/tmp/lorvane", ""}));
  const std::string other = JoinPath({"/var/tmp/other", ""});
  NXAPI_SetTemporaryFolder(other.c_str());
  EXPECT_EQ(std::string(g_Process.szTempFolder), other);
  // The empty name and the overlong one below are both ignored, so the previous folder stays in
  // place.
  NXAPI_SetTemporaryFolder("");
  EXPECT_EQ(std::string(g_Process.szTempFolder), other);
  const std::string too_long(255, 't');  // no room left for the separator
  NXAPI_SetTemporaryFolder(too_long.c_str());
  EXPECT_EQ(std::string(g_Process.szTempFolder), other);
}

TEST_F(Initialization, LanguageEntriesAfterTheSectionChangeTheTableAndBadOnesAreSkipped) {
  work_.Write("nxapi_config.ini",
              "xyz=60\n"          // before the section: no effect
              "[LANG]\n"
              "abc=60\n"
              "eng =62\n"         // blanks are part of the code
              "toolongcode=61\n"
              "kor=100\n"
              "noequals\n"
              "neg=-1\n"
              "hex=0x3f\n"
              "\n"
              "spa=63\trest of line\r\n");
  NXAPI_Init(WorkDir().c_str());
  // Of the eight lines after [LANG], only abc, "eng " and spa are stored. The five logged errors
  // are toolongcode, kor=100, noequals, neg=-1 and hex=0x3f. The blank line and xyz, which comes
  // before the section, log nothing.
  EXPECT_STREQ(g_Process.szLangCode[60], "abc");
  EXPECT_STREQ(g_Process.szLangCode[62], "eng ");
  EXPECT_STREQ(g_Process.szLangCode[61], "");
  EXPECT_STREQ(g_Process.szLangCode[63], "spa");
  // Indexes the file never set keep their built-in codes; kor=100 did not overwrite index 0.
  EXPECT_STREQ(g_Process.szLangCode[0], "kor");
  EXPECT_STREQ(g_Process.szLangCode[1], "eng");
  EXPECT_STREQ(g_Process.szLangCode[35], "null");
  EXPECT_STREQ(g_Process.szLangCode[57], "bul");
  EXPECT_STREQ(g_Process.szLangCode[99], "");
  EXPECT_EQ(log_.Matching("nxapi_config.ini", NXAPI_LOG_ERROR).size(), 5u);
}

TEST_F(Initialization, OverlongConfigurationLinesAreSkippedWhole) {
  // The 1500-character line must be dropped whole: its "=70" tail must not be read as a new entry,
  // and the foo line after it is still read.
  work_.Write("nxapi_config.ini", "[LANG]\n" + std::string(1500, 'x') + "=70\nfoo=71\n");
  NXAPI_Init(WorkDir().c_str());
  EXPECT_STREQ(g_Process.szLangCode[70], "");
  EXPECT_STREQ(g_Process.szLangCode[71], "foo");
}

TEST_F(Initialization, VersionNamesTheSdkAndItsBuildDate) {
  char version[NXAPI_VERSION_SIZE];
  // Filling the buffer with 'x' first means a missing terminator would show up in the check on the
  // last byte.
  std::memset(version, 'x', sizeof version);
  NXAPI_GetVersion(version);
  EXPECT_TRUE(IsVersionWithBuildDate(version)) << version;
  EXPECT_EQ(version[sizeof version - 1], '\0');

  g_LastError.nErrorCode = 0;
  NXAPI_GetVersion(nullptr);
  EXPECT_EQ(g_LastError.nErrorCode, NXAPI_INVALID_PARAM_ERROR);
  g_LastError.nErrorCode = 0;
  NXAPI_GetVersionEx(nullptr);
  EXPECT_EQ(g_LastError.nErrorCode, NXAPI_INVALID_PARAM_ERROR);
  // GetVersion and GetVersionEx report a null buffer through g_LastError, while GetSSMLVersion
  // returns the error code.
  EXPECT_EQ(NXAPI_GetSSMLVersion(nullptr), NXAPI_INVALID_PARAM_ERROR);
}

// The memory callback is a plain function pointer with no user data, so its lines are collected in
// a file-level vector.
std::vector<std::string> MemoryLines;
void RecordMemoryLine(const char*, const char* message, NXAPI_MEMORY_STATUS*,
                      NXAPI_PROCESS_MEMORY_COUNTERS*) {
  MemoryLines.emplace_back(message);
}

TEST_F(Initialization, ExitTwiceOnlyWritesTheMemoryLinesTheSecondTime) {
  NXAPI_SetCallback4Memory(RecordMemoryLine);
  MemoryLines.clear();
  NXAPI_Init(WorkDir().c_str());
  EXPECT_EQ(MemoryLines, (std::vector<std::string>{"NXAPI_Init [START]", "NXAPI_Init [END]"}));

  NXAPI_Exit();
  EXPECT_EQ(g_Process.bInitialized, 0);
  // The first Exit clears bInitialized and removes the locks.
  EXPECT_FALSE(nxapi_locks_exist());
  log_.Clear();
  MemoryLines.clear();
  // A second Exit still writes its START and END memory lines, but it logs no ExitNXAPIDlls step.
  NXAPI_Exit();
  EXPECT_EQ(MemoryLines, (std::vector<std::string>{"NXAPI_Exit [START]", "NXAPI_Exit [END]"}));
  EXPECT_TRUE(log_.Matching("ExitNXAPIDlls").empty());
  // The callback is removed so later tests do not write into MemoryLines.
  NXAPI_SetCallback4Memory(nullptr);
}

TEST_F(Initialization, LazyInitializationCreatesTheLocksOnce) {
  g_Process.szWorkPath[0] = '\0';
  // With the working directory emptied, the first check initializes, sets the directory to "." and
  // creates the locks. The second check returns 0 and leaves the locks in place.
  EXPECT_EQ(NXAPI_CheckInitialize(), 0x11111);
  EXPECT_STREQ(g_Process.szWorkPath, ".") << "an unset working directory becomes the current one";
  EXPECT_TRUE(nxapi_locks_exist());
  EXPECT_EQ(NXAPI_CheckInitialize(), 0);
  EXPECT_TRUE(nxapi_locks_exist());
}

}  // namespace
}  // namespace lorvane::test
