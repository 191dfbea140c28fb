// Word tables in the SDK's layout (SYNC_TABLE): a ring of entries, each
// with room for the most phonemes a word can have, allocated in one go so
// filling them never allocates.
#pragma once

#include "nxapi/nxapi_sync.h"

// An empty table of `capacity` entries; null when out of memory.
SYNC_TABLE* nxapi_sync_table_new(int capacity);

// Frees a table made by nxapi_sync_table_new; null is ignored.
void nxapi_sync_table_free(SYNC_TABLE* table);

// Frees a mark table and its entries; null is ignored.
void nxapi_mark_table_free(MARK_TABLE* table);
