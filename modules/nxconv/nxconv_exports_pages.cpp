// Code page preparation and names. Pages the system converts need no files:
// preparing one checks that both directions open on this system. The ISCII
// pages need their charset library, which preparing loads from `path`.
#include <cstdio>

#include "nxconv_codepages.h"
#include "nxconv_errors.h"
#include "nxconv_exports.h"
#include "nxconv_iscii.h"
#include "nxconv_log.h"
#include "nxconv_page.h"

namespace {

constexpr int kIsoNameSize = 32;  // the least the callers' buffers hold

int CheckServed(int codePage) {
  if (nxconv_codepage_name(codePage) == nullptr) return NXCONV_ERR_CODEPAGE;
  if (nxconv_codepage_is_utf8(codePage)) return 0;
  NxconvPageCodec decoder{};
  NxconvPageCodec encoder{};
  int result = nxconv_page_open_decoder(codePage, &decoder);
  if (result == 0) result = nxconv_page_open_encoder(codePage, &encoder);
  nxconv_page_close(&decoder);
  nxconv_page_close(&encoder);
  return result;
}

int PrepareIscii(const char* path, int codePage, NXAPI_LOG_CALLBACK callback, int level) {
  const int result = nxconv_iscii_prepare(codePage, path);
  if (result != 0) {
    module_log_to(callback, level, NXAPI_LOG_ERROR, __FILE__, __LINE__,
                  "nxconv_initcodepage : no charset library of code page %d in [%s] (%d)", codePage,
                  path != nullptr ? path : "", result);
    return result;
  }
  module_log_to(callback, level, NXAPI_LOG_DEBUG, __FILE__, __LINE__,
                "nxconv_initcodepage : code page %d served by its charset library [%s]", codePage, path);
  return 0;
}

}  // namespace

// `path` (the engine's data root or its "bin" folder) holds the charset
// library of an ISCII page; the iconv pages need no files.
int nxconv_initcodepage(const char* workDir, const char* path, int codePage, NXAPI_LOG_CALLBACK callback, int level) {
  (void)workDir;
  if (nxconv_iscii_is_page(codePage)) return PrepareIscii(path, codePage, callback, level);
  const int result = CheckServed(codePage);
  if (result != 0) {
    module_log_to(callback, level, NXAPI_LOG_ERROR, __FILE__, __LINE__,
                  "nxconv_initcodepage : code page %d is not served [%s] (%d)", codePage, path != nullptr ? path : "",
                  result);
    return result;
  }
  module_log_to(callback, level, NXAPI_LOG_DEBUG, __FILE__, __LINE__, "nxconv_initcodepage : code page %d served as %s",
                codePage, nxconv_codepage_name(codePage));
  return 0;
}

// Nothing is released per page: a charset library stays loaded while
// another engine of its page may still convert. A page that could never be
// prepared is named.
int nxconv_exitcodepage(int codePage) {
  return nxconv_codepage_name(codePage) != nullptr || nxconv_iscii_is_page(codePage) ? 0 : NXCONV_ERR_CODEPAGE;
}

// The iconv name of the page into `out` (kIsoNameSize bytes); its length.
int nxconv_getisostr(int codePage, char* out) {
  if (out == nullptr) return NXCONV_ERR_ARGUMENT;
  const char* name = nxconv_iscii_is_page(codePage) ? nxconv_iscii_name(codePage) : nxconv_codepage_name(codePage);
  if (name == nullptr) {
    out[0] = '\0';
    NXCONV_LOG_E("nxconv_getisostr : code page %d is not served", codePage);
    return NXCONV_ERR_CODEPAGE;
  }
  const int length = std::snprintf(out, kIsoNameSize, "%s", name);
  return length < kIsoNameSize ? length : kIsoNameSize - 1;
}
