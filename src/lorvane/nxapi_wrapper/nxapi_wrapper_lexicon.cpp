// Lexicon handles.
#include "nxapi_wrapper/nxapi_wrapper.h"
#include "nxapi_wrapper/nxapi_wrapper_checks.h"

namespace nxapi_wrapper {

using detail::ThrowIfNull;
using detail::ThrowUnlessZero;

// Throws with -1 when the SDK cannot create a lexicon handle for the path.
LEXICON_INFO* CreateLexiconHandle(const std::string& path) {
  return ThrowIfNull("NXAPI_CreateLexiconHandle", NXAPI_CreateLexiconHandle(path.c_str()));
}

// No result is checked on release, so it never throws.
void ReleaseLexiconHandle(LEXICON_INFO* lexicon) { NXAPI_ReleaseLexiconHandle(lexicon); }

// A nonzero SDK result throws, carrying that result as the code.
void SetLexiconHandle(VOICE_INFO* handle, LEXICON_INFO* lexicon) {
  ThrowUnlessZero("NXAPI_SetLexiconHandle", NXAPI_SetLexiconHandle(handle, lexicon));
}

}  // namespace nxapi_wrapper
