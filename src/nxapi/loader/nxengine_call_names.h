// The names the by-name engine call knows and the argument list of each.
//
// Both sides read their variable arguments through this one table: the SDK
// side reads what a name lists from its caller and forwards exactly that,
// the engine side reads it back the same way, so the two can never disagree
// about how many arguments a name has or which of them are pointers.
//
// Text outputs: the names that copy a text into textOut (CsvParser_GetField,
// GetDefVersion) write at most NX_CALL_TEXT_OUT_SIZE bytes, terminating zero
// included; a longer engine text is cut.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>

#define NX_CALL_MAX_ARGS 16
#define NX_CALL_ANY_COUNT (-1)
#define NX_CALL_TEXT_OUT_SIZE 1024

// Which side knows a name. Engine-side-only names are called directly by
// the SDK's own code; the exported call answers them with 0.
enum NX_CALL_REACH { NX_CALL_REACH_BOTH, NX_CALL_REACH_ENGINE_ONLY };

// How the engine side handles a name:
//   FORWARD          the entry point's own result (short results sign-extended)
//   FORWARD_OR_ZERO  as FORWARD, but an engine without the entry point answers 0
//   ZERO             the entry point is called, the result is 0
//   OBJECT           the returned object goes to *ptrOut, the result is 0
//   VERSION          the value of the engine's exported version number
//   REFUSED          never handled: -112
//   OWN              a rule of its own (settings, loads, text outputs, ChangeGPC)
//
// X(stem, count, kinds, reach, handling)
//   stem:  the engine stem; the call name is "NX_" + stem
//   count: the argCount a caller must pass, or NX_CALL_ANY_COUNT when the
//          name may take fewer (a missing speaker means the voice's own)
//   kinds: one letter per argument in order: 'i' a 32-bit int, 'p' a pointer
#define NX_CALL_NAMES(X)                                                          \
  X(LOAD_UserDict, 2, "ip", BOTH, FORWARD)                                        \
  X(UNLOAD_UserDict, 1, "i", BOTH, FORWARD)                                       \
  X(TextToPron, 7, "pppiiii", BOTH, FORWARD)                                      \
  X(TextToPronFile, 2, "pp", BOTH, FORWARD)                                       \
  X(TextToPronFile2, 2, "pp", BOTH, FORWARD)                                      \
  X(Pron2Kata, 2, "pp", BOTH, FORWARD)                                            \
  X(TrsUserEntry, 2, "pp", BOTH, FORWARD)                                         \
  X(Kata2WordPron, 3, "ppp", BOTH, FORWARD)                                       \
  X(TextToRuby, 8, "pppiiiii", BOTH, FORWARD)                                     \
  X(TextToPhonemeFile, 8, "ppiiiiii", BOTH, FORWARD)                              \
  X(TextToMultiPronList, 4, "ppii", BOTH, FORWARD)                                \
  X(TextToLipSyncLog, 9, "ppiiiiiii", BOTH, FORWARD)                              \
  X(TextToSampaLipSyncLog, 10, "ppiiiiiiii", BOTH, FORWARD)                       \
  X(TextToPhoneme, 10, "pppiiiiiii", BOTH, FORWARD)                               \
  X(TextToTranscription, 10, "pppiiiiiii", BOTH, FORWARD)                         \
  X(TextToTranscriptionStream, 11, "pppiiiiiiii", BOTH, FORWARD)                  \
  X(GetPinyinActiveInfo, 2, "pp", BOTH, FORWARD)                                  \
  X(CopyGPC, 2, "pp", BOTH, FORWARD)                                              \
  X(WriteGPCToFile, 2, "pp", BOTH, FORWARD)                                       \
  X(TextToGPC_UserConfig, 14, "ppppiiiiiiiiii", BOTH, FORWARD)                    \
  X(GPCToBufferEX_UserConfig, 16, "ipppiiippiiiiiii", BOTH, FORWARD)              \
  X(GetGPC, 8, "pppppppp", BOTH, FORWARD)                                         \
  X(FreeGPC, 1, "p", BOTH, FORWARD)                                               \
  X(GetDBInfo, 4, "iipi", BOTH, FORWARD)                                          \
  X(DoesSupportEmphasis, 1, "i", BOTH, FORWARD)                                   \
  X(AllocRubyWord, 1, "i", BOTH, OBJECT)                                          \
  X(FreeRubyWord, 1, "p", BOTH, OBJECT)                                           \
  X(AllocGPC, 3, "iip", BOTH, OBJECT)                                             \
  X(CloneGPC, 1, "p", BOTH, OBJECT)                                               \
  X(LoadGPCFromFile, 1, "p", BOTH, OBJECT)                                        \
  X(ChangeGPC, 5, "ppppi", BOTH, OWN)                                             \
  X(CsvParser_Init, NX_CALL_ANY_COUNT, "", BOTH, OBJECT)                          \
  X(SetPitchSpeedVolumePause, NX_CALL_ANY_COUNT, "iiiii", BOTH, OWN)              \
  X(GetPitchSpeedVolumePause, NX_CALL_ANY_COUNT, "ip", ENGINE_ONLY, OWN)          \
  X(SetCommaPause, NX_CALL_ANY_COUNT, "ii", BOTH, OWN)                            \
  X(GetCommaPause, NX_CALL_ANY_COUNT, "pi", BOTH, OWN)                            \
  X(SetParenthesisCharNumber, NX_CALL_ANY_COUNT, "i", BOTH, OWN)                  \
  X(SetEmphasisFactor, NX_CALL_ANY_COUNT, "ii", BOTH, OWN)                        \
  X(SetFirstLastPause, NX_CALL_ANY_COUNT, "ii", BOTH, OWN)                        \
  X(GetFirstLastPause, NX_CALL_ANY_COUNT, "pp", BOTH, OWN)                        \
  X(GetTTSInfo, NX_CALL_ANY_COUNT, "ippi", BOTH, OWN)                             \
  X(LOADTTS_EXT, NX_CALL_ANY_COUNT, "pippippi", BOTH, OWN)                        \
  X(LOADTTS_EMB, NX_CALL_ANY_COUNT, "pippippi", BOTH, OWN)                        \
  X(UNLOADTTS_EXT, NX_CALL_ANY_COUNT, "i", BOTH, OWN)                             \
  X(CheckUserDict_TargetPhon, NX_CALL_ANY_COUNT, "p", BOTH, FORWARD_OR_ZERO)      \
  X(CheckUserDict_TargetNorm, NX_CALL_ANY_COUNT, "p", BOTH, FORWARD_OR_ZERO)      \
  X(GetUserDictLimit, NX_CALL_ANY_COUNT, "i", BOTH, FORWARD_OR_ZERO)              \
  X(SetTextTypeForHighlight, NX_CALL_ANY_COUNT, "i", BOTH, ZERO)                  \
  X(CsvParser_Parsing, NX_CALL_ANY_COUNT, "ppi", BOTH, FORWARD)                   \
  X(CsvParser_Exit, NX_CALL_ANY_COUNT, "p", BOTH, ZERO)                           \
  X(CsvParser_GetNfields, NX_CALL_ANY_COUNT, "p", BOTH, FORWARD)                  \
  X(CsvParser_GetField, NX_CALL_ANY_COUNT, "pi", BOTH, OWN)                       \
  X(CsvParser_MakeCsv, NX_CALL_ANY_COUNT, "pipi", BOTH, FORWARD)                  \
  X(CsvParser_IsCsv, NX_CALL_ANY_COUNT, "pii", BOTH, FORWARD)                     \
  X(GetDefVersion, NX_CALL_ANY_COUNT, "", BOTH, OWN)                              \
  X(gVersionFirst, NX_CALL_ANY_COUNT, "", BOTH, VERSION)                          \
  X(gVersionSecond, NX_CALL_ANY_COUNT, "", BOTH, VERSION)                         \
  X(gVersionThird, NX_CALL_ANY_COUNT, "", BOTH, VERSION)                          \
  X(gVersionFourth, NX_CALL_ANY_COUNT, "", BOTH, VERSION)                         \
  X(GetParenthesisCharNumber, NX_CALL_ANY_COUNT, "", ENGINE_ONLY, REFUSED)        \
  X(GetEmphasisFactor, NX_CALL_ANY_COUNT, "", ENGINE_ONLY, REFUSED)

