// What the rest of the SDK asks of the lexicon: rewriting a request's text,
// leading positions in the rewritten text back to the caller's, and freeing
// what a voice handle holds of it.
#pragma once

#include <cstdint>

#include "handle/voice_info.h"

// A voice's private copy of the lexicon handle attached to it.
struct NXLEX_COPY {
  int nState;              // NXAPI_LEXICON_STATE_*
  char* pszPath;           // owned
  std::uint64_t nSerial;   // the handle's serial when it was attached
};

// Applies the voice's lexicon to its UTF-8 request text (request
// preparation, after the marks are collected and before code conversion).
// A rewrite replaces the text and becomes the voice's rewrite record;
// the conversion then starts from the rewritten text (nSourceTextLen).
// Returns 0, or -153/-154 when the lexicon cannot be loaded; rules that
// cannot be applied leave the text as it was.
int nxlex_apply_to_request(VOICE_INFO* voice);

// Link of the sync position chain: a position in the rewritten text to
// the caller's text. True (and unchanged) when the text was not rewritten.
bool nxlex_map_back(const VOICE_INFO* voice, int* position);

// Frees the voice's lexicon path, buffer, private copy and rewrite record
// (the handle is being released).
void nxlex_free_voice(VOICE_INFO* voice);
