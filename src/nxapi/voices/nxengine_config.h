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

int engine_list_from_registry(const char* root, const char* vendor);
int engine_list_from_ini(const char* file, const char* vendor);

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

// Defaults of a language number (speaker id / 100): language code, code
// page and ISO code. Numbers without a row give code page 1252 and empty
// texts; returns false for them.
struct LANG_DEFAULTS {
  const char* szLang;
  int nCodePage;
  const char* szISOCode;
};
bool nxengine_lang_defaults(int languageNumber, LANG_DEFAULTS* out);

// The sampling rate of a database type code ("m16" -> 16000), 0 when the
// code is not one of the 60 known ones.
int nxengine_rate_of_type(const char* type);

// 11000 -> 11025, 22000 -> 22050, 44000 -> 44100; other rates unchanged.
int nxengine_normalize_rate(int rate);

// The engine library path of a voice, in the forms the loader expects:
// from a data root ("<root>/bin/nx_<lang>.so"), from a library folder
// ("<dir>/nx_<lang>.so"), and for the qw family the wrapper in the working
// directory. Null (nothing allocated) for a language number above 99 or a
// path that does not fit. The result is owned by the caller (nx_free).
char* nxengine_lib_path_from_data_root(const char* dataRoot, int speakerID);
char* nxengine_lib_path_from_lib_dir(const char* libDir, int speakerID);
char* nxengine_qw_wrapper_path();

// ---- Helpers shared by the list, its two sources and the exported calls.

// Data roots and library paths hold at most NXENGINE_PATH_SIZE - 1
// characters; longer ones are refused, never cut.
#define NXENGINE_PATH_SIZE 256

// The listed voice with `speaker` and, when `type` is non-empty, `type`,
// compared without regard to case (listed names are lower case). No binding.
ENGINE_INFO* nxengine_find_voice(const char* speaker, const char* type);

// AddEngineToList that also reports why a record was dropped: *result gets
// the slot index, or the binding's negative code.
ENGINE_INFO* nxengine_add_record(ENGINE_INFO* record, int* result);

// Binds a listed record to its engine slot again (the loader reuses the
// slot it already has); the slot index, or the loader's negative code.
int nxengine_bind_record(ENGINE_INFO* record);

// Reads one settings-store root into the list. With `skipListed`, voices
// already in the list are left alone. 0, NXENGINE_OPEN_REGISTRY_ERROR when
// the root does not open, NXENGINE_MALLOC_ERROR when a record cannot be
// allocated; *added counts the voices listed.
int nxengine_read_registry_root(const char* root, const char* vendor, bool skipListed,
                                int* added);

// Where a code page came from; each source has its own rules.
enum class CodePageSource { kRegistry, kConfigFile, kHostArgument };
int nxengine_code_page(CodePageSource source, const char* vendor, int codePage, int speakerID);

// The library path of a voice by its family: the qw wrapper, or the engine
// library below the data root. Null when it cannot be built.
char* nxengine_lib_path_for(const char* vendor, const char* dataRoot, int speakerID);

// "M" for a text starting with 'M' (or 'm' when `acceptLowerCase`), else "F".
const char* nxengine_gender(const char* text, bool acceptLowerCase);

// A whole decimal number that fits an int, optionally signed; nothing else.
bool nxengine_parse_int(const char* text, int* out);

// A zeroed record, and its release with the owned paths (nx_calloc/nx_free).
ENGINE_INFO* nxengine_new_record();
void nxengine_free_record(ENGINE_INFO* record);

// "" when `folder` already ends with a separator, else the separator: what
// goes between a folder and a name joined to it.
const char* nxengine_separator_after(const char* folder);
