// The SSML position mapping.
#include "ssml/nxapi_ssml_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "linking/nxapi_dll.h"
#include "ssml/nxapi_ssml_state.h"

namespace {

// The last pair whose parsed offset is at most `parsed`; -1 before the first.
int PairAtOrBefore(const NXSSML_SYNC_DATA& sync, int parsed) {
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
  const long long span = static_cast<long long>(to.nSource - from.nSource) * (parsed - from.nParsed);
  const int width = to.nParsed - from.nParsed;
  const long long whole = span / width;
  const bool round_up = (span % width) * 2 > width;
  return from.nSource + static_cast<int>(whole) + (round_up ? 1 : 0);
}

}  // namespace

bool nxapi_ssml_map_position(const VOICE_INFO* voice, int* position) {
  const auto* request = static_cast<const NX_SSML_REQUEST*>(voice->pSsmlSync);
  if ((voice->nTextType & NXAPI_TEXT_SSML) == 0 || request == nullptr) return true;
  const NXSSML_SYNC_DATA* sync = request->pSync;
  if (sync == nullptr || sync->nPairCount < 1 || sync->pPairs == nullptr) return false;
  const int index = PairAtOrBefore(*sync, *position);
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
  if (mapped > sync->nSourceLength) mapped = sync->nSourceLength;
  NXLOG_T("%s : Return %d", "px_ssml_getpos4syncdata", mapped);
  *position = mapped;
  return true;
}
