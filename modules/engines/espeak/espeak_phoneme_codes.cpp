/*
 * Turns an espeak-ng phoneme name into a sync item's codes. The first two bytes, each cut to 7
 * bits, are packed into one number used as both phoneme and SAMPA code. A mouth-shape class is
 * chosen from the name's first letters. Missing bytes of a short name count as zero.
 */
#include "espeak_phoneme_codes.h"

#include <cstring>
#include <string_view>

namespace {

int16_t PackedName(std::string_view name) {
  const int first = name.size() > 0 ? (static_cast<unsigned char>(name[0]) & 0x7F) : 0;
  const int second = name.size() > 1 ? (static_cast<unsigned char>(name[1]) & 0x7F) : 0;
  // For "oU", 'o' is 111 and 'U' is 85, giving 111 + 256 * 85 = 21871. The largest result, 127 +
  // 256 * 127 = 32639, still fits in int16_t.
  return static_cast<int16_t>(first + 256 * second);
}

bool StartsWithAny(std::string_view name, std::string_view letters) {
  return !name.empty() && letters.find(name[0]) != std::string_view::npos;
}

int16_t VisemeOf(std::string_view name) {
  // An empty name and any name starting with '_' are pauses, class 0.
  if (name.empty() || name[0] == '_') return 0;
  // These are checked before single letters, or "tS" and "dZ" would fall into class 4 with t and
  // d.
  if (name.substr(0, 2) == "tS" || name.substr(0, 2) == "dZ") return 6;
  if (StartsWithAny(name, "pbm")) return 1;
  if (StartsWithAny(name, "fv")) return 2;
  if (StartsWithAny(name, "TD")) return 3;
  if (StartsWithAny(name, "tdnlsz")) return 4;
  if (StartsWithAny(name, "kgNxh")) return 5;
  if (StartsWithAny(name, "SZ")) return 6;
  if (StartsWithAny(name, "rR")) return 7;
  if (StartsWithAny(name, "wW")) return 8;
  if (StartsWithAny(name, "j")) return 9;
  if (StartsWithAny(name, "aA&@3V")) return 10;
  if (StartsWithAny(name, "eEiIy")) return 11;
  if (StartsWithAny(name, "oOuU")) return 12;
  return 13;
}

}  // namespace

PHONEME_ITEM PhonemeItemOf(const char name[8], int32_t samples) {
  // The name may fill all 8 bytes without a zero, so strnlen bounds its length.
  const std::string_view text(name, strnlen(name, 8));
  const int16_t code = PackedName(text);
  return PHONEME_ITEM{samples, code, code, VisemeOf(text)};
}
