// The channel table: opening a text on an engine slot, pulling its frames
// with their word timing, and closing it.

#include "loader/nxengine_channel.h"

#include <cstdio>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "handle/voice_info.h"
#include "loader/nxengine_frame_sync.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi_process.h"
#include "voices/nxengine_config.h"

namespace {

// nThreadIdx of a cleared channel; GetThreadIdx skips negative indices when marking which ones are
// taken.
constexpr int kNoThreadIdx = -1;

// Walks the process engine list for the record whose nEngineID equals the slot; null when no
// record matches. Here it only feeds the engine log in NXEngine_OpenTTS.
ENGINE_INFO* RecordOfSlot(int slot_index) {
  for (ENGINE_LIST_NODE* node = g_Process.pEngineListHead; node != nullptr; node = node->pNext) {
    if (node->pEngine->nEngineID == slot_index) return node->pEngine;
  }
  return nullptr;
}

// Unloads a per-channel wrapper handle with QW_UNLOAD_CHANNEL and nulls the reference even when
// the wrapper has no unload function, so a second call on the same handle does nothing.
void ReleaseQwHandle(NX_ENGINE_SLOT& slot, QW_HANDLE& handle) {
  if (handle != nullptr && slot.qw.qwwrapper_UNLOADTTS != nullptr) {
    slot.qw.qwwrapper_UNLOADTTS(handle, QW_UNLOAD_CHANNEL);
  }
  handle = nullptr;
}

// One frame call of the engine, the same for every caller: the text (null to
// ask for the frame size), the buffer, and the channel's prosody values.
int CallFrame(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel, const char* text, void* buffer, int* size,
              int state, void* sync_old, void* sync_new) {
  // qw calls need the channel's own handle, made by AskFrameSizeLocked; without it or the wrapper
  // function the call is skipped and -1 comes back. The wrapper gets -1 where nx engines get the
  // speaker index.
  if (IsQwVendor(slot.szVendor)) {
    if (channel.hQw == nullptr || slot.qw.qwwrapper_TextToBufferEX == nullptr) return -1;
    return slot.qw.qwwrapper_TextToBufferEX(channel.hQw, 0, text, buffer, size, state,
                                            channel.nThreadIdx, -1, sync_old, sync_new,
                                            channel.nPitch, channel.nSpeed, channel.nVolume,
                                            channel.nPause, channel.nDictIdx, channel.nTextType);
  }
  const int speaker = NXEngine_SpeakerIndex(slot);
  // The UserConfig entry point is preferred because it is the only one that also receives
  // nConfigIdx; the plain one ignores the channel's config index.
  if (slot.nx.lpNX_TextToBufferEX_UserConfig != nullptr) {
    return slot.nx.lpNX_TextToBufferEX_UserConfig(0, text, buffer, size, state, channel.nThreadIdx,
                                                  speaker, sync_old, sync_new, channel.nPitch,
                                                  channel.nSpeed, channel.nVolume, channel.nPause,
                                                  channel.nDictIdx, channel.nTextType,
                                                  channel.nConfigIdx);
  }
  return slot.nx.lpNX_TextToBufferEX(0, text, buffer, size, state, channel.nThreadIdx, speaker,
                                     sync_old, sync_new, channel.nPitch, channel.nSpeed,
                                     channel.nVolume, channel.nPause, channel.nDictIdx,
                                     channel.nTextType);
}

// Tells the engine to drop the rest of the channel's text.
void AbandonText(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel, void* scratch) {
  // size starts at the frame size, which is also the capacity of the scratch buffer
  // NXEngine_CloseTTS allocates.
  int size = channel.nFrameSize;
  CallFrame(slot, channel, channel.pszText, scratch, &size, NX_FRAME_STATE_ABANDON, nullptr, nullptr);
}

// The order matters: the qw handle, the channel's sync table and its text are released first, and
// nxengine_clear_channel runs last because it reads bInUse and nEngine to record nPrevEngine. The
// slot's count never drops below zero.
void FreeChannelLocked(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel) {
  if (IsQwVendor(slot.szVendor)) ReleaseQwHandle(slot, channel.hQw);
  nxengine_keep_frame_sync(channel);
  nx_free(channel.pszText);
  if (slot.nThreadCount > 0) --slot.nThreadCount;
  nxengine_clear_channel(channel);
}

// The frame size the engine works with for this channel; qw voices get a
// fresh synthesis handle that copies the voice's state first.
int AskFrameSizeLocked(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel) {
  // size stays 0 for nx voices, so the engine must write the frame size through the pointer.
  int size = 0;
  if (IsQwVendor(slot.szVendor)) {
    // The first matching substring of szType wins, tested in the order "11", "08", "44", "22"; a
    // type containing both "11" and "22" gets 41342. These sizes are only the starting value that
    // the frame call below may overwrite.
    if (std::strstr(slot.szType, "11") != nullptr) size = 41342;
    else if (std::strstr(slot.szType, "08") != nullptr) size = 30000;
    else if (std::strstr(slot.szType, "44") != nullptr) size = 165374;
    else if (std::strstr(slot.szType, "22") != nullptr) size = 82684;
    else size = 60000;
    // Any handle left from an earlier use is dropped before a fresh one is loaded; failure returns
    // an error with hQw null.
    ReleaseQwHandle(slot, channel.hQw);
    if (slot.qw.qwwrapper_LOADTTS_EXT != nullptr) {
      channel.hQw = slot.qw.qwwrapper_LOADTTS_EXT(slot.szDataPath, slot.szSpeaker, slot.szISOCode,
                                                  slot.nSamplingRate);
    }
    if (channel.hQw == nullptr) return NXENGINE_INVALID_VALUE_ERROR;
    if (slot.qw.qwwrapper_CopyInfo != nullptr) slot.qw.qwwrapper_CopyInfo(channel.hQw, slot.hQwGlobal);
    // The wrapper's return value is ignored here; only the size it may write counts.
    CallFrame(slot, channel, nullptr, nullptr, &size, NX_FRAME_STATE_FIRST, nullptr, nullptr);
  } else {
    const int result = CallFrame(slot, channel, nullptr, nullptr, &size, NX_FRAME_STATE_FIRST, nullptr, nullptr);
    // Negative engine results are shifted down by 180, so -3 becomes -183, the same shift
    // NXEngine_GetFrame applies.
    if (result < 0) return result - 180;
  }
  // A size of 0 or below from either path becomes an invalid value error; otherwise the positive
  // size is the return value.
  return size < 1 ? NXENGINE_INVALID_VALUE_ERROR : size;
}

// nx engines get the leading and trailing pauses as pause tags around the
// text; the channel remembers how long the leading tag is, so word offsets
// can be given relative to the caller's text.
char* ChannelText(bool qw, const char* text, int start_pause, int end_pause, int* lead_length) {
  // qw voices never get tags. %.5d pads to five digits: start_pause 300 gives a 26-character tag,
  // so lead_length is 26 and an engine offset of 26 maps to the caller's offset 0. Even a
  // ten-digit pause fits the 32-byte arrays.
  char lead[32] = "";
  char tail[32] = "";
  if (!qw && start_pause > 0) std::snprintf(lead, sizeof lead, "<nxml_pause time=\"%.5d\"/>", start_pause);
  if (!qw && end_pause > 0) std::snprintf(tail, sizeof tail, "<nxml_pause time=\"%.5d\"/>", end_pause);
  const std::size_t length = std::strlen(lead) + std::strlen(text) + std::strlen(tail);
  char* joined = static_cast<char*>(nx_malloc(length + 1));
  // On allocation failure lead_length is left untouched and the caller reports a memory error.
  if (joined == nullptr) return nullptr;
  std::snprintf(joined, length + 1, "%s%s%s", lead, text, tail);
  *lead_length = static_cast<int>(std::strlen(lead));
  return joined;
}

}  // namespace

