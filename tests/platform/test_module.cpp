// A tiny library for the loader tests to load by path.
#include "module_export.h"

TEST_LIBRARY_EXPORT int lorvane_test_module_answer() { return 42; }
