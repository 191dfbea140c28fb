/*
 * Converts between UTF-8, UTF-16 and an ISCII byte encoding, optionally recording for each output
 * byte the source offset it came from. The functions that produce ISCII decode their input into
 * code points and pass each one, with its source span, to IsciiWriter, which writes bytes and
 * offsets. The reverse functions read ISCII through ReadIscii and write their output directly.
 * Every function accepts a null output to measure. With a null output it returns the length plus
 * one, leaving room for a terminator; with an output it returns what it wrote.
 */
#include "charset_convert.h"

#include "charset_forward.h"
#include "charset_utf8.h"
#include "charset_writer.h"

namespace charset {
namespace {

// The result of a call: with a null output, the room it needs.
int Result(const void* out, int length) { return out != nullptr ? length : length + 1; }

// These ranges are UTF-16 code units; a pair of them is combined into one code point below.
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Code points the forward table gives that stand for no character.
bool IsNoCharacter(char32_t code) { return code == 0xFFFE || code == 0xFFFF; }

// Three bytes at most are enough here, because the ISCII side yields only char16_t code points.
int Utf8Length(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : 3; }

// Writes a BMP code point as UTF-8 at out (which may be null) and returns
// its length.
int PutUtf8(char32_t code, unsigned char* out) {
  const int length = Utf8Length(code);
  if (out == nullptr) return length;
  if (length == 1) {
    out[0] = static_cast<unsigned char>(code);
  } else if (length == 2) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  } else {
    // For example, U+0915 takes three bytes: 0xE0|(0x915>>12) = E0, 0x80|(0x24 & 0x3F) = A4, and
    // 0x80|(0x915 & 0x3F) = 95.
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  }
  return length;
}

}  // namespace

int Utf8ToIscii(const unsigned char* utf8, int length, unsigned char* out, int* offsets) {
  IsciiWriter writer(out, offsets, true);
  int at = 0;
  while (at < length) {
    const Utf8Read read = ReadUtf8(utf8, length, at);
    // A sequence cut short by the end of the input ends the loop without output. Other invalid
    // bytes go to Skip with their span.
    if (read.step == Utf8Step::kCutShort) break;
    // The span holds the first and last source byte of the character and the offset where the next
    // one starts.
    const SourceSpan span{at, at + read.length - 1, at + read.length};
    if (read.step == Utf8Step::kCharacter) {
      writer.Put(read.code, span);
    } else {
      writer.Skip(span);
    }
    at = span.next;
  }
  return Result(out, writer.Finish(length));
}

int UcsToIscii(const uint16_t* ucs, int length, unsigned char* out, int* offsets) {
  IsciiWriter writer(out, offsets, false);
  int at = 0;
  while (at < length) {
    const char32_t unit = ucs[at];
    if (IsHighSurrogate(unit) && at + 1 < length && IsLowSurrogate(ucs[at + 1])) {
      // For example, the pair D835 DC00 gives 0x10000 + (0x35 << 10) + 0 = 0x1D400.
      const char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (ucs[at + 1] - 0xDC00);
      writer.Put(code, SourceSpan{at, at + 1, at + 2});
      at += 2;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      writer.Skip(SourceSpan{at, at, at + 1});
      ++at;
    } else {
      writer.Put(unit, SourceSpan{at, at, at + 1});
      ++at;
    }
  }
  return Result(out, writer.Finish(length));
}

int IsciiToIscii(const unsigned char* mcs, int length, unsigned char* out, int* offsets) {
  IsciiWriter writer(out, offsets, false);
  int at = 0;
  while (at < length) {
    char16_t code = 0;
    const int read = ReadIscii(mcs, length, at, &code);
    const SourceSpan span{at, at + read - 1, at + read};
    // The table returns 0xFFFE or 0xFFFF for bytes that stand for no character; such bytes are
    // skipped, but their span is still passed on.
    if (IsNoCharacter(code)) {
      writer.Skip(span);
    } else {
      writer.Put(code, span);
    }
    at = span.next;
  }
  return Result(out, writer.Finish(length));
}

int IsciiToUtf8(const unsigned char* mcs, int length, unsigned char* out, int* offsets) {
  // Offsets are written only alongside real output; a measuring pass ignores them.
  if (out == nullptr) offsets = nullptr;
  int written = 0;
  int at = 0;
  while (at < length) {
    char16_t code = 0;
    const int read = ReadIscii(mcs, length, at, &code);
    if (!IsNoCharacter(code)) {
      const int bytes = PutUtf8(code, out != nullptr ? out + written : nullptr);
      // Each UTF-8 byte maps to the start of its ISCII character. offsets[written] is then set to
      // where the next character starts, so the entry one past the last byte ends up holding the
      // input length.
      for (int index = 0; offsets != nullptr && index < bytes; ++index) offsets[written + index] = at;
      written += bytes;
    }
    at += read;
    if (offsets != nullptr) offsets[written] = at;
  }
  if (out != nullptr) out[written] = 0;
  return Result(out, written);
}

int IsciiToUcs(const unsigned char* mcs, int length, uint16_t* out) {
  int written = 0;
  int at = 0;
  while (at < length) {
    char16_t code = 0;
    at += ReadIscii(mcs, length, at, &code);
    // Bytes with no character are dropped without taking an output slot.
    if (IsNoCharacter(code)) continue;
    if (out != nullptr) out[written] = code;
    ++written;
  }
  if (out != nullptr) out[written] = 0;
  return Result(out, written);
}

}  // namespace charset
