// The GPC operations that start from a text: analysing it into an object
// (two engine calls around the allocation, as the text analysis calls do),
// and synthesizing an object block by block.
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "linguistic/nxapi_gpc_entry.h"
#include "linguistic/nxapi_text_prep.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"

namespace {

constexpr int kSizeCall = -1;
constexpr int kFillCall = 1;
constexpr int kAnalysed = 1;   // the engine's success of a fill
constexpr int kExEntries = 2;  // entries of the arrays of NXAPI_TextToGPCEX; the calls use entry 0

// States of GPC synthesis on a handle (the pull API's block counter).
constexpr int kSynthesisNotStarted = 0;
constexpr int kSynthesisFirstFill = 1;
constexpr int kSynthesisLaterFills = 2;

int Fail(VOICE_INFO* voice, int code, const char* message) {
  NXLOG_E("%s", message);
  return nxapi_set_error(&voice->errorInfo, code);
}

// The text prepared on the handle as the analysis calls prepare it, with
// the engine text type of its bits: 0, or the code to return.
int Prepare(VOICE_INFO* voice, const char* text, int len, int textType) {
  const NX_TEXT_PREP prep{false, false, false, nullptr, nullptr};
  if (const int prepared = nxapi_analysis_prepare(voice, text, len, textType, prep); prepared != 0) return prepared;
  if (const int converted = nxapi_analysis_convert(voice); converted != 0) return converted;
  voice->nTextType = nxapi_engine_text_type(textType);
  return 0;
}

// One analysis call: the size call (object null) or the fill call.
int Analyse(VOICE_INFO* voice, void* object, int* count1, int* count2, int state) {
  int result = 0;
  return NXAPI_CallEngineInternal(voice->pEngine, "NX_TextToGPC_UserConfig", &result, nullptr, nullptr, 14,
                                  voice->pText, object, count1, count2, state, nxapi_gpc_channel(voice), -1, -1, -1, -1,
                                  -1, static_cast<int>(voice->nDictIdx), voice->nTextType,
                                  static_cast<int>(voice->nConfigIdx));
}

void* Allocate(VOICE_INFO* voice, int count1, int count2) {
  int result = 0;
  void* object = nullptr;
  NXAPI_CallEngineInternal(voice->pEngine, "NX_AllocGPC", &result, nullptr, &object, 3, count1, count2, voice->pText);
  return object;
}

void ReleaseObject(VOICE_INFO* voice, void* object) {
  if (object == nullptr) return;
  int result = 0;
  NXAPI_CallEngineInternal(voice->pEngine, "NX_FreeGPC", &result, nullptr, nullptr, 1, object);
}

// Prepares the text and asks for its counts: 0, or the code to return
// (with the prepared text released).
int PrepareAndSize(VOICE_INFO* voice, const char* text, int len, int textType, int* count1, int* count2) {
  if (const int prepared = Prepare(voice, text, len, textType); prepared != 0) {
    return prepared;
  }
  if (Analyse(voice, nullptr, count1, count2, kSizeCall) < 0) {
    FreeConvertedData(voice);
    return NXAPI_INVALID_VALUE_ERROR;
  }
  return 0;
}

int TextToGPC(VOICE_INFO* voice, const char* text, int len, int textType, int* count1, int* count2, void** object) {
  if (const int entered = nxapi_gpc_enter(voice, "NXAPI_TextToGPC"); entered != 0) return entered;
  int counts[2] = {0, 0};
  if (const int sized = PrepareAndSize(voice, text, len, textType, &counts[0], &counts[1]); sized != 0) return sized;
  if (count1 != nullptr) *count1 = counts[0];
  if (count2 != nullptr) *count2 = counts[1];
  if (object == nullptr) {
    FreeConvertedData(voice);
    return NXAPI_MEMORY_ALLOC_ERROR;
  }
  *object = Allocate(voice, counts[0], counts[1]);
  // Without an object a fill call would only be refused.
  if (*object == nullptr) {
    FreeConvertedData(voice);
    return NXAPI_MEMORY_ALLOC_ERROR;
  }
  const int filled = Analyse(voice, *object, &counts[0], &counts[1], kFillCall);
  FreeConvertedData(voice);
  if (filled != kAnalysed) return NXAPI_INVALID_VALUE_ERROR;
  if (count1 != nullptr) *count1 = counts[0];
  if (count2 != nullptr) *count2 = counts[1];
  return kAnalysed;
}

template <typename Item>
void ReleaseArray(Item** array) {
  nx_free(*array);
  *array = nullptr;
}

int TextToGPCEX(VOICE_INFO* voice, const char* text, int len, int textType, int** counts1, int** counts2,
                void*** objects) {
  if (const int entered = nxapi_gpc_enter(voice, "NXAPI_TextToGPCEX"); entered != 0) return entered;
  if (counts1 == nullptr || counts2 == nullptr || objects == nullptr) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  }
  *counts1 = static_cast<int*>(nx_calloc(kExEntries, sizeof(int)));
  *counts2 = static_cast<int*>(nx_calloc(kExEntries, sizeof(int)));
  *objects = static_cast<void**>(nx_calloc(kExEntries, sizeof(void*)));
  const auto release_arrays = [&] {
    ReleaseArray(counts1);
    ReleaseArray(counts2);
    ReleaseArray(objects);
  };
  if (*counts1 == nullptr || *counts2 == nullptr || *objects == nullptr) {
    release_arrays();
    return nxapi_set_error(&voice->errorInfo, NXAPI_MEMORY_ALLOC_ERROR);
  }
  const int sized = PrepareAndSize(voice, text, len, textType, &(*counts1)[0], &(*counts2)[0]);
  if (sized != 0) {
    release_arrays();
    return sized;
  }
  (*objects)[0] = Allocate(voice, (*counts1)[0], (*counts2)[0]);
  if ((*objects)[0] == nullptr) {
    release_arrays();
    FreeConvertedData(voice);
    return NXAPI_MEMORY_ALLOC_ERROR;
  }
  const int filled = Analyse(voice, (*objects)[0], &(*counts1)[0], &(*counts2)[0], kFillCall);
  FreeConvertedData(voice);
  if (filled != kAnalysed) {
    ReleaseObject(voice, (*objects)[0]);
    release_arrays();
    return NXAPI_INVALID_VALUE_ERROR;
  }
  return kAnalysed;
}

