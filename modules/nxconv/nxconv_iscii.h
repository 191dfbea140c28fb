// The ISCII code pages (57003 Bengali, 57004 Tamil, 57005 Telugu, 57008
// Kannada), which iconv lacks: each is served by its charset library
// (charset<page>.so or .dll), loaded on demand from the folder the SDK names when
// it prepares the page, else from the converter's library path.
//
// Loaded libraries stay loaded until the converter itself is unloaded: a
// conversion on one thread may be using one while another thread prepares
// the page again.
#pragma once

#include "charset/charset.h"

struct NxconvIsciiLibrary {
  int codePage;
  CHARSET_MCSTOUCS_FUNC mcstoucs;
  CHARSET_MCSTOMCS4SYNC_FUNC mcstomcs4sync;
  CHARSET_UCSTOMCS4SYNC_FUNC ucstomcs4sync;
  CHARSET_UTF8TOMCS4SYNC_FUNC utf8tomcs4sync;
};

bool nxconv_iscii_is_page(int codePage);

// The iconv-style name reported for an ISCII page, or nullptr.
const char* nxconv_iscii_name(int codePage);

// Loads the page's library from `folder` or its "bin" folder, unless it is
// loaded already: 0, or NXCONV_ERR_CODEPAGE when no library there serves it.
int nxconv_iscii_prepare(int codePage, const char* folder);

// Where unprepared pages are looked for (the SDK's working directory).
void nxconv_iscii_set_library_path(const char* folder);

// The page's library, loading it from the library path on first use;
// nullptr when it cannot be found. The result stays valid while the
// converter is loaded.
const NxconvIsciiLibrary* nxconv_iscii_library(int codePage);
