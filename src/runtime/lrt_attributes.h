// Export and printf-format attributes for every library of the project, so
// that no source spells a compiler attribute itself.
#pragma once

#ifdef __cplusplus
#define LRT_EXTERN_C extern "C"
#else
#define LRT_EXTERN_C
#endif

// An entry point another module or the host looks up by name.
#if defined(_WIN32)
#define LRT_EXPORT LRT_EXTERN_C __declspec(dllexport)
#else
#define LRT_EXPORT LRT_EXTERN_C __attribute__((visibility("default")))
#endif

// Lets the compiler check the arguments of a printf-like function: the
// format is argument `format_index` (counting from 1) and the values start
// at `first_value`, or 0 when they come as a va_list.
#if defined(_MSC_VER)
#define LRT_PRINTF(format_index, first_value)
#else
#define LRT_PRINTF(format_index, first_value) __attribute__((format(printf, format_index, first_value)))
#endif
