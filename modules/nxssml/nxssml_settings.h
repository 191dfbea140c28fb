// Process-wide settings the SDK hands the parser: the converter's entry
// points, the memory hooks results are allocated with, and the pauses
// paragraphs and sentences end with.
#pragma once

#include <cstddef>

#include "modules/nxssml.h"

namespace nxssml {

struct Converter {
  NXCONV_UTF8TOMCS4SYNC_FUNC utf8tomcs4sync = nullptr;
  NXCONV_UTF8TOMCS_FUNC utf8tomcs = nullptr;
};

void SetConverterPlain(NXCONV_UTF8TOMCS_FUNC plain);
void SetConverterWithMap(NXCONV_UTF8TOMCS4SYNC_FUNC withMap);
Converter CurrentConverter();

struct StructurePauses {
  int paragraph_ms = 0;
  int sentence_ms = 0;
  int word_ms = 0;
};
void SetStructurePauses(StructurePauses pauses);
StructurePauses CurrentStructurePauses();

// The caller's question whether the parse under way is to end early.
struct AbortCheck {
  PX_SSML_FT_ABORT_CHECK check = nullptr;
  void* user = nullptr;
  bool Requested() const { return check != nullptr && check(user) != 0; }
};
void SetAbortCheck(AbortCheck abort);
AbortCheck CurrentAbortCheck();

void SetMemoryHooks(NXAPI_MALLOC_FUNC allocate, NXAPI_CALLOC_FUNC allocate_zeroed, NXAPI_REALLOC_FUNC resize,
                    NXAPI_FREE_FUNC release);
// Zeroed memory through the installed hooks (the run-time's own without).
void* AllocateZeroed(std::size_t count, std::size_t size);
void Release(void* pointer);

}  // namespace nxssml
