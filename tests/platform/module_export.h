// Marks a test library's entry point as exported, as each system spells it.
#pragma once

#if defined(_WIN32)
#define TEST_LIBRARY_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_LIBRARY_EXPORT extern "C" __attribute__((visibility("default")))
#endif
