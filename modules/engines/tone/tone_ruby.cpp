/*
 * Keeps ruby records in one block: a header followed by count records, allocated through the
 * module memory hooks. The header holds a magic value and the hook's release function, so
 * tone_ruby_release can recognise the block and free it with the hook that made it.
 */
#include "tone_ruby.h"

#include "module_memory.h"

namespace {

constexpr uint32_t kRubyMagic = 0x544F4E52;  // "TONR"

}  // namespace

ToneRubyWords* tone_ruby_allocate(int count) {
  if (count < 1 || count > TONE_RUBY_MAX_WORDS) return nullptr;
  const ModuleBlock block =
      module_memory_allocate(sizeof(ToneRubyWords) + sizeof(ToneRubyWord) * static_cast<size_t>(count));
  ToneRubyWords* words = static_cast<ToneRubyWords*>(block.pointer);
  if (words == nullptr) return nullptr;
  words->magic = kRubyMagic;
  words->count = count;
  words->release = block.release;
  return words;
}

// The records start directly after the header.
ToneRubyWord* tone_ruby_words(ToneRubyWords* block) { return reinterpret_cast<ToneRubyWord*>(block + 1); }

void tone_ruby_release(void* pointer) {
  ToneRubyWords* block = static_cast<ToneRubyWords*>(pointer);
  // Pointers without the magic, and null, are ignored.
  if (block == nullptr || block->magic != kRubyMagic) return;
  block->magic = 0;
  module_memory_release(block, block->release);
}
