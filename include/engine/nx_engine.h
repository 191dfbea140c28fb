/* Entry points of an nx engine module (nx_<lang>.so), as the SDK binds and
 * calls them. The SDK loads a module by path and resolves every entry point
 * by name: "NX_" + stem + "_" + the upper-case language code, for example
 * NX_LOADTTS_ENG (the qw engine wrapper exports the same stems with the
 * suffix "QW"). Engine modules and the SDK's loader are both written against
 * this one declaration.
 *
 * Conventions of the arguments:
 * - speaker: the speaker index, the voice's speaker id modulo 100 (0 for id
 *   0, -1 for a negative id). Callers of the by-name engine call may pass -1
 *   for the loaded voice's own speaker; the SDK puts the index in its place
 *   before the engine sees it. The qw wrapper always receives -1.
 * - pitch, speed, volume, pause: prosody values; -1 leaves a value alone.
 * - dictIdx, configIdx: user dictionary and user configuration slots
 *   (0 to 1023), the same numbers for every engine.
 * - textType: 0 plain, 4 or 6 by the request's text flags.
 * - state of the two-call text queries: -1 asks for the size of the result
 *   (written to *length), 1 fills the caller's buffer of that size; 1 is
 *   the success result of both calls.
 * - Results typed int16_t are sign-extended by the SDK.
 *
 * Where the SDK never calls an entry point, or passes its arguments on
 * unchanged without naming them, the argument list below is this system's
 * own choice; such typedefs say so. */
#ifndef NX_ENGINE_H
#define NX_ENGINE_H

#include "nxapi/nxapi_callbacks.h"
#include "nxapi/nxapi_platform.h"
#include "engine/nx_sync.h"

/* ------------------------------------------------------------------------
 * Protocol constants
 * ------------------------------------------------------------------------ */

/* state argument of the frame calls (TextToBufferEX and relatives). */
#define NX_FRAME_STATE_FIRST 0   /* first call for a text */
#define NX_FRAME_STATE_NEXT 1    /* every later call */
#define NX_FRAME_STATE_ABANDON 2 /* drop the rest of the text */

/* Non-negative results of the frame calls; a negative r is an engine error
 * (the SDK reports it as r - 180). */
#define NX_FRAME_MORE 0 /* frame delivered, more follows */
#define NX_FRAME_LAST 1 /* last frame of the text */

/* Information ids every nx engine answers through GetTTSInfo. Numbers go
 * to *out as one int (size 4); the build date is text written into out. */
#define NX_TTSINFO_BUILD_DATE 0
#define NX_TTSINFO_BUILD_DATE_SIZE 16
#define NX_TTSINFO_SAMPLING_RATE 10 /* Hz */
#define NX_TTSINFO_PITCH_MAX 11
#define NX_TTSINFO_PITCH_DEFAULT 12
#define NX_TTSINFO_PITCH_MIN 13
#define NX_TTSINFO_SPEED_MAX 14
#define NX_TTSINFO_SPEED_DEFAULT 15
#define NX_TTSINFO_SPEED_MIN 16
#define NX_TTSINFO_VOLUME_MAX 17
#define NX_TTSINFO_VOLUME_DEFAULT 18
#define NX_TTSINFO_VOLUME_MIN 19
#define NX_TTSINFO_PAUSE_MAX 20
#define NX_TTSINFO_PAUSE_DEFAULT 21
#define NX_TTSINFO_PAUSE_MIN 22

/* Value of an exported version number the engine cannot tell. */
#define NX_VERSION_UNAVAILABLE (-100)

/* ------------------------------------------------------------------------
 * Sync structures
 * ------------------------------------------------------------------------ */

/* The forms are declared in nx_sync.h: NX_SYNC_INFO_NEW, which an engine
 * allocates with AllocSyncInfo_New and which keeps the maximum number of
 * words per text at byte offset 8, and the caller's NX_SYNC_INFO_OLD. */

