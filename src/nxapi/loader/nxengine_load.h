// Loading and unloading the voice database of a bound engine slot.
#pragma once

#include "nxapi/nxapi_engine.h"

int NXEngine_LoadTTSUV(ENGINE_INFO* record, int option);
int NXEngine_Load(int slot, int option, const char* extra);
int NXEngine_UnloadTTS(const char* speaker, const char* type);

// Unloads the voices of the list that were loaded on demand (bLoaded 2 or
// 3), at exit.
void UnloadAutoLoadEngine();
