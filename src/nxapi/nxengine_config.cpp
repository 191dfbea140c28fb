#include "nxengine_config.h"

#include "nxapi_log.h"

// The engine registry and loader fill these in; until engines can be
// listed, initialization builds an empty list and exit has nothing to free.

int BuildEngineList() {
  NXLOG_T("BuildEngineList : no engine sources are read yet");
  return 0;
}

void ReleaseEngineList() { NXLOG_T("ReleaseEngineList"); }

void UnloadAutoLoadEngine() { NXLOG_T("UnloadAutoLoadEngine"); }

void NXEngine_ResetSlotCounter() {}
