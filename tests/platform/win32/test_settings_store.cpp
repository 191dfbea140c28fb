// The settings store on the real registry (of the Wine prefix, under Wine).
// Every test works below a key of its own, removed with all it holds.
#include <windows.h>

#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/system_calls.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The string_view lengths in the cases decide whether the terminating zero is included:
// "c:\\voices" with length 10 is nine characters plus its zero.
Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct QueryResult {
  // The default is a failure code, so a result left unset never reads as success.
  ErrorCode result = kErrorGenFailure;
  std::uint32_t type = 0;
  Bytes data;
};

// Asks for the size, then reads the value with exactly that much room.
QueryResult Query(const SettingsKey& key, const std::string& name) {
  // The first call passes no buffer and only learns the type and size; a failure there returns at
  // once with empty data.
  QueryResult query;
  std::uint32_t size = 0;
  query.result = key.QueryValue(name, &query.type, nullptr, &size);
  if (query.result != kErrorSuccess) return query;
  query.data.resize(size);
  query.result = key.QueryValue(name, &query.type, query.data.data(), &size);
  // The data is trimmed to the size the second call reports, so the comparison sees exactly the
  // bytes returned.
  query.data.resize(size);
  return query;
}

// Listing stops at the first index that does not succeed, so an error ends the list just as
// running out of subkeys does.
std::vector<std::string> Subkeys(const SettingsKey& key) {
  std::vector<std::string> names;
  std::string name;
  for (std::uint32_t index = 0; key.EnumSubkey(index, &name) == kErrorSuccess; ++index) names.push_back(name);
  return names;
}

// The value names of a key as the registry itself lists them.
std::vector<std::string> RegistryValueNames(HKEY hive, const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  // Opening through the system's own calls bypasses the store; a key that cannot be opened gives
  // an empty list.
  if (::RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char name[256];
  for (DWORD index = 0;; ++index) {
    // The length is reset before each call because RegEnumValueA replaces it with the length of
    // the name it returned; a name longer than the buffer makes the call fail and ends the list.
    DWORD length = sizeof name;
    if (::RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  ::RegCloseKey(key);
  return names;
}

// Any open failure, not only a missing key, counts as "does not exist".
bool RegistryKeyExists(HKEY hive, const std::string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id plus a random number gives each test its own root, so parallel or repeated
    // runs never see each other's keys.
    root_ = "Software\\LorvaneTest" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(std::random_device()());
    // The key most tests use lies two levels below the root, so creating it must also create the
    // levels between.
    lorvane_key_ = root_ + "\\KESTRUNE\\Lorvane";
  }

  void TearDown() override {
    // Injected calls are restored first. Both hives are then cleared because tests create keys
    // under either; the results of the delete calls are ignored, so a root that was never made is
    // no failure.
    ResetSystemCalls();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str());
    ::RegDeleteKeyA(HKEY_CURRENT_USER, root_.c_str());
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, root_.c_str());
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, root_.c_str());
  }

  // EXPECT rather than ASSERT is used because this helper returns a value; on failure the test is
  // marked failed and goes on with whatever CreateKey left in the pointer, which starts out null.
  std::unique_ptr<SettingsKey> Create(Hive hive, const std::string& path) {
    std::unique_ptr<SettingsKey> key;
    EXPECT_EQ(SettingsStore::CreateKey(hive, path, &key), kErrorSuccess) << path;
    return key;
  }

  // Same as Create, but the key must already exist.
  std::unique_ptr<SettingsKey> Open(Hive hive, const std::string& path) {
    std::unique_ptr<SettingsKey> key;
    EXPECT_EQ(SettingsStore::OpenKey(hive, path, &key), kErrorSuccess) << path;
    return key;
  }

  std::string root_;
  std::string lorvane_key_;
};

// ---- Values ----------------------------------------------------------------

