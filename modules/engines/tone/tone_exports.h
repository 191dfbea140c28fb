// Names and declarations of the exported entry points. Every stem of
// NX_ENGINE_ENTRY_POINTS is declared here with the type nx_engine.h gives
// it (for the qw wrapper, the four user configuration stems take the types
// of qw_wrapper.h), so a definition with another signature does not compile
// and a missing one fails the link (-z defs).
//
// The entry points are compiled once for the nx modules and once for the
// qw wrapper (TONE_QW_FAMILY), under neutral names; each module's build
// gives them their suffixed exported names (cmake/LorvaneEngineModule.cmake)
// and compiles its version from tone_exports_module.cpp.in.
#pragma once

#include <type_traits>

#include "engine/nx_engine.h"
#include "engine/qw_wrapper.h"
#include "tone_sync.h"

#include "lrt_attributes.h"
#define TONE_EXPORT LRT_EXPORT
// Entry points under their neutral names, which the module build exports
// under their suffixed ones.
#define TONE_NX_EXPORT LRT_RENAMED_EXPORT

// The neutral name of a stem: TONE_NX(LOADTTS) is tone_nx_LOADTTS, exported
// as NX_LOADTTS_ENG by the English module. The build's name table takes
// every symbol with this prefix, so nothing else may carry it.
#define TONE_NX(stem) tone_nx_##stem

#define TONE_NAME_NX_ENTRY_LANG_SUFFIX(stem) TONE_NX(stem)
#define TONE_NAME_NX_ENTRY_NO_SUFFIX(stem) NX_##stem
#define TONE_EXPORT_NX_ENTRY_LANG_SUFFIX TONE_NX_EXPORT
#define TONE_EXPORT_NX_ENTRY_NO_SUFFIX TONE_EXPORT

// The qw wrapper calls its user configuration stems with a handle first.
#if defined(TONE_QW_FAMILY)
#define TONE_QW_TYPE_LOAD_UserConfig ~, NX_LOAD_UserConfig_QW_FUNC
#define TONE_QW_TYPE_UNLOAD_UserConfig ~, NX_UNLOAD_UserConfig_QW_FUNC
#define TONE_QW_TYPE_LOAD_UserConfig_EXT ~, NX_LOAD_UserConfig_EXT_QW_FUNC
#define TONE_QW_TYPE_UNLOAD_UserConfig_EXT ~, NX_UNLOAD_UserConfig_EXT_QW_FUNC
#endif

// Picks the qw type when TONE_QW_TYPE_<stem> is defined (it then expands to
// "~, type" and shifts the default out of the second place).
#define TONE_SECOND(first, second, ...) second
#define TONE_SECOND_OF(...) TONE_SECOND(__VA_ARGS__, ~)
#define TONE_ENTRY_TYPE(stem, form) TONE_SECOND_OF(TONE_QW_TYPE_##stem, NX_##stem##_##form)

#define TONE_DECLARE_ENTRY(stem, form, need, suffix) \
  TONE_EXPORT_##suffix std::remove_pointer_t<TONE_ENTRY_TYPE(stem, form)> TONE_NAME_##suffix(stem);
NX_ENGINE_ENTRY_POINTS(TONE_DECLARE_ENTRY)
#undef TONE_DECLARE_ENTRY

// The sync form a version calls for: the new one from 3.12.5.0 on.
constexpr int ToneSyncFormOf(const int (&version)[4]) {
  constexpr int kFirstNew[4] = {3, 12, 5, 0};
  for (int i = 0; i < 4; ++i) {
    if (version[i] != kFirstNew[i]) return version[i] > kFirstNew[i] ? TONE_SYNC_FORM_NEW : TONE_SYNC_FORM_OLD;
  }
  return TONE_SYNC_FORM_NEW;
}

// Defined by the module's own version source (tone_exports_module.cpp.in):
// "first.second.third.fourth", and the ToneSyncForm of the version.
extern const char kToneVersionText[];
// The module's language suffix ("ENG"), which its GPC files carry.
extern const char kToneLanguageSuffix[];
extern const int kToneSyncForm;
