// Conversion speed through the SDK's resampler slots (SetFrame_Resampling,
// block by block, with its buffer handling) against speexdsp called
// directly at the same quality, on the same audio in the same run. The slot
// layer should cost little: the ratio (through the SDK / direct) ought to
// stay at 0.95 or above.

#include <speex/speex_resampler.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "audio/nxapi_resample.h"
#include "audio/nxapi_resample_frame.h"
#include "base/nxapi_memory.h"
#include "handle/voice_info.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInRate = 22050;
constexpr int kOutRate = 16000;
constexpr int kSeconds = 20;
constexpr int kBlockSamples = 2048;  // a typical engine frame
constexpr int kQuality = 4;
constexpr int kRounds = 5;

std::vector<int16_t> Tone() {
  std::vector<int16_t> pcm(static_cast<std::size_t>(kInRate) * kSeconds);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * std::numbers::pi * 440.0 * i / kInRate)));
  }
  return pcm;
}

// Output samples per second of one pass through the SDK.
double ThroughSlots(const std::vector<int16_t>& tone, std::int64_t* produced) {
  VOICE_INFO voice;
  std::memset(&voice, 0, sizeof voice);
  voice.audio.audiofmt.nSampling = kInRate;
  voice.nOutputSampling = kOutRate;
  voice.dOutputRatio = static_cast<double>(kOutRate) / kInRate;
  voice.nResamplerSlot = -1;
  voice.OutputType = NXAPI_OUTPUT_BUFFER;

  std::int64_t samples = 0;
  const auto start = Clock::now();
  for (std::size_t at = 0; at < tone.size(); at += kBlockSamples) {
    const int bytes = static_cast<int>(std::min<std::size_t>(kBlockSamples, tone.size() - at) * 2);
    char* block = static_cast<char*>(nx_malloc(static_cast<std::size_t>(bytes)));
    std::memcpy(block, tone.data() + at, static_cast<std::size_t>(bytes));
    const int out = SetFrame_Resampling(&voice, &block, bytes);
    if (out > 0) samples += out / 2;
    nx_free(block);
  }
  char* tail = nullptr;
  const int drained = SetFrame_Resampling(&voice, &tail, 0);
  if (drained > 0) samples += drained / 2;
  nx_free(tail);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  *produced = samples;
  return samples / seconds;
}

// The same blocks straight through one speexdsp resampler.
double Direct(const std::vector<int16_t>& tone, std::int64_t* produced) {
  int error = 0;
  SpeexResamplerState* state = speex_resampler_init(1, kInRate, kOutRate, kQuality, &error);
  speex_resampler_skip_zeros(state);
  std::vector<int16_t> out(kBlockSamples);  // room for any block at a lower output rate
  std::int64_t samples = 0;
  const auto start = Clock::now();
  for (std::size_t at = 0; at < tone.size(); at += kBlockSamples) {
    spx_uint32_t inLen = static_cast<spx_uint32_t>(std::min<std::size_t>(kBlockSamples, tone.size() - at));
    spx_uint32_t outLen = static_cast<spx_uint32_t>(out.size());
    speex_resampler_process_int(state, 0, tone.data() + at, &inLen, out.data(), &outLen);
    samples += outLen;
  }
  spx_uint32_t inLen = static_cast<spx_uint32_t>(speex_resampler_get_input_latency(state));
  spx_uint32_t outLen = static_cast<spx_uint32_t>(out.size());
  speex_resampler_process_int(state, 0, nullptr, &inLen, out.data(), &outLen);
  samples += outLen;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  speex_resampler_destroy(state);
  *produced = samples;
  return samples / seconds;
}

}  // namespace

int main() {
  nxapi_resampler_table_init();
  const std::vector<int16_t> tone = Tone();
  double bestSdk = 0;
  double bestDirect = 0;
  std::int64_t sdkSamples = 0;
  std::int64_t directSamples = 0;
  // Alternating rounds, best of each, so that neither side gets the warm
  // caches or the quiet moment alone.
  for (int round = 0; round < kRounds; ++round) {
    bestSdk = std::max(bestSdk, ThroughSlots(tone, &sdkSamples));
    bestDirect = std::max(bestDirect, Direct(tone, &directSamples));
  }
  nxapi_resampler_table_release();
  std::printf("%d s of a tone, %d -> %d Hz, blocks of %d samples, quality %d\n", kSeconds, kInRate,
              kOutRate, kBlockSamples, kQuality);
  std::printf("through the slots: %.0f samples/s (%lld samples)\n", bestSdk,
              static_cast<long long>(sdkSamples));
  std::printf("speexdsp directly: %.0f samples/s (%lld samples)\n", bestDirect,
              static_cast<long long>(directSamples));
  std::printf("ratio (slots / direct): %.3f\n", bestSdk / bestDirect);
  return sdkSamples == directSamples ? 0 : 1;
}
