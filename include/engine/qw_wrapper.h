/* Entry points of the qw engine wrapper (libqwttswrapper.so), one library
 * for all qw voices, loaded from the SDK's working directory. Its own entry
 * points are named "qwwrapper_" + name, without a language suffix, and work
 * on wrapper handles: one per loaded voice (the slot's handle) and one per
 * opened synthesis channel.
 *
 * The wrapper also exports the nx engine stems of nx_engine.h with the
 * suffix "QW" (NX_LOADTTS_QW, ...), bound into the same slot members as an
 * nx engine's; the required ones must be there or no qw voice binds. Those
 * keep their nx argument lists, except the user configuration stems, which
 * the SDK calls with a wrapper handle first (NX_*_UserConfig*_QW_FUNC below).
 *
 * Where the SDK fixes no argument list, the wrapper entry point takes the
 * handle followed by the arguments of the nx stem of the same name; the
 * typedefs say where that is our choice. */
#ifndef QW_WRAPPER_H
#define QW_WRAPPER_H

#include "engine/nx_engine.h"
#include "nxapi/nxapi_callbacks.h"
#include "nxapi/nxapi_platform.h"

/* Opaque to the SDK; the wrapper defines struct QW_INSTANCE. */
typedef struct QW_INSTANCE* QW_HANDLE;

/* Bytes of error text GetLastErrorMsg writes, terminating zero included. */
#define QW_ERROR_MESSAGE_SIZE 512

/* Released handle kinds, the flag of UNLOADTTS. */
#define QW_UNLOAD_CHANNEL 0 /* a channel's synthesis handle */
#define QW_UNLOAD_VOICE 1   /* the slot's voice handle, with its database */

/* ------------------------------------------------------------------------
 * Wrapper entry point types, in binding order
 * ------------------------------------------------------------------------ */

/* Called once after binding with the SDK's log callback and threshold; the
 * wrapper logs through it from then on. The result is not used. */
typedef int (*QWWRAPPER_GLOBAL_Init_FUNC)(NXAPI_LOG_CALLBACK log, int level);
/* Called when the last qw voice is shut down. */
typedef int (*QWWRAPPER_GLOBAL_Uninit_FUNC)(void);
/* Writes the error text of the handle's last failure into message, which
 * holds QW_ERROR_MESSAGE_SIZE bytes. */
typedef int (*QWWRAPPER_GetLastErrorMsg_FUNC)(QW_HANDLE handle, char* message);

/* Loads a voice and creates its handle into *handle; the result is the
 * voice's load result (0 success). */
typedef int (*QWWRAPPER_LOADTTS_FUNC)(QW_HANDLE* handle, const char* dbPath,
                                      const char* speaker, const char* isoCode,
                                      int samplingRate);
/* Creates a handle for one synthesis channel or one query; null on failure.
 * The SDK copies the voice's settings into it with CopyInfo. Arguments our
 * choice: the voice's identity, as for LOADTTS, so that a handle can answer
 * queries before the voice is loaded. */
typedef QW_HANDLE (*QWWRAPPER_LOADTTS_EXT_FUNC)(const char* dbPath, const char* speaker,
                                                const char* isoCode, int samplingRate);
/* Releases a handle; flag is QW_UNLOAD_*. */
typedef int (*QWWRAPPER_UNLOADTTS_FUNC)(QW_HANDLE handle, int flag);

/* User dictionaries on the voice handle; 1 is success, other results reach
 * the caller unchanged. */
typedef int (*QWWRAPPER_LOAD_UserDict_FUNC)(QW_HANDLE handle, int dictIdx, const char* path);
typedef int (*QWWRAPPER_UNLOAD_UserDict_FUNC)(QW_HANDLE handle, int dictIdx);

/* Not called by the SDK; handle plus the nx arguments (our choice). */
typedef int (*QWWRAPPER_TextToFile_FUNC)(QW_HANDLE handle, const char* text,
                                         const char* path, int speaker, int pitch,
                                         int speed, int volume, int pause, int dictIdx,
                                         int textType);
