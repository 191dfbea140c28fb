// The engine side of the by-name call: checks the slot, reads the name's
// arguments as the shared name table lists them and hands them to the
// name's handling. The generic handlings (forward, object, version) are
// templates over the slot's entry point, so each converts its arguments to
// the entry point's own parameter types and fails to compile when the
// table's argument list and the entry point's typedef disagree.

#include "loader/nxengine_call.h"

#include <cstdarg>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/nxapi_locks.h"
#include "base/nxapi_string.h"
#include "loader/nxengine.h"
#include "loader/nxengine_call_names.h"
#include "nxapi/nxapi_errors.h"

namespace {

// The SDK reports an entry point the engine does not export with the number
// the engine load error -121 also uses.
constexpr int kEntryPointMissing = NX_LOADTTS_ERROR_PCM_DB;

// Prosody values a voice accepts; a qw voice tells its own volume range.
constexpr int kPitchMin = 50;
constexpr int kPitchMax = 200;
constexpr int kSpeedMin = 50;
constexpr int kSpeedMax = 400;
constexpr int kNxVolumeMin = 0;
constexpr int kNxVolumeMax = 500;
constexpr int kPauseMin = 0;
constexpr int kPauseMax = 65535;
constexpr int kLeaveAlone = -1;  // a prosody value of -1 keeps the current one

constexpr int kVersionInfoId = 99;  // GetTTSInfo id answered from the slot itself
constexpr int kInfoErrorBase = -190;
constexpr int kDBInfoId = 1;

// What a handling did with the call. A refusal (wrong count, missing entry
// point, voice not loaded, name refused) returns its code and leaves the
// caller's result variable alone; an answer is also written there.
struct NX_CALL_OUTCOME {
  int nValue;
  bool bAnswered;
};

constexpr NX_CALL_OUTCOME Answer(int value) { return {value, true}; }
constexpr NX_CALL_OUTCOME Refuse(int code) { return {code, false}; }

// One call as a handling sees it.
struct NX_CALL {
  NX_ENGINE_SLOT& slot;
  int nSlot;
  int* pResult;
  char* pszTextOut;
  void** ppOut;
  const NX_CALL_ARGS& args;

