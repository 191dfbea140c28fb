// The module's user dictionary and user configuration slots, and what they
// hold (the formats are in espeak_engine.h). A loaded slot is immutable: a
// text takes a reference when it starts and keeps it to its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

enum EspeakUserTable { ESPEAK_TABLE_DICTIONARY = 0, ESPEAK_TABLE_CONFIGURATION = 1 };

struct EspeakDictEntry {
  std::string spoken;  // the respelling, or "[[phonemes]]"
  bool phonemes = false;
};

struct EspeakDictionary {
  std::unordered_map<std::string, EspeakDictEntry> entries;  // by folded word
  bool has_phonemes = false;
};

// espeak-ng parameters of a configuration; -1 leaves espeak-ng's default.
struct EspeakUserConfig {
  int word_gap = -1;     // espeakWORDGAP, 10 ms units
  int intonation = -1;   // espeakINTONATION
  int capitals = -1;     // espeakCAPITALS
  int punctuation = -1;  // espeakPUNCTUATION
};

// Loads a file (or, with buffer and size > 0, a buffer) into a slot:
// ESPEAK_DICT_OK or an ESPEAK_DICT_ERR_*. Content that breaks its format
// loads nothing; the first bad line is reported on stderr with its number.
int espeak_userdict_load(int table, int slot, const char* path, const void* buffer, int size);

// Empties a slot: ESPEAK_DICT_OK, or ESPEAK_DICT_ERR_SLOT when it holds
// nothing.
int espeak_userdict_unload(int table, int slot);

// What a slot holds; null for an empty slot or one outside the table.
std::shared_ptr<const EspeakDictionary> espeak_userdict_dictionary(int slot);
std::shared_ptr<const EspeakUserConfig> espeak_userdict_config(int slot);

// The entry for a word as written (its final ".", ",", "!", "?", ";" and
// ":" are not part of the match; *stem_bytes tells how many bytes were
// matched), or null.
const EspeakDictEntry* espeak_userdict_find(const EspeakDictionary& dictionary, std::string_view word,
                                            size_t* stem_bytes);

// Case folding of UTF-8 text as the matching uses it: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals to small letters.
std::string espeak_userdict_fold(std::string_view text);
