// The engine's CSV parser, for user dictionary lines: comma-separated
// fields, a field in double quotes may hold commas and line breaks, and ""
// inside quotes is one quote. A line break at the end of a line is not part
// of it; an empty line has no fields. The parser object is handed out (and
// made through the memory hooks); field texts belong to it and stay valid
// until its next Parsing or Exit.
#pragma once

#include <cstdint>

// A new parser, null when memory runs out.
void* tone_csv_create(void);
void tone_csv_destroy(void* parser);

// Splits line (length bytes; -1: zero-terminated): the number of fields, or
// TONE_ERR_ARGUMENT (unclosed quote, text after a closing quote, bad
// parser), TONE_ERR_TOO_LONG or TONE_ERR_MEMORY. A failed parse leaves no
// fields.
int tone_csv_parse(void* parser, const char* line, int length);
int tone_csv_field_count(void* parser);
// Field index of the last parse, null when there is none.
const char* tone_csv_field(void* parser, int index);

// Joins fields into line (lineSize bytes, zero-terminated), quoting where
// needed: the length, or TONE_ERR_ARGUMENT / TONE_ERR_BUFFER.
int tone_csv_make(const char** fields, int fieldCount, char* line, int lineSize);

// 1 when text (length bytes; -1: zero-terminated) has its quotes closed and
// at least one delimiter outside them, else 0; TONE_ERR_ARGUMENT for a null
// text or a delimiter outside 1..255.
int tone_csv_is_csv(const char* text, int length, int delimiter);
