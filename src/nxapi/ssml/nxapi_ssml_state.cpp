// The request's SSML state and the temporary audio copies it owns.

#include "ssml/nxapi_ssml_state.h"

#include <cstdio>
#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "linking/nxapi_dll.h"

// maxTemporary sizes the array of copy paths; at 0 or below ppTemporary stays null and every later
// add_temporary returns false.
NX_SSML_REQUEST* nxapi_ssml_request_new(NXSSML_SYNC_DATA* sync, int maxTemporary) {
  // Zeroed by calloc, so nTemporary starts at 0 and pSync, before assignment, is null.
  auto* request = static_cast<NX_SSML_REQUEST*>(nx_calloc(1, sizeof(NX_SSML_REQUEST)));
  if (request == nullptr) return nullptr;
  request->pSync = sync;
  if (maxTemporary > 0) {
    request->ppTemporary = static_cast<char**>(nx_calloc(static_cast<std::size_t>(maxTemporary), sizeof(char*)));
    if (request->ppTemporary == nullptr) {
      // Only the state is freed; `sync` stays the caller's to release.
      nx_free(request);
      return nullptr;
    }
  }
  return request;
}

bool nxapi_ssml_request_add_temporary(NX_SSML_REQUEST* request, const char* path) {
  const std::size_t length = std::strlen(path);
  // The calloc of length + 1 leaves the terminating zero after the copied bytes.
  char* copy = static_cast<char*>(nx_calloc(length + 1, 1));
  if (copy == nullptr || request->ppTemporary == nullptr) {
    nx_free(copy);
    return false;
  }
  std::memcpy(copy, path, length);
  // Recorded only once the copy succeeded, so a false return adds nothing to free later.
  request->ppTemporary[request->nTemporary++] = copy;
  return true;
}

void nxapi_ssml_request_free(NX_SSML_REQUEST* request) {
  if (request == nullptr) return;
  for (int i = 0; i < request->nTemporary; ++i) {
    // Only copies the parser made for this request are ever deleted here.
    if (std::remove(request->ppTemporary[i]) != 0) NXLOG_W("cannot delete %s", request->ppTemporary[i]);
    nx_free(request->ppTemporary[i]);
  }
  nx_free(request->ppTemporary);
  // The sync data is released only while the parser's free function is linked.
  if (request->pSync != nullptr && g_NXAPIDll.nxssml.v3_sync_free != nullptr) {
    g_NXAPIDll.nxssml.v3_sync_free(request->pSync);
  }
  nx_free(request);
}

void nxapi_ssml_release(VOICE_INFO* voice) {
  nxapi_ssml_request_free(static_cast<NX_SSML_REQUEST*>(voice->pSsmlSync));
  // Cleared so a second release finds nothing to free.
  voice->pSsmlSync = nullptr;
}
