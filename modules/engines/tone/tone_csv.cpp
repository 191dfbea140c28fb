/*
 * Parses and builds CSV lines for user dictionaries. Parser objects come from the module memory
 * hooks and carry a magic number that every entry point checks. Each parse first clears the
 * previous fields, then decodes the fields one after another into a single storage block as
 * zero-terminated strings, recording each field's offset. tone_csv_make runs the other way: it
 * computes the full encoded length first and writes only when the line fits. tone_csv_is_csv only
 * tracks quote parity and whether a delimiter appears outside quotes.
 */
#include "tone_csv.h"

#include <cstdlib>
#include <cstring>

#include "tone_engine.h"
#include "module_memory.h"

namespace {

constexpr uint32_t kCsvMagic = 0x544F4E43;  // "TONC"
constexpr char kDelimiter = ',';
constexpr char kQuote = '"';

// release is the hook that allocated the object, kept so that destroy frees the object through the
// same hook.
struct ToneCsvParser {
  uint32_t magic;
  NXAPI_FREE_FUNC release;
  char* storage;         // the fields, each zero-terminated
  int32_t* fieldStarts;  // offsets into storage
  int32_t fieldCount;
};

// Returns null for a null pointer or a wrong magic, which every public call turns into an argument
// error or a null result.
ToneCsvParser* ParserFrom(void* pointer) {
  ToneCsvParser* parser = static_cast<ToneCsvParser*>(pointer);
  return parser != nullptr && parser->magic == kCsvMagic ? parser : nullptr;
}

void Clear(ToneCsvParser* parser) {
  std::free(parser->storage);
  std::free(parser->fieldStarts);
  parser->storage = nullptr;
  parser->fieldStarts = nullptr;
  parser->fieldCount = 0;
}

// Only CR and LF at the very end are dropped; line breaks inside the line are kept.
int32_t LineLength(const char* line, int32_t length) {
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  return length;
}

// Decodes the field that starts at line[*at] into out; moves *at past its
// delimiter. False for a malformed quoted field.
bool ReadField(const char* line, int32_t length, int32_t* at, char* out, int32_t* written) {
  int32_t i = *at;
  int32_t n = 0;
  if (i < length && line[i] == kQuote) {
    for (++i;; ++i) {
      if (i >= length) return false;
      if (line[i] != kQuote) {
        out[n++] = line[i];
      } else if (i + 1 < length && line[i + 1] == kQuote) {
        out[n++] = kQuote;
        ++i;
      } else {
        break;
      }
    }
    ++i;
    if (i < length && line[i] != kDelimiter) return false;
  } else {
    while (i < length && line[i] != kDelimiter) out[n++] = line[i++];
  }
  out[n] = '\0';
  *written = n + 1;
  *at = i + 1;  // past the delimiter (or past the end)
  return true;
}

bool NeedsQuotes(const char* field) {
  const size_t length = std::strlen(field);
  // A field with a blank at either end is quoted as well.
  if (length > 0 && (field[0] == ' ' || field[length - 1] == ' ')) return true;
  return std::strpbrk(field, ",\"\r\n") != nullptr;
}

// Bytes field takes in a line, quotes included.
int64_t EncodedLength(const char* field) {
  int64_t length = static_cast<int64_t>(std::strlen(field));
  if (!NeedsQuotes(field)) return length;
  // Each inner quote is doubled and two enclosing quotes are added: a"b becomes "a""b", 6 bytes.
  for (const char* c = field; *c != '\0'; ++c) length += *c == kQuote ? 1 : 0;
  return length + 2;
}

char* AppendEncoded(char* out, const char* field) {
  if (!NeedsQuotes(field)) return out + std::strlen(std::strcpy(out, field));
  *out++ = kQuote;
  for (const char* c = field; *c != '\0'; ++c) {
    if (*c == kQuote) *out++ = kQuote;
    *out++ = *c;
  }
  *out++ = kQuote;
  return out;
}

}  // namespace

void* tone_csv_create(void) {
  const ModuleBlock block = module_memory_allocate(sizeof(ToneCsvParser));
  ToneCsvParser* parser = static_cast<ToneCsvParser*>(block.pointer);
  if (parser == nullptr) return nullptr;
  parser->magic = kCsvMagic;
  parser->release = block.release;
  return parser;
}

