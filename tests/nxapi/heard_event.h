// What one SDK event told its caller, as the request tests keep it: the id,
// the range of the caller's text it names, and its name (a mark's).
#pragma once

#include <cstring>
#include <string>

#include "nxapi/nxapi_events.h"

namespace lorvane::test {

struct Heard {
  int id;
  int start;
  int end;
  std::string name;
};

// The name is read only within its field: a callback must not trust the SDK
// to have terminated it.
inline Heard HeardOf(int id, const EVENT_PARAM& param) {
  return {id, param.nTextStartOffset, param.nTextEndOffset,
          std::string(param.szStrValue, strnlen(param.szStrValue, sizeof param.szStrValue))};
}

}  // namespace lorvane::test
