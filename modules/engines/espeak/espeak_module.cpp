/*
 * Holds one language module's voice, settings and per-slot speech streams, and turns frame calls
 * into sample frames and sync entries. A single EspeakModule, owned by ModuleLifetime, keeps the
 * voice and settings under one mutex and the slot table under another. Each slot's Channel has its
 * own mutex, held for the whole of a frame call. A state-0 call builds a SpeechStream from the
 * loaded voice, the stored settings and the user slots; later calls pull one frame at a time from
 * it, and the stream is dropped on its last frame, on an error or on abandon.
 */
#include "espeak_module.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/nx_engine.h"
#include "espeak_config.h"
#include "espeak_engine.h"
#include "espeak_host.h"
#include "espeak_stream.h"
#include "espeak_sync.h"
#include "espeak_userdict.h"

namespace {

// One thread slot. abandon is raised, and the host channels abandoned,
// without the lock, so that a state-2 call can stop a frame call that waits
// under it for espeak-ng on another thread.
struct Channel {
  // A null first channel makes every start on this slot fail with ESPEAK_ERR_MEMORY.
  ChannelPair host;
  std::mutex lock;
  // Passed to the stream's Frame, so a frame call waiting under the slot lock can see the stop.
  // Only Abandon raises and lowers it.
  std::atomic<bool> abandon{false};
  std::unique_ptr<SpeechStream> stream;
};

class EspeakModule {
 public:
  static EspeakModule& Instance();

  // The new folder's configuration and voice are checked before anything is touched, so a failed
  // load leaves the previous voice loaded and its texts playing.
  int Load(const char* data_root) {
    EspeakVoiceConfig config;
    const int read = espeak_config_load(data_root, &config);
    if (read != ESPEAK_LOAD_OK) return read;
    if (nxespeak_check_voice(config.voice.c_str()) != NXESPEAK_OK) return ESPEAK_LOAD_ERR_VOICE;
    AbandonAll();
    std::lock_guard<std::mutex> hold(lock_);
    voice_ = EspeakVoiceView{true, config.voice, config.speaker, data_root};
    return ESPEAK_LOAD_OK;
  }

  // The voice is cleared first, so any state-0 call from then on fails with ESPEAK_ERR_NOT_LOADED;
  // the slots are abandoned after. A second unload returns the error.
  int Unload() {
    bool was_loaded;
    {
      std::lock_guard<std::mutex> hold(lock_);
      was_loaded = voice_.loaded;
      voice_ = EspeakVoiceView{};
    }
    AbandonAll();
    return was_loaded ? 0 : ESPEAK_ERR_NOT_LOADED;
  }

  EspeakVoiceView Voice() {
    std::lock_guard<std::mutex> hold(lock_);
    return voice_;
  }

  const char* SpeakerName() {
    std::lock_guard<std::mutex> hold(lock_);
    return voice_.speaker.c_str();
  }

  EspeakSettings Settings() {
    std::lock_guard<std::mutex> hold(lock_);
    return settings_;
  }

  // Runs change on the stored settings under the lock, so a stream being made at the same time
  // sees the settings wholly before or wholly after it.
  template <typename Change>
  void ChangeSettings(Change change) {
    std::lock_guard<std::mutex> hold(lock_);
    change(&settings_);
  }

  // Slot -1 sits at index 0, so the loop covers all ESPEAK_THREAD_SLOTS + 1 entries. The table
  // lock is held only to read one entry and never while abandoning, since Abandon waits for the
  // slot's own lock. Slots never used are null and are skipped.
  void AbandonAll() {
    for (int thread = -1; thread < ESPEAK_THREAD_SLOTS; ++thread) {
      Channel* channel;
      {
        std::lock_guard<std::mutex> hold(channels_lock_);
        channel = channels_[static_cast<size_t>(thread + 1)].get();
      }
      if (channel != nullptr) Abandon(*channel);
    }
  }

  // Creates the slot's Channel on first use. Entries are never removed, so the returned reference
  // stays valid as long as the module does.
  Channel& ChannelOf(int thread) {
    std::lock_guard<std::mutex> hold(channels_lock_);
    auto& channel = channels_[static_cast<size_t>(thread + 1)];
    if (!channel) channel = std::make_unique<Channel>();
    return *channel;
  }