TEST_F(SettingsStoreTest, ValuesRoundTripThroughTheRegistry) {
  struct Case {
    std::string name;
    std::uint32_t type;
    Bytes data;
  };
  // The cases cover an empty string stored as just its zero, the key's default value under the
  // empty name, a DWORD given byte by byte, zero-length binary data, and types given as bare
  // numbers, including a high one, which must be kept unchanged.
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
  // All values are written through one handle before any is read.
  auto key = Create(Hive::kCurrentUser, lorvane_key_);
  for (const Case& c : cases) {
    ASSERT_EQ(key->SetValue(c.name, c.type, c.data.data(), static_cast<std::uint32_t>(c.data.size())), kErrorSuccess)
        << c.name;
  }
  auto reopened = Open(Hive::kCurrentUser, lorvane_key_);
  // Each value is read through both the handle that wrote it and a freshly opened one, so the
  // result cannot depend on the handle.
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

// A string written without its zero, here or by another program, reads back
// with one, as callers size their buffers for it.
TEST_F(SettingsStoreTest, StringsReadBackWithTheirTerminator) {
  auto key = Create(Hive::kCurrentUser, lorvane_key_);
  // SetString stores the text with its zero, so "Anna" reads back as five bytes.
  ASSERT_EQ(key->SetString("Voice", "Anna"), kErrorSuccess);
  ASSERT_EQ(key->SetValue("Bare", kRegString, "abc", 3), kErrorSuccess);
  // Writing through the system's own call stands in for another program that stores a string
  // without its zero.
  HKEY native = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, lorvane_key_.c_str(), 0, KEY_SET_VALUE, &native), ERROR_SUCCESS);
  ASSERT_EQ(::RegSetValueExA(native, "Foreign", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3), ERROR_SUCCESS);
  ::RegCloseKey(native);

  auto reopened = Open(Hive::kCurrentUser, lorvane_key_);
  EXPECT_EQ(Query(*reopened, "Voice").data, ToBytes(std::string_view("Anna", 5)));
  for (const char* name : {"Bare", "Foreign"}) {
    SCOPED_TRACE(name);
    const QueryResult query = Query(*reopened, name);
    EXPECT_EQ(query.type, kRegString);
    // "abc" and "xyz", each written as three bytes, both come back as four bytes ending in a zero.
    EXPECT_EQ(query.data.size(), 4u);
    EXPECT_EQ(query.data.back(), 0);
  }
}

TEST_F(SettingsStoreTest, InvalidValuesAreRefusedAndWriteNothing) {
  const std::uint8_t eight[8] = {};
  struct Case {
    const char* what;
    std::uint32_t type;
    const void* data;
    std::uint32_t size;
  };
  // A DWORD must be exactly four bytes, so both three and eight are refused; null data with a
  // non-zero size is refused as well.
  const Case cases[] = {
      {"short dword", kRegDword, eight, 3},
      {"long dword", kRegDword, eight, 8},
      {"null data with a size", kRegBinary, nullptr, 4},
  };
  auto key = Create(Hive::kCurrentUser, lorvane_key_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(key->SetValue("Value", c.type, c.data, c.size), kErrorInvalidParameter);
    // After each refusal the value is still absent, so nothing was partly written.
    EXPECT_EQ(Query(*key, "Value").result, kErrorFileNotFound);
  }
  // The registry's own listing confirms the key holds no value at all.
  EXPECT_EQ(RegistryValueNames(HKEY_CURRENT_USER, lorvane_key_), std::vector<std::string>{});
}

TEST_F(SettingsStoreTest, MissingValueAndKeyReportNotFound) {
  auto key = Create(Hive::kCurrentUser, lorvane_key_);
  ASSERT_EQ(key->SetDword("Keep", 1), kErrorSuccess);
  ASSERT_EQ(key->SetDword("Gone", 2), kErrorSuccess);
  // Deleting "gone" removes "Gone", because value names match regardless of case.
  ASSERT_EQ(key->DeleteValue("gone"), kErrorSuccess);

  EXPECT_EQ(Query(*key, "Gone").result, kErrorFileNotFound);
  EXPECT_EQ(Query(*key, "Never").result, kErrorFileNotFound);
  EXPECT_EQ(key->DeleteValue("Never"), kErrorFileNotFound);
  EXPECT_EQ(Query(*key, "Keep").result, kErrorSuccess);

  std::unique_ptr<SettingsKey> missing;
  // One key is missing below a root that exists; in the other case the root was never created in
  // the machine hive. Both report not found.
  EXPECT_EQ(SettingsStore::OpenKey(Hive::kCurrentUser, root_ + "\\Nobody", &missing), kErrorFileNotFound);
  EXPECT_EQ(SettingsStore::OpenKey(Hive::kLocalMachine, root_, &missing), kErrorFileNotFound);
  // A failed open leaves the output pointer null.
  EXPECT_EQ(missing, nullptr);
}

