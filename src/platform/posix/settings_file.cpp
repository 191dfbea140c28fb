/*
 * Reads, parses, formats and atomically replaces the text file that holds one settings key's
 * values. ParseSettingsText splits the text into lines ending in '\n' and passes each one to
 * ParseLine, which moves a LineReader through the name, the '=' and the data. The Append helpers
 * write the same forms the parser accepts. WriteSettingsFile calls PendingFile's Create, Write and
 * Commit in that order, then syncs the folder.
 */
#include "platform/posix/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/settings_store.h"
#include "platform/system_calls.h"

namespace platform {
namespace {

// The header starts with ';', so the parser skips it as a comment line; without that, every file
// written here would read back as malformed.
constexpr char kHeader[] = "; Lorvane settings values, one a line\n";
constexpr char kHexDigits[] = "0123456789abcdef";
// Far above any real key; stops a values file that is really something else
// (a device, a huge blob) from being read into memory whole.
constexpr std::size_t kMaxValuesFileBytes = 64u << 20;
// Each attempt takes a fresh counter value, so Create gives up only after 100 name clashes in a
// row.
constexpr int kTempFileAttempts = 100;

// Only ASCII letters are folded; bytes of UTF-8 sequences compare exactly, so names that differ
// only in non-ASCII case stay distinct.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ---- Parsing -------------------------------------------------------------

// Consumes one line left to right; every Read/Skip returns false at the
// first character that does not fit, which makes the whole line malformed.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}

  bool AtEnd() const { return rest_.empty(); }
  bool Peek(char c) const { return !rest_.empty() && rest_.front() == c; }

  bool Skip(std::string_view expected) {
    if (!rest_.starts_with(expected)) return false;
    rest_.remove_prefix(expected.size());
    return true;
  }

  // Between min_digits and max_digits hex digits.
  bool ReadHexNumber(std::size_t min_digits, std::size_t max_digits, std::uint32_t* number) {
    std::uint32_t value = 0;
    std::size_t digits = 0;
    // Reading stops after max_digits even if more hex digits follow. For dword:0000000100, eight
    // digits are read and the trailing "00" makes ParseData's AtEnd check fail.
    while (digits < max_digits && !rest_.empty() && HexDigitValue(rest_.front()) >= 0) {
      value = value * 16 + static_cast<std::uint32_t>(HexDigitValue(rest_.front()));
      rest_.remove_prefix(1);
      ++digits;
    }
    *number = value;
    return digits >= min_digits;
  }

  bool ReadQuoted(std::string* text) {
    if (!Skip("\"")) return false;
    while (!rest_.empty()) {
      const char c = TakeChar();
      if (c == '"') return true;
      if (c == '\\') {
        if (!ReadEscape(text)) return false;
      } else if (IsControl(c)) {
        return false;
      } else {
        text->push_back(c);
      }
    }
    return false;  // no closing quote
  }

 private:
  char TakeChar() {
    const char c = rest_.front();
    rest_.remove_prefix(1);
    return c;
  }

  // Only the escapes that AppendQuoted writes are accepted; any other character after a backslash,
  // or a backslash at the end of the line, makes the line malformed.
  bool ReadEscape(std::string* text) {
    if (rest_.empty()) return false;
    const char c = TakeChar();
    switch (c) {
      case '\\':
      case '"': text->push_back(c); return true;
      case 'n': text->push_back('\n'); return true;
      case 'r': text->push_back('\r'); return true;
      case 't': text->push_back('\t'); return true;
      case 'x': {
        std::uint32_t byte = 0;
        // Exactly two digits are required: \x4 or a lone \x fails, while \x41 yields one byte.
        if (!ReadHexNumber(2, 2, &byte)) return false;
        text->push_back(static_cast<char>(byte));
        return true;
      }
      default: return false;
    }
  }

