// The two sources of the engine list: the settings store (one root per
// vendor) and engine list files.
#pragma once

int engine_list_from_registry(const char* root, const char* vendor);
int engine_list_from_ini(const char* file, const char* vendor);

// Reads one settings-store root into the list. With `skipListed`, voices
// already in the list are left alone. 0, NXENGINE_OPEN_REGISTRY_ERROR when
// the root does not open, NXENGINE_MALLOC_ERROR when a record cannot be
// allocated; *added counts the voices listed.
int nxengine_read_registry_root(const char* root, const char* vendor, bool skipListed, int* added);