/* ------------------------------------------------------------------------
 * Entry point types, one per stem, in binding order
 * ------------------------------------------------------------------------ */

/* Voice database. reserved is the load option of the SDK's extended load
 * (0 otherwise); extra is passed empty. 0 is success; a negative r becomes
 * the SDK code -130 - r. */
typedef int16_t (*NX_LOADTTS_FUNC)(int reserved, int speaker, const char* dbPath,
                                   const char* extra);
/* The SDK ignores the result; short like the load's. */
typedef int16_t (*NX_UNLOADTTS_FUNC)(int speaker);

/* User dictionaries: 1 is success; -1 to -4 mean invalid slot, slot busy,
 * load failure, other failure. */
typedef int16_t (*NX_LOAD_UserDict_FUNC)(int dictIdx, const char* path);
typedef int16_t (*NX_UNLOAD_UserDict_FUNC)(int dictIdx);

/* Playback by the engine itself. The SDK plays through its own player and
 * never calls these; the arguments are our choice. */
typedef int (*NX_PLAYTTS_FUNC)(const char* text, int speaker);
typedef int (*NX_STOPTTS_FUNC)(int speaker);
typedef int (*NX_RESTARTTTS_FUNC)(int speaker);
typedef int (*NX_PAUSETTS_FUNC)(int speaker);

/* Whole text to an audio file; not called by the SDK, arguments our choice:
 * the synthesis arguments of TextToBufferEX without the frame protocol. */
typedef int (*NX_TextToFile_FUNC)(const char* text, const char* path, int speaker,
                                  int pitch, int speed, int volume, int pause,
                                  int dictIdx, int textType);
/* Frame call without sync output; not called by the SDK, arguments our
 * choice: TextToBufferEX without the two sync pointers. */
typedef int (*NX_TextToBuffer_FUNC)(int reserved, const char* text, void* buffer,
                                    int* size, int state, int thread, int speaker,
                                    int pitch, int speed, int volume, int pause,
                                    int dictIdx, int textType);

/* Engine-wide settings; the SDK ignores the results of the setters. */
typedef int (*NX_SetPitchSpeedVolumePause_FUNC)(int pitch, int speed, int volume,
                                                int pause, int speaker);
typedef int (*NX_SetCommaPause_FUNC)(int pause, int speaker);

/* data is an input text for the ids that need one; out receives size bytes
 * (see NX_TTSINFO_*). 0 is success; another e becomes -190 - e. */
typedef int (*NX_GetTTSInfo_FUNC)(int id, char* data, int* out, int size);

/* The frame call. With a null text and buffer it writes the frame size in
 * bytes (at least 1) to *size; otherwise it synthesizes the next frame of
 * text into buffer and writes the byte count to *size. state and the result
 * are NX_FRAME_*. thread is the channel's engine-side thread number. Word
 * timing goes to syncOld or syncNew (by engine version); both may be null
 * when the caller wants no timing. */
typedef int (*NX_TextToBufferEX_FUNC)(int reserved, const char* text, void* buffer,
                                      int* size, int state, int thread, int speaker,
                                      void* syncOld, void* syncNew, int pitch, int speed,
                                      int volume, int pause, int dictIdx, int textType);

/* Sync structures (NX_SYNC_INFO_NEW). Free and Init return nothing the
 * SDK could use; Init (not called by the SDK) empties a structure for the
 * next text. */
typedef void* (*NX_AllocSyncInfo_New_FUNC)(void);
typedef void (*NX_FreeSyncInfo_New_FUNC)(void* syncInfo);
typedef void (*NX_InitSyncInfo_New_FUNC)(void* syncInfo);

/* Lip-sync logs, passed on unchanged by name ("two pointers, seven ints"
 * and "eight ints"); the names are our choice, the last int of the SAMPA
 * variant selects its phoneme notation. */
typedef int16_t (*NX_TextToLipSyncLog_FUNC)(const char* text, const char* logPath,
                                            int speaker, int pitch, int speed, int volume,
                                            int pause, int dictIdx, int textType);
