// The text converter module, loaded by path as the SDK loads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lorvane_test_paths.h"
#include "modules/nxconv.h"
#include "nxconv_module.h"

namespace {

// Status codes the module returns; each failure test below checks for one of these exact values.
constexpr int kArgument = -1;
constexpr int kCodePage = -2;
constexpr int kInvalidInput = -3;
constexpr int kUnrepresentable = -4;
constexpr int kNoRoom = -5;
constexpr int kSame = -1;  // mcstomcs4sync: the source is already in the target page
// Fill byte for output buffers: any byte still equal to it after a call was never written.
constexpr unsigned char kGuard = 0xA5;
// Fill value for map entries, so that writes past the last output byte can be detected.
constexpr int kMapGuard = -777;

// Every test reaches the module through this.
const lorvane::test::NxconvModule& Lib() { return lorvane::test::Nxconv(); }

class NxconvTest : public ::testing::Test {
 protected:
  // A null library handle means the module did not load; the assertion stops the test before it
  // calls through null pointers.
  void SetUp() override { ASSERT_NE(Lib().library, nullptr); }
  const lorvane::test::NxconvModule& nx = Lib();
};

using Bytes = std::string;
using Units = std::vector<uint16_t>;

// Outputs sized as the SDK sizes them (count x 4 + 10), filled with a guard.
struct ByteOut {
  // Text clamps a negative length, which is an error status, to zero so that substr never gets a
  // huge size.
  explicit ByteOut(size_t count) : bytes(count * 4 + 10, static_cast<char>(kGuard)), map(count * 4 + 10, kMapGuard) {}
  Bytes Text(int length) const { return bytes.substr(0, length > 0 ? length : 0); }
  std::string bytes;
  std::vector<int> map;
};

Units ToUnits(const lorvane::test::NxconvModule& nx, const Bytes& utf8) {
  // Two units per UTF-8 byte plus 10 is ample, because each byte adds at most one unit: a 4-byte
  // sequence gives a surrogate pair. The fill 0xA5A5 marks units that were never written.
  Units out(utf8.size() * 2 + 10, 0xA5A5);
  const int length = nx.utf8toucs(utf8.data(), static_cast<int>(utf8.size()), out.data());
  EXPECT_GT(length, 0) << utf8;
  // On failure the result is empty rather than a negative resize.
  out.resize(length > 0 ? length : 0);
  return out;
}

// --- Round trips with known bytes -----------------------------------------

struct KnownText {
  int codePage;
  Bytes utf8;
  Bytes paged;
};

// Each entry pairs a code page with the same text in UTF-8 and in that page's bytes. For 65001 the
// page is UTF-8 itself, so both strings are equal.
const KnownText kKnownTexts[] = {
    {1252, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
    {949, "\xED\x95\x9C\xEA\xB8\x80", "\xC7\xD1\xB1\xDB"},              // 한글
    {932, "\xE3\x81\x82\xE6\x97\xA5", "\x82\xA0\x93\xFA"},              // あ日
    {936, "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},              // 中文
    {950, "\xE4\xB8\xAD\xE6\x96\x87", "\xA4\xA4\xA4\xE5"},              // 中文
    {28604, "\xE1\xB8\x82", "\xA1"},                                  // Ḃ
    {65001, "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},                // a😀
};

// Each text goes through four routes: UTF-8 to the page, UTF-16 to the page, the page to UTF-16,
// and the page back to UTF-8 through mcstomcs with 65001 as the target.
TEST_F(NxconvTest, RoundTripsThroughEveryForm) {
  for (const KnownText& known : kKnownTexts) {
    SCOPED_TRACE(known.codePage);
    const int utf8Count = static_cast<int>(known.utf8.size());
    const int pagedCount = static_cast<int>(known.paged.size());
    ByteOut fromUtf8(utf8Count);
    ASSERT_EQ(nx.utf8tomcs(known.codePage, known.utf8.data(), utf8Count, fromUtf8.bytes.data()), pagedCount);
    EXPECT_EQ(fromUtf8.Text(pagedCount), known.paged);
    // A terminating NUL must follow the converted bytes directly.
    EXPECT_EQ(fromUtf8.bytes[pagedCount], '\0');

    const Units units = ToUnits(nx, known.utf8);
    ByteOut fromUnits(units.size());
    EXPECT_EQ(nx.ucstomcs(known.codePage, units.data(), static_cast<int>(units.size()), fromUnits.bytes.data()),
              pagedCount);
    EXPECT_EQ(fromUnits.Text(pagedCount), known.paged);

    Units back(pagedCount * 2 + 10, 0xA5A5);
    const int unitCount = nx.mcstoucs(known.codePage, known.paged.data(), pagedCount, back.data());
    // Decoding the page bytes must give the same units as decoding the UTF-8 text, and a zero unit
    // must follow them.
    ASSERT_EQ(unitCount, static_cast<int>(units.size()));
    EXPECT_EQ(Units(back.begin(), back.begin() + unitCount), units);
    EXPECT_EQ(back[unitCount], 0);

    ByteOut toUtf8(pagedCount);
    ASSERT_EQ(nx.mcstomcs(known.codePage, 65001, known.paged.data(), pagedCount, toUtf8.bytes.data()), utf8Count);
    EXPECT_EQ(toUtf8.Text(utf8Count), known.utf8);
  }
}

TEST_F(NxconvTest, Utf8ToUcsKeepsSurrogatePairsUnderBothNames) {
  const Bytes text = "a\xF0\x9F\x98\x80\xC3\xA9";  // a😀é
  const Units expected = {0x61, 0xD83D, 0xDE00, 0xE9};
  // Both entry names must behave the same. The 4-byte emoji becomes the pair D83D DE00, so 7 bytes
  // give 4 units.
  for (auto convert : {nx.utf8toucs, nx.utf8_convert_to_ucs}) {
    Units out(32, 0xA5A5);
    ASSERT_EQ(convert(text.data(), static_cast<int>(text.size()), out.data()), 4);
    EXPECT_EQ(Units(out.begin(), out.begin() + 4), expected);
    EXPECT_EQ(out[4], 0);
  }
}

// --- Position maps ----------------------------------------------------------

enum class Source { kUtf8, kUcs, kSamePage, kOtherPage };

// Each map entry names, for one output byte, the offset of the source character it came from. For
// UTF-16 sources the offset counts bytes, two per unit.
struct MapCase {
  const char* name;
  Source source;
  int codePage;
  int sourceCodePage;  // kOtherPage only
  Bytes bytes;         // byte sources
  Units units;         // UTF-16 sources
  Bytes expected;
  std::vector<int> map;
};

// Worked example from "ucs to double-byte page": the units 61 3042 62 sit at byte offsets 0, 2 and
// 4. The two output bytes 82 A0 both map to 2, giving {0, 2, 2, 4}.
const MapCase kMapCases[] = {
    {"ascii", Source::kUtf8, 1252, 0, "ab c", {}, "ab c", {0, 1, 2, 3}},
    {"2-byte utf8 to single-byte page", Source::kUtf8, 1252, 0, "a\xC3\xA9z", {}, "a\xE9z", {0, 1, 3}},
    {"3-byte utf8 to single-byte page", Source::kUtf8, 1252, 0, "a\xE2\x82\xAC" "b", {}, "a\x80" "b", {0, 1, 4}},
    {"3-byte utf8 to double-byte page", Source::kUtf8, 949, 0, "a\xED\x95\x9C" "b", {}, "a\xC7\xD1" "b", {0, 1, 1, 4}},
    {"2-byte utf8 into utf8", Source::kUtf8, 65001, 0, "\xC3\xA9" "a", {}, "\xC3\xA9" "a", {0, 0, 2}},
    {"ucs to double-byte page", Source::kUcs, 932, 0, "", {0x61, 0x3042, 0x62}, "a\x82\xA0" "b", {0, 2, 2, 4}},
    {"ucs to single-byte page", Source::kUcs, 1251, 0, "", {0x0416, 0x61}, "\xC6" "a", {0, 2}},
    {"surrogate pair to utf8", Source::kUcs, 65001, 0, "", {0x61, 0xD83D, 0xDE00, 0x62}, "a\xF0\x9F\x98\x80" "b",
     {0, 2, 2, 2, 2, 6}},
    {"same page keeps character starts", Source::kSamePage, 949, 0, "a\xC7\xD1" "b", {}, "a\xC7\xD1" "b", {0, 1, 1, 3}},
    {"same page copies bytes unchanged", Source::kSamePage, 932, 0, "\xED\x40", {}, "\xED\x40", {0, 0}},
    {"other page into utf8", Source::kOtherPage, 65001, 949, "a\xC7\xD1" "b", {}, "a\xED\x95\x9C" "b", {0, 1, 1, 1, 3}},
    {"big5 into double-byte page", Source::kOtherPage, 949, 950, "\xA4\xA4" "x", {}, "\xF1\xE9" "x", {0, 0, 2}},
};

// The element count is the number of units for a UTF-16 source and the number of bytes otherwise.
// kSame passes -1 as the source page, which is the same-page case.
int RunMapCase(const lorvane::test::NxconvModule& nx, const MapCase& c, ByteOut* out) {
  const int count = static_cast<int>(c.source == Source::kUcs ? c.units.size() : c.bytes.size());
  switch (c.source) {
    case Source::kUtf8: return nx.utf8tomcs4sync(c.codePage, c.bytes.data(), count, out->bytes.data(), out->map.data());
    case Source::kUcs: return nx.ucstomcs4sync(c.codePage, c.units.data(), count, out->bytes.data(), out->map.data());
    case Source::kSamePage:
      return nx.mcstomcs4sync(c.codePage, kSame, c.bytes.data(), count, out->bytes.data(), out->map.data());
    case Source::kOtherPage:
      return nx.mcstomcs4sync(c.codePage, c.sourceCodePage, c.bytes.data(), count, out->bytes.data(),
                              out->map.data());
  }
  // Reached only for a value outside the enum.
  return 0;
}

TEST_F(NxconvTest, PositionMapsNameTheSourceCharacterOfEveryOutputByte) {
  for (const MapCase& c : kMapCases) {
    SCOPED_TRACE(c.name);
    // The output is sized from the source element count, as the SDK sizes it.
    ByteOut out(c.source == Source::kUcs ? c.units.size() : c.bytes.size());
    const int length = RunMapCase(nx, c, &out);
    ASSERT_EQ(length, static_cast<int>(c.expected.size()));
    EXPECT_EQ(out.Text(length), c.expected);
    EXPECT_EQ(std::vector<int>(out.map.begin(), out.map.begin() + length), c.map);
    // The entry right after the last output byte must still hold the guard.
    EXPECT_EQ(out.map[length], kMapGuard);  // one entry per output byte, no more
  }
}

// The SDK hands over zero-padded buffers whose count over-states the text
// (UTF-16 SSML passes the byte length as the unit count): the text ends at NUL.
TEST_F(NxconvTest, TextEndsAtFirstNulWithinCount) {
  // The count of 6 covers four zero units. Only 'a' and one Korean unit are converted, giving 1 +
  // 2 = 3 bytes, with the NUL written at index 3.
  const Units padded = {0x61, 0xD55C, 0, 0, 0, 0};
  ByteOut out(padded.size());
  ASSERT_EQ(nx.ucstomcs4sync(949, padded.data(), 6, out.bytes.data(), out.map.data()), 3);
  EXPECT_EQ(out.Text(4), Bytes("a\xC7\xD1\0", 4));

  // The same rule holds for page bytes: three padding zeros after three real bytes give 3.
  const Bytes paged("a\xC7\xD1\0\0\0", 6);
  ByteOut copy(paged.size());
  ASSERT_EQ(nx.mcstomcs4sync(949, kSame, paged.data(), 6, copy.bytes.data(), copy.map.data()), 3);
  EXPECT_EQ(copy.Text(3), "a\xC7\xD1");

  ByteOut empty(4);
  // A zero count still writes a terminator and returns 0.
  EXPECT_EQ(nx.utf8tomcs(1252, "", 0, empty.bytes.data()), 0);
  EXPECT_EQ(empty.bytes[0], '\0');
}

// --- Failures ---------------------------------------------------------------

struct BadUtf8 {
  const char* name;
  Bytes text;
};

TEST_F(NxconvTest, MalformedUtf8IsInvalidInputAndLeavesAnEmptyOutput) {
  // Each case breaks one UTF-8 rule. Every entry point that takes UTF-8 must refuse it and leave a
  // terminator at the start of its output.
  const BadUtf8 cases[] = {
      {"bad continuation", "a\xC3\x28"},  {"overlong", "\xC0\xAF"},
      {"truncated at end", "a\xE2\x82"},  {"encoded surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"}, {"stray byte", "\xFF"},
      {"lone continuation", "\x80"},
  };
  for (const BadUtf8& c : cases) {
    SCOPED_TRACE(c.name);
    const int count = static_cast<int>(c.text.size());
    ByteOut out(c.text.size());
    EXPECT_EQ(nx.utf8tomcs4sync(1252, c.text.data(), count, out.bytes.data(), out.map.data()), kInvalidInput);
    EXPECT_EQ(out.bytes[0], '\0');
    EXPECT_EQ(nx.utf8tomcs(65001, c.text.data(), count, out.bytes.data()), kInvalidInput);
    // count + 2 units leaves room, and a filled unit 0 shows whether the terminator was written.
    Units units(count + 2, 0xA5A5);
    EXPECT_EQ(nx.utf8toucs(c.text.data(), count, units.data()), kInvalidInput);
    EXPECT_EQ(units[0], 0);
  }
}

TEST_F(NxconvTest, MalformedUcsAndPageTextAreInvalidInput) {
  // A high surrogate followed by a letter, a low surrogate on its own, and a high surrogate at the
  // end of the text.
  const Units loneSurrogates[] = {{0x61, 0xD800, 0x62}, {0xDC00}, {0x61, 0xD83D}};
  for (const Units& units : loneSurrogates) {
    ByteOut out(units.size());
    EXPECT_EQ(nx.ucstomcs(65001, units.data(), static_cast<int>(units.size()), out.bytes.data()), kInvalidInput);
  }
  ByteOut out(8);
  // 0x82 followed by 0x20 must be refused as invalid rather than passed through.
  EXPECT_EQ(nx.mcstoucs(932, "\x82\x20", 2, reinterpret_cast<uint16_t*>(out.bytes.data())), kInvalidInput);
  // A lead byte whose trail byte is cut off by the count.
  EXPECT_EQ(nx.mcstomcs4sync(949, kSame, "a\xC7\xD1", 2, out.bytes.data(), out.map.data()), kInvalidInput);
  // A single 0xA4 in 950 with a count of 1 is refused as invalid, like the cut-off lead byte
  // above.
  EXPECT_EQ(nx.mcstomcs(950, 949, "\xA4", 1, out.bytes.data()), kInvalidInput);
}

TEST_F(NxconvTest, CharactersTheTargetLacksAreUnrepresentable) {
  ByteOut out(16);
  // The 'a' alone would convert, but the whole call fails and the output is emptied.
  EXPECT_EQ(nx.utf8tomcs(1252, "a\xED\x95\x9C", 4, out.bytes.data()), kUnrepresentable);  // 한
  EXPECT_EQ(out.bytes[0], '\0');
  const Units emoji = {0xD83D, 0xDE00};
  EXPECT_EQ(nx.ucstomcs4sync(949, emoji.data(), 2, out.bytes.data(), out.map.data()), kUnrepresentable);
  EXPECT_EQ(nx.utf8tomcs(28604, "\xE2\x82\xAC", 3, out.bytes.data()), kUnrepresentable);  // € in ISO-8859-14
  // The 949 bytes are 한 from the table above, which 1252 cannot hold.
  EXPECT_EQ(nx.mcstomcs(949, 1252, "\xC7\xD1", 2, out.bytes.data()), kUnrepresentable);
}

TEST_F(NxconvTest, UnservedCodePagesAreRefusedEverywhere) {
  const Units units = {0x61};
  // Pages outside the served list must be refused by every entry point, including init, exit and
  // the name lookup.
  for (int codePage : {0, 1200, 12345, 57002, 57011}) {
    SCOPED_TRACE(codePage);
    ByteOut out(4);
    uint16_t wide[8];
    EXPECT_EQ(nx.utf8tomcs(codePage, "a", 1, out.bytes.data()), kCodePage);
    EXPECT_EQ(nx.utf8tomcs4sync(codePage, "a", 1, out.bytes.data(), out.map.data()), kCodePage);
    EXPECT_EQ(nx.ucstomcs(codePage, units.data(), 1, out.bytes.data()), kCodePage);
    EXPECT_EQ(nx.ucstomcs4sync(codePage, units.data(), 1, out.bytes.data(), out.map.data()), kCodePage);
    EXPECT_EQ(nx.mcstoucs(codePage, "a", 1, wide), kCodePage);
    EXPECT_EQ(nx.mcstomcs(codePage, 1252, "a", 1, out.bytes.data()), kCodePage);
    EXPECT_EQ(nx.mcstomcs(1252, codePage, "a", 1, out.bytes.data()), kCodePage);
    EXPECT_EQ(nx.mcstomcs4sync(codePage, kSame, "a", 1, out.bytes.data(), out.map.data()), kCodePage);
    EXPECT_EQ(nx.initcodepage("/work", "/data/bin/", codePage, nullptr, 6), kCodePage);
    EXPECT_EQ(nx.exitcodepage(codePage), kCodePage);
    char name[32] = "stale";
    EXPECT_EQ(nx.getisostr(codePage, name), kCodePage);
    // getisostr clears the name even when it refuses the page.
    EXPECT_STREQ(name, "");
  }
  // For every served page, init and exit both return 0.
  for (int codePage : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 28604, 65001}) {
    EXPECT_EQ(nx.initcodepage("/work", "/data/bin/", codePage, nullptr, 6), 0) << codePage;
    EXPECT_EQ(nx.exitcodepage(codePage), 0) << codePage;
  }
}

TEST_F(NxconvTest, BadArgumentsAreRefused) {
  ByteOut out(4);
  uint16_t wide[8];
  // Null input, null output, a negative count and a null map are each refused before any
  // conversion.
  EXPECT_EQ(nx.utf8tomcs(1252, nullptr, 1, out.bytes.data()), kArgument);
  EXPECT_EQ(nx.utf8tomcs(1252, "a", 1, nullptr), kArgument);
  EXPECT_EQ(nx.utf8tomcs(1252, "a", -1, out.bytes.data()), kArgument);
  EXPECT_EQ(nx.utf8tomcs4sync(1252, "a", 1, out.bytes.data(), nullptr), kArgument);
  EXPECT_EQ(nx.ucstomcs4sync(1252, nullptr, 1, out.bytes.data(), out.map.data()), kArgument);
  EXPECT_EQ(nx.mcstomcs4sync(1252, kSame, "a", 1, out.bytes.data(), nullptr), kArgument);
  EXPECT_EQ(nx.mcstoucs(1252, "a", 1, nullptr), kArgument);
  EXPECT_EQ(nx.utf8toucs("a", -5, wide), kArgument);
  EXPECT_EQ(nx.getisostr(1252, nullptr), kArgument);
  EXPECT_EQ(nx.getversion(nullptr), kArgument);
}

// --- Output bound -------------------------------------------------------------

// The texts that grow the most: each output must stay within 4 x count bytes
// plus its terminator, leaving the rest of the SDK's buffer untouched.
TEST_F(NxconvTest, OutputNeverPassesFourBytesPerSourceElementPlusTerminator) {
  const Bytes euros(12, '\x80');                                 // 1252 €: 1 byte -> 3 in UTF-8
  const Units pairs = {0xD83D, 0xDE00, 0xD83D, 0xDE01};           // 2 units -> 4 bytes
  const Units decomposed = {0x1EA0, 0x1EA0, 0x1EA0};             // Ạ: 1 unit -> 2 bytes in 1258
  struct Case {
    const char* name;
    int count;
    // Each case gets its output and map buffers from the loop, so the same guard check applies to
    // all of them.
    std::function<int(char*, int*)> run;
  };
  const Case cases[] = {
      {"1252 to utf8", 12, [&](char* o, int* m) { return nx.mcstomcs4sync(65001, 1252, euros.data(), 12, o, m); }},
      {"pairs to utf8", 4, [&](char* o, int* m) { return nx.ucstomcs4sync(65001, pairs.data(), 4, o, m); }},
      {"ucs to 1258", 3, [&](char* o, int* m) { return nx.ucstomcs4sync(1258, decomposed.data(), 3, o, m); }},
      {"utf8 to 1258", 3, [&](char* o, int* m) { return nx.utf8tomcs4sync(1258, "\xE1\xBA\xA0", 3, o, m); }},
      {"ascii to ucs", 5, [&](char* o, int*) { return nx.utf8toucs("abcde", 5, reinterpret_cast<uint16_t*>(o)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 4 bytes per source element, plus one for the terminator. For "ascii to ucs", 5 units with a
    // terminator fill 12 bytes, well within 21, and its map is never touched.
    const int bound = 4 * c.count + 1;
    std::vector<char> out(bound + 64, static_cast<char>(kGuard));
    std::vector<int> map(bound + 64, kMapGuard);
    const int length = c.run(out.data(), map.data());
    ASSERT_GT(length, 0);
    // Every byte and map entry from the bound to the end of the buffer must still hold its guard.
    for (int index = bound; index < static_cast<int>(out.size()); ++index) {
      ASSERT_EQ(static_cast<unsigned char>(out[index]), kGuard) << "byte " << index;
      ASSERT_EQ(map[index], kMapGuard) << "map entry " << index;
    }
  }
  std::vector<char> out(64, static_cast<char>(kGuard));
  std::vector<int> map(64, kMapGuard);
  // Each Ạ becomes A followed by 0xF2, so 3 units give 6 bytes. Both bytes map to the unit's byte
  // offset: 0, 2, 4.
  EXPECT_EQ(nx.ucstomcs4sync(1258, decomposed.data(), 3, out.data(), map.data()), 6);
  EXPECT_EQ(Bytes(out.data(), 7), Bytes("A\xF2" "A\xF2" "A\xF2\0", 7));
  EXPECT_EQ(std::vector<int>(map.begin(), map.begin() + 7), (std::vector<int>{0, 0, 2, 2, 4, 4, kMapGuard}));
}

// --- Single code points, names, version ----------------------------------------

TEST_F(NxconvTest, Utf8FromUcsAppendsCodeByCodeWithinRoom) {
  char buffer[16];
  std::memset(buffer, kGuard, sizeof buffer);
  char* cursor = buffer;
  // The four codes need 1 + 2 + 3 + 4 = 10 bytes, exactly the room given, so room ends at 0.
  int room = 10;
  for (uint32_t code : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) ASSERT_GT(nx.utf8_convert_from_ucs(code, &cursor, &room), 0);
  EXPECT_EQ(Bytes(buffer, cursor - buffer), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(room, 0);
  // With no room left, nothing is written and the byte at the cursor keeps its guard.
  EXPECT_EQ(nx.utf8_convert_from_ucs(0x42, &cursor, &room), kNoRoom);
  EXPECT_EQ(static_cast<unsigned char>(*cursor), kGuard);

  room = 3;
  char* start = cursor;
  EXPECT_EQ(nx.utf8_convert_from_ucs(0x1F600, &cursor, &room), kNoRoom);  // needs 4
  EXPECT_EQ(nx.utf8_convert_from_ucs(0xD800, &cursor, &room), kInvalidInput);
  EXPECT_EQ(nx.utf8_convert_from_ucs(0x110000, &cursor, &room), kInvalidInput);
  // Failed calls move neither the cursor nor the room.
  EXPECT_EQ(cursor, start);
  EXPECT_EQ(room, 3);
  EXPECT_EQ(nx.utf8_convert_from_ucs(0x41, nullptr, &room), kArgument);
}

TEST_F(NxconvTest, IsoNamesAreTheIconvNames) {
  const std::pair<int, const char*> names[] = {
      {65001, "UTF-8"}, {1252, "CP1252"}, {949, "CP949"}, {950, "CP950"}, {28604, "ISO-8859-14"}};
  for (const auto& [codePage, expected] : names) {
    char out[32];
    // The return value is the length of the name written.
    EXPECT_EQ(nx.getisostr(codePage, out), static_cast<int>(std::strlen(expected)));
    EXPECT_STREQ(out, expected);
  }
}

// "1.0.0.0, " and a build date in the compiler's "Mmm dd yyyy" form.
bool IsVersionText(const std::string& text) {
  const std::string prefix = "1.0.0.0, ";
  // "Mmm dd yyyy" is 11 characters.
  if (text.size() != prefix.size() + 11 || text.rfind(prefix, 0) != 0) return false;
  const std::string date = text.substr(prefix.size());
  const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const size_t month = months.find(date.substr(0, 3));
  // The match must fall on a multiple of 3, so that a slice across two month names, such as "anF",
  // is not accepted.
  const bool monthKnown = month != std::string::npos && month % 3 == 0;
  const auto digit = [&](size_t index) { return date[index] >= '0' && date[index] <= '9'; };
  // A day below 10 may be padded with a space instead of a digit.
  return monthKnown && date[3] == ' ' && (date[4] == ' ' || digit(4)) && digit(5) && date[6] == ' ' &&
         digit(7) && digit(8) && digit(9) && digit(10);
}

TEST_F(NxconvTest, VersionIsNumberAndBuildDateInAClearedBuffer) {
  char out[100];
  // Filled with 0x7F so the check below can see that every byte after the text was cleared to
  // zero.
  std::memset(out, 0x7F, sizeof out);
  EXPECT_EQ(nx.getversion(out), 0);
  EXPECT_TRUE(IsVersionText(out)) << out;
  for (size_t index = std::strlen(out); index < sizeof out; ++index) ASSERT_EQ(out[index], '\0') << index;
  nx.initlibrarypath(std::string(3000, 'x').c_str());  // longer than it keeps: cut, not overrun
  // A null path must be accepted without a crash.
  nx.initlibrarypath(nullptr);
}

// --- Log ----------------------------------------------------------------------

struct LogRecord {
  std::vector<std::string> headers;
  std::vector<std::string> messages;
  std::vector<int> levels;
};

void Record(const char* header, const char* message, int level, void* user) {
  // The user pointer is the LogRecord that was handed to initlogger.
  auto* record = static_cast<LogRecord*>(user);
  record->headers.push_back(header);
  record->messages.push_back(message);
  record->levels.push_back(level);
}

TEST_F(NxconvTest, ErrorLinesReachTheLoggerAtOrAboveItsThreshold) {
  // Error lines are level 4: thresholds 0 and 4 let them through, and 5 and 6 do not.
  const std::pair<int, bool> thresholds[] = {{0, true}, {4, true}, {5, false}, {6, false}};
  for (const auto& [threshold, delivered] : thresholds) {
    SCOPED_TRACE(threshold);
    LogRecord record;
    nx.initlogger(Record, threshold, &record);
    ByteOut out(2);
    ASSERT_EQ(nx.utf8tomcs(1252, "\xFF", 1, out.bytes.data()), kInvalidInput);
    // The logger is removed while record is still alive, so later conversions cannot write into a
    // destroyed record.
    nx.initlogger(nullptr, 6, nullptr);
    ASSERT_EQ(record.headers.size(), delivered ? 1u : 0u);
    if (!delivered) continue;
    // The header starts with the level tag and then the source file name.
    EXPECT_EQ(record.headers[0].rfind("[ERROR] nxconv_convert.cpp:", 0), 0u) << record.headers[0];
    EXPECT_NE(record.messages[0].find("nxconv_utf8tomcs"), std::string::npos) << record.messages[0];
    EXPECT_EQ(record.levels[0], 4);
  }
}

// initcodepage logs through the callback it is handed, not the installed one.
LogRecord* g_initRecord = nullptr;
void RecordInit(const char* header, const char* message, int level, void*) {
  Record(header, message, level, g_initRecord);
}

TEST_F(NxconvTest, InitCodePageReportsARefusalThroughItsOwnCallback) {
  LogRecord record;
  g_initRecord = &record;
  EXPECT_EQ(nx.initcodepage("/work", "/data/bin/", 57002, RecordInit, 4), kCodePage);
  // 949 is served, and any debug line falls below threshold 4, so only the refusal of 57002 is
  // recorded.
  EXPECT_EQ(nx.initcodepage("/work", "/data/bin/", 949, RecordInit, 4), 0);  // debug line: below 4
  // Cleared before record leaves scope.
  g_initRecord = nullptr;
  ASSERT_EQ(record.headers.size(), 1u);
  EXPECT_EQ(record.headers[0].rfind("[ERROR] ", 0), 0u);
  EXPECT_NE(record.messages[0].find("57002"), std::string::npos);
}

// --- Threads --------------------------------------------------------------------

// Conversions on several threads at once each get their own iconv state; a
// shared descriptor would mix up 1258's held-back letters between threads.
TEST_F(NxconvTest, ConcurrentConversionsStayExact) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  // Each worker converts a different text from kKnownTexts (1252, 949, 932 and 936). Every round
  // also decodes 1258 bytes, which must give 3 units with 0x0301 second.
  for (int worker = 0; worker < 4; ++worker) {
    threads.emplace_back([&, worker] {
      const KnownText& known = kKnownTexts[worker];
      for (int round = 0; round < 200; ++round) {
        ByteOut out(known.utf8.size());
        const int length = nx.utf8tomcs4sync(known.codePage, known.utf8.data(), static_cast<int>(known.utf8.size()),
                                             out.bytes.data(), out.map.data());
        Units back(8);
        const int units = nx.mcstoucs(1258, "A\xEC" "a", 3, back.data());
        // Each worker counts only in its own slot, so the threads never write the same element.
        if (out.Text(length) != known.paged || units != 3 || back[1] != 0x0301) ++failures[worker];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
