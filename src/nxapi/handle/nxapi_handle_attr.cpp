// Attributes of a voice handle (pitch, speed, volume, pause within the
// engine's ranges, dictionary and configuration slots, pauses around the
// text, the voice effect) and engine-wide attributes through the engine call
// by name.
//
// A host may change a handle's attributes while its request runs. The
// synthesis steps read them under the thread lock, so the fields are
// written and read here under that lock too: a change lands between two
// steps and takes effect with the next segment the request opens.
#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_locks.h"
#include "base/nxapi_log.h"
#include "handle/voice_info.h"
#include "loader/nxengine.h"
#include "loader/nxengine_call.h"
#include "nxapi/nxapi.h"

namespace {

// Attribute ids run from 0 to 12. NXAPI_SetAttr refuses any other id before it dispatches.
constexpr int kAttributeCount = 13;
// Dictionary and configuration slots run from 0 to 1023.
constexpr int kMaxSlot = 1023;

int HandleError(VOICE_INFO* voice, int code) { return nxapi_set_error(&voice->errorInfo, code); }

// The same code goes into both the global error and the handle's error, and the handle's result is
// returned.
int BothErrors(VOICE_INFO* voice, int code) {
  nxapi_set_global_error(code);
  return HandleError(voice, code);
}

// Information ids of attributes 0 to 3: maximum, default, minimum.
struct Range {
  int max;
  int deflt;
  int min;
};

int AskEngine(const VOICE_INFO* voice, int id, int* value) {
  return NXEngine_GetTTSInfo(voice->pEngine->nEngineID, id, nullptr, value, 4);
}

int AskRange(const VOICE_INFO* voice, int attribute, Range* range) {
  // Attribute 2 asks the ids PITCH_MAX+6, +7 and +8. The first failure stops the queries, and
  // fields not yet asked keep the zero that SetProsody's Range{} gave them.
  const int first_id = NX_TTSINFO_PITCH_MAX + 3 * attribute;
  int result = AskEngine(voice, first_id, &range->max);
  if (result == 0) result = AskEngine(voice, first_id + 1, &range->deflt);
  if (result == 0) result = AskEngine(voice, first_id + 2, &range->min);
  return result;
}

// The caller holds the thread lock.
int FieldOf(const VOICE_INFO* voice, int attribute) {
  // Any attribute not listed, including 12, reads nConfigIdx. Callers pass only ids that
  // IsProsody, IsSlot or IsPlain accepted.
  switch (attribute) {
    case NXAPI_ATTR_PITCH: return voice->nPitch;
    case NXAPI_ATTR_SPEED: return voice->nSpeed;
    case NXAPI_ATTR_VOLUME: return voice->nVolume;
    case NXAPI_ATTR_PAUSE: return voice->nPause;
    case NXAPI_ATTR_DICT_SLOT: return voice->nDictIdx;
    case NXAPI_ATTR_SSML_OPTION: return voice->nSsmlOption;
    case NXAPI_ATTR_START_PAUSE: return voice->nStartPause;
    case NXAPI_ATTR_END_PAUSE: return voice->nEndPause;
    case NXAPI_ATTR_SEGMENT_PAUSE: return voice->nSegmentPause;
    default: return voice->nConfigIdx;
  }
}

// The caller holds the thread lock.
void StoreField(VOICE_INFO* voice, int attribute, int value) {
  // Several fields are shorts. The range checks in SetProsody and SetSlot keep those values small
  // enough for the narrowing.
  switch (attribute) {
    case NXAPI_ATTR_PITCH: voice->nPitch = static_cast<short>(value); break;
    case NXAPI_ATTR_SPEED: voice->nSpeed = static_cast<short>(value); break;
    case NXAPI_ATTR_VOLUME: voice->nVolume = static_cast<short>(value); break;
    case NXAPI_ATTR_PAUSE: voice->nPause = value; break;
    case NXAPI_ATTR_DICT_SLOT: voice->nDictIdx = static_cast<short>(value); break;
    case NXAPI_ATTR_SSML_OPTION: voice->nSsmlOption = value; break;
    case NXAPI_ATTR_START_PAUSE: voice->nStartPause = value; break;
    case NXAPI_ATTR_END_PAUSE: voice->nEndPause = value; break;
    case NXAPI_ATTR_SEGMENT_PAUSE: voice->nSegmentPause = value; break;
    case NXAPI_ATTR_CONFIG_SLOT: voice->nConfigIdx = static_cast<short>(value); break;
    default: break;
  }
}

int ReadAttribute(const VOICE_INFO* voice, int attribute) {
  NxapiLock lock(NXAPI_LOCK_THREAD);
  return FieldOf(voice, attribute);
}

void WriteAttribute(VOICE_INFO* voice, int attribute, int value) {
  NxapiLock lock(NXAPI_LOCK_THREAD);
  StoreField(voice, attribute, value);
}

// An attribute still at the engine default (-1) becomes `engine_default`;
// one set meanwhile keeps its value. The value in effect.
int KeepEngineDefault(VOICE_INFO* voice, int attribute, int engine_default) {
  // The field is checked again under the lock, because the engine was asked without it. A value
  // the host set in the meantime wins over the engine's default.
  NxapiLock lock(NXAPI_LOCK_THREAD);
  if (FieldOf(voice, attribute) == -1) StoreField(voice, attribute, engine_default);
  return FieldOf(voice, attribute);
}

// Pitch, speed, volume and pause are ids 0 to 3.
bool IsProsody(int attribute) { return attribute >= NXAPI_ATTR_PITCH && attribute <= NXAPI_ATTR_PAUSE; }
bool IsSlot(int attribute) { return attribute == NXAPI_ATTR_DICT_SLOT || attribute == NXAPI_ATTR_CONFIG_SLOT; }
// Ids 8 to 11 are stored as given, with no range check.
bool IsPlain(int attribute) { return attribute >= NXAPI_ATTR_SSML_OPTION && attribute <= NXAPI_ATTR_SEGMENT_PAUSE; }

int SetProsody(VOICE_INFO* voice, int attribute, int value) {
  Range range{};
  const int asked = AskRange(voice, attribute, &range);
  if (asked != 0) return HandleError(voice, asked);
  // -1 stores the engine's actual default, not -1. For an engine with range 50..200 and default
  // 100, -1 stores 100, and 250 fails.
  if (value == -1) value = range.deflt;
  if (value < range.min || value > range.max) return BothErrors(voice, NXAPI_INVALID_VALUE_ERROR);
  WriteAttribute(voice, attribute, value);
  return 0;
}

int SetSlot(VOICE_INFO* voice, int attribute, int value) {
  // -1 selects slot 0. GetAttr also reads a stored -1 as 0.
  if (value == -1) value = 0;
  if (value < 0 || value > kMaxSlot) {
    NXLOG_E("out of range - %d", value);
    return BothErrors(voice, NXAPI_INVALID_PARAM_ERROR);
  }
  WriteAttribute(voice, attribute, value);
  return 0;
}

}  // namespace