typedef int (*QWWRAPPER_TextToBuffer_FUNC)(QW_HANDLE handle, int reserved, const char* text,
                                           void* buffer, int* size, int state, int thread,
                                           int speaker, int pitch, int speed, int volume,
                                           int pause, int dictIdx, int textType);

/* The frame call on a channel handle: the fifteen arguments of
 * NX_TextToBufferEX_FUNC after the handle, with the same frame protocol.
 * The SDK passes -1 as speaker and always both sync pointers; it reads the
 * new-style structure back. */
typedef int (*QWWRAPPER_TextToBufferEX_FUNC)(QW_HANDLE handle, int reserved,
                                             const char* text, void* buffer, int* size,
                                             int state, int thread, int speaker,
                                             void* syncOld, void* syncNew, int pitch,
                                             int speed, int volume, int pause, int dictIdx,
                                             int textType);

/* Settings of the voice handle; no speaker argument, the handle is the voice. */
typedef int (*QWWRAPPER_SetPitchSpeedVolumePause_FUNC)(QW_HANDLE handle, int pitch, int speed,
                                                       int volume, int pause);
typedef int (*QWWRAPPER_SetCommaPause_FUNC)(QW_HANDLE handle, int pause);
/* As NX_GetTTSInfo_FUNC on a handle; 0 is success. */
typedef int (*QWWRAPPER_GetTTSInfo_FUNC)(QW_HANDLE handle, int id, char* data, int* out,
                                         int size);
/* Copies the settings of source (the voice handle) into target (a channel's). */
typedef int (*QWWRAPPER_CopyInfo_FUNC)(QW_HANDLE target, QW_HANDLE source);
/* The wrapper's version as "%d.%d.%d.%d" into version (size bytes); 0 is
 * success. No handle: it is asked when the voice binds, before any load
 * (our choice). */
typedef int (*QWWRAPPER_GetVersion_FUNC)(char* version, int size);

/* Phonemes on a channel handle, in three calls: state -1 starts (0 is
 * success), state 1 fetches (on 0, *phonemes points to wrapper-owned text
 * of *phonemesLength bytes, valid until the next call), state 2 ends. The
 * SDK passes 0 for reserved and option, a progress int preset to -1, -1 for
 * speaker and for the five prosody and dictionary values, and the text only
 * from the second call on. The names of reserved, option and progress are
 * our choice. */
typedef int (*QWWRAPPER_TextToPhoneme_FUNC)(QW_HANDLE handle, int reserved, const char* text,
                                            int option, int* progress, int state, int thread,
                                            int speaker, int format, char** phonemes,
                                            int* phonemesLength, int pitch, int speed,
                                            int volume, int pause, int dictIdx, int textType);

/* Not called by the SDK (qw voices offer phonemes only); handle plus the nx
 * arguments (our choice). */
typedef int (*QWWRAPPER_TextToTranscription_FUNC)(QW_HANDLE handle, const char* text,
                                                  char* buffer, int* length, int state,
                                                  int pitch, int speed, int volume,
                                                  int pause, int dictIdx, int textType);
typedef int (*QWWRAPPER_TextToTranscriptionStream_FUNC)(QW_HANDLE handle, const char* text,
                                                        char* buffer, int* length,
                                                        int state, int thread, int pitch,
                                                        int speed, int volume, int pause,
                                                        int dictIdx, int textType);

typedef int (*QWWRAPPER_SetFirstLastPause_FUNC)(QW_HANDLE handle, int first, int last);
typedef int (*QWWRAPPER_GetFirstLastPause_FUNC)(QW_HANDLE handle, int* first, int* last);

/* The _EXT variants take the dictionary from buffer when it is given with
 * size > 0. */
