// Everything the SDK keeps once per process, in one record: where it lives
// on disk and reads its configuration, whether it is initialized, the
// language-code table, and the tables of installed engines, engine slots,
// channels and resampler slots. The locks that guard them are in
// base/nxapi_locks.h, with the order in which they nest.
//
// Three more process-wide objects keep the names the rest of the system
// knows them by: g_NXAPIDll, the companion module table
// (linking/nxapi_dll.h); g_LastError, the error record of calls without a
// voice handle (base/nxapi_error.h); and the log and memory hooks
// (base/nxapi_log.h, base/nxapi_memory.h).
//
// This header sits above the subsystems and may be included by any SDK
// source; no subsystem header includes it.
#pragma once

#include "audio/nxapi_resample.h"
#include "loader/nxengine.h"
#include "voices/nxengine_config.h"

struct SYNTH_THREAD_INFO;

#define NXAPI_PATH_SIZE 256
#define NXAPI_LANG_COUNT 100
#define NXAPI_LANG_CODE_SIZE 10

struct NXAPI_PROCESS {
  // Paths and configuration. Written by the initialization and
  // configuration calls (the host calls them before speaking, on one
  // thread), read by everything after.
  char szWorkPath[NXAPI_PATH_SIZE];  // ends with a separator once set
  char szIniPath[NXAPI_PATH_SIZE];
  char szIniFile[NXAPI_PATH_SIZE];
  int bUseIniFile;                     // 1: engines come from configuration files
  char szTempFolder[NXAPI_PATH_SIZE];  // stored only
  int bInitialized;                    // set by start-up, cleared by NXAPI_Exit
  // Language number n (speaker id / 100) speaks szLangCode[n]; written at
  // start-up and by the configuration reader.
  char szLangCode[NXAPI_LANG_COUNT][NXAPI_LANG_CODE_SIZE];

  // Installed engines in insertion order, under NXAPI_LOCK_ENGINE_LIST.
  ENGINE_LIST_NODE* pEngineListHead;

  // Engine slots (one per bound voice) and channels (one per text being
  // synthesized), under NXAPI_LOCK_ENGINE. The table is set up by the first
  // engine bound and torn down when no slot is bound any more.
  int bEngineTableInitialized;
  int nEngineSlotCounter;  // next new slot; only grows within one table
  NX_ENGINE_SLOT EngineSlots[NX_MAX_ENGINE_SLOT];
  NX_CHANNEL Channels[NX_MAX_CHANNEL];

  // Resampler slots, taken and given back under NXAPI_LOCK_RESAMPLER; a
  // taken slot is used only by the request that took it.
  NX_RESAMPLER_SLOT ResamplerSlots[NX_MAX_RESAMPLER_SLOT];

  // Synthesis-thread records attached to a handle, linked through
  // pNextAttached, under NXAPI_LOCK_THREAD: what NXAPI_Exit must stop
  // before the engines and locks go.
  SYNTH_THREAD_INFO* pAttachedThreads;
};

extern NXAPI_PROCESS g_Process;

// Writes the default language-code table.
void nxapi_reset_lang_codes();
