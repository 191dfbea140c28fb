// The module-wide state behind the nx entry points of one language module:
// the loaded voice, the stored settings, and one text stream per thread
// slot. Each module has its own; espeak-ng itself is shared through
// libnxespeak.so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "espeak_prosody.h"
#include "espeak_stream.h"

// The arguments of one frame call.
struct EspeakFrameCall {
  const char* text;
  void* buffer;
  int* size;
  int state;
  void* sync_old;
  void* sync_new;
  EspeakProsody requested;  // -1: the stored value
  int dict_idx = -1;        // user dictionary slot; -1 none
  int config_idx = -1;      // user configuration slot; -1 none
};

// The loaded voice, copied for one call.
struct EspeakVoiceView {
  bool loaded = false;
  std::string voice;    // espeak-ng's name
  std::string speaker;  // GetSpeakerName's answer
  std::string data_root;
};

int espeak_module_load(const char* dataRoot);
// Whether dataRoot could be loaded, without loading it.
int espeak_module_verify(const char* dataRoot);
// Drops the voice and abandons every text: 0, or ESPEAK_ERR_NOT_LOADED.
int espeak_module_unload();
EspeakVoiceView espeak_module_voice();

int espeak_module_set_prosody(const EspeakProsody& requested);
int espeak_module_set_comma_pause(int32_t ms);
int espeak_module_set_first_last(int32_t first, int32_t last);
EspeakSettings espeak_module_settings();

// A stream for a whole text with the loaded voice and the stored settings
// (requested -1 values taken from them), synthesized on channels: 0, or
// ESPEAK_ERR_NOT_LOADED, ESPEAK_ERR_ARGUMENT, ESPEAK_ERR_TOO_LONG,
// ESPEAK_ERR_MEMORY (no channel).
// dictIdx and configIdx name the user slots it is spoken with (-1: none).
int espeak_module_make_stream(const char* text, const EspeakProsody& requested, const ChannelPair& channels,
                              std::unique_ptr<SpeechStream>* stream, int dictIdx = -1, int configIdx = -1);

// A frame call on a thread slot (0..ESPEAK_THREAD_SLOTS-1, or -1).
int espeak_module_frame(int thread, const EspeakFrameCall& call);

// Speaker name of the loaded voice; the text stays valid until the next
// load or unload.
const char* espeak_module_speaker_name();
