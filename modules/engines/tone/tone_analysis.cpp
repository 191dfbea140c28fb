/*
 * Turns a text into one of the word-only forms and hands it out. BuildPlain walks the scanner's
 * tokens, keeps only the word tokens, and writes each word in the form's casing with the form's
 * separator between words. For the phoneme form with a hex or decimal format, Encode then rewrites
 * every byte of that text as a reference. tone_analysis_build allocates the result for its caller
 * to free. The query, write and file calls each run a full build, use the result once, and free
 * it, so the length query and the fill each rebuild the text.
 */
#include "tone_analysis.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tone_engine.h"
#include "tone_scan.h"

namespace {

// Bytes one input byte may grow to: "&#xHHHH;" or "word(WORD)" doubling.
constexpr int64_t kMaxGrowth = 8;

// ASCII letters only; every other byte, including each byte of a UTF-8 word, passes through
// unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// length is both the text's size and the next write position; the appenders never check bounds, so
// the caller must size data for the worst case.
struct Output {
  char* data;
  int32_t length;
};

void AppendCased(Output* out, const char* word, int32_t length, char (*convert)(char)) {
  for (int32_t i = 0; i < length; ++i) out->data[out->length++] = convert(word[i]);
}

// Build accepts only forms 0 to 4, so exactly one of these branches writes.
void AppendSeparator(Output* out, int form) {
  if (form == TONE_TEXT_PHONEME) out->data[out->length++] = '|';
  if (form == TONE_TEXT_PHONEME_LINES) out->data[out->length++] = '\n';
  if (form == TONE_TEXT_PRON || form == TONE_TEXT_RUBY || form == TONE_TEXT_WORDS) out->data[out->length++] = ' ';
}

char Same(char c) { return c; }

// The final else covers both phoneme forms, so both are upper-cased.
void AppendWord(Output* out, const char* word, int32_t length, int form) {
  if (form == TONE_TEXT_WORDS) {
    AppendCased(out, word, length, Same);
  } else if (form == TONE_TEXT_PRON) {
    AppendCased(out, word, length, Lower);
  } else if (form == TONE_TEXT_RUBY) {
    AppendCased(out, word, length, Same);
    // A ruby word of L bytes takes 2L + 2 bytes: "big" becomes "big(BIG)", 8 bytes from 3, which
    // stays within kMaxGrowth.
    out->data[out->length++] = '(';
    AppendCased(out, word, length, Upper);
    out->data[out->length++] = ')';
  } else {
    AppendCased(out, word, length, Upper);
  }
}

// The plain form into out, which has room for kMaxGrowth bytes per input byte.
void BuildPlain(const char* text, int32_t length, int form, Output* out) {
  int32_t cursor = 0;
  int32_t words = 0;
  ToneToken token;
  while (tone_scan_next(text, length, &cursor, &token)) {
    if (token.kind != TONE_TOKEN_WORD) continue;
    // The post-increment puts a separator before every word but the first, so there is none at
    // either end: "a b" gives "A|B".
    if (words++ > 0) AppendSeparator(out, form);
    AppendWord(out, text + token.start, token.end - token.start, form);
  }
  // The terminator sits just past length and is not counted in it.
  out->data[out->length] = '\0';
}

// Re-encodes plain, byte by byte, as character references or decimal codes.
bool Encode(const Output& plain, int format, Output* out) {
  // Eight bytes per input byte is the hex case ("&#x0048;" for byte 0x48); decimal needs at most
  // four ("255;"). The extra byte holds the terminator.
  out->data = static_cast<char*>(std::malloc(static_cast<size_t>(plain.length) * 8 + 1));
  if (out->data == nullptr) return false;
  out->length = 0;
  for (int32_t i = 0; i < plain.length; ++i) {
    const unsigned byte = static_cast<unsigned char>(plain.data[i]);
    const char* pattern = format == TONE_PHONEME_FORMAT_HEX ? "&#x%04X;" : "%u;";
    // A limit of 9 fits the longest reference, 8 characters, plus snprintf's terminator. The
    // returned count excludes that terminator.
    out->length += std::snprintf(out->data + out->length, 9, pattern, byte);
  }
  out->data[out->length] = '\0';
  return true;
}

bool ReadTextFile(const char* path, char** content) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  // Reading one byte past the limit is how an oversized file is detected: read > limit fails it.
  // The second spare byte is room for the terminator after limit + 1 bytes.
  char* buffer = static_cast<char*>(std::malloc(TONE_MAX_TEXT_BYTES + 2));
  const size_t read = buffer != nullptr ? std::fread(buffer, 1, TONE_MAX_TEXT_BYTES + 1, file) : 0;
  const bool failed = buffer == nullptr || std::ferror(file) != 0 || read > TONE_MAX_TEXT_BYTES;
  std::fclose(file);
  if (failed) {
    std::free(buffer);
    return false;
  }
  // The terminator lets build measure the text with strlen, so a NUL inside the file ends the text
  // there.
  buffer[read] = '\0';
  *content = buffer;
  return true;
}