// What the engine kept on the channel stays with it (see
// nxengine_keep_frame_sync), owned by the engine that used it last.
void nxengine_clear_channel(NX_CHANNEL& channel) {
  // A channel still in use records its current engine as the previous one; clearing an already
  // free channel keeps its older nPrevEngine, so the owner of the kept buffers is not lost.
  const int previous = channel.bInUse ? channel.nEngine : channel.nPrevEngine;
  void* const kept_new = channel.pEngineSyncNew;
  void* const kept_old = channel.pEngineSyncOld;
  // The memset also nulls pSyncTable, pMarkTable and pszText, so whatever they pointed to must be
  // freed beforehand, as FreeChannelLocked does.
  std::memset(&channel, 0, sizeof channel);
  channel.nEngine = -1;
  channel.nState = NX_CHANNEL_FREE;
  channel.nThreadIdx = kNoThreadIdx;
  channel.nPrevEngine = previous;
  channel.pEngineSyncNew = kept_new;
  channel.pEngineSyncOld = kept_old;
}

// Only producing channels get an abandon call, with no buffer and size 0; opened or finished
// channels are simply freed. The frame call runs outside the engine lock, and each free takes the
// lock.
void nxengine_abandon_channels_of(int slot_index) {
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[slot_index];
  for (NX_CHANNEL& channel : g_Process.Channels) {
    if (!channel.bInUse || channel.nEngine != slot_index) continue;
    if (channel.nState == NX_CHANNEL_PRODUCING) {
      int size = 0;
      CallFrame(slot, channel, channel.pszText, nullptr, &size, NX_FRAME_STATE_ABANDON, nullptr, nullptr);
    }
    NxapiLock lock(NXAPI_LOCK_ENGINE);
    FreeChannelLocked(slot, channel);
  }
  // The engine is about to go: what its channels kept goes first.
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  // A second pass frees the engine buffers that free channels kept for this slot, while the
  // engine's free function is still loaded.
  for (NX_CHANNEL& channel : g_Process.Channels) {
    if (!channel.bInUse && channel.nPrevEngine == slot_index) nxengine_free_frame_sync(slot, channel);
  }
}

