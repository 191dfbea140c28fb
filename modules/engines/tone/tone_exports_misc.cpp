// Playback by the engine (which the tone engine cannot do: it has no audio
// device), memory hooks, and values the SDK hands over that the tone
// engine's output does not depend on: they are checked and accepted, like
// dictIdx and textType in the frame calls.
#include "tone_engine.h"
#include "tone_exports.h"
#include "module_memory.h"

TONE_NX_EXPORT int TONE_NX(PLAYTTS)(const char*, int) { return TONE_ERR_UNSUPPORTED; }
TONE_NX_EXPORT int TONE_NX(STOPTTS)(int) { return TONE_ERR_UNSUPPORTED; }
TONE_NX_EXPORT int TONE_NX(RESTARTTTS)(int) { return TONE_ERR_UNSUPPORTED; }
TONE_NX_EXPORT int TONE_NX(PAUSETTS)(int) { return TONE_ERR_UNSUPPORTED; }

TONE_NX_EXPORT void TONE_NX(SetMemoryFuncPtr)(NXAPI_MALLOC_FUNC allocate, NXAPI_FREE_FUNC release,
                                              NXAPI_REALLOC_FUNC resize) {
  module_memory_set_hooks(allocate, release, resize);
}

// Nothing is held after a load: tone.ini is read and closed by it.
TONE_NX_EXPORT void TONE_NX(DestroyWindow)(void) {}

TONE_NX_EXPORT int TONE_NX(SetTextTypeForHighlight)(int highlight) {
  if (highlight != 0 && highlight != 1) return TONE_ERR_ARGUMENT;
  return 0;
}

TONE_NX_EXPORT int TONE_NX(SetParenthesisCharNumber)(int charNumber) {
  if (charNumber < 0) return TONE_ERR_ARGUMENT;
  return 0;
}

TONE_NX_EXPORT int TONE_NX(SetEmphasisFactor)(int factor, int) {
  if (factor < 0) return TONE_ERR_ARGUMENT;
  return 0;
}
