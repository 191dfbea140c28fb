/*
 * Windows paths, with each folder returned as UTF-8 and an empty string when the system call
 * fails.
 */
#include "platform/paths.h"

#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include "platform/win32/text.h"

namespace platform {

const char kPathSeparator = '\\';
const char kLibrarySuffix[] = ".dll";

namespace {

std::string WithTrailingSeparator(std::string folder) {
  // Either slash already counts as a trailing separator.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += kPathSeparator;
  return folder;
}

}  // namespace

// GetTempPathW reads TMP, then TEMP, then USERPROFILE, then the system folder.
std::string TempDir() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  // When the buffer is too small, the call returns the size it needs, so any result above MAX_PATH
  // + 1 means the path did not fit.
  if (length == 0 || length > MAX_PATH + 1) return {};
  return WithTrailingSeparator(win32::Narrow(std::wstring_view(buffer, length)));
}

std::string DocumentsDir() {
  wchar_t* folder = nullptr;
  std::string documents;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &folder))) {
    documents = WithTrailingSeparator(win32::Narrow(folder));
  }
  ::CoTaskMemFree(folder);
  return documents;
}

std::string CurrentDirectory() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring folder(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, folder.data());
  // The first call counts the terminating null and the second does not, so a length of at least
  // `needed` means the directory grew between the two calls.
  if (length == 0 || length >= needed) return {};
  folder.resize(length);
  return win32::Narrow(folder);
}

bool PathExists(const std::string& path) {
  return !path.empty() && ::GetFileAttributesW(win32::WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Folders carry no write permission that the attributes would show; the
// access check asks the file system.
bool PathIsWritable(const std::string& path) {
  // Mode 2 asks for write access only.
  return !path.empty() && ::_waccess(win32::WidePath(path).c_str(), 2) == 0;
}

}  // namespace platform
