/*
 * Loads user dictionaries and configurations, from a file or a caller's buffer, into a fixed table
 * of slots indexed by table and slot and guarded by one mutex. Content is read and parsed into a
 * fresh slot outside the lock, then installed only if the target slot is empty, so a failed or
 * refused load leaves the table unchanged. Readers get shared_ptr copies, so unloading a slot does
 * not free what a running text still holds. Word matching strips trailing punctuation and folds
 * case with espeak_userdict_fold, which uses the same key that ParseDictionary stored.
 */
#include "espeak_userdict.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <sstream>

#include <espeak-ng/speak_lib.h>

#include "espeak_engine.h"

namespace {

// Paths of this many bytes or more are refused by espeak_userdict_load, even when a buffer is what
// gets read.
constexpr size_t kPathBytes = 1024;

// Only one pointer is set, according to the table the slot belongs to; loaded is what marks the
// slot as occupied.
struct EspeakUserSlot {
  bool loaded = false;
  std::shared_ptr<const EspeakDictionary> dictionary;
  std::shared_ptr<const EspeakUserConfig> config;
};

std::mutex g_slots_lock;
// The first index is the table, which IsValidTable limits to the two enum values 0 and 1.
EspeakUserSlot g_slots[2][ESPEAK_USER_SLOTS];

bool IsValidTable(int table) { return table == ESPEAK_TABLE_DICTIONARY || table == ESPEAK_TABLE_CONFIGURATION; }
bool IsValidSlot(int slot) { return slot >= 0 && slot < ESPEAK_USER_SLOTS; }

// stat follows symbolic links, so a link to a regular readable file passes.
bool IsReadableFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0;
}

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlankByte(text[begin])) ++begin;
  while (end > begin && IsBlankByte(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Well-formed UTF-8 without control characters.
bool IsCleanUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The number of continuation bytes follows from the lead byte; for example, 0xC3 shifted right
    // by 5 is 0x6, so one follows. A stray continuation byte or a lead of 0xF8 or more gives -1.
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    // A sequence cut short by the end of the text is refused along with bad leads.
    if (extra < 0 || at + static_cast<size_t>(extra) >= text.size()) return false;
    // Tab is the only control byte allowed; DEL (0x7F) is not checked.
    if (extra == 0 && lead < 0x20 && lead != '\t') return false;
    for (int i = 1; i <= extra; ++i) {
      if ((static_cast<unsigned char>(text[at + static_cast<size_t>(i)]) & 0xC0) != 0x80) return false;
    }
    at += static_cast<size_t>(extra) + 1;
  }
  return true;
}

bool HasAny(std::string_view text, const char* bytes) { return text.find_first_of(bytes) != std::string_view::npos; }

// What one dictionary line says, or an error text.
const char* ParseEntry(const std::string& line, std::string* word, EspeakDictEntry* entry) {
  // The word is everything before the first tab, untrimmed, so leading blanks stay part of it;
  // only the pronunciation is trimmed.
  const size_t tab = line.find('\t');
  if (tab == std::string::npos) return "no tab between word and pronunciation";
  *word = line.substr(0, tab);
  const std::string spoken = Trim(std::string_view(line).substr(tab + 1));
  if (word->empty() || HasAny(*word, " \t<>[]")) return "the word is empty or holds a blank, <, >, [ or ]";
  if (spoken.empty()) return "no pronunciation";
  if (spoken.rfind("[[", 0) == 0) {
    // Needing at least 5 bytes means "[[" and "]]" cannot overlap; "[[a]]" is the shortest
    // accepted form, with inner "a".
    if (spoken.size() < 5 || spoken.compare(spoken.size() - 2, 2, "]]") != 0) return "phonemes not closed by ]]";
    const std::string_view inner = std::string_view(spoken).substr(2, spoken.size() - 4);
    if (Trim(inner).empty() || HasAny(inner, "[]<>")) return "phonemes empty or holding [, ], < or >";
    entry->phonemes = true;
  } else if (HasAny(spoken, "[]<>")) {
    return "a respelling holds [, ], < or >";
  }
  entry->spoken = spoken;
  return nullptr;
}

// A line is skipped when it is empty or blank, or when its first non-blank byte is '#'.
bool IsSkipped(const std::string& line) { return Trim(line).empty() || Trim(line)[0] == '#'; }

void ReportLine(const char* what, int line, const char* problem) {
  std::fprintf(stderr, "espeak engine: user %s refused, line %d: %s\n", what, line, problem);
}

