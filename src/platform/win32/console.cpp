#include "platform/console.h"

#include <windows.h>

namespace platform {

// Only a console has a console mode. The NUL device is a character device
// too, so the C runtime's isatty would call it a terminal.
bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return output != nullptr && output != INVALID_HANDLE_VALUE && ::GetConsoleMode(output, &mode) != FALSE;
}

}  // namespace platform