typedef int16_t (*NX_TextToSampaLipSyncLog_FUNC)(const char* text, const char* logPath,
                                                 int speaker, int pitch, int speed,
                                                 int volume, int pause, int dictIdx,
                                                 int textType, int sampaFormat);

/* Not called by the SDK; arguments our choice. VerifyTTS checks that a
 * voice database can be loaded, 0 when it can. */
typedef int (*NX_TextToPreprocessInfoFile_FUNC)(const char* text, const char* path,
                                                int dictIdx, int textType);
typedef int (*NX_VerifyTTS_FUNC)(int speaker, const char* dbPath);

/* Pronunciation family, passed on unchanged by name; the counts are fixed,
 * the names are our choice. */
typedef int16_t (*NX_TextToPronFile_FUNC)(const char* textPath, const char* pronPath);
/* reserved: the SDK's text analysis passes 0 there. */
typedef int16_t (*NX_TextToPron_FUNC)(const char* text, char* buffer, int* length,
                                      int state, int option, int dictIdx, int reserved);
typedef int16_t (*NX_Pron2Kata_FUNC)(const char* pron, char* kata);
typedef int16_t (*NX_Kata2WordPron_FUNC)(const char* kata, char* word, char* pron);
typedef int16_t (*NX_TextToPronFile2_FUNC)(const char* textPath, const char* pronPath);
typedef int16_t (*NX_TextToRuby_FUNC)(const char* text, char* buffer, int* length,
                                      int state, int option, int speaker, int dictIdx,
                                      int textType);
typedef void* (*NX_AllocRubyWord_FUNC)(int count);
typedef void (*NX_FreeRubyWord_FUNC)(void* rubyWord);

/* Phonemes of a text: two-call protocol; format 1 answers hexadecimal
 * character references, 2 decimal code points, both separated by ";". */
typedef int (*NX_TextToPhoneme_FUNC)(const char* text, char* buffer, int* length,
                                     int state, int pitch, int speed, int volume,
                                     int pause, int dictIdx, int format);
/* Passed on unchanged ("two pointers, six ints"); names our choice. */
typedef int16_t (*NX_TextToPhonemeFile_FUNC)(const char* text, const char* path,
                                             int pitch, int speed, int volume, int pause,
                                             int dictIdx, int format);
/* Passed on unchanged ("two pointers, two ints"); names our choice. */
typedef int16_t (*NX_TextToMultiPronList_FUNC)(const char* text, char* buffer,
                                               int bufferSize, int dictIdx);

/* Not called by the SDK; arguments our choice: the frame call without sync
 * output, reporting in *progress the share of the text done (0 to 100). */
typedef int (*NX_TextToPcmBuffer_ProgressBar_FUNC)(int reserved, const char* text,
                                                   void* buffer, int* size, int state,
                                                   int thread, int speaker, int* progress,
                                                   int pitch, int speed, int volume,
                                                   int pause, int dictIdx, int textType);

/* Checks of a user dictionary entry (one pointer each; the source variant
 * is not called by the SDK). The result is the engine's verdict. */
typedef int (*NX_CheckUserDict_SourceLen_FUNC)(const char* source);
typedef int (*NX_CheckUserDict_TargetNorm_FUNC)(const char* target);
typedef int (*NX_CheckUserDict_TargetPhon_FUNC)(const char* target);
/* Transcribes one user dictionary entry ("two pointers"). */
typedef int16_t (*NX_TrsUserEntry_FUNC)(const char* entry, char* transcription);
/* One of the engine's user dictionary limits, chosen by limitId. */
typedef int (*NX_GetUserDictLimit_FUNC)(int limitId);

/* Exported without the language suffix ("two pointers"; names ours). */
typedef int (*NX_GetPinyinActiveInfo_FUNC)(const char* text, char* info);

