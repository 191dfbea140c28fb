// Names and declarations of the exported entry points. Every stem of
// NX_ENGINE_ENTRY_POINTS is declared here with the type nx_engine.h gives
// it, so a definition with another signature does not compile; the required
// ones are checked to be defined (espeak_exports_check.cpp, -z defs).
//
// The build defines ESPEAK_SUFFIX (_ENG, _GER, ...) and the four version
// numbers ESPEAK_VERSION_FIRST..FOURTH.
#pragma once

#include <new>
#include <type_traits>

#include "engine/nx_engine.h"
#include "espeak_engine.h"

#include "lrt_attributes.h"
#define ESPEAK_EXPORT LRT_EXPORT

#define ESPEAK_PASTE3(a, b, c) a##b##c
#define ESPEAK_EXPAND_PASTE3(a, b, c) ESPEAK_PASTE3(a, b, c)
// The exported name of a stem with the build's suffix: ESPEAK_NX(LOADTTS) is
// NX_LOADTTS_ENG in the English build.
#define ESPEAK_NX(stem) ESPEAK_EXPAND_PASTE3(NX_, stem, ESPEAK_SUFFIX)

#define ESPEAK_NAME_NX_ENTRY_LANG_SUFFIX(stem) ESPEAK_NX(stem)
#define ESPEAK_NAME_NX_ENTRY_NO_SUFFIX(stem) NX_##stem

#define ESPEAK_DECLARE_ENTRY(stem, form, need, suffix) \
  ESPEAK_EXPORT std::remove_pointer_t<NX_##stem##_##form> ESPEAK_NAME_##suffix(stem);
NX_ENGINE_ENTRY_POINTS(ESPEAK_DECLARE_ENTRY)
#undef ESPEAK_DECLARE_ENTRY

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