int NXAPI_SetAttr(VOICE_INFO* voice, int attribute, int value) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d, %d", "NXAPI_SetAttr", attribute, value);
    if (voice == nullptr) return NXAPI_INVALID_HANDLE();
    // A bound engine is required for every attribute, even though only the prosody ones query it.
    if (voice->pEngine == nullptr) {
      NXLOG_E("Engine is empty...");
      return HandleError(voice, NXAPI_INVALID_ENGINE_ERROR);
    }
    if (attribute < 0 || attribute >= kAttributeCount) {
      NXLOG_E("Invalid param %d", attribute);
      return HandleError(voice, NXAPI_INVALID_PARAM_ERROR);
    }
    if (IsProsody(attribute)) return SetProsody(voice, attribute, value);
    if (IsSlot(attribute)) return SetSlot(voice, attribute, value);
    if (IsPlain(attribute)) {
      WriteAttribute(voice, attribute, value);
      return 0;
    }
    // Ids 5, 6 and 7 pass the range check but belong to no group, so they end here.
    NXLOG_E("Invalid param, flag invalid : %d", attribute);
    return HandleError(voice, NXAPI_INVALID_PARAM_ERROR);
  });
}

int NXAPI_GetAttr(VOICE_INFO* voice, int attribute, int* value) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d", "NXAPI_GetAttr", attribute);
    if (voice == nullptr) return NXAPI_INVALID_HANDLE();
    if (value == nullptr) {
      NXLOG_E("Invalid param, value is null");
      return HandleError(voice, NXAPI_INVALID_PARAM_ERROR);
    }
    if (IsProsody(attribute)) {
      // An attribute left at the engine default reads as that default,
      // asked once and kept.
      *value = ReadAttribute(voice, attribute);
      // A value other than -1 is answered without an engine. Only a prosody attribute still at -1
      // needs one.
      if (*value != -1) return 0;
      int engine_default = -1;
      if (voice->pEngine == nullptr ||
          AskEngine(voice, NX_TTSINFO_PITCH_DEFAULT + 3 * attribute, &engine_default) != 0) {
        return BothErrors(voice, NXAPI_INVALID_ENGINE_ERROR);
      }
      *value = KeepEngineDefault(voice, attribute, engine_default);
      return 0;
    }
    if (IsSlot(attribute)) {
      const int slot = ReadAttribute(voice, attribute);
      *value = slot == -1 ? 0 : slot;
      return 0;
    }
    if (IsPlain(attribute)) {
      *value = ReadAttribute(voice, attribute);
      return 0;
    }
    NXLOG_E("Invalid param, flag invalid : %d", attribute);
    return HandleError(voice, NXAPI_INVALID_PARAM_ERROR);
  });
}

