// A host that calls the plug-in's ten exports from several threads at random
// for a bounded time, and checks what any host relies on: no crash, no
// sanitizer report (the sanitizer ends the process), no call that hangs (a
// watchdog), and a callback that keeps the promises of RequestLedger.
//
//   lorvane_stress [--seconds N] [--threads N] [--espeak] [--device SPEC]
//                  [--seed N] [--hang-seconds N]
//
// Without --device, each epoch (InitializeDLL to TerminateDLL) picks its
// sink: paced or fast, discarding or writing a WAV file.
//
// Exit status: 0 all held, 1 a promise was broken, 2 the host could not
// start, 3 a call hung.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/details/os.h>

#include "lorvane_test_paths.h"
#include "request_ledger.h"
#include "scoped_env.h"
#include "stress_plugin.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LORVANE_STRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LORVANE_STRESS_SANITIZED 1
#endif
#endif
#ifdef LORVANE_STRESS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace lorvane::stress {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int seconds = 30;
  int threads = 4;
  bool espeak = false;
  std::string device;  // empty: a sink of kDevices per epoch
  std::uint64_t seed = 0;
  int hang_seconds = 60;
};

enum class Call {
  kSpeak,
  kStop,
  kPause,
  kResume,
  kChangeVoice,
  kGetAttribute,
  kSetAttribute,
  kSetCallback,
  kClearCallback,  // SetCallback(nullptr) for a moment, then set again
  kRestart,        // TerminateDLL then InitializeDLL, with no other export running
  kReinitialize,   // InitializeDLL on an initialized plug-in
  kIdle,
  kCount
};

constexpr std::array<const char*, static_cast<std::size_t>(Call::kCount)> kCallNames = {"Speak",
                                                                                        "Stop",
                                                                                        "Pause",
                                                                                        "Resume",
                                                                                        "ChangeVoice",
                                                                                        "GetAttribute",
                                                                                        "SetAttribute",
                                                                                        "SetCallback",
                                                                                        "SetCallback(null)",
                                                                                        "TerminateDLL+InitializeDLL",
                                                                                        "InitializeDLL again",
                                                                                        "idle"};

// How often each call is drawn, in the order of Call.
constexpr std::array<int, static_cast<std::size_t>(Call::kCount)> kCallWeights = {150, 60, 30, 50, 50, 80,
                                                                                  80,  20, 5,  2,  1,  100};

// What one host thread is doing, for the watchdog.
struct ThreadSlot {
  std::atomic<int> call{-1};  // a Call, or -1 between calls
  std::atomic<std::int64_t> since_ms{0};
};

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

class StressRun {
 public:
  StressRun(const Options& options, LoadedPlugin plugin)
      : options_(options), plugin_(std::move(plugin)), slots_(static_cast<std::size_t>(options.threads) + 1) {}

  int Run();

  // The index callbacks (two, so that SetCallback really changes it).
  static void OnIndexA(int value) { current_->Heard(value); }
  static void OnIndexB(int value) { current_->Heard(value); }

 private:
  void Heard(int value);
  void HostThread(std::size_t index, std::uint64_t seed);
  void PauseBetweenCalls(std::mt19937_64& random) const;
  void Perform(Call call, std::mt19937_64& random, ThreadSlot& slot);
  void SpeakRandomText(std::mt19937_64& random);
  void Restart(bool terminate_first, std::mt19937_64& random);
  void PickDevice(std::mt19937_64& random);
  bool StartEpoch();
  void Watchdog();
  [[noreturn]] void ReportHang(std::size_t thread, int call, std::int64_t ms);
  bool Drain();
  int Report(bool drained);

  const Options options_;
  LoadedPlugin plugin_;
  const Exports& fn() const { return plugin_.fn; }

  RequestLedger ledger_;
  // Shared by every export call, exclusive around initialization and
  // termination: the host must not run those beside another export.
  std::shared_mutex lifecycle_;
  // Speak calls are numbered in the order the plug-in receives them.
  std::mutex speak_mutex_;
  std::atomic<std::uint32_t> next_request_{1};
  const std::int64_t start_ms_ = NowMs();
  std::atomic<bool> running_{true};
  std::atomic<bool> finished_{false};
  std::vector<ThreadSlot> slots_;  // one per host thread, the last for the drain
  std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Call::kCount)> counts_{};
  std::atomic<std::uint64_t> callback_stops_{0};
  std::mutex failures_mutex_;
  std::vector<std::string> failures_;  // host-side: an export that refused what it must do

  static StressRun* current_;
};

