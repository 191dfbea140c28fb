// Reading and writing the caller's file-information area. The area may sit
// at any alignment inside the caller's records, so it is copied in and out
// rather than accessed in place.
#ifndef MODULES_NXSAVE_FILE_INFO_H
#define MODULES_NXSAVE_FILE_INFO_H

#include <cstdint>

#include "nxsave_codecs.h"
#include "nxsave_contract.h"

NXSAVE_FILE_INFO nxsave_info_load(const void* area);
void nxsave_info_store(void* area, const NXSAVE_FILE_INFO& info);

NXSaveAdpcmState nxsave_info_adpcm(const NXSAVE_FILE_INFO& info);
void nxsave_info_set_adpcm(NXSAVE_FILE_INFO* info, const NXSaveAdpcmState& state);

#endif  // MODULES_NXSAVE_FILE_INFO_H
