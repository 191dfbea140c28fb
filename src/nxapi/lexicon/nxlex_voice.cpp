// Attaching lexicon rules to a voice handle: a lexicon handle, a file path
// or a buffer of rules, one at a time.
#include <cstring>
#include <filesystem>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "lexicon/nxlex.h"
#include "lexicon/nxlex_registry.h"
#include "lexicon/nxlex_rewrite.h"
#include "nxapi/nxapi.h"
#include "platform/paths.h"

namespace {

// Logs the message at error level, records the code as the handle's last error, and returns what
// nxapi_set_error gives back.
int Fail(VOICE_INFO* voice, int code, const char* message) {
  NXLOG_E("%s", message);
  return nxapi_set_error(&voice->errorInfo, code);
}

// Leaves pLexiconCopy null in every case, so it may be called when no copy is attached.
void FreeCopy(VOICE_INFO* voice) {
  auto* copy = static_cast<NXLEX_COPY*>(voice->pLexiconCopy);
  if (copy != nullptr) {
    copy->nState = NXAPI_LEXICON_STATE_RELEASED;
    nx_free(copy->pszPath);
    nx_free(copy);
  }
  voice->pLexiconCopy = nullptr;
}

// The file name's extension, from its last dot, must begin with ".lex".
bool HasLexiconExtension(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '/' || *at == '\\') name = at + 1;
  }
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  const char* wanted = ".lex";
  // The loop stops at the terminator, so a short extension such as ".le" fails without reading
  // past it.
  for (int i = 0; i < 4; ++i) {
    if (dot[i] == '\0' || nx_ascii_lower(dot[i]) != wanted[i]) return false;
  }
  return true;
}

bool IsLexiconFile(const char* path) {
  // The error_code overload keeps std::filesystem from throwing; a failed check just counts as not
  // a regular file.
  std::error_code error;
  return platform::PathIsWritable(path) && std::filesystem::is_regular_file(path, error) &&
         HasLexiconExtension(path);
}

int SetFromFile(VOICE_INFO* voice, const char* path) {
  NXLOG_T("%s ", "SetLexiconFromFile");
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  if (path == nullptr) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  // Refuses to replace an installed path. NXAPI_LoadLexiconFromFile and SetHandle unload first,
  // while SetLexiconFromFile alone reports the slot busy.
  if (voice->pszLexiconPath != nullptr) {
    return Fail(voice, NX_LOAD_USERDICT_ERROR_INDEX_BUSY, "lexicon file is already set");
  }
  if (!IsLexiconFile(path)) {
    NXLOG_E("not a usable lexicon file: %s", path);
    return nxapi_set_error(&voice->errorInfo, NX_LOAD_USERDICT_ERROR_LOAD_FAIL);
  }
  voice->pszLexiconPath = nx_strdup(path);
  if (voice->pszLexiconPath == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR, "memory alloc error");
  return 0;
}

int SetHandle(VOICE_INFO* voice, LEXICON_INFO* lexicon) {
  NXLOG_T("%s", "NXAPI_SetLexiconHandle");
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  // Whatever was attached is dropped first, so a null lexicon simply detaches and returns 0.
  NXAPI_UnloadLexicon(voice);
  if (lexicon == nullptr) return 0;
  char path[NXAPI_LEXICON_PATH_SIZE];
  std::uint64_t serial = 0;
  // The registry gives the file path and the serial it has now; GetHandle later compares that
  // serial to see whether the handle was released.
  if (!nxlex_registry_copy_path(lexicon, path, sizeof path, &serial)) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  }
  auto* copy = static_cast<NXLEX_COPY*>(nx_calloc(1, sizeof(NXLEX_COPY)));
  char* path_copy = nx_strdup(path);
  // Both allocations are checked together so that one failing frees the other.
  if (copy == nullptr || path_copy == nullptr) {
    nx_free(copy);
    nx_free(path_copy);
    return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR, "userDictHandle can't get memory allocation !!!");
  }
  *copy = NXLEX_COPY{NXAPI_LEXICON_STATE_VALID, path_copy, serial};
  voice->pLexicon = lexicon;
  voice->pLexiconCopy = copy;
  // Installs the file through the same checks as a direct file load, using the copy's path; a
  // non-negative result becomes 0.
  const int installed = SetFromFile(voice, copy->pszPath);
  return installed < 0 ? installed : 0;
}

