// What the process's console is.
#pragma once

namespace platform {

// True when the process's standard output is a terminal (a console that a
// person reads), false when it goes to a file, a pipe or nowhere.
bool StandardOutputIsTerminal();

}  // namespace platform
