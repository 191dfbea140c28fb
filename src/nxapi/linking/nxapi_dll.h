// The companion module table: one member per module with its library
// handle, linked flag and entry points, linked at initialization and
// unlinked at exit.
#pragma once

#include "modules/nxconv.h"
#include "modules/nxencoder.h"
#include "modules/nxpreprocessor.h"
#include "modules/nxsave.h"
#include "modules/nxssml.h"
#include "nxeffect/nxeffect.h"
#include "nxplay/nxplay.h"
#include "platform/dynamic_library.h"

struct NXPLAY_DLL {
  platform::LibraryHandle hLib;
  int bLinked;
  NXPLAY_OPEN_FUNC open;
  NXPLAY_CLOSE_FUNC close;
  NXPLAY_PLAY_FUNC play;
  NXPLAY_STOP_FUNC stop;
  NXPLAY_PAUSE_FUNC pause;
  NXPLAY_RESTART_FUNC restart;
  NXPLAY_GETVERSION_FUNC getVersion;
  NXPLAY_INITLOGGER_FUNC initLogger;
  NXPLAY_SETEXTERNALMEMORYFUNC_FUNC setExternalMemoryFunc;
};

struct NXSAVE_DLL {
  platform::LibraryHandle hLib;
  int bLinked;
  NXSAVE_OPENFILE_FUNC openFile;
  NXSAVE_WRITEFILE_FUNC writeFile;
  NXSAVE_CLOSEFILE_FUNC closeFile;
  NXSAVE_TOBUFFER_FUNC toBuffer;
  NXSAVE_MIX_PCM16_FUNC mix_Pcm16;
  NXSAVE_MIX_PCM08_FUNC mix_Pcm08;
  NXSAVE_READ_AUDIOFILE_FUNC read_AudioFile;
  NXSAVE_READ_AUDIOFILEEX_FUNC read_AudioFileEx;
  NXSAVE_WAV2PCM_FUNC wav2PCM;
  NXSAVE_PCM2WAV_FUNC pcm2Wav;
  NXSAVE_FREE_FUNC free;
  NXSAVE_GETVERSION_FUNC getVersion;
  NXSAVE_SETEXTERNALMEMORYFUNC_FUNC setExternalMemoryFunc;
};

struct NXCONV_DLL {
  platform::LibraryHandle hLib;
  int bLinked;
  NXCONV_UTF8TOUCS_FUNC utf8toucs;
  NXCONV_UTF8TOMCS_FUNC utf8tomcs;
  NXCONV_UTF8TOMCS4SYNC_FUNC utf8tomcs4sync;
  NXCONV_UCSTOMCS_FUNC ucstomcs;
  NXCONV_UCSTOMCS4SYNC_FUNC ucstomcs4sync;
  NXCONV_MCSTOUCS_FUNC mcstoucs;
  NXCONV_MCSTOMCS_FUNC mcstomcs;
  NXCONV_MCSTOMCS4SYNC_FUNC mcstomcs4sync;
  NXCONV_UTF8_CONVERT_TO_UCS_FUNC utf8_convert_to_ucs;
  NXCONV_GETISOSTR_FUNC getisostr;
  NXCONV_INITCODEPAGE_FUNC initcodepage;
  NXCONV_EXITCODEPAGE_FUNC exitcodepage;
  NXCONV_UTF8_CONVERT_FROM_UCS_FUNC utf8_convert_from_ucs;
  NXCONV_GETVERSION_FUNC getversion;
  NXCONV_INITLOGGER_FUNC initlogger;
  NXCONV_INITLIBRARYPATH_FUNC initlibrarypath;
};

