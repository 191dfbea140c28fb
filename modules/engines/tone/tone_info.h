// The information ids of GetTTSInfo.
#pragma once

#include <cstdint>

#include "tone_config.h"

// Answers id for a voice of rate (config: the injected info_result, when the
// voice is loaded; null otherwise). 0, or an error of tone_engine.h.
int tone_info_answer(int id, int32_t rate, const ToneConfig* config, int* out, int size);
