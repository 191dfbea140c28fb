
/*
 * Describes each companion module as a table of named entry points and links it into its member of
 * an NXAPI_DLL through the shared linker. Each InitX links one module and, once it is linked,
 * hands it the process's allocator hooks, log callback or work path wherever the module exports
 * the setter. InitNXAPIDlls runs all seven in a fixed order and reports which core modules are
 * absent; ExitNXAPIDlls closes them and zeroes every record. The SSML parser depends on the
 * converter: a hook run while its entry points are bound passes it converter functions read from
 * g_NXAPIDll.
 */
#include "linking/nxapi_dll.h"

#include <iterator>

#include "base/nxapi_config.h"
#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "linking/nxapi_dll_link.h"
#include "nxapi/nxapi.h"
#include "nxapi_process.h"

NXAPI_DLL g_NXAPIDll;

namespace {

// Decides whether a missing export leaves the module unlinked. Optional entry points stay null, so
// callers must test them before calling.
constexpr bool kRequired = true;
constexpr bool kOptional = false;

// Each row binds one exported name to the record field named beside it. Adding an entry point
// needs a field in NXPLAY_DLL, a row here, and a null test at each call if the entry is optional.
const DllEntryPoint kNXPlayEntries[] = {
    NXDLL_ENTRY(NXPLAY_DLL, open, "NXPlay_Open", kRequired),
    NXDLL_ENTRY(NXPLAY_DLL, close, "NXPlay_Close", kRequired),
    NXDLL_ENTRY(NXPLAY_DLL, play, "NXPlay_Play", kRequired),
    NXDLL_ENTRY(NXPLAY_DLL, stop, "NXPlay_Stop", kRequired),
    NXDLL_ENTRY(NXPLAY_DLL, pause, "NXPlay_Pause", kRequired),
    NXDLL_ENTRY(NXPLAY_DLL, restart, "NXPlay_Restart", kRequired),
    NXDLL_ENTRY(NXPLAY_DLL, getVersion, "NXPlay_GetVersion", kOptional),
    NXDLL_ENTRY(NXPLAY_DLL, initLogger, "NXPlay_InitLogger", kOptional),
    NXDLL_ENTRY(NXPLAY_DLL, setExternalMemoryFunc, "NXPlay_SetExternalMemoryFunc", kOptional),
};

const DllEntryPoint kNXSaveEntries[] = {
    NXDLL_ENTRY(NXSAVE_DLL, openFile, "NXSave_OpenFile", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, writeFile, "NXSave_WriteFile", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, closeFile, "NXSave_CloseFile", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, toBuffer, "NXSave_ToBuffer", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, mix_Pcm16, "NXSave_Mix_Pcm16", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, mix_Pcm08, "NXSave_Mix_Pcm08", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, read_AudioFile, "NXSave_READ_AudioFile", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, read_AudioFileEx, "NXSave_READ_AudioFileEx", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, wav2PCM, "NXSave_Wav2PCM", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, pcm2Wav, "NXSave_PCM2Wav", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, free, "NXSave_Free", kRequired),
    NXDLL_ENTRY(NXSAVE_DLL, getVersion, "NXSave_GetVersion", kOptional),
    NXDLL_ENTRY(NXSAVE_DLL, setExternalMemoryFunc, "NXSave_SetExternalMemoryFunc", kOptional),
};

const DllEntryPoint kNXConvEntries[] = {
    NXDLL_ENTRY(NXCONV_DLL, utf8toucs, "nxconv_utf8toucs", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, utf8tomcs, "nxconv_utf8tomcs", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, utf8tomcs4sync, "nxconv_utf8tomcs4sync", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, ucstomcs, "nxconv_ucstomcs", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, ucstomcs4sync, "nxconv_ucstomcs4sync", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, mcstoucs, "nxconv_mcstoucs", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, mcstomcs, "nxconv_mcstomcs", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, mcstomcs4sync, "nxconv_mcstomcs4sync", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, utf8_convert_to_ucs, "nxconv_utf8_convert_to_ucs", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, getisostr, "nxconv_getisostr", kRequired),
    NXDLL_ENTRY(NXCONV_DLL, initcodepage, "nxconv_initcodepage", kOptional),
    NXDLL_ENTRY(NXCONV_DLL, exitcodepage, "nxconv_exitcodepage", kOptional),
    NXDLL_ENTRY(NXCONV_DLL, utf8_convert_from_ucs, "nxconv_utf8_convert_from_ucs", kOptional),
    NXDLL_ENTRY(NXCONV_DLL, getversion, "nxconv_getversion", kOptional),
    NXDLL_ENTRY(NXCONV_DLL, initlogger, "nxconv_initlogger", kOptional),
    NXDLL_ENTRY(NXCONV_DLL, initlibrarypath, "nxconv_initlibrarypath", kOptional),
};

// Only the first ten are required. The iconv setters, init, exit and the abort check may be absent
// without stopping the parser from linking.
const DllEntryPoint kNXSSMLEntries[] = {
    NXDLL_ENTRY(NXSSML_DLL, v3, "px_ssml_ft_v3", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, v3_free, "px_ssml_ft_v3_free", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, v3_sync_free, "px_ssml_ft_v3_sync_free", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, version, "px_ssml_ft_version", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, init_speaker, "px_ssml_ft_init_speaker", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, set_loadedinfo, "px_ssml_ft_set_loadedinfo", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, set_loadedinfoEx, "px_ssml_ft_set_loadedinfoEx", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, v3_set_p_s_w_time, "px_ssml_ft_v3_set_p_s_w_time", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, set_tasampa_use, "px_set_tasampa_use", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, update_speaker, "px_ssml_ft_update_speaker", kRequired),
    NXDLL_ENTRY(NXSSML_DLL, init_logger, "px_ssml_ft_init_logger", kOptional),
    NXDLL_ENTRY(NXSSML_DLL, init, "px_ssml_ft_init", kOptional),
    NXDLL_ENTRY(NXSSML_DLL, exit, "px_ssml_ft_exit", kOptional),
    NXDLL_ENTRY(NXSSML_DLL, set_voice_weight, "px_set_voice_weight", kOptional),
    NXDLL_ENTRY(NXSSML_DLL, set_iconv_utf8tomcs, "set_px_iconv_utf8tomcs", kOptional),
    NXDLL_ENTRY(NXSSML_DLL, set_iconv_utf8tomcs4sync, "set_px_iconv_utf8tomcs4sync", kOptional),
    NXDLL_ENTRY(NXSSML_DLL, set_iconv_utf8toucs, "set_px_iconv_utf8toucs", kOptional),
    NXDLL_ENTRY(NXSSML_DLL, set_iconv_getisostr, "set_px_iconv_getisostr", kOptional),
    NXDLL_ENTRY(NXSSML_DLL, setExternalMemoryFunc, "px_ssml_ft_SetExternalMemoryFunc", kOptional),
    NXDLL_ENTRY(NXSSML_DLL, set_abort_check, "px_ssml_ft_set_abort_check", kOptional),
};

const DllEntryPoint kNXEffectEntries[] = {
    NXDLL_ENTRY(NXEFFECT_DLL, toEffect, "NXEffect_ToEffect", kRequired),
    NXDLL_ENTRY(NXEFFECT_DLL, free, "NXEffect_Free", kRequired),
    NXDLL_ENTRY(NXEFFECT_DLL, getVersion, "NXEffect_GetVersion", kOptional),
    NXDLL_ENTRY(NXEFFECT_DLL, open, "NXEffect_Open", kOptional),
    NXDLL_ENTRY(NXEFFECT_DLL, getBuffer, "NXEffect_GetBuffer", kOptional),
    NXDLL_ENTRY(NXEFFECT_DLL, close, "NXEffect_Close", kOptional),
    NXDLL_ENTRY(NXEFFECT_DLL, setExternalMemoryFunc, "NXEffect_SetExternalMemoryFunc", kOptional),
};

// The module itself is optional, but once it is loaded both entry points are needed.
const DllEntryPoint kPreprocessorEntries[] = {
    NXDLL_ENTRY(NXPREPROCESSOR_DLL, process, "Preprocessor_Process", kRequired),
    NXDLL_ENTRY(NXPREPROCESSOR_DLL, free, "Preprocessor_Free", kRequired),
};

const DllEntryPoint kEncoderEntries[] = {
    NXDLL_ENTRY(NXENCODER_DLL, process, "Encoder_Process", kRequired),
    NXDLL_ENTRY(NXENCODER_DLL, free, "Encoder_Free", kRequired),
};

// The SSML parser converts text through the converter's own entry points,
// handed over when both modules are there.
void HandConverterToParser(void* record) {
  // The record being bound, passed untyped by the linker. This runs before the required check, so
  // it acts even if the parser then turns out unusable.
  NXSSML_DLL& ssml = *static_cast<NXSSML_DLL*>(record);
  // Read from the global table rather than the one being linked, and skipped unless the converter
  // is already linked there.
  const NXCONV_DLL& conv = g_NXAPIDll.nxconv;
  if (!conv.bLinked) return;
  if (ssml.set_iconv_utf8tomcs && conv.utf8tomcs) ssml.set_iconv_utf8tomcs(conv.utf8tomcs);
  if (ssml.set_iconv_utf8tomcs4sync && conv.utf8tomcs4sync) {
    ssml.set_iconv_utf8tomcs4sync(conv.utf8tomcs4sync);
  }
  // This setter is given utf8_convert_to_ucs, and only when both UCS conversions were bound.
  if (ssml.set_iconv_utf8toucs && conv.utf8toucs && conv.utf8_convert_to_ucs) {
    ssml.set_iconv_utf8toucs(conv.utf8_convert_to_ucs);
  }
  if (ssml.set_iconv_getisostr && conv.getisostr) ssml.set_iconv_getisostr(conv.getisostr);
}

// N is deduced from the entry array, so the count always matches the table.
template <std::size_t N>
DllModuleSpec Spec(const char* base, const char* function, const DllEntryPoint (&entries)[N],
                   bool optional_module = false, const char* last_candidate = nullptr,
                   void (*before_required_check)(void*) = nullptr) {
  return DllModuleSpec{base,    function, last_candidate, optional_module,
                       entries, N,        before_required_check};
}

template <typename Module>
DllModuleRecord RecordOf(Module& module) {
  // Holds references to the module's own hLib and bLinked, so the linker writes straight into the
  // table.
  return DllModuleRecord{module.hLib, module.bLinked, &module};
}

template <typename Module>
int Link(NXAPI_DLL* table, Module NXAPI_DLL::*member, const DllModuleSpec& spec) {
  // With no table the linker still needs a record to bind. A static dummy serves, and
  // nxdll_link_module only logs and returns 0 without touching it.
  if (table == nullptr) {
    static Module unused{};
    return nxdll_link_module(false, RecordOf(unused), spec);
  }
  return nxdll_link_module(true, RecordOf(table->*member), spec);
}

template <typename Module>
void Unlink(Module& module) {
  // sizeof module covers the whole record, so unlinking clears hLib, bLinked and every entry
  // point, and a later Init links afresh.
  nxdll_unlink_module(RecordOf(module), sizeof module);
}

}  // namespace