// Row numbers, NX_CALL_ID_<stem>, in table order.
#define NX_CALL_ID_ROW(stem, count, kinds, reach, handling) NX_CALL_ID_##stem,
enum NX_CALL_ID { NX_CALL_NAMES(NX_CALL_ID_ROW) NX_CALL_NAME_COUNT };
#undef NX_CALL_ID_ROW

struct NX_CALL_NAME {
  const char* szName;   // "NX_" + stem
  int nCount;           // NX_CALL_ANY_COUNT or the exact argCount
  const char* szKinds;  // 'i' / 'p' per argument
  NX_CALL_REACH eReach;
};

#define NX_CALL_NAME_ROW(stem, count, kinds, reach, handling) \
  {"NX_" #stem, count, kinds, NX_CALL_REACH_##reach},
inline constexpr NX_CALL_NAME kNxCallNames[NX_CALL_NAME_COUNT] = {NX_CALL_NAMES(NX_CALL_NAME_ROW)};
#undef NX_CALL_NAME_ROW

constexpr std::size_t NXCall_KindCount(const char* kinds) {
  std::size_t count = 0;
  while (kinds[count] != '\0') ++count;
  return count;
}

// Every row lists only ints and pointers, no more than an argument record
// holds, and as many as its count says.
constexpr bool NXCall_RowIsConsistent(const NX_CALL_NAME& row) {
  const std::size_t count = NXCall_KindCount(row.szKinds);
  if (count > NX_CALL_MAX_ARGS) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (row.szKinds[i] != 'i' && row.szKinds[i] != 'p') return false;
  }
  return row.nCount == NX_CALL_ANY_COUNT || row.nCount == static_cast<int>(count);
}