// The first bad line rejects the whole content. A later line whose word folds to the same key
// replaces the earlier entry.
bool ParseDictionary(const std::string& content, EspeakDictionary* out) {
  std::istringstream lines(content);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Removes the CR of CRLF line endings before the UTF-8 check, which would otherwise refuse the
    // control byte.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (IsSkipped(line)) continue;
    std::string word;
    EspeakDictEntry entry;
    const char* problem = IsCleanUtf8(line) ? ParseEntry(line, &word, &entry) : "not UTF-8 text";
    if (problem != nullptr) {
      ReportLine("dictionary", number, problem);
      return false;
    }
    out->has_phonemes = out->has_phonemes || entry.phonemes;
    out->entries[espeak_userdict_fold(word)] = std::move(entry);
  }
  return true;
}

// Capping input at 4 digits keeps parsed from overflowing. Leading zeros pass, so "0100" is 100.
bool ParseNumber(const std::string& value, int low, int high, int* out) {
  if (value.empty() || value.size() > 4) return false;
  int parsed = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    parsed = parsed * 10 + (c - '0');
  }
  if (parsed < low || parsed > high) return false;
  *out = parsed;
  return true;
}

// Named settings of espeak-ng: capitals and punctuation.
bool ParseName(const std::string& value, const char* const* names, const int* codes, int count, int* out) {
  for (int i = 0; i < count; ++i) {
    if (value == names[i]) {
      *out = codes[i];
      return true;
    }
  }
  return false;
}

// Each key may appear more than once, and the last valid value wins. Values are matched exactly,
// so "Spell" is refused.
const char* ParseSetting(const std::string& key, const std::string& value, EspeakUserConfig* config) {
  static const char* const kCapitalNames[] = {"none", "sound", "spell", "pitch"};
  static const int kCapitalCodes[] = {0, 1, 2, 20};  // "pitch": espeak-ng raises capitals by 20 Hz
  static const char* const kPunctuationNames[] = {"none", "all", "some"};
  static const int kPunctuationCodes[] = {espeakPUNCT_NONE, espeakPUNCT_ALL, espeakPUNCT_SOME};
  if (key == "word_gap") return ParseNumber(value, 0, 100, &config->word_gap) ? nullptr : "word_gap is 0..100";
  if (key == "intonation") {
    return ParseNumber(value, 0, 100, &config->intonation) ? nullptr : "intonation is 0..100";
  }
  if (key == "capitals") {
    return ParseName(value, kCapitalNames, kCapitalCodes, 4, &config->capitals)
               ? nullptr
               : "capitals is none, sound, spell or pitch";
  }
  if (key == "punctuation") {
    return ParseName(value, kPunctuationNames, kPunctuationCodes, 3, &config->punctuation)
               ? nullptr
               : "punctuation is none, all or some";
  }
  return "unknown key";
}

bool ParseConfig(const std::string& content, EspeakUserConfig* out) {
  std::istringstream lines(content);
  std::string line;
  // Configuration lines are not checked for UTF-8. Trim removes a trailing CR from the value.
  for (int number = 1; std::getline(lines, line); ++number) {
    if (IsSkipped(line)) continue;
    const size_t equals = line.find('=');
    const char* problem = equals == std::string::npos
                              ? "not key = value"
                              : ParseSetting(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), out);
    if (problem != nullptr) {
      ReportLine("configuration", number, problem);
      return false;
    }
  }
  return true;
}

// A buffer with a positive size takes precedence over path. An empty file gives empty content,
// which parses into an empty dictionary or configuration.
bool ReadContent(const char* path, const void* buffer, int size, std::string* content) {
  if (buffer != nullptr && size > 0) {
    content->assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    content->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) return false;
  }
  // A buffer may carry its C string's terminator; a NUL inside is no text.
  while (!content->empty() && content->back() == '\0') content->pop_back();
  return content->find('\0') == std::string::npos;
}

// Parsing into a new object means a failure leaves slot->dictionary and slot->config as they were.
bool Parse(int table, const std::string& content, EspeakUserSlot* slot) {
  if (table == ESPEAK_TABLE_DICTIONARY) {
    auto dictionary = std::make_shared<EspeakDictionary>();
    if (!ParseDictionary(content, dictionary.get())) return false;
    slot->dictionary = std::move(dictionary);
  } else {
    auto config = std::make_shared<EspeakUserConfig>();
    if (!ParseConfig(content, config.get())) return false;
    slot->config = std::move(config);
  }
  return true;
}

uint32_t FoldCodePoint(uint32_t c) {
  // Each rule maps a capital to its small letter. For example, 'A' (0x41) becomes 0x61; 0xD7,
  // 0x3A2 and the listed Latin Extended-A code points are returned unchanged.
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178) {
    // Latin Extended-A pairs capitals and small letters, even/odd apart
    // from the run 0x139..0x148 and 0x179..0x17E, which are odd/even.
    const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return (c % 2 == (odd_capitals ? 1u : 0u)) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  // This second Cyrillic range folds by 0x50, so 0x400..0x40F become 0x450..0x45F.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Encodes a code point in one to four UTF-8 bytes, chosen by its range.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool EndsMatch(char c) { return c == '.' || c == ',' || c == '!' || c == '?' || c == ';' || c == ':'; }

}  // namespace