int InitNXPlay(NXAPI_DLL* table) {
  const int result = Link(table, &NXAPI_DLL::nxplay, Spec("nxplay", "InitNXPlay", kNXPlayEntries));
  // Null-table and failed links return here. A module that was already linked is reported as 1 and
  // gets the hooks below again.
  if (table == nullptr || !table->nxplay.bLinked) return result;
  NXPLAY_DLL& play = table->nxplay;
  // Routes the module's allocations through the process's memory hooks.
  if (play.setExternalMemoryFunc) play.setExternalMemoryFunc(g_fnMalloc, g_fnCalloc, g_fnRealloc, g_fnFree);
  if (play.initLogger) play.initLogger(g_fnLogCallback, g_nLogLevel, nullptr);
  return result;
}

int InitNXSave(NXAPI_DLL* table) {
  const int result = Link(table, &NXAPI_DLL::nxsave, Spec("nxsave", "InitNXSave", kNXSaveEntries));
  if (table == nullptr || !table->nxsave.bLinked) return result;
  NXSAVE_DLL& save = table->nxsave;
  if (save.setExternalMemoryFunc) save.setExternalMemoryFunc(g_fnMalloc, g_fnCalloc, g_fnRealloc, g_fnFree);
  return result;
}

int InitNXConv(NXAPI_DLL* table) {
  const int result = Link(table, &NXAPI_DLL::nxconv, Spec("nxconv", "InitNXConv", kNXConvEntries));
  if (table == nullptr || !table->nxconv.bLinked) return result;
  NXCONV_DLL& conv = table->nxconv;
  // Gives the converter the work path, which the linker has set to "." if it was empty.
  if (conv.initlibrarypath) conv.initlibrarypath(g_Process.szWorkPath);
  if (conv.initlogger) conv.initlogger(g_fnLogCallback, g_nLogLevel, nullptr);
  return result;
}

