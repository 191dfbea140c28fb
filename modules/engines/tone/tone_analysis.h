// The text front end's outputs: deterministic texts made of the words the
// engine would speak (tags and blanks dropped), and the two-call protocol
// that hands them out.
#pragma once

#include <cstdint>

enum ToneTextForm {
  TONE_TEXT_PHONEME = 0,        // WORDS UPPER-CASED|JOINED|BY|BARS
  TONE_TEXT_PRON = 1,           // words lower-cased joined by blanks
  TONE_TEXT_RUBY = 2,           // word(WORD) word(WORD)
  TONE_TEXT_PHONEME_LINES = 3,  // the phoneme form, one word per line
  TONE_TEXT_WORDS = 4,          // the words as written joined by blanks
};

// Phoneme encodings of TextToPhoneme's format argument.
#define TONE_PHONEME_FORMAT_HEX 1      // "&#xHHHH;" per byte
#define TONE_PHONEME_FORMAT_DECIMAL 2  // "N;" per byte

// The form of text, encoded by format (only for TONE_TEXT_PHONEME; other
// values leave it plain), into a new zero-terminated *out (free()). 0,
// TONE_ERR_ARGUMENT, TONE_ERR_TOO_LONG or TONE_ERR_MEMORY.
int tone_analysis_build(const char* text, int form, int format, char** out, int32_t* length);

// The two-call protocol over a result: state -1 writes its length to
// *length; state 1 copies it into buffer, which holds *length bytes. 1 on
// success; TONE_ERR_ARGUMENT or TONE_ERR_BUFFER.
int tone_analysis_hand_out(const char* result, int32_t resultLength, char* buffer, int* length, int state);

// Both steps for one call.
int tone_analysis_query(const char* text, int form, int format, char* buffer, int* length, int state);

// Writes the form of text to outPath: 1, or an error.
int tone_analysis_write(const char* text, const char* outPath, int form, int format);

// Writes the form of the text in textPath to outPath: 1, or an error.
int tone_analysis_file(const char* textPath, const char* outPath, int form, int format);
