// Conversions of whole texts: combinations, Hangul, mixed scripts, the
// offset arrays, malformed input, sizing and the arguments each export
// refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charset_library.h"

namespace charset_test {
namespace {

const Library& Bengali() { return Charset(57003); }

TEST(CharsetText, CombinationsAndHangul) {
  const struct {
    const char16_t* text;
    const char* bytes;
  } cases[] = {
      {u"\u304D\u3083", "kya"},        // replaces the "ki" written for U+304D
      {u"\u30B7\u30E7", "sho"},        // katakana with katakana
      {u"\u304D\u30E3", "kiya"},       // hiragana with katakana does not combine
      {u"\u304D\u200D\u3083", "kya"},  // a skipped character keeps the pair pending
      {u"\u3042\u3083", "aya"},        // U+3042 starts no combination
      {u"\u11A8\u1100", "kk"},
      {u"\u11BA\u110C", "tch"},
      {u"\u11AB\u1100", "n'g"},
      {u"\uAC00", "ga"},  // no trailing consonant
      {u"\uD55C\uAD6D", "hangug"},
      // A syllable between the two halves of a pair: its output stays, the
      // pair does not combine across it.
      {u"\u11A8\uAC00\u1100", "ggag"},
      {u"\u304D\u3083\u3083", "kyaya"},  // a combined pair does not combine again
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.bytes);
    EXPECT_EQ(UcsToIscii(Bengali(), test.text).bytes, test.bytes);
  }
}

TEST(CharsetText, MixedAsciiAndScriptWithOffsets) {
  // "Hi " + Bengali "ক্ষ" (ka, virama, ssa) + " " + "é" + "চা" + "." + "…"
  const std::string text = "Hi \xE0\xA6\x95\xE0\xA7\x8D\xE0\xA6\xB7 \xC3\xA9\xE0\xA6\x9A\xE0\xA6\xBE.\xE2\x80\xA6";
  const Converted converted = Utf8ToIscii(Bengali(), text);
  EXPECT_EQ(converted.bytes, "Hi \xB3\xE8\xD6 e\xB8\xDA.\x8F\x9D\x86");
  // First byte of a character: where it starts; its further bytes: its last
  // byte; the end: the input length.
  const std::vector<int> expected = {0, 1, 2, 3, 6, 9, 12, 13, 15, 18, 21, 22, 24, 24, 25};
  EXPECT_EQ(converted.offsets, expected);
}

TEST(CharsetText, OffsetsOfMultiByteOutputs) {
  const struct {
    const char* utf8;
    const char* bytes;
    std::vector<int> offsets;
  } cases[] = {
      {"\xC3\x86", "ae", {0, 1, 2}},            // one character, two bytes
      {"\xEA\xB0\x80", "ga", {0, 2, 3}},        // a syllable
      {"\xE0\xA7\x9C", "\xBF\xE9", {0, 2, 3}},  // a nukta letter
      // The combination belongs to both characters: from the first's start.
      {"\xE3\x81\x8D\xE3\x82\x83x", "kyax", {0, 5, 5, 6, 7}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.bytes);
    const Converted converted = Utf8ToIscii(Bengali(), test.utf8);
    EXPECT_EQ(converted.bytes, test.bytes);
    EXPECT_EQ(converted.offsets, test.offsets);
  }
  // UTF-16 input: unit indices, every byte of a character at its first
  // unit; a skipped unit moves the position on.
  const Converted units = UcsToIscii(Bengali(), u"a\uAC01\uFEFF\u0995");
  EXPECT_EQ(units.bytes, "agag\xB3");
  EXPECT_EQ(units.offsets, (std::vector<int>{0, 1, 1, 1, 3, 4}));
}

TEST(CharsetText, IsciiToUtf8AndBackWithOffsets) {
  const std::string iscii = "a \xB3\xDA\xBF\xE9";  // a, space, ka, aa, rra (nukta pair)
  const Converted utf8 = IsciiToMbcs(Bengali(), CHARSET_TARGET_UTF8, iscii);
  EXPECT_EQ(utf8.bytes, "a \xE0\xA6\x95\xE0\xA6\xBE\xE0\xA7\x9C");
  EXPECT_EQ(utf8.offsets, (std::vector<int>{0, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 6}));
  EXPECT_EQ(Utf8ToIscii(Bengali(), utf8.bytes).bytes, iscii);
  // Reading and writing the page: a byte that is no character is dropped.
  const Converted same = IsciiToMbcs(Bengali(), 57003, "\xB3\xFF\xDA");
  EXPECT_EQ(same.bytes, "\xB3\xDA");
  EXPECT_EQ(same.offsets, (std::vector<int>{0, 2, 3}));
}

// Malformed input yields nothing, takes one unit, and reading goes on; the
// inputs lie in buffers of exactly their length.
TEST(CharsetText, MalformedUtf8) {
  const struct {
    const char* name;
    std::string utf8;
    const char* bytes;
  } cases[] = {
      {"cut short at the end", std::string("a\xE0\xA6", 3), "a"},
      {"cut short four-byte", std::string("a\xF0\x9F\x98", 4), "a"},
      {"lone continuation",
       "a\x80\xBF"
       "b",
       "ab"},
      {"lead without continuation", "\xE0\x41", "A"},
      {"overlong two-byte slash",
       "\xC0\xAF"
       "b",
       "b"},
      {"overlong three-byte",
       "\xE0\x80\xAF"
       "b",
       "b"},
      {"overlong four-byte",
       "\xF0\x80\x80\xAF"
       "b",
       "b"},
      {"encoded surrogate",
       "\xED\xA0\x80"
       "b",
       "b"},
      {"past U+10FFFF",
       "\xF4\x90\x80\x80"
       "b",
       "b"},
      {"never a lead",
       "\xF5\xFF"
       "b",
       "b"},
      {"lead at the very end", "b\xC3", "b"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Converted converted = Utf8ToIscii(Bengali(), test.utf8);
    EXPECT_EQ(converted.bytes, test.bytes);
    EXPECT_EQ(converted.offsets.back(), static_cast<int>(test.utf8.size()));
  }
  // A skipped byte moves the position map on to the next character.
  EXPECT_EQ(Utf8ToIscii(Bengali(),
                        "a\x80"
                        "b")
                .offsets,
            (std::vector<int>{0, 2, 3}));
}

TEST(CharsetText, LoneSurrogatesInUtf16) {
  const struct {
    const char* name;
    std::u16string text;
    const char* bytes;
  } cases[] = {
      {"high at the end", u"a\xD800", "a"},
      {"high before a letter",
       u"\xD800"
       "a",
       "a"},
      {"low alone",
       u"\xDC00"
       "a",
       "a"},
      {"two highs", u"\xD800\xD800\xDC41", "A"},    // the second high starts the pair
      {"pair above U+FFFF", u"\xD800\xDC41", "A"},  // U+10041: looked up by its low 16 bits
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Converted converted = UcsToIscii(Bengali(), test.text);
    EXPECT_EQ(converted.bytes, test.bytes);
    EXPECT_EQ(converted.offsets.back(), static_cast<int>(test.text.size()));
  }
}

// The room macros hold for the longest outputs the tables give, and a
// null output asks for exactly the room the call fills.
TEST(CharsetText, RoomOfTheLongestOutputs) {
  std::u16string syllables;
  for (char16_t code = 0xAC00; code <= 0xD7A3; code += 7) syllables += code;
  const Converted hangul = UcsToIscii(Bengali(), syllables);
  EXPECT_LE(static_cast<int>(hangul.bytes.size()) + 1, CHARSET_MCS_ROOM_FROM_UCS(int(syllables.size())));
  const std::u16string escapes = u"\u20AC\u20AC\u2160";
  EXPECT_EQ(UcsToIscii(Bengali(), escapes).bytes.size(), 9u);
  // Bengali bytes to UTF-8: three bytes each.
  const Converted utf8 = IsciiToMbcs(Bengali(), CHARSET_TARGET_UTF8, std::string(50, '\xB3'));
  EXPECT_EQ(utf8.bytes.size(), 150u);
}

TEST(CharsetText, RefusedArgumentsWriteNothing) {
  const Library& library = Bengali();
  char out[8];
  int offsets[8];
  const uint16_t units[] = {'a'};
  std::memset(out, 'Z', sizeof out);
  std::memset(offsets, 0x5A, sizeof offsets);
  EXPECT_EQ(library.utf8tomcs(0, nullptr, 3, out), 0);
  EXPECT_EQ(library.utf8tomcs(0, "abc", 0, out), 0);
  EXPECT_EQ(library.utf8tomcs4sync(0, "abc", -1, out, offsets), 0);
  EXPECT_EQ(library.ucstomcs(0, units, 0, out), 0);
  EXPECT_EQ(library.ucstomcs4sync(0, nullptr, 1, out, offsets), 0);
  EXPECT_EQ(library.mcstoucs(0, nullptr, 1, nullptr), 0);
  EXPECT_EQ(library.mcstomcs(0, 57004, "abc", 3, out), 0);  // another page
  EXPECT_EQ(library.mcstomcs(0, 65001, "abc", 3, out), 0);
  EXPECT_EQ(library.mcstomcs4sync(0, 57003, "abc", -5, out, offsets), 0);
  EXPECT_EQ(library.utf8tomcs(0, "abc", 0x7FFFFFFF, out), 0);  // room past an int
  EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'Z'));
  EXPECT_EQ(offsets[0], 0x5A5A5A5A);
  // Without an offset array the 4sync exports convert all the same.
  EXPECT_EQ(library.utf8tomcs4sync(0, "abc", 3, out, nullptr), 3);
  EXPECT_STREQ(out, "abc");
}

