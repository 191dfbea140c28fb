// The installed engine list: appending a voice and binding it to an engine
// slot, removing voices, building the list at initialization and releasing
// it at exit, and the exact lookups the engine loader uses.

#include "voices/nxengine_config.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi_process.h"
#include "platform/paths.h"
#include "voices/nxengine_config_sources.h"
#include "voices/nxengine_defaults.h"

// -------------------------------------------------------------------- list

namespace {

ENGINE_LIST_NODE* LastNode() {
  ENGINE_LIST_NODE* node = g_Process.pEngineListHead;
  while (node != nullptr && node->pNext != nullptr) node = node->pNext;
  return node;
}

ENGINE_LIST_NODE* NodeOf(const ENGINE_INFO* record) {
  for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
    if (node->pEngine == record) return node;
  }
  return nullptr;
}

bool SameText(const char* a, const char* b) {
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Shuts the record's slot down, unlinks the node and frees both. At exit the
// converter also lets go of the record's code page.
void DestroyNode(ENGINE_LIST_NODE* node, bool releaseCodePage) {
  ENGINE_INFO* record = node->pEngine;
  if (record->nEngineID >= 0) NXEngine_Exit(record->nEngineID);
  if (releaseCodePage && g_NXAPIDll.nxconv.bLinked && g_NXAPIDll.nxconv.exitcodepage != nullptr) {
    g_NXAPIDll.nxconv.exitcodepage(record->nCodePage);
  }
  if (node->pPrev != nullptr) node->pPrev->pNext = node->pNext;
  if (node->pNext != nullptr) node->pNext->pPrev = node->pPrev;
  if (g_Process.pEngineListHead == node) g_Process.pEngineListHead = node->pNext;
  nxengine_free_record(record);
  nx_free(node);
}

ENGINE_LIST_NODE* AppendNode(ENGINE_INFO* record) {
  auto* node = static_cast<ENGINE_LIST_NODE*>(nx_calloc(1, sizeof(ENGINE_LIST_NODE)));
  if (node == nullptr) return nullptr;
  node->pEngine = record;
  ENGINE_LIST_NODE* last = LastNode();
  record->nEngineID = last != nullptr ? static_cast<short>(last->pEngine->nEngineID + 1) : 0;
  node->pPrev = last;
  if (last != nullptr) {
    last->pNext = node;
  } else {
    g_Process.pEngineListHead = node;
  }
  return node;
}

// The slot's own view of the engine wins: its version and build date.
void TakeSlotFacts(ENGINE_INFO* record, int slot) {
  record->nEngineID = static_cast<short>(slot);
  const NX_ENGINE_SLOT& bound = g_Process.EngineSlots[slot];
  if (bound.szVersion[0] != '\0' && std::strcmp(record->szVersion, bound.szVersion) != 0) {
    nx_copy_text(record->szVersion, bound.szVersion);
  }
  if (bound.szBuildDate[0] != '\0' && std::strcmp(record->szBuildDate, bound.szBuildDate) != 0) {
    nx_copy_text(record->szBuildDate, bound.szBuildDate);
  }
}

// The converter needs the code-page library of the voice's text, which the
// voice ships in its "bin" folder under one of three names.
void PrepareCodePage(const ENGINE_INFO* record) {
  if (record->pszDataPath == nullptr || g_NXAPIDll.nxconv.initcodepage == nullptr) return;
  const char* root = record->pszDataPath;
  const char separator[] = {platform::kPathSeparator, '\0'};
  char bin[NXENGINE_PATH_SIZE];
  const int written =
      std::snprintf(bin, sizeof bin, "%s%sbin%s", root, nxengine_separator_after(root), separator);
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof bin) return;
  for (const char* stem : {"charset", "cp", "px_cp"}) {
    char library[NXENGINE_PATH_SIZE + 32];
    std::snprintf(library, sizeof library, "%s%s%d%s", bin, stem, record->nCodePage,
                  platform::kLibrarySuffix);
    if (!platform::PathExists(library)) continue;
    const int result = g_NXAPIDll.nxconv.initcodepage(g_Process.szWorkPath, bin, record->nCodePage,
                                                     g_fnLogCallback, g_nLogLevel);
    if (result != 0) NXLOG_W("nxconv_initcodepage (%d) [%s] : %d", record->nCodePage, bin, result);
    return;
  }
}

