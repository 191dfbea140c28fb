// Keys as folders, found by walking a backslash path from the hive folder.
#include "platform/settings_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/posix/settings_file.h"
#include "platform/system_calls.h"

namespace platform {

struct SettingsKey::Impl {
  std::string folder;  // where the key lives on disk
  std::string path;    // its path in the hive, in the case it was created with
};

namespace {

// Registry key names are limited to 255 characters; folder names to 255 bytes.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr unsigned kFolderMode = 0755;

// Serialises read-modify-write of values files within the process, so two
// threads setting different values of one key both keep their change.
std::mutex& ValuesFileMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// $HOME, else the password database (services often run without HOME).
std::string HomeFolder() {
  std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    home = found->pw_dir;
  }
  return home;
}

// Empty when the user's folder cannot be determined.
std::string HiveFolder(Hive hive) {
  const std::string registry_dir = EnvironmentValue("LORVANE_REGISTRY_DIR");
  if (!registry_dir.empty()) {
    return registry_dir + (hive == Hive::kCurrentUser ? "/HKEY_CURRENT_USER" : "/HKEY_LOCAL_MACHINE");
  }
  if (hive == Hive::kLocalMachine) return "/etc/lorvane/registry";
  const std::string config_home = EnvironmentValue("XDG_CONFIG_HOME");
  if (!config_home.empty() && config_home.front() == '/') return config_home + "/lorvane/registry";
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + "/.config/lorvane/registry";
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A name that cannot step out of its parent folder nor clash with the
// values file.
bool IsValidKeyName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxKeyNameLength && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos &&
         !NamesEqual(name, kValuesFileName);
}

// "Software\KESTRUNE\Lorvane" -> its names; one leading and one trailing
// backslash are tolerated, "" is the hive's root key.
bool SplitKeyPath(std::string_view path, std::vector<std::string>* names) {
  if (path.starts_with('\\')) path.remove_prefix(1);
  if (path.ends_with('\\')) path.remove_suffix(1);
  if (path.empty()) return true;
  for (;;) {
    const std::size_t end = path.find('\\');
    const std::string_view name = path.substr(0, end);
    if (!IsValidKeyName(name)) return false;
    names->emplace_back(name);
    if (end == std::string_view::npos) return true;
    path.remove_prefix(end + 1);
  }
}

// Key order: ASCII case-insensitive, ties (names differing only in case,
// made outside the store) broken by bytes so the order is always the same.
bool NameLess(const std::string& a, const std::string& b) {
  const auto lower = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const auto char_less = [&](char x, char y) {
    return static_cast<unsigned char>(lower(x)) < static_cast<unsigned char>(lower(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), char_less)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), char_less)) return false;
  return a < b;
}

// The subfolders of `folder` in key order; files (the values file, temporary
// files, anything else) are not keys.
ErrorCode ListSubkeys(const std::string& folder, std::vector<std::string>* names) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    std::error_code type_error;  // an entry that vanished meanwhile is simply not listed
    if (it->is_directory(type_error)) names->push_back(it->path().filename().string());
  }
  if (error) return ErrorFromErrno(error.value());
  std::sort(names->begin(), names->end(), NameLess);
  return kErrorSuccess;
}

// The existing subfolder of `parent` that matches `name` ignoring case: the
// exact name if present, else the first in key order.
ErrorCode FindSubkey(const std::string& parent, const std::string& name, std::string* stored_name) {
  if (IsFolder(parent + '/' + name)) {
    *stored_name = name;
    return kErrorSuccess;
  }
  std::vector<std::string> names;
  if (const ErrorCode result = ListSubkeys(parent, &names)) return result;
  const auto match = std::find_if(names.begin(), names.end(),
                                  [&](const std::string& candidate) { return NamesEqual(candidate, name); });
  if (match == names.end()) return kErrorFileNotFound;
  *stored_name = *match;
  return kErrorSuccess;
}

ErrorCode MakeSubkey(const std::string& parent, const std::string& name, std::string* stored_name) {
  if (SystemCalls().mkdir((parent + '/' + name).c_str(), kFolderMode) == 0) {
    *stored_name = name;
    return kErrorSuccess;
  }
  const int error = errno;
  if (error != EEXIST) return ErrorFromErrno(error);
  // Made by someone else meanwhile (perhaps in another case), or a file
  // that is not a key holds the name.
  const ErrorCode result = FindSubkey(parent, name, stored_name);
  return result == kErrorFileNotFound ? kErrorGenFailure : result;
}

// mkdir -p for the hive folder itself.
ErrorCode MakeFolderPath(const std::string& folder) {
  if (IsFolder(folder)) return kErrorSuccess;
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string prefix = folder.substr(0, slash);
    if (SystemCalls().mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      return ErrorFromErrno(errno);
    }
    if (slash == std::string::npos) break;
  }
  return IsFolder(folder) ? kErrorSuccess : kErrorGenFailure;
}

// Finds (and with `create` makes) the key `path` of `hive`.
ErrorCode ResolveKey(Hive hive, const std::string& path, bool create, SettingsKey::Impl* key) {
  std::vector<std::string> names;
  if (!SplitKeyPath(path, &names)) return kErrorInvalidParameter;
  key->folder = HiveFolder(hive);
  if (key->folder.empty()) return kErrorFileNotFound;
  if (create) {
    if (const ErrorCode result = MakeFolderPath(key->folder)) return result;
  } else if (!IsFolder(key->folder)) {
    return kErrorFileNotFound;
  }
  for (const std::string& name : names) {
    std::string stored_name;
    ErrorCode result = FindSubkey(key->folder, name, &stored_name);
    if (result == kErrorFileNotFound && create) result = MakeSubkey(key->folder, name, &stored_name);
    if (result != kErrorSuccess) return result;
    key->folder += '/' + stored_name;
    if (!key->path.empty()) key->path += '\\';
    key->path += stored_name;
  }
  return kErrorSuccess;
}