// The effect is read when a request builds its voice list, on the
// synthesis thread, so it is written under the thread lock like the
// attributes.
int NXAPI_SetEffect(VOICE_INFO* voice, int effectId) {
  NXLOG_T("%s : %d", "NXAPI_SetEffect", effectId);
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  // NXAPI_EFFECT_NONE is accepted outside the FIRST..LAST range.
  if (effectId != NXAPI_EFFECT_NONE && (effectId < NXAPI_EFFECT_FIRST || effectId > NXAPI_EFFECT_LAST)) {
    NXLOG_E("Invalid param, effect : %d", effectId);
    return HandleError(voice, NXFILTER_PARAM_ERROR);
  }
  // The lock is taken only after validation, so a refused id never waits for the synthesis thread.
  NxapiLock lock(NXAPI_LOCK_THREAD);
  voice->nEffectID = effectId;
  return 0;
}

int NXAPI_GetEffect(VOICE_INFO* voice, int* effectId) {
  if (voice == nullptr) return NXAPI_INVALID_HANDLE();
  if (effectId == nullptr) {
    NXLOG_E("Invalid param, value is null");
    return HandleError(voice, NXAPI_INVALID_PARAM_ERROR);
  }
  NxapiLock lock(NXAPI_LOCK_THREAD);
  *effectId = voice->nEffectID;
  return 0;
}

namespace {

// Checks common to both engine-wide calls; 0 when the engine can be asked.
int CheckEngineForAttr(const ENGINE_INFO* engine) {
  // Each refusal sets the global error, since an engine has no error record of its own.
  if (engine == nullptr) return NXAPI_INVALID_HANDLE();
  if (engine->bLoaded == NXAPI_ENGINE_NOT_LOADED) {
    NXLOG_E("Engine is not loaded.");
    return nxapi_set_global_error(NXENGINE_INIT_ERROR);
  }
  if (engine->nEngineID < 0) {
    NXLOG_E("Invalid id or thread");
    return nxapi_set_global_error(NXAPI_INVALID_ID_OR_THREAD_ERROR);
  }
  return 0;
}

// A failed call, or an engine that answered with a failure, is the result.
int Outcome(int call_result, int engine_result) {
  // A negative result of the call itself takes precedence over the engine's answer. A positive
  // call result is treated as success.
  if (call_result < 0) return nxapi_set_global_error(call_result);
  if (engine_result != 0) return nxapi_set_global_error(engine_result);
  return 0;
}

int NotSupported() {
  NXLOG_E("Not support");
  return nxapi_set_global_error(NXAPI_NOT_SUPPORTED_ERROR);
}

// The engine takes all four prosody values at once, so only the requested position carries a value
// and the rest stay -1. Attribute 1 with value 120 passes (-1, 120, -1, -1, -1). The count 5 gives
// the number of int arguments that follow.
int SetProsodyOnEngine(int slot, int attribute, int value) {
  int values[4] = {-1, -1, -1, -1};
  // The index is always between 0 and 3, because only those cases reach this function.
  values[attribute] = value;
  int engine_result = 0;
  const int call = NXEngine_CallEngine(slot, "NX_SetPitchSpeedVolumePause", &engine_result, nullptr,
                                       nullptr, 5, values[0], values[1], values[2], values[3], -1);
  return Outcome(call, engine_result);
}

}  // namespace