  // The order matters. The flag and the host abandons come before the slot lock, so a frame call
  // blocked inside Frame under that lock returns and frees it. Then the stream is dropped and the
  // flag lowered for the next text. A frame call that takes the lock after this finds no stream.
  void Abandon(Channel& channel) {
    channel.abandon.store(true);
    nxespeak_channel_abandon(channel.host.first.get());
    nxespeak_channel_abandon(channel.host.second.get());
    std::lock_guard<std::mutex> hold(channel.lock);
    channel.stream.reset();
    channel.abandon.store(false);
  }

 private:
  friend class ModuleLifetime;
  // Only ModuleLifetime creates the instance.
  EspeakModule() : settings_(DefaultSettings()) {}

  std::mutex lock_;
  EspeakVoiceView voice_;
  EspeakSettings settings_;
  std::mutex channels_lock_;
  std::array<std::unique_ptr<Channel>, ESPEAK_THREAD_SLOTS + 1> channels_;
};

// The module's state, from the module's load to its unload. Whatever its
// slots are speaking is abandoned at the end: the worker of libnxespeak,
// which stays, must not keep synthesizing for a module that is gone. At
// process exit the state itself is kept, since a host may still stop its
// speech (frame calls in state 2) after the exit-time cleanup of the
// modules it loaded, as a plug-in's unload hook does.
class ModuleLifetime {
 public:
  ModuleLifetime() : module_(new EspeakModule()) {}
  ~ModuleLifetime() {
    module_->AbandonAll();
    // nxespeak_process_exiting answers 1 only once g_exit_watch's handler has run, which happens
    // at process exit and not when only this module is unloaded.
    if (nxespeak_process_exiting() == 0) delete module_;
  }
  ModuleLifetime(const ModuleLifetime&) = delete;
  ModuleLifetime& operator=(const ModuleLifetime&) = delete;

  EspeakModule& module() const { return *module_; }

 private:
  EspeakModule* const module_;
};

ModuleLifetime g_lifetime;

// Constructed after g_lifetime: the exit handler it registers in libnxespeak
// then runs before g_lifetime's cleanup at process exit, and not at all when
// only this module is unloaded.
struct ExitWatch {
  ExitWatch() { nxespeak_watch_exit(); }
} g_exit_watch;

// The number of bytes a caller's frame buffer must hold; reported by a frame call that has neither
// text nor buffer.
constexpr int kFrameBytes = ESPEAK_FRAME_SAMPLES * static_cast<int>(sizeof(int16_t));

// A new-style sync structure needs room for the most entries one frame can report,
// ESPEAK_FRAME_MAX_ENTRIES.
bool IsUsableSyncNew(const void* sync) {
  const auto* info = static_cast<const NX_SYNC_INFO_NEW*>(sync);
  return info->pWords != nullptr && info->nMaxWordNum >= ESPEAK_FRAME_MAX_ENTRIES;
}

// Starts the text of a state-0 call on the channel.
int StartText(Channel& channel, const EspeakFrameCall& call) {
  // On any error the slot keeps whatever stream it had and the sync structure is untouched. On
  // success the new-style structure is emptied before the first frame fills it.
  const int made = espeak_module_make_stream(call.text, call.requested, channel.host, &channel.stream,
                                             call.dict_idx, call.config_idx);
  if (made != 0) return made;
  if (call.sync_new != nullptr) espeak_sync_clear(static_cast<NX_SYNC_INFO_NEW*>(call.sync_new));
  return 0;
}

int NextFrame(Channel& channel, const EspeakFrameCall& call) {
  // The stream's count of entries reported before this frame, handed to the new-style report
  // together with this frame's entries.
  const int32_t before = channel.stream->entries_reported();
  FrameOutput output;
  const int result =
      channel.stream->Frame(static_cast<int16_t*>(call.buffer), ESPEAK_FRAME_SAMPLES, channel.abandon, &output);
  // A failed frame ends the text: the stream is dropped, so the next state-1 call gets
  // ESPEAK_ERR_NO_TEXT, and neither size nor sync is written.
  if (result < 0) {
    channel.stream.reset();
    return result;
  }
  *call.size = output.samples * static_cast<int>(sizeof(int16_t));
  // When both structures are given, only the new-style one is filled.
  if (call.sync_new != nullptr) {
    espeak_sync_report_new(static_cast<NX_SYNC_INFO_NEW*>(call.sync_new), output.entries, before);
  } else if (call.sync_old != nullptr) {
    espeak_sync_report_old(static_cast<NX_SYNC_INFO_OLD*>(call.sync_old), output.entries);
  }
  // Dropping the stream after its last frame frees the slot, and a further state-1 call returns
  // ESPEAK_ERR_NO_TEXT.
  if (result == NX_FRAME_LAST) channel.stream.reset();
  return result;
}

}  // namespace

