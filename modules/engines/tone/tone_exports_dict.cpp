// User dictionaries and configurations, and the checks of dictionary
// entries. The check calls answer 1 (acceptable), 0 (refused) or
// TONE_ERR_ARGUMENT for a null text: a source must be 1 to
// TONE_USERDICT_MAX_SOURCE bytes; a normalized target 1 to
// TONE_USERDICT_MAX_TARGET bytes without "<" or ">"; a phonetic target 1 to
// TONE_USERDICT_MAX_TARGET bytes of ASCII letters, "|" and blanks.
#include <cstdio>
#include <cstring>

#include "tone_engine.h"
#include "tone_exports.h"
#include "tone_scan.h"
#include "tone_userdict.h"
#include "tone_voice.h"

namespace {

// The name of the default dictionary file. It is both the relative name and the last part of the
// absolute one.
constexpr char kUserDictFile[] = "tone_user.csv";
// The ids GetUserDictLimit accepts: 0 asks for the slot count, 1 for the source limit and 2 for
// the target limit. Any other id answers TONE_ERR_UNSUPPORTED.
constexpr int kLimitSlots = 0;
constexpr int kLimitSource = 1;
constexpr int kLimitTarget = 2;

// Narrows the load and unload results to int16_t, the return type of the dictionary entry points.
int16_t DictResult(int result) { return static_cast<int16_t>(result); }

// Answers TONE_ERR_ARGUMENT for null, 1 when the length is from 1 to limit, and 0 otherwise, so an
// empty string gives 0. With a limit of 4, "abcd" gives 1 and "abcde" gives 0.
int CheckLength(const char* text, size_t limit) {
  if (text == nullptr) return TONE_ERR_ARGUMENT;
  const size_t length = std::strlen(text);
  return length >= 1 && length <= limit ? 1 : 0;
}

// A byte with the high bit set is neither a letter nor '|', so it is refused unless
// tone_scan_is_blank accepts it.
bool IsPhoneticByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '|' || tone_scan_is_blank(static_cast<unsigned char>(c));
}

}  // namespace

// Dictionaries and configurations share tone_userdict_load and differ only in the table id. The
// plain load passes no buffer (null, 0), while the _EXT one passes the caller's.
TONE_NX_EXPORT int16_t TONE_NX(LOAD_UserDict)(int dictIdx, const char* path) {
  return DictResult(tone_userdict_load(TONE_TABLE_DICTIONARY, dictIdx, path, nullptr, 0));
}

// UNLOAD and UNLOAD_EXT make the identical call, so either one frees a dictionary however it was
// loaded.
TONE_NX_EXPORT int16_t TONE_NX(UNLOAD_UserDict)(int dictIdx) {
  return DictResult(tone_userdict_unload(TONE_TABLE_DICTIONARY, dictIdx));
}

TONE_NX_EXPORT int16_t TONE_NX(LOAD_UserDict_EXT)(int dictIdx, const char* path, const void* buffer, int size) {
  return DictResult(tone_userdict_load(TONE_TABLE_DICTIONARY, dictIdx, path, buffer, size));
}

TONE_NX_EXPORT int16_t TONE_NX(UNLOAD_UserDict_EXT)(int dictIdx) {
  return DictResult(tone_userdict_unload(TONE_TABLE_DICTIONARY, dictIdx));
}

// The qw wrapper defines its own configuration stems, which take a handle.
#if !defined(TONE_QW_FAMILY)
TONE_NX_EXPORT int16_t TONE_NX(LOAD_UserConfig)(int configIdx, const char* path) {
  return DictResult(tone_userdict_load(TONE_TABLE_CONFIGURATION, configIdx, path, nullptr, 0));
}

TONE_NX_EXPORT int16_t TONE_NX(UNLOAD_UserConfig)(int configIdx) {
  return DictResult(tone_userdict_unload(TONE_TABLE_CONFIGURATION, configIdx));
}

TONE_NX_EXPORT int16_t TONE_NX(LOAD_UserConfig_EXT)(int configIdx, const char* path, const void* buffer, int size) {
  return DictResult(tone_userdict_load(TONE_TABLE_CONFIGURATION, configIdx, path, buffer, size));
}

TONE_NX_EXPORT int16_t TONE_NX(UNLOAD_UserConfig_EXT)(int configIdx) {
  return DictResult(tone_userdict_unload(TONE_TABLE_CONFIGURATION, configIdx));
}
#endif

TONE_NX_EXPORT int TONE_NX(GetUserDictLimit)(int limitId) {
  if (limitId == kLimitSlots) return TONE_USER_SLOTS;
  if (limitId == kLimitSource) return TONE_USERDICT_MAX_SOURCE;
  if (limitId == kLimitTarget) return TONE_USERDICT_MAX_TARGET;
  return TONE_ERR_UNSUPPORTED;
}

TONE_NX_EXPORT int TONE_NX(CheckUserDict_SourceLen)(const char* source) {
  return CheckLength(source, TONE_USERDICT_MAX_SOURCE);
}

TONE_NX_EXPORT int TONE_NX(CheckUserDict_TargetNorm)(const char* target) {
  // The length check runs first. Its 0 or TONE_ERR_ARGUMENT is returned before strpbrk could be
  // handed a null pointer.
  const int length = CheckLength(target, TONE_USERDICT_MAX_TARGET);
  if (length != 1) return length;
  return std::strpbrk(target, "<>") == nullptr ? 1 : 0;
}

TONE_NX_EXPORT int TONE_NX(CheckUserDict_TargetPhon)(const char* target) {
  const int length = CheckLength(target, TONE_USERDICT_MAX_TARGET);
  if (length != 1) return length;
  // Every byte must pass. "hh|eh" is accepted within the limit, while "ab1" gives 0 at the '1'.
  for (const char* c = target; *c != '\0'; ++c) {
    if (!IsPhoneticByte(*c)) return 0;
  }
  return 1;
}

// The default dictionary file, in the loaded voice's data root.
TONE_NX_EXPORT const char* TONE_NX(GetDefUserDictAbsoluteName)(void) {
  char root[1024];
  tone_voice_copy_data_root(root, sizeof root);
  // An empty root returns an empty string rather than a bare "/tone_user.csv".
  if (root[0] == '\0') return "";
  // thread_local keeps the returned pointer valid after the call; the same thread's next call
  // overwrites it. The size holds up to 1023 root bytes, the '/', the file name and the zero, so
  // snprintf never cuts the path.
  thread_local char path[sizeof root + sizeof kUserDictFile + 1];
  std::snprintf(path, sizeof path, "%s/%s", root, kUserDictFile);
  return path;
}

// A static string, valid for the life of the module.
TONE_NX_EXPORT const char* TONE_NX(GetDefUserDictRelativeName)(void) { return kUserDictFile; }