  std::string_view rest_;
};

bool ParseName(LineReader& reader, std::string* name) {
  // An unquoted @ leaves the name empty, which is the default value. A quoted "" gives the same
  // empty name, so having both forms in one file counts as a duplicate.
  if (reader.Skip("@")) return true;
  return reader.ReadQuoted(name);
}

// "01,02,ff" up to the end of the line; nothing at all is no bytes.
bool ParseHexBytes(LineReader& reader, std::vector<std::uint8_t>* bytes) {
  // "hex(3):" with nothing after it is a value with no bytes; a trailing comma, as in 01, fails
  // because two more digits must follow it.
  if (reader.AtEnd()) return true;
  for (;;) {
    std::uint32_t byte = 0;
    if (!reader.ReadHexNumber(2, 2, &byte)) return false;
    bytes->push_back(static_cast<std::uint8_t>(byte));
    if (reader.AtEnd()) return true;
    if (!reader.Skip(",")) return false;
  }
}

// The form is chosen by what comes right after '=': a quote, dword: or hex(. Each form must reach
// the end of the line, so trailing spaces or a '\r' from CRLF line ends make the line malformed.
bool ParseData(LineReader& reader, SettingsValue* value) {
  if (reader.Peek('"')) {
    std::string text;
    if (!reader.ReadQuoted(&text)) return false;
    value->type = kRegString;
    value->data.assign(text.begin(), text.end());
    return reader.AtEnd();
  }
  if (reader.Skip("dword:")) {
    std::uint32_t number = 0;
    if (!reader.ReadHexNumber(8, 8, &number)) return false;
    value->type = kRegDword;
    value->data.resize(sizeof number);
    // data holds the four bytes in host order, the layout AppendData copies back out.
    std::memcpy(value->data.data(), &number, sizeof number);
    return reader.AtEnd();
  }
  if (reader.Skip("hex(")) {
    std::uint32_t type = 0;
    if (!reader.ReadHexNumber(1, 8, &type) || !reader.Skip("):")) return false;
    if (type == kRegString || type == kRegDword) return false;  // they have their own forms
    value->type = type;
    return ParseHexBytes(reader, &value->data);
  }
  return false;
}

bool ParseLine(std::string_view line, SettingsValue* value) {
  LineReader reader(line);
  return ParseName(reader, &value->name) && reader.Skip("=") && ParseData(reader, value);
}

// ---- Formatting ----------------------------------------------------------

void AppendHexByte(std::uint8_t byte, std::string* out) {
  out->push_back(kHexDigits[byte >> 4]);
  out->push_back(kHexDigits[byte & 0xf]);
}

void AppendQuoted(std::string_view text, std::string* out) {
  out->push_back('"');
  for (const char c : text) {
    switch (c) {
      case '\\': out->append("\\\\"); break;
      case '"': out->append("\\\""); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        // Other control bytes, 0x7f included, become \xHH; bytes from 0x80 up are written raw, so
        // UTF-8 text stays readable.
        if (IsControl(c)) {
          out->append("\\x");
          AppendHexByte(static_cast<std::uint8_t>(c), out);
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

void AppendData(const SettingsValue& value, std::string* out) {
  if (value.type == kRegString) {
    // A zero byte inside string data is written as \x00, which ReadQuoted turns back into a zero,
    // so the raw text never contains the NUL that ParseSettingsText rejects.
    AppendQuoted(std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()),
                 out);
  } else if (value.type == kRegDword) {
    // The store only ever keeps 4-byte DWORDs (SetValue refuses others).
    std::uint32_t number = 0;
    std::memcpy(&number, value.data.data(), sizeof number);
    out->append("dword:");
    // Eight digits, most significant first: 1 becomes 00000001, the fixed width ParseData demands.
    for (int shift = 28; shift >= 0; shift -= 4) out->push_back(kHexDigits[(number >> shift) & 0xf]);
  } else {
    char type_digits[8];
    // The type is written in lowercase hex without leading zeros: 3 becomes "3" and 0xb becomes
    // "b". A 32-bit value needs at most eight digits, so the buffer is large enough.
    const auto end = std::to_chars(std::begin(type_digits), std::end(type_digits), value.type, 16).ptr;
    out->append("hex(").append(type_digits, end).append("):");
    for (std::size_t i = 0; i < value.data.size(); ++i) {
      if (i != 0) out->push_back(',');
      AppendHexByte(value.data[i], out);
    }
  }
}

// ---- Files ---------------------------------------------------------------

// Owns a file descriptor; Close() reports what a silent close would hide.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) SystemCalls().close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }

  ErrorCode Close() {
    // The descriptor is taken out first, so the destructor never closes it a second time, even
    // when close fails.
    const int fd = std::exchange(fd_, -1);
    return SystemCalls().close(fd) == 0 ? kErrorSuccess : ErrorFromErrno(errno);
  }

 private:
  int fd_;
};

ErrorCode ReadFileText(const std::string& path, std::string* text) {
  FileDescriptor file(SystemCalls().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (file.Get() < 0) return ErrorFromErrno(errno);
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ErrorFromErrno(errno);
    if (got == 0) return kErrorSuccess;
    text->append(buffer, static_cast<std::size_t>(got));
    // The size is checked after each chunk, so reading stops once the text passes the limit, at
    // most one buffer beyond it.
    if (text->size() > kMaxValuesFileBytes) return kErrorBadDatabase;
  }
}

ErrorCode WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const long written = SystemCalls().write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return ErrorFromErrno(errno);
    // No progress would loop for ever; a full device is the usual cause.
    if (written == 0 || static_cast<std::size_t>(written) > text.size()) return kErrorGenFailure;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return kErrorSuccess;
}

// The new values file while it is written: a temporary file beside the old
// one, removed again unless Commit() renamed it into place.
class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    // This removes the temporary file when Write or Commit failed or was never reached, so no
    // partial file is left beside the values file.
    if (!path_.empty() && !committed_) ::unlink(path_.c_str());
  }