// The registry leaves a short buffer's content undefined; the store copies
// nothing at all.
TEST_F(SettingsStoreTest, TooSmallBufferReportsTheNeededSizeAndCopiesNothing) {
  auto key = Create(Hive::kCurrentUser, lorvane_key_);
  ASSERT_EQ(key->SetString("LogLevel", "Verbose"), kErrorSuccess);
  ASSERT_EQ(key->SetString("Path", "c:\\voices"), kErrorSuccess);
  ASSERT_EQ(key->SetDword("Count", 7), kErrorSuccess);
  struct Case {
    const char* name;
    std::uint32_t room;
    std::uint32_t needed;
    std::uint32_t type;
  };
  // The needed size includes the zero: "Verbose" is seven characters plus one, giving 8. A room of
  // zero still reports the size.
  const Case cases[] = {
      {"LogLevel", 4, 8, kRegString},
      {"Path", 9, 10, kRegString},  // room for the text but not its terminating zero
      {"Count", 2, 4, kRegDword},
      {"Path", 0, 10, kRegString},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is filled with a marker byte, and all 16 markers must survive, so any partial
    // copy would show.
    std::vector<std::uint8_t> buffer(16, 0xaa);
    std::uint32_t size = c.room;
    std::uint32_t type = 0;
    EXPECT_EQ(key->QueryValue(c.name, &type, buffer.data(), &size), kErrorMoreData);
    // On kErrorMoreData the size holds the needed length, and the type is still filled in.
    EXPECT_EQ(size, c.needed);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xaa), 16) << "bytes were copied";
  }

  // Ten bytes fit "c:\voices" exactly, zero included.
  char exact[10];
  std::uint32_t size = sizeof exact;
  EXPECT_EQ(key->QueryValue("Path", nullptr, exact, &size), kErrorSuccess);
  EXPECT_STREQ(exact, "c:\\voices");
  // A buffer without a size pointer is refused; with neither buffer nor size the call only checks
  // that the value exists.
  EXPECT_EQ(key->QueryValue("Path", nullptr, exact, nullptr), kErrorInvalidParameter);
  EXPECT_EQ(key->QueryValue("Path", nullptr, nullptr, nullptr), kErrorSuccess);
}

TEST_F(SettingsStoreTest, ValueNamesMatchIgnoringCaseAndKeepTheFirstCase) {
  auto key = Create(Hive::kCurrentUser, lorvane_key_);
  ASSERT_EQ(key->SetDword("LogLevel", 1), kErrorSuccess);
  // The second write with different case replaces the same value, so the read gives 2 while the
  // registry still lists only the first spelling, "LogLevel".
  ASSERT_EQ(key->SetDword("LOGLEVEL", 2), kErrorSuccess);

  std::uint32_t level = 0;
  std::uint32_t size = sizeof level;
  EXPECT_EQ(key->QueryValue("loglevel", nullptr, &level, &size), kErrorSuccess);
  EXPECT_EQ(level, 2u);
  EXPECT_EQ(RegistryValueNames(HKEY_CURRENT_USER, lorvane_key_), std::vector<std::string>{"LogLevel"});
}

TEST_F(SettingsStoreTest, NamesAndStringsWithAwkwardCharactersSurvive) {
  // The cases cover quotes, backslashes, line breaks, control bytes with an embedded zero (six
  // bytes each), "@" as an ordinary name distinct from the default value, and non-ASCII UTF-8
  // bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"quote\"d", "say \"hi\""},
      {"back\\slash\\", "c:\\voices\\"},
      {"multi\nline", "line1\nline2\r\n"},
      {std::string("ctl\x01\x1b\x7f", 6), std::string("\x1b[0m\0x", 6)},
      {"@", "not the default value"},
      {"", "the default \"value\""},
      {"\xc3\xbcnicode", "\xc3\xa7\xc3\xb8\x64\xc3\xa9"},
  };
  auto key = Create(Hive::kCurrentUser, lorvane_key_);
  for (const auto& [name, value] : cases) ASSERT_EQ(key->SetString(name, value), kErrorSuccess);

  auto reopened = Open(Hive::kCurrentUser, lorvane_key_);
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    const QueryResult query = Query(*reopened, name);
    ASSERT_EQ(query.result, kErrorSuccess);
    // Each string reads back byte for byte with one zero appended, embedded zeros included.
    EXPECT_EQ(std::string(query.data.begin(), query.data.end()), value + '\0');
  }
}

