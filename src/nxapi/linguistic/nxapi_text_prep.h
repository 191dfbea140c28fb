// Preparing a caller's text for the engine's text front end (phonemes,
// pronunciations, transcriptions, GPC objects) the way a synthesis request
// prepares it: the same checks, the working copy on the handle, the lexicon
// rules and the code conversion. What the preparation leaves on the handle
// (pText, the position map, the lexicon rewrite record) is the caller's to
// release with FreeConvertedData on every exit after the copy.
#pragma once

#include "handle/voice_info.h"

// How an operation prepares its text.
struct NX_TEXT_PREP {
  // SSML text: accepted (the parser must be linked, else -22) or refused
  // with -1 "Invalid param".
  bool bAcceptSsml;
  // Voices of the qw family (code page 30000): kept for the caller to take
  // its own path (nxapi_analysis_is_qw), or refused with -10 after
  // FreeConvertedData, without a message and without storing it.
  bool bAcceptQw;
  // Operations with a text output: both must be given (else -1 "Invalid
  // param"), and are reset once the text is copied (*ppOutText released and
  // set null, *pnOutLen 0). Null for operations without them.
  bool bHasOutputs;
  char** ppOutText;
  int* pnOutLen;
};

// Checks the handle and the text, loads the engine on demand (load state
// 2), copies the text onto the handle (nTextType = textType), and applies
// the handle's lexicon rules. 0, or a negative code: the handle's last
// error, the process's for a null handle; -10 unstored for a refused qw
// voice. A lexicon error leaves the copy on the handle.
int nxapi_analysis_prepare(VOICE_INFO* voice, const char* text, int len, int textType, const NX_TEXT_PREP& prep);

// True when the handle's engine is of the qw family (code page 30000).
bool nxapi_analysis_is_qw(const VOICE_INFO* voice);

// Converts the prepared text to the engine's code page as a request does.
// 0, or the conversion's code (stored on the handle) after
// FreeConvertedData.
int nxapi_analysis_convert(VOICE_INFO* voice);

// The engine text type of the transcription calls for the caller's text
// type: 4 for bit 0x0004, else 6 for bit 0x0008, else 0.
int nxapi_engine_text_type(int textType);

// Frees the handle's working text, position map and lexicon rewrite record.
void FreeConvertedData(VOICE_INFO* voice);
