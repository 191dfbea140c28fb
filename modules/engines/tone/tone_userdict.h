// The user dictionary and user configuration slots of the module, and what
// they hold (the formats are in tone_engine.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

enum ToneUserTable { TONE_TABLE_DICTIONARY = 0, TONE_TABLE_CONFIGURATION = 1 };

// A loaded dictionary: for each word (ASCII lower case) the byte length of
// its respelling.
struct ToneUserDictionary {
  std::unordered_map<std::string, int32_t> respellingBytes;
};

// A loaded configuration; -1 leaves a rule as it is.
struct ToneUserConfig {
  int32_t wordGapMs = -1;
};

// Loads a file (or, with buffer and size > 0, a buffer) into a slot:
// TONE_DICT_OK or a TONE_DICT_ERR_* (see tone_engine.h). Content that does
// not follow its format loads nothing.
int tone_userdict_load(int table, int slot, const char* path, const void* buffer, int size);

// Empties a slot: TONE_DICT_OK, or TONE_DICT_ERR_SLOT when it holds nothing.
int tone_userdict_unload(int table, int slot);

// 1 when the slot holds something.
int tone_userdict_is_loaded(int table, int slot);

// What a slot holds, kept alive for the caller even if the slot is unloaded
// meanwhile; null for an empty slot or one outside the table.
std::shared_ptr<const ToneUserDictionary> tone_userdict_dictionary(int slot);
std::shared_ptr<const ToneUserConfig> tone_userdict_config(int slot);

// The dictionary's byte count for the word text[0..length) (trailing ".",
// ",", "!" and "?" are matched without and counted as written), or
// `length` when the dictionary is null or has no entry for it.
int32_t tone_userdict_word_bytes(const ToneUserDictionary* dictionary, const char* text, int32_t length);
