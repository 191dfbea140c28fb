// The user dictionary and user configuration slots of the module. The tone
// engine does not read their content; it records what was loaded where.
#pragma once

#include <cstdint>

enum ToneUserTable { TONE_TABLE_DICTIONARY = 0, TONE_TABLE_CONFIGURATION = 1 };

// Loads a file (or, with buffer and size > 0, a buffer) into a slot:
// TONE_DICT_OK or a TONE_DICT_ERR_* (see tone_engine.h).
int tone_userdict_load(int table, int slot, const char* path, const void* buffer, int size);

// Empties a slot: TONE_DICT_OK, or TONE_DICT_ERR_SLOT when it holds nothing.
int tone_userdict_unload(int table, int slot);

// 1 when the slot holds something.
int tone_userdict_is_loaded(int table, int slot);