LEXICON_INFO* GetHandle(VOICE_INFO* voice) {
  NXLOG_T("%s", "NXAPI_GetLexiconHandle");
  if (voice == nullptr) {
    NXAPI_INVALID_HANDLE();
    return nullptr;
  }
  auto* lexicon = static_cast<LEXICON_INFO*>(voice->pLexicon);
  if (lexicon == nullptr) return nullptr;
  const auto* copy = static_cast<const NXLEX_COPY*>(voice->pLexiconCopy);
  // The owner may have released the handle since; the voice keeps using
  // the file it installed, but lets go of the handle.
  if (copy != nullptr && nxlex_registry_serial(lexicon) == copy->nSerial) return lexicon;
  FreeCopy(voice);
  voice->pLexicon = nullptr;
  return nullptr;
}

int LoadFromBuffer(VOICE_INFO* voice, const char* text, int size) {
  NXLOG_T("%s", "NXAPI_LoadLexiconFromBuffer");
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  // Unloads before checking the arguments, so an invalid call still leaves the handle without a
  // lexicon.
  NXAPI_UnloadLexicon(voice);
  if (text == nullptr || size < 1) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  // Never read past the size the caller gave: the text need not end there.
  const std::size_t length = strnlen(text, static_cast<std::size_t>(size));
  if (length == static_cast<std::size_t>(size)) {
    NXLOG_I("%s : Same Size : Input Size(%d), BufferLength(%d)", "NXAPI_LoadLexiconFromBuffer", size,
            static_cast<int>(length));
  } else {
    NXLOG_E("%s : Diff Size : Input Size(%d), BufferLength(%d)", "NXAPI_LoadLexiconFromBuffer", size,
            static_cast<int>(length));
  }
  auto* copy = static_cast<char*>(nx_malloc(length + 1));
  if (copy == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR, "memory alloc error");
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  voice->pLexiconText = copy;
  // The stored text is always terminated, and its size excludes the terminator.
  voice->nLexiconTextSize = static_cast<int>(length);
  return 0;
}

// Everything but the rewrite record: that belongs to the last request,
// whose words may still be on their way to the caller, and goes with the
// next request or the handle.
void UnloadRules(VOICE_INFO* voice) {
  // Each pointer is reset after freeing, so SetFromFile's busy check and GetHandle see nothing
  // attached.
  nx_free(voice->pszLexiconPath);
  voice->pszLexiconPath = nullptr;
  nx_free(voice->pLexiconText);
  voice->pLexiconText = nullptr;
  voice->nLexiconTextSize = 0;
  FreeCopy(voice);
  voice->pLexicon = nullptr;
}

}  // namespace

void nxlex_free_voice(VOICE_INFO* voice) {
  UnloadRules(voice);
  // The rewrite record is freed only here, together with the rules.
  nxlex_rewrite_free(static_cast<NXLEX_REWRITE*>(voice->pLexiconRewrite));
  voice->pLexiconRewrite = nullptr;
}

int SetLexiconFromFile(VOICE_INFO* voice, const char* path) {
  // Each public entry point runs its work inside NxapiGuard, given NXAPI_MEMORY_ALLOC_ERROR, or
  // null for the handle getter.
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return SetFromFile(voice, path); });
}

int NXAPI_SetLexiconHandle(VOICE_INFO* voice, LEXICON_INFO* lexicon) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return SetHandle(voice, lexicon); });
}

LEXICON_INFO* NXAPI_GetLexiconHandle(VOICE_INFO* voice) {
  return NxapiGuard<LEXICON_INFO*>(nullptr, [&] { return GetHandle(voice); });
}

int NXAPI_LoadLexiconFromFile(VOICE_INFO* voice, const char* path) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s", "NXAPI_LoadLexiconFromFile");
    if (voice == nullptr) return NXAPI_INVALID_HANDLE();
    // The path is checked before unloading, so a null path leaves the current lexicon in place,
    // unlike LoadFromBuffer.
    if (path == nullptr) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
    NXAPI_UnloadLexicon(voice);
    return SetFromFile(voice, path);
  });
}

int NXAPI_LoadLexiconFromBuffer(VOICE_INFO* voice, const char* text, int size) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] { return LoadFromBuffer(voice, text, size); });
}

int NXAPI_UnloadLexicon(VOICE_INFO* voice) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s", "NXAPI_UnloadLexicon");
    if (voice == nullptr) return NXAPI_INVALID_HANDLE();
    UnloadRules(voice);
    return 0;
  });
}
