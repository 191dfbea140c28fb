// The settings store on the system registry. Key paths are checked by the
// same rules as on other systems, so a path means the same everywhere; the
// values keep the interface's rules (strings always read back with their
// terminating zero, a short buffer gets nothing), whatever the registry
// itself would do.
#include "platform/settings_store.h"

#include <windows.h>

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/system_calls.h"

namespace platform {

struct SettingsKey::Impl {
  HKEY key = nullptr;
  std::string path;  // its path in the hive, in the case it was created with

  ~Impl() {
    if (key != nullptr) ::RegCloseKey(key);
  }
};

namespace {

constexpr std::size_t kMaxKeyNameLength = 255;
// Room for a key name of 255 characters in a multi-byte code page.
constexpr DWORD kNameBufferBytes = 2 * kMaxKeyNameLength + 2;
constexpr REGSAM kReadWrite = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

HKEY HiveKey(Hive hive) { return hive == Hive::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// Names that would mean a different key on another system ("." and "..",
// a '/') are refused here too.
bool IsValidKeyName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxKeyNameLength && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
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

// The name of `parent`'s subkey `name` as it was created.
std::string StoredName(HKEY parent, const std::string& name) {
  char found[kNameBufferBytes];
  for (DWORD index = 0;; ++index) {
    DWORD length = sizeof found;
    if (::RegEnumKeyExA(parent, index, found, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      return name;
    }
    if (::_stricmp(found, name.c_str()) == 0) return std::string(found, length);
  }
}

// Opens one level down, for writing where that is allowed, else for reading
// (a user may read the machine hive and not write it; writes then say so).
LSTATUS OpenChild(HKEY parent, const char* name, bool create, HKEY* child) {
  if (create) {
    return ::RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite, nullptr, child, nullptr);
  }
  LSTATUS result = ::RegOpenKeyExA(parent, name, 0, kReadWrite, child);
  if (result == ERROR_ACCESS_DENIED) result = ::RegOpenKeyExA(parent, name, 0, KEY_READ, child);
  return result;
}

// Walks the path one key at a time, so each name's stored case is known.
ErrorCode ResolveKey(Hive hive, const std::string& path, bool create, SettingsKey::Impl* key) {
  std::vector<std::string> names;
  if (!SplitKeyPath(path, &names)) return kErrorInvalidParameter;
  if (const LSTATUS result = OpenChild(HiveKey(hive), nullptr, false, &key->key); result != ERROR_SUCCESS) {
    return static_cast<ErrorCode>(result);
  }
  for (const std::string& name : names) {
    HKEY child = nullptr;
    if (const LSTATUS result = OpenChild(key->key, name.c_str(), create, &child); result != ERROR_SUCCESS) {
      return static_cast<ErrorCode>(result);
    }
    if (!key->path.empty()) key->path += '\\';
    key->path += StoredName(key->key, name);
    ::RegCloseKey(key->key);
    key->key = child;
  }
  return kErrorSuccess;
}

// The whole value, however large; the registry may grow it between calls.
LSTATUS ReadValue(HKEY key, const std::string& name, DWORD* type, std::vector<std::uint8_t>* data) {
  DWORD size = 0;
  LSTATUS result = ::RegQueryValueExA(key, name.c_str(), nullptr, type, nullptr, &size);
  while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
    data->resize(size + 1);  // never zero bytes, so the call always has a buffer
    size = static_cast<DWORD>(data->size());
    result = ::RegQueryValueExA(key, name.c_str(), nullptr, type, data->data(), &size);
    if (result == ERROR_SUCCESS) {
      data->resize(size);
      return result;
    }
  }
  return result;
}

// The copy-out rules of QueryValue for one value read in full.
ErrorCode CopyValueData(const std::vector<std::uint8_t>& value, void* data, std::uint32_t* size) {
  if (value.size() > std::numeric_limits<std::uint32_t>::max()) return kErrorGenFailure;
  if (size == nullptr) return kErrorSuccess;
  const std::uint32_t room = *size;
  *size = static_cast<std::uint32_t>(value.size());
  if (data == nullptr) return kErrorSuccess;
  if (room < value.size()) return kErrorMoreData;
  if (!value.empty()) std::memcpy(data, value.data(), value.size());
  return kErrorSuccess;
}

}  // namespace

// ---- SettingsKey -----------------------------------------------------------

SettingsKey::SettingsKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SettingsKey::~SettingsKey() = default;

const std::string& SettingsKey::Path() const { return impl_->path; }

ErrorCode SettingsKey::QueryValue(const std::string& name, std::uint32_t* type, void* data, std::uint32_t* size) const {
  if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
  DWORD stored_type = 0;
  std::vector<std::uint8_t> value;
  if (const LSTATUS result = ReadValue(impl_->key, name, &stored_type, &value); result != ERROR_SUCCESS) {
    return static_cast<ErrorCode>(result);
  }
  // Strings read back with their zero even when written without one.
  if (stored_type == kRegString && (value.empty() || value.back() != 0)) value.push_back(0);
  if (type != nullptr) *type = stored_type;
  return CopyValueData(value, data, size);
}

ErrorCode SettingsKey::SetValue(const std::string& name, std::uint32_t type, const void* data, std::uint32_t size) {
  if (data == nullptr && size != 0) return kErrorInvalidParameter;
  if (type == kRegDword && size != sizeof(std::uint32_t)) return kErrorInvalidParameter;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> stored(bytes, bytes + size);
  if (type == kRegString && (stored.empty() || stored.back() != 0)) stored.push_back(0);
  if (stored.size() > std::numeric_limits<std::uint32_t>::max()) return kErrorInvalidParameter;
  return static_cast<ErrorCode>(SystemCalls().reg_set_value(impl_->key, name.c_str(), type, stored.data(),
                                                            static_cast<std::uint32_t>(stored.size())));
}

ErrorCode SettingsKey::SetString(const std::string& name, const std::string& value) {
  if (value.size() >= std::numeric_limits<std::uint32_t>::max()) return kErrorInvalidParameter;
  return SetValue(name, kRegString, value.c_str(), static_cast<std::uint32_t>(value.size() + 1));
}

ErrorCode SettingsKey::SetDword(const std::string& name, std::uint32_t value) {
  return SetValue(name, kRegDword, &value, sizeof value);
}

ErrorCode SettingsKey::DeleteValue(const std::string& name) {
  return static_cast<ErrorCode>(SystemCalls().reg_delete_value(impl_->key, name.c_str()));
}

ErrorCode SettingsKey::EnumSubkey(std::uint32_t index, std::string* name) const {
  if (name == nullptr) return kErrorInvalidParameter;
  char found[kNameBufferBytes];
  DWORD length = sizeof found;
  const LSTATUS result = ::RegEnumKeyExA(impl_->key, index, found, &length, nullptr, nullptr, nullptr, nullptr);
  if (result != ERROR_SUCCESS) return static_cast<ErrorCode>(result);
  name->assign(found, length);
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
