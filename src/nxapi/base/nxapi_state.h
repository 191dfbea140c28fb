// The SDK's process-wide state: where it lives on disk, where its
// configuration is, whether it is initialized, the language-code table and
// the locks created at initialization.
#pragma once

#include "platform/critical_section.h"

#define NXAPI_PATH_SIZE 256
#define NXAPI_LANG_COUNT 100
#define NXAPI_LANG_CODE_SIZE 10

extern char g_szWorkPath[NXAPI_PATH_SIZE];   // ends with a separator once set
extern char g_szIniPath[NXAPI_PATH_SIZE];
extern char g_szIniFile[NXAPI_PATH_SIZE];
extern int g_bUseIniFile;                    // 1: engines come from configuration files
extern char g_szTempFolder[NXAPI_PATH_SIZE]; // stored only
extern int g_bInitialized;
extern char g_szLangCode[NXAPI_LANG_COUNT][NXAPI_LANG_CODE_SIZE];

// Created by NXAPI_CheckInitialize, destroyed by NXAPI_Exit.
extern platform::CriticalSection* g_csEngineList;
extern platform::CriticalSection* g_csVoiceList;
extern platform::CriticalSection* g_csSsml;
extern platform::CriticalSection* g_csFrame;
extern platform::CriticalSection* g_csThread;

void nxapi_create_locks();
void nxapi_destroy_locks();

// Writes the default language-code table.
void nxapi_reset_lang_codes();
