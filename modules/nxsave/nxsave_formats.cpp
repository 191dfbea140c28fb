/*
 * Maps format codes to their encoding and WAV header fields, turns rate texts into hertz, and
 * sizes encoded payloads. nxsave_rate_parse tries three readings in order: a plain hertz value, a
 * code with a trailing "k", then a letter followed by a two-digit code. The first nonzero rate
 * wins, and 0 means the text was refused. For example, "16k" fails as a plain number, then
 * KiloRate strips the "k" and finds 16000. "8" alone is below 4000, has no "k" and is not three
 * characters long, so it gives 0.
 */
#include "nxsave_formats.h"

#include <cctype>
#include <cstddef>
#include <cstring>

namespace {

// Each entry's position is its public format code, so the order must not change; codes 0 to 4 are
// raw only and 5 to 8 are written as WAV.
constexpr NXSaveFormat kFormats[] = {
    {NXSaveEncoding::Pcm16, false, 0, 16},     {NXSaveEncoding::MuLaw, false, 0, 8},
    {NXSaveEncoding::ALaw, false, 0, 8},       {NXSaveEncoding::Unsigned8, false, 0, 8},
    {NXSaveEncoding::ImaAdpcm, false, 0, 4},   {NXSaveEncoding::Pcm16, true, 1, 16},
    {NXSaveEncoding::MuLaw, true, 7, 8},       {NXSaveEncoding::ALaw, true, 6, 8},
    {NXSaveEncoding::Unsigned8, true, 1, 8},
};

struct RateCode {
  const char* digits;
  int rate;
};

// The two-digit codes of the engine type strings, also used with a "k".
constexpr RateCode kRateCodes[] = {{"08", 8000},   {"8", 8000},    {"11", 11025}, {"16", 16000},
                                   {"22", 22050},  {"44", 44100},  {"48", 48000}};

constexpr long kLowestPlainRate = 4000;
constexpr long kHighestPlainRate = 192000;

int RateOfCode(const char* digits, size_t length) {
  for (const RateCode& code : kRateCodes) {
    // Comparing the lengths first keeps the match exact, so "80" is not taken for "8", nor "0" for
    // "08".
    if (std::strlen(code.digits) == length && std::strncmp(code.digits, digits, length) == 0) {
      return code.rate;
    }
  }
  return 0;
}

bool AllDigits(const char* text, size_t length) {
  if (length == 0) return false;
  for (size_t i = 0; i < length; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  return true;
}

// "22050": at most six digits, so the value cannot overflow.
int PlainRate(const char* text, size_t length) {
  if (length > 6 || !AllDigits(text, length)) return 0;
  long value = 0;
  for (size_t i = 0; i < length; ++i) value = value * 10 + (text[i] - '0');
  return value >= kLowestPlainRate && value <= kHighestPlainRate ? static_cast<int>(value) : 0;
}

// "16k", "08k".
int KiloRate(const char* text, size_t length) {
  if (length < 2 || std::tolower(static_cast<unsigned char>(text[length - 1])) != 'k') return 0;
  if (!AllDigits(text, length - 1)) return 0;
  return RateOfCode(text, length - 1);
}

// "p16": a type letter and a two-digit code. "8" is no type code.
int TypeStringRate(const char* text, size_t length) {
  if (length != 3 || std::isalpha(static_cast<unsigned char>(text[0])) == 0) return 0;
  if (!AllDigits(text + 1, 2)) return 0;
  return RateOfCode(text + 1, 2);
}

}  // namespace

const NXSaveFormat* nxsave_format_find(int code) {
  const int count = static_cast<int>(sizeof(kFormats) / sizeof(kFormats[0]));
  return code >= 0 && code < count ? &kFormats[code] : nullptr;
}

int nxsave_rate_parse(const char* rateText) {
  if (rateText == nullptr) return 0;
  const size_t length = std::strlen(rateText);
  if (int rate = PlainRate(rateText, length); rate != 0) return rate;
  if (int rate = KiloRate(rateText, length); rate != 0) return rate;
  return TypeStringRate(rateText, length);
}

int64_t nxsave_encoded_size(NXSaveEncoding encoding, int64_t samples) {
  switch (encoding) {
    case NXSaveEncoding::Pcm16:
      return samples * 2;
    case NXSaveEncoding::ImaAdpcm:
      // Each IMA ADPCM code is 4 bits, so two samples share a byte and 5 samples take (5 + 1) / 2
      // = 3 bytes.
      return (samples + 1) / 2;
    default:
      return samples;
  }
}
