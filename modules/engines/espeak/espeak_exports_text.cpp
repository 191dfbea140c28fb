// Text analysis through espeak-ng's phonemizer (forms in espeak_engine.h).
#include "espeak_analysis.h"
#include "espeak_exports.h"

namespace {

// Shared path of TextToPhoneme and TextToPron: the form picks the output, and
// espeak_analysis_query runs the size and fill protocol. A thrown bad_alloc gives
// ESPEAK_ERR_MEMORY and any other exception ESPEAK_ERR_SYNTHESIS.
int Query(const char* text, AnalysisForm form, char* buffer, int* length, int state) {
  return EspeakGuard<int>(ESPEAK_ERR_SYNTHESIS,
                          [&] { return espeak_analysis_query(text, form, buffer, length, state); });
}

}  // namespace

ESPEAK_NX_EXPORT int ESPEAK_NX(TextToPhoneme)(const char* text, char* buffer, int* length, int state, int, int, int,
                                              int, int, int format) {
  // Of the trailing arguments only format matters; espeak_analysis_phoneme_form maps it to a form.
  return Query(text, espeak_analysis_phoneme_form(format), buffer, length, state);
}

ESPEAK_NX_EXPORT int16_t ESPEAK_NX(TextToPron)(const char* text, char* buffer, int* length, int state, int, int, int) {
  // Always the IPA form; the result narrows to int16_t, which holds 1 and every ESPEAK_ERR code.
  return static_cast<int16_t>(Query(text, AnalysisForm::kIpa, buffer, length, state));
}

ESPEAK_NX_EXPORT int ESPEAK_NX(TextToTranscription)(const char* text, char* buffer, int* length, int state, int pitch,
                                                    int speed, int volume, int pause, int, int) {
  return EspeakGuard<int>(ESPEAK_ERR_SYNTHESIS, [&] {
    // Transcription has its own query because the prosody enters its output; -1 values stand for
    // the stored ones.
    return espeak_transcription_query(text, EspeakProsody{pitch, speed, volume, pause}, buffer, length, state);
  });
}