StressRun* StressRun::current_ = nullptr;

void StressRun::Heard(int value) {
  ledger_.Heard(value);
  // A host may act from inside its callback (it runs on no SDK thread);
  // never while initialization or termination holds the plug-in.
  thread_local std::minstd_rand random(std::random_device{}());
  if (value != -1 || random() % 8 != 0) return;
  std::shared_lock lock(lifecycle_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  fn().Stop();
  ++callback_stops_;
}

// Words the engines speak, marks numbered for the ledger, and now and then
// markup: prosody, a break, a stray '<', or no text at all.
std::string MakeText(std::uint32_t request, int marks, std::mt19937_64& random) {
  static constexpr std::array<const char*, 8> kWords = {"alpha", "bravo",   "charlie", "delta",
                                                        "echo",  "foxtrot", "golf",    "hotel"};
  const int shape = static_cast<int>(random() % 100);
  if (shape < 2) return {};
  const int words = shape < 6 ? 40 : 1 + static_cast<int>(random() % 10);
  std::string text;
  int mark = 0;
  for (int word = 0; word < words; ++word) {
    text += kWords[random() % kWords.size()];
    text += ' ';
    if (mark < marks && (word == 0 || random() % 3 == 0 || words - word <= marks - mark)) {
      text += "<mark name=\"" + std::to_string(MarkValue(request, ++mark)) + "\"/> ";
    }
  }
  if (shape < 10) return "<speak><prosody rate=\"150%\">" + text + "</prosody></speak>";
  if (shape < 13) return text + "<break time=\"50ms\"/> golf";
  if (shape < 15) return "a < b " + text;
  return text;
}

void StressRun::SpeakRandomText(std::mt19937_64& random) {
  const int marks = static_cast<int>(random() % 5);
  // Requests with marks are numbered in the order the plug-in receives
  // them; those without need no order, and go from several threads at once.
  std::unique_lock lock(speak_mutex_, std::defer_lock);
  if (marks > 0) lock.lock();
  const std::uint32_t request = next_request_++;
  const std::string text = MakeText(request, marks, random);
  // A short or empty text holds fewer marks than asked for.
  int placed = 0;
  for (std::size_t at = text.find("<mark "); at != std::string::npos; at = text.find("<mark ", at + 1)) ++placed;
  ledger_.Issued(request, placed);
  const int result = fn().Speak(text.c_str());
  if (result != 0) {
    std::lock_guard failures(failures_mutex_);
    failures_.push_back("Speak returned " + std::to_string(result) + " on an initialized plug-in");
  }
}

void StressRun::Perform(Call call, std::mt19937_64& random, ThreadSlot& slot) {
  if (call == Call::kIdle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
    return;
  }
  if (call == Call::kRestart || call == Call::kReinitialize) {
    std::unique_lock lock(lifecycle_);
    slot.since_ms = NowMs();
    slot.call = static_cast<int>(call);
    Restart(call == Call::kRestart, random);
    slot.call = -1;
    ++counts_[static_cast<std::size_t>(call)];
    return;
  }
  std::shared_lock lock(lifecycle_);
  slot.since_ms = NowMs();
  slot.call = static_cast<int>(call);
  static constexpr std::array<int, 6> kFlags = {0, 1, 2, 0, 1, 7};
  switch (call) {
    case Call::kSpeak:
      SpeakRandomText(random);
      break;
    case Call::kStop:
      fn().Stop();
      break;
    case Call::kPause:
      fn().Pause();
      break;
    case Call::kResume:
      fn().Resume();
      break;
    case Call::kChangeVoice: {
      const std::size_t pick = random() % (plugin_.voice_names.size() + 1);
      fn().ChangeVoice(pick < plugin_.voice_names.size() ? plugin_.voice_names[pick].c_str() : "no-such-voice");
      break;
    }
    case Call::kGetAttribute:
      fn().GetAttribute(kFlags[random() % kFlags.size()]);
      break;
    case Call::kSetAttribute:
      fn().SetAttribute(kFlags[random() % kFlags.size()], static_cast<int>(random() % 300) - 50);
      break;
    case Call::kSetCallback:
      fn().SetCallback(random() % 2 == 0 ? &StressRun::OnIndexA : &StressRun::OnIndexB);
      break;
    case Call::kClearCallback:
      fn().SetCallback(nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50));
      fn().SetCallback(&StressRun::OnIndexA);
      ledger_.CallbackRestored();
      break;
    default:
      break;
  }
  slot.call = -1;
  ++counts_[static_cast<std::size_t>(call)];
}

