// Streaming audio into an open output file, through the handle's
// converter when an output rate applies.

#include "output/nxapi_file_stream.h"

#include <cstddef>
#include <cstdio>

#include "audio/nxapi_resample.h"
#include "audio/nxapi_resample_frame.h"
#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/nxapi_output_mode.h"
#include "linking/nxapi_dll.h"

namespace {

// Hands a piece to the file writer with the handle's file info. A missing file or an empty piece
// writes nothing and counts as success; a negative count from the writer comes back as the error
// code, and any other count becomes 0.
int Write(VOICE_INFO* voice, void* file, const char* pcm, int len) {
  if (file == nullptr || len <= 0) return 0;
  const int written = g_NXAPIDll.nxsave.writeFile(file, pcm, len, voice->fileInfo);
  if (written < 0) NXLOG_E("%s() g_NXAPIDll.nxsave.writeFile() : %d", "OneEngine_SyncSpeak", written);
  return written < 0 ? written : 0;
}

}  // namespace

// The choice follows a fixed order in which conversion wins. A handle converting to 8000 Hz names
// "8000" even when the engine has a type string; without conversion or a type string it is the
// engine's rate, such as "22050".
void nxapi_output_rate_text(const VOICE_INFO* voice, char* out, int size) {
  if (nxapi_converting(voice)) {
    std::snprintf(out, static_cast<std::size_t>(size), "%d", voice->nOutputSampling);
  } else if (voice->szType[0] != '\0') {
    std::snprintf(out, static_cast<std::size_t>(size), "%s", voice->szType);
  } else {
    std::snprintf(out, static_cast<std::size_t>(size), "%d", voice->audio.audiofmt.nSampling);
  }
}

void* nxapi_open_output_file(VOICE_INFO* voice) {
  char rate_text[16];
  nxapi_output_rate_text(voice, rate_text, sizeof rate_text);
  return g_NXAPIDll.nxsave.openFile(voice->szOutputFile, voice->nFileFormat, rate_text);
}

int nxapi_file_write_piece(VOICE_INFO* voice, void* file, char** piece, int len) {
  if (len <= 0) return 0;
  if (!nxapi_converting(voice)) {
    NXLOG_T("%s() g_NXAPIDll.nxsave.writeFile() - nRSSize(in) = %d, nPlaySize(out)=%d",
            "OneEngine_SyncSpeak", len, len);
    return Write(voice, file, *piece, len);
  }
  // The converter may replace *piece with its own buffer, so the write below reads the piece
  // through the pointer again rather than through an earlier copy.
  const int converted = SetFrame_Resampling(voice, piece, len);
  NXLOG_T("[RATEAPI_MULTI_PROCESS] nRSSize(in) = %d, nPlaySize(out)=%d", len, converted);
  // A piece the converter could not take is skipped, not written raw: it
  // would play at the wrong rate.
  if (converted < 1) {
    NXLOG_E("Error!!! RATEAPI nRSPlaySize :  %d", converted);
    return 0;
  }
  NXLOG_T("%s() g_NXAPIDll.nxsave.writeFile() - nRSSize(in) = %d, nPlaySize(out)=%d", "OneEngine_SyncSpeak",
          len, converted);
  return Write(voice, file, *piece, converted);
}

int nxapi_file_drain_converter(VOICE_INFO* voice, void* file) {
  // Only an open converter slot has a tail to drain; a negative slot means no conversion ran for
  // this request.
  if (voice->nResamplerSlot < 0) return 0;
  char* tail = nullptr;
  const int drained = SetFrame_Resampling(voice, &tail, 0);  // drains and closes the slot
  NXLOG_T("[RATEAPI_MULTI_PROCESS](flush) nRSSize(in) = 0, nPlaySize(out)=%d", drained);
  const int written = drained > 0 && tail != nullptr ? Write(voice, file, tail, drained) : 0;
  // The drained tail belongs to this function and is freed after the write, whatever the drain
  // returned.
  nx_free(tail);
  NXLOG_T("[RATEAPI_MULTI_UNINIT] %s()", "OneEngine_SyncSpeak");
  return written;
}