typedef int (*NX_SetTextTypeForHighlight_FUNC)(int highlight); /* bit 9 of the open flags */
typedef int (*NX_SetParenthesisCharNumber_FUNC)(int charNumber);

/* CSV parser of the engine. Init takes nothing and returns the parser the
 * other calls take; GetField returns engine-owned text or null. The
 * argument names are our choice. */
typedef void* (*NX_CsvParser_Init_FUNC)(void);
typedef int (*NX_CsvParser_Parsing_FUNC)(void* parser, const char* line, int length);
typedef void (*NX_CsvParser_Exit_FUNC)(void* parser);
typedef int (*NX_CsvParser_GetNfields_FUNC)(void* parser);
typedef const char* (*NX_CsvParser_GetField_FUNC)(void* parser, int index);
typedef int (*NX_CsvParser_MakeCsv_FUNC)(const char** fields, int fieldCount, char* line,
                                         int lineSize);
typedef int (*NX_CsvParser_IsCsv_FUNC)(const char* text, int length, int delimiter);

/* Default user dictionary names and the speaker name: not called by the
 * SDK; engine-owned texts like GetDefVersion's (our choice). */
typedef const char* (*NX_GetDefUserDictAbsoluteName_FUNC)(void);
typedef const char* (*NX_GetDefUserDictRelativeName_FUNC)(void);

/* The SDK passes one non-null pointer (the value it asks for) and null in
 * the other three places; a result of 1 or more counts as success. */
typedef int (*NX_GetPitchSpeedVolumePause_FUNC)(int* pitch, int* speed, int* volume,
                                                int* pause, int speaker);
typedef int16_t (*NX_GetCommaPause_FUNC)(int* pause, int speaker);
typedef const char* (*NX_GetSpeakerName_FUNC)(int speaker);
/* Engine-owned version text, copied by the SDK. */
typedef const char* (*NX_GetDefVersion_FUNC)(void);
/* Called after every load; lets the engine drop load-time resources. */
typedef void (*NX_DestroyWindow_FUNC)(void);

/* The four exported version numbers, NX_gVersionFirst_<LANG> to
 * NX_gVersionFourth_<LANG>, are int variables, not functions: the SDK reads
 * them through the symbol address and prints "%d.%d.%d.%d".
 * NX_VERSION_UNAVAILABLE (-100) in any of them means no version. */
typedef const int* NX_gVersionFirst_DATA;
typedef const int* NX_gVersionSecond_DATA;
typedef const int* NX_gVersionThird_DATA;
typedef const int* NX_gVersionFourth_DATA;

typedef int (*NX_SetEmphasisFactor_FUNC)(int factor, int speaker);

/* Extended and embedded loads of a voice, passed on unchanged by name
 * ("pointer, int speaker, pointer, pointer, int, pointer, pointer, int",
 * short result, 0 success); the names are our choice: a database given as
 * a path or as an in-memory image. */
typedef int16_t (*NX_LOADTTS_EXT_FUNC)(void* reserved, int speaker, const char* dbPath,
                                       const char* extra, int option, const void* dbImage,
                                       const char* dbImageName, int dbImageSize);
typedef int16_t (*NX_UNLOADTTS_EXT_FUNC)(int speaker);
typedef int16_t (*NX_LOADTTS_EMB_FUNC)(void* reserved, int speaker, const char* dbPath,
                                       const char* extra, int option, const void* dbImage,
                                       const char* dbImageName, int dbImageSize);

/* Transcription: two-call protocol like TextToPhoneme. The stream variant
 * ("eight ints") adds the engine-side thread number; our choice. */
typedef int (*NX_TextToTranscription_FUNC)(const char* text, char* buffer, int* length,
                                           int state, int pitch, int speed, int volume,
                                           int pause, int dictIdx, int textType);
typedef int (*NX_TextToTranscriptionStream_FUNC)(const char* text, char* buffer,
                                                 int* length, int state, int thread,
                                                 int pitch, int speed, int volume,
                                                 int pause, int dictIdx, int textType);

