/*
 * Keeps the calling thread's last loader error in a thread-local record: RecordLibraryFailure
 * stores a code and text, SetLastLibraryError stores a code with empty text, and the getters read
 * them back.
 */
#include "platform/shared/library_error.h"

#include <string>

#include "platform/dynamic_library.h"

namespace platform {
namespace {

struct LibraryError {
  ErrorCode code = kErrorSuccess;
  std::string text;
};

// One record per thread, so a failure recorded on one thread does not show in another thread's
// LastLibraryError.
thread_local LibraryError t_last_error;

}  // namespace

void RecordLibraryFailure(ErrorCode code, const char* text) {
  t_last_error.code = code;
  t_last_error.text = text != nullptr ? text : "";
}

ErrorCode LastLibraryError() { return t_last_error.code; }

std::string LastLibraryErrorText() { return t_last_error.text; }

void SetLastLibraryError(ErrorCode code) {
  t_last_error.code = code;
  t_last_error.text.clear();
}

}  // namespace platform
