// The fourteen effects a handle can be opened on.
#pragma once

#include <cstdint>

#include "nxeffect/veapi.h"

namespace nxeffect {

bool IsValidPreset(int32_t preset);

// Gives a freshly opened handle its settings: the rate and encoding, the
// preset's factors and stage types, and off or unchanged for everything
// the preset does not name (custom fields included).
void ApplyPreset(VEAPI_HANDLE& handle, int32_t preset, float samplingRate, int32_t encoding);

}  // namespace nxeffect
