// Ruby word records handed out by AllocRubyWord: count records of a word
// and its reading, zeroed, in one block made through the memory hooks.
#pragma once

#include <cstdint>

#include "nxapi/nxapi_callbacks.h"

#define TONE_RUBY_TEXT_SIZE 64
#define TONE_RUBY_MAX_WORDS 1000

struct ToneRubyWord {
  char word[TONE_RUBY_TEXT_SIZE];
  char ruby[TONE_RUBY_TEXT_SIZE];
};

struct ToneRubyWords {
  uint32_t magic;
  int32_t count;
  NXAPI_FREE_FUNC release;
  // count ToneRubyWord records follow.
};

// A block of count records (1..TONE_RUBY_MAX_WORDS), null otherwise.
ToneRubyWords* tone_ruby_allocate(int count);
ToneRubyWord* tone_ruby_words(ToneRubyWords* block);
void tone_ruby_release(void* block);
