// One conversion call from end to end: argument checks, the character loop,
// the output bound and the failure log. The exported entry points describe
// their source and target and hand over to nxconv_convert.
#pragma once

#include <cstdint>

// Source texts: UTF-16 units when `units` is set, else bytes in `codePage`.
struct NxconvSource {
  int codePage;
  const char* bytes;
  const uint16_t* units;
  int count;  // elements (bytes or units); the text also ends at its first NUL
};

// Target texts: UTF-16 units when `units` is set, else bytes in `codePage`,
// with one map entry per byte when `map` is set.
struct NxconvTarget {
  int codePage;
  char* bytes;
  uint16_t* units;
  int* map;
  bool mapRequired;  // a missing map is then a bad argument
};

enum NxconvMode {
  NXCONV_MODE_ENCODE,  // decode each source character and encode it for the target
  NXCONV_MODE_COPY,    // the source is in the target's page: copy each character's bytes
};

// The output length (bytes, or units for UTF-16 targets; 0 for an empty
// text), or a negative NXCONV_ERR_ code. A byte output receives at most
// 4 x count bytes, a UTF-16 output at most count units, then a terminator.
int nxconv_convert(const char* entryName, const NxconvSource* source, const NxconvTarget* target,
                   NxconvMode mode);
