// Every exported entry point, declared with its type from modules/nxssml.h:
// a definition with another argument list then fails to compile, and a
// missing one fails the link (-z defs).
#pragma once

#include <type_traits>

#include "lrt_attributes.h"
#include "modules/nxssml.h"

#define NXSSML_EXPORT LRT_EXPORT
#define NXSSML_DECLARE(type, name) NXSSML_EXPORT std::remove_pointer_t<type> name

NXSSML_DECLARE(PX_SSML_FT_V3_FUNC, px_ssml_ft_v3);
NXSSML_DECLARE(PX_SSML_FT_V3_FREE_FUNC, px_ssml_ft_v3_free);
NXSSML_DECLARE(PX_SSML_FT_V3_SYNC_FREE_FUNC, px_ssml_ft_v3_sync_free);
NXSSML_DECLARE(PX_SSML_FT_VERSION_FUNC, px_ssml_ft_version);
NXSSML_DECLARE(PX_SSML_FT_INIT_SPEAKER_FUNC, px_ssml_ft_init_speaker);
NXSSML_DECLARE(PX_SSML_FT_SET_LOADEDINFO_FUNC, px_ssml_ft_set_loadedinfo);
NXSSML_DECLARE(PX_SSML_FT_SET_LOADEDINFOEX_FUNC, px_ssml_ft_set_loadedinfoEx);
NXSSML_DECLARE(PX_SSML_FT_V3_SET_P_S_W_TIME_FUNC, px_ssml_ft_v3_set_p_s_w_time);
NXSSML_DECLARE(PX_SET_TASAMPA_USE_FUNC, px_set_tasampa_use);
NXSSML_DECLARE(PX_SSML_FT_UPDATE_SPEAKER_FUNC, px_ssml_ft_update_speaker);
NXSSML_DECLARE(PX_SSML_FT_INIT_LOGGER_FUNC, px_ssml_ft_init_logger);
NXSSML_DECLARE(PX_SSML_FT_INIT_FUNC, px_ssml_ft_init);
NXSSML_DECLARE(PX_SSML_FT_EXIT_FUNC, px_ssml_ft_exit);
NXSSML_DECLARE(PX_SET_VOICE_WEIGHT_FUNC, px_set_voice_weight);
NXSSML_DECLARE(SET_PX_ICONV_UTF8TOMCS_FUNC, set_px_iconv_utf8tomcs);
NXSSML_DECLARE(SET_PX_ICONV_UTF8TOMCS4SYNC_FUNC, set_px_iconv_utf8tomcs4sync);
NXSSML_DECLARE(SET_PX_ICONV_UTF8TOUCS_FUNC, set_px_iconv_utf8toucs);
NXSSML_DECLARE(SET_PX_ICONV_GETISOSTR_FUNC, set_px_iconv_getisostr);
NXSSML_DECLARE(PX_SSML_FT_SETEXTERNALMEMORYFUNC_FUNC, px_ssml_ft_SetExternalMemoryFunc);
NXSSML_DECLARE(PX_SSML_FT_SET_ABORT_CHECK_FUNC, px_ssml_ft_set_abort_check);

// Results of the entry points that return int.
#define NXSSML_OK 0
#define NXSSML_ERR_ARGUMENT -1
#define NXSSML_ERR_INTERNAL -2
