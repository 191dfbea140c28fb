// Binding an engine library to a slot: every entry point by stem and
// language suffix, in the order the engine interface lists them.

#include "loader/nxengine_bind.h"

#include <cstdio>
#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "linking/windlfcn.h"
#include "loader/nxengine.h"
#include "nxapi_process.h"

namespace {

// snprintf cuts generated names longer than 63 characters.
constexpr std::size_t kEntryNameSize = 64;

// One row per engine entry point, generated from the interface's list macro, so the table keeps
// the interface's order.
struct EntryBinding {
  const char* stem;
  int need;    // NX_ENTRY_REQUIRED, NX_ENTRY_OPTIONAL_WARN or NX_ENTRY_OPTIONAL
  int suffix;  // NX_ENTRY_LANG_SUFFIX or NX_ENTRY_NO_SUFFIX
  // Each non-capturing lambda becomes this plain function pointer and casts the symbol to its
  // member's type.
  void (*assign)(NX_ENGINE_ENTRIES& entries, void* symbol);
};

#define NXENGINE_BINDING(stem, form, need, suffix)                               \
  EntryBinding{#stem, need, suffix, [](NX_ENGINE_ENTRIES& entries, void* symbol) { \
                 entries.lpNX_##stem = reinterpret_cast<NX_##stem##_##form>(symbol); \
               }},
constexpr EntryBinding kEngineBindings[] = {NX_ENGINE_ENTRY_POINTS(NXENGINE_BINDING)};
#undef NXENGINE_BINDING

struct WrapperBinding {
  const char* name;
  void (*assign)(QW_WRAPPER_ENTRIES& entries, void* symbol);
};

#define NXENGINE_QW_BINDING(name)                                                 \
  WrapperBinding{"qwwrapper_" #name, [](QW_WRAPPER_ENTRIES& entries, void* symbol) { \
                   entries.qwwrapper_##name = reinterpret_cast<QWWRAPPER_##name##_FUNC>(symbol); \
                 }},
constexpr WrapperBinding kWrapperBindings[] = {QW_WRAPPER_ENTRY_POINTS(NXENGINE_QW_BINDING)};
#undef NXENGINE_QW_BINDING

// "NX_" + stem, then "_" + the suffix ("QW" for the qw family, else the
// upper-case language code) unless the stem takes none.
void EntryName(char (&name)[kEntryNameSize], const EntryBinding& binding, const char* suffix) {
  // For example, stem LOADTTS with suffix "QW" gives "NX_LOADTTS_QW".
  if (binding.suffix == NX_ENTRY_NO_SUFFIX) {
    std::snprintf(name, sizeof name, "NX_%s", binding.stem);
  } else {
    std::snprintf(name, sizeof name, "NX_%s_%s", binding.stem, suffix);
  }
}

// Every entry is assigned, including null ones, so a failed lookup clears any earlier pointer. The
// first missing required entry stops the loop; InitEngine then zeroes all entries.
bool BindEngineEntries(NX_ENGINE_SLOT& slot, const char* suffix) {
  for (const EntryBinding& binding : kEngineBindings) {
    char name[kEntryNameSize];
    EntryName(name, binding, suffix);
    void* symbol = platform::GetSymbol(slot.hLib, name);
    binding.assign(slot.nx, symbol);
    if (symbol != nullptr) continue;
    if (binding.need == NX_ENTRY_REQUIRED) {
      NXLOG_E("dlsym error : %s [%s]", name, windlfcn::dlerror());
      return false;
    }
    // A missing OPTIONAL_WARN entry is logged as a warning, and a missing OPTIONAL entry is
    // skipped without a word.
    if (binding.need == NX_ENTRY_OPTIONAL_WARN) NXLOG_W("dlsym error : %s [%s]", name, windlfcn::dlerror());
  }
  return true;
}

// The engine allocates what it hands out through the SDK's hooks, but only
// when all three it uses are installed.
void HandMemoryHooks(NX_ENGINE_SLOT& slot, const char* suffix) {
  if (slot.nx.lpNX_SetMemoryFuncPtr == nullptr) {
    NXLOG_W("lpNX_SetMemoryFuncPtr symbol not loaded");
    return;
  }
  NXLOG_I("lpNX_SetMemoryFuncPtr dlsym suc(%s)", suffix);
  NXLOG_I("try %s ", "lpNX_SetMemoryFuncPtr");
  // The hooks are handed over only when all three are set; otherwise nothing is passed to the
  // engine.
  if (g_fnMalloc != nullptr && g_fnFree != nullptr && g_fnRealloc != nullptr) {
    slot.nx.lpNX_SetMemoryFuncPtr(g_fnMalloc, g_fnFree, g_fnRealloc);
  }
}

void BindWrapperEntries(NX_ENGINE_SLOT& slot) {
  for (const WrapperBinding& binding : kWrapperBindings) {
    // A missing wrapper symbol leaves its member null; the shutdown and version code checks these
    // for null before calling.
    binding.assign(slot.qw, platform::GetSymbol(slot.hLib, binding.name));
  }
  if (slot.qw.qwwrapper_GLOBAL_Init != nullptr) {
    // Each qw slot's binding calls GLOBAL_Init again; ShutDownEngineLocked calls Uninit only for
    // the last slot sharing the library.
    slot.qw.qwwrapper_GLOBAL_Init(g_fnLogCallback, g_nLogLevel);
  }
}

}  // namespace

// Returns 1 when bound and 0 otherwise; a slot not in use gets 0 and is left untouched.
// CreateSlotLocked clears the slot when this returns 0.
int InitEngine(int slot_index, const char* langCode) {
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[slot_index];
  if (!slot.bInUse) return 0;
  NXLOG_I("InitEngine: [%s] [%s] [%s]", slot.szLibPath, langCode, slot.szVendor);
  slot.hLib = windlfcn::dlopen(slot.szLibPath);
  if (slot.hLib == nullptr) {
    NXLOG_E("dlopen error : %s [%s]", slot.szLibPath, windlfcn::dlerror());
    return 0;
  }
  char suffix[NXAPI_SHORT_TEXT_SIZE];
  // qw uses the suffix "QW" whatever the language; every suffix is upper-cased.
  nx_copy_text(suffix, IsQwVendor(slot.szVendor) ? "QW" : langCode);
  nx_upper_in_place(suffix);
  // On failure the library is closed, all entries are zeroed and the cached word count is reset,
  // so the slot keeps no pointer into the closed library.
  if (!BindEngineEntries(slot, suffix)) {
    slot.bBound = 0;
    windlfcn::dlclose(slot.hLib);
    slot.hLib = nullptr;
    std::memset(&slot.nx, 0, sizeof slot.nx);
    slot.nSyncMaxWords = 0;
    return 0;
  }
  HandMemoryHooks(slot, suffix);
  if (IsQwVendor(slot.szVendor)) BindWrapperEntries(slot);
  // bBound is set last, after the memory hooks and the wrapper setup.
  slot.bBound = 1;
  return 1;
}
