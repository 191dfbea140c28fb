// The C interface of libnxespeak.so: the binding's calls under its lock,
// and the channels that the synthesis worker serves.
#include "espeak_host.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "espeak_binding.h"
#include "espeak_host_testing.h"
#include "espeak_worker.h"

// A module's handle on one channel.
struct NXESPEAK_CHANNEL {
  std::shared_ptr<ChannelState> state;
};

namespace {

std::atomic<bool> g_exiting{false};

void MarkExiting() { g_exiting.store(true); }

// Runs body under the lock with espeak-ng initialized; nothing thrown inside
// leaves this library.
template <typename Body>
int WithEspeak(Body body) noexcept {
  try {
    EspeakBinding& binding = EspeakBinding::Instance();
    std::unique_lock<std::mutex> hold = EspeakWorker::Instance().AcquireEspeak(binding.lock());
    const int rate = binding.EnsureInitialized();
    if (rate < 0) return rate;
    return body(binding);
  } catch (const std::bad_alloc&) {
    return NXESPEAK_ERR_MEMORY;
  } catch (...) {
    return NXESPEAK_ERR_SYNTHESIS;
  }
}

// Runs a job on the synthesis worker, in its turn among the syntheses of
// every channel, and waits for its result.
int RunOnWorker(std::function<int(EspeakBinding&)> task) {
  EspeakWorker& worker = EspeakWorker::Instance();
  const std::shared_ptr<ChannelState> channel = worker.Open();
  SynthJob job;
  job.task = std::move(task);
  const int submitted = worker.Submit(channel, std::move(job));
  if (submitted != NXESPEAK_OK) return submitted;
  const NXESPEAK_SINK nothing{nullptr, nullptr, nullptr};
  int result = NXESPEAK_MORE;
  while (result == NXESPEAK_MORE) result = worker.Read(channel, 1, nothing);
  return result;
}

// On the worker: espeak-ng's phonemes of the text, clause by clause.
int Phonemize(EspeakBinding& binding, const std::string& voice, const std::string& text, int ipa,
              std::vector<std::string>* clauses) {
  const int selected = binding.SelectVoice(voice.c_str());
  if (selected != NXESPEAK_OK) return selected;
  binding.ClearAnnouncements();
  const int mode = ipa != 0 ? espeakPHONEMES_IPA : 0;
  const void* cursor = text.c_str();
  // espeak-ng advances the cursor one clause per call and clears it at the
  // end of the text.
  while (cursor != nullptr) {
    const char* clause = espeak_TextToPhonemes(&cursor, espeakCHARS_UTF8, mode);
    if (clause != nullptr) clauses->emplace_back(clause);
  }
  return NXESPEAK_OK;
}

}  // namespace