typedef int (*QWWRAPPER_LOAD_UserDict_EXT_FUNC)(QW_HANDLE handle, int dictIdx,
                                                const char* path, const void* buffer,
                                                int size);
typedef int (*QWWRAPPER_UNLOAD_UserDict_EXT_FUNC)(QW_HANDLE handle, int dictIdx);

/* ------------------------------------------------------------------------
 * User configuration stems exported with the "QW" suffix
 * ------------------------------------------------------------------------ */

/* Bound through the nx list into lpNX_LOAD_UserConfig and its neighbours;
 * for a qw slot the SDK calls them through these types, on the voice handle.
 * 1 is success, other results reach the caller unchanged. */
typedef int (*NX_LOAD_UserConfig_QW_FUNC)(QW_HANDLE handle, int configIdx, const char* path);
typedef int (*NX_UNLOAD_UserConfig_QW_FUNC)(QW_HANDLE handle, int configIdx);
typedef int (*NX_LOAD_UserConfig_EXT_QW_FUNC)(QW_HANDLE handle, int configIdx,
                                              const char* path, const void* buffer,
                                              int size);
typedef int (*NX_UNLOAD_UserConfig_EXT_QW_FUNC)(QW_HANDLE handle, int configIdx);

/* ------------------------------------------------------------------------
 * Binding list
 * ------------------------------------------------------------------------ */

/* Every wrapper entry point in the order the loader resolves it; all are
 * optional (a missing one leaves its pointer empty). X(name) stands for the
 * exported symbol "qwwrapper_" #name of type QWWRAPPER_##name##_FUNC; a
 * loader typically declares its members as
 *
 *   #define QW_MEMBER(name) QWWRAPPER_##name##_FUNC fn_qwwrapper_##name;
 *   QW_WRAPPER_ENTRY_POINTS(QW_MEMBER)
 *
 * and resolves each one with dlsym(library, "qwwrapper_" #name). */
#define QW_WRAPPER_ENTRY_POINTS(X)     \
  X(GLOBAL_Init)                       \
  X(GLOBAL_Uninit)                     \
  X(GetLastErrorMsg)                   \
  X(LOADTTS)                           \
  X(LOADTTS_EXT)                       \
  X(UNLOADTTS)                         \
  X(LOAD_UserDict)                     \
  X(UNLOAD_UserDict)                   \
  X(TextToFile)                        \
  X(TextToBuffer)                      \
  X(TextToBufferEX)                    \
  X(SetPitchSpeedVolumePause)          \
  X(SetCommaPause)                     \
  X(GetTTSInfo)                        \
  X(CopyInfo)                          \
  X(GetVersion)                        \
  X(TextToPhoneme)                     \
  X(TextToTranscription)               \
  X(TextToTranscriptionStream)         \
  X(SetFirstLastPause)                 \
  X(GetFirstLastPause)                 \
  X(LOAD_UserDict_EXT)                 \
  X(UNLOAD_UserDict_EXT)

/* Number of entries in the list, for tables sized by it. */
#define QW_WRAPPER_ENTRY_COUNT_ONE(name) +1
enum { QW_WRAPPER_ENTRY_POINT_COUNT = 0 QW_WRAPPER_ENTRY_POINTS(QW_WRAPPER_ENTRY_COUNT_ONE) };
#undef QW_WRAPPER_ENTRY_COUNT_ONE

/* Every listed name has its type, and every type can hold a symbol address. */
#define QW_WRAPPER_ENTRY_CHECK_TYPE(name)                                \
  NXAPI_STATIC_ASSERT(sizeof(QWWRAPPER_##name##_FUNC) == sizeof(void*), \
                      "qwwrapper_" #name " must hold a symbol address");
QW_WRAPPER_ENTRY_POINTS(QW_WRAPPER_ENTRY_CHECK_TYPE)
#undef QW_WRAPPER_ENTRY_CHECK_TYPE

#endif /* QW_WRAPPER_H */
