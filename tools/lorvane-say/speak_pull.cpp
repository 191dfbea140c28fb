// Speech to standard output: the SDK's pull API hands the audio over block
// by block as it is synthesized, and each block is written at once, so a
// player reading the pipe starts before the text is done. Standard output
// carries nothing but the audio; messages and marks go to standard error.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/nx_engine.h"
#include "process_io.h"
#include "speak.h"
#include "voice_handle.h"

namespace say {

namespace {

constexpr int kRawPcm16 = 0;  // the SDK's buffer format for headerless 16-bit PCM
constexpr int kFrameBlocks = -1;
constexpr int kTextTypeUtf8Ssml = NXAPI_TEXT_UTF8 | NXAPI_TEXT_SSML;
constexpr int kWavHeaderBytes = 44;
// Sizes a WAV stream of unknown length announces; players read to the end.
constexpr std::uint32_t kUnknownLength = 0xFFFFFFFF;

volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

void PutLe(unsigned char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A 16-bit mono PCM WAV header for `data_bytes` of audio at `rate`.
void WavHeader(unsigned char (&header)[kWavHeaderBytes], int rate, std::uint32_t data_bytes) {
  std::memcpy(header, "RIFF", 4);
  PutLe(header + 4, data_bytes == kUnknownLength ? kUnknownLength : data_bytes + 36, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);  // PCM
  PutLe(header + 22, 1, 2);  // mono
  PutLe(header + 24, static_cast<std::uint32_t>(rate), 4);
  PutLe(header + 28, static_cast<std::uint32_t>(rate) * 2, 4);
  PutLe(header + 32, 2, 2);
  PutLe(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLe(header + 40, data_bytes, 4);
}

// Standard output redirected to a file gets the real sizes once the speech
// is complete; a pipe keeps the stream header.
void FinishWavFile(int rate, std::uint64_t data_bytes) {
  if (data_bytes > kUnknownLength - 36 || !RewindAudioOutput()) return;
  unsigned char header[kWavHeaderBytes];
  WavHeader(header, rate, static_cast<std::uint32_t>(data_bytes));
  WriteAudioOutput(header, sizeof header);
}

// The rate the audio leaves at: the one asked for, else the voice's own.
int OutputRate(const PluginFunctions& plugin, const Options& options, ENGINE_INFO* engine) {
  if (options.sample_rate) return *options.sample_rate;
  int rate = 0;
  if (plugin.GetTTSInfo(engine, NX_TTSINFO_SAMPLING_RATE, nullptr, &rate, sizeof rate) != 0) return 0;
  return rate;
}

void PrintMarks(const PluginFunctions& plugin, VOICE_INFO* handle) {
  const int count = plugin.GetMarkCount(handle);
  for (int i = 0; i < count; ++i) {
    MARK_INFO mark{};
    if (plugin.GetMarkInfo(handle, i, &mark) == 0) std::fprintf(stderr, "mark %s\n", mark.szName);
  }
}

enum class PullEnd { kFinished, kInterrupted, kReaderGone };

// Pulls every block of the open request and writes it out. A failed pull
// is returned as its code.
int PullToOutput(const PluginFunctions& plugin, const Options& options, VOICE_INFO* handle, PullEnd* end,
                 std::uint64_t* written) {
  for (;;) {
    if (g_interrupted) {
      *end = PullEnd::kInterrupted;
      return 0;
    }
    void* block = nullptr;
    SYNC_HISTORY* history = nullptr;
    const int n = plugin.GetBuffer_Sync(handle, &block, &history);
    if (n <= 0) {
      *end = PullEnd::kFinished;
      return n;
    }
    const bool delivered = WriteAudioOutput(block, static_cast<std::size_t>(n));
    plugin.FreeBuffer(block);
    if (!delivered) {
      *end = PullEnd::kReaderGone;
      return 0;
    }
    *written += static_cast<std::uint64_t>(n);
    if (!options.quiet) PrintMarks(plugin, handle);
  }
}

}  // namespace

int SpeakToStandardOutput(const PluginFunctions& plugin, const Options& options, const std::string& voice) {
  OwnVoice owned;
  ENGINE_INFO* engine = nullptr;
  if (const int opened = OpenVoiceHandle(plugin, options, voice, &owned, &engine); opened != kExitOk) return opened;
  VOICE_INFO* handle = owned.get();
  if (int code = plugin.SetOutputBuffer(handle, kRawPcm16); code != 0) {
    return FailStep(plugin, handle, "selecting buffer output", code);
  }
  if (options.sample_rate) {
    if (int code = plugin.SetOutputSampling(handle, *options.sample_rate); code != 0) {
      std::fprintf(stderr,
                   "lorvane-say: --sample-rate %d is not a rate the SDK converts to "
                   "(8000, 11025, 16000, 22050, 44100, 48000)\n",
                   *options.sample_rate);
      return kExitUsage;
    }
  }
  const int rate = OutputRate(plugin, options, engine);
  // A reader that leaves early (| head) ends the speech, not the program.
  PrepareAudioOutput();
  if (!options.raw) {
    unsigned char header[kWavHeaderBytes];
    WavHeader(header, rate, kUnknownLength);
    if (!WriteAudioOutput(header, sizeof header)) return kExitOk;
  }
  if (int code = plugin.BufferOpen(handle, options.text.c_str(), -1, kTextTypeUtf8Ssml, kFrameBlocks); code != 0) {
    return FailStep(plugin, handle, "opening the speech", code);
  }
  std::signal(SIGINT, OnInterrupt);
  PullEnd end = PullEnd::kFinished;
  std::uint64_t written = 0;
  const int pulled = PullToOutput(plugin, options, handle, &end, &written);
  std::signal(SIGINT, SIG_DFL);
  const int closed = plugin.BufferClose(handle);
  if (pulled < 0) return FailStep(plugin, handle, "synthesizing the speech", pulled);
  if (closed != 0) return FailStep(plugin, handle, "closing the speech", closed);
  if (end == PullEnd::kInterrupted) return kExitInterrupted;
  if (!options.raw && end == PullEnd::kFinished) FinishWavFile(rate, written);
  if (!options.quiet && end == PullEnd::kFinished) std::fputs("done\n", stderr);
  return kExitOk;
}

}  // namespace say