// Set only while nothing of the plug-in runs: it reads the variable when a
// request starts.
void StressRun::PickDevice(std::mt19937_64& random) {
  if (!options_.device.empty()) return;
  const std::string wav = (plugin_.root / "device.wav").string();
  const std::array<std::string, 4> kDevices = {"null", "null,fast", "wav:" + wav, "wav:" + wav + ",fast"};
  test::SetProcessEnv("LORVANE_AUDIO_DEVICE", kDevices[random() % kDevices.size()]);
}

bool StressRun::StartEpoch() {
  const int result = fn().InitializeDLL(plugin_.voices.string().c_str());
  if (result != 0) {
    std::lock_guard failures(failures_mutex_);
    failures_.push_back("InitializeDLL returned " + std::to_string(result));
    running_ = false;
    return false;
  }
  ledger_.BeginEpoch();
  fn().SetCallback(&StressRun::OnIndexA);
  return true;
}

// With every other export held off. InitializeDLL on an initialized
// plug-in terminates it first, so the old epoch's callbacks may come until
// it returns; the new epoch begins after it.
void StressRun::Restart(bool terminate_first, std::mt19937_64& random) {
  if (terminate_first) {
    fn().TerminateDLL();
    ledger_.EndEpoch();
    PickDevice(random);
  }
  StartEpoch();
}

// Calls come in bursts, where requests replace and stop each other before
// they sound, and calm stretches, where speech gets far enough for marks.
void StressRun::PauseBetweenCalls(std::mt19937_64& random) const {
  constexpr std::int64_t kPeriodMs = 3000;
  constexpr std::int64_t kBurstMs = 600;
  const bool burst = (NowMs() - start_ms_) % kPeriodMs < kBurstMs;
  const auto pause_ms = burst ? random() % 3 : 200 + random() % 800;
  std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
}

void StressRun::HostThread(std::size_t index, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::discrete_distribution<int> pick(kCallWeights.begin(), kCallWeights.end());
  ThreadSlot& slot = slots_[index];
  while (running_.load()) {
    Perform(static_cast<Call>(pick(random)), random, slot);
    PauseBetweenCalls(random);
  }
}

void StressRun::Watchdog() {
  const std::int64_t limit_ms = static_cast<std::int64_t>(options_.hang_seconds) * 1000;
  while (!finished_.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (std::size_t thread = 0; thread < slots_.size(); ++thread) {
      const int call = slots_[thread].call.load();
      const std::int64_t ms = NowMs() - slots_[thread].since_ms.load();
      if (call >= 0 && ms > limit_ms) ReportHang(thread, call, ms);
    }
  }
}

void StressRun::ReportHang(std::size_t thread, int call, std::int64_t ms) {
  std::fprintf(stderr, "stress: HANG: host thread %zu has been in %s for %lld ms\n", thread,
               kCallNames[static_cast<std::size_t>(call)], static_cast<long long>(ms));
  std::fprintf(stderr, "stress: last callback values:");
  for (int value : ledger_.RecentValues()) std::fprintf(stderr, " %d", value);
  std::fprintf(stderr, "\nstress: the plug-in's log is in %s\n", (plugin_.root / "logs").string().c_str());
  std::fflush(stderr);
  std::_Exit(3);
}

// Ends the run as a careful host does, and proves speech still works: a
// last request, spoken whole, with all its marks and one end.
bool StressRun::Drain() {
  std::unique_lock lock(lifecycle_);
  ThreadSlot& slot = slots_.back();
  slot.since_ms = NowMs();
  slot.call = static_cast<int>(Call::kSpeak);
  fn().Resume();
  fn().SetCallback(&StressRun::OnIndexA);
  const std::uint32_t request = next_request_++;
  const std::string text = "alpha <mark name=\"" + std::to_string(MarkValue(request, 1)) + "\"/> bravo <mark name=\"" +
                           std::to_string(MarkValue(request, 2)) + "\"/> charlie";
  ledger_.Issued(request, 2);
  fn().Speak(text.c_str());
  const int wait_ms = options_.hang_seconds * 1000 / 2;
  const bool complete = ledger_.WaitForCompleteRequest(request, wait_ms);
  // Nothing more may come: every earlier request has ended already.
  const std::size_t heard = ledger_.HeardCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (ledger_.HeardCount() != heard) {
    std::lock_guard failures(failures_mutex_);
    failures_.push_back("callbacks arrived after the last request had ended");
  }
  slot.call = static_cast<int>(Call::kRestart);
  slot.since_ms = NowMs();
  fn().TerminateDLL();
  ledger_.EndEpoch();
  slot.call = -1;
  return complete;
}