void tone_csv_destroy(void* pointer) {
  ToneCsvParser* parser = ParserFrom(pointer);
  if (parser == nullptr) return;
  Clear(parser);
  parser->magic = 0;
  module_memory_release(parser, parser->release);
}

int tone_csv_parse(void* pointer, const char* line, int length) {
  ToneCsvParser* parser = ParserFrom(pointer);
  if (parser == nullptr || line == nullptr || length < -1) return TONE_ERR_ARGUMENT;
  Clear(parser);
  const size_t given = length == -1 ? std::strlen(line) : static_cast<size_t>(length);
  if (given > TONE_MAX_TEXT_BYTES) return TONE_ERR_TOO_LONG;
  const int32_t end = LineLength(line, static_cast<int32_t>(given));
  // A line that is empty once its line breaks are dropped has no fields.
  if (end == 0) return 0;
  // Decoding never grows a field, and there are at most end + 1 fields, each with one terminator,
  // so 2 * end + 2 bytes always suffice. The offsets array is sized for end + 1 fields for the
  // same reason.
  parser->storage = static_cast<char*>(std::malloc(static_cast<size_t>(end) * 2 + 2));
  parser->fieldStarts = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (static_cast<size_t>(end) + 1)));
  if (parser->storage == nullptr || parser->fieldStarts == nullptr) {
    Clear(parser);
    return TONE_ERR_MEMORY;
  }
  int32_t at = 0;
  int32_t used = 0;
  do {
    int32_t written = 0;
    if (!ReadField(line, end, &at, parser->storage + used, &written)) {
      Clear(parser);
      return TONE_ERR_ARGUMENT;
    }
    parser->fieldStarts[parser->fieldCount++] = used;
    used += written;
  } while (at <= end);
  return parser->fieldCount;
}

int tone_csv_field_count(void* pointer) {
  ToneCsvParser* parser = ParserFrom(pointer);
  return parser != nullptr ? parser->fieldCount : TONE_ERR_ARGUMENT;
}

const char* tone_csv_field(void* pointer, int index) {
  ToneCsvParser* parser = ParserFrom(pointer);
  if (parser == nullptr || index < 0 || index >= parser->fieldCount) return nullptr;
  return parser->storage + parser->fieldStarts[index];
}

int tone_csv_make(const char** fields, int fieldCount, char* line, int lineSize) {
  if (fields == nullptr || fieldCount < 0 || line == nullptr || lineSize < 1) return TONE_ERR_ARGUMENT;
  // Joining N fields takes N - 1 delimiters.
  int64_t needed = fieldCount > 0 ? fieldCount - 1 : 0;
  for (int i = 0; i < fieldCount; ++i) needed += EncodedLength(fields[i] != nullptr ? fields[i] : "");
  // Requiring needed < lineSize keeps a byte for the terminator; the returned length excludes it.
  // A null field is written as an empty one.
  if (needed >= lineSize) return TONE_ERR_BUFFER;
  char* out = line;
  for (int i = 0; i < fieldCount; ++i) {
    if (i > 0) *out++ = kDelimiter;
    out = AppendEncoded(out, fields[i] != nullptr ? fields[i] : "");
  }
  *out = '\0';
  return static_cast<int>(needed);
}

int tone_csv_is_csv(const char* text, int length, int delimiter) {
  if (text == nullptr || length < -1 || delimiter < 1 || delimiter > 255) return TONE_ERR_ARGUMENT;
  const size_t size = length == -1 ? std::strlen(text) : static_cast<size_t>(length);
  bool quoted = false;
  bool delimited = false;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A doubled quote toggles the state twice and so leaves it unchanged. The delimiter is
    // compared as an unsigned byte, which is why its range is 1 to 255.
    if (c == static_cast<unsigned char>(kQuote)) quoted = !quoted;
    if (!quoted && c == delimiter) delimited = true;
  }
  // An unclosed quote gives 0 even when a delimiter appears first: a,"b gives 0.
  return !quoted && delimited ? 1 : 0;
}