int InitNXSSML(NXAPI_DLL* table) {
  // "px_ssml_ft" is tried as a third file name after libnxssml and nxssml.
  const int result = Link(table, &NXAPI_DLL::nxssml,
                          Spec("nxssml", "InitNXSSML", kNXSSMLEntries, false, "px_ssml_ft",
                               HandConverterToParser));
  if (table == nullptr || !table->nxssml.bLinked) return result;
  NXSSML_DLL& ssml = table->nxssml;
  if (ssml.setExternalMemoryFunc) ssml.setExternalMemoryFunc(g_fnMalloc, g_fnCalloc, g_fnRealloc, g_fnFree);
  if (ssml.init_logger) ssml.init_logger(g_fnLogCallback, g_nLogLevel, nullptr);
  // init comes last, after the memory hooks and the logger are in place.
  if (ssml.init) ssml.init();
  return result;
}

int InitNXEffect(NXAPI_DLL* table) {
  const int result =
      Link(table, &NXAPI_DLL::nxeffect, Spec("nxeffect", "InitNXEffect", kNXEffectEntries));
  if (table == nullptr || !table->nxeffect.bLinked) return result;
  NXEFFECT_DLL& effect = table->nxeffect;
  if (effect.setExternalMemoryFunc) {
    effect.setExternalMemoryFunc(g_fnMalloc, g_fnCalloc, g_fnRealloc, g_fnFree);
  }
  return result;
}