bool WriteTextFile(const char* path, const char* text, int32_t length) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
  // fclose is checked too, because buffered data may fail to write only when the file is flushed
  // on close.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int tone_analysis_build(const char* text, int form, int format, char** out, int32_t* length) {
  // This range check relies on the forms being numbered 0 through 4.
  if (text == nullptr || form < TONE_TEXT_PHONEME || form > TONE_TEXT_WORDS) return TONE_ERR_ARGUMENT;
  const size_t textLength = std::strlen(text);
  if (textLength > TONE_MAX_TEXT_BYTES) return TONE_ERR_TOO_LONG;
  Output plain{static_cast<char*>(std::malloc(textLength * kMaxGrowth + 1)), 0};
  if (plain.data == nullptr) return TONE_ERR_MEMORY;
  BuildPlain(text, static_cast<int32_t>(textLength), form, &plain);
  // Any format other than 1 or 2, and every form except TONE_TEXT_PHONEME, keeps the plain text.
  const bool encoded = form == TONE_TEXT_PHONEME &&
                       (format == TONE_PHONEME_FORMAT_HEX || format == TONE_PHONEME_FORMAT_DECIMAL);
  if (!encoded) {
    *out = plain.data;
    *length = plain.length;
    return 0;
  }
  Output coded{};
  const bool done = Encode(plain, format, &coded);
  std::free(plain.data);
  if (!done) return TONE_ERR_MEMORY;
  *out = coded.data;
  *length = coded.length;
  return 0;
}

// With state 1, a terminator is added only when the buffer has a spare byte. With *length 16 and a
// result of 16 bytes, exactly 16 bytes are copied and nothing more.
int tone_analysis_hand_out(const char* result, int32_t resultLength, char* buffer, int* length, int state) {
  if (length == nullptr) return TONE_ERR_ARGUMENT;
  if (state == -1) {
    *length = resultLength;
    return 1;
  }
  if (state != 1 || buffer == nullptr) return TONE_ERR_ARGUMENT;
  if (*length < resultLength) return TONE_ERR_BUFFER;
  std::memcpy(buffer, result, static_cast<size_t>(resultLength));
  if (*length > resultLength) buffer[resultLength] = '\0';
  *length = resultLength;
  return 1;
}

int tone_analysis_query(const char* text, int form, int format, char* buffer, int* length, int state) {
  char* result = nullptr;
  int32_t resultLength = 0;
  const int built = tone_analysis_build(text, form, format, &result, &resultLength);
  if (built != 0) return built;
  const int handed = tone_analysis_hand_out(result, resultLength, buffer, length, state);
  std::free(result);
  return handed;
}

int tone_analysis_write(const char* text, const char* outPath, int form, int format) {
  if (outPath == nullptr) return TONE_ERR_ARGUMENT;
  char* result = nullptr;
  int32_t resultLength = 0;
  const int built = tone_analysis_build(text, form, format, &result, &resultLength);
  if (built != 0) return built;
  const bool written = WriteTextFile(outPath, result, resultLength);
  std::free(result);
  return written ? 1 : TONE_ERR_FILE;
}

// A file that cannot be opened or read, or that is longer than TONE_MAX_TEXT_BYTES, gives
// TONE_ERR_FILE.
int tone_analysis_file(const char* textPath, const char* outPath, int form, int format) {
  if (textPath == nullptr || outPath == nullptr) return TONE_ERR_ARGUMENT;
  char* text = nullptr;
  if (!ReadTextFile(textPath, &text)) return TONE_ERR_FILE;
  const int written = tone_analysis_write(text, outPath, form, format);
  std::free(text);
  return written;
}