TEST(CharsetText, KeysAndVersion) {
  const struct {
    int page;
    const char* key;
    int result;
    const char* locale;
  } cases[] = {
      {57003, "ben", 14, "bn;IN;bn;bn-IN"},
      {57004, "tam", 14, "ta;IN;ta;ta-IN"},
      {57005, "tel", 14, "te;IN;te;te-IN"},
      {57008, "kan", 14, "kn;IN;kn;kn-IN"},
      {57008, "tam", 1, ""},
      {57008, "kat", 3, ""},
      {57008, "ka", 3, ""},
      {57008, "kann", 4, ""},
      {57008, "", 1, ""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.page << " " << test.key);
    char out[CHARSET_TEXT_SIZE];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(Charset(test.page).getisostr(0, test.key, out), test.result);
    EXPECT_STREQ(out, test.locale);
    EXPECT_EQ(std::string(out + std::strlen(out), sizeof out - std::strlen(out)),
              std::string(sizeof out - std::strlen(out), '\0'))
        << "the rest of the output is cleared";
  }
  char out[CHARSET_TEXT_SIZE];
  EXPECT_EQ(Bengali().getisostr(0, nullptr, out), CHARSET_ERR_ARGUMENT);
  const int length = Bengali().getversion(out);
  EXPECT_EQ(length, static_cast<int>(std::strlen(out)));
  EXPECT_EQ(std::string(out).rfind("4.5.0.24, ", 0), 0u) << out;
  EXPECT_EQ(Bengali().getversion(nullptr), CHARSET_ERR_ARGUMENT);
}

}  // namespace
}  // namespace charset_test