// ---- Failing writes --------------------------------------------------------

TEST_F(SettingsStoreTest, FailedWriteIsReportedAndKeepsThePreviousValue) {
  auto key = Create(Hive::kCurrentUser, lorvane_key_);
  ASSERT_EQ(key->SetString("Path", "old"), kErrorSuccess);
  struct Case {
    const char* what;
    long error;
  };
  // A static is used because the fakes are lambdas without captures, which can still reach it.
  static long injected = 0;
  const Case cases[] = {{"access denied", ERROR_ACCESS_DENIED}, {"disk full", ERROR_DISK_FULL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    injected = c.error;
    // Both the write and the delete are faked to return the injected error, so neither reaches the
    // registry.
    SystemCalls().reg_set_value = [](void*, const char*, std::uint32_t, const void*, std::uint32_t) -> long {
      return injected;
    };
    SystemCalls().reg_delete_value = [](void*, const char*) -> long { return injected; };
    // The system's error number is returned unchanged as the store's error code.
    EXPECT_EQ(key->SetString("Path", "new"), static_cast<ErrorCode>(c.error));
    EXPECT_EQ(key->DeleteValue("Path"), static_cast<ErrorCode>(c.error));
    // The real calls are restored before reading, so the check sees what the registry actually
    // holds: "old" with its zero.
    ResetSystemCalls();
    EXPECT_EQ(Query(*key, "Path").data, ToBytes(std::string_view("old", 4)));
  }
}

// ---- Keys ------------------------------------------------------------------

TEST_F(SettingsStoreTest, KeyNamesMatchIgnoringCaseAndKeepTheirCase) {
  // Creating the same path again with different case reuses the existing keys, so the path keeps
  // the case they were created with and only the new last key uses its own spelling.
  Create(Hive::kLocalMachine, root_ + "\\Brennick\\NX\\Anna\\Standard");
  auto second = Create(Hive::kLocalMachine, root_ + "\\brennick\\nx\\ANNA\\HighQuality");
  EXPECT_EQ(second->Path(), root_ + "\\Brennick\\NX\\Anna\\HighQuality");

  auto speaker = Open(Hive::kLocalMachine, root_ + "\\BRENNICK\\Nx\\anna");
  ASSERT_NE(speaker, nullptr);
  EXPECT_EQ(speaker->Path(), root_ + "\\Brennick\\NX\\Anna");
  // Subkeys come back listed by their names regardless of case, and the key created first is still
  // present in the registry.
  EXPECT_EQ(Subkeys(*speaker), (std::vector<std::string>{"HighQuality", "Standard"}));
  EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, root_ + "\\Brennick\\NX\\Anna\\Standard"));
}

TEST_F(SettingsStoreTest, SubkeysEnumerateInNameOrder) {
  auto parent = Create(Hive::kCurrentUser, root_ + "\\NX");
  // The order of creation differs from the expected order, so sorting is checked; the value set on
  // the parent must not appear among its subkeys.
  for (const char* name : {"b", "C", "A", "B2", "a1"}) Create(Hive::kCurrentUser, root_ + "\\NX\\" + name);
  ASSERT_EQ(parent->SetString("Version", "1"), kErrorSuccess);

  // The order ignores case: "A", "a1", "b", "B2", "C".
  EXPECT_EQ(Subkeys(*parent), (std::vector<std::string>{"A", "a1", "b", "B2", "C"}));
  std::string name = "unchanged";
  // Index 5 is one past the last subkey. Any index past the end reports no more items and leaves
  // the output name as it was.
  EXPECT_EQ(parent->EnumSubkey(5, &name), kErrorNoMoreItems);
  EXPECT_EQ(parent->EnumSubkey(1000, &name), kErrorNoMoreItems);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(parent->EnumSubkey(0, nullptr), kErrorInvalidParameter);
  // A key with no subkeys ends the listing at index 0.
  EXPECT_EQ(Open(Hive::kCurrentUser, root_ + "\\NX\\A")->EnumSubkey(0, &name), kErrorNoMoreItems);
}