// A free channel this slot used before comes first, so its kept engine buffers can be reused.
int nxengine_take_channel_locked(int slot_index) {
  for (int i = 0; i < NX_MAX_CHANNEL; ++i) {
    if (!g_Process.Channels[i].bInUse && g_Process.Channels[i].nPrevEngine == slot_index) return i;
  }
  // Clearing sets nEngine to -1, so this pass accepts any free channel, including one another slot
  // used; nxengine_adopt_frame_sync then frees that slot's buffers.
  for (int i = 0; i < NX_MAX_CHANNEL; ++i) {
    if (!g_Process.Channels[i].bInUse && g_Process.Channels[i].nEngine == -1) return i;
  }
  return -1;
}

// Uses the slot's global handle when the voice is loaded; otherwise it loads a handle just for
// this query and releases it afterwards. With neither, the query fails with a get-info error.
int nxengine_qw_tts_info(NX_ENGINE_SLOT& slot, int id, char* data, int* out, int size) {
  if (slot.qw.qwwrapper_GetTTSInfo == nullptr) return NXENGINE_INIT_ERROR;
  QW_HANDLE handle = slot.hQwGlobal;
  const bool own_handle = handle == nullptr;
  if (own_handle && slot.qw.qwwrapper_LOADTTS_EXT != nullptr) {
    handle = slot.qw.qwwrapper_LOADTTS_EXT(slot.szDataPath, slot.szSpeaker, slot.szISOCode, slot.nSamplingRate);
  }
  if (handle == nullptr) return NXENGINE_GET_INFO_ERROR;
  const int result = slot.qw.qwwrapper_GetTTSInfo(handle, id, data, out, size);
  if (own_handle) ReleaseQwHandle(slot, handle);
  return result;
}

// Returns the lowest index below nMaxChannel (capped at NX_MAX_CHANNEL) that no open channel of
// this slot holds; with indices 0 and 2 held, the answer is 1. A channel being opened is not yet
// in use, so it does not count itself. When every index is held, it logs and returns nMaxChannel.
int GetThreadIdx(int slot_index) {
  const NX_ENGINE_SLOT& slot = g_Process.EngineSlots[slot_index];
  bool taken[NX_MAX_CHANNEL] = {};
  for (const NX_CHANNEL& channel : g_Process.Channels) {
    if (channel.bInUse && channel.nEngine == slot_index && channel.nThreadIdx >= 0 &&
        channel.nThreadIdx < NX_MAX_CHANNEL) {
      taken[channel.nThreadIdx] = true;
    }
  }
  for (int i = 0; i < slot.nMaxChannel && i < NX_MAX_CHANNEL; ++i) {
    if (!taken[i]) return i;
  }
  NXLOG_E("%s : Logic Failure !!!(%s)(%d)", "GetThreadIdx", slot.szSpeaker, slot.nMaxChannel);
  return slot.nMaxChannel;
}