extern "C" {

int nxespeak_sample_rate(void) {
  return WithEspeak([](EspeakBinding& binding) { return binding.EnsureInitialized(); });
}

const char* nxespeak_version(void) {
  static std::string version;
  static std::once_flag once;
  std::call_once(once, [] {
    WithEspeak([](EspeakBinding& binding) {
      version = binding.version();
      return 0;
    });
  });
  return version.c_str();
}

const char* nxespeak_data_path(void) {
  static std::string path;
  static std::once_flag once;
  std::call_once(once, [] {
    WithEspeak([](EspeakBinding& binding) {
      path = binding.data_path();
      return 0;
    });
  });
  return path.c_str();
}

int nxespeak_check_voice(const char* voice) {
  return WithEspeak([voice](EspeakBinding& binding) { return binding.SelectVoice(voice); });
}

int nxespeak_text_to_phonemes(const char* voice, const char* text, int ipa, NXESPEAK_APPEND append, void* context) {
  if (voice == nullptr || text == nullptr || append == nullptr) return NXESPEAK_ERR_ARGUMENT;
  try {
    // The clauses come back to this thread: the worker never calls into a
    // module.
    std::vector<std::string> clauses;
    const int result =
        RunOnWorker([&](EspeakBinding& binding) { return Phonemize(binding, voice, text, ipa, &clauses); });
    if (result != NXESPEAK_OK) return result;
    for (const std::string& clause : clauses) append(context, clause.c_str());
    return NXESPEAK_OK;
  } catch (const std::bad_alloc&) {
    return NXESPEAK_ERR_MEMORY;
  } catch (...) {
    return NXESPEAK_ERR_SYNTHESIS;
  }
}

NXESPEAK_CHANNEL* nxespeak_channel_open(void) {
  try {
    return new NXESPEAK_CHANNEL{EspeakWorker::Instance().Open()};
  } catch (...) {
    return nullptr;
  }
}

void nxespeak_channel_close(NXESPEAK_CHANNEL* channel) {
  if (channel == nullptr) return;
  try {
    EspeakWorker::Instance().Abandon(*channel->state);
  } catch (...) {
    // The worker drops a synthesis nobody reads once others wait; freeing
    // the handle is what matters here.
  }
  delete channel;
}

namespace {

int SubmitJob(NXESPEAK_CHANNEL* channel, const char* voice, const NXESPEAK_PROSODY* prosody, const char* text,
              int endPause, bool ahead) {
  if (channel == nullptr || voice == nullptr || prosody == nullptr || text == nullptr) return NXESPEAK_ERR_ARGUMENT;
  try {
    SynthJob job{nullptr, 0, voice, *prosody, text, endPause != 0, ahead, {}};
    return EspeakWorker::Instance().Submit(channel->state, std::move(job));
  } catch (const std::bad_alloc&) {
    return NXESPEAK_ERR_MEMORY;
  } catch (...) {
    return NXESPEAK_ERR_SYNTHESIS;
  }
}

}  // namespace

int nxespeak_channel_submit(NXESPEAK_CHANNEL* channel, const char* voice, const NXESPEAK_PROSODY* prosody,
                            const char* text, int endPause) {
  return SubmitJob(channel, voice, prosody, text, endPause, false);
}

int nxespeak_channel_submit_ahead(NXESPEAK_CHANNEL* channel, const char* voice, const NXESPEAK_PROSODY* prosody,
                                  const char* text, int endPause) {
  return SubmitJob(channel, voice, prosody, text, endPause, true);
}

int nxespeak_channel_read(NXESPEAK_CHANNEL* channel, int minSamples, const NXESPEAK_SINK* sink) {
  if (channel == nullptr || sink == nullptr) return NXESPEAK_ERR_ARGUMENT;
  try {
    return EspeakWorker::Instance().Read(channel->state, minSamples, *sink);
  } catch (const std::bad_alloc&) {
    return NXESPEAK_ERR_MEMORY;
  } catch (...) {
    return NXESPEAK_ERR_SYNTHESIS;
  }
}

void nxespeak_channel_abandon(NXESPEAK_CHANNEL* channel) {
  if (channel == nullptr) return;
  try {
    EspeakWorker::Instance().Abandon(*channel->state);
  } catch (...) {
    // Only a failing mutex throws here; the reader then ends on its own.
  }
}

void nxespeak_watch_exit(void) {
  // Registered from this library, the handler stays when the module that
  // asked is unloaded; a failed registration leaves the answer 0, which
  // frees a module's state at exit, as any static would be.
  std::atexit(&MarkExiting);
}

int nxespeak_process_exiting(void) { return g_exiting.load() ? 1 : 0; }

void nxespeak_worker_stats(NXESPEAK_WORKER_STATS* stats) {
  if (stats == nullptr) return;
  try {
    EspeakWorker::Instance().Stats(stats);
  } catch (...) {
    *stats = NXESPEAK_WORKER_STATS{};
  }
}

void nxespeak_worker_await_change(const NXESPEAK_WORKER_STATS* seen, int32_t timeout_ms) {
  if (seen == nullptr || timeout_ms < 0) return;
  try {
    EspeakWorker::Instance().AwaitStateChange(*seen, std::chrono::milliseconds(timeout_ms));
  } catch (...) {
    // Counters for tests only.
  }
}

void nxespeak_worker_await_idle(int32_t timeout_ms) {
  if (timeout_ms < 0) return;
  try {
    EspeakWorker::Instance().AwaitIdle(std::chrono::milliseconds(timeout_ms));
  } catch (...) {
    // Counters for tests only.
  }
}

void nxespeak_worker_reset_high_water(void) {
  try {
    EspeakWorker::Instance().ResetHighWater();
  } catch (...) {
    // Counters for tests only.
  }
}

}  // extern "C"
