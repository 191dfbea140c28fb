// Declarations of the wrapper's own entry points ("qwwrapper_" + name) with
// the types of qw_wrapper.h; qw_exports_check.cpp makes a missing definition
// fail the link. The nx stems with the suffix "QW" come from the tone
// module sources (tone_exports.h).
#pragma once

#include <type_traits>

#include "engine/qw_wrapper.h"
#include "tone_exports.h"

#define QW_DECLARE_ENTRY(name) TONE_EXPORT std::remove_pointer_t<QWWRAPPER_##name##_FUNC> qwwrapper_##name;
QW_WRAPPER_ENTRY_POINTS(QW_DECLARE_ENTRY)
#undef QW_DECLARE_ENTRY
