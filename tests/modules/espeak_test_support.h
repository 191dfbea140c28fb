// Shared pieces of the espeak engine tests: the staged modules loaded by
// path as the SDK loads them (the tone tests' module wrapper and frame
// loop), the voices' data roots, and measures of real speech.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "espeak_engine.h"
#include "lorvane_test_paths.h"
#include "tone_test_support.h"

namespace lorvane::test {

struct EspeakVoice {
  const char* library;
  const char* suffix;
  const char* root;
};

inline const EspeakVoice kEnglish{LORVANE_ESPEAK_ENG_LIB, "ENG", LORVANE_ESPEAK_ENG_ROOT};
inline const EspeakVoice kGerman{LORVANE_ESPEAK_GER_LIB, "GER", LORVANE_ESPEAK_GER_ROOT};

inline const ToneModule& OpenEspeak(const EspeakVoice& voice) { return ToneModule::Open(voice.library, voice.suffix); }

// The whole text through TextToBufferEX with a new-form structure.
inline Synthesis SpeakWith(const ToneModule& module, const std::string& text, Prosody prosody = {}, int thread = 0) {
  auto* sync = static_cast<NX_SYNC_INFO_NEW*>(TONE_ENTRY(module, AllocSyncInfo_New)());
  const auto frame = TONE_ENTRY(module, TextToBufferEX);
  Synthesis result = RunFrames(
      [&](int state, void* buffer, int* size) {
        return frame(0, text.c_str(), buffer, size, state, thread, 0, nullptr, sync, prosody.pitch, prosody.speed,
                     prosody.volume, prosody.pause, 0, 0);
      },
      ESPEAK_FRAME_SAMPLES * 2, sync);
  TONE_ENTRY(module, FreeSyncInfo_New)(sync);
  return result;
}

inline double Rms(const std::vector<int16_t>& samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// The caller's text cut at each reported word range.
inline std::vector<std::string> CutWords(const std::string& text, const std::vector<ReportedWord>& words) {
  std::vector<std::string> cut;
  for (const ReportedWord& word : words) {
    if (word.wordEnd > word.wordStart) cut.push_back(text.substr(word.wordStart, word.wordEnd - word.wordStart));
  }
  return cut;
}

inline int64_t TotalEntrySamples(const std::vector<ReportedWord>& words) {
  int64_t total = 0;
  for (const ReportedWord& word : words) total += word.samples;
  return total;
}

}  // namespace lorvane::test
