// Converting a request's text to the engine's code page, keeping a map from
// every converted byte back to its position in the caller's text.
#include "request/nxapi_request_convert.h"

#include <cstdint>
#include <cstring>

#include "base/nxapi_error.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"
#include "request/nxapi_request.h"

namespace {

// An engine on this code page takes only UTF-8 text: UTF-16 and multibyte input of any kind are
// refused below, plain UTF-8 passes through untouched, and UTF-8 SSML is left to the parser.
constexpr int kQwCodePage = 30000;
constexpr int kBig5CodePage = 950;

int Fail(VOICE_INFO* voice, int code) { return nxapi_set_error(&voice->errorInfo, code); }

// Owns the converter's scratch buffers, so every early return frees them. Adopt copies out and
// moves map to the handle by nulling it here.
struct Conversion {
  char* out = nullptr;
  int* map = nullptr;
  ~Conversion() {
    nx_free(out);
    nx_free(map);
  }
};

// Takes the converter's result: n bytes of text become the request text.
int Adopt(VOICE_INFO* voice, Conversion& conversion, int n, bool keep_map) {
  // A result of 0 is reported as no data, and a negative result is the converter's own code, which
  // becomes the handle's error.
  if (n == 0) {
    NXLOG_E("conv error - %d", n);
    return Fail(voice, NXAPI_NODATA_ERROR);
  }
  if (n < 0) {
    NXLOG_E("conv error - %d", n);
    return Fail(voice, n);
  }
  // A fresh buffer gives the adopted text the room nxapi_text_room promises for its own length.
  // For example, n = 100 gives 410 zeroed bytes, which stay NUL-terminated after the copy.
  char* text = static_cast<char*>(nx_calloc(static_cast<std::size_t>(nxapi_text_room(n)), 1));
  if (text == nullptr) {
    NXLOG_E("memory alloc error");
    return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
  }
  std::memcpy(text, conversion.out, static_cast<std::size_t>(n));
  nx_free(voice->pText);
  voice->pText = text;
  voice->nTextLen = n;
  nx_free(voice->pPosMap);
  voice->pPosMap = conversion.map;
  conversion.map = nullptr;
  // pPosMap is replaced even when keep_map is false, but its count then stays 0.
  voice->nPosMapCount = keep_map ? n : 0;
  return 0;
}

}  // namespace

// Conversion is needed for SSML of any encoding and for plain text flagged UTF-16, UTF-8 or CP950.
// Other plain text is taken to be in the engine's code page already and is returned as is.
int convertText(VOICE_INFO* voice) {
  const int type = voice->nTextType;
  const bool ssml = (type & NXAPI_TEXT_SSML) != 0;
  const int code_page = voice->pEngine->nCodePage;
  if (!ssml && code_page == kQwCodePage) {
    return (type & NXAPI_TEXT_UTF8) != 0 ? 0 : Fail(voice, NXAPI_INVALID_PARAM_ERROR);
  }
  if (!ssml && (type & (NXAPI_TEXT_UTF16 | NXAPI_TEXT_UTF8 | NXAPI_TEXT_CP950)) == 0) return 0;
  NXLOG_I("%s : nTextType = %d, pVoice->nTextType = %d", "convertText", type, voice->nTextType);

  const NXCONV_DLL& conv = g_NXAPIDll.nxconv;
  if (!conv.bLinked) return Fail(voice, NXAPI_DLL_NXCONV_NOT_LINKING);
  const int len = voice->nTextLen;
  // Both buffers get the room of the input length, with one map entry per output byte. For
  // example, len = 20 gives 90 bytes and 90 ints.
  const std::size_t room = static_cast<std::size_t>(nxapi_text_room(len));
  Conversion conversion;
  conversion.out = static_cast<char*>(nx_calloc(room, 1));
  conversion.map = static_cast<int*>(nx_calloc(room, sizeof(int)));
  if (conversion.out == nullptr || conversion.map == nullptr) {
    NXLOG_E("memory alloc error");
    return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
  }

  if (type & NXAPI_TEXT_UTF16) {
    if (code_page == kQwCodePage) {
      NXLOG_E("Invalid param : %d", code_page);
      return Fail(voice, NXAPI_INVALID_PARAM_ERROR);
    }
    // len counts bytes, so len / 2 UTF-16 units are read and an odd trailing byte is ignored.
    const auto* units = reinterpret_cast<const uint16_t*>(voice->pText);
    if (ssml) {
      voice->nConvKind = NX_CONV_UTF16_SSML;
      // UTF-16 SSML takes two passes: first to the code page without a map, then through
      // mcstomcs4sync, whose map is kept.
      char* plain = static_cast<char*>(nx_calloc(room, 1));
      if (plain == nullptr) return Fail(voice, NXAPI_MEMORY_ALLOC_ERROR);
      const int plain_length = conv.ucstomcs(code_page, units, len / 2, plain);
      // A first pass giving 0 or less skips the second pass and reaches Adopt as no data or as the
      // error code.
      const int n = plain_length > 0 ? conv.mcstomcs4sync(code_page, -1, plain, plain_length,
                                                          conversion.out, conversion.map)
                                     : plain_length;
      nx_free(plain);
      return Adopt(voice, conversion, n, true);
    }
    const int n = conv.ucstomcs4sync(code_page, units, len / 2, conversion.out, conversion.map);
    return Adopt(voice, conversion, n, false);
  }
  if (type & NXAPI_TEXT_UTF8) {
    voice->nConvKind = NX_CONV_UTF8;
    // nConvKind is still set so later steps know the text is UTF-8. The text and map are left
    // untouched.
    if (ssml) return 0;  // the SSML parser reads UTF-8 itself
    const int n = conv.utf8tomcs4sync(code_page, voice->pText, len, conversion.out, conversion.map);
    return Adopt(voice, conversion, n, true);
  }
  if (code_page == kQwCodePage) {
    NXLOG_E("Invalid param : %d", code_page);
    return Fail(voice, NXAPI_INVALID_PARAM_ERROR);
  }
  if (ssml) {
    // This only logs: conversion goes on for any vendor.
    if (!nx_equal_ignore_case(voice->pEngine->szVendor, "px")) {
      NXLOG_W("[Error Check] Vendor & CodePage [%d][%s]!!!", code_page, voice->pEngine->szVendor);
    }
    voice->nConvKind = NX_CONV_MULTIBYTE_SSML;
    // SSML flagged CP950 is read from code page 950, and any other SSML from the engine's own code
    // page.
    const int source = (type & NXAPI_TEXT_CP950) ? kBig5CodePage : code_page;
    const int n = conv.mcstomcs4sync(source, -1, voice->pText, len, conversion.out, conversion.map);
    return Adopt(voice, conversion, n, true);
  }
  // Plain CP950 text is converted without a map. Adopt installs the zeroed map buffer, which is
  // freed right after success.
  const int n = conv.mcstomcs(kBig5CodePage, code_page, voice->pText, len, conversion.out);
  const int result = Adopt(voice, conversion, n, false);
  if (result == 0) {
    nx_free(voice->pPosMap);  // code page 950 text keeps no map
    voice->pPosMap = nullptr;
  }
  return result;
}
