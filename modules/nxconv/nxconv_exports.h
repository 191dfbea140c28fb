// Every exported entry point, declared with its type from modules/nxconv.h:
// a definition with another argument list then fails to compile, and a
// missing one fails the link (-z defs).
#pragma once

#include <type_traits>

#include "lrt_attributes.h"
#include "modules/nxconv.h"

#define NXCONV_EXPORT LRT_EXPORT
#define NXCONV_DECLARE(type, name) NXCONV_EXPORT std::remove_pointer_t<type> name

NXCONV_DECLARE(NXCONV_UTF8TOUCS_FUNC, nxconv_utf8toucs);
NXCONV_DECLARE(NXCONV_UTF8TOMCS_FUNC, nxconv_utf8tomcs);
NXCONV_DECLARE(NXCONV_UTF8TOMCS4SYNC_FUNC, nxconv_utf8tomcs4sync);
NXCONV_DECLARE(NXCONV_UCSTOMCS_FUNC, nxconv_ucstomcs);
NXCONV_DECLARE(NXCONV_UCSTOMCS4SYNC_FUNC, nxconv_ucstomcs4sync);
NXCONV_DECLARE(NXCONV_MCSTOUCS_FUNC, nxconv_mcstoucs);
NXCONV_DECLARE(NXCONV_MCSTOMCS_FUNC, nxconv_mcstomcs);
NXCONV_DECLARE(NXCONV_MCSTOMCS4SYNC_FUNC, nxconv_mcstomcs4sync);
NXCONV_DECLARE(NXCONV_UTF8_CONVERT_TO_UCS_FUNC, nxconv_utf8_convert_to_ucs);
NXCONV_DECLARE(NXCONV_UTF8_CONVERT_FROM_UCS_FUNC, nxconv_utf8_convert_from_ucs);
NXCONV_DECLARE(NXCONV_GETISOSTR_FUNC, nxconv_getisostr);
NXCONV_DECLARE(NXCONV_INITCODEPAGE_FUNC, nxconv_initcodepage);
NXCONV_DECLARE(NXCONV_EXITCODEPAGE_FUNC, nxconv_exitcodepage);
NXCONV_DECLARE(NXCONV_GETVERSION_FUNC, nxconv_getversion);
NXCONV_DECLARE(NXCONV_INITLOGGER_FUNC, nxconv_initlogger);
NXCONV_DECLARE(NXCONV_INITLIBRARYPATH_FUNC, nxconv_initlibrarypath);
