// Where the files a test needs lie in the build tree that built the test.
//
// Test sources name those files relative to the build folder (see the
// generated lorvane_test_paths.h) and resolve them here at run time, so that
// no compiled text holds the absolute path of one clone and a second clone
// reuses the first one's compiled tests from the compiler cache.
#pragma once

#include <filesystem>

namespace lorvane::test {

// The build folder of the running executable: the nearest folder above it
// that holds CMakeCache.txt. Found once; throws when there is none.
const std::filesystem::path& BuildFolder();

// `relative` resolved against BuildFolder(). The string stays valid for the
// whole process, so it may be kept in tables and handed to C interfaces.
const char* BuildTreePath(const char* relative);

}  // namespace lorvane::test
