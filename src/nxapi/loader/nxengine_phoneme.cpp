// The qw wrapper's phoneme protocol on a borrowed channel.
#include "loader/nxengine_phoneme.h"

#include <cstring>

#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "loader/nxengine.h"
#include "loader/nxengine_channel.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi_process.h"

namespace {

// The wrapper's three calls.
constexpr int kPhonemeStart = -1;
// Fetch and end, with kPhonemeStart, are the state argument of each wrapper call.
constexpr int kPhonemeFetch = 1;
constexpr int kPhonemeEnd = 2;

// Values the SDK does not set for the wrapper.
constexpr int kUnset = -1;

// Unloads the channel's wrapper handle with QW_UNLOAD_CHANNEL and nulls the reference in every
// case.
void ReleaseHandle(NX_ENGINE_SLOT& slot, QW_HANDLE& handle) {
  if (handle != nullptr && slot.qw.qwwrapper_UNLOADTTS != nullptr)
    slot.qw.qwwrapper_UNLOADTTS(handle, QW_UNLOAD_CHANNEL);
  handle = nullptr;
}

// What the caller asked for, carried unchanged through every call of the protocol.
struct PhonemeCall {
  const char* text;
  int textType;
  int format;
};

// The wrapper's progress value is written to a local and discarded; the channel's thread index
// identifies the call.
int CallWrapper(NX_ENGINE_SLOT& slot, const NX_CHANNEL& channel, const PhonemeCall& call, const char* text, int state,
                char** phonemes, int* length) {
  int progress = kUnset;
  return slot.qw.qwwrapper_TextToPhoneme(channel.hQw, 0, text, 0, &progress, state, channel.nThreadIdx, kUnset,
                                         call.format, phonemes, length, kUnset, kUnset, kUnset, kUnset, kUnset,
                                         call.textType);
}

// The wrapper's text is its own until the next call: the caller gets a copy.
char* CopyPhonemes(const char* phonemes, int length) {
  if (phonemes == nullptr || length < 1) return nullptr;
  // calloc leaves a terminating zero after the copied bytes; no output or a length below 1 gives
  // null.
  char* copy = static_cast<char*>(nx_calloc(static_cast<std::size_t>(length) + 1, 1));
  if (copy != nullptr) std::memcpy(copy, phonemes, static_cast<std::size_t>(length));
  return copy;
}

// Start, fetch and end on the channel's wrapper handle.
int RunProtocol(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel, const PhonemeCall& call, char** outText, int* outLen) {
  char* phonemes = nullptr;
  int length = 0;
  // The start call passes no text; if it fails, its result is returned and no end call is made.
  const int started = CallWrapper(slot, channel, call, nullptr, kPhonemeStart, &phonemes, &length);
  NXLOG_I("fn_qwwrapper_TextToPhoneme(%d) : %d", 0, started);
  if (started != 0) return started;
  // Only a successful fetch sets the outputs; a failed fetch leaves *outText null from the earlier
  // reset.
  const int fetched = CallWrapper(slot, channel, call, call.text, kPhonemeFetch, &phonemes, &length);
  if (fetched == 0) {
    *outText = CopyPhonemes(phonemes, length);
    // A copy that could not be made must not look like an answer.
    if (*outText == nullptr && phonemes != nullptr && length >= 1) {
      CallWrapper(slot, channel, call, call.text, kPhonemeEnd, &phonemes, &length);
      return NXENGINE_MALLOC_ERROR;
    }
    *outLen = length;
  }
  // The end call follows every successful start, and its result is what the caller sees.
  return CallWrapper(slot, channel, call, call.text, kPhonemeEnd, &phonemes, &length);
}

int PhonemesOnChannelLocked(NX_ENGINE_SLOT& slot, NX_CHANNEL& channel, const PhonemeCall& call, char** outText,
                            int* outLen) {
  if (slot.qw.qwwrapper_TextToPhoneme == nullptr || slot.qw.qwwrapper_LOADTTS_EXT == nullptr) {
    return NXENGINE_INIT_ERROR;
  }
  // Any earlier output is freed first, so the caller must pass null or a pointer allocated by
  // nx_malloc or nx_calloc.
  nx_free(*outText);
  *outText = nullptr;
  ReleaseHandle(slot, channel.hQw);
  // A fresh handle copies the voice's state from the global handle, as AskFrameSizeLocked does for
  // frames.
  channel.hQw = slot.qw.qwwrapper_LOADTTS_EXT(slot.szDataPath, slot.szSpeaker, slot.szISOCode, slot.nSamplingRate);
  if (channel.hQw == nullptr) return NXENGINE_INVALID_VALUE_ERROR;
  if (slot.qw.qwwrapper_CopyInfo != nullptr) slot.qw.qwwrapper_CopyInfo(channel.hQw, slot.hQwGlobal);
  const int result = RunProtocol(slot, channel, call, outText, outLen);
  // The channel stays free: its handle goes with the call, whatever the
  // outcome, so a free channel never holds a wrapper handle.
  ReleaseHandle(slot, channel.hQw);
  return result;
}

}  // namespace

// The unnamed int parameters are ignored. The channel is borrowed under the engine lock for the
// whole call: it counts against the slot's limit but is never marked in use. nx voices return 0
// with the outputs untouched.
int NXEngine_TextToPhoneme(int slot_index, const char* text, int, int, int, int, int, int textType, int format,
                           char** outText, int* outLen) {
  NXLOG_T("NXEngine_TextToPhoneme");
  if (slot_index < 0 || slot_index >= NX_MAX_ENGINE_SLOT) return NXENGINE_INVALID_PARAM_ERROR;
  NX_ENGINE_SLOT& slot = g_Process.EngineSlots[slot_index];
  NXLOG_I("%s(%d) [%d][%d][%d]", slot.szSpeaker, slot_index, slot.bInUse, slot.bBound, slot.bLoaded);
  int error = 0;
  if (NXEngine_BoundSlot(slot_index, &error) == nullptr) return error;
  if (!slot.bLoaded) return NXENGINE_INIT_ERROR;
  if (text == nullptr || outText == nullptr || outLen == nullptr) return NXENGINE_INVALID_PARAM_ERROR;

  NxapiLock lock(NXAPI_LOCK_ENGINE);
  const int index = slot.nThreadCount < slot.nMaxChannel ? nxengine_take_channel_locked(slot_index) : -1;
  if (index < 0) return NXENGINE_OVER_CHANNEL_ERROR;
  NX_CHANNEL& channel = g_Process.Channels[index];
  // The borrowed channel gets a thread index that no open channel of this slot holds, which the
  // wrapper receives with each call.
  channel.nThreadIdx = GetThreadIdx(slot_index);
  ++slot.nThreadCount;
  const int result =
      IsQwVendor(slot.szVendor) ? PhonemesOnChannelLocked(slot, channel, {text, textType, format}, outText, outLen) : 0;
  --slot.nThreadCount;
  return result;
}
