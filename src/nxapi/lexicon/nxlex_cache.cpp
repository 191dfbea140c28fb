
/*
 * Keeps compiled rule sets between loads in two mutex-guarded maps, one keyed by file path and one
 * keyed by the buffer's own content. A file load first checks its size and modification time
 * against the stored entry. When the stamp lies too close to the time of the read, it reads the
 * file and compares the bytes before reusing the rules. On a miss the content is parsed and
 * compiled, and only a successful compilation is stored. Entries hand out shared pointers, so a
 * rule set a caller holds stays alive after eviction or clearing.
 */
#include "lexicon/nxlex_cache.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

namespace fs = std::filesystem;

// Files() and Buffers() each hold at most this many entries, because Store evicts before adding a
// new key to a full map.
constexpr std::size_t kEntriesPerKind = 16;
// File systems stamp modification times coarsely; a file read less than
// this long after its stamp may have changed again under the same stamp.
constexpr auto kStampTrust = std::chrono::seconds(2);

// content is the raw text compared on doubtful hits. size and modified are the file stamp, zero
// for buffers. read_at is when the read began. last_use is the clock value of the latest hit or
// store.
struct Entry {
  std::string content;
  std::uintmax_t size = 0;
  fs::file_time_type modified{};
  fs::file_time_type read_at{};
  std::shared_ptr<const NxlexRuleSet> rules;
  unsigned long long last_use = 0;
};

class Cache {
 public:
  // Rules come back only on an exact size and stamp match. Without content, an entry read within
  // kStampTrust of its stamp is refused: for example, modified at t and read at t+1s, an edit in
  // that second could keep the same stamp. With content, the bytes must be equal. A hit bumps
  // last_use.
  std::shared_ptr<const NxlexRuleSet> Find(const std::string& key, const std::string* content,
                                           std::uintmax_t size, fs::file_time_type modified) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    Entry& entry = found->second;
    if (entry.size != size || entry.modified != modified) return nullptr;
    if (content == nullptr && entry.read_at - entry.modified < kStampTrust) return nullptr;
    if (content != nullptr && *content != entry.content) return nullptr;
    entry.last_use = ++clock_;
    return entry.rules;
  }

  void Store(const std::string& key, Entry entry) {
    std::lock_guard lock(mutex_);
    // Replacing an existing key never evicts, since the entry count does not grow.
    if (entries_.size() >= kEntriesPerKind && entries_.find(key) == entries_.end()) EvictOldest();
    entry.last_use = ++clock_;
    entries_[key] = std::move(entry);
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  // Linear scan for the smallest last_use; on a tie the first entry in map order goes.
  void EvictOldest() {
    auto oldest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.last_use < oldest->second.last_use) oldest = it;
    }
    if (oldest != entries_.end()) entries_.erase(oldest);
  }

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  // Changed only under mutex_; a larger value marks a more recent use.
  unsigned long long clock_ = 0;
};

// Function-local static, built on first use with initialisation the language makes thread-safe.
Cache& Files() {
  static Cache cache;
  return cache;
}

Cache& Buffers() {
  static Cache cache;
  return cache;
}

// 0, -1 when the file cannot be opened, or NXLEX_ERROR_READ.
int ReadFile(const char* path, std::string& content) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return -1;
  char chunk[8192];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
  // A loop that ended on an error rather than end of file is reported as NXLEX_ERROR_READ.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? NXLEX_ERROR_READ : 0;
}

// Rules are kept only when parsing succeeded, so a failed load carries null rules and is never
// stored.
NxlexLoad Compile(const std::string& content, bool from_file) {
  NxlexLoad load;
  auto rules = std::make_shared<NxlexRuleSet>();
  load.nResult = nxlex_parse(content.data(), content.size(), from_file, *rules, load.error);
  if (load.nResult >= 0) load.rules = std::move(rules);
  return load;
}

// A hit reports the rule count as nResult, as a fresh parse does.
NxlexLoad Hit(std::shared_ptr<const NxlexRuleSet> rules) {
  NxlexLoad load;
  load.nResult = static_cast<int>(rules->size());
  load.rules = std::move(rules);
  return load;
}

NxlexLoad LoadFile(const char* path) {
  const std::string key = path;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  // If file_size fails, last_write_time is skipped and error stays set, so stamped is false and
  // the cache is bypassed for both lookup and store.
  const fs::file_time_type modified = error ? fs::file_time_type{} : fs::last_write_time(path, error);
  const bool stamped = !error;
  if (stamped) {
    if (auto rules = Files().Find(key, nullptr, size, modified)) return Hit(std::move(rules));
  }
  const fs::file_time_type read_at = fs::file_time_type::clock::now();
  std::string content;
  if (const int read = ReadFile(path, content); read < 0) {
    NxlexLoad load;
    // -1 from ReadFile means the file could not be opened; both failures report NXLEX_ERROR_READ.
    load.bOpenFailed = read == -1;
    load.nResult = nxlex_parse_fail(load.error, NXLEX_ERROR_READ, "Error reading from lexicon file");
    return load;
  }
  if (stamped) {
    // With the bytes in hand, a stamp too recent to trust can still hit if the content matches
    // exactly.
    if (auto rules = Files().Find(key, &content, size, modified)) return Hit(std::move(rules));
  }
  NxlexLoad load = Compile(content, true);
  // The stamp was taken before the read, so a change after it shows as a
  // new stamp (or, within the stamp's grain, as new content) next time.
  if (load.rules != nullptr && stamped) {
    Files().Store(key, Entry{std::move(content), size, modified, read_at, load.rules, 0});
  }
  return load;
}

}  // namespace

// Running out of memory becomes NXLEX_ERROR_MEMORY with null rules.
NxlexLoad nxlex_load_file(const char* path) {
  try {
    return LoadFile(path);
  } catch (const std::bad_alloc&) {
    NxlexLoad load;
    load.nResult = nxlex_parse_fail(load.error, NXLEX_ERROR_MEMORY, "Cannot allocate lexicon");
    return load;
  }
}

NxlexLoad nxlex_load_buffer(const char* text, std::size_t length) {
  try {
    std::string content(text, length);
    // The content serves both as key and as comparison; size and stamp are zero for every buffer
    // entry.
    if (auto rules = Buffers().Find(content, &content, 0, {})) return Hit(std::move(rules));
    NxlexLoad load = Compile(content, false);
    if (load.rules != nullptr) Buffers().Store(content, Entry{content, 0, {}, {}, load.rules, 0});
    return load;
  } catch (const std::bad_alloc&) {
    NxlexLoad load;
    load.nResult = nxlex_parse_fail(load.error, NXLEX_ERROR_MEMORY, "Cannot allocate lexicon");
    return load;
  }
}

void nxlex_cache_clear() {
  Files().Clear();
  Buffers().Clear();
}
