// Text analysis: phonemes, pronunciations, transcriptions, ruby, and the
// file variants (forms in tone_engine.h and tone_analysis.h). The calls
// without an output size (Pron2Kata, Kata2WordPron, TrsUserEntry) write at
// most as many bytes as their input has, plus the terminating zero; the
// caller sizes the outputs by the input.
#include <cstring>

#include "tone_analysis.h"
#include "tone_engine.h"
#include "tone_exports.h"
#include "tone_ruby.h"
#include "tone_scan.h"

namespace {

// Besides the slots 0 to TONE_THREAD_SLOTS-1, -1 is also accepted.
bool IsValidThread(int thread) { return thread >= -1 && thread < TONE_THREAD_SLOTS; }

// On success, stores the length and answers 0. A null text gives TONE_ERR_ARGUMENT. More than
// TONE_MAX_TEXT_BYTES gives TONE_ERR_TOO_LONG, with the length already stored.
int BoundedInput(const char* text, size_t* length) {
  if (text == nullptr) return TONE_ERR_ARGUMENT;
  *length = std::strlen(text);
  return *length > TONE_MAX_TEXT_BYTES ? TONE_ERR_TOO_LONG : 0;
}

// ASCII-only case mapping that does not depend on the locale. Every other byte, including the
// bytes of multibyte characters, passes through unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Of the trailing ints, only format reaches the query. TextToTranscription makes the same phoneme
// query with format 0.
TONE_NX_EXPORT int TONE_NX(TextToPhoneme)(const char* text, char* buffer, int* length, int state, int, int, int, int,
                                          int, int format) {
  return tone_analysis_query(text, TONE_TEXT_PHONEME, format, buffer, length, state);
}

TONE_NX_EXPORT int16_t TONE_NX(TextToPhonemeFile)(const char* text, const char* path, int, int, int, int, int,
                                                  int format) {
  return static_cast<int16_t>(tone_analysis_write(text, path, TONE_TEXT_PHONEME, format));
}

TONE_NX_EXPORT int TONE_NX(TextToTranscription)(const char* text, char* buffer, int* length, int state, int, int, int,
                                                int, int, int) {
  return tone_analysis_query(text, TONE_TEXT_PHONEME, 0, buffer, length, state);
}

// The thread is only range-checked and is not used; the answer is the same query
// TextToTranscription makes.
TONE_NX_EXPORT int TONE_NX(TextToTranscriptionStream)(const char* text, char* buffer, int* length, int state,
                                                      int thread, int, int, int, int, int, int) {
  if (!IsValidThread(thread)) return TONE_ERR_ARGUMENT;
  return tone_analysis_query(text, TONE_TEXT_PHONEME, 0, buffer, length, state);
}

TONE_NX_EXPORT int16_t TONE_NX(TextToPron)(const char* text, char* buffer, int* length, int state, int, int, int) {
  return static_cast<int16_t>(tone_analysis_query(text, TONE_TEXT_PRON, 0, buffer, length, state));
}

// TextToPronFile and TextToPronFile2 differ only in the form written: TONE_TEXT_PRON versus
// TONE_TEXT_PHONEME_LINES.
TONE_NX_EXPORT int16_t TONE_NX(TextToPronFile)(const char* textPath, const char* pronPath) {
  return static_cast<int16_t>(tone_analysis_file(textPath, pronPath, TONE_TEXT_PRON, 0));
}

TONE_NX_EXPORT int16_t TONE_NX(TextToPronFile2)(const char* textPath, const char* pronPath) {
  return static_cast<int16_t>(tone_analysis_file(textPath, pronPath, TONE_TEXT_PHONEME_LINES, 0));
}

TONE_NX_EXPORT int16_t TONE_NX(TextToRuby)(const char* text, char* buffer, int* length, int state, int, int, int, int) {
  return static_cast<int16_t>(tone_analysis_query(text, TONE_TEXT_RUBY, 0, buffer, length, state));
}

TONE_NX_EXPORT int16_t TONE_NX(TextToMultiPronList)(const char* text, char* buffer, int bufferSize, int) {
  if (buffer == nullptr || bufferSize < 1) return TONE_ERR_ARGUMENT;
  // length starts one short of bufferSize, so the zero written at buffer[length] after a result of
  // 1 has room. With bufferSize 64, the query gets 63 bytes.
  int length = bufferSize - 1;  // room for the terminating zero
  const int result = tone_analysis_query(text, TONE_TEXT_PHONEME_LINES, 0, buffer, &length, 1);
  if (result == 1) buffer[length] = '\0';
  return static_cast<int16_t>(result);
}

TONE_NX_EXPORT int TONE_NX(TextToPreprocessInfoFile)(const char* text, const char* path, int, int) {
  return tone_analysis_write(text, path, TONE_TEXT_WORDS, 0);
}

TONE_NX_EXPORT int16_t TONE_NX(Pron2Kata)(const char* pron, char* kata) {
  size_t length = 0;
  const int checked = BoundedInput(pron, &length);
  if (checked != 0 || kata == nullptr) return static_cast<int16_t>(checked != 0 ? checked : TONE_ERR_ARGUMENT);
  // Upper-cases byte for byte, so kata needs length+1 bytes; "hello" becomes "HELLO".
  for (size_t i = 0; i < length; ++i) kata[i] = Upper(pron[i]);
  kata[length] = '\0';
  return 1;
}

// kata "WORD reading": word gets the first blank-separated part, pron the
// rest lower-cased.
TONE_NX_EXPORT int16_t TONE_NX(Kata2WordPron)(const char* kata, char* word, char* pron) {
  size_t length = 0;
  const int checked = BoundedInput(kata, &length);
  if (checked != 0 || word == nullptr || pron == nullptr) {
    return static_cast<int16_t>(checked != 0 ? checked : TONE_ERR_ARGUMENT);
  }
  // split stops at the first byte tone_scan_is_blank accepts. With no blank, word is a copy of all
  // of kata and pron is empty.
  size_t split = 0;
  while (split < length && !tone_scan_is_blank(static_cast<unsigned char>(kata[split]))) ++split;
  std::memcpy(word, kata, split);
  word[split] = '\0';
  size_t rest = split;
  while (rest < length && tone_scan_is_blank(static_cast<unsigned char>(kata[rest]))) ++rest;
  // pron is written from index 0, so each output needs at most length+1 bytes.
  for (size_t i = rest; i < length; ++i) pron[i - rest] = Lower(kata[i]);
  pron[length - rest] = '\0';
  return 1;
}

TONE_NX_EXPORT int16_t TONE_NX(TrsUserEntry)(const char* entry, char* transcription) {
  size_t length = 0;
  const int checked = BoundedInput(entry, &length);
  if (checked != 0 || transcription == nullptr) {
    return static_cast<int16_t>(checked != 0 ? checked : TONE_ERR_ARGUMENT);
  }
  // room limits the query to the input's length, so transcription needs length+1 bytes. The zero
  // goes at index room after a result of 1.
  int room = static_cast<int>(length);
  const int result = tone_analysis_query(entry, TONE_TEXT_PHONEME, 0, transcription, &room, 1);
  if (result == 1) transcription[room] = '\0';
  return static_cast<int16_t>(result);
}

// The tone engine has no pinyin.
TONE_EXPORT int NX_GetPinyinActiveInfo(const char*, char*) { return TONE_ERR_UNSUPPORTED; }

// count passes straight to tone_ruby_allocate. FreeRubyWord hands the pointer to
// tone_ruby_release.
TONE_NX_EXPORT void* TONE_NX(AllocRubyWord)(int count) { return tone_ruby_allocate(count); }

TONE_NX_EXPORT void TONE_NX(FreeRubyWord)(void* rubyWord) { tone_ruby_release(rubyWord); }
