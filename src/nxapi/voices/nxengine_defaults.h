// Defaults and helpers shared by the engine list, its two sources and the
// exported engine calls: language defaults, rates of database types,
// library paths, code pages, gender and number parsing, record allocation.
#pragma once

#include "nxapi/nxapi_engine.h"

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
