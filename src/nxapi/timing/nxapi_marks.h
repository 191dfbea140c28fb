// The marks of a request: the scanner that finds the mark tags in the
// caller's text, and the mark queries (exported in nxapi_sync_queries.h).
#pragma once

#include "nxapi/nxapi_sync.h"
#include "nxapi/nxapi_sync_queries.h"

// Finds the mark tags in the `length` bytes of `text`: "<nxml_mark name"
// always, and "<mark name" too when `ssml` is set, case-insensitively. A
// tag counts when it is closed by "/>" and carries name="...". Returns the
// number of marks; when `entries` is given it must hold that many, and
// each gets its running index, the offset of its '<' and its name (cut to
// 511 bytes), with both sample positions 0.
int nxapi_scan_marks(const char* text, int length, bool ssml, MARK_ENTRY* entries);
