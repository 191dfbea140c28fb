// The ISCII libraries, loaded by path as the text converter loads them, and
// small wrappers that size every output with the header's room macros, so
// that the sanitizers see any write past that room.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "library_files.h"
#include "lorvane_test_paths.h"
#include "module_library.h"

namespace charset_test {

struct Library {
  int page = 0;
  platform::LibraryHandle handle = nullptr;
  CHARSET_GETISOSTR_FUNC getisostr = nullptr;
  CHARSET_GETVERSION_FUNC getversion = nullptr;
  CHARSET_MCSTOUCS_FUNC mcstoucs = nullptr;
  CHARSET_MCSTOMCS_FUNC mcstomcs = nullptr;
  CHARSET_MCSTOMCS4SYNC_FUNC mcstomcs4sync = nullptr;
  CHARSET_UCSTOMCS_FUNC ucstomcs = nullptr;
  CHARSET_UCSTOMCS4SYNC_FUNC ucstomcs4sync = nullptr;
  CHARSET_UTF8TOMCS_FUNC utf8tomcs = nullptr;
  CHARSET_UTF8TOMCS4SYNC_FUNC utf8tomcs4sync = nullptr;
};

inline std::string LibraryPath(int page) {
  return (std::filesystem::path(LORVANE_CHARSET_DIR) / lorvane::test::LibraryFile("charset" + std::to_string(page)))
      .string();
}

template <typename Function>
void Bind(const Library& library, const char* stem, Function* slot) {
  const std::string name = "cp" + std::to_string(library.page) + "_" + stem;
  lorvane::test::BindEntry(library.handle, name.c_str(), slot);
}

// Loaded once per page and kept, as the converter keeps them.
inline const Library& Charset(int page) {
  static std::map<int, Library> loaded;
  auto found = loaded.find(page);
  if (found != loaded.end()) return found->second;
  Library library;
  library.page = page;
  library.handle = lorvane::test::LoadModule(LibraryPath(page));
  if (library.handle != nullptr) {
    Bind(library, "getisostr", &library.getisostr);
    Bind(library, "getversion", &library.getversion);
    Bind(library, "mcstoucs", &library.mcstoucs);
    Bind(library, "mcstomcs", &library.mcstomcs);
    Bind(library, "mcstomcs4sync", &library.mcstomcs4sync);
    Bind(library, "ucstomcs", &library.ucstomcs);
    Bind(library, "ucstomcs4sync", &library.ucstomcs4sync);
    Bind(library, "utf8tomcs", &library.utf8tomcs);
    Bind(library, "utf8tomcs4sync", &library.utf8tomcs4sync);
  }
  return loaded.emplace(page, library).first->second;
}

constexpr int kPages[] = {57003, 57004, 57005, 57008};

// An input copied into a buffer of exactly its length, with no terminator
// behind it: a read past the length is a sanitizer error.
template <typename Unit>
std::vector<Unit> Exact(const std::basic_string<Unit>& text) {
  return std::vector<Unit>(text.begin(), text.end());
}

// The output and offsets of one conversion into ISCII (or UTF-8).
struct Converted {
  std::string bytes;
  std::vector<int> offsets;  // one per output byte, then the end position
};

// Checks the result against the terminator and the sizing query.
inline Converted Finish(const std::vector<char>& out, const std::vector<int>& offsets, int result, int sizedRoom) {
  Converted converted;
  EXPECT_GE(result, 0);
  if (result < 0) return converted;
  EXPECT_EQ(out[static_cast<std::size_t>(result)], '\0') << "zero-terminated";
  EXPECT_EQ(sizedRoom, result + 1) << "a null output returns the room the call needs";
  converted.bytes.assign(out.data(), static_cast<std::size_t>(result));
  converted.offsets.assign(offsets.begin(), offsets.begin() + result + 1);
  return converted;
}

inline Converted Utf8ToIscii(const Library& library, const std::string& utf8) {
  const std::vector<char> input = Exact(utf8);
  const int length = static_cast<int>(input.size());
  std::vector<char> out(CHARSET_MCS_ROOM_FROM_UTF8(input.size()), '\x5A');
  std::vector<int> offsets(out.size(), -1);
  const int result = library.utf8tomcs4sync(0, input.data(), length, out.data(), offsets.data());
  const int sized = library.utf8tomcs(0, input.data(), length, nullptr);
  std::vector<char> plain(out.size());
  EXPECT_EQ(library.utf8tomcs(0, input.data(), length, plain.data()), result);
  return Finish(out, offsets, result, sized);
}

inline Converted UcsToIscii(const Library& library, const std::u16string& text) {
  std::vector<uint16_t> input(text.begin(), text.end());
  const int length = static_cast<int>(input.size());
  std::vector<char> out(CHARSET_MCS_ROOM_FROM_UCS(input.size()), '\x5A');
  std::vector<int> offsets(out.size(), -1);
  const int result = library.ucstomcs4sync(0, input.data(), length, out.data(), offsets.data());
  const int sized = library.ucstomcs(0, input.data(), length, nullptr);
  std::vector<char> plain(out.size());
  EXPECT_EQ(library.ucstomcs(0, input.data(), length, plain.data()), result);
  return Finish(out, offsets, result, sized);
}

// target: CHARSET_TARGET_UTF8 or the library's page.
inline Converted IsciiToMbcs(const Library& library, int target, const std::string& mcs) {
  const std::vector<char> input = Exact(mcs);
  const int length = static_cast<int>(input.size());
  std::vector<char> out(CHARSET_MCS_ROOM_FROM_MCS(input.size()), '\x5A');
  std::vector<int> offsets(out.size(), -1);
  const int result = library.mcstomcs4sync(0, target, input.data(), length, out.data(), offsets.data());
  const int sized = library.mcstomcs(0, target, input.data(), length, nullptr);
  return Finish(out, offsets, result, sized);
}

inline std::u16string IsciiToUcs(const Library& library, const std::string& mcs) {
  const std::vector<char> input = Exact(mcs);
  const int length = static_cast<int>(input.size());
  std::vector<uint16_t> out(CHARSET_UCS_ROOM_FROM_MCS(input.size()), 0x5A5A);
  const int result = library.mcstoucs(0, input.data(), length, out.data());
  EXPECT_GE(result, 0);
  if (result < 0) return u"";
  EXPECT_EQ(out[static_cast<std::size_t>(result)], 0) << "zero-terminated";
  EXPECT_EQ(library.mcstoucs(0, input.data(), length, nullptr), result + 1);
  return std::u16string(out.begin(), out.begin() + result);
}

}  // namespace charset_test
