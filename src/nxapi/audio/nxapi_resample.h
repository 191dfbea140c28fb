// Sample-rate conversion of 16-bit mono PCM through a process-wide table of
// resampler slots.
#pragma once

struct VOICE_INFO;

#define NX_MAX_RESAMPLER_SLOT 1024

struct SpeexResamplerState_;

// One slot of the process-wide table (nxapi_process.h).
struct NX_RESAMPLER_SLOT {
  int bInUse;
  SpeexResamplerState_* pState;
};

// Set up at SDK start-up and released at exit, with the table's lock.
void nxapi_resampler_table_init();
void nxapi_resampler_table_release();

// A resampler from `inRate` to `outRate` in a free slot: the slot index, or
// -1 when every slot is taken.
int RATEAPI_MULTI_INIT(double inRate, double outRate);

// Converts `inBytes` of `input` into `output` (capacity `outCapacity`
// bytes); the output byte count, -1 for a slot without a resampler, -30 for
// a null output, -40 for a capacity below 1. A null input with 0 bytes
// drains the resampler.
int RATEAPI_MULTI_PROCESS(int slot, const void* input, int inBytes, void* output, int outCapacity);

void RATEAPI_MULTI_UNINIT(int slot);
