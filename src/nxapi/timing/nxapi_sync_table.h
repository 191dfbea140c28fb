// Word tables in the SDK's layout (SYNC_TABLE): a ring of entries, each
// with room for the most phonemes a word can have, allocated in one go so
// filling them never allocates.
#pragma once

#include "nxapi/nxapi_sync.h"

// An empty table of `capacity` entries; null when out of memory.
SYNC_TABLE* nxapi_sync_table_new(int capacity);

// Gives back a table made by nxapi_sync_table_new; null is ignored. A few
// are kept for the next requests rather than freed.
void nxapi_sync_table_free(SYNC_TABLE* table);

// Frees the tables kept for the next requests (NXAPI_Exit).
void nxapi_sync_tables_release_kept();

// Frees a mark table and its entries; null is ignored.
void nxapi_mark_table_free(MARK_TABLE* table);
