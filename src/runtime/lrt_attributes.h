// Export and printf-format attributes for every library of the project, so
// that no source spells a compiler attribute itself.
#pragma once

#include "nxapi/nxapi_platform.h"

#define LRT_EXTERN_C NXAPI_EXTERN_C

// An entry point another module or the host looks up by name. The one
// definition is the public headers' (dllexport on Windows, default
// visibility elsewhere), so a library exports exactly its entry points.
#define LRT_EXPORT NXAPI_EXPORT

// An entry point compiled under a neutral name that each module's build
// exports under a name of its own (cmake/LorvaneEngineModule.cmake). The ELF
// alias script needs it visible; a DLL's export list names it itself, and
// dllexport would add the neutral name to the DLL's exports.
#if defined(_WIN32)
#define LRT_RENAMED_EXPORT LRT_EXTERN_C
#else
#define LRT_RENAMED_EXPORT LRT_EXPORT
#endif

// Lets the compiler check the arguments of a printf-like function: the
// format is argument `format_index` (counting from 1) and the values start
// at `first_value`, or 0 when they come as a va_list. MinGW's C++ runtime
// formats with its own ISO printf (%zu, %lld), not the system's, so the
// check follows GNU rules there too.
#if defined(_MSC_VER)
#define LRT_PRINTF(format_index, first_value)
#elif defined(__MINGW32__)
#define LRT_PRINTF(format_index, first_value) __attribute__((format(gnu_printf, format_index, first_value)))
#else
#define LRT_PRINTF(format_index, first_value) __attribute__((format(printf, format_index, first_value)))
#endif
