/*
 * Loads user dictionaries and configuration files into a table of slots guarded by one mutex. A
 * load reads and parses entirely outside the lock into a local slot, and stores it only if the
 * target slot is empty. Readers receive shared_ptr copies, so a text can keep using a dictionary
 * after it is unloaded. Dictionary lines map lowercased words to respelling byte lengths, and
 * configuration accepts only word_gap_ms. tone_userdict_word_bytes reads the map when plans are
 * built.
 */
#include "tone_userdict.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <sstream>

#include "tone_engine.h"

namespace {

constexpr size_t kPathBytes = 1024;
constexpr int32_t kMaxWordGapMs = 10000;

struct ToneUserSlot {
  int32_t loaded = 0;
  int32_t bufferSize = 0;  // > 0 when loaded from a buffer
  std::string path;
  std::shared_ptr<const ToneUserDictionary> dictionary;
  std::shared_ptr<const ToneUserConfig> config;
};

std::mutex g_slots_lock;
ToneUserSlot g_slots[2][TONE_USER_SLOTS];

bool IsValidTable(int table) { return table == TONE_TABLE_DICTIONARY || table == TONE_TABLE_CONFIGURATION; }

bool IsValidSlot(int slot) { return slot >= 0 && slot < TONE_USER_SLOTS; }

bool IsReadableFile(const char* path) {
  std::error_code error;
  // Rejects directories and other non-regular paths, then checks that the file actually opens.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A word or respelling: 1..limit bytes, none of them blank, "<" or ">".
bool IsToken(const std::string& text, size_t limit) {
  if (text.empty() || text.size() > limit) return false;
  for (char c : text) {
    if (IsBlank(c) || c == '<' || c == '>') return false;
  }
  return true;
}

bool IsSkipped(const std::string& line) { return line.empty() || line[0] == '#'; }

std::string WithoutCarriageReturn(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool ParseDictionary(const std::string& content, ToneUserDictionary* out) {
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    // getline splits on "\n", and a CRLF line loses its "\r" here. Lines are not otherwise
    // trimmed, so a blank around the tab makes IsToken fail.
    line = WithoutCarriageReturn(line);
    if (IsSkipped(line)) continue;
    const size_t tab = line.find('\t');
    // Any malformed line fails the whole load.
    if (tab == std::string::npos) return false;
    const std::string word = line.substr(0, tab);
    const std::string respelling = line.substr(tab + 1);
    if (!IsToken(word, TONE_USERDICT_MAX_SOURCE) || !IsToken(respelling, TONE_USERDICT_MAX_TARGET)) return false;
    // Only the respelling's length is kept, and a later duplicate word overwrites an earlier one.
    out->respellingBytes[Lower(word)] = static_cast<int32_t>(respelling.size());
  }
  return true;
}

bool ParseWordGap(const std::string& value, int32_t* ms) {
  // At most five digits, so parsed stays at or below 99999 and cannot overflow before the 10000 ms
  // check.
  if (value.empty() || value.size() > 5) return false;
  int32_t parsed = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    parsed = parsed * 10 + (c - '0');
  }
  if (parsed > kMaxWordGapMs) return false;
  *ms = parsed;
  return true;
}

bool ParseConfig(const std::string& content, ToneUserConfig* out) {
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (IsSkipped(line)) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    // Any other key fails the load. A repeated word_gap_ms keeps the last value.
    if (key != "word_gap_ms" || !ParseWordGap(value, &out->wordGapMs)) return false;
  }
  return true;
}

bool ReadContent(const char* path, const void* buffer, int size, std::string* content) {
  // A non-empty buffer takes precedence over the path.
  if (buffer != nullptr && size > 0) {
    content->assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
    return true;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  content->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // Reading to the end sets only eof, so just bad() counts as a read error.
  return !file.bad();
}

// The parsed content of a load into `slot` (not yet stored).
int Parse(int table, std::string content, ToneUserSlot* slot) {
  // A buffer may carry its C string's terminator; a NUL inside is no text.
  while (!content.empty() && content.back() == '\0') content.pop_back();
  if (content.find('\0') != std::string::npos) return TONE_DICT_ERR_FILE;
  if (table == TONE_TABLE_DICTIONARY) {
    auto dictionary = std::make_shared<ToneUserDictionary>();
    if (!ParseDictionary(content, dictionary.get())) return TONE_DICT_ERR_FILE;
    slot->dictionary = std::move(dictionary);
  } else {
    auto config = std::make_shared<ToneUserConfig>();
    if (!ParseConfig(content, config.get())) return TONE_DICT_ERR_FILE;
    slot->config = std::move(config);
  }
  return TONE_DICT_OK;
}

bool EndsWithPunctuation(char c) { return c == '.' || c == ',' || c == '!' || c == '?'; }

}  // namespace

