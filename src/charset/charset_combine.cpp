// Pairs of characters that transliterate better together than one by one:
// a Hangul final consonant before an initial one, and a kana syllable in -i
// before a small ya, yu or yo of the same script.
#include <cstring>

#include "charset_reverse.h"

namespace charset {
namespace {

struct JamoPair {
  char32_t first;   // trailing consonant
  char32_t second;  // leading consonant
  const char* output;
};

constexpr JamoPair kJamoPairs[] = {
    {0x11A8, 0x1100, "kk"},  {0x11A8, 0x1103, "kt"},  {0x11A8, 0x1105, "ngn"}, {0x11A8, 0x1107, "kp"},
    {0x11A8, 0x110C, "kch"}, {0x11AB, 0x1100, "n'g"}, {0x11AB, 0x1105, "ll"},  {0x11AF, 0x1102, "ll"},
    {0x11AF, 0x1105, "ll"},  {0x11AF, 0x110C, "lch"}, {0x11B7, 0x1105, "mn"},  {0x11B8, 0x1100, "pk"},
    {0x11B8, 0x1102, "mn"},  {0x11B8, 0x1106, "mm"},  {0x11B8, 0x1107, "pp"},  {0x11B8, 0x1109, "ps"},
    {0x11BA, 0x1100, "tk"},  {0x11BA, 0x1102, "nn"},  {0x11BA, 0x1103, "tt"},  {0x11BA, 0x1105, "sl"},
    {0x11BA, 0x1106, "nm"},  {0x11BA, 0x1107, "tp"},  {0x11BA, 0x1109, "ts"},  {0x11BA, 0x110C, "tch"},
};

// Hiragana syllables and the consonant part they keep before a small y
// vowel; each katakana twin lies kKatakanaShift above.
struct KanaStem {
  char32_t hiragana;
  const char* stem;
};

constexpr KanaStem kKanaStems[] = {
    {0x304D, "ky"}, {0x304E, "gy"}, {0x3057, "sh"}, {0x3058, "j"},  {0x3062, "j"},  {0x3061, "ch"},
    {0x306B, "ny"}, {0x3072, "hy"}, {0x3073, "by"}, {0x3074, "py"}, {0x307F, "my"}, {0x308A, "ry"},
};

constexpr char32_t kKatakanaShift = 0x60;

// The vowel of a small ya, yu or yo (U+3083, U+3085, U+3087), or 0.
char SmallYVowel(char32_t hiragana) {
  switch (hiragana) {
    case 0x3083:
      return 'a';
    case 0x3085:
      return 'u';
    case 0x3087:
      return 'o';
    default:
      return 0;
  }
}

// The stem of a hiragana -i syllable, or nullptr.
const char* KanaStemOf(char32_t hiragana) {
  for (const KanaStem& entry : kKanaStems) {
    if (entry.hiragana == hiragana) return entry.stem;
  }
  return nullptr;
}

bool IsKatakana(char32_t code) { return code >= 0x30A0 && code <= 0x30FF; }

Combined FromText(const char* text) {
  Combined combined{};
  combined.length = static_cast<int>(std::strlen(text));
  std::memcpy(combined.bytes, text, static_cast<std::size_t>(combined.length));
  return combined;
}

Combined CombineKana(char32_t first, char32_t second) {
  // Both of one script: fold katakana onto hiragana to look them up.
  if (IsKatakana(first) != IsKatakana(second)) return Combined{};
  const char32_t shift = IsKatakana(first) ? kKatakanaShift : 0;
  const char* stem = KanaStemOf(first - shift);
  const char vowel = SmallYVowel(second - shift);
  if (stem == nullptr || vowel == 0) return Combined{};
  Combined combined = FromText(stem);
  combined.bytes[combined.length++] = vowel;
  return combined;
}

}  // namespace

bool StartsCombination(char32_t code) {
  // Most text is neither jamo nor kana: answer that before any search.
  if (!(code >= 0x11A8 && code <= 0x11BA) && !(code >= 0x3040 && code <= 0x30FF)) return false;
  for (const JamoPair& pair : kJamoPairs) {
    if (pair.first == code) return true;
  }
  const char32_t hiragana = IsKatakana(code) ? code - kKatakanaShift : code;
  return KanaStemOf(hiragana) != nullptr;
}

Combined Combine(char32_t first, char32_t second) {
  for (const JamoPair& pair : kJamoPairs) {
    if (pair.first == first && pair.second == second) return FromText(pair.output);
  }
  return CombineKana(first, second);
}

}  // namespace charset
