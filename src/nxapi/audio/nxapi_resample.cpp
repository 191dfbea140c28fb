// The process-wide resampler slot table: each slot holds one speexdsp
// resampler, taken by a handle for the conversion of its request and given
// back when the request's piece has been drained.

#include "audio/nxapi_resample.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstdint>

#include "base/nxapi_locks.h"
#include "nxapi_process.h"

namespace {

// The quality every slot converts at; cost and sound are tuned for it.
constexpr int kResamplerQuality = 4;

// Rates outside this range are no audio rate speexdsp is meant for, and the
// cast to its unsigned rate type must stay defined.
constexpr double kMinRate = 1.0;
constexpr double kMaxRate = 1000000.0;

// Headroom of the output budget over the exact ratio, in bytes: the
// converter's fractional phase may yield one or two samples more.
constexpr std::int64_t kBudgetHeadroomBytes = 4;

bool IsValidRate(double rate) { return rate >= kMinRate && rate <= kMaxRate; }

SpeexResamplerState* CreateResampler(double inRate, double outRate) {
  int error = RESAMPLER_ERR_SUCCESS;
  SpeexResamplerState* state =
      speex_resampler_init(1, static_cast<spx_uint32_t>(inRate), static_cast<spx_uint32_t>(outRate),
                           kResamplerQuality, &error);
  if (state == nullptr || error != RESAMPLER_ERR_SUCCESS) {
    if (state != nullptr) speex_resampler_destroy(state);
    return nullptr;
  }
  speex_resampler_reset_mem(state);
  // Without this the converted stream starts late by half the filter, and
  // text positions scaled by the ratio would no longer match the audio; the
  // held-back half comes out when the piece is drained.
  speex_resampler_skip_zeros(state);
  return state;
}

int TakeFreeSlot(SpeexResamplerState* state) {
  NxapiLock lock(NXAPI_LOCK_RESAMPLER);
  for (int slot = 0; slot < NX_MAX_RESAMPLER_SLOT; ++slot) {
    if (g_Process.ResamplerSlots[slot].bInUse == 0) {
      g_Process.ResamplerSlots[slot].bInUse = 1;
      g_Process.ResamplerSlots[slot].pState = state;
      return slot;
    }
  }
  return -1;
}

void ClearSlot(NX_RESAMPLER_SLOT& slot) {
  if (slot.pState != nullptr) speex_resampler_destroy(slot.pState);
  slot.pState = nullptr;
  slot.bInUse = 0;
}

// Output samples for `inSamples` input samples at the slot's rates, never
// beyond what `outCapacity` bytes hold. Computed in 64 bits: a piece of a
// few tens of kilobytes times a rate already leaves the 32-bit range.
spx_uint32_t OutputBudget(SpeexResamplerState* state, spx_uint32_t inSamples, int outCapacity) {
  spx_uint32_t inRate = 0;
  spx_uint32_t outRate = 0;
  speex_resampler_get_rate(state, &inRate, &outRate);
  const std::int64_t inBytes = static_cast<std::int64_t>(inSamples) * 2;
  const std::int64_t budgetBytes =
      (inRate > 0 ? inBytes * outRate / inRate : 0) + kBudgetHeadroomBytes;
  return static_cast<spx_uint32_t>(std::min<std::int64_t>(budgetBytes, outCapacity) / 2);
}

}  // namespace

void nxapi_resampler_table_init() {
  // The converter is usable without the rest of the SDK (benches, tests);
  // its lock comes from the SDK's lock table all the same.
  nxapi_locks_create();
}

void nxapi_resampler_table_release() {
  NxapiLock lock(NXAPI_LOCK_RESAMPLER);
  for (NX_RESAMPLER_SLOT& slot : g_Process.ResamplerSlots) ClearSlot(slot);
}

int RATEAPI_MULTI_INIT(double inRate, double outRate) {
  if (!nxapi_locks_exist() || !IsValidRate(inRate) || !IsValidRate(outRate)) return -1;
  SpeexResamplerState* state = CreateResampler(inRate, outRate);
  if (state == nullptr) return -1;
  const int slot = TakeFreeSlot(state);
  if (slot < 0) speex_resampler_destroy(state);
  return slot;
}

int RATEAPI_MULTI_PROCESS(int slot, const void* input, int inBytes, void* output, int outCapacity) {
  if (slot < 0 || slot >= NX_MAX_RESAMPLER_SLOT) return -1;
  SpeexResamplerState* state = g_Process.ResamplerSlots[slot].pState;
  if (state == nullptr) return -1;
  if (output == nullptr) return -30;
  if (outCapacity < 1) return -40;
  if (inBytes < 0 || (input == nullptr && inBytes != 0)) return -1;

  // Draining feeds silence for the filter's half-length, which pushes out
  // the samples the converter still holds back.
  spx_uint32_t inSamples = input != nullptr ? static_cast<spx_uint32_t>(inBytes / 2)
                                            : static_cast<spx_uint32_t>(speex_resampler_get_input_latency(state));
  spx_uint32_t outSamples = OutputBudget(state, inSamples, outCapacity);
  speex_resampler_process_int(state, 0, static_cast<const spx_int16_t*>(input), &inSamples,
                              static_cast<spx_int16_t*>(output), &outSamples);
  return static_cast<int>(outSamples) * 2;
}

void RATEAPI_MULTI_UNINIT(int slot) {
  if (!nxapi_locks_exist() || slot < 0 || slot >= NX_MAX_RESAMPLER_SLOT) return;
  NxapiLock lock(NXAPI_LOCK_RESAMPLER);
  ClearSlot(g_Process.ResamplerSlots[slot]);
}
