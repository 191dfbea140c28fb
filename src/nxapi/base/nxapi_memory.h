// Every SDK allocation goes through these wrappers, so a host's hooks see
// all of it. Each wrapper falls back on the run-time's own function when its
// hook is not installed, so hooks may be installed selectively; blocks go
// back to the hooks that made them, whatever was installed since.
#pragma once

#include <cstddef>

#include "nxapi/nxapi_callbacks.h"

extern NXAPI_MALLOC_FUNC g_fnMalloc;
extern NXAPI_CALLOC_FUNC g_fnCalloc;
extern NXAPI_REALLOC_FUNC g_fnRealloc;
extern NXAPI_FREE_FUNC g_fnFree;

void* nx_malloc(std::size_t size);
void* nx_calloc(std::size_t count, std::size_t size);
void* nx_realloc(void* pointer, std::size_t size);
void nx_free(void* pointer);
char* nx_strdup(const char* text);  // length + 1 bytes through nx_malloc; null for null

// True while the host has any allocation hook installed.
bool nx_hosts_hooks_installed();

// Modules receive the hooks themselves (g_fnMalloc, ...) when they are
// linked, null ones included; a hook installed later does not reach them.
