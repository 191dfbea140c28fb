// The voice description in a data root ("espeak.ini", see espeak_engine.h).
#pragma once

#include <string>

struct EspeakVoiceConfig {
  std::string voice;    // the espeak-ng voice
  std::string speaker;  // what GetSpeakerName answers
};

// Reads the description of dataRoot: ESPEAK_LOAD_OK, or
// ESPEAK_LOAD_ERR_DATA_ROOT / ESPEAK_LOAD_ERR_DESCRIPTION.
int espeak_config_load(const char* dataRoot, EspeakVoiceConfig* config);
