// What an SSML request keeps between its parse and its close: the parser's
// sync data and the temporary audio copies the parser handed over.
#pragma once

#include "handle/voice_info.h"
#include "modules/nxssml.h"

struct NX_SSML_REQUEST {
  NXSSML_SYNC_DATA* pSync;  // the parser's, released through it
  char** ppTemporary;       // copies handed over for this request, deleted at the end
  int nTemporary;
};

// A new empty state owning `sync`; null when out of memory.
NX_SSML_REQUEST* nxapi_ssml_request_new(NXSSML_SYNC_DATA* sync, int maxTemporary);

// Records a temporary copy to delete at the end of the request.
bool nxapi_ssml_request_add_temporary(NX_SSML_REQUEST* request, const char* path);

// Deletes the temporary copies, releases the sync data, frees the state.
void nxapi_ssml_request_free(NX_SSML_REQUEST* request);

// Releases the SSML state of the request (kept in pSsmlSync) and deletes
// the temporary audio copies; nothing for a request without one.
void nxapi_ssml_release(VOICE_INFO* voice);
