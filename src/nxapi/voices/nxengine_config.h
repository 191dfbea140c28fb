// The engine registry: the list of installed voices (ENGINE_INFO records),
// built from the settings store or from engine list files at
// initialization, changed by the add, remove and update calls, searched by
// the lookups, and released at exit.
#pragma once

#include "nxapi/nxapi_engine.h"

struct ENGINE_LIST_NODE {
  ENGINE_INFO* pEngine;
  ENGINE_LIST_NODE* pPrev;
  ENGINE_LIST_NODE* pNext;
};

// Builds the list from the source initialization chose; returns the number
// of voices listed.
int BuildEngineList();

// Frees every record of the list and shuts down its engine slot.
void ReleaseEngineList();

// Takes ownership of a zero-allocated record (nx_calloc) with its owned
// paths, appends it and binds it to an engine slot. Returns the record, or
// null when it could not be bound (the record is then freed).
ENGINE_INFO* AddEngineToList(ENGINE_INFO* record);

// Removes `record`, or every record when `all` is 1.
void RemoveEngineInList(ENGINE_INFO* record, int all);

// Exact, case-sensitive lookups used by the engine loader.
ENGINE_INFO* NXENGINE_GETINSTALLINFO(const char* speaker, const char* type);
ENGINE_INFO* NXENGINE_GETINSTALLINFO_EX(const char* speaker, const char* type,
                                        const char* libPath, const char* dataPath);

// ---- Helpers shared by the list, its two sources and the exported calls.

// Data roots and library paths hold at most NXENGINE_PATH_SIZE - 1
// characters; longer ones are refused, never cut.
#define NXENGINE_PATH_SIZE 256

// The listed voice with `speaker` and, when `type` is non-empty, `type`,
// compared without regard to case (listed names are lower case). No binding.
ENGINE_INFO* nxengine_find_voice(const char* speaker, const char* type);

// True when both vendors are of the qw family or both are not: voices of
// one family with the same speaker and type are copies of each other.
bool nxengine_same_family(const char* vendor, const char* other);

// nxengine_find_voice limited to the voices of `vendor`'s family.
ENGINE_INFO* nxengine_find_family_voice(const char* speaker, const char* type, const char* vendor);

// AddEngineToList that also reports why a record was dropped: *result gets
// the slot index, or the binding's negative code.
ENGINE_INFO* nxengine_add_record(ENGINE_INFO* record, int* result);

// Binds a listed record to its engine slot again (the loader reuses the
// slot it already has); the slot index, or the loader's negative code.
int nxengine_bind_record(ENGINE_INFO* record);
