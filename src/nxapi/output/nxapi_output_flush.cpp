// The end of a request's audio: what the remainder holds goes to the file
// in one piece, or to the caller as one last block and the end marker.

#include "output/nxapi_output_flush.h"

#include <cstdio>

#include "audio/nxapi_frame_buffer.h"
#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/nxapi_output_mode.h"
#include "linking/nxapi_dll.h"
#include "output/nxapi_buffer_pump.h"
#include "output/nxapi_file_stream.h"

namespace {

int Fail(VOICE_INFO* voice, int code) { return nxapi_set_error(&voice->errorInfo, code); }

// Whatever is left of the request goes to the file in one piece.
int WriteRemainderToFile(VOICE_INFO* voice) {
  const NXSAVE_DLL& save = g_NXAPIDll.nxsave;
  if (!save.bLinked) return Fail(voice, NXAPI_DLL_NXSAVE_NOT_LINKING);
  void* file = nxapi_open_output_file(voice);
  if (file == nullptr) {
    NXLOG_E("Can't create (%s) file", voice->szOutputFile);
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR);
  }
  BUFFER_INFO* info = voice->pBufferInfo;
  int result = 0;
  if (info != nullptr && info->nRemSize > 0) {
    const int written = save.writeFile(file, info->pRemBuffer + info->nRemOffset, info->nRemSize, voice->fileInfo);
    if (written < 0) result = Fail(voice, written);
  }
  if (save.closeFile(file) < 0 && result == 0) result = Fail(voice, NXAPI_INVALID_PARAM_ERROR);
  return result;
}

}  // namespace

int nxapi_flush_remainder(VOICE_INFO* voice) {
  if (voice->OutputType == NXAPI_OUTPUT_FILE) return WriteRemainderToFile(voice);
  BUFFER_INFO* info = voice->pBufferInfo;
  const int size = info != nullptr ? info->nRemSize : 0;
  if (size > 0) {
    char* all = static_cast<char*>(nx_malloc(static_cast<std::size_t>(size)));
    if (all == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
    const int taken = GetFrame_RemBlock(voice, &all, -1);
    nxapi_buffer_pump(voice, all, taken, NXAPI_PUMP_BLOCK);
    nx_free(all);
  }
  nxapi_buffer_pump(voice, nullptr, 0, NXAPI_PUMP_END);
  return 0;
}