void RegisterWithModules(ENGINE_INFO* record) {
  if (!g_NXAPIDll.nxssml.bLinked) return;
  if (g_NXAPIDll.nxconv.bLinked) PrepareCodePage(record);
  if (g_NXAPIDll.nxssml.init_speaker != nullptr) {
    g_NXAPIDll.nxssml.init_speaker(record->nSpeakerID, record, record->szType, record->szLang,
                                   record->szVersion, record->pszDataPath, record->nEmphasis,
                                   record->nDBInfo);
  }
}

ENGINE_INFO* FindExact(const char* speaker, const char* type, const char* vendor) {
  for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
    if (SameText(node->pEngine->szSpeaker, speaker) && SameText(node->pEngine->szType, type) &&
        nxengine_same_family(node->pEngine->szVendor, vendor)) {
      return node->pEngine;
    }
  }
  return nullptr;
}

}  // namespace

int nxengine_bind_record(ENGINE_INFO* record) {
  // A new slot needs both paths; without them the loader could only refuse.
  if (IsEmpty(record->pszLibPath) || IsEmpty(record->pszDataPath)) {
    return NXENGINE_INVALID_PARAM_ERROR;
  }
  const int slot = NXEngine_Init(record, record->szType, record->pszLibPath, record->pszDataPath,
                                 nullptr);
  // Lookups rebind records that are bound already, to the slot they have,
  // while other threads read the id: only a slot that changed is written.
  if (slot >= 0 && record->nEngineID != slot) record->nEngineID = static_cast<short>(slot);
  return slot;
}

ENGINE_INFO* nxengine_add_record(ENGINE_INFO* record, int* result) {
  int ignored;
  int& outcome = result != nullptr ? *result : ignored;
  outcome = NXENGINE_INVALID_PARAM_ERROR;
  if (record == nullptr) return nullptr;
  NxapiLock lock(NXAPI_LOCK_ENGINE_LIST);
  // Two records of one voice would share a slot, and removing either one
  // would shut the other's engine down. A voice of the other family runs on
  // another library in a slot of its own and is no copy.
  if (FindExact(record->szSpeaker, record->szType, record->szVendor) != nullptr) {
    NXLOG_E("%s : voice (%s-%s) is already listed, the second one is skipped", "AddEngineToList",
            record->szSpeaker, record->szType);
    nxengine_free_record(record);
    outcome = NXAPI_INVALID_VALUE_ERROR;
    return nullptr;
  }
  if (record->nSamplingRate != 0) {
    record->nSamplingRate = nxengine_normalize_rate(record->nSamplingRate);
  } else {
    record->nSamplingRate = nxengine_rate_of_type(record->szType);
  }
  record->nEmphasis = -1;
  ENGINE_LIST_NODE* node = AppendNode(record);
  if (node == nullptr) {
    NXLOG_E("%s : no memory for the list node of (%s-%s)", "AddEngineToList", record->szSpeaker,
            record->szType);
    nxengine_free_record(record);
    outcome = NXENGINE_MALLOC_ERROR;
    return nullptr;
  }
  outcome = nxengine_bind_record(record);
  if (outcome < 0) {
    NXLOG_E("%s NXEngine_Init Failure : %d, %d, %s, %s, %s, %s, %s", "AddEngineToList", outcome,
            record->nSpeakerID, record->szSpeaker, record->szType, record->szVendor,
            record->pszLibPath != nullptr ? record->pszLibPath : "",
            record->pszDataPath != nullptr ? record->pszDataPath : "");
    // The provisional id is no slot of this record: nothing to shut down.
    record->nEngineID = -1;
    DestroyNode(node, false);
    return nullptr;
  }
  NXLOG_I("%s NXEngine_Init Success : %d, %d, %s, %s, %s, %s, %s", "AddEngineToList", outcome,
          record->nSpeakerID, record->szSpeaker, record->szType, record->szVendor,
          record->pszLibPath, record->pszDataPath);
  TakeSlotFacts(record, outcome);
  RegisterWithModules(record);
  return record;
}

ENGINE_INFO* AddEngineToList(ENGINE_INFO* record) { return nxengine_add_record(record, nullptr); }

void RemoveEngineInList(ENGINE_INFO* record, int all) {
  NxapiLock lock(NXAPI_LOCK_ENGINE_LIST);
  if (all == 1) NXLOG_I("%s : All Engines", "RemoveEngineInList");
  ENGINE_LIST_NODE* node = all == 1 ? g_Process.pEngineListHead : NodeOf(record);
  while (node != nullptr) {
    ENGINE_LIST_NODE* next = all == 1 ? node->pNext : nullptr;
    NXLOG_I("%s (%s, %s) (%d)", "RemoveEngineInList", node->pEngine->szSpeaker,
            node->pEngine->szType, node->pEngine->nEngineID);
    DestroyNode(node, false);
    node = next;
  }
  NXLOG_I("%s : finished", "RemoveEngineInList");
}