int NXEngine_OpenTTS(int slot_index, const char* text, int pitch, int speed, int volume, int pause,
                     int dictIdx, int flags, int configIdx, int startPause, int endPause) {
  NXLOG_I("%s(%d) [%d][%d][%d][%d]", "NXEngine_OpenTTS", slot_index, pitch, speed, volume, pause);
  if (slot_index < 0 || slot_index >= NX_MAX_ENGINE_SLOT) return NXENGINE_INVALID_PARAM_ERROR;
  int error = 0;
  NX_ENGINE_SLOT* slot = NXEngine_BoundSlot(slot_index, &error);
  if (slot == nullptr) return error;
  if (!slot->bLoaded) return NXENGINE_INIT_ERROR;
  if (text == nullptr) return NXENGINE_INVALID_PARAM_ERROR;

  NxapiLock lock(NXAPI_LOCK_ENGINE);
  NXLOG_D("%s : Set Channel(%d) ThreadCount(%d)", "NXEngine_OpenTTS", slot_index, slot->nThreadCount);
  // A channel is looked for only while the slot has room under nMaxChannel.
  const int index = slot->nThreadCount < slot->nMaxChannel ? nxengine_take_channel_locked(slot_index) : -1;
  if (index < 0) {
    NXLOG_D("%s : Over Channel Error! MaxChannel(%d) ThreadCount(%d)", "NXEngine_OpenTTS",
            slot->nMaxChannel, slot->nThreadCount);
    return NXENGINE_OVER_CHANNEL_ERROR;
  }
  NX_CHANNEL& channel = g_Process.Channels[index];
  // Done before any setting is written, so kept buffers are reset for this slot or freed by their
  // previous engine.
  nxengine_adopt_frame_sync(slot_index, channel);
  channel.nThreadIdx = GetThreadIdx(slot_index);
  // Prosody values are narrowed to short on the channel.
  channel.nPitch = static_cast<short>(pitch);
  channel.nSpeed = static_cast<short>(speed);
  channel.nVolume = static_cast<short>(volume);
  channel.nPause = pause;
  channel.nDictIdx = static_cast<short>(dictIdx);
  channel.nConfigIdx = static_cast<short>(configIdx);
  if (slot->nx.lpNX_SetTextTypeForHighlight != nullptr) {
    // Bit 9 of flags goes to the engine library itself, not to the channel.
    slot->nx.lpNX_SetTextTypeForHighlight((flags >> 9) & 1);
  }
  // 0x4 selects type 4, else 0x8 selects type 6, else 0; with both bits set the result is 4.
  channel.nTextType = static_cast<short>((flags & 0x4) ? 4 : (flags & 0x8) ? 6 : 0);
  NXLOG_I("%s : texttype = %d, pThread->nTextType = %d", "NXEngine_OpenTTS", flags, channel.nTextType);

  const int frame_size = AskFrameSizeLocked(*slot, channel);
  // A failure leaves the channel out of use and the slot count unchanged.
  if (frame_size < 0) {
    if (IsQwVendor(slot->szVendor)) ReleaseQwHandle(*slot, channel.hQw);
    return frame_size;
  }
  const bool qw = IsQwVendor(slot->szVendor);
  // nTextOffset receives the leading tag's length, for later word offset conversion.
  channel.pszText = ChannelText(qw, text, startPause, endPause, &channel.nTextOffset);
  if (channel.pszText == nullptr) {
    if (qw) ReleaseQwHandle(*slot, channel.hQw);
    return NXENGINE_MALLOC_ERROR;
  }
  if (!qw) NXLOG_I("%s Margin : %d, %d", "NXEngine_OpenTTS", startPause, endPause);
  // The count, bInUse and the engine are recorded only after every step has succeeded; the
  // returned channel index is the caller's handle.
  ++slot->nThreadCount;
  channel.bInUse = 1;
  channel.nEngine = slot_index;
  channel.nState = NX_CHANNEL_OPENED;
  channel.nFrameSize = frame_size;
  NXLOG_ENGINE(RecordOfSlot(slot_index), channel.pszText);
  NXLOG_I("%s(%d) [%s][%d][%d][%d][%d]", "NXEngine_OpenTTS", index, slot->szSpeaker, pitch, speed,
          volume, pause);
  return index;
}

// The size returned is the one measured when the channel was opened.
int NXEngine_GetFrameSize(int channel) {
  if (channel < 0 || channel >= NX_MAX_CHANNEL || !g_Process.Channels[channel].bInUse) {
    return NXENGINE_ID_NOTFOUND_ERROR;
  }
  return g_Process.Channels[channel].nFrameSize;
}

