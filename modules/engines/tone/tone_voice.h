// The module-wide voice of the nx entry points: the loaded database, the
// stored settings, and one text stream per thread slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tone_generator.h"

// Loads the voice of dataRoot, replacing the current one: TONE_LOAD_OK, a
// TONE_LOAD_ERR_*, or the injected load_result (then nothing is loaded).
int tone_voice_load(const char* dataRoot);

// Loads a voice from an in-memory database: image is the content of its
// tone.ini (size bytes), name the voice's data root as the caller calls it
// (not looked up). Results as for tone_voice_load.
int tone_voice_load_image(const char* name, const void* image, int size);

// Drops the voice and every text in progress: 0, or TONE_ERR_NOT_LOADED.
int tone_voice_unload(void);

// A consistent copy of the voice for one call.
ToneVoiceView tone_voice_view(int32_t syncForm);

// The stored settings (see tone_prosody.h for the rules).
int tone_voice_set_prosody(const ToneProsody* requested);
int tone_voice_set_comma_pause(int32_t pause);
int tone_voice_set_first_last(int32_t first, int32_t last);
ToneSettings tone_voice_settings(void);

// The voice's name (the folder holding its data root), "" when none is
// loaded. The text stays valid until the next load.
const char* tone_voice_name(void);
// Copies the data root of the loaded voice ("" when none) into out.
void tone_voice_copy_data_root(char* out, size_t size);

// A frame call on a thread slot (0..TONE_THREAD_SLOTS-1, or -1).
int tone_voice_frame(int thread, const ToneFrameCall* call, int32_t syncForm, int* progress);
