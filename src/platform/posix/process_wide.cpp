// The one definition of the process-wide record; built into
// liblorvane_process.so and nowhere else.
#include "platform/posix/process_wide.h"

namespace platform::posix_detail {

ProcessWideV1& ProcessWide() {
  static ProcessWideV1* state = new ProcessWideV1;
  return *state;
}

}  // namespace platform::posix_detail
