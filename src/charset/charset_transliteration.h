// The transliteration rows every page shares: letters of other scripts as
// ASCII, symbols as escapes, and the blocks that read as a space. The data
// is written so that a row reads like the chart of its block.
#pragma once

#include <cstdint>

namespace charset {

// Consecutive code points from `first`, one space-separated token each:
// the ASCII text it becomes, "SP" for a space or "NIL" for nothing.
struct TokenRun {
  char32_t first;
  const char* tokens;
};

// Every code point of [first, last] reads as a space.
struct SpaceRange {
  char32_t first;
  char32_t last;
};

// Symbols become the escape 0x8F 0x9D followed by their symbol code;
// a range gives consecutive codes from `code`.
struct SymbolRange {
  char32_t first;
  char32_t last;
  unsigned char code;
};

constexpr uint32_t kSymbolEscape = 0x8F9D00;

// clang-format off
constexpr TokenRun kTokenRuns[] = {
    // Latin-1 Supplement: controls, then punctuation and letters.
    {0x0080, "NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL "
             "NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL"},
    {0x00A0, "SP ! SP SP SP SP | SP SP SP a \" SP NIL SP SP"},
    {0x00B0, "SP SP 2 3 ' SP SP . SP 1 o \" SP SP SP ?"},
    {0x00C0, "a a a a a a ae c e e e e i i i i"},
    {0x00D0, "d n o o o o o SP o u u u u y th ss"},
    {0x00E0, "a a a a a a ae c e e e e i i i i"},
    {0x00F0, "d n o o o o o SP o u u u u y th y"},
    // Latin Extended-A.
    {0x0100, "a a a a a a c c c c c c c c d d d d e e e e e e e e e e g g g g "
             "g g g g h h h h i i i i i i i i i i ij ij j j k k k l l l l l l l "
             "l l l n n n n n n 'n ng ng o o o o o o oe oe r r r r r r s s s s "
             "s s s s t t t t t t u u u u u u u u u u u u w w y y y z z z z z z s"},
    // Greek, with the tonos letters first.
    {0x0386, "a . e i i SP o SP y o i"},
    {0x0391, "a b g d e z i th i k l m n x o p r SP s t y f ch ps o i y"},
    {0x03AC, "a e i i y a b g d e z i th i k l m n x o p r s s t y f ch ps o i y o y o"},
    // Cyrillic.
    {0x0400, "e yo dj gj ye dz i yi j lj nj c kj i u dz"},
    {0x0410, "a b v g d e zh z i y k l m n o p r s t u f kh ts ch sh shch NIL y NIL e yu ya"},
    {0x0430, "a b v g d e zh z i y k l m n o p r s t u f kh ts ch sh shch NIL y NIL e yu ya"},
    {0x0450, "e yo dj gj ye dz i yi j lj nj c kj i u dz"},
    // Arabic: punctuation, letters, vowel marks, digits.
    {0x060C, ","},
    {0x061B, "; SP SP SP ?"},
    {0x0621, "' a a w i y a b h t th j h kh d dh r z s sh s d t z ' gh SP SP SP SP SP"},
    {0x0640, "NIL f q k l m n h w a y NIL NIL NIL NIL NIL NIL NIL NIL"},
    {0x0660, "0 1 2 3 4 5 6 7 8 9 % . , *"},
    // Hangul jamo: leading consonants, vowels, trailing consonants.
    {0x1100, "g kk n d tt r m b pp s ss NIL j jj ch k t p h"},
    {0x1161, "a ae ya yae eo e yeo ye o wa wae oe yo u wo we wi yu eu ui i"},
    {0x11A8, "g kk gs n nj nh d l lg lm lb ls lt lp lh m b bs s ss ng j ch k t p h"},
    // General punctuation that has a plain ASCII form.
    {0x2000, "SP SP SP SP SP SP SP SP SP SP SP NIL NIL NIL NIL NIL"},
    {0x2010, "- - - - - - | _ SP ' , ' SP SP \" \""},
    {0x2024, ". .. SP . SP SP NIL NIL NIL NIL NIL SP"},
    {0x2032, "' \" SP ' \" SP SP ' '"},
    {0x2044, "/"},
    {0x205F, "SP NIL"},
    // Mathematical operators with an ASCII form.
    {0x2212, "- SP SP / SP * SP ."},
    {0x2248, "~"},
    // CJK punctuation.
    {0x3000, "SP , . SP SP SP SP SP SP SP SP SP \" \" \" \""},
    // Hiragana.
    {0x3041, "a a i i u u e e o o ka ga ki gi ku gu ke ge ko go sa za shi ji su zu "
             "se ze so zo ta da chi ji NIL tsu zu te de to do na ni nu ne no ha ba pa "
             "hi bi pi fu bu pu he be pe ho bo po ma mi mu me mo ya ya yu yu yo yo "
             "ra ri ru re ro wa wa i e o n vu ka ke"},
    // Katakana, the same order as the hiragana, then the extra letters.
    {0x30A1, "a a i i u u e e o o ka ga ki gi ku gu ke ge ko go sa za shi ji su zu "
             "se ze so zo ta da chi ji NIL tsu zu te de to do na ni nu ne no ha ba pa "
             "hi bi pi fu bu pu he be pe ho bo po ma mi mu me mo ya ya yu yu yo yo "
             "ra ri ru re ro wa wa i e o n vu ka ke va vi ve vo SP NIL"},
    // Fullwidth ASCII and halfwidth punctuation.
    {0xFF01, "! \" # $ % & ' ( ) * + , - . / 0 1 2 3 4 5 6 7 8 9 : ; < = > ? "
             "@ A B C D E F G H I J K L M N O P Q R S T U V W X Y Z [ \\ ] ^ _ "
             "` a b c d e f g h i j k l m n o p q r s t u v w x y z { | } ~"},
    {0xFF61, ". \" \" ,"},
};

// Blocks whose letters read as a space: Hebrew, and the Indic scripts. The
// page's own script block then takes its own bytes over (charset_reverse.cpp).
constexpr SpaceRange kSpaceRanges[] = {
    {0x0590, 0x05FF},
    {0x0900, 0x09FF},
    {0x0B00, 0x0BFF},
};

constexpr SymbolRange kSymbolRanges[] = {
    {0x20A0, 0x20BF, 0xA0},  // currency signs
    {0x2150, 0x215F, 0x50},  // vulgar fractions
    {0x2160, 0x217F, 0x60},  // Roman numerals
    {0x00A2, 0x00A2, 0xC0},  // cent
    {0x00A3, 0x00A3, 0xC1},  // pound
    {0x00A4, 0x00A4, 0xC3},  // currency sign
    {0x00A5, 0x00A5, 0xC2},  // yen
    {0x00A7, 0x00A7, 0x24},  // section
    {0x00A9, 0x00A9, 0x21},  // copyright
    {0x00AE, 0x00AE, 0x23},  // registered
    {0x00B0, 0x00B0, 0x40},  // degree
    {0x00B1, 0x00B1, 0x41},  // plus-minus
    {0x00B5, 0x00B5, 0x44},  // micro
    {0x00B6, 0x00B6, 0x25},  // pilcrow
    {0x00BC, 0x00BE, 0x4C},  // one quarter, one half, three quarters
    {0x00D7, 0x00D7, 0x42},  // multiplication
    {0x00F7, 0x00F7, 0x43},  // division
    {0x09F2, 0x09F2, 0xC4},  // Bengali rupee mark
    {0x0BF9, 0x0BF9, 0xC7},  // Tamil rupee sign
    {0x2018, 0x2018, 0x88},  // left single quotation mark
    {0x201C, 0x201C, 0x89},  // left double quotation mark
    {0x201D, 0x201D, 0x89},  // right double quotation mark: the same code
    {0x2020, 0x2021, 0x84},  // dagger, double dagger
    {0x2022, 0x2022, 0x87},  // bullet
    {0x2026, 0x2026, 0x86},  // ellipsis
    {0x2030, 0x2030, 0x45},  // per mille
    {0x2103, 0x2103, 0x46},  // degree Celsius
    {0x2109, 0x2109, 0x47},  // degree Fahrenheit
    {0x2116, 0x2116, 0x26},  // numero
    {0x2122, 0x2122, 0x22},  // trade mark
    {0x221E, 0x221E, 0x81},  // infinity
    {0x2260, 0x2260, 0x80},  // not equal
    {0x2264, 0x2264, 0x82},  // less-than or equal
    {0x2265, 0x2265, 0x83},  // greater-than or equal
};
// clang-format on

}  // namespace charset
