// Binding an engine module to a slot: loading the library and resolving
// its entry points.
#pragma once

// Loads the slot's library and binds its entry points with the suffix of
// `langCode`; 1 when bound, 0 otherwise (the reason is logged).
int InitEngine(int slot, const char* langCode);
