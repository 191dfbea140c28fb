// The voice database: its data root and the settings of its "tone.ini".
#pragma once

#include <cstdint>

// Settings a data root gives a voice, including the failures tests inject.
struct ToneConfig {
  int32_t rate;
  int32_t loadResult;
  int32_t hasFrameResult;  // 1 when frame_result was given
  int32_t frameResult;
  int32_t frameAt;  // 1-based frame call of a text that fails
  int32_t hasInfoResult;
  int32_t infoResult;
  int32_t dbInfo;
  int32_t emphasis;
};

// The settings of a data root without tone.ini.
ToneConfig tone_config_defaults(void);

// Reads the data root's tone.ini into config: TONE_LOAD_OK, or
// TONE_LOAD_ERR_DATA_ROOT when the data root is not a directory, or
// TONE_LOAD_ERR_INI for a file that cannot be read or has a bad line.
int tone_config_load(const char* dataRoot, ToneConfig* config);

// Parses tone.ini content (length bytes) into config, starting from the
// defaults: TONE_LOAD_OK or TONE_LOAD_ERR_INI.
int tone_config_parse(const char* content, int64_t length, ToneConfig* config);

// 1 when rate is one of the supported sampling rates.
int tone_config_is_supported_rate(int64_t rate);
