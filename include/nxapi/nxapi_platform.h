/* Declaration helpers shared by the public headers. */
#ifndef NXAPI_PLATFORM_H
#define NXAPI_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define NXAPI_EXTERN_C extern "C"
#define NXAPI_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define NXAPI_EXTERN_C
#define NXAPI_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/* The one export attribute of every library of the system: a library's
 * entry points are exported (dllexport on Windows, default visibility
 * elsewhere) and everything else stays inside it. */
#if defined(_WIN32)
#define NXAPI_EXPORT NXAPI_EXTERN_C __declspec(dllexport)
#else
#define NXAPI_EXPORT NXAPI_EXTERN_C __attribute__((visibility("default")))
#endif

/* Hosts and the playback library read these records by offset, so their
 * layout is part of the interface and is checked at compile time. */
#define NXAPI_CHECK_SIZE(type, size) \
  NXAPI_STATIC_ASSERT(sizeof(type) == (size), #type " must be " #size " bytes")
#define NXAPI_CHECK_OFFSET(type, field, offset) \
  NXAPI_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " must be at " #offset)

#endif /* NXAPI_PLATFORM_H */