void ReleaseEngineList() {
  NXLOG_T("ReleaseEngineList");
  NxapiLock lock(NXAPI_LOCK_ENGINE_LIST);
  while (g_Process.pEngineListHead != nullptr) DestroyNode(g_Process.pEngineListHead, true);
}

ENGINE_INFO* NXENGINE_GETINSTALLINFO(const char* speaker, const char* type) {
  return NXENGINE_GETINSTALLINFO_EX(speaker, type, nullptr, nullptr);
}

ENGINE_INFO* NXENGINE_GETINSTALLINFO_EX(const char* speaker, const char* type,
                                        const char* libPath, const char* dataPath) {
  if (speaker == nullptr) return nullptr;
  for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
    const ENGINE_INFO* record = node->pEngine;
    if (std::strcmp(record->szSpeaker, speaker) != 0) continue;
    if (!IsEmpty(type) && std::strcmp(record->szType, type) != 0) continue;
    if (!IsEmpty(libPath) && !SameText(record->pszLibPath, libPath)) continue;
    if (!IsEmpty(dataPath) && !SameText(record->pszDataPath, dataPath)) continue;
    return node->pEngine;
  }
  return nullptr;
}

bool nxengine_same_family(const char* vendor, const char* other) {
  return IsQwVendor(vendor) == IsQwVendor(other);
}

namespace {

// The first listed voice with `speaker` and, when `type` is non-empty,
// `type`, both compared without regard to case; with a vendor, only voices
// of its family.
ENGINE_INFO* FindVoice(const char* speaker, const char* type, const char* vendor) {
  if (speaker == nullptr) return nullptr;
  for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
    const ENGINE_INFO* record = node->pEngine;
    if (!nx_equal_ignore_case(record->szSpeaker, speaker)) continue;
    if (!IsEmpty(type) && !nx_equal_ignore_case(record->szType, type)) continue;
    if (vendor != nullptr && !nxengine_same_family(record->szVendor, vendor)) continue;
    return node->pEngine;
  }
  return nullptr;
}

}  // namespace

ENGINE_INFO* nxengine_find_family_voice(const char* speaker, const char* type, const char* vendor) {
  return FindVoice(speaker, type, vendor != nullptr ? vendor : "");
}

ENGINE_INFO* nxengine_find_voice(const char* speaker, const char* type) {
  return FindVoice(speaker, type, nullptr);
}

// ------------------------------------------------------------------- build

namespace {

constexpr const char* kQwRoots[] = {"Software\\Brennick\\QW", "Software\\Denhollow\\QW",
                                    "Software\\DH\\QW"};
constexpr const char* kNxRoots[] = {"Software\\Brennick\\NX", "Software\\Denhollow\\NX",
                                    "Software\\PX\\NX"};

// Each family is read from the first of its roots that opens.
template <std::size_t N>
int ReadFirstRoot(const char* const (&roots)[N], const char* vendor) {
  for (const char* root : roots) {
    const int added = engine_list_from_registry(root, vendor);
    if (added >= 0) return added;
  }
  return 0;
}

int ReadListFileIn(const char* folder, const char* name, const char* vendor) {
  char path[NXENGINE_PATH_SIZE];
  const int written =
      std::snprintf(path, sizeof path, "%s%s%s", folder, nxengine_separator_after(folder), name);
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof path) {
    NXLOG_E("%s : engine list file path longer than %d characters [%s]", "BuildEngineList",
            NXENGINE_PATH_SIZE - 1, folder);
    return 0;
  }
  return engine_list_from_ini(path, vendor);
}

int ReadListFiles() {
  if (g_Process.szIniFile[0] != '\0') return engine_list_from_ini(g_Process.szIniFile, "px");
  return ReadListFileIn(g_Process.szIniPath, "qwpath.ini", "qw") +
         ReadListFileIn(g_Process.szIniPath, "nxpath.ini", "px");
}

}  // namespace

int BuildEngineList() {
  if (g_Process.bUseIniFile) return ReadListFiles();
  return ReadFirstRoot(kQwRoots, "qw") + ReadFirstRoot(kNxRoots, "px");
}
