// Names and declarations of the exported entry points. Every stem of
// NX_ENGINE_ENTRY_POINTS is declared here with the type nx_engine.h gives
// it, so a definition with another signature does not compile; the required
// ones are checked to be defined (espeak_exports_check.cpp, -z defs).
//
// The entry points are compiled once for every language, under neutral
// names; each module's build gives them their suffixed exported names
// (cmake/LorvaneEngineModule.cmake) and compiles its version numbers from
// espeak_exports_module.cpp.in.
#pragma once

#include <new>
#include <type_traits>

#include "engine/nx_engine.h"
#include "espeak_engine.h"

#include "lrt_attributes.h"
#define ESPEAK_EXPORT LRT_EXPORT
// Entry points under their neutral names, which the module build exports
// under their suffixed ones.
#define ESPEAK_NX_EXPORT LRT_RENAMED_EXPORT

// The neutral name of a stem: ESPEAK_NX(LOADTTS) is espeak_nx_LOADTTS,
// exported as NX_LOADTTS_ENG by the English module. The build's name table
// takes every symbol with this prefix, so nothing else may carry it.
#define ESPEAK_NX(stem) espeak_nx_##stem

#define ESPEAK_NAME_NX_ENTRY_LANG_SUFFIX(stem) ESPEAK_NX(stem)
#define ESPEAK_NAME_NX_ENTRY_NO_SUFFIX(stem) NX_##stem
#define ESPEAK_EXPORT_NX_ENTRY_LANG_SUFFIX ESPEAK_NX_EXPORT
#define ESPEAK_EXPORT_NX_ENTRY_NO_SUFFIX ESPEAK_EXPORT

#define ESPEAK_DECLARE_ENTRY(stem, form, need, suffix) \
  ESPEAK_EXPORT_##suffix std::remove_pointer_t<NX_##stem##_##form> ESPEAK_NAME_##suffix(stem);
NX_ENGINE_ENTRY_POINTS(ESPEAK_DECLARE_ENTRY)
#undef ESPEAK_DECLARE_ENTRY

// "First.second.third.fourth" of the module, from its version numbers.
extern const char kEspeakVersionText[];
// The module's language suffix ("ENG"), which its GPC files carry.
extern const char kEspeakLanguageSuffix[];

// Runs an entry point's body; what the C++ inside throws becomes an error
// result, since nothing may be thrown across the module's boundary.
template <typename Result, typename Body>
Result EspeakGuard(Result on_failure, Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    if constexpr (std::is_integral_v<Result>) return static_cast<Result>(ESPEAK_ERR_MEMORY);
    return on_failure;
  } catch (...) {
    return on_failure;
  }
}