int tone_userdict_load(int table, int slot, const char* path, const void* buffer, int size) {
  // Checks run in order: slot, then source, then path length (also for buffer loads), then file
  // readability (file loads only).
  if (!IsValidTable(table) || !IsValidSlot(slot)) return TONE_DICT_ERR_SLOT;
  const bool fromBuffer = buffer != nullptr && size > 0;
  if (!fromBuffer && path == nullptr) return TONE_DICT_ERR_OTHER;
  if (path != nullptr && std::strlen(path) >= kPathBytes) return TONE_DICT_ERR_OTHER;
  if (!fromBuffer && !IsReadableFile(path)) return TONE_DICT_ERR_FILE;
  try {
    ToneUserSlot loaded;
    std::string content;
    if (!ReadContent(path, buffer, size, &content)) return TONE_DICT_ERR_FILE;
    // Parse fills only the local slot, so a failure leaves the shared table untouched.
    if (const int parsed = Parse(table, content, &loaded); parsed != TONE_DICT_OK) return parsed;
    loaded.loaded = 1;
    loaded.bufferSize = fromBuffer ? size : 0;
    loaded.path = path != nullptr ? path : "";
    std::lock_guard<std::mutex> hold(g_slots_lock);
    ToneUserSlot& entry = g_slots[table][slot];
    // Checked under the lock after parsing. Of two concurrent loads into one slot, one stores and
    // the other gets TONE_DICT_ERR_BUSY. A loaded slot must be unloaded first.
    if (entry.loaded) return TONE_DICT_ERR_BUSY;
    entry = std::move(loaded);
    return TONE_DICT_OK;
  } catch (const std::bad_alloc&) {
    return TONE_DICT_ERR_OTHER;
  }
}

int tone_userdict_unload(int table, int slot) {
  if (!IsValidTable(table) || !IsValidSlot(slot)) return TONE_DICT_ERR_SLOT;
  // Declared before the lock guard, so it is destroyed after the lock is released. The swapped-out
  // dictionary and config are therefore freed outside the lock.
  ToneUserSlot emptied;
  std::lock_guard<std::mutex> hold(g_slots_lock);
  ToneUserSlot& entry = g_slots[table][slot];
  if (!entry.loaded) return TONE_DICT_ERR_SLOT;
  std::swap(entry, emptied);
  return TONE_DICT_OK;
}

int tone_userdict_is_loaded(int table, int slot) {
  if (!IsValidTable(table) || !IsValidSlot(slot)) return 0;
  std::lock_guard<std::mutex> hold(g_slots_lock);
  return g_slots[table][slot].loaded;
}

std::shared_ptr<const ToneUserDictionary> tone_userdict_dictionary(int slot) {
  if (!IsValidSlot(slot)) return nullptr;
  std::lock_guard<std::mutex> hold(g_slots_lock);
  // Null when the slot is empty.
  return g_slots[TONE_TABLE_DICTIONARY][slot].dictionary;
}

std::shared_ptr<const ToneUserConfig> tone_userdict_config(int slot) {
  if (!IsValidSlot(slot)) return nullptr;
  std::lock_guard<std::mutex> hold(g_slots_lock);
  return g_slots[TONE_TABLE_CONFIGURATION][slot].config;
}

// Trailing ".,!?" is stripped, the lowercased stem is looked up, and the punctuation bytes are
// added back. "Hello," with hello mapped to a 7-byte respelling gives 7 + 1 = 8. Words that are
// all punctuation or not in the map keep their length.
int32_t tone_userdict_word_bytes(const ToneUserDictionary* dictionary, const char* text, int32_t length) {
  if (dictionary == nullptr || dictionary->respellingBytes.empty()) return length;
  int32_t stem = length;
  while (stem > 0 && EndsWithPunctuation(text[stem - 1])) --stem;
  if (stem == 0) return length;
  const auto found = dictionary->respellingBytes.find(Lower(std::string(text, static_cast<size_t>(stem))));
  return found == dictionary->respellingBytes.end() ? length : found->second + (length - stem);
}