int InitPreprocessor(NXAPI_DLL* table) {
  // Optional module: a missing library or entry point is logged as a warning and leaves bLinked at
  // 0.
  return Link(table, &NXAPI_DLL::nxpreprocessor,
              Spec("nxpreprocessor", "InitPreprocessor", kPreprocessorEntries, true));
}

int InitEncoder(NXAPI_DLL* table) {
  return Link(table, &NXAPI_DLL::nxencoder,
              Spec("nxencoder", "InitEncoder", kEncoderEntries, true));
}

int InitNXAPIDlls(NXAPI_DLL* table) {
  // Every step runs even for a null table, so each one logs its own null-parameter error.
  InitNXAPIConfig(table);
  InitNXPlay(table);
  InitNXSave(table);
  // The converter is linked before the parser so that, for g_NXAPIDll, the parser's hand-over
  // finds it linked.
  InitNXConv(table);
  InitNXSSML(table);
  InitNXEffect(table);
  InitPreprocessor(table);
  InitEncoder(table);
  if (table == nullptr) return 0;
  // Only the five core modules count; a missing preprocessor or encoder sets no bit. With only
  // nxeffect absent the result is NX_MISSING_NXEFFECT.
  int missing = 0;
  if (!table->nxplay.bLinked) missing |= NX_MISSING_NXPLAY;
  if (!table->nxsave.bLinked) missing |= NX_MISSING_NXSAVE;
  if (!table->nxconv.bLinked) missing |= NX_MISSING_NXCONV;
  if (!table->nxssml.bLinked) missing |= NX_MISSING_NXSSML;
  if (!table->nxeffect.bLinked) missing |= NX_MISSING_NXEFFECT;
  return missing;
}

void ExitNXAPIDlls(NXAPI_DLL* table) {
  NXLOG_T("ExitNXAPIDlls");
  if (table == nullptr) return;
  Unlink(table->nxplay);
  Unlink(table->nxsave);
  // exit runs while the parser's library is still loaded. It runs whenever a library was opened
  // and exit was bound, even if the parser never linked.
  if (table->nxssml.hLib != nullptr && table->nxssml.exit) table->nxssml.exit();
  // The parser, which was handed converter functions, is closed before the converter.
  Unlink(table->nxssml);
  Unlink(table->nxconv);
  Unlink(table->nxeffect);
  Unlink(table->nxpreprocessor);
  Unlink(table->nxencoder);
}

void NXAPIDll_ForwardLogger(NXAPI_LOG_CALLBACK callback, int level) {
  // Always the global table, whichever table was initialized. Modules that are unlinked or lack
  // the setter are skipped.
  const NXAPI_DLL& table = g_NXAPIDll;
  if (table.nxssml.bLinked && table.nxssml.init_logger) table.nxssml.init_logger(callback, level, nullptr);
  if (table.nxconv.bLinked && table.nxconv.initlogger) table.nxconv.initlogger(callback, level, nullptr);
  if (table.nxplay.bLinked && table.nxplay.initLogger) table.nxplay.initLogger(callback, level, nullptr);
}
