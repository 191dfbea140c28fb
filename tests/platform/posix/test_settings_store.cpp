/*
 * Tests a file-backed store of registry-style keys: each key is a folder under a hive folder, and
 * its values sit in a values.reg text file, one quoted name and typed value per line. The fixture
 * points the registry-folder variable at a fresh temp folder per test and deletes it afterwards,
 * with its ScopedEnv members letting tests set the three variables that place the hive. Helpers
 * read values with the size-then-data protocol, list subkeys by index until failure, and read or
 * write files directly. Failure tests swap entries of the SystemCalls() table for functions that
 * fail with a chosen errno, then reset it.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../support/scoped_env.h"
#include "../../support/temp_dir.h"
#include "platform/system_calls.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Copies every character of the view; a view built with an explicit length keeps embedded and
// trailing zeros, which the tests use to spell terminators.
Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

using lorvane::test::MakeTempFolder;
using lorvane::test::ScopedEnv;

struct QueryResult {
  ErrorCode result = kErrorGenFailure;
  std::uint32_t type = 0;
  Bytes data;
};

// Asks for the size, then reads the value with exactly that much room.
QueryResult Query(const SettingsKey& key, const std::string& name) {
  // The first call passes no buffer and only learns type and size; if it fails, data stays empty
  // and the failure is returned.
  QueryResult query;
  std::uint32_t size = 0;
  query.result = key.QueryValue(name, &query.type, nullptr, &size);
  if (query.result != kErrorSuccess) return query;
  query.data.resize(size);
  // The second call gets exactly the reported room, then data is cut to the size it reports back.
  // For "Anna" the first call reports 5, the terminator included.
  query.result = key.QueryValue(name, &query.type, query.data.data(), &size);
  query.data.resize(size);
  return query;
}

std::vector<std::string> Subkeys(const SettingsKey& key) {
  std::vector<std::string> names;
  std::string name;
  // Stops at the first non-success, so the end of the list and any other error look the same to
  // callers.
  for (std::uint32_t index = 0; key.EnumSubkey(index, &name) == kErrorSuccess; ++index) names.push_back(name);
  return names;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  // Sorted so comparisons do not depend on the order the directory iterator returns.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every test gets its own empty registry folder.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(root_ = MakeTempFolder("lorvane-settings-"));
    // Every hive folder then lands under root_, which TearDown removes.
    registry_dir_.Set(root_.string());
  }

  void TearDown() override {
    // Reset here as well, since an ASSERT inside a failure loop returns before that loop's own
    // reset.
    ResetSystemCalls();
    // The error_code overload keeps a removal failure from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::unique_ptr<SettingsKey> Create(Hive hive, const std::string& path) {
    std::unique_ptr<SettingsKey> key;
    // EXPECT rather than ASSERT so the helper can return a value; on failure the test is marked
    // and gets whatever CreateKey left in the pointer.
    EXPECT_EQ(SettingsStore::CreateKey(hive, path, &key), kErrorSuccess) << path;
    return key;
  }

  std::unique_ptr<SettingsKey> Open(Hive hive, const std::string& path) {
    std::unique_ptr<SettingsKey> key;
    EXPECT_EQ(SettingsStore::OpenKey(hive, path, &key), kErrorSuccess) << path;
    return key;
  }

  // The current-user hive folder under root_; tests build expected values.reg paths from it.
  fs::path UserFolder() const { return root_ / "HKEY_CURRENT_USER"; }

  ScopedEnv registry_dir_{"LORVANE_REGISTRY_DIR"};
  ScopedEnv config_home_{"XDG_CONFIG_HOME"};
  ScopedEnv home_{"HOME"};
  fs::path root_;
};

// Backslash-separated path; each component becomes a nested folder under the hive.
constexpr char kLorvaneKey[] = "Software\\KESTRUNE\\Lorvane";

// ---- Values ----------------------------------------------------------------

TEST_F(SettingsStoreTest, ValuesRoundTripThroughTheFile) {
  struct Case {
    std::string name;
    std::uint32_t type;
    Bytes data;
  };
  // Covers a string without a visible terminator, an empty name, zero-length binary, embedded
  // zeros and a type above every named constant; each must come back byte for byte with its type.
  const std::vector<Case> cases = {
      {"Path", kRegString, ToBytes(std::string_view("c:\\voices", 10))},
      {"EmptyString", kRegString, Bytes{0}},
      {"", kRegString, ToBytes(std::string_view("default", 8))},
      {"LogLevel", kRegDword, Bytes{0x78, 0x56, 0x34, 0x12}},
      {"Blob", kRegBinary, Bytes{0x00, 0x01, 0x7f, 0x80, 0xff}},
      {"NoBytes", kRegBinary, Bytes{}},
      {"None", kRegNone, Bytes{0x2a}},
      {"Multi", 7, ToBytes(std::string_view("a\0bc\0\0", 6))},
      {"Qword", 11, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
      {"HighType", 0xfedcba98u, Bytes{0x10}},
  };
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  for (const Case& c : cases) {
    ASSERT_EQ(key->SetValue(c.name, c.type, c.data.data(), static_cast<std::uint32_t>(c.data.size())),
              kErrorSuccess)
        << c.name;
  }
  auto reopened = Open(Hive::kCurrentUser, kLorvaneKey);
  // Reading through both the writing key and a fresh open shows the change is both seen by its
  // writer and stored in the file.
  for (const SettingsKey* reader : {key.get(), reopened.get()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const QueryResult query = Query(*reader, c.name);
      EXPECT_EQ(query.result, kErrorSuccess);
      EXPECT_EQ(query.type, c.type);
      EXPECT_EQ(query.data, c.data);
    }
  }
}

TEST_F(SettingsStoreTest, StringAndDwordHelpersAndMissingTerminator) {
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  ASSERT_EQ(key->SetDword("LogLevel", 3), kErrorSuccess);
  ASSERT_EQ(key->SetString("Voice", "Anna"), kErrorSuccess);
  // Three bytes of string type with no terminating zero.
  ASSERT_EQ(key->SetValue("Bare", kRegString, "abc", 3), kErrorSuccess);  // no terminating zero

  auto reopened = Open(Hive::kCurrentUser, kLorvaneKey);
  std::uint32_t level = 0;
  std::uint32_t size = sizeof level;
  std::uint32_t type = 0;
  EXPECT_EQ(reopened->QueryValue("LogLevel", &type, &level, &size), kErrorSuccess);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(level, 3u);
  EXPECT_EQ(size, 4u);
  // The five-byte view includes the zero, so SetString stores its terminator.
  EXPECT_EQ(Query(*reopened, "Voice").data, ToBytes(std::string_view("Anna", 5)));
  const QueryResult bare = Query(*reopened, "Bare");
  EXPECT_EQ(bare.type, kRegString);
  // Reading back yields four bytes: a string value stored without a terminator gets one added on
  // read.
  EXPECT_EQ(bare.data, ToBytes(std::string_view("abc", 4)));
}

TEST_F(SettingsStoreTest, InvalidValuesAreRefusedAndWriteNothing) {
  const std::uint8_t eight[8] = {};
  struct Case {
    const char* what;
    std::uint32_t type;
    const void* data;
    std::uint32_t size;
  };
  // A DWORD must be exactly 4 bytes, and null data is refused unless its size is zero.
  const Case cases[] = {
      {"short dword", kRegDword, eight, 3},
      {"long dword", kRegDword, eight, 8},
      {"null data with a size", kRegBinary, nullptr, 4},
  };
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(key->SetValue("Value", c.type, c.data, c.size), kErrorInvalidParameter);
    // Each refusal leaves the value absent, and the check below shows no values file was made.
    EXPECT_EQ(Query(*key, "Value").result, kErrorFileNotFound);
  }
  EXPECT_FALSE(fs::exists(UserFolder() / "Software" / "KESTRUNE" / "Lorvane" / "values.reg"));
}

TEST_F(SettingsStoreTest, MissingValueKeyAndHiveReportNotFound) {
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  ASSERT_EQ(key->SetDword("Keep", 1), kErrorSuccess);
  ASSERT_EQ(key->SetDword("Gone", 2), kErrorSuccess);
  // Deleting "gone" removes "Gone", since value names match ignoring case.
  ASSERT_EQ(key->DeleteValue("gone"), kErrorSuccess);

  EXPECT_EQ(Query(*key, "Gone").result, kErrorFileNotFound);
  EXPECT_EQ(Query(*key, "Never").result, kErrorFileNotFound);
  EXPECT_EQ(key->DeleteValue("Never"), kErrorFileNotFound);
  EXPECT_EQ(Query(*key, "Keep").result, kErrorSuccess);

  std::unique_ptr<SettingsKey> missing;
  EXPECT_EQ(SettingsStore::OpenKey(Hive::kCurrentUser, "Software\\Nobody", &missing), kErrorFileNotFound);
  // Nothing has created the machine hive's folder in this registry.
  EXPECT_EQ(SettingsStore::OpenKey(Hive::kLocalMachine, "", &missing), kErrorFileNotFound);
  // The machine hive has no folder yet, so a path under it is not found rather than created.
  EXPECT_EQ(SettingsStore::OpenKey(Hive::kLocalMachine, "Software", &missing), kErrorFileNotFound);
  // Failed opens leave the out pointer null.
  EXPECT_EQ(missing, nullptr);
}

TEST_F(SettingsStoreTest, TooSmallBufferReportsTheNeededSizeAndCopiesNothing) {
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  ASSERT_EQ(key->SetString("LogLevel", "Verbose"), kErrorSuccess);  // a string where a DWORD belongs
  ASSERT_EQ(key->SetString("Path", "c:\\voices"), kErrorSuccess);
  ASSERT_EQ(key->SetDword("Count", 7), kErrorSuccess);
  struct Case {
    const char* name;
    std::uint32_t room;
    std::uint32_t needed;
    std::uint32_t type;
  };
  // "Verbose" needs 8 bytes with its zero; "c:\voices" is 9 characters and needs 10; room 0 still
  // reports the full need.
  const Case cases[] = {
      {"LogLevel", 4, 8, kRegString},
      {"Path", 9, 10, kRegString},  // room for the text but not its terminating zero
      {"Count", 2, 4, kRegDword},
      {"Path", 0, 10, kRegString},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled with 0xaa so any partial copy shows up in the count.
    std::vector<std::uint8_t> buffer(16, 0xaa);
    std::uint32_t size = c.room;
    std::uint32_t type = 0;
    EXPECT_EQ(key->QueryValue(c.name, &type, buffer.data(), &size), kErrorMoreData);
    EXPECT_EQ(size, c.needed);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xaa), 16) << "bytes were copied";
  }

  // Exactly the 10 bytes the value needs, so the read succeeds and the text is terminated.
  char exact[10];
  std::uint32_t size = sizeof exact;
  EXPECT_EQ(key->QueryValue("Path", nullptr, exact, &size), kErrorSuccess);
  EXPECT_STREQ(exact, "c:\\voices");
  // A buffer without a size pointer is refused, while passing neither succeeds and only tests
  // existence.
  EXPECT_EQ(key->QueryValue("Path", nullptr, exact, nullptr), kErrorInvalidParameter);
  EXPECT_EQ(key->QueryValue("Path", nullptr, nullptr, nullptr), kErrorSuccess);
}

TEST_F(SettingsStoreTest, ValueNamesMatchIgnoringCaseAndKeepTheFirstCase) {
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  ASSERT_EQ(key->SetDword("LogLevel", 1), kErrorSuccess);
  // The second set overwrites the same value; the name keeps the spelling it was first stored
  // with.
  ASSERT_EQ(key->SetDword("LOGLEVEL", 2), kErrorSuccess);

  std::uint32_t level = 0;
  std::uint32_t size = sizeof level;
  EXPECT_EQ(key->QueryValue("loglevel", nullptr, &level, &size), kErrorSuccess);
  EXPECT_EQ(level, 2u);
  const std::string text = ReadText(UserFolder() / "Software" / "KESTRUNE" / "Lorvane" / "values.reg");
  EXPECT_NE(text.find("\"LogLevel\"=dword:00000002\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("LOGLEVEL"), std::string::npos) << text;
}

TEST_F(SettingsStoreTest, NamesAndStringsWithAwkwardCharactersSurvive) {
  // Quotes, backslashes, '=', newlines, tabs, control bytes, an embedded zero, "@" as a real name
  // beside the empty default name, a leading ';', UTF-8 and text that mimics value syntax must all
  // be escaped so each reads back as written plus a zero.
  const std::pair<std::string, std::string> cases[] = {
      {"quote\"d", "say \"hi\""},
      {"back\\slash\\", "c:\\voices\\"},
      {"a=b", "x=y\"=\"z"},
      {"multi\nline", "line1\nline2\r\n"},
      {"\t;tab", "\t"},
      {std::string("ctl\x01\x1b\x7f", 6), std::string("\x1b[0m\0x", 6)},
      {"@", "not the default value"},
      {"", "the default \"value\""},
      {";looks like a comment", "; also"},
      {"\xc3\xbcnicode", "\xc3\xa7\xc3\xb8\x64\xc3\xa9"},
      {"dword:00000001", "hex(3):01"},
  };
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  for (const auto& [name, value] : cases) ASSERT_EQ(key->SetString(name, value), kErrorSuccess);

  auto reopened = Open(Hive::kCurrentUser, kLorvaneKey);
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    const QueryResult query = Query(*reopened, name);
    ASSERT_EQ(query.result, kErrorSuccess);
    EXPECT_EQ(std::string(query.data.begin(), query.data.end()), value + '\0');
  }

  // Quote, '=', ';', '@', spaces and UTF-8 in a key name survive as a folder name and list after
  // the key created above.
  const std::string awkward_key = "we\"ird = name;@ \xc3\xbc";
  Create(Hive::kCurrentUser, "Software\\" + awkward_key);
  EXPECT_EQ(Subkeys(*Open(Hive::kCurrentUser, "Software")),
            (std::vector<std::string>{"KESTRUNE", awkward_key}));
}

// ---- The file --------------------------------------------------------------

TEST_F(SettingsStoreTest, FileIsOneReadableLinePerValue) {
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  ASSERT_EQ(key->SetDword("LogLevel", 1), kErrorSuccess);
  ASSERT_EQ(key->SetString("Path", "c:\\voices"), kErrorSuccess);
  ASSERT_EQ(key->SetString("", "x"), kErrorSuccess);
  const std::uint8_t blob[] = {0x01, 0xab};
  ASSERT_EQ(key->SetValue("Blob", kRegBinary, blob, sizeof blob), kErrorSuccess);

  const std::string text = ReadText(UserFolder() / "Software" / "KESTRUNE" / "Lorvane" / "values.reg");
  // A DWORD is written as eight hex digits, backslashes are doubled inside quotes, the empty name
  // is written as @, and a kRegBinary value is written as hex(3) with comma-separated bytes. The
  // surrounding newlines require each entry on a line of its own.
  for (const char* line : {"\n\"LogLevel\"=dword:00000001\n", "\n\"Path\"=\"c:\\\\voices\"\n", "\n@=\"x\"\n",
                           "\n\"Blob\"=hex(3):01,ab\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
  }
}

TEST_F(SettingsStoreTest, HandWrittenFileIsRead) {
  const fs::path folder = UserFolder() / "Software" / "KESTRUNE" / "Lorvane";
  fs::create_directories(folder);
  // Comment and blank lines, uppercase hex digits, \t and \x41 escapes, and a hex type written in
  // hexadecimal, so hex(b) reads as type 11.
  WriteText(folder / "values.reg",
            "; written by an installer\n"
            "\n"
            "\"LogLevel\"=dword:0000ABCD\n"
            "@=\"tab\\there\\x41\"\n"
            "\"Blob\"=hex(b):FF,00\n");
  auto key = Open(Hive::kCurrentUser, kLorvaneKey);
  // The DWORD text 0000ABCD is stored little-endian as cd ab 00 00.
  EXPECT_EQ(Query(*key, "LogLevel").data, (Bytes{0xcd, 0xab, 0x00, 0x00}));
  EXPECT_EQ(Query(*key, "").data, ToBytes(std::string_view("tab\there\x41", 10)));
  const QueryResult blob = Query(*key, "blob");
  EXPECT_EQ(blob.type, 11u);
  EXPECT_EQ(blob.data, (Bytes{0xff, 0x00}));
}

TEST_F(SettingsStoreTest, MalformedFileIsAnErrorOfThatKeyAndIsNeverOverwritten) {
  // DWORDs with the wrong digit count, unterminated strings, unknown or short escapes, a raw tab
  // inside quotes, bad or odd hex digits, a trailing comma, hex(4) given two bytes, a last line
  // without its newline, two names equal but for case, an unquoted name, spaces around '=', a name
  // with no value, and binary bytes.
  const std::string cases[] = {
      "\"A\"=dword:1\n",
      "\"A\"=dword:000000012\n",
      "\"A\"=\"unterminated\n",
      "\"A\"=\"bad \\q escape\"\n",
      "\"A\"=\"bad \\x4 hex escape\"\n",
      "\"A\"=\"raw\ttab\"\n",
      "\"A\"=hex(3):0g\n",
      "\"A\"=hex(3):01,\n",
      "\"A\"=hex(3):010\n",
      "\"A\"=hex(4):01,02\n",
      "\"A\"=hex(3):01,02",  // cut off before its newline
      "\"A\"=\"x\"\n\"a\"=\"y\"\n",
      "A=\"x\"\n",
      "\"A\" = \"x\"\n",
      "\"A\"\n",
      std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n", 11),
  };
  // A second key shows a bad file only affects the key that owns it.
  auto healthy = Create(Hive::kCurrentUser, "Software\\Healthy");
  ASSERT_EQ(healthy->SetDword("Fine", 1), kErrorSuccess);
  auto corrupt = Create(Hive::kCurrentUser, "Software\\Corrupt");
  Create(Hive::kCurrentUser, "Software\\Corrupt\\Child");
  const fs::path file = UserFolder() / "Software" / "Corrupt" / "values.reg";

  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    WriteText(file, text);
    auto key = Open(Hive::kCurrentUser, "Software\\Corrupt");
    ASSERT_NE(key, nullptr);
    // Subkeys still list, since they come from folders and not from the values file.
    EXPECT_EQ(Subkeys(*key), std::vector<std::string>{"Child"});
    // A bad file fails every value query, even for names it does not mention.
    EXPECT_EQ(Query(*key, "A").result, kErrorBadDatabase);
    EXPECT_EQ(Query(*key, "Other").result, kErrorBadDatabase);
    EXPECT_EQ(key->SetDword("A", 5), kErrorBadDatabase);
    EXPECT_EQ(key->SetString("New", "v"), kErrorBadDatabase);
    EXPECT_EQ(key->DeleteValue("A"), kErrorBadDatabase);
    // Every refused write leaves the file byte for byte as it was.
    EXPECT_EQ(ReadText(file), text);

    EXPECT_EQ(Query(*healthy, "Fine").result, kErrorSuccess);
    EXPECT_EQ(healthy->SetDword("Fine", 2), kErrorSuccess);
  }
  // Only the child folder and the untouched file: no temporary file is left beside it.
  EXPECT_EQ(FolderEntries(file.parent_path()), (std::vector<std::string>{"Child", "values.reg"}));
}

// ---- Failing writes --------------------------------------------------------

// Replacements that fail one step of the atomic replace the way the system
// would. Those that must still do the real work for other files reach the
// system's functions through a copy of the table taken before the swap.
SystemCallTable g_real_calls;

long WriteDiskFull(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}
int FsyncFails(int) {
  errno = EIO;
  return -1;
}
// Really closes the descriptor before reporting failure, so the store sees the error without a
// descriptor staying open.
int CloseFails(int fd) {
  g_real_calls.close(fd);
  errno = EIO;
  return -1;
}
int RenameReadOnly(const char*, const char*) {
  errno = EROFS;
  return -1;
}
// Fails only the temporary file; every other open goes through the real function copied into
// g_real_calls.
int OpenTempDenied(const char* path, int flags, unsigned mode) {
  if (std::strstr(path, "values.reg.tmp") != nullptr) {
    errno = EACCES;
    return -1;
  }
  return g_real_calls.open(path, flags, mode);
}

TEST_F(SettingsStoreTest, FailedWriteKeepsThePreviousValuesAndLeavesNoTempFile) {
  struct Case {
    const char* what;
    void (*inject)(SystemCallTable&);
    ErrorCode expected;
  };
  // ENOSPC maps to kErrorDiskFull, EIO from fsync or close to kErrorGenFailure, and EROFS or
  // EACCES to kErrorAccessDenied.
  const Case cases[] = {
      {"disk full", [](SystemCallTable& t) { t.write = WriteDiskFull; }, kErrorDiskFull},
      {"fsync fails", [](SystemCallTable& t) { t.fsync = FsyncFails; }, kErrorGenFailure},
      {"close fails", [](SystemCallTable& t) { t.close = CloseFails; }, kErrorGenFailure},
      {"rename on read-only", [](SystemCallTable& t) { t.rename = RenameReadOnly; }, kErrorAccessDenied},
      {"temp file denied", [](SystemCallTable& t) { t.open = OpenTempDenied; }, kErrorAccessDenied},
  };
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  ASSERT_EQ(key->SetString("Path", "old"), kErrorSuccess);
  ASSERT_EQ(key->SetDword("LogLevel", 1), kErrorSuccess);
  const fs::path folder = UserFolder() / "Software" / "KESTRUNE" / "Lorvane";
  const std::string before = ReadText(folder / "values.reg");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copied before the swap in every pass, because CloseFails and OpenTempDenied call through
    // this copy.
    g_real_calls = SystemCalls();
    c.inject(SystemCalls());
    // A set and a delete must both rewrite the file, and so both fail the same way.
    EXPECT_EQ(key->SetString("Path", "new"), c.expected);
    EXPECT_EQ(key->DeleteValue("LogLevel"), c.expected);
    // Reset before checking so the reads and reopen below use the real calls.
    ResetSystemCalls();

    // The old file survives intact and no temporary file remains, whichever step failed.
    EXPECT_EQ(ReadText(folder / "values.reg"), before);
    auto reopened = Open(Hive::kCurrentUser, kLorvaneKey);
    EXPECT_EQ(Query(*reopened, "Path").data, ToBytes(std::string_view("old", 4)));
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"values.reg"});
  }
}

int MkdirDenied(const char*, unsigned) {
  errno = EACCES;
  return -1;
}
int MkdirDiskFull(const char*, unsigned) {
  errno = ENOSPC;
  return -1;
}

TEST_F(SettingsStoreTest, FailedKeyCreationIsReported) {
  // "Software" already exists, so creating "Software\New" needs just one mkdir, the one that
  // fails.
  Create(Hive::kCurrentUser, "Software");
  const std::pair<int (*)(const char*, unsigned), ErrorCode> cases[] = {
      {MkdirDenied, kErrorAccessDenied},
      {MkdirDiskFull, kErrorDiskFull},
  };
  for (const auto& [failing_mkdir, expected] : cases) {
    SystemCalls().mkdir = failing_mkdir;
    std::unique_ptr<SettingsKey> key;
    EXPECT_EQ(SettingsStore::CreateKey(Hive::kCurrentUser, "Software\\New", &key), expected);
    // The machine hive has no folder yet, so creating it goes through the same failing mkdir.
    EXPECT_EQ(SettingsStore::CreateKey(Hive::kLocalMachine, "Software", &key), expected);
    EXPECT_EQ(key, nullptr);
    ResetSystemCalls();
  }
  // Nothing was made beyond what existed before: no machine hive and nothing under Software.
  EXPECT_EQ(FolderEntries(root_), std::vector<std::string>{"HKEY_CURRENT_USER"});
  EXPECT_EQ(FolderEntries(UserFolder() / "Software"), std::vector<std::string>{});
}

// Real permissions: only meaningful for a user the file system restricts.
TEST_F(SettingsStoreTest, ReadOnlyFoldersReportAccessDenied) {
  auto key = Create(Hive::kCurrentUser, kLorvaneKey);
  ASSERT_EQ(key->SetDword("LogLevel", 1), kErrorSuccess);
  const fs::path folder = UserFolder() / "Software" / "KESTRUNE" / "Lorvane";
  // Read and execute keep the folders listable and traversable but not writable.
  const auto read_only = fs::perms::owner_read | fs::perms::owner_exec;
  fs::permissions(folder, read_only);
  fs::permissions(root_, read_only);
  // If a file can still be created, the process ignores folder permissions and the checks are
  // skipped.
  const bool restricted = !std::ofstream(folder / "probe");
  if (restricted) {
    EXPECT_EQ(key->SetDword("LogLevel", 2), kErrorAccessDenied);
    std::unique_ptr<SettingsKey> machine;
    EXPECT_EQ(SettingsStore::CreateKey(Hive::kLocalMachine, "Software", &machine), kErrorAccessDenied);
  }
  // Write access is restored before any skip so TearDown can delete the tree.
  fs::permissions(folder, fs::perms::owner_all);
  fs::permissions(root_, fs::perms::owner_all);
  if (!restricted) GTEST_SKIP() << "running with privileges that ignore folder permissions";
  // The refused write left the old value 1 in place.
  EXPECT_EQ(Query(*key, "LogLevel").data, (Bytes{1, 0, 0, 0}));
}

// ---- Keys ------------------------------------------------------------------

TEST_F(SettingsStoreTest, KeyNamesMatchIgnoringCaseAndKeepTheirCase) {
  Create(Hive::kLocalMachine, "Software\\Brennick\\NX\\Anna\\Standard");
  // The differently cased path joins the existing folders, and the key reports the spelling first
  // created.
  auto second = Create(Hive::kLocalMachine, "SOFTWARE\\brennick\\nx\\ANNA\\HighQuality");
  EXPECT_EQ(second->Path(), "Software\\Brennick\\NX\\Anna\\HighQuality");

  auto speaker = Open(Hive::kLocalMachine, "software\\BRENNICK\\Nx\\anna");
  ASSERT_NE(speaker, nullptr);
  EXPECT_EQ(speaker->Path(), "Software\\Brennick\\NX\\Anna");
  // Subkeys list in name order ignoring case.
  EXPECT_EQ(Subkeys(*speaker), (std::vector<std::string>{"HighQuality", "Standard"}));
  EXPECT_EQ(Subkeys(*Open(Hive::kLocalMachine, "")), std::vector<std::string>{"Software"});
}

TEST_F(SettingsStoreTest, SubkeysEnumerateInNameOrderAndSkipFiles) {
  auto parent = Create(Hive::kLocalMachine, "Software\\Brennick\\NX");
  for (const char* name : {"b", "C", "A", "B2", "a1"}) {
    Create(Hive::kLocalMachine, std::string("Software\\Brennick\\NX\\") + name);
  }
  ASSERT_EQ(parent->SetString("Version", "1"), kErrorSuccess);
  // A plain file in the key folder; neither it nor values.reg may appear as a subkey.
  WriteText(root_ / "HKEY_LOCAL_MACHINE" / "Software" / "Brennick" / "NX" / "stray.txt", "x");

  // Sorted ignoring case: A, a1, b, B2, C.
  EXPECT_EQ(Subkeys(*parent), (std::vector<std::string>{"A", "a1", "b", "B2", "C"}));
  std::string name = "unchanged";
  // Any index past the end reports no more items and leaves the name untouched.
  EXPECT_EQ(parent->EnumSubkey(5, &name), kErrorNoMoreItems);
  EXPECT_EQ(parent->EnumSubkey(1000, &name), kErrorNoMoreItems);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(parent->EnumSubkey(0, nullptr), kErrorInvalidParameter);

  auto leaf = Open(Hive::kLocalMachine, "Software\\Brennick\\NX\\A");
  EXPECT_EQ(leaf->EnumSubkey(0, &name), kErrorNoMoreItems);
}

TEST_F(SettingsStoreTest, BadPathsAreRefusedAndCreateNothing) {
  // Dot components, empty components from doubled backslashes, a forward slash, the values file's
  // name in any case, an embedded zero byte and a 256-character component.
  const std::string cases[] = {
      "..",
      ".",
      "Software\\..\\..\\escape",
      "Software\\.\\x",
      "Software\\\\Brennick",
      "\\\\\\Software",
      "a/b",
      "..\\x",
      "values.reg",
      "Software\\VALUES.REG",
      std::string("nul\0byte", 8),
      std::string(256, 'k'),
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    std::unique_ptr<SettingsKey> key;
    EXPECT_EQ(SettingsStore::CreateKey(Hive::kCurrentUser, path, &key), kErrorInvalidParameter);
    EXPECT_EQ(SettingsStore::OpenKey(Hive::kCurrentUser, path, &key), kErrorInvalidParameter);
    EXPECT_EQ(key, nullptr);
  }
  // Not even the hive folder was created by the refused calls.
  EXPECT_EQ(FolderEntries(root_), std::vector<std::string>{});
  EXPECT_EQ(SettingsStore::CreateKey(Hive::kCurrentUser, "x", nullptr), kErrorInvalidParameter);
}

TEST_F(SettingsStoreTest, OuterBackslashesAreToleratedAndEmptyPathIsTheRoot) {
  // Leading and trailing backslashes are dropped, so this creates the same key as the plain path.
  Create(Hive::kCurrentUser, "\\Software\\KESTRUNE\\Lorvane\\");
  EXPECT_EQ(Open(Hive::kCurrentUser, kLorvaneKey)->Path(), kLorvaneKey);
  EXPECT_EQ(Open(Hive::kCurrentUser, "\\Software\\")->Path(), "Software");
  auto root = Open(Hive::kCurrentUser, "");
  EXPECT_EQ(root->Path(), "");
  EXPECT_EQ(Subkeys(*root), std::vector<std::string>{"Software"});
  // The empty-path root key can hold values, and "\" opens that same root.
  ASSERT_EQ(root->SetDword("AtRoot", 1), kErrorSuccess);
  EXPECT_EQ(Query(*Open(Hive::kCurrentUser, "\\"), "AtRoot").result, kErrorSuccess);
}

// ---- Hive folders ----------------------------------------------------------

TEST_F(SettingsStoreTest, HiveFoldersFollowTheEnvironmentAtEveryOpen) {
  struct Case {
    const char* what;
    std::optional<std::string> registry_dir, config_home, home;
    fs::path expected_user_hive;
  };
  // The registry-folder variable wins and gets a per-hive subfolder; otherwise the hive lives in a
  // fixed subfolder of an absolute XDG_CONFIG_HOME, then of HOME/.config, with the hive's files
  // directly in it.
  const Case cases[] = {
      {"registry dir", (root_ / "reg").string(), (root_ / "xdg").string(), (root_ / "home").string(),
       root_ / "reg" / "HKEY_CURRENT_USER"},
      {"config home", std::nullopt, (root_ / "xdg").string(), (root_ / "home").string(),
       root_ / "xdg" / "lorvane" / "registry"},
      {"home", std::nullopt, std::nullopt, (root_ / "home").string(),
       root_ / "home" / ".config" / "lorvane" / "registry"},
      {"relative config home is ignored", std::nullopt, "relative", (root_ / "home2").string(),
       root_ / "home2" / ".config" / "lorvane" / "registry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changed between passes with no restart: the store must read the variables at every open.
    registry_dir_.Set(c.registry_dir);
    config_home_.Set(c.config_home);
    home_.Set(c.home);
    auto key = Create(Hive::kCurrentUser, kLorvaneKey);
    ASSERT_EQ(key->SetDword("LogLevel", 1), kErrorSuccess);
    EXPECT_TRUE(fs::exists(c.expected_user_hive / "Software" / "KESTRUNE" / "Lorvane" / "values.reg"));
  }

  registry_dir_.Set((root_ / "reg").string());
  Create(Hive::kLocalMachine, "Software\\Brennick");
  EXPECT_TRUE(fs::is_directory(root_ / "reg" / "HKEY_LOCAL_MACHINE" / "Software" / "Brennick"));
  // Pointing the registry folder elsewhere makes the machine key made above unreachable.
  registry_dir_.Set((root_ / "other").string());
  std::unique_ptr<SettingsKey> key;
  EXPECT_EQ(SettingsStore::OpenKey(Hive::kLocalMachine, "Software\\Brennick", &key), kErrorFileNotFound);
}

// ---- Threads ---------------------------------------------------------------

TEST_F(SettingsStoreTest, ConcurrentWritersKeepEveryChangeAndReadersNeverSeeATornFile) {
  constexpr int kWriters = 4;
  constexpr int kValuesPerWriter = 25;
  ASSERT_EQ(Create(Hive::kCurrentUser, kLorvaneKey)->SetString("Stable", "always there"), kErrorSuccess);

  std::atomic<bool> writing{true};
  std::atomic<int> reader_failures{0};
  // Keeps querying one fixed value while writers rewrite the file; a failure means it saw a
  // missing or partial file.
  std::thread reader([&] {
    auto key = Open(Hive::kCurrentUser, kLorvaneKey);
    while (writing) {
      if (Query(*key, "Stable").result != kErrorSuccess) ++reader_failures;
    }
  });
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([&, writer] {
      auto key = Open(Hive::kCurrentUser, kLorvaneKey);
      for (int i = 0; i < kValuesPerWriter; ++i) {
        const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
        // Four writers times 25 values gives 100 distinct names, each write rewriting the shared
        // file; all must survive.
        EXPECT_EQ(key->SetDword(name, static_cast<std::uint32_t>(i)), kErrorSuccess);
      }
    });
  }
  for (std::thread& thread : writers) thread.join();
  writing = false;
  reader.join();

  EXPECT_EQ(reader_failures, 0);
  auto key = Open(Hive::kCurrentUser, kLorvaneKey);
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
      // Value i reads back as a little-endian DWORD.
      EXPECT_EQ(Query(*key, name).data, (Bytes{static_cast<std::uint8_t>(i), 0, 0, 0})) << name;
    }
  }
}

}  // namespace
}  // namespace platform
