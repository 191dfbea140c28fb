// Names and declarations of the exported entry points. Every stem of
// NX_ENGINE_ENTRY_POINTS is declared here with the type nx_engine.h gives
// it (for the qw wrapper, the four user configuration stems take the types
// of qw_wrapper.h), so a definition with another signature does not compile
// and a missing one fails the link (-z defs).
//
// The build defines TONE_SUFFIX (_ENG, _GER, _KOR or _QW) and the four
// version numbers TONE_VERSION_FIRST..FOURTH.
#pragma once

#include <type_traits>

#include "engine/nx_engine.h"
#include "engine/qw_wrapper.h"

#include "lrt_attributes.h"
#define TONE_EXPORT LRT_EXPORT

#define TONE_PASTE3(a, b, c) a##b##c
#define TONE_EXPAND_PASTE3(a, b, c) TONE_PASTE3(a, b, c)
// The exported name of a stem with the build's suffix: TONE_NX(LOADTTS) is
// NX_LOADTTS_ENG in the English build.
#define TONE_NX(stem) TONE_EXPAND_PASTE3(NX_, stem, TONE_SUFFIX)

#define TONE_NAME_NX_ENTRY_LANG_SUFFIX(stem) TONE_NX(stem)
#define TONE_NAME_NX_ENTRY_NO_SUFFIX(stem) NX_##stem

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
  TONE_EXPORT std::remove_pointer_t<TONE_ENTRY_TYPE(stem, form)> TONE_NAME_##suffix(stem);
NX_ENGINE_ENTRY_POINTS(TONE_DECLARE_ENTRY)
#undef TONE_DECLARE_ENTRY

// The version numbers of this build, and the sync form they call for.
constexpr int kToneVersion[4] = {TONE_VERSION_FIRST, TONE_VERSION_SECOND, TONE_VERSION_THIRD,
                                 TONE_VERSION_FOURTH};

constexpr bool ToneVersionHasNewSync() {
  constexpr int kFirstNew[4] = {3, 12, 5, 0};
  for (int i = 0; i < 4; ++i) {
    if (kToneVersion[i] != kFirstNew[i]) return kToneVersion[i] > kFirstNew[i];
  }
  return true;
}

// ToneSyncForm of this build.
constexpr int kToneSyncForm = ToneVersionHasNewSync() ? 0 : 1;
