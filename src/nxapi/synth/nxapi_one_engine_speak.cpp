// One segment of a text-to-file request: inserted audio, or the engine's
// speech frame by frame, written to the file as it comes.

#include "synth/nxapi_one_engine_speak.h"

#include <algorithm>
#include <cstring>

#include "audio/nxapi_effect.h"
#include "audio/nxapi_inserted_audio.h"
#include "base/nxapi_error.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "linking/nxapi_dll.h"
#include "loader/nxengine.h"
#include "loader/nxengine_channel.h"
#include "nxapi_process.h"
#include "output/nxapi_file_stream.h"

namespace {


bool IsInsertedAudio(int kind) {
  return kind == NX_ITEM_AUDIO_FILE || kind == NX_ITEM_PROMPT_NUMBER || kind == NX_ITEM_PROMPT_NAME;
}

int SpeakInsertedAudio(VOICE_INFO* voice, VOICE_LIST_ITEM* item, void* file) {
  char* audio = nullptr;
  int n = item->nKind == NX_ITEM_AUDIO_FILE
              ? nxapi_fetch_audio_file(item->pText, 0, &audio)
              : nxapi_fetch_prompt(item->nKind, item->pText, item->szSpeaker, item->szType, item->szLang,
                                   item->szVersion, &audio);
  int result = 0;
  if (n > 0 && audio != nullptr) {
    nxapi_scale_volume(audio, n, nxapi_inserted_volume(voice->pEngine, item->nVolume));
    result = nxapi_file_write_piece(voice, file, &audio, n);
    const int drained = nxapi_file_drain_converter(voice, file);
    if (result == 0) result = drained;
  }
  nx_free(audio);
  return result;
}

// The voice effect of a kind-3 segment, while the effect module is there,
// closed with the segment.
struct SegmentEffect {
  void* handle = nullptr;