// One synthesis call: the frame size query (no object, no buffer) or a
// fill. The engine's result, or the code of a refused call.
int Synthesize(VOICE_INFO* voice, int option, void* object, void* buffer, int* size, int state) {
  int result = 0;
  const int called = NXAPI_CallEngineInternal(
      voice->pEngine, "NX_GPCToBufferEX_UserConfig", &result, nullptr, nullptr, 16, option, object, buffer, size, state,
      nxapi_gpc_channel(voice), -1, static_cast<void*>(nullptr), static_cast<void*>(nullptr), -1, -1, -1, -1,
      static_cast<int>(voice->nDictIdx), voice->nTextType, static_cast<int>(voice->nConfigIdx));
  if (called < 0) NXLOG_E("%s : NX_GPCToBufferEX_UserConfig error! %d", "NXAPI_GPCToBuffer", called);
  return called;
}

// The first call on a handle prepares the text and learns the frame size;
// without a frame size there is nothing to fill, and the next call asks
// again.
int StartSynthesis(VOICE_INFO* voice, const char* text, int len, int textType, int option) {
  if (const int prepared = Prepare(voice, text, len, textType); prepared != 0) return prepared;
  int frame = 0;
  const int sized = Synthesize(voice, option, nullptr, nullptr, &frame, kSizeCall);
  if (frame <= 0) return nxapi_set_error(&voice->errorInfo, sized < 0 ? sized : NXAPI_INVALID_VALUE_ERROR);
  voice->nGpcFrameSize = frame;
  voice->nPullSequence = kSynthesisFirstFill;
  return 0;
}

// The checks of NXAPI_GPCToBuffer that every call makes.
int CheckText(VOICE_INFO* voice, const char* text, int len, int textType, void** block) {
  if ((textType & NXAPI_TEXT_SSML) || block == nullptr) return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  if ((textType & NXAPI_TEXT_UTF8) && !g_NXAPIDll.nxconv.bLinked) {
    return Fail(voice, NXAPI_DLL_NXCONV_NOT_LINKING, "Error linking nxconv");
  }
  const bool utf16 = (textType & NXAPI_TEXT_UTF16) != 0;
  if (text == nullptr || (!utf16 && text[0] == '\0') || len == 0 || len < -1) {
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR, "Invalid param");
  }
  return 0;
}

int GPCToBuffer(VOICE_INFO* voice, const char* text, int len, int textType, void* object, void** block, int option) {
  if (const int entered = nxapi_gpc_enter(voice, "NXAPI_GPCToBuffer"); entered != 0) return entered;
  if (const int checked = CheckText(voice, text, len, textType, block); checked != 0) return checked;
  *block = nullptr;
  // Every block has room for a whole engine frame: a short last frame must
  // not shrink the block the next fill writes into. Without a frame size
  // (the pull API counted blocks of its own, or the handle changed its
  // engine) synthesis starts as on a fresh handle.
  if (voice->nPullSequence == kSynthesisNotStarted || voice->nGpcFrameSize <= 0) {
    if (const int started = StartSynthesis(voice, text, len, textType, option); started != 0) return started;
  }
  const int frame = voice->nGpcFrameSize;
  char* buffer = static_cast<char*>(nx_calloc(static_cast<std::size_t>(frame), 1));
  if (buffer == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR, "memory alloc error");
  // Later fills continue the object; the pull API may have counted further.
  const int state = voice->nPullSequence == kSynthesisFirstFill ? 0 : 1;
  int written = 0;
  const int result = Synthesize(voice, option, object, buffer, &written, state);
  if (voice->nPullSequence == kSynthesisFirstFill) voice->nPullSequence = kSynthesisLaterFills;
  if (result < 0 || written <= 0 || written > frame) {
    nx_free(buffer);
    if (result < 0) return nxapi_set_error(&voice->errorInfo, result);
    // More than a frame would have been written past the block.
    return written > frame ? Fail(voice, NXAPI_INVALID_VALUE_ERROR, "Invalid value frame overrun") : 0;
  }
  *block = buffer;
  return written;
}

}  // namespace

int NXAPI_TextToGPC(VOICE_INFO* voice, const char* text, int len, int textType, int* count1, int* count2,
                    void** object) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR,
                    [&] { return TextToGPC(voice, text, len, textType, count1, count2, object); });
}

int NXAPI_TextToGPCEX(VOICE_INFO* voice, const char* text, int len, int textType, int** counts1, int** counts2,
                      void*** objects) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR,
                    [&] { return TextToGPCEX(voice, text, len, textType, counts1, counts2, objects); });
}

int NXAPI_GPCToBuffer(VOICE_INFO* voice, const char* text, int len, int textType, void* object, void** block,
                      int option) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR,
                    [&] { return GPCToBuffer(voice, text, len, textType, object, block, option); });
}
