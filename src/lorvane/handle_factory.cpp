#include "handle_factory.h"

#include <cstring>
#include <string>

#include "log/log.h"

namespace {

// Every voice's engine data is the 22 kHz type; the SDK takes its output
// rate from the "22".
constexpr char kEngineType[] = "g22";
constexpr char kEngineVendor[] = "px";
constexpr int kEngineSamplingRate = 22050;

// The record's speaker name, bounded by its field.
std::string SpeakerOf(const ENGINE_INFO& engine) {
  return std::string(engine.szSpeaker, strnlen(engine.szSpeaker, sizeof(engine.szSpeaker)));
}

}  // namespace

ENGINE_INFO* HandleFactory::CreateEngineHandle(const resource::voice_loader::VoiceResource& voice) const {
  LV_DEBUG("HandleFactory::CreateEngineHandle for voice '{}'", voice.name);
  try {
    ENGINE_INFO* engine = nxapi_wrapper::AddNewEngineInfo(voice.name, kEngineType, voice.speaker_id, voice.engine_path,
                                                          voice.lang_code, voice.gender, voice.code_page,
                                                          voice.iso_code, kEngineVendor, kEngineSamplingRate);
    LV_DEBUG("HandleFactory::CreateEngineHandle created handle for '{}'", voice.name);
    return engine;
  } catch (const NxapiException& failure) {
    // The SDK refuses a second registration of the same name and type; the
    // engine it already knows is the one to use.
    LV_WARN("HandleFactory::CreateEngineHandle failed: {} (code={})", failure.what(), failure.code());
    LV_INFO("HandleFactory::CreateEngineHandle attempting fallback to GetEngine for '{}'", voice.name);
    return nxapi_wrapper::GetEngine(voice.name, kEngineType);
  }
}

// An engine is loaded when a voice handle is first bound to it, so the voices
// a host never used have nothing to unload; the SDK would call that an error.
void HandleFactory::ReleaseEngineHandle(ENGINE_INFO* engine) const {
  LV_DEBUG("HandleFactory::ReleaseEngineHandle unloading engine");
  if (engine == nullptr) return;
  const std::string speaker = SpeakerOf(*engine);
  if (!nxapi_wrapper::IsLoaded(engine)) {
    LV_DEBUG("HandleFactory::ReleaseEngineHandle engine '{}' was never loaded, nothing to unload", speaker);
    return;
  }
  try {
    nxapi_wrapper::UnloadEngine(engine);
  } catch (const NxapiException& failure) {
    LV_ERROR("HandleFactory::ReleaseEngineHandle failed: {} (code={})", failure.what(), failure.code());
    throw;
  }
  LV_DEBUG("HandleFactory::ReleaseEngineHandle unloaded engine '{}'", speaker);
  LV_DEBUG("HandleFactory::ReleaseEngineHandle completed");
}

LEXICON_INFO* HandleFactory::CreateLexiconHandle(const resource::lexicon_loader::LexiconResource& lexicon) const {
  try {
    LEXICON_INFO* handle = nxapi_wrapper::CreateLexiconHandle(lexicon.path);
    LV_DEBUG("HandleFactory::CreateLexiconHandle created handle for '{}'", lexicon.language);
    return handle;
  } catch (const NxapiException& failure) {
    LV_ERROR("HandleFactory::CreateLexiconHandle failed for '{}': {} (code={})", lexicon.language, failure.what(),
             failure.code());
    throw;
  }
}

void HandleFactory::ReleaseLexiconHandle(LEXICON_INFO* lexicon) const {
  LV_DEBUG("HandleFactory::ReleaseLexiconHandle");
  if (lexicon == nullptr) return;
  nxapi_wrapper::ReleaseLexiconHandle(lexicon);
  LV_DEBUG("HandleFactory::ReleaseLexiconHandle completed");
}
