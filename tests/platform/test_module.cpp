// A tiny library for the loader tests to load by path.
extern "C" __attribute__((visibility("default"))) int lorvane_test_module_answer() { return 42; }