/* Pauses before the first and after the last sentence, in ms. */
typedef int (*NX_SetFirstLastPause_FUNC)(int first, int last);
typedef int (*NX_GetFirstLastPause_FUNC)(int* first, int* last);

/* User configurations: results as for user dictionaries (1 success). The
 * _EXT variants take the file from buffer when it is given with size > 0. */
typedef int16_t (*NX_LOAD_UserConfig_FUNC)(int configIdx, const char* path);
typedef int16_t (*NX_UNLOAD_UserConfig_FUNC)(int configIdx);
typedef int16_t (*NX_LOAD_UserConfig_EXT_FUNC)(int configIdx, const char* path,
                                               const void* buffer, int size);
typedef int16_t (*NX_UNLOAD_UserConfig_EXT_FUNC)(int configIdx);

/* The frame call with a user configuration slot; preferred when present. */
typedef int (*NX_TextToBufferEX_UserConfig_FUNC)(int reserved, const char* text,
                                                 void* buffer, int* size, int state,
                                                 int thread, int speaker, void* syncOld,
                                                 void* syncNew, int pitch, int speed,
                                                 int volume, int pause, int dictIdx,
                                                 int textType, int configIdx);

typedef int16_t (*NX_LOAD_UserDict_EXT_FUNC)(int dictIdx, const char* path,
                                             const void* buffer, int size);
typedef int16_t (*NX_UNLOAD_UserDict_EXT_FUNC)(int dictIdx);

/* GPC objects: the engine's analysis of a text, opaque to the SDK.
 * TextToGPC_UserConfig with a null gpc and state -1 writes the two counts
 * that size the object; with the object from AllocGPC and state 1 it fills
 * it (1 is success). */
typedef int (*NX_TextToGPC_UserConfig_FUNC)(const char* text, void* gpc, int* count1,
                                            int* count2, int state, int thread,
                                            int speaker, int pitch, int speed, int volume,
                                            int pause, int dictIdx, int textType,
                                            int configIdx);
/* Frame synthesis from an object, shaped like TextToBufferEX_UserConfig:
 * a null gpc and buffer with state -1 writes the frame size, then state 0
 * for the first fill and 1 afterwards. */
typedef int (*NX_GPCToBufferEX_UserConfig_FUNC)(int option, void* gpc, void* buffer,
                                                int* size, int state, int thread,
                                                int speaker, void* syncOld, void* syncNew,
                                                int pitch, int speed, int volume,
                                                int pause, int dictIdx, int textType,
                                                int configIdx);
typedef void* (*NX_AllocGPC_FUNC)(int count1, int count2, const char* text);
typedef int (*NX_FreeGPC_FUNC)(void* gpc);
typedef void* (*NX_CloneGPC_FUNC)(void* gpc);
/* "first, second": copies the first object into the second (names ours). */
typedef int (*NX_CopyGPC_FUNC)(void* source, void* target);
/* Eight pointers whose meaning is the engine's; the first is the object. */
typedef int (*NX_GetGPC_FUNC)(void* gpc, void* out1, void* out2, void* out3, void* out4,
                              void* out5, void* out6, void* out7);
/* Returns the changed object and writes the engine's own result to *result;
 * the four pointers and the int are the engine's (names ours). */
typedef void* (*NX_ChangeGPC_FUNC)(int* result, void* gpc, void* target,
                                   void* replacement, void* context, int option);
typedef int (*NX_WriteGPCToFile_FUNC)(void* gpc, const char* path);
typedef void* (*NX_LoadGPCFromFile_FUNC)(const char* path);

/* Allocation hooks, called right after binding when the SDK has all three
 * installed. Note the order: allocate, free, resize. */
typedef void (*NX_SetMemoryFuncPtr_FUNC)(NXAPI_MALLOC_FUNC allocate, NXAPI_FREE_FUNC release,
                                         NXAPI_REALLOC_FUNC resize);

