// Synthesis and text analysis on a handle.
#include <cstdlib>

#include "qw_exports.h"
#include "qw_instance.h"
#include "tone_analysis.h"
#include "tone_engine.h"
#include "tone_files.h"

namespace {

// The voice view is built under the handle's lock on each call. The handle's stream persists from
// call to call, carrying a text across successive frames. Negative results are recorded with their
// description; non-negative ones return unchanged.
int Frame(QW_HANDLE handle, const ToneFrameCall& call) {
  return qw_with_handle(handle, [&](QW_INSTANCE* h) {
    const ToneVoiceView view = qw_instance_view(h);
    const int result = tone_generator_frame(&h->stream, &view, &call);
    return result < 0 ? qw_instance_fail(h, result, qw_describe(result)) : result;
  });
}

// Result of a call that reports its own failures.
int Checked(QW_HANDLE handle, int result) {
  // The handle must be one that qw_with_handle already checked and holds locked.
  return result < 0 ? qw_instance_fail(handle, result, qw_describe(result)) : result;
}

// The fetch of the phoneme protocol: the text's phonemes into the handle.
int FetchPhonemes(QW_INSTANCE* handle, const char* text, int format, char** phonemes, int* length) {
  // A fetch needs a start (state -1) first; otherwise it returns TONE_ERR_NO_TEXT.
  if (!handle->phonemeStarted) return TONE_ERR_NO_TEXT;
  if (phonemes == nullptr || length == nullptr) return TONE_ERR_ARGUMENT;
  // The previous fetch's buffer is freed first. A pointer handed out earlier becomes invalid at
  // the next fetch, at the end state and at release.
  std::free(handle->phonemes);
  handle->phonemes = nullptr;
  int32_t built = 0;
  const int result = tone_analysis_build(text, TONE_TEXT_PHONEME, format, &handle->phonemes, &built);
  // On failure the caller's outputs are left untouched.
  if (result != 0) return result;
  *phonemes = handle->phonemes;
  *length = built;
  return 0;
}

}  // namespace

// Both sync pointers come with every call; the new form is the one filled.
TONE_EXPORT int qwwrapper_TextToBufferEX(QW_HANDLE handle, int, const char* text, void* buffer, int* size, int state,
                                         int, int, void* syncOld, void* syncNew, int pitch, int speed, int volume,
                                         int pause, int, int) {
  // Both sync pointers are passed on, and the view asks for TONE_SYNC_FORM_NEW, so the new one is
  // the one filled.
  return Frame(handle, ToneFrameCall{text, buffer, size, state, syncOld, syncNew, {pitch, speed, volume, pause}});
}

TONE_EXPORT int qwwrapper_TextToBuffer(QW_HANDLE handle, int, const char* text, void* buffer, int* size, int state,
                                       int, int, int pitch, int speed, int volume, int pause, int, int) {
  // No sync pointers are passed, so nothing is reported through sync structures.
  return Frame(handle, ToneFrameCall{text, buffer, size, state, nullptr, nullptr, {pitch, speed, volume, pause}});
}

TONE_EXPORT int qwwrapper_TextToFile(QW_HANDLE handle, const char* text, const char* path, int, int pitch, int speed,
                                     int volume, int pause, int, int) {
  return qw_with_handle(handle, [&](QW_INSTANCE* h) {
    const ToneVoiceView view = qw_instance_view(h);
    const ToneProsody requested{pitch, speed, volume, pause};
    // The whole text is written as a wave file at path, with the handle's voice and the prosody
    // given here. Only negative results are recorded.
    return Checked(h, tone_files_write_wave(&view, text, &requested, path));
  });
}

// State -1 starts, 1 fetches the phonemes of text, 2 ends; 0 is success.
TONE_EXPORT int qwwrapper_TextToPhoneme(QW_HANDLE handle, int, const char* text, int, int* progress, int state, int,
                                        int, int format, char** phonemes, int* phonemesLength, int, int, int, int,
                                        int, int) {
  return qw_with_handle(handle, [&](QW_INSTANCE* h) {
    int result = 0;
    if (state == -1) {
      // A start only sets the flag; any buffer from an earlier fetch stays until the next fetch or
      // the end.
      h->phonemeStarted = 1;
    } else if (state == 1) {
      result = FetchPhonemes(h, text, format, phonemes, phonemesLength);
    } else if (state == 2) {
      std::free(h->phonemes);
      h->phonemes = nullptr;
      h->phonemeStarted = 0;
    } else {
      result = TONE_ERR_ARGUMENT;
    }
    // Progress reads 0 after a start and 100 after a fetch or an end. It is not written when the
    // call fails.
    if (result == 0 && progress != nullptr) *progress = state == -1 ? 0 : 100;
    return Checked(h, result);
  });
}

TONE_EXPORT int qwwrapper_TextToTranscription(QW_HANDLE handle, const char* text, char* buffer, int* length,
                                              int state, int, int, int, int, int, int) {
  return qw_with_handle(handle, [&](QW_INSTANCE* h) {
    // The state is passed through, so the query itself decides how repeated calls continue.
    return Checked(h, tone_analysis_query(text, TONE_TEXT_PHONEME, 0, buffer, length, state));
  });
}

TONE_EXPORT int qwwrapper_TextToTranscriptionStream(QW_HANDLE handle, const char* text, char* buffer, int* length,
                                                    int state, int, int, int, int, int, int, int) {
  return qw_with_handle(handle, [&](QW_INSTANCE* h) {
    // This form makes the same call as qwwrapper_TextToTranscription; the extra argument is
    // ignored.
    return Checked(h, tone_analysis_query(text, TONE_TEXT_PHONEME, 0, buffer, length, state));
  });
}