int NXAPI_SetEngineAttr(ENGINE_INFO* engine, int attribute, int value) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d, %d", "NXAPI_SetEngineAttr", attribute, value);
    if (const int refused = CheckEngineForAttr(engine); refused != 0) return refused;
    const int slot = engine->nEngineID;
    int engine_result = 0;
    switch (attribute) {
      // Engine-wide values go straight to the engine, without the range checks that handles apply.
      case 0: case 1: case 2: case 3:
        return SetProsodyOnEngine(slot, attribute, value);
      case 5:
        return Outcome(NXEngine_CallEngine(slot, "NX_SetCommaPause", &engine_result, nullptr, nullptr,
                                           2, value, -1),
                       engine_result);
      case 6:
        return Outcome(NXEngine_CallEngine(slot, "NX_SetParenthesisCharNumber", &engine_result,
                                           nullptr, nullptr, 1, value),
                       engine_result);
      case 7:
        return Outcome(NXEngine_CallEngine(slot, "NX_SetEmphasisFactor", &engine_result, nullptr,
                                           nullptr, 2, value, -1),
                       engine_result);
      // Ids 4 and 12 are refused as not supported, while 8 to 11 are refused as invalid
      // parameters.
      case 4: case 12:
        return NotSupported();
      case 8: case 9: case 10: case 11:
        NXLOG_E("Invalid param : %d", attribute);
        return nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
      default:
        NXLOG_E("Invalid param");
        return nxapi_set_global_error(NXAPI_INVALID_PARAM_ERROR);
    }
  });
}

int NXAPI_GetEngineAttr(ENGINE_INFO* engine, int attribute, int* value) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d", "NXAPI_GetEngineAttr", attribute);
    if (const int refused = CheckEngineForAttr(engine); refused != 0) return refused;
    // A null output pointer is checked only after the engine has passed its checks.
    if (value == nullptr) return NXAPI_INVALID_HANDLE();
    const int slot = engine->nEngineID;
    int engine_result = 0;
    switch (attribute) {
      case 0: case 1: case 2: case 3:
        // The attribute index is passed as the selector, together with the output pointer.
        return Outcome(NXEngine_CallEngine(slot, "NX_GetPitchSpeedVolumePause", &engine_result,
                                           nullptr, nullptr, 2, attribute, value),
                       engine_result);
      case 5:
        return Outcome(NXEngine_CallEngine(slot, "NX_GetCommaPause", &engine_result, nullptr, nullptr,
                                           2, value, -1),
                       engine_result);
      case 6:
        return Outcome(NXEngine_CallEngine(slot, "NX_GetParenthesisCharNumber", &engine_result,
                                           nullptr, nullptr, 0),
                       engine_result);
      case 7:
        return Outcome(NXEngine_CallEngine(slot, "NX_GetEmphasisFactor", &engine_result, nullptr,
                                           nullptr, 0),
                       engine_result);
      case 4:
        return NotSupported();
      // Ids 8 to 12 read as 0 without asking the engine.
      case 8: case 9: case 10: case 11: case 12:
        *value = 0;
        return 0;
      default:
        NXLOG_E("Invalid param");
        nxapi_set_global_error(NXAPI_NOT_SUPPORTED_ERROR);
        return NXAPI_INVALID_PARAM_ERROR;
    }
  });
}
