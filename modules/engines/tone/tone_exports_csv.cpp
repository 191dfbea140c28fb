// The engine's CSV parser (see tone_csv.h).
#include "tone_csv.h"
#include "tone_exports.h"

// Returns the handle that the other CsvParser calls take. It stays in use until CsvParser_Exit
// passes it to tone_csv_destroy.
TONE_NX_EXPORT void* TONE_NX(CsvParser_Init)(void) { return tone_csv_create(); }

TONE_NX_EXPORT int TONE_NX(CsvParser_Parsing)(void* parser, const char* line, int length) {
  return tone_csv_parse(parser, line, length);
}

TONE_NX_EXPORT void TONE_NX(CsvParser_Exit)(void* parser) { tone_csv_destroy(parser); }

TONE_NX_EXPORT int TONE_NX(CsvParser_GetNfields)(void* parser) { return tone_csv_field_count(parser); }

TONE_NX_EXPORT const char* TONE_NX(CsvParser_GetField)(void* parser, int index) {
  return tone_csv_field(parser, index);
}

// The fields, the output line and lineSize pass through unchanged. tone_csv_make decides how a
// line too small for the fields is answered.
TONE_NX_EXPORT int TONE_NX(CsvParser_MakeCsv)(const char** fields, int fieldCount, char* line, int lineSize) {
  return tone_csv_make(fields, fieldCount, line, lineSize);
}

TONE_NX_EXPORT int TONE_NX(CsvParser_IsCsv)(const char* text, int length, int delimiter) {
  return tone_csv_is_csv(text, length, delimiter);
}
