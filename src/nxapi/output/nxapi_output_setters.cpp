// Where a handle's audio goes: caller buffers through events, or a file.
#include <cstdio>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_guard.h"
#include "base/nxapi_log.h"
#include "base/nxapi_string.h"
#include "handle/voice_info.h"
#include "nxapi/nxapi.h"
#include "platform/paths.h"

namespace {

// The highest format number that the file and buffer setters accept; formats 0 through 8 pass.
constexpr int kMaxFormat = 8;

int HandleError(VOICE_INFO* voice, int code) { return nxapi_set_error(&voice->errorInfo, code); }

// Proves the file can be written. A file that is already there is opened
// for appending and left as it is: checking must never destroy what the
// caller had under that name.
bool CanWrite(const char* path) {
  if (platform::PathExists(path)) {
    std::FILE* file = std::fopen(path, "ab");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
  }
  // A new file is created only to prove that the location takes it. It is then removed so that the
  // check leaves no empty file behind; a failed remove is ignored.
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::fclose(file);
  std::remove(path);
  return true;
}

}  // namespace

// The checks run from cheapest to costliest, with CanWrite last, so a bad format or an over-long
// name never touches the file system. Nothing on the handle changes until every check has passed.
int NXAPI_SetOutputFile(VOICE_INFO* handle, const char* path, int format) {
  return NxapiGuard(NXAPI_MEMORY_ALLOC_ERROR, [&] {
    NXLOG_T("%s : %d", "NXAPI_SetOutputFile", format);
    if (handle == nullptr) return NXAPI_INVALID_HANDLE();
    if (path == nullptr || path[0] == '\0') {
      NXLOG_E("Invalid param(filename is null or zero)");
      return HandleError(handle, NXAPI_INVALID_PARAM_ERROR);
    }
    if (format < 0 || format > kMaxFormat) {
      NXLOG_E("Invalid param (%d) is not supported", format);
      return HandleError(handle, NXAPI_INVALID_PARAM_ERROR);
    }
    if (!nx_fits(sizeof handle->szOutputFile, path)) {
      // The limit in the log is the field size less one, which is the room left after the
      // terminator.
      NXLOG_E("Invalid param(filename longer than %zu characters)", sizeof handle->szOutputFile - 1);
      return HandleError(handle, NXAPI_INVALID_PARAM_ERROR);
    }
    if (!CanWrite(path)) {
      NXLOG_E("Can't create (%s) file", path);
      return HandleError(handle, NXAPI_INVALID_PARAM_ERROR);
    }
    nx_copy_text(handle->szOutputFile, path);
    handle->nFileFormat = format;
    // The buffer format follows the file format, narrowed to short; every accepted value from 0 to
    // 8 fits.
    handle->nBufferFormat = static_cast<short>(format);
    handle->OutputType = NXAPI_OUTPUT_FILE;
    return 0;
  });
}

// Paths on this platform are UTF-8 already: the path is checked and taken
// as it is rather than converted to the engine's code page.
int NXAPI_SetOutputFile_UTF8(VOICE_INFO* handle, const char* path, int length, int format) {
  NXLOG_T("%s : %d", "NXAPI_SetOutputFile_UTF8", format);
  if (handle == nullptr) return NXAPI_INVALID_HANDLE();
  // A null path or zero length is passed on to the plain setter, which logs and reports it as an
  // invalid parameter.
  if (path == nullptr || length == 0) return NXAPI_SetOutputFile(handle, nullptr, format);
  // A negative length means that the path is NUL-terminated.
  if (length < 0) length = static_cast<int>(std::strlen(path));
  if (length >= static_cast<int>(sizeof handle->szOutputFile) || !nx_is_utf8(path, length)) {
    NXLOG_E("Invalid param(filename is not UTF-8 or too long)");
    return HandleError(handle, NXAPI_INVALID_PARAM_ERROR);
  }
  // The buffer is zero-filled and length is below the field size, so the copy always ends in a
  // NUL. For example, length 5 out of a longer buffer keeps just those 5 bytes.
  char converted[sizeof handle->szOutputFile] = {};
  std::memcpy(converted, path, static_cast<std::size_t>(length));
  return NXAPI_SetOutputFile(handle, converted, format);
}

int NXAPI_SetOutputBuffer(VOICE_INFO* handle, int format) {
  NXLOG_T("%s : %d", "NXAPI_SetOutputBuffer", format);
  if (handle == nullptr) return NXAPI_INVALID_HANDLE();
  if (format < 0 || format > kMaxFormat) {
    NXLOG_E("Invalid param output format (%d) is not supported", format);
    return HandleError(handle, NXAPI_INVALID_PARAM_ERROR);
  }
  handle->OutputType = NXAPI_OUTPUT_BUFFER;
  handle->nBufferFormat = static_cast<short>(format);
  return 0;
}

int NXAPI_SetOutputBufferEx(VOICE_INFO* handle, int format, int size) {
  NXLOG_T("%s : %d, %d", "NXAPI_SetOutputBufferEx", format, size);
  if (handle == nullptr) return NXAPI_INVALID_HANDLE();
  const int result = NXAPI_SetOutputBuffer(handle, format);
  // On a rejected format the handle is left with no output and the default block size, not its
  // earlier setting; NXAPI_SetOutputBuffer alone would leave the old output in place.
  if (result != 0) {
    handle->OutputType = NXAPI_OUTPUT_NONE;
    handle->nOutputBlockSize = -1;
    return result;
  }
  handle->nOutputBlockSize = size;
  return 0;
}
