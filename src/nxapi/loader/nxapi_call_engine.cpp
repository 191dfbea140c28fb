// The SDK side of the by-name engine call: checks the engine record, reads
// the arguments the shared name table lists for the name and forwards
// exactly those to the engine side.
#include <array>
#include <cstdarg>
#include <cstddef>
#include <utility>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "loader/nxengine.h"
#include "loader/nxengine_call.h"
#include "loader/nxengine_call_names.h"
#include "nxapi/nxapi_engine.h"
#include "nxapi/nxapi_errors.h"
#include "nxapi_init.h"

namespace {

const char* OrNull(const char* text) { return text != nullptr ? text : "(NULL)"; }

// Everything of a call but its variable arguments.
struct NX_CALL_TARGET {
  int nSlot;
  const char* pszName;
  int* pResult;
  char* pszTextOut;
  void** ppOut;
  int nArgCount;
};

// An argument as the engine side's reader expects it for its kind.
template <char Kind>
auto ArgumentOfKind(const NX_CALL_ARG& arg) {
  static_assert(Kind == 'i' || Kind == 'p');
  if constexpr (Kind == 'i') {
    return arg.nValue;
  } else {
    return arg.pValue;
  }
}

// Forwards row `Row` with every argument the row lists, each as its kind.
// Arguments the caller did not pass go as the reader's defaults; the engine
// side reads no more of them than the caller's argCount allows.
template <std::size_t Row, std::size_t... I>
int ForwardRow(const NX_CALL_TARGET& target, [[maybe_unused]] const NX_CALL_ARGS& args,
               std::index_sequence<I...>) {
  return NXEngine_CallEngine(target.nSlot, target.pszName, target.pResult, target.pszTextOut,
                             target.ppOut, target.nArgCount,
                             ArgumentOfKind<kNxCallNames[Row].szKinds[I]>(args.item[I])...);
}

template <std::size_t Row>
int ForwardName(const NX_CALL_TARGET& target, const NX_CALL_ARGS& args) {
  return ForwardRow<Row>(target, args,
                         std::make_index_sequence<NXCall_KindCount(kNxCallNames[Row].szKinds)>());
}

using NX_CALL_FORWARDER = int (*)(const NX_CALL_TARGET& target, const NX_CALL_ARGS& args);

template <std::size_t... Rows>
constexpr std::array<NX_CALL_FORWARDER, sizeof...(Rows)> MakeForwarders(
    std::index_sequence<Rows...>) {
  return {&ForwardName<Rows>...};
}

constexpr auto kForwarders = MakeForwarders(std::make_index_sequence<NX_CALL_NAME_COUNT>());

int CallEngineByName(ENGINE_INFO* engine, const char* name, int* result, char* textOut,
                     void** ptrOut, int argCount, va_list* list) {
  NXLOG_T("%s : %s", "NXAPI_CallEngineInternal", OrNull(name));
  if (engine == nullptr || name == nullptr) return NXAPI_INVALID_HANDLE();
  NXAPI_CheckInitialize();
  if (engine->nEngineID < 0) return nxapi_set_global_error(NXAPI_INVALID_ID_OR_THREAD_ERROR);

  const int row = NXCall_FindName(name);
  if (row < 0 || kNxCallNames[row].eReach != NX_CALL_REACH_BOTH) return 0;
  NX_CALL_ARGS args;
  // On a count the name does not take nothing is read; the engine side
  // refuses the call by the same count.
  NXCall_ReadArgs(kNxCallNames[row], argCount, list, &args);
  const NX_CALL_TARGET target{engine->nEngineID, name, result, textOut, ptrOut, argCount};
  const int engineResult = kForwarders[row](target, args);

  // A non-zero preset the engine side did not replace (a refused call) must
  // not be taken for an answer, so it gets the code as well.
  if (result != nullptr && *result != 0) *result = engineResult;
  if (engineResult < 0) nxapi_set_global_error(engineResult);
  return engineResult;
}

}  // namespace

int NXAPI_CallEngineInternal(ENGINE_INFO* engine, const char* name, int* result, char* textOut,
                             void** ptrOut, int argCount, ...) {
  va_list list;
  va_start(list, argCount);
  const int engineResult = NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    return CallEngineByName(engine, name, result, textOut, ptrOut, argCount, &list);
  });
  va_end(list);
  return engineResult;
}