EspeakModule& EspeakModule::Instance() { return g_lifetime.module(); }

namespace {

// Fields of the user configuration below 0 keep the prosody's value, and a null configuration
// changes nothing.
void ApplyUserConfig(const EspeakUserConfig* config, NXESPEAK_PROSODY* prosody) {
  if (config == nullptr) return;
  if (config->word_gap >= 0) prosody->wordGap = config->word_gap;
  if (config->intonation >= 0) prosody->intonation = config->intonation;
  if (config->capitals >= 0) prosody->capitals = config->capitals;
  if (config->punctuation >= 0) prosody->punctuation = config->punctuation;
}

}  // namespace

int espeak_module_make_stream(const char* text, const EspeakProsody& requested, const ChannelPair& channels,
                              std::unique_ptr<SpeechStream>* stream, int dictIdx, int configIdx) {
  EspeakModule& module = EspeakModule::Instance();
  const EspeakVoiceView voice = module.Voice();
  if (!voice.loaded) return ESPEAK_ERR_NOT_LOADED;
  const EspeakSettings settings = module.Settings();
  EspeakProsody prosody{};
  // The request's -1 fields are filled from the stored prosody; a refusal by ResolveProsody
  // becomes ESPEAK_ERR_ARGUMENT.
  if (!ResolveProsody(requested, settings.prosody, &prosody)) return ESPEAK_ERR_ARGUMENT;
  // strnlen stops one byte past the limit, so an overlong text is detected without measuring all
  // of it. A text of exactly ESPEAK_MAX_TEXT_BYTES bytes is accepted.
  const size_t length = strnlen(text, ESPEAK_MAX_TEXT_BYTES + 1);
  if (length > ESPEAK_MAX_TEXT_BYTES) return ESPEAK_ERR_TOO_LONG;
  if (channels.first.get() == nullptr) return ESPEAK_ERR_MEMORY;  // libnxespeak could not open it
  StreamSettings chosen;
  // The stream gets its own copies of the voice name and the pauses, so a later load or settings
  // change leaves a playing text as it is.
  chosen.voice = PieceVoice{voice.voice, ToEspeakProsody(prosody)};
  chosen.pause_ms = prosody.pause;
  chosen.comma_pause_ms = settings.comma_pause;
  chosen.first_pause_ms = settings.first_pause;
  chosen.last_pause_ms = settings.last_pause;
  // Taken as they are now: an unload while the text plays changes nothing
  // in it.
  chosen.dictionary = espeak_userdict_dictionary(dictIdx);
  // The user configuration is laid over the converted prosody, so its values override both the
  // request and the stored settings.
  ApplyUserConfig(espeak_userdict_config(configIdx).get(), &chosen.voice.prosody);
  *stream = std::make_unique<SpeechStream>(std::string(text, length), std::move(chosen), channels);
  return 0;
}

int espeak_module_load(const char* dataRoot) { return EspeakModule::Instance().Load(dataRoot); }

