#include "nxconv_unicode.h"

#include "nxconv_errors.h"

namespace {

bool IsSurrogate(uint32_t code) { return code >= 0xD800 && code <= 0xDFFF; }
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The sequence length a lead byte announces and the payload bits it carries;
// 0 for a byte that cannot start a character.
int Utf8SequenceLength(unsigned char lead, uint32_t* bits) {
  if (lead < 0x80) {
    *bits = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    *bits = lead & 0x1F;
    return 2;
  }
  if ((lead & 0xF0) == 0xE0) {
    *bits = lead & 0x0F;
    return 3;
  }
  if ((lead & 0xF8) == 0xF0) {
    *bits = lead & 0x07;
    return 4;
  }
  return 0;
}

// The smallest code point each sequence length may carry; anything below is
// an overlong form.
constexpr uint32_t kUtf8Minimum[] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

bool nxconv_code_is_valid(uint32_t code) { return code <= 0x10FFFF && !IsSurrogate(code); }

int nxconv_utf8_decode(const unsigned char* text, int available, uint32_t* code) {
  if (available < 1) return NXCONV_ERR_INVALID_INPUT;
  uint32_t value = 0;
  const int length = Utf8SequenceLength(text[0], &value);
  if (length == 0 || length > available) return NXCONV_ERR_INVALID_INPUT;
  for (int index = 1; index < length; ++index) {
    if (!IsContinuation(text[index])) return NXCONV_ERR_INVALID_INPUT;
    value = (value << 6) | (text[index] & 0x3F);
  }
  if (value < kUtf8Minimum[length] || !nxconv_code_is_valid(value)) return NXCONV_ERR_INVALID_INPUT;
  *code = value;
  return length;
}

int nxconv_utf8_length(uint32_t code) {
  if (!nxconv_code_is_valid(code)) return NXCONV_ERR_INVALID_INPUT;
  if (code < 0x80) return 1;
  if (code < 0x800) return 2;
  if (code < 0x10000) return 3;
  return 4;
}

void nxconv_utf8_encode(uint32_t code, unsigned char* out) {
  const int length = nxconv_utf8_length(code);
  if (length == 1) {
    out[0] = static_cast<unsigned char>(code);
    return;
  }
  // The lead byte carries the length as leading one bits, then the high bits.
  constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int index = length - 1; index > 0; --index) {
    out[index] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    code >>= 6;
  }
  out[0] = static_cast<unsigned char>(kLeadMarks[length] | code);
}

int nxconv_utf16_decode(const uint16_t* units, int available, uint32_t* code) {
  if (available < 1) return NXCONV_ERR_INVALID_INPUT;
  const uint32_t first = units[0];
  if (!IsSurrogate(first)) {
    *code = first;
    return 1;
  }
  // A high surrogate must be followed by a low one; a low one cannot lead.
  if (first >= 0xDC00 || available < 2) return NXCONV_ERR_INVALID_INPUT;
  const uint32_t second = units[1];
  if (second < 0xDC00 || second > 0xDFFF) return NXCONV_ERR_INVALID_INPUT;
  *code = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  return 2;
}

void nxconv_utf16_encode(uint32_t code, uint16_t* out) {
  if (code < 0x10000) {
    out[0] = static_cast<uint16_t>(code);
    return;
  }
  const uint32_t offset = code - 0x10000;
  out[0] = static_cast<uint16_t>(0xD800 + (offset >> 10));
  out[1] = static_cast<uint16_t>(0xDC00 + (offset & 0x3FF));
}
