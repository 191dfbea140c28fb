// Creates and releases the SDK objects behind installed voices (engine
// records) and lexicons (lexicon handles). It keeps no state.
#pragma once

#include "nxapi_wrapper/nxapi_wrapper.h"
#include "utilities/resource_loading/lexicon_loader.h"
#include "utilities/resource_loading/voices_loader.h"

class HandleFactory {
 public:
  // Registers the voice's engine with the SDK; when the SDK refuses (an engine
  // of that name and type is registered already), looks the engine up
  // instead. Throws NxapiException when both fail.
  ENGINE_INFO* CreateEngineHandle(const resource::voice_loader::VoiceResource& voice) const;

  // Unloads the engine; null, and an engine that was never loaded, are
  // ignored. Throws NxapiException on failure.
  void ReleaseEngineHandle(ENGINE_INFO* engine) const;

  // Throws NxapiException when the SDK cannot create the handle.
  LEXICON_INFO* CreateLexiconHandle(const resource::lexicon_loader::LexiconResource& lexicon) const;

  // Releases the handle; null is ignored. Never throws.
  void ReleaseLexiconHandle(LEXICON_INFO* lexicon) const;
};