  int Int(int position) const { return args.item[position].nValue; }
  template <typename Pointer>
  Pointer Ptr(int position) const {
    return static_cast<Pointer>(args.item[position].pValue);
  }
  // The speaker rule: -1 (or no argument) means the voice's own speaker.
  int Speaker(int position) const {
    const int speaker = Int(position);
    return speaker == -1 ? NXEngine_SpeakerIndex(slot) : speaker;
  }
  bool IsQw() const { return IsQwVendor(slot.szVendor); }
};

// ---------------------------------------------------------------------------
// Calling an entry point with the arguments as read
// ---------------------------------------------------------------------------

template <typename Entry>
struct EntryTraits;

template <typename Result, typename... Params>
struct EntryTraits<Result (*)(Params...)> {
  using ResultType = Result;
  static constexpr std::size_t kArity = sizeof...(Params);
  template <std::size_t I>
  using Param = std::tuple_element_t<I, std::tuple<Params...>>;
};

template <typename Member>
struct MemberTraits;

template <typename Owner, typename Type>
struct MemberTraits<Type Owner::*> {
  using ValueType = Type;
};

template <typename Param>
Param ArgumentAs(const NX_CALL_ARG& arg) {
  if constexpr (std::is_pointer_v<Param>) {
    return static_cast<Param>(arg.pValue);
  } else {
    static_assert(std::is_same_v<Param, int>, "entry point arguments are ints or pointers");
    return arg.nValue;
  }
}

template <typename Entry, std::size_t... I>
constexpr bool KindsMatch(const char* kinds, std::index_sequence<I...>) {
  return NXCall_KindCount(kinds) == sizeof...(I) &&
         ((kinds[I] == (std::is_pointer_v<typename EntryTraits<Entry>::template Param<I>> ? 'p'
                                                                                          : 'i')) &&
          ...);
}

// The table row of `Id` lists exactly the parameters of `Entry`.
template <NX_CALL_ID Id, typename Entry>
constexpr bool RowMatchesEntry() {
  return KindsMatch<Entry>(kNxCallNames[Id].szKinds,
                           std::make_index_sequence<EntryTraits<Entry>::kArity>());
}

template <typename Entry, std::size_t... I>
auto CallWithArgs(Entry entry, const NX_CALL_ARGS& args, std::index_sequence<I...>) {
  return entry(ArgumentAs<typename EntryTraits<Entry>::template Param<I>>(args.item[I])...);
}

template <typename Entry>
auto CallWithArgs(Entry entry, const NX_CALL_ARGS& args) {
  return CallWithArgs(entry, args, std::make_index_sequence<EntryTraits<Entry>::kArity>());
}

// The entry point's result as an SDK result: short results sign-extended,
// nothing to report from a void entry point.
template <typename Entry>
int CallForResult(Entry entry, const NX_CALL_ARGS& args) {
  if constexpr (std::is_void_v<typename EntryTraits<Entry>::ResultType>) {
    CallWithArgs(entry, args);
    return 0;
  } else {
    return static_cast<int>(CallWithArgs(entry, args));
  }
}

template <auto Member>
using EntryOf = typename MemberTraits<decltype(Member)>::ValueType;

// ---------------------------------------------------------------------------
// Generic handlings
// ---------------------------------------------------------------------------

template <NX_CALL_ID Id, auto Member>
NX_CALL_OUTCOME HandleForward(NX_CALL& call) {
  static_assert(RowMatchesEntry<Id, EntryOf<Member>>(), "name row and entry point disagree");
  const auto entry = call.slot.nx.*Member;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  return Answer(CallForResult(entry, call.args));
}

// For entry points an engine may lack without harm: 0 stands for "nothing
// to report".
template <NX_CALL_ID Id, auto Member>
NX_CALL_OUTCOME HandleForwardOrZero(NX_CALL& call) {
  static_assert(RowMatchesEntry<Id, EntryOf<Member>>(), "name row and entry point disagree");
  const auto entry = call.slot.nx.*Member;
  if (entry == nullptr) return Answer(0);
  return Answer(CallForResult(entry, call.args));
}

template <NX_CALL_ID Id, auto Member>
NX_CALL_OUTCOME HandleZero(NX_CALL& call) {
  static_assert(RowMatchesEntry<Id, EntryOf<Member>>(), "name row and entry point disagree");
  const auto entry = call.slot.nx.*Member;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  CallWithArgs(entry, call.args);
  return Answer(0);
}

template <NX_CALL_ID Id, auto Member>
NX_CALL_OUTCOME HandleObject(NX_CALL& call) {
  using Entry = EntryOf<Member>;
  static_assert(RowMatchesEntry<Id, Entry>(), "name row and entry point disagree");
  const Entry entry = call.slot.nx.*Member;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  if constexpr (std::is_void_v<typename EntryTraits<Entry>::ResultType>) {
    CallWithArgs(entry, call.args);  // a release: nothing comes back
  } else {
    static_assert(std::is_pointer_v<typename EntryTraits<Entry>::ResultType>);
    if (call.ppOut == nullptr) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
    *call.ppOut = CallWithArgs(entry, call.args);
  }
  return Answer(0);
}

template <NX_CALL_ID Id, auto Member>
NX_CALL_OUTCOME HandleVersion(NX_CALL& call) {
  static_assert(std::is_same_v<EntryOf<Member>, const int*>, "version numbers are int variables");
  const int* number = call.slot.nx.*Member;
  if (number == nullptr) return Refuse(kEntryPointMissing);
  return Answer(*number);
}

NX_CALL_OUTCOME HandleRefused(NX_CALL&) { return Refuse(NXENGINE_INVALID_PARAM_ERROR); }

// ---------------------------------------------------------------------------
// Object names with a rule of their own
// ---------------------------------------------------------------------------

// The engine writes its result through the address it is given: the
// caller's result variable, or a local one when the caller passed none.
NX_CALL_OUTCOME NXCall_ChangeGPC(NX_CALL& call) {
  const NX_ChangeGPC_FUNC entry = call.slot.nx.lpNX_ChangeGPC;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  if (call.ppOut == nullptr) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
  int localResult = 0;
  int* engineResult = call.pResult != nullptr ? call.pResult : &localResult;
  *call.ppOut = entry(engineResult, call.Ptr<void*>(0), call.Ptr<void*>(1), call.Ptr<void*>(2),
                      call.Ptr<void*>(3), call.Int(4));
  return Answer(*engineResult);
}

// ---------------------------------------------------------------------------
// Settings and loads of the voice
// ---------------------------------------------------------------------------

bool InRangeOrLeftAlone(int value, int low, int high) {
  return value == kLeaveAlone || (value >= low && value <= high);
}

struct VOLUME_RANGE {
  int nMin;
  int nMax;
};

// A qw voice tells its own volume range: information 19 (minimum) and 17
// (maximum). 0, or the failed query's result.
int QwVolumeRange(const NX_ENGINE_SLOT& slot, QWWRAPPER_GetTTSInfo_FUNC getInfo,
                  VOLUME_RANGE* range) {
  int result = getInfo(slot.hQwGlobal, NX_TTSINFO_VOLUME_MIN, nullptr, &range->nMin,
                       sizeof range->nMin);
  if (result != 0) return result;
  return getInfo(slot.hQwGlobal, NX_TTSINFO_VOLUME_MAX, nullptr, &range->nMax,
                 sizeof range->nMax);
}

// pitch, speed, volume, pause, speaker.
NX_CALL_OUTCOME NXCall_SetPitchSpeedVolumePause(NX_CALL& call) {
  if (!call.slot.bLoaded) return Refuse(NXENGINE_INIT_ERROR);
  const bool qw = call.IsQw();
  const auto setQw = call.slot.qw.qwwrapper_SetPitchSpeedVolumePause;
  const auto setNx = call.slot.nx.lpNX_SetPitchSpeedVolumePause;
  if (qw ? setQw == nullptr : setNx == nullptr) return Refuse(kEntryPointMissing);
  const int pitch = call.Int(0);
  const int speed = call.Int(1);
  const int volume = call.Int(2);
  const int pause = call.Int(3);
  if (!InRangeOrLeftAlone(pitch, kPitchMin, kPitchMax) ||
      !InRangeOrLeftAlone(speed, kSpeedMin, kSpeedMax) ||
      !InRangeOrLeftAlone(pause, kPauseMin, kPauseMax)) {
    return Answer(NXENGINE_INVALID_VALUE_ERROR);
  }
  if (volume != kLeaveAlone) {
    VOLUME_RANGE range{kNxVolumeMin, kNxVolumeMax};
    if (qw) {
      const auto getInfo = call.slot.qw.qwwrapper_GetTTSInfo;
      if (getInfo == nullptr) return Refuse(kEntryPointMissing);
      const int failed = QwVolumeRange(call.slot, getInfo, &range);
      if (failed != 0) return Answer(failed);
    }
    if (volume < range.nMin || volume > range.nMax) return Answer(NXENGINE_INVALID_VALUE_ERROR);
  }
  if (qw) {
    setQw(call.slot.hQwGlobal, pitch, speed, volume, pause);
  } else {
    NxapiLock lock(NXAPI_LOCK_ENGINE);
    setNx(pitch, speed, volume, pause, call.Speaker(4));
  }
  return Answer(0);
}

// which (0 pitch, 1 speed, 2 volume, 3 pause), int* value. The engine fills
// the one place that is not null.
NX_CALL_OUTCOME NXCall_GetPitchSpeedVolumePause(NX_CALL& call) {
  if (!call.slot.bLoaded) return Refuse(NXENGINE_INIT_ERROR);
  const NX_GetPitchSpeedVolumePause_FUNC entry = call.slot.nx.lpNX_GetPitchSpeedVolumePause;
  if (entry == nullptr) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
  const int which = call.Int(0);
  if (which < 0 || which > 3) return Answer(0);
  int* places[4] = {nullptr, nullptr, nullptr, nullptr};
  places[which] = call.Ptr<int*>(1);
  int result;
  {
    NxapiLock lock(NXAPI_LOCK_ENGINE);
    result = entry(places[0], places[1], places[2], places[3], NXEngine_SpeakerIndex(call.slot));
  }
  return Answer(result >= 1 ? 0 : result);
}

// value, speaker. The qw wrapper keeps the setting on its handle even
// before the voice is loaded.
NX_CALL_OUTCOME NXCall_SetCommaPause(NX_CALL& call) {
  if (call.IsQw()) {
    const auto entry = call.slot.qw.qwwrapper_SetCommaPause;
    if (entry == nullptr) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
    return Answer(entry(call.slot.hQwGlobal, call.Int(0)));
  }
  if (!call.slot.bLoaded) return Refuse(NXENGINE_INIT_ERROR);
  const NX_SetCommaPause_FUNC entry = call.slot.nx.lpNX_SetCommaPause;
  if (entry == nullptr) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  entry(call.Int(0), call.Speaker(1));
  return Answer(0);
}

// int* value, speaker.
NX_CALL_OUTCOME NXCall_GetCommaPause(NX_CALL& call) {
  if (!call.slot.bLoaded) return Refuse(NXENGINE_INIT_ERROR);
  const NX_GetCommaPause_FUNC entry = call.slot.nx.lpNX_GetCommaPause;
  if (entry == nullptr) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
  int result;
  {
    NxapiLock lock(NXAPI_LOCK_ENGINE);
    result = entry(call.Ptr<int*>(0), call.Speaker(1));
  }
  return Answer(result >= 1 ? 0 : result);
}

// value.
NX_CALL_OUTCOME NXCall_SetParenthesisCharNumber(NX_CALL& call) {
  if (!call.slot.bLoaded) return Refuse(NXENGINE_INIT_ERROR);
  const NX_SetParenthesisCharNumber_FUNC entry = call.slot.nx.lpNX_SetParenthesisCharNumber;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  entry(call.Int(0));
  return Answer(0);
}

// value, speaker.
NX_CALL_OUTCOME NXCall_SetEmphasisFactor(NX_CALL& call) {
  if (!call.slot.bLoaded) return Refuse(NXENGINE_INIT_ERROR);
  const NX_SetEmphasisFactor_FUNC entry = call.slot.nx.lpNX_SetEmphasisFactor;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  entry(call.Int(0), call.Speaker(1));
  return Answer(0);
}

// The first/last pause pair: the qw wrapper's own entry point on the voice
// handle (its result), else the engine's under the lock (result 0).
template <typename First, typename Last, auto QwMember, auto NxMember>
NX_CALL_OUTCOME FirstLastPause(NX_CALL& call) {
  const First first = ArgumentAs<First>(call.args.item[0]);
  const Last last = ArgumentAs<Last>(call.args.item[1]);
  if (call.IsQw()) {
    const auto entry = call.slot.qw.*QwMember;
    if (entry == nullptr) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
    return Answer(entry(call.slot.hQwGlobal, first, last));
  }
  if (!call.slot.bLoaded) return Refuse(NXENGINE_INIT_ERROR);
  const auto entry = call.slot.nx.*NxMember;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  entry(first, last);
  return Answer(0);
}

NX_CALL_OUTCOME NXCall_SetFirstLastPause(NX_CALL& call) {
  return FirstLastPause<int, int, &QW_WRAPPER_ENTRIES::qwwrapper_SetFirstLastPause,
                        &NX_ENGINE_ENTRIES::lpNX_SetFirstLastPause>(call);
}

NX_CALL_OUTCOME NXCall_GetFirstLastPause(NX_CALL& call) {
  return FirstLastPause<int*, int*, &QW_WRAPPER_ENTRIES::qwwrapper_GetFirstLastPause,
                        &NX_ENGINE_ENTRIES::lpNX_GetFirstLastPause>(call);
}

// id, char* data, int* out, int size. Id 99 is the slot's version text and
// needs no engine call.
NX_CALL_OUTCOME NXCall_GetTTSInfo(NX_CALL& call) {
  const int id = call.Int(0);
  char* data = call.Ptr<char*>(1);
  int* out = call.Ptr<int*>(2);
  const int size = call.Int(3);
  if (id == kVersionInfoId) {
    if (out == nullptr) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
    char version[NXAPI_ENGINE_VERSION_SIZE];
    const int asked = NXEngine_GetVersion(call.nSlot, version);
    if (asked != 0) return Answer(asked);
    return Answer(NXEngine_CopyVersionInfo(version, out, size));
  }
  if (call.IsQw()) {
    const auto entry = call.slot.qw.qwwrapper_GetTTSInfo;
    if (entry == nullptr) return Refuse(kEntryPointMissing);
    return Answer(entry(call.slot.hQwGlobal, id, data, out, size));
  }
  const NX_GetTTSInfo_FUNC entry = call.slot.nx.lpNX_GetTTSInfo;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  int engineResult;
  {
    NxapiLock lock(NXAPI_LOCK_ENGINE);
    engineResult = entry(id, data, out, size);
  }
  return Answer(engineResult == 0 ? 0 : kInfoErrorBase - engineResult);
}

// After a successful extended load the slot learns the voice's emphasis
// support and database facts, as after an ordinary load.
void ReadVoiceFacts(NX_CALL& call, int speaker) {
  NX_ENGINE_SLOT& slot = call.slot;
  if (slot.nx.lpNX_DoesSupportEmphasis != nullptr) {
    slot.nEmphasis = slot.nx.lpNX_DoesSupportEmphasis(speaker);
  }
  if (slot.nx.lpNX_GetDBInfo != nullptr) {
    int value = 0;
    if (slot.nx.lpNX_GetDBInfo(kDBInfoId, NXEngine_SpeakerIndex(slot), &value, sizeof value) == 0) {
      slot.nDBInfo = value;
    }
  }
}

// pointer, int speaker, pointer, pointer, int, pointer, pointer, int. The
// qw family loads through its wrapper handle, never by these names.
template <NX_CALL_ID Id, auto Member>
NX_CALL_OUTCOME LoadVoiceExtended(NX_CALL& call) {
  static_assert(RowMatchesEntry<Id, EntryOf<Member>>(), "name row and entry point disagree");
  if (call.IsQw()) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
  if (!call.slot.bLoaded) return Refuse(NXENGINE_INIT_ERROR);
  const auto entry = call.slot.nx.*Member;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  const int result = CallForResult(entry, call.args);
  if (result == 0) ReadVoiceFacts(call, call.Int(1));
  return Answer(result);
}

NX_CALL_OUTCOME NXCall_LOADTTS_EXT(NX_CALL& call) {
  return LoadVoiceExtended<NX_CALL_ID_LOADTTS_EXT, &NX_ENGINE_ENTRIES::lpNX_LOADTTS_EXT>(call);
}

NX_CALL_OUTCOME NXCall_LOADTTS_EMB(NX_CALL& call) {
  return LoadVoiceExtended<NX_CALL_ID_LOADTTS_EMB, &NX_ENGINE_ENTRIES::lpNX_LOADTTS_EMB>(call);
}

// speaker.
NX_CALL_OUTCOME NXCall_UNLOADTTS_EXT(NX_CALL& call) {
  if (call.IsQw()) return Refuse(NXENGINE_INVALID_PARAM_ERROR);
  if (!call.slot.bLoaded) return Refuse(NXENGINE_INIT_ERROR);
  const NX_UNLOADTTS_EXT_FUNC entry = call.slot.nx.lpNX_UNLOADTTS_EXT;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  NxapiLock lock(NXAPI_LOCK_ENGINE);
  entry(call.Int(0));
  return Answer(0);
}

// ---------------------------------------------------------------------------
// Text outputs
// ---------------------------------------------------------------------------

// parser, field index. Without textOut there is nowhere to put the field.
NX_CALL_OUTCOME NXCall_CsvParser_GetField(NX_CALL& call) {
  if (call.pszTextOut == nullptr) return Answer(0);
  const NX_CsvParser_GetField_FUNC entry = call.slot.nx.lpNX_CsvParser_GetField;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  nx_copy_text(call.pszTextOut, NX_CALL_TEXT_OUT_SIZE, entry(call.Ptr<void*>(0), call.Int(1)));
  return Answer(0);
}

NX_CALL_OUTCOME NXCall_GetDefVersion(NX_CALL& call) {
  if (call.pszTextOut == nullptr) return Answer(0);
  const NX_GetDefVersion_FUNC entry = call.slot.nx.lpNX_GetDefVersion;
  if (entry == nullptr) return Refuse(kEntryPointMissing);
  nx_copy_text(call.pszTextOut, NX_CALL_TEXT_OUT_SIZE, entry());
  return Answer(0);
}

// ---------------------------------------------------------------------------
// The handling of every name, in table order
// ---------------------------------------------------------------------------

using NX_CALL_HANDLER = NX_CALL_OUTCOME (*)(NX_CALL& call);

#define NX_CALL_HANDLING_FORWARD(stem) \
  &HandleForward<NX_CALL_ID_##stem, &NX_ENGINE_ENTRIES::lpNX_##stem>
#define NX_CALL_HANDLING_FORWARD_OR_ZERO(stem) \
  &HandleForwardOrZero<NX_CALL_ID_##stem, &NX_ENGINE_ENTRIES::lpNX_##stem>
#define NX_CALL_HANDLING_ZERO(stem) &HandleZero<NX_CALL_ID_##stem, &NX_ENGINE_ENTRIES::lpNX_##stem>
#define NX_CALL_HANDLING_OBJECT(stem) \
  &HandleObject<NX_CALL_ID_##stem, &NX_ENGINE_ENTRIES::lpNX_##stem>
#define NX_CALL_HANDLING_VERSION(stem) \
  &HandleVersion<NX_CALL_ID_##stem, &NX_ENGINE_ENTRIES::lpNX_##stem>
#define NX_CALL_HANDLING_REFUSED(stem) &HandleRefused
#define NX_CALL_HANDLING_OWN(stem) &NXCall_##stem
#define NX_CALL_HANDLER_ROW(stem, count, kinds, reach, handling) NX_CALL_HANDLING_##handling(stem),

constexpr NX_CALL_HANDLER kHandlers[NX_CALL_NAME_COUNT] = {NX_CALL_NAMES(NX_CALL_HANDLER_ROW)};

#undef NX_CALL_HANDLER_ROW
#undef NX_CALL_HANDLING_OWN
#undef NX_CALL_HANDLING_REFUSED
#undef NX_CALL_HANDLING_VERSION
#undef NX_CALL_HANDLING_OBJECT
#undef NX_CALL_HANDLING_ZERO
#undef NX_CALL_HANDLING_FORWARD_OR_ZERO
#undef NX_CALL_HANDLING_FORWARD

}  // namespace

int NXEngine_CallEngine(int slot, const char* name, int* result, char* textOut, void** ptrOut,
                        int argCount, ...) {
  int error = 0;
  NX_ENGINE_SLOT* record = NXEngine_BoundSlot(slot, &error);
  if (record == nullptr) return error;
  if (name == nullptr) return NXENGINE_INVALID_PARAM_ERROR;

  NX_CALL_OUTCOME outcome = Answer(0);  // a name no table lists
  const int row = NXCall_FindName(name);
  if (row >= 0) {
    NX_CALL_ARGS args;
    va_list list;
    va_start(list, argCount);
    const bool countMatches = NXCall_ReadArgs(kNxCallNames[row], argCount, &list, &args);
    va_end(list);
    if (!countMatches) return NXENGINE_INVALID_PARAM_ERROR;
    NX_CALL call{*record, slot, result, textOut, ptrOut, args};
    outcome = kHandlers[row](call);
  }
  if (outcome.bAnswered && result != nullptr) *result = outcome.nValue;
  return outcome.nValue;
}