int NXEngine_GetFrame(VOICE_INFO* voice, int channel_index, void* buffer, int mode) {
  // A negative nEngine marks a free channel, since clearing sets it to -1.
  if (channel_index < 0 || channel_index >= NX_MAX_CHANNEL || g_Process.Channels[channel_index].nEngine < 0) {
    return NXENGINE_ID_NOTFOUND_ERROR;
  }
  NX_CHANNEL& channel = g_Process.Channels[channel_index];
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[channel.nEngine];
  if (!g_Process.bEngineTableInitialized || !channel.bInUse || !slot.bLoaded) return NXENGINE_INIT_ERROR;
  const bool want_sync = voice != nullptr && voice->pSyncHistory != nullptr;
  NXLOG_I("%s : %s, %s, %s, %d, nTextType = %d, nNeedSyncInfo = %d", "NXEngine_GetFrame",
          slot.szSpeaker, slot.szType, slot.szVendor, channel.nState, channel.nTextType, want_sync);

  void* sync_old = nullptr;
  void* sync_new = nullptr;
  // qw voices always get timing buffers; nx voices get them only when the caller keeps a sync
  // history.
  if ((want_sync || IsQwVendor(slot.szVendor)) && !nxengine_prepare_frame_sync(slot, channel, &sync_old, &sync_new)) {
    return NXENGINE_MALLOC_ERROR;
  }
  // size enters as the buffer capacity and comes back as the bytes produced.
  int size = channel.nFrameSize;
  // The channel's state is the engine's: first call, later call, abandon.
  int result = CallFrame(slot, channel, channel.pszText, buffer, &size, channel.nState, sync_old, sync_new);
  if (IsQwVendor(slot.szVendor)) {
    // The wrapper's last message is copied into the voice's error information, with the final byte
    // forced to end the string.
    if (result < 0 && voice != nullptr) {
      if (slot.qw.qwwrapper_GetLastErrorMsg != nullptr) {
        char message[QW_ERROR_MESSAGE_SIZE] = {};
        slot.qw.qwwrapper_GetLastErrorMsg(channel.hQw, message);
        message[sizeof message - 1] = '\0';
        nxapi_set_error_message(&voice->errorInfo, result, message);
      } else {
        nxapi_set_error(&voice->errorInfo, result);
      }
    }
  } else {
    // The same 180 shift as AskFrameSizeLocked.
    if (result < 0) result -= 180;
    NXLOG_I("_TextToBufferEX = %d, %d, %d, pThread->nPitch(%d), pThread->nSpeed(%d), pThread->nVolume(%d), "
            "pThread->nPause(%d), pThread->nDictIdx(%d), pThread->nConfigIdx(%d), pThread->nTextType(%d)",
            result, size, channel.nState, channel.nPitch, channel.nSpeed, channel.nVolume,
            channel.nPause, channel.nDictIdx, channel.nConfigIdx, channel.nTextType);
  }
  if (result < 0) return result;
  // Other non-negative results are returned as they are, with no timing collected and no state
  // change.
  if (result != NX_FRAME_MORE && result != NX_FRAME_LAST) return result;
  // The last frame carries the last words too: its timing is kept as well.
  if (size > 0 && (sync_old != nullptr || sync_new != nullptr)) {
    nxengine_collect_frame_sync(slot, channel, sync_old, sync_new);
  }
  // Two bytes count as one sample: 8000 bytes add 4000. Mode 1 skips the count.
  if (mode != 1 && voice != nullptr) voice->nSampleCount += size / 2;
  // The last frame finishes the channel; the first non-last frame moves it from opened to
  // producing, which decides whether nxengine_abandon_channels_of sends an abandon call.
  if (result == NX_FRAME_LAST) {
    channel.nState = NX_CHANNEL_FINISHED;
  } else if (channel.nState == NX_CHANNEL_OPENED) {
    channel.nState = NX_CHANNEL_PRODUCING;
  }
  return size;
}

int NXEngine_CloseTTS(int channel_index) {
  NXLOG_T("%s(%d)", "NXEngine_CloseTTS", channel_index);
  // -1 gets a parameter error; any other bad index gets not-found.
  if (channel_index == -1) return NXENGINE_INVALID_PARAM_ERROR;
  if (channel_index < 0 || channel_index >= NX_MAX_CHANNEL || g_Process.Channels[channel_index].nEngine < 0) {
    return NXENGINE_ID_NOTFOUND_ERROR;
  }
  NX_CHANNEL& channel = g_Process.Channels[channel_index];
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[channel.nEngine];
  if (!channel.bInUse || !slot.bLoaded) return NXENGINE_INIT_ERROR;
  // The abandon call is skipped when the scratch buffer cannot be allocated, but the channel is
  // freed and 0 returned either way.
  char* scratch = static_cast<char*>(nx_malloc(static_cast<std::size_t>(channel.nFrameSize)));
  if (scratch != nullptr) AbandonText(slot, channel, scratch);
  nx_free(scratch);
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  FreeChannelLocked(slot, channel);
  return 0;
}