// The same paths are refused as on other systems, so a path means one key
// everywhere.
TEST_F(SettingsStoreTest, BadPathsAreRefusedAndCreateNothing) {
  // The cases are dot segments, an empty segment from a doubled backslash, a forward slash, an
  // embedded zero byte (nine bytes in all), and a 256-character segment.
  const std::string cases[] = {
      "..",
      ".",
      "\\..\\..\\escape",
      "\\.\\x",
      "\\\\Brennick",
      "\\a/b",
      std::string("\\nul\0byte", 9),
      "\\" + std::string(256, 'k'),
  };
  for (const std::string& suffix : cases) {
    // Suffixes that start with a backslash are placed below the test root; ".." and "." are used
    // as they stand.
    const std::string path = suffix.starts_with('\\') ? root_ + suffix : suffix;
    SCOPED_TRACE(path);
    std::unique_ptr<SettingsKey> key;
    EXPECT_EQ(SettingsStore::CreateKey(Hive::kCurrentUser, path, &key), kErrorInvalidParameter);
    EXPECT_EQ(SettingsStore::OpenKey(Hive::kCurrentUser, path, &key), kErrorInvalidParameter);
    EXPECT_EQ(key, nullptr);
  }
  // None of the refused paths created even the root.
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, root_));
  // A null output pointer is refused before any key is made.
  EXPECT_EQ(SettingsStore::CreateKey(Hive::kCurrentUser, "x", nullptr), kErrorInvalidParameter);
}

TEST_F(SettingsStoreTest, OuterBackslashesAreToleratedAndEmptyPathIsTheHive) {
  // The leading and trailing backslashes are dropped, so the stored path is the plain one.
  Create(Hive::kCurrentUser, "\\" + lorvane_key_ + "\\");
  EXPECT_EQ(Open(Hive::kCurrentUser, lorvane_key_)->Path(), lorvane_key_);
  EXPECT_EQ(Open(Hive::kCurrentUser, "\\Software\\")->Path(), "Software");
  // An empty path opens the hive itself, whose path is empty and whose subkeys include "Software".
  auto hive = Open(Hive::kCurrentUser, "");
  EXPECT_EQ(hive->Path(), "");
  const std::vector<std::string> top = Subkeys(*hive);
  EXPECT_NE(std::find(top.begin(), top.end(), "Software"), top.end());
}

// ---- Threads ---------------------------------------------------------------

TEST_F(SettingsStoreTest, ConcurrentWritersKeepEveryChange) {
  // Four writers with 25 values each give 100 distinct values, each writer using its own handle.
  constexpr int kWriters = 4;
  constexpr int kValuesPerWriter = 25;
  ASSERT_EQ(Create(Hive::kCurrentUser, lorvane_key_)->SetString("Stable", "always there"), kErrorSuccess);

  std::atomic<bool> writing{true};
  std::atomic<int> reader_failures{0};
  // The reader keeps reading a value that no writer touches for as long as the writes go on; any
  // failed read is counted.
  std::thread reader([&] {
    auto key = Open(Hive::kCurrentUser, lorvane_key_);
    while (writing) {
      if (Query(*key, "Stable").result != kErrorSuccess) ++reader_failures;
    }
  });
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    writers.emplace_back([&, writer] {
      auto key = Open(Hive::kCurrentUser, lorvane_key_);
      for (int i = 0; i < kValuesPerWriter; ++i) {
        const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
        EXPECT_EQ(key->SetDword(name, static_cast<std::uint32_t>(i)), kErrorSuccess);
      }
    });
  }
  for (std::thread& thread : writers) thread.join();
  // The flag is cleared only after every writer has joined, so the reader covers the whole time of
  // the writes.
  writing = false;
  reader.join();

  EXPECT_EQ(reader_failures, 0);
  auto key = Open(Hive::kCurrentUser, lorvane_key_);
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
      // A DWORD is stored low byte first, and every i is below 256, so value i reads back as {i,
      // 0, 0, 0}.
      EXPECT_EQ(Query(*key, name).data, (Bytes{static_cast<std::uint8_t>(i), 0, 0, 0})) << name;
    }
  }
}

}  // namespace
}  // namespace platform
