// The records handed to the SDK, allocated through the memory hooks and
// released only by the matching free entry points.
#pragma once

#include "modules/nxssml.h"
#include "nxssml_parser.h"

namespace nxssml {

// Null when out of memory.
NXSSML_SEGMENTS* NewSegmentsRecord(const ParseResult& result);
NXSSML_SYNC_DATA* NewSyncRecord(const ParseResult& result);

void FreeSegmentsRecord(NXSSML_SEGMENTS* record);
void FreeSyncRecord(NXSSML_SYNC_DATA* record);

}  // namespace nxssml
