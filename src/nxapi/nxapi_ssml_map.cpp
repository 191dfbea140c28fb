// The SSML position mapping and the request's SSML state.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "nxapi_dll.h"
#include "nxapi_log.h"
#include "nxapi_memory.h"
#include "nxapi_ssml.h"
#include "nxapi_ssml_state.h"

namespace {

// The last pair whose parsed offset is at most `parsed`; -1 before the first.
int PairAtOrBefore(const NXSSML_SYNC_DATA& sync, int parsed) {
  // Binary search over pairs sorted by nParsed ascending. Example: parsed offsets 0, 10, 25 with a
  // position of 12 give index 1; a position of 25 gives index 2; a position below 0 gives -1.
  int low = 0;
  int high = sync.nPairCount - 1;
  int found = -1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    if (sync.pPairs[middle].nParsed <= parsed) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

// Between two pairs positions scale linearly, rounded to the nearest byte.
int Interpolate(const NXSSML_POSITION_PAIR& from, const NXSSML_POSITION_PAIR& to, int parsed) {
  // The product is widened to 64 bits before multiplying, so long texts do not overflow int.
  const long long span = static_cast<long long>(to.nSource - from.nSource) * (parsed - from.nParsed);
  // Always positive as called: the next pair's parsed offset is greater than the position, which
  // is greater than this pair's.
  const int width = to.nParsed - from.nParsed;
  const long long whole = span / width;
  // Rounds to nearest, with an exact half rounding down. Example: from (parsed 10, source 30) to
  // (parsed 13, source 35) at position 11: span 5, width 3, whole 1, remainder 2, and 4 > 3 rounds
  // up to 32.
  const bool round_up = (span % width) * 2 > width;
  return from.nSource + static_cast<int>(whole) + (round_up ? 1 : 0);
}

}  // namespace

bool nxapi_ssml_map_position(const VOICE_INFO* voice, int* position) {
  const auto* request = static_cast<const NX_SSML_REQUEST*>(voice->pSsmlSync);
  // Plain-text requests and requests without SSML state keep the position and still count as
  // mapped.
  if ((voice->nTextType & NXAPI_TEXT_SSML) == 0 || request == nullptr) return true;
  const NXSSML_SYNC_DATA* sync = request->pSync;
  if (sync == nullptr || sync->nPairCount < 1 || sync->pPairs == nullptr) return false;
  const int index = PairAtOrBefore(*sync, *position);
  // A position before the first pair has no anchor in the SSML; it is left unchanged and reported
  // as unmapped.
  if (index < 0) return false;
  const NXSSML_POSITION_PAIR& pair = sync->pPairs[index];
  int mapped;
  if (pair.nParsed == *position) {
    mapped = pair.nSource;
  } else if (index + 1 < sync->nPairCount) {
    mapped = Interpolate(pair, sync->pPairs[index + 1], *position);
  } else {
    // Past the last pair the text runs on byte for byte.
    mapped = pair.nSource + (*position - pair.nParsed);
  }
  // Clamped so a position past the end never points beyond the SSML the parser was given.
  if (mapped > sync->nSourceLength) mapped = sync->nSourceLength;
  NXLOG_T("%s : Return %d", "px_ssml_getpos4syncdata", mapped);
  *position = mapped;
  return true;
}

NX_SSML_REQUEST* nxapi_ssml_request_new(NXSSML_SYNC_DATA* sync, int maxTemporary) {
  // Zeroed, so nTemporary starts at 0 and ppTemporary stays null when maxTemporary is 0. If
  // allocation fails, sync is not freed here and stays with the caller.
  auto* request = static_cast<NX_SSML_REQUEST*>(nx_calloc(1, sizeof(NX_SSML_REQUEST)));
  if (request == nullptr) return nullptr;
  request->pSync = sync;
  if (maxTemporary > 0) {
    request->ppTemporary = static_cast<char**>(nx_calloc(static_cast<std::size_t>(maxTemporary), sizeof(char*)));
    if (request->ppTemporary == nullptr) {
      nx_free(request);
      return nullptr;
    }
  }
  return request;
}

bool nxapi_ssml_request_add_temporary(NX_SSML_REQUEST* request, const char* path) {
  const std::size_t length = std::strlen(path);
  char* copy = static_cast<char*>(nx_calloc(length + 1, 1));
  // With no temporary array (maxTemporary of 0) the path is refused and the copy freed.
  if (copy == nullptr || request->ppTemporary == nullptr) {
    nx_free(copy);
    return false;
  }
  std::memcpy(copy, path, length);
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
  // The sync data goes back through the parser module, and only when that module provides a free
  // function.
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