/* Voice database facts; the SDK asks id 1 with size 4 after a load (0 is
 * success). DoesSupportEmphasis answers 1 when the voice supports it. */
typedef int (*NX_GetDBInfo_FUNC)(int id, int speaker, void* value, int size);
typedef int (*NX_DoesSupportEmphasis_FUNC)(int speaker);

/* ------------------------------------------------------------------------
 * Binding list
 * ------------------------------------------------------------------------ */

/* need: what a missing symbol does to the binding. */
#define NX_ENTRY_OPTIONAL 0      /* pointer left empty, nothing logged */
#define NX_ENTRY_OPTIONAL_WARN 1 /* pointer left empty, "dlsym error" at warning level */
#define NX_ENTRY_REQUIRED 2      /* binding fails, "dlsym error" at error level */

/* suffix: whether "_" + language code ("QW" for the qw family) follows the
 * stem in the exported name. */
#define NX_ENTRY_NO_SUFFIX 0
#define NX_ENTRY_LANG_SUFFIX 1

/* form: a bare token, FUNC or DATA. Pasted after the stem it names the
 * entry's type (NX_LOADTTS_FUNC, NX_gVersionFirst_DATA); pasted after
 * NX_ENTRY_FORM_ it gives a number for run-time tests. Use it only with ##,
 * so that no macro of that name can interfere. */
#define NX_ENTRY_FORM_FUNC 0 /* a function */
#define NX_ENTRY_FORM_DATA 1 /* an exported int variable */

/* Every stem in the order the loader resolves it:
 *   X(stem, form, need, suffix)
 * A loader typically expands it into its slot members and binding rows:
 *
 *   #define SLOT_MEMBER(stem, form, need, suffix) NX_##stem##_##form lpNX_##stem;
 *   typedef struct NX_ENTRIES { NX_ENGINE_ENTRY_POINTS(SLOT_MEMBER) } NX_ENTRIES;
 *
 *   #define BINDING_ROW(stem, form, need, suffix) \
 *     {"NX_" #stem, need, suffix, NX_ENTRY_FORM_##form, offsetof(NX_ENTRIES, lpNX_##stem)},
 *
 * and appends "_" and the upper-case language code to a row's name at run
 * time when its suffix is NX_ENTRY_LANG_SUFFIX ("NX_LOADTTS" -> "NX_LOADTTS_ENG"). */
