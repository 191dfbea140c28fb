// Version, logger and library path, and the single-code-point UTF-8 writer
// the SDK uses to rebuild texts code by code.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "nxconv_errors.h"
#include "nxconv_exports.h"
#include "nxconv_iscii.h"
#include "nxconv_log.h"
#include "nxconv_unicode.h"

namespace {

constexpr const char* kVersion = "1.0.0.0";
constexpr int kVersionSize = 100;  // the callers' version buffers
constexpr int kLibraryPathSize = 1024;

// Where charset libraries of pages the SDK never prepared are looked for.
std::mutex g_libraryPathLock;
char g_libraryPath[kLibraryPathSize] = "";

}  // namespace

int nxconv_getversion(char* out) {
  if (out == nullptr) return NXCONV_ERR_ARGUMENT;
  std::memset(out, 0, kVersionSize);
  std::snprintf(out, kVersionSize, "%s, %s", kVersion, __DATE__);
  return 0;
}

void nxconv_initlogger(NXAPI_LOG_CALLBACK callback, int level, void* user) {
  module_log_install(callback, level, user);
}

void nxconv_initlibrarypath(const char* workDir) {
  std::lock_guard<std::mutex> hold(g_libraryPathLock);
  std::snprintf(g_libraryPath, sizeof g_libraryPath, "%s", workDir != nullptr ? workDir : "");
  nxconv_iscii_set_library_path(g_libraryPath);
  NXCONV_LOG_D("nxconv_initlibrarypath : %s", g_libraryPath);
}

// Writes no terminator: the caller appends code after code into one buffer.
int nxconv_utf8_convert_from_ucs(uint32_t code, char** cursor, int* room) {
  if (cursor == nullptr || *cursor == nullptr || room == nullptr || *room < 0) {
    return NXCONV_ERR_ARGUMENT;
  }
  const int length = nxconv_utf8_length(code);
  if (length < 0) {
    NXCONV_LOG_E("nxconv_utf8_convert_from_ucs : invalid code point 0x%X", code);
    return length;
  }
  if (length > *room) {
    NXCONV_LOG_E("nxconv_utf8_convert_from_ucs : %d bytes needed, %d left", length, *room);
    return NXCONV_ERR_NO_ROOM;
  }
  nxconv_utf8_encode(code, reinterpret_cast<unsigned char*>(*cursor));
  *cursor += length;
  *room -= length;
  return length;
}