constexpr bool NXCall_TableIsConsistent() {
  for (const NX_CALL_NAME& row : kNxCallNames) {
    if (!NXCall_RowIsConsistent(row)) return false;
  }
  return true;
}
static_assert(NXCall_TableIsConsistent(), "a call name row disagrees with its own count");

// The row of `name`, or -1 for a name neither side knows.
inline int NXCall_FindName(const char* name) {
  if (name == nullptr) return -1;
  for (int row = 0; row < NX_CALL_NAME_COUNT; ++row) {
    if (std::strcmp(kNxCallNames[row].szName, name) == 0) return row;
  }
  return -1;
}

// One argument as read; only the member its kind names is meaningful.
struct NX_CALL_ARG {
  int nValue;
  void* pValue;
};

struct NX_CALL_ARGS {
  int nGiven;  // how many the caller passed; the rest hold the defaults
  NX_CALL_ARG item[NX_CALL_MAX_ARGS];
};

// Reads a call's arguments from `list` into `args`. A name with a count and
// a caller's argCount that differs reads nothing (the engine side refuses
// the call, and an argument list of unknown length must not be walked) and
// returns false. Otherwise the first min(argCount, listed) arguments are
// read, ints as 32-bit values and pointers as pointers. Arguments the
// caller did not pass read as -1 (an int; for a speaker this asks for the
// voice's own) and null (a pointer).
inline bool NXCall_ReadArgs(const NX_CALL_NAME& row, int argCount, va_list* list,
                            NX_CALL_ARGS* args) {
  const int listed = static_cast<int>(NXCall_KindCount(row.szKinds));
  for (NX_CALL_ARG& arg : args->item) arg = {-1, nullptr};
  args->nGiven = 0;
  if (row.nCount != NX_CALL_ANY_COUNT && argCount != row.nCount) return false;
  const int given = argCount < 0 ? 0 : (argCount < listed ? argCount : listed);
  for (int i = 0; i < given; ++i) {
    if (row.szKinds[i] == 'i') {
      args->item[i].nValue = va_arg(*list, int);
    } else {
      args->item[i].pValue = va_arg(*list, void*);
    }
  }
  args->nGiven = given;
  return true;
}