#define NX_ENGINE_ENTRY_POINTS(X)                                                     \
  X(LOADTTS, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                           \
  X(UNLOADTTS, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                         \
  X(LOAD_UserDict, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                     \
  X(UNLOAD_UserDict, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                   \
  X(PLAYTTS, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)                      \
  X(STOPTTS, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)                      \
  X(RESTARTTTS, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)                   \
  X(PAUSETTS, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)                     \
  X(TextToFile, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                        \
  X(TextToBuffer, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                      \
  X(SetPitchSpeedVolumePause, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)          \
  X(SetCommaPause, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                     \
  X(GetTTSInfo, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                        \
  X(TextToBufferEX, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                    \
  X(AllocSyncInfo_New, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                 \
  X(FreeSyncInfo_New, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                  \
  X(InitSyncInfo_New, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                  \
  X(TextToLipSyncLog, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                  \
  X(TextToSampaLipSyncLog, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)        \
  X(TextToPreprocessInfoFile, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)          \
  X(VerifyTTS, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                         \
  X(TextToPronFile, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                    \
  X(TextToPron, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                        \
  X(Pron2Kata, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                         \
  X(Kata2WordPron, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                     \
  X(TextToPronFile2, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                   \
  X(TextToRuby, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                        \
  X(AllocRubyWord, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                     \
  X(FreeRubyWord, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                      \
  X(TextToPhoneme, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                     \
  X(TextToPhonemeFile, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                 \
  X(TextToMultiPronList, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)               \
  X(TextToPcmBuffer_ProgressBar, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)  \
  X(CheckUserDict_SourceLen, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)           \
  X(CheckUserDict_TargetNorm, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)     \
  X(CheckUserDict_TargetPhon, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)     \
  X(TrsUserEntry, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                      \
  X(GetUserDictLimit, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                  \
  X(GetPinyinActiveInfo, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_NO_SUFFIX)                 \
  X(SetTextTypeForHighlight, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)           \
  X(SetParenthesisCharNumber, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)          \
  X(CsvParser_Init, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                    \
  X(CsvParser_Parsing, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                 \
  X(CsvParser_Exit, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                    \
  X(CsvParser_GetNfields, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)              \
  X(CsvParser_GetField, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                \
  X(CsvParser_MakeCsv, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                 \
  X(CsvParser_IsCsv, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                   \
  X(GetDefUserDictAbsoluteName, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)        \
  X(GetDefUserDictRelativeName, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)        \
  X(GetPitchSpeedVolumePause, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)          \
  X(GetCommaPause, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                     \
  X(GetSpeakerName, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                    \
  X(GetDefVersion, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                     \
  X(DestroyWindow, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                     \
  X(gVersionFirst, DATA, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)                \
  X(gVersionSecond, DATA, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)               \
  X(gVersionThird, DATA, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)                \
  X(gVersionFourth, DATA, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)               \
  X(SetEmphasisFactor, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                 \
  X(LOADTTS_EXT, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                       \
  X(UNLOADTTS_EXT, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                     \
  X(LOADTTS_EMB, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)                  \
  X(TextToTranscription, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)               \
  X(TextToTranscriptionStream, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)         \
  X(SetFirstLastPause, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                 \
  X(GetFirstLastPause, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                 \
  X(LOAD_UserConfig, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                   \
  X(UNLOAD_UserConfig, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                 \
  X(LOAD_UserConfig_EXT, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)               \
  X(UNLOAD_UserConfig_EXT, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)             \
  X(TextToBufferEX_UserConfig, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)         \
  X(LOAD_UserDict_EXT, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)                 \
  X(UNLOAD_UserDict_EXT, FUNC, NX_ENTRY_REQUIRED, NX_ENTRY_LANG_SUFFIX)               \
  X(TextToGPC_UserConfig, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)              \
  X(GPCToBufferEX_UserConfig, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)          \
  X(AllocGPC, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                          \
  X(FreeGPC, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                           \
  X(CloneGPC, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                          \
  X(CopyGPC, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                           \
  X(GetGPC, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                            \
  X(ChangeGPC, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                         \
  X(WriteGPCToFile, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                    \
  X(LoadGPCFromFile, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                   \
  X(SetMemoryFuncPtr, FUNC, NX_ENTRY_OPTIONAL_WARN, NX_ENTRY_LANG_SUFFIX)             \
  X(GetDBInfo, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)                         \
  X(DoesSupportEmphasis, FUNC, NX_ENTRY_OPTIONAL, NX_ENTRY_LANG_SUFFIX)

/* Number of entries in the list, for tables sized by it. */
#define NX_ENGINE_ENTRY_COUNT_ONE(stem, form, need, suffix) +1
enum { NX_ENGINE_ENTRY_POINT_COUNT = 0 NX_ENGINE_ENTRY_POINTS(NX_ENGINE_ENTRY_COUNT_ONE) };
#undef NX_ENGINE_ENTRY_COUNT_ONE

/* Every listed stem has its type, and every type can hold the address the
 * dynamic loader returns. */
#define NX_ENGINE_ENTRY_CHECK_TYPE(stem, form, need, suffix)        \
  NXAPI_STATIC_ASSERT(sizeof(NX_##stem##_##form) == sizeof(void*), \
                      "NX_" #stem " must hold a symbol address");
NX_ENGINE_ENTRY_POINTS(NX_ENGINE_ENTRY_CHECK_TYPE)
#undef NX_ENGINE_ENTRY_CHECK_TYPE

#endif /* NX_ENGINE_H */
