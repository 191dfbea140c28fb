// The SDK's configuration: where the engine list file is expected, the
// working directory default and the language-code table with its optional
// "nxapi_config.ini" overrides.
#pragma once

struct NXAPI_DLL;

// First step of linking the modules; does nothing without a table.
void InitNXAPIConfig(NXAPI_DLL* table);

// Reads the "[LANG]" entries of a language configuration file into the
// language-code table. Returns false when the file cannot be opened.
bool nxapi_read_lang_config(const char* path);