struct NXSSML_DLL {
  platform::LibraryHandle hLib;
  int bLinked;
  PX_SSML_FT_V3_FUNC v3;
  PX_SSML_FT_V3_FREE_FUNC v3_free;
  PX_SSML_FT_V3_SYNC_FREE_FUNC v3_sync_free;
  PX_SSML_FT_VERSION_FUNC version;
  PX_SSML_FT_INIT_SPEAKER_FUNC init_speaker;
  PX_SSML_FT_SET_LOADEDINFO_FUNC set_loadedinfo;
  PX_SSML_FT_SET_LOADEDINFOEX_FUNC set_loadedinfoEx;
  PX_SSML_FT_V3_SET_P_S_W_TIME_FUNC v3_set_p_s_w_time;
  PX_SET_TASAMPA_USE_FUNC set_tasampa_use;
  PX_SSML_FT_UPDATE_SPEAKER_FUNC update_speaker;
  PX_SSML_FT_INIT_LOGGER_FUNC init_logger;
  PX_SSML_FT_INIT_FUNC init;
  PX_SSML_FT_EXIT_FUNC exit;
  PX_SET_VOICE_WEIGHT_FUNC set_voice_weight;
  SET_PX_ICONV_UTF8TOMCS_FUNC set_iconv_utf8tomcs;
  SET_PX_ICONV_UTF8TOMCS4SYNC_FUNC set_iconv_utf8tomcs4sync;
  SET_PX_ICONV_UTF8TOUCS_FUNC set_iconv_utf8toucs;
  SET_PX_ICONV_GETISOSTR_FUNC set_iconv_getisostr;
  PX_SSML_FT_SETEXTERNALMEMORYFUNC_FUNC setExternalMemoryFunc;
  PX_SSML_FT_SET_ABORT_CHECK_FUNC set_abort_check;  // without it a stop waits for the parse
};

struct NXEFFECT_DLL {
  platform::LibraryHandle hLib;
  int bLinked;
  NXEFFECT_TOEFFECT_FUNC toEffect;
  NXEFFECT_FREE_FUNC free;
  NXEFFECT_GETVERSION_FUNC getVersion;
  NXEFFECT_OPEN_FUNC open;
  NXEFFECT_GETBUFFER_FUNC getBuffer;
  NXEFFECT_CLOSE_FUNC close;
  NXEFFECT_SETEXTERNALMEMORYFUNC_FUNC setExternalMemoryFunc;
};

struct NXPREPROCESSOR_DLL {
  platform::LibraryHandle hLib;
  int bLinked;
  PREPROCESSOR_PROCESS_FUNC process;
  PREPROCESSOR_FREE_FUNC free;
};

struct NXENCODER_DLL {
  platform::LibraryHandle hLib;
  int bLinked;
  ENCODER_PROCESS_FUNC process;
  ENCODER_FREE_FUNC free;
};

struct NXAPI_DLL {
  NXPLAY_DLL nxplay;
  NXSAVE_DLL nxsave;
  NXSSML_DLL nxssml;
  NXCONV_DLL nxconv;
  NXEFFECT_DLL nxeffect;
  NXPREPROCESSOR_DLL nxpreprocessor;
  NXENCODER_DLL nxencoder;
};

extern NXAPI_DLL g_NXAPIDll;

// Runs InitNXAPIConfig, then links the seven modules in order; returns the
// missing-module mask (NX_MISSING_* bits).
int InitNXAPIDlls(NXAPI_DLL* table);
void ExitNXAPIDlls(NXAPI_DLL* table);

// Each returns 0 only for a null table, 1 otherwise; the linked flag tells
// whether the module is usable.
int InitNXPlay(NXAPI_DLL* table);
int InitNXSave(NXAPI_DLL* table);
int InitNXConv(NXAPI_DLL* table);
int InitNXSSML(NXAPI_DLL* table);
int InitNXEffect(NXAPI_DLL* table);
int InitPreprocessor(NXAPI_DLL* table);
int InitEncoder(NXAPI_DLL* table);

// Hands the log callback and threshold to every linked module that logs:
// the SSML parser, the converter, then the playback module.
void NXAPIDll_ForwardLogger(NXAPI_LOG_CALLBACK callback, int level);