int StressRun::Run() {
  current_ = this;
  if (!StartEpoch()) return Report(false);
  std::thread watchdog([this] { Watchdog(); });
  std::vector<std::thread> threads;
  for (int index = 0; index < options_.threads; ++index) {
    threads.emplace_back([this, index] { HostThread(static_cast<std::size_t>(index), options_.seed + index); });
  }
  std::this_thread::sleep_for(std::chrono::seconds(options_.seconds));
  running_ = false;
  for (std::thread& thread : threads) thread.join();
  const bool drained = Drain();
  finished_ = true;
  watchdog.join();
  return Report(drained);
}

int StressRun::Report(bool drained) {
  const RequestLedger::Totals totals = ledger_.GetTotals();
  std::printf("stress: %d s, %d threads, seed %llu, device %s, %zu voices\n", options_.seconds, options_.threads,
              static_cast<unsigned long long>(options_.seed),
              options_.device.empty() ? "per epoch" : options_.device.c_str(), plugin_.voice_names.size());
  std::printf("stress: calls:");
  for (std::size_t call = 0; call + 1 < counts_.size(); ++call) {
    std::printf(" %s %llu,", kCallNames[call], static_cast<unsigned long long>(counts_[call].load()));
  }
  std::printf(" Stop from the callback %llu\n", static_cast<unsigned long long>(callback_stops_.load()));
  std::printf("stress: %llu requests, %llu ends, %llu marks heard, %llu epochs\n",
              static_cast<unsigned long long>(totals.requests), static_cast<unsigned long long>(totals.ends),
              static_cast<unsigned long long>(totals.marks), static_cast<unsigned long long>(totals.epochs));
  std::vector<std::string> broken = ledger_.Violations();
  {
    std::lock_guard lock(failures_mutex_);
    broken.insert(broken.end(), failures_.begin(), failures_.end());
  }
  for (const std::string& what : broken) std::printf("stress: BROKEN: %s\n", what.c_str());
  if (broken.empty() && drained) {
    std::printf("stress: ok\n");
    std::error_code ignored;
    fs::remove_all(plugin_.root, ignored);
    return 0;
  }
  std::printf("stress: the plug-in's log is in %s\n", (plugin_.root / "logs").string().c_str());
  return 1;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  options.seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--espeak") {
      options.espeak = true;
    } else if (arg == "--seconds" && has_value) {
      options.seconds = std::atoi(argv[++i]);
    } else if (arg == "--threads" && has_value) {
      options.threads = std::atoi(argv[++i]);
    } else if (arg == "--device" && has_value) {
      options.device = argv[++i];
    } else if (arg == "--seed" && has_value) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--hang-seconds" && has_value) {
      options.hang_seconds = std::atoi(argv[++i]);
    } else {
      return false;
    }
  }
  return options.seconds > 0 && options.threads > 0 && options.hang_seconds > 0;
}

}  // namespace
}  // namespace lorvane::stress

int main(int argc, char** argv) {
  using namespace lorvane::stress;
  // The plug-in logs through the shared spdlog library, which this host
  // links as well: its thread-local storage is then part of every thread's
  // static block, not a block allocated on first use in each new thread.
  // GCC 12's ThreadSanitizer runtime sizes such a block by guessing at a
  // header in front of it, and with thousands of short-lived threads a
  // wrong guess ends the run ("failed to allocate", no report).
  static_cast<void>(spdlog::details::os::thread_id());
#ifdef LORVANE_STRESS_SANITIZED
  // A sanitizer that gives up for a reason of its own (no report) says
  // where it was.
  __sanitizer_set_death_callback([] { __sanitizer_print_stack_trace(); });
#endif
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: lorvane_stress [--seconds N] [--threads N] [--espeak] [--device SPEC] [--seed N] "
                 "[--hang-seconds N]\n");
    return 2;
  }
  if (options.espeak && !LORVANE_ESPEAK_VOICES) {
    std::fprintf(stderr, "stress: --espeak: this build has no espeak voices (they are built on Linux only)\n");
    return 2;
  }
  try {
    PluginSetup setup;
    setup.stage = LORVANE_TEST_STAGE_DIR;
    if (options.espeak) setup.espeak_stage = LORVANE_STAGE_DIR;
    setup.device = options.device.empty() ? "null" : options.device;
    StressRun run(options, LoadPlugin(setup));
    return run.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stress: %s\n", e.what());
    return 2;
  }
}