  ErrorCode Create(const std::string& folder) {
    // The counter is shared by every PendingFile in the process and is atomic, so threads writing
    // at the same time get different names.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
      const std::string path = folder + '/' + kValuesFileName + ".tmp." + std::to_string(::getpid()) +
                               '.' + std::to_string(counter++);
      // O_EXCL never opens an existing file, so a name already in use fails with EEXIST instead of
      // being overwritten.
      const int fd = SystemCalls().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        path_ = path;
        fd_ = fd;
        return kErrorSuccess;
      }
      if (errno != EEXIST) return ErrorFromErrno(errno);  // a left-over name is retried
    }
    return kErrorGenFailure;
  }

  // Writes the whole text and makes it durable before anyone can see it.
  ErrorCode Write(std::string_view text) {
    // The descriptor moves from Create into a FileDescriptor, so it is closed on every return
    // path; Write therefore has to follow a successful Create.
    FileDescriptor file(std::exchange(fd_, -1));
    if (const ErrorCode result = WriteAll(file.Get(), text)) return result;
    // The data is synced before close and before the rename, so the file that Commit puts in place
    // already has its contents on disk rather than an empty or partial file.
    if (SystemCalls().fsync(file.Get()) != 0) return ErrorFromErrno(errno);
    return file.Close();
  }

  ErrorCode Commit(const std::string& target) {
    // rename replaces the old values file in one step, so readers see either the whole old text or
    // the whole new text.
    if (SystemCalls().rename(path_.c_str(), target.c_str()) != 0) return ErrorFromErrno(errno);
    committed_ = true;
    return kErrorSuccess;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Makes a rename in `folder` survive a crash. Best effort: once the rename
// is done, either the old or the new file is whole, whatever happens here.
void SyncFolder(const std::string& folder) {
  FileDescriptor dir(SystemCalls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (dir.Get() >= 0) SystemCalls().fsync(dir.Get());
}

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// This is a linear search that returns the first match; ParseSettingsText keeps names unique, so a
// parsed file has at most one match.
const SettingsValue* FindValue(const SettingsValues& values, std::string_view name) {
  for (const SettingsValue& value : values) {
    if (NamesEqual(value.name, name)) return &value;
  }
  return nullptr;
}

SettingsValue* FindValue(SettingsValues& values, std::string_view name) {
  return const_cast<SettingsValue*>(FindValue(std::as_const(values), name));
}

bool ParseSettingsText(std::string_view text, SettingsValues* values) {
  if (text.find('\0') != std::string_view::npos) return false;  // binary, not ours
  SettingsValues parsed;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;  // a last line without '\n': truncated
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // Empty lines and ';' comments, the header included, produce no value.
    if (line.empty() || line.front() == ';') continue;
    SettingsValue value;
    // A name already seen in another case, such as "Path" after "path", rejects the whole file
    // rather than just that line.
    if (!ParseLine(line, &value) || FindValue(parsed, value.name) != nullptr) return false;
    parsed.push_back(std::move(value));
  }
  *values = std::move(parsed);
  return true;
}

std::string FormatSettingsText(const SettingsValues& values) {
  std::string text = kHeader;
  for (const SettingsValue& value : values) {
    if (value.name.empty()) {
      text.push_back('@');
    } else {
      AppendQuoted(value.name, &text);
    }
    text.push_back('=');
    AppendData(value, &text);
    text.push_back('\n');
  }
  return text;
}

ErrorCode ReadSettingsFile(const std::string& folder, SettingsValues* values) {
  std::string text;
  const ErrorCode result = ReadFileText(folder + '/' + kValuesFileName, &text);
  // ENOENT and ENOTDIR both map to this code, so a missing folder also reads as having no values.
  if (result == kErrorFileNotFound) {  // a key that never had values
    values->clear();
    return kErrorSuccess;
  }
  if (result != kErrorSuccess) return result;
  // A malformed text and a file over the size limit both end as kErrorBadDatabase.
  return ParseSettingsText(text, values) ? kErrorSuccess : kErrorBadDatabase;
}

ErrorCode WriteSettingsFile(const std::string& folder, const SettingsValues& values) {
  PendingFile pending;
  // Each step returns on failure; PendingFile's destructor then removes the temporary file, and
  // the old values file stays as it was.
  if (const ErrorCode result = pending.Create(folder)) return result;
  if (const ErrorCode result = pending.Write(FormatSettingsText(values))) return result;
  if (const ErrorCode result = pending.Commit(folder + '/' + kValuesFileName)) return result;
  SyncFolder(folder);
  return kErrorSuccess;
}

ErrorCode ErrorFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return kErrorAccessDenied;
    case ENOENT:
    case ENOTDIR: return kErrorFileNotFound;
    case ENOMEM: return kErrorNotEnoughMemory;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    default: return kErrorGenFailure;
  }
}

}  // namespace platform
