// The engine loader: the slot table (one slot per bound voice) and the
// channel table (one channel per text being synthesized), and the calls
// that bind, load, open, pull frames from, close and unload engines.
#pragma once

#include "engine/nx_engine.h"
#include "engine/nx_sync.h"
#include "engine/qw_wrapper.h"
#include "nxapi/nxapi_engine.h"
#include "nxapi/nxapi_sync.h"
#include "platform/dynamic_library.h"

struct VOICE_INFO;

#define NX_MAX_ENGINE_SLOT 1024
#define NX_MAX_CHANNEL 1024
#define NX_LIB_PATH_SIZE 1024

// Engine entry points of a slot, one member lpNX_<stem> per stem.
#define NXENGINE_SLOT_MEMBER(stem, form, need, suffix) NX_##stem##_##form lpNX_##stem;
struct NX_ENGINE_ENTRIES {
  NX_ENGINE_ENTRY_POINTS(NXENGINE_SLOT_MEMBER)
};
#undef NXENGINE_SLOT_MEMBER

// The qw wrapper's own entry points, bound for the qw family.
#define NXENGINE_QW_MEMBER(name) QWWRAPPER_##name##_FUNC qwwrapper_##name;
struct QW_WRAPPER_ENTRIES {
  QW_WRAPPER_ENTRY_POINTS(NXENGINE_QW_MEMBER)
};
#undef NXENGINE_QW_MEMBER

struct NX_ENGINE_SLOT {
  NX_ENGINE_ENTRIES nx;
  QW_WRAPPER_ENTRIES qw;
  platform::LibraryHandle hLib;
  int bInUse;
  char szSpeaker[NXAPI_SPEAKER_SIZE];
  char szLibPath[NX_LIB_PATH_SIZE];
  char szDataPath[NX_LIB_PATH_SIZE];
  char szVersion[NXAPI_ENGINE_VERSION_SIZE];
  char szLang[NXAPI_SHORT_TEXT_SIZE];
  char szBuildDate[NXAPI_BUILD_DATE_SIZE];
  char szVendor[NXAPI_SHORT_TEXT_SIZE];
  char szISOCode[NXAPI_SHORT_TEXT_SIZE];
  int nSpeakerID;
  char szType[NXAPI_SHORT_TEXT_SIZE];
  int nSamplingRate;
  int bLoaded;
  int nThreadCount;
  int nMaxChannel;
  int nEmphasis;
  int nDBInfo;
  int bNewSyncStructure;
  int nSlotIndex;  // -1 while free
  int bBound;
  QW_HANDLE hQwGlobal;
  // Most words one sync record of the engine holds, asked once under the
  // engine lock and kept while the slot is bound; 0 until asked.
  int nSyncMaxWords;
};

// Channel states.
#define NX_CHANNEL_FREE (-1)
#define NX_CHANNEL_OPENED 0
#define NX_CHANNEL_PRODUCING 1
#define NX_CHANNEL_FINISHED 2

struct NX_CHANNEL {
  short bInUse;
  int nEngine;  // slot index, -1 when free
  char* pszText;
  int nState;
  short nPitch;
  short nSpeed;
  short nVolume;
  int nPause;
  short nDictIdx;
  short nTextType;
  int nFrameSize;
  int nThreadIdx;
  QW_HANDLE hQw;
  SYNC_TABLE* pSyncTable;  // the words of the last frame, in the SDK's layout
  MARK_TABLE* pMarkTable;
  short nConfigIdx;
  // The engine's new-form structure (allocated by the engine) and the
  // old-form record it fills (ours). Both stay with the channel while it is
  // free, owned by nPrevEngine, and go when that engine is unloaded.
  void* pEngineSyncNew;
  void* pEngineSyncOld;
  int nTextOffset;         // bytes of pause tag put in front of the caller's text
  int nPrevEngine;         // the slot that used this channel last, -1 for none
};

bool IsQwVendor(const char* vendor);

// The slot at `slot` when the table is set up and the slot is in use and
// bound; null otherwise, with the code to return in *error (-112 / -111).
NX_ENGINE_SLOT* NXEngine_BoundSlot(int slot, int* error);

// The slot's speaker index: the speaker id modulo 100 (0 for 0, -1 below).
int NXEngine_SpeakerIndex(const NX_ENGINE_SLOT& slot);

int NXEngine_Init(const ENGINE_INFO* record, const char* type, const char* libPath,
                  const char* dataPath, const char* extra);
int NXEngine_Exit(int slot);
int NXEngine_GetTTSInfo(int slot, int id, char* data, int* out, int size);
int NXEngine_GetVersion(int slot, char* out);  // 20 bytes
// Information id 99: the version text into the caller's `size` bytes at
// `out`, never further. 0 when the text fits (zero-filled up to the 20-byte
// field), else as much as fits before a terminating zero and the result is
// the number of bytes the whole text needs; -112 without an output.
int NXEngine_CopyVersionInfo(const char (&version)[NXAPI_ENGINE_VERSION_SIZE], int* out, int size);
int HasNewSyncStructure(const char* vendor, const char* version);
int NXEngine_GetSyncMaxWordNum(int slot, const char* speaker, const char* type);
int NXEngine_GetEngineID(const char* speaker, const char* type);
int NXEngine_GetEngineIDEx(const char* speaker, const char* type, const char* lang);
int NXEngine_GetEngineIDExt(const char* speaker, const char* type, int samplingRate);
int NXEngine_GetLoadedEngineID(const char* speaker, const char* type);
int NXEngine_IsLoadedEx(const char* speaker, const char* type, const char* lang);

// New engine slots start from 0 again (a new initialization).
void NXEngine_ResetSlotCounter();
