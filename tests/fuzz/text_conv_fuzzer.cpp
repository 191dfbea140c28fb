// The text converter module: UTF-8, UTF-16 and code-page text with position
// maps, for every page it serves (the ISCII pages through their charset
// libraries) and for pages it does not. Outputs get exactly the room the
// module promises to stay within, so that a write past it is seen.
//
// Input: one byte choosing the conversion, one the target page and one the
// source page of byte-to-byte conversions, then the text (UTF-16 units in
// host order for the UTF-16 sources).
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lorvane_test_paths.h"
#include "modules/nxconv.h"

namespace {

using lorvane::fuzz::Bind;
using lorvane::fuzz::Require;

struct Converter {
  NXCONV_UTF8TOUCS_FUNC utf8toucs;
  NXCONV_UTF8TOMCS4SYNC_FUNC utf8tomcs4sync;
  NXCONV_UCSTOMCS4SYNC_FUNC ucstomcs4sync;
  NXCONV_UCSTOMCS_FUNC ucstomcs;
  NXCONV_MCSTOUCS_FUNC mcstoucs;
  NXCONV_MCSTOMCS_FUNC mcstomcs;
  NXCONV_MCSTOMCS4SYNC_FUNC mcstomcs4sync;
};

Converter g_converter;

// The pages of the language table, UTF-8, the ISCII pages and two it does
// not serve.
constexpr int kPages[] = {65001, 874,  932,  936,  949,   950,   1250,  1251,  1252,  1253, 1254,
                          1255,  1256, 1257, 1258, 28604, 57003, 57004, 57005, 57008, 0,    30000};
constexpr int kIsciiPages[] = {57003, 57004, 57005, 57008};

int Page(std::uint8_t choice) { return kPages[choice % (sizeof kPages / sizeof kPages[0])]; }

// Checks a byte output of `count` source elements: its length, terminator
// and, when mapped, the map into the source of `source_size` positions.
void CheckBytes(int result, const std::vector<char>& out, const std::vector<int>* map, int source_size) {
  if (result <= 0) return;
  Require(static_cast<std::size_t>(result) < out.size(), "a byte output stays within 4 bytes a source element");
  Require(out[static_cast<std::size_t>(result)] == '\0', "a byte output is terminated");
  if (map == nullptr) return;
  for (int k = 0; k < result; ++k) {
    const int at = (*map)[static_cast<std::size_t>(k)];
    Require(at >= 0 && at < source_size, "each output byte maps into the source");
  }
}

void CheckUnits(int result, const std::vector<std::uint16_t>& out) {
  if (result <= 0) return;
  Require(static_cast<std::size_t>(result) < out.size(), "a UTF-16 output stays within one unit a source byte");
  Require(out[static_cast<std::size_t>(result)] == 0, "a UTF-16 output is terminated");
}

template <typename Unit>
std::vector<Unit> Exact(std::string_view bytes) {
  std::vector<Unit> units(bytes.size() / sizeof(Unit));
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * sizeof(Unit));
  return units;
}

void Convert(std::uint8_t kind, int page, int source_page, std::string_view text) {
  const Converter& c = g_converter;
  const std::vector<char> bytes = Exact<char>(text);
  const std::vector<std::uint16_t> units = Exact<std::uint16_t>(text);
  const int byte_count = static_cast<int>(bytes.size());
  const int unit_count = static_cast<int>(units.size());
  std::vector<char> out(4 * bytes.size() + 1);
  std::vector<int> map(out.size());
  switch ((kind & 0x7f) % 6) {
    case 0: {
      std::vector<std::uint16_t> wide(bytes.size() + 1);
      CheckUnits(c.utf8toucs(bytes.data(), byte_count, wide.data()), wide);
      break;
    }
    case 1:
      CheckBytes(c.utf8tomcs4sync(page, bytes.data(), byte_count, out.data(), map.data()), out, &map, byte_count);
      break;
    case 2: {
      std::vector<char> from_units(4 * units.size() + 1);
      std::vector<int> unit_map(from_units.size());
      CheckBytes(c.ucstomcs4sync(page, units.data(), unit_count, from_units.data(), unit_map.data()), from_units,
                 &unit_map, 2 * unit_count);
      CheckBytes(c.ucstomcs(page, units.data(), unit_count, from_units.data()), from_units, nullptr, 0);
      break;
    }
    case 3: {
      std::vector<std::uint16_t> wide(bytes.size() + 1);
      CheckUnits(c.mcstoucs(page, bytes.data(), byte_count, wide.data()), wide);
      break;
    }
    case 4:
      CheckBytes(c.mcstomcs(source_page, page, bytes.data(), byte_count, out.data()), out, nullptr, 0);
      break;
    default:
      CheckBytes(
          c.mcstomcs4sync(page, (kind & 0x80) ? -1 : source_page, bytes.data(), byte_count, out.data(), map.data()),
          out, &map, byte_count);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  void* module = lorvane::fuzz::LoadModule(LORVANE_NXCONV_LIB);
  g_converter = Converter{Bind<NXCONV_UTF8TOUCS_FUNC>(module, "nxconv_utf8toucs"),
                          Bind<NXCONV_UTF8TOMCS4SYNC_FUNC>(module, "nxconv_utf8tomcs4sync"),
                          Bind<NXCONV_UCSTOMCS4SYNC_FUNC>(module, "nxconv_ucstomcs4sync"),
                          Bind<NXCONV_UCSTOMCS_FUNC>(module, "nxconv_ucstomcs"),
                          Bind<NXCONV_MCSTOUCS_FUNC>(module, "nxconv_mcstoucs"),
                          Bind<NXCONV_MCSTOMCS_FUNC>(module, "nxconv_mcstomcs"),
                          Bind<NXCONV_MCSTOMCS4SYNC_FUNC>(module, "nxconv_mcstomcs4sync")};
  const auto init = Bind<NXCONV_INITCODEPAGE_FUNC>(module, "nxconv_initcodepage");
  for (int page : kIsciiPages) {
    Require(init("", LORVANE_CHARSET_DIR, page, nullptr, 6) == 0, "the ISCII pages are served");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvane::fuzz::Input input(data, size);
  const std::uint8_t kind = input.Byte();
  const int page = Page(input.Byte());
  const int source_page = Page(input.Byte());
  Convert(kind, page, source_page, input.Rest());
  return 0;
}