// Reads the key's values, lets `change` edit them and writes them back; a
// malformed or unreadable file is never overwritten.
ErrorCode UpdateValues(const std::string& folder, const std::function<ErrorCode(SettingsValues&)>& change) {
  std::lock_guard lock(ValuesFileMutex());
  SettingsValues values;
  if (const ErrorCode result = ReadSettingsFile(folder, &values)) return result;
  if (const ErrorCode result = change(values)) return result;
  return WriteSettingsFile(folder, values);
}

// The copy-out rules of QueryValue for one found value.
ErrorCode CopyValueData(const SettingsValue& value, void* data, std::uint32_t* size) {
  const bool add_terminator = value.type == kRegString;  // stored without its zero
  const std::size_t needed = value.data.size() + (add_terminator ? 1 : 0);
  if (needed > std::numeric_limits<std::uint32_t>::max()) return kErrorGenFailure;
  if (size == nullptr) return kErrorSuccess;
  const std::uint32_t room = *size;
  *size = static_cast<std::uint32_t>(needed);
  if (data == nullptr) return kErrorSuccess;
  if (room < needed) return kErrorMoreData;
  if (!value.data.empty()) std::memcpy(data, value.data.data(), value.data.size());
  if (add_terminator) static_cast<std::uint8_t*>(data)[value.data.size()] = 0;
  return kErrorSuccess;
}

}  // namespace

// ---- SettingsKey -----------------------------------------------------------

SettingsKey::SettingsKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SettingsKey::~SettingsKey() = default;

const std::string& SettingsKey::Path() const { return impl_->path; }

ErrorCode SettingsKey::QueryValue(const std::string& name, std::uint32_t* type, void* data,
                                  std::uint32_t* size) const {
  if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
  SettingsValues values;
  if (const ErrorCode result = ReadSettingsFile(impl_->folder, &values)) return result;
  const SettingsValue* value = FindValue(values, name);
  if (value == nullptr) return kErrorFileNotFound;
  if (type != nullptr) *type = value->type;
  return CopyValueData(*value, data, size);
}

ErrorCode SettingsKey::SetValue(const std::string& name, std::uint32_t type, const void* data,
                                std::uint32_t size) {
  if (data == nullptr && size != 0) return kErrorInvalidParameter;
  if (type == kRegDword && size != sizeof(std::uint32_t)) return kErrorInvalidParameter;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> stored(bytes, bytes + size);
  if (type == kRegString && !stored.empty() && stored.back() == 0) stored.pop_back();  // added back on read

  return UpdateValues(impl_->folder, [&](SettingsValues& values) {
    if (SettingsValue* existing = FindValue(values, name)) {  // keeps the name's first case
      existing->type = type;
      existing->data = std::move(stored);
    } else {
      values.push_back(SettingsValue{name, type, std::move(stored)});
    }
    return kErrorSuccess;
  });
}

ErrorCode SettingsKey::SetString(const std::string& name, const std::string& value) {
  if (value.size() >= std::numeric_limits<std::uint32_t>::max()) return kErrorInvalidParameter;
  return SetValue(name, kRegString, value.c_str(), static_cast<std::uint32_t>(value.size() + 1));
}

ErrorCode SettingsKey::SetDword(const std::string& name, std::uint32_t value) {
  return SetValue(name, kRegDword, &value, sizeof value);
}

ErrorCode SettingsKey::DeleteValue(const std::string& name) {
  return UpdateValues(impl_->folder, [&](SettingsValues& values) {
    const auto match = std::find_if(values.begin(), values.end(),
                                    [&](const SettingsValue& value) { return NamesEqual(value.name, name); });
    if (match == values.end()) return kErrorFileNotFound;
    values.erase(match);
    return kErrorSuccess;
  });
}

ErrorCode SettingsKey::EnumSubkey(std::uint32_t index, std::string* name) const {
  if (name == nullptr) return kErrorInvalidParameter;
  std::vector<std::string> names;
  if (const ErrorCode result = ListSubkeys(impl_->folder, &names)) return result;
  if (index >= names.size()) return kErrorNoMoreItems;
  *name = names[index];
  return kErrorSuccess;
}

// ---- SettingsStore ---------------------------------------------------------

ErrorCode SettingsStore::OpenKey(Hive hive, const std::string& path, std::unique_ptr<SettingsKey>* out) {
  if (out == nullptr) return kErrorInvalidParameter;
  auto impl = std::make_unique<SettingsKey::Impl>();
  if (const ErrorCode result = ResolveKey(hive, path, /*create=*/false, impl.get())) return result;
  out->reset(new SettingsKey(std::move(impl)));
  return kErrorSuccess;
}

ErrorCode SettingsStore::CreateKey(Hive hive, const std::string& path, std::unique_ptr<SettingsKey>* out) {
  if (out == nullptr) return kErrorInvalidParameter;
  auto impl = std::make_unique<SettingsKey::Impl>();
  if (const ErrorCode result = ResolveKey(hive, path, /*create=*/true, impl.get())) return result;
  out->reset(new SettingsKey(std::move(impl)));
  return kErrorSuccess;
}

}  // namespace platform
