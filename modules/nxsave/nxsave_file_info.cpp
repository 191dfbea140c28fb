/*
 * Moves the caller's file-information record into a local value and back with plain byte copies,
 * and converts its ADPCM fields to and from the codec state. Loading from a null area gives the
 * zero-initialised record, and storing to a null area does nothing.
 */
#include "nxsave_file_info.h"

#include <cstring>

NXSAVE_FILE_INFO nxsave_info_load(const void* area) {
  NXSAVE_FILE_INFO info{};
  if (area != nullptr) std::memcpy(&info, area, sizeof(info));
  return info;
}

void nxsave_info_store(void* area, const NXSAVE_FILE_INFO& info) {
  if (area != nullptr) std::memcpy(area, &info, sizeof(info));
}

// A damaged area must not index outside the step table.
NXSaveAdpcmState nxsave_info_adpcm(const NXSAVE_FILE_INFO& info) {
  NXSaveAdpcmState state{};
  // If either field is out of range, the result is the default state, never a mix of read and
  // default fields.
  if (info.nAdpcmStepIndex < 0 || info.nAdpcmStepIndex > 88) return state;
  if (info.nAdpcmPredictor < -32768 || info.nAdpcmPredictor > 32767) return state;
  state.predictor = info.nAdpcmPredictor;
  state.stepIndex = info.nAdpcmStepIndex;
  state.held = info.bAdpcmHeld != 0;
  state.heldCode = static_cast<uint8_t>(info.nAdpcmHeldCode & 0x0F);
  return state;
}

void nxsave_info_set_adpcm(NXSAVE_FILE_INFO* info, const NXSaveAdpcmState& state) {
  info->nAdpcmPredictor = state.predictor;
  info->nAdpcmStepIndex = state.stepIndex;
  info->bAdpcmHeld = state.held ? 1 : 0;
  info->nAdpcmHeldCode = state.heldCode;
}
