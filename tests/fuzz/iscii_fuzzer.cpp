// The four ISCII code-page libraries, loaded by path as the text converter
// loads them. Every output is sized by the header's room macros, exactly,
// so that a write past the room is a sanitizer error; inputs are exact too.
//
// Input: one byte choosing the library (bits 0-1) and the conversion (bits
// 2-4), then the text (UTF-16 units in host order for the ucs sources).
#include <cstring>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "fuzz_support.h"
#include "lorvane_test_paths.h"

namespace {

using lorvane::fuzz::Bind;
using lorvane::fuzz::Require;

// One code page's entry points, bound once by Load; page is kept so that case 3 can convert to the
// library's own page.
struct Library {
  int page;
  CHARSET_MCSTOUCS_FUNC mcstoucs;
  CHARSET_MCSTOMCS_FUNC mcstomcs;
  CHARSET_MCSTOMCS4SYNC_FUNC mcstomcs4sync;
  CHARSET_UCSTOMCS_FUNC ucstomcs;
  CHARSET_UCSTOMCS4SYNC_FUNC ucstomcs4sync;
  CHARSET_UTF8TOMCS_FUNC utf8tomcs;
  CHARSET_UTF8TOMCS4SYNC_FUNC utf8tomcs4sync;
};

Library Load(int page) {
  void* module =
      lorvane::fuzz::LoadModule(std::string(LORVANE_CHARSET_DIR) + "/charset" + std::to_string(page) + ".so");
  // Entry points carry the page as a prefix, so page 57003 gives cp57003_mcstoucs and so on; a
  // missing one aborts inside Bind.
  const std::string prefix = "cp" + std::to_string(page) + "_";
  auto name = [&](const char* stem) { return prefix + stem; };
  return Library{page,
                 Bind<CHARSET_MCSTOUCS_FUNC>(module, name("mcstoucs").c_str()),
                 Bind<CHARSET_MCSTOMCS_FUNC>(module, name("mcstomcs").c_str()),
                 Bind<CHARSET_MCSTOMCS4SYNC_FUNC>(module, name("mcstomcs4sync").c_str()),
                 Bind<CHARSET_UCSTOMCS_FUNC>(module, name("ucstomcs").c_str()),
                 Bind<CHARSET_UCSTOMCS4SYNC_FUNC>(module, name("ucstomcs4sync").c_str()),
                 Bind<CHARSET_UTF8TOMCS_FUNC>(module, name("utf8tomcs").c_str()),
                 Bind<CHARSET_UTF8TOMCS4SYNC_FUNC>(module, name("utf8tomcs4sync").c_str())};
}

// Filled by LLVMFuzzerInitialize in page order, so indexes 0 to 3 map to 57003, 57004, 57005 and
// 57008.
std::vector<Library> g_libraries;

// The result against its room, its terminator, the sizing call and the
// plain call; offsets (when given) lie in the input, ending at its length.
void CheckBytes(int result, const std::vector<char>& out, const std::vector<int>* offsets, int sized, int plain,
                int input_length) {
  // The room is exact, so the result must stay strictly below out.size() to leave a slot for the
  // terminator.
  Require(result >= 0 && static_cast<std::size_t>(result) < out.size(), "the output fits its room");
  Require(out[static_cast<std::size_t>(result)] == '\0', "the output is terminated");
  // The null-output call counts the terminator: a 5-byte result must come back as 6.
  Require(sized == result + 1, "a null output returns the room the call needs");
  Require(plain == result, "the plain call writes what the offset call writes");
  if (offsets == nullptr) return;
  // Only the offsets of written bytes and the one at result are read; slots past the terminator go
  // unchecked.
  for (int k = 0; k < result; ++k) {
    const int at = (*offsets)[static_cast<std::size_t>(k)];
    Require(at >= 0 && at < input_length, "each output byte comes from the input");
  }
  // The slot at the terminator holds the input length: for 7 input bytes, offsets[result] must be
  // 7.
  Require((*offsets)[static_cast<std::size_t>(result)] == input_length, "the offsets end at the input's length");
}

void FromUtf8(const Library& library, const std::vector<char>& text) {
  const int length = static_cast<int>(text.size());
  // Sized by the header's macro with no slack, so a write past the room runs off the vector's end
  // and the sanitizer reports it.
  std::vector<char> out(CHARSET_MCS_ROOM_FROM_UTF8(text.size()));
  std::vector<int> offsets(out.size());
  std::vector<char> plain(out.size());
  // The offset call runs first; the sizing call and the plain call run as arguments of CheckBytes,
  // in an order the language leaves unspecified.
  const int result = library.utf8tomcs4sync(0, text.data(), length, out.data(), offsets.data());
  CheckBytes(result, out, &offsets, library.utf8tomcs(0, text.data(), length, nullptr),
             library.utf8tomcs(0, text.data(), length, plain.data()), length);
}

void FromUcs(const Library& library, const std::vector<char>& bytes) {
  // An odd trailing byte is dropped, so 5 bytes give 2 units; fewer than 2 bytes give no units and
  // nothing is converted.
  std::vector<std::uint16_t> units(bytes.size() / 2);
  if (units.empty()) return;
  // memcpy keeps host byte order and avoids reading 16-bit units from a char buffer that may be
  // misaligned.
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  const int length = static_cast<int>(units.size());
  std::vector<char> out(CHARSET_MCS_ROOM_FROM_UCS(units.size()));
  std::vector<int> offsets(out.size());
  std::vector<char> plain(out.size());
  const int result = library.ucstomcs4sync(0, units.data(), length, out.data(), offsets.data());
  CheckBytes(result, out, &offsets, library.ucstomcs(0, units.data(), length, nullptr),
             library.ucstomcs(0, units.data(), length, plain.data()), length);
}

void FromIscii(const Library& library, const std::vector<char>& text, int target) {
  const int length = static_cast<int>(text.size());
  std::vector<char> out(CHARSET_MCS_ROOM_FROM_MCS(text.size()));
  std::vector<int> offsets(out.size());
  std::vector<char> plain(out.size());
  const int result = library.mcstomcs4sync(0, target, text.data(), length, out.data(), offsets.data());
  CheckBytes(result, out, &offsets, library.mcstomcs(0, target, text.data(), length, nullptr),
             library.mcstomcs(0, target, text.data(), length, plain.data()), length);
}

void IsciiToUcs(const Library& library, const std::vector<char>& text) {
  const int length = static_cast<int>(text.size());
  // The result counts 16-bit units ending in a 0 unit; this conversion has no offset form, so only
  // the room, the terminator and the sizing call are checked.
  std::vector<std::uint16_t> out(CHARSET_UCS_ROOM_FROM_MCS(text.size()));
  const int result = library.mcstoucs(0, text.data(), length, out.data());
  Require(result >= 0 && static_cast<std::size_t>(result) < out.size(), "the output fits its room");
  Require(out[static_cast<std::size_t>(result)] == 0, "the output is terminated");
  Require(library.mcstoucs(0, text.data(), length, nullptr) == result + 1,
          "a null output returns the room the call needs");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int page : {57003, 57004, 57005, 57008}) g_libraries.push_back(Load(page));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvane::fuzz::Input input(data, size);
  const std::uint8_t choice = input.Byte();
  // choice & 3 is always 0 to 3, one of the four loaded libraries.
  const Library& library = g_libraries[choice & 3];
  const std::string_view rest = input.Rest();
  // A vector of exactly the remaining bytes, so a read past the input's end is a sanitizer error
  // rather than a read of a stray zero.
  const std::vector<char> text(rest.begin(), rest.end());  // exact: no terminator behind it
  if (text.empty()) return 0;
  // Bits 2-4 give 0 to 7, and 5, 6 and 7 all go to the default mcstoucs case; choice 0x0D picks
  // library 1 (page 57004) and case 3.
  switch ((choice >> 2) & 7) {
    case 0:
      FromUtf8(library, text);
      break;
    case 1:
      FromUcs(library, text);
      break;
    case 2:
      FromIscii(library, text, CHARSET_TARGET_UTF8);
      break;
    case 3:
      FromIscii(library, text, library.page);
      break;
    case 4: {
      std::vector<char> out(CHARSET_MCS_ROOM_FROM_MCS(text.size()));
      // Only the result is compared with 0; no terminator or offsets are checked for this target.
      Require(library.mcstomcs(0, 1252, text.data(), static_cast<int>(text.size()), out.data()) == 0,
              "a target the library does not serve converts nothing");
      break;
    }
    default:
      IsciiToUcs(library, text);
      break;
  }
  return 0;
}