// Checks run in order: the slot first, then path presence and length, then readability (only
// without a buffer). To replace an occupied slot, the caller must unload it first.
int espeak_userdict_load(int table, int slot, const char* path, const void* buffer, int size) {
  if (!IsValidTable(table) || !IsValidSlot(slot)) return ESPEAK_DICT_ERR_SLOT;
  const bool from_buffer = buffer != nullptr && size > 0;
  if (!from_buffer && path == nullptr) return ESPEAK_DICT_ERR_OTHER;
  if (path != nullptr && std::strlen(path) >= kPathBytes) return ESPEAK_DICT_ERR_OTHER;
  if (!from_buffer && !IsReadableFile(path)) return ESPEAK_DICT_ERR_FILE;
  try {
    EspeakUserSlot loaded;
    std::string content;
    // Read failures and format errors both give ESPEAK_DICT_ERR_FILE.
    if (!ReadContent(path, buffer, size, &content) || !Parse(table, content, &loaded)) return ESPEAK_DICT_ERR_FILE;
    loaded.loaded = true;
    std::lock_guard<std::mutex> hold(g_slots_lock);
    EspeakUserSlot& entry = g_slots[table][slot];
    // When the slot is already taken, the freshly parsed content is discarded.
    if (entry.loaded) return ESPEAK_DICT_ERR_BUSY;
    entry = std::move(loaded);
    return ESPEAK_DICT_OK;
  } catch (const std::bad_alloc&) {
    return ESPEAK_DICT_ERR_OTHER;
  }
}

int espeak_userdict_unload(int table, int slot) {
  if (!IsValidTable(table) || !IsValidSlot(slot)) return ESPEAK_DICT_ERR_SLOT;
  EspeakUserSlot emptied;  // released after the lock
  std::lock_guard<std::mutex> hold(g_slots_lock);
  EspeakUserSlot& entry = g_slots[table][slot];
  if (!entry.loaded) return ESPEAK_DICT_ERR_SLOT;
  // The slot is left with loaded false and null pointers. The old objects live on in emptied and
  // in any shared_ptr copies readers hold.
  std::swap(entry, emptied);
  return ESPEAK_DICT_OK;
}

std::shared_ptr<const EspeakDictionary> espeak_userdict_dictionary(int slot) {
  if (!IsValidSlot(slot)) return nullptr;
  std::lock_guard<std::mutex> hold(g_slots_lock);
  // The returned copy keeps the dictionary alive after a later unload.
  return g_slots[ESPEAK_TABLE_DICTIONARY][slot].dictionary;
}

std::shared_ptr<const EspeakUserConfig> espeak_userdict_config(int slot) {
  if (!IsValidSlot(slot)) return nullptr;
  std::lock_guard<std::mutex> hold(g_slots_lock);
  return g_slots[ESPEAK_TABLE_CONFIGURATION][slot].config;
}

const EspeakDictEntry* espeak_userdict_find(const EspeakDictionary& dictionary, std::string_view word,
                                            size_t* stem_bytes) {
  // Trailing match punctuation is stripped. For example, "Dr.," leaves a stem of 2 and "Dr" is
  // looked up.
  size_t stem = word.size();
  while (stem > 0 && EndsMatch(word[stem - 1])) --stem;
  // A word made only of those marks never matches. *stem_bytes is written only when an entry is
  // found.
  if (stem == 0) return nullptr;
  const auto found = dictionary.entries.find(espeak_userdict_fold(word.substr(0, stem)));
  if (found == dictionary.entries.end()) return nullptr;
  *stem_bytes = stem;
  return &found->second;
}

std::string espeak_userdict_fold(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  // Each UTF-8 sequence is decoded, folded and re-encoded. Continuation bytes are masked here but
  // not validated.
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || at + static_cast<size_t>(extra) >= text.size()) {
      folded.append(text.substr(at));  // not UTF-8: kept as it is
      break;
    }
    // The lead keeps 5, 4 or 3 payload bits. For example, "É" (C3 89) decodes to (0x03 << 6) |
    // 0x09 = 0xC9, folds to 0xE9 and is encoded as C3 A9.
    uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i)
      c = (c << 6) | (static_cast<unsigned char>(text[at + static_cast<size_t>(i)]) & 0x3F);
    AppendUtf8(FoldCodePoint(c), &folded);
    at += static_cast<size_t>(extra) + 1;
  }
  return folded;
}
