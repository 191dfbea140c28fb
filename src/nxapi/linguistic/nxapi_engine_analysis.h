// The engine's side of the text analysis calls: the size call and the fill
// call of one query by name, on a prepared text.
#pragma once

#include "handle/voice_info.h"

enum NX_ANALYSIS_KIND {
  NX_ANALYSIS_PHONEME,
  NX_ANALYSIS_PRON,
  NX_ANALYSIS_TRANSCRIPTION,
};

// One query of an engine: what to ask and with which values.
struct NX_ANALYSIS_QUERY {
  ENGINE_INFO* pEngine;
  const char* pszText;
  NX_ANALYSIS_KIND eKind;
  int nValue;    // the phoneme format or the pronunciation option
  int nDictIdx;  // user dictionary slot
  // Transcriptions: the handle's prosody and the engine text type.
  int nPitch;
  int nSpeed;
  int nVolume;
  int nPause;
  int nTextType;
};

// The query as the handle asks it of its own engine and prepared text.
NX_ANALYSIS_QUERY nxapi_analysis_query(const VOICE_INFO* voice, NX_ANALYSIS_KIND kind, int value);

// The size call: the engine's result length into *length. True when the
// engine answered (result 1; a pronunciation also needs a length above 0).
bool nxapi_analysis_size(const NX_ANALYSIS_QUERY& query, int* length);

// The fill call into buffer, which holds *length bytes; the engine writes
// the length of its result back. True when the engine answered (result 1).
bool nxapi_analysis_fill(const NX_ANALYSIS_QUERY& query, char* buffer, int* length);

// Both calls into a new zeroed buffer of length + 1 bytes (+ 2 for a
// pronunciation): 0, NXAPI_INVALID_VALUE_ERROR when either call fails, or
// NXAPI_MEMORY_ALLOC_ERROR. On failure *out is null and *length 0.
int nxapi_analysis_run(const NX_ANALYSIS_QUERY& query, char** out, int* length);
