// The two tables of each page: every ISCII byte there and back, the bytes
// that are no character, the Bengali nukta pairs, and what the reverse
// table makes of other scripts and symbols.
#include <gtest/gtest.h>

#include <string>

#include "charset_library.h"

namespace charset_test {
namespace {

struct ScriptBlock {
  int page;
  char16_t first;
  char16_t last;
  int mappedBytes;  // bytes 0x80-0xFF that are a character of the page
};

constexpr ScriptBlock kBlocks[] = {
    {57003, 0x0980, 0x09FF, 74},
    {57004, 0x0B80, 0x0BFF, 59},
    {57005, 0x0C00, 0x0C7F, 75},
    {57008, 0x0C80, 0x0CFF, 74},
};

// Bytes whose way back differs from the way there: a second byte for one
// letter (Bengali 0xD4 reads as 0xCA's letter) and a letter the page writes
// in its nukta form (Bengali 0xEA, the avagraha, goes back as 0xEA 0xE9).
std::string ExpectedBack(int page, unsigned char byte) {
  if (page == 57003 && byte == 0xD4) return "\xCA";
  if (page == 57003 && byte == 0xEA) return "\xEA\xE9";
  return std::string(1, static_cast<char>(byte));
}

TEST(CharsetTables, EveryByteReadsAsItsScriptAndGoesBack) {
  for (const ScriptBlock& block : kBlocks) {
    SCOPED_TRACE(block.page);
    const Library& library = Charset(block.page);
    int mapped = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      SCOPED_TRACE(byte);
      const std::string iscii(1, static_cast<char>(byte));
      const std::u16string code = IsciiToUcs(library, iscii);
      if (code.empty()) continue;  // no character: checked by the count below
      ++mapped;
      ASSERT_EQ(code.size(), 1u);
      EXPECT_GE(code[0], block.first);
      EXPECT_LE(code[0], block.last);
      EXPECT_EQ(UcsToIscii(library, code).bytes, ExpectedBack(block.page, byte));
      EXPECT_EQ(IsciiToMbcs(library, block.page, iscii).bytes, ExpectedBack(block.page, byte));
    }
    EXPECT_EQ(mapped, block.mappedBytes);
  }
}

TEST(CharsetTables, AsciiBytesAreThemselvesBothWays) {
  for (int page : kPages) {
    std::string ascii;
    for (int byte = 1; byte < 0x80; ++byte) ascii += static_cast<char>(byte);
    const std::u16string code = IsciiToUcs(Charset(page), ascii);
    EXPECT_EQ(code, std::u16string(ascii.begin(), ascii.end()));
    EXPECT_EQ(UcsToIscii(Charset(page), code).bytes, ascii);
  }
}

TEST(CharsetTables, SameBytesAcrossPages) {
  struct Case {
    unsigned char byte;
    char16_t code[4];  // 57003, 57004, 57005, 57008; 0: no character
  };
  const Case cases[] = {
      {0xB3, {0x0995, 0x0B95, 0x0C15, 0x0C95}},  // ka
      {0xA1, {0x0981, 0, 0x0C01, 0}},            // candrabindu
      {0xC7, {0, 0x0BA9, 0, 0}},                 // Tamil nnna only
      {0xD9, {0, 0, 0, 0x0CBC}},                 // Kannada nukta only
      {0xD4, {0x09AC, 0x0BB5, 0x0C35, 0x0CB5}},  // va; Bengali writes it as ba
      {0xE8, {0x09CD, 0x0BCD, 0x0C4D, 0x0CCD}},  // virama
      {0xE9, {0x09BC, 0, 0, 0}},                 // the nukta byte
      {0xFA, {0x09EF, 0x0BEF, 0x0C6F, 0x0CEF}},  // digit nine
      {0xA0, {0, 0, 0, 0}},
      {0xFB, {0, 0, 0, 0}},
      {0xFF, {0, 0, 0, 0}},
  };
  for (const Case& test : cases) {
    for (int column = 0; column < 4; ++column) {
      SCOPED_TRACE(testing::Message() << kPages[column] << " byte " << int(test.byte));
      const std::u16string expected = test.code[column] != 0 ? std::u16string(1, test.code[column]) : u"";
      EXPECT_EQ(IsciiToUcs(Charset(kPages[column]), std::string(1, char(test.byte))), expected);
    }
  }
}

struct NuktaPair {
  const char* bytes;
  char16_t code;
};

constexpr NuktaPair kBengaliNukta[] = {
    {"\xA6\xE9", 0x098C}, {"\xEA\xE9", 0x09BD}, {"\xDF\xE9", 0x09C4}, {"\xBF\xE9", 0x09DC}, {"\xC0\xE9", 0x09DD},
    {"\xCD\xE9", 0x09DF}, {"\xAA\xE9", 0x09E0}, {"\xA7\xE9", 0x09E1}, {"\xDB\xE9", 0x09E2}, {"\xDC\xE9", 0x09E3},
};

TEST(CharsetTables, BengaliNuktaPairsAreOneLetterBothWays) {
  const Library& bengali = Charset(57003);
  for (const NuktaPair& pair : kBengaliNukta) {
    SCOPED_TRACE(pair.bytes);
    EXPECT_EQ(IsciiToUcs(bengali, pair.bytes), std::u16string(1, pair.code));
    EXPECT_EQ(UcsToIscii(bengali, std::u16string(1, pair.code)).bytes, pair.bytes);
    // Reading and writing the page itself keeps the pair whole.
    EXPECT_EQ(IsciiToMbcs(bengali, 57003, pair.bytes).bytes, pair.bytes);
  }
  // Another letter before the nukta byte: both map on their own.
  EXPECT_EQ(IsciiToUcs(bengali, "\xB3\xE9"), u"\u0995\u09BC");
  // A pair byte at the very end has no nukta byte to look at.
  EXPECT_EQ(IsciiToUcs(bengali, "\xBF"), u"\u09A1");
  // The other pages read no pairs: neither byte is Tamil.
  EXPECT_EQ(IsciiToUcs(Charset(57004), "\xBF\xE9"), u"");
}

struct ReverseCase {
  const char16_t* text;
  const char* bytes;
};

TEST(CharsetTables, OtherScriptsAndSymbolsOnEveryPage) {
  const ReverseCase cases[] = {
      {u"\u00E9", "e"},
      {u"\u00C6", "ae"},
      {u"\u0416", "zh"},
      {u"\u03B8", "th"},
      {u"\u0627", "a"},
      {u"\u3042", "a"},
      {u"\u304D", "ki"},
      {u"\u30AB", "ka"},
      {u"\u1100", "g"},
      {u"\u1161", "a"},
      {u"\u11A8", "g"},
      {u"\u0441\u043B\u043E\u0432\u043E", "slovo"},
      {u"\u039B\u03CC\u03B3\u03BF\u03C2", "logos"},
      {u"\uFF21\uFF42", "Ab"},
      {u"\u4E00", ""},
      {u"\u05D0", " "},
      {u"\u0915", " "},  // CJK: nothing; Hebrew, Devanagari: a space
      {u"\u20AC", "\x8F\x9D\xAC"},
      {u"\u20A0", "\x8F\x9D\xA0"},
      {u"\u215F", "\x8F\x9D\x5F"},
      {u"\u2160", "\x8F\x9D\x60"},
      {u"\u217F", "\x8F\x9D\x7F"},
      {u"\u2026", "\x8F\x9D\x86"},
      {u"\u2018", "\x8F\x9D\x88"},
      {u"\u201C\u201D", "\x8F\x9D\x89\x8F\x9D\x89"},
      {u"\u2122", "\x8F\x9D\x22"},
      {u"\u00B0", "\x8F\x9D\x40"},
      {u"\u2264", "\x8F\x9D\x82"},
      {u"\u09F2", "\x8F\x9D\xC4"},
      {u"\u0BF9", "\x8F\x9D\xC7"},
      {u"\u2013\u2014\u2212", "---"},
      {u"\uFEFF\u200C\u200Dx\u0301", "x"},  // the skip set
  };
  for (int page : kPages) {
    for (const ReverseCase& test : cases) {
      SCOPED_TRACE(testing::Message() << page << " " << test.bytes);
      EXPECT_EQ(UcsToIscii(Charset(page), test.text).bytes, test.bytes);
    }
  }
}

TEST(CharsetTables, WhereThePagesDiffer) {
  struct Case {
    char16_t code;
    const char* bytes[4];  // 57003, 57004, 57005, 57008
  };
  const Case cases[] = {
      {0x0964, {"\xFB", " ", " ", " "}},          // danda
      {0x2019, {"'", "\x8F\x9D\x88", "'", "'"}},  // right single quotation mark
      {0x0995, {"\xB3", " ", " ", " "}},          // Bengali ka
      {0x0B95, {" ", "\xB3", " ", " "}},          // Tamil ka
      {0x0C15, {"", "", "\xB3", " "}},            // Telugu ka: a page only 57005 and 57008 have
      {0x0C95, {"", "", " ", "\xB3"}},            // Kannada ka
      {0x09FA, {" ", " ", " ", " "}},             // an unmapped Bengali sign
  };
  for (const Case& test : cases) {
    for (int column = 0; column < 4; ++column) {
      SCOPED_TRACE(testing::Message() << kPages[column] << " U+" << std::hex << int(test.code));
      EXPECT_EQ(UcsToIscii(Charset(kPages[column]), std::u16string(1, test.code)).bytes, test.bytes[column]);
    }
  }
}

}  // namespace
}  // namespace charset_test