  void Open(int effect_id, int rate) {
    const NXEFFECT_DLL& effect = g_NXAPIDll.nxeffect;
    if (!effect.bLinked) return;
    handle = nxapi_effect_open(effect, effect_id, rate);
    if (handle == nullptr) NXLOG_W("Check! Effect Handle NULL!!! (effect %d)", effect_id);
  }
  // Replaces the piece's bytes with the effect's, growing the piece when
  // they are more; the new length, or a negative code.
  int Apply(char** piece, int bytes) {
    int room = bytes;
    return nxapi_effect_apply(g_NXAPIDll.nxeffect, handle, piece, &room, 0, bytes);
  }
  ~SegmentEffect() { nxapi_effect_close(g_NXAPIDll.nxeffect, &handle); }
};

int OpenChannel(VOICE_INFO* voice, const VOICE_LIST_ITEM* item, short volume) {
  const int slot = NXEngine_GetEngineIDEx(item->szSpeaker, item->szType, item->szLang);
  if (slot < 0) return NXAPI_INVALID_ID_OR_THREAD_ERROR;
  const bool first = voice->nSegmentIndex == 0;
  const bool last = voice->nSegmentIndex == voice->nSegmentCount - 1;
  const int start_pause = first ? voice->nStartPause : 0;
  const int end_pause = last ? voice->nEndPause : std::max(voice->nSegmentPause, 0);
  NXLOG_I("[%s] - %d, %d, %d, %d, %d", "OneEngine_SyncSpeak", voice->nSegmentIndex, voice->nSegmentCount,
          voice->nStartPause, voice->nEndPause, voice->nSegmentPause);
  NxapiLock lock(NXAPI_LOCK_THREAD);
  if (volume == -1) volume = voice->nVolume;
  const int channel = NXEngine_OpenTTS(slot, item->pText, voice->nPitch, voice->nSpeed, volume,
                                       voice->nPause, item->nDictIdx, voice->nTextType, item->nConfigIdx,
                                       start_pause, end_pause);
  if (channel >= 0) return channel;
  NXLOG_E("Open TTS error [%s][%s][%d] : %d", item->szSpeaker, item->szType, slot, channel);
  return channel == NXENGINE_OVER_CHANNEL_ERROR ? NXAPI_OVER_CHANNEL_ERROR : channel;
}

// One engine frame into `frame`: its byte count, 0 at the end of the
// segment, or a negative engine code.
int NextFrame(VOICE_INFO* voice, int channel, char* frame, bool silent) {
  NxapiLock lock(NXAPI_LOCK_THREAD);
  const int r = NXEngine_GetFrame(voice, channel, frame, silent ? 1 : 0);
  NXLOG_T("# NXEngine_GetFrame(%d)", r);
  return r;
}

// Frames until the engine has no more, each one through the effect and the
// background and into the file. The last frame result: 0, or negative.
int StreamFrames(VOICE_INFO* voice, VOICE_LIST_ITEM* item, int channel, void* file) {
  const int frame_size = NXEngine_GetFrameSize(channel);
  char* frame = frame_size > 0 ? static_cast<char*>(nx_malloc(static_cast<std::size_t>(frame_size))) : nullptr;
  if (frame == nullptr) {
    NXLOG_E("memory alloc error");
    return NXAPI_MEMORY_ALLOC_ERROR;
  }
  SegmentEffect effect;
  if (item->nKind == NX_ITEM_EFFECT_TEXT) effect.Open(item->nEffectID, voice->audio.audiofmt.nSampling);
  const bool silent = item->nKind == NX_ITEM_SILENT_TEXT;
  int r = 0;
  while ((r = NextFrame(voice, channel, frame, silent)) > 0) {
    if (silent) continue;
    // The converter and the effect may resize a piece; the frame buffer
    // keeps the engine's frame size for the next call.
    char* piece = static_cast<char*>(nx_malloc(static_cast<std::size_t>(r)));
    if (piece == nullptr) {
      r = NXAPI_MEMORY_ALLOC_ERROR;
      break;
    }
    std::memcpy(piece, frame, static_cast<std::size_t>(r));
    const int bytes = effect.Apply(&piece, r);
    if (bytes < 0) {
      nx_free(piece);
      r = bytes;
      break;
    }
    if (voice->pBackground != nullptr) {
      MergeAudio(voice, piece, bytes, frame_size, bytes, &voice->nBackgroundPos, 0);
    }
    const int written = nxapi_file_write_piece(voice, file, &piece, bytes);
    nx_free(piece);
    if (written < 0) {
      r = written;
      break;
    }
  }
  nx_free(frame);
  const int drained = nxapi_file_drain_converter(voice, file);
  return r < 0 ? r : drained;
}

int SpeakText(VOICE_INFO* voice, VOICE_LIST_ITEM* item, short volume, void* file) {
  const int channel = OpenChannel(voice, item, volume);
  if (channel < 0) return nxapi_set_error(&voice->errorInfo, channel);
  const int result = StreamFrames(voice, item, channel, file);
  NxapiLock lock(NXAPI_LOCK_THREAD);
  NXEngine_CloseTTS(channel);
  return result;
}

}  // namespace

int OneEngine_SyncSpeak(VOICE_INFO* voice, VOICE_LIST_ITEM* item, short volume, void* file) {
  NXLOG_T("%s : %d, %s, %d, %d", "OneEngine_SyncSpeak", item->nKind, item->szSpeaker, item->nTextOffset,
          item->nNextTextOffset);
  switch (item->nKind) {
    case NX_ITEM_SKIP:
      return 0;
    case NX_ITEM_BACKGROUND:
      nxapi_fetch_background(voice, item->pText, item->nLevel, 0);
      return 0;
    default:
      if (IsInsertedAudio(item->nKind)) return SpeakInsertedAudio(voice, item, file);
      return SpeakText(voice, item, volume, file);
  }
}