// Makes the same checks as Load, without abandoning or replacing anything.
int espeak_module_verify(const char* dataRoot) {
  EspeakVoiceConfig config;
  const int read = espeak_config_load(dataRoot, &config);
  if (read != ESPEAK_LOAD_OK) return read;
  return nxespeak_check_voice(config.voice.c_str()) == NXESPEAK_OK ? ESPEAK_LOAD_OK : ESPEAK_LOAD_ERR_VOICE;
}

int espeak_module_unload() { return EspeakModule::Instance().Unload(); }

EspeakVoiceView espeak_module_voice() { return EspeakModule::Instance().Voice(); }

const char* espeak_module_speaker_name() { return EspeakModule::Instance().SpeakerName(); }

// The request's -1 fields keep their stored values. An invalid request leaves the settings
// unchanged.
int espeak_module_set_prosody(const EspeakProsody& requested) {
  EspeakModule& module = EspeakModule::Instance();
  EspeakProsody resolved{};
  if (!ResolveProsody(requested, module.Settings().prosody, &resolved)) return ESPEAK_ERR_ARGUMENT;
  module.ChangeSettings([&](EspeakSettings* settings) { settings->prosody = resolved; });
  return 0;
}

int espeak_module_set_comma_pause(int32_t ms) {
  if (!IsValidPauseMs(ms, false)) return ESPEAK_ERR_ARGUMENT;
  EspeakModule::Instance().ChangeSettings([ms](EspeakSettings* settings) { settings->comma_pause = ms; });
  return 0;
}

// A value of -1 keeps the stored pause for that end while the other is still set.
int espeak_module_set_first_last(int32_t first, int32_t last) {
  if (!IsValidPauseMs(first, true) || !IsValidPauseMs(last, true)) return ESPEAK_ERR_ARGUMENT;
  EspeakModule::Instance().ChangeSettings([first, last](EspeakSettings* settings) {
    if (first != -1) settings->first_pause = first;
    if (last != -1) settings->last_pause = last;
  });
  return 0;
}

EspeakSettings espeak_module_settings() { return EspeakModule::Instance().Settings(); }

// A call with neither text nor buffer, other than an abandon, is a size query. It is answered
// before the slot is checked, reporting kFrameBytes and NX_FRAME_MORE.
int espeak_module_frame(int thread, const EspeakFrameCall& call) {
  if (call.text == nullptr && call.buffer == nullptr && call.state != NX_FRAME_STATE_ABANDON) {
    if (call.size == nullptr) return ESPEAK_ERR_ARGUMENT;
    *call.size = kFrameBytes;
    return NX_FRAME_MORE;
  }
  if (thread < -1 || thread >= ESPEAK_THREAD_SLOTS) return ESPEAK_ERR_ARGUMENT;
  EspeakModule& module = EspeakModule::Instance();
  Channel& channel = module.ChannelOf(thread);
  // An abandon needs no buffer or text and always reports a last, empty frame, even for a slot
  // with nothing playing.
  if (call.state == NX_FRAME_STATE_ABANDON) {
    module.Abandon(channel);
    if (call.size != nullptr) *call.size = 0;
    return NX_FRAME_LAST;
  }
  // All argument checks come before the slot lock, so a bad call never waits behind a running
  // frame.
  const bool bad_state = call.state != NX_FRAME_STATE_FIRST && call.state != NX_FRAME_STATE_NEXT;
  if (bad_state || call.size == nullptr || call.buffer == nullptr ||
      (call.state == NX_FRAME_STATE_FIRST && call.text == nullptr) ||
      (call.sync_new != nullptr && !IsUsableSyncNew(call.sync_new))) {
    return ESPEAK_ERR_ARGUMENT;
  }
  // The lock is held across the whole frame, including the wait for espeak-ng, so calls on one
  // slot run one at a time. Only Abandon reaches the slot without it.
  std::lock_guard<std::mutex> hold(channel.lock);
  // A state-0 call replaces any text still playing on the slot. A state-1 call without a stream
  // means none was started or the last one has ended.
  if (call.state == NX_FRAME_STATE_FIRST) {
    const int started = StartText(channel, call);
    if (started != 0) return started;
  } else if (!channel.stream) {
    return ESPEAK_ERR_NO_TEXT;
  }
  return NextFrame(channel, call);
}
