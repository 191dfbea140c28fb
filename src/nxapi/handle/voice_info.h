// The SDK voice handle: the bound engine, the attributes, the output
// settings, callbacks and user data, and the per-request state of the
// synthesis pipeline. Allocated zeroed by NXAPI_CreateHandle, which then
// sets the defaults noted below; owned fields are freed by
// NXAPI_ReleaseHandle.
#pragma once

#include <cstdint>

#include "modules/nxssml.h"
#include "nxapi/nxapi_engine.h"
#include "nxapi/nxapi_events.h"
#include "nxapi/nxapi_handle.h"
#include "nxapi/nxapi_sync.h"
#include "nxapi/nxapi_types.h"

struct BUFFER_INFO;
struct SYNTH_THREAD_INFO;
struct VOICE_LIST_ITEM;
struct SYNC_HISTORY;
struct VOICE_INFO;

#define NXAPI_OUTPUT_PATH_SIZE 256
#define NXAPI_FILE_INFO_SIZE 131592  // the file writer keeps its per-file state here


// The audio format of the engine's output; its layout is the playback
// library's PLAY_FORMAT, which receives its address.
struct AUDIO_FORMAT {
  int nChannels;  // 1
  int nBits;      // 16
  int nSampling;  // engine rate in Hz, by the engine's type code
  int nDevice;    // sound device number, 0
};

struct AUDIO_SETTINGS {
  AUDIO_FORMAT audiofmt;
};

struct VOICE_INFO {
  char szSpeaker[NXAPI_SPEAKER_SIZE];         // "UnKnown" until bound
  char szType[NXAPI_SHORT_TEXT_SIZE];
  char szLang[NXAPI_SHORT_TEXT_SIZE];
  char szVersion[NXAPI_ENGINE_VERSION_SIZE];
  short nInsertVolume;                        // volume of inserted audio on the one-engine path
  ENGINE_INFO* pEngine;                       // bound engine, not owned
  int nSampleCount;                           // samples the engine delivered for the request
  short nPitch;                               // attribute 0; -1 the engine default
  short nSpeed;                               // attribute 1
  short nVolume;                              // attribute 2
  int nPause;                                 // attribute 3
  short nDictIdx;                             // attribute 4: default user dictionary slot
  int nSsmlOption;                            // attribute 8
  short OutputType;                           // NXAPI_OUTPUT_*; -1 none
  BUFFER_INFO* pBufferInfo;                   // per-request frame state, owned
  SYNTH_THREAD_INFO* pThread;                 // attached synthesis thread, owned
  int nStopsUnderWay;                         // stops of this handle that have begun and not
                                              //   ended; only through std::atomic_ref (ssml/nxapi_ssml_abort.cpp)
  AUDIO_SETTINGS audio;
  int hPlay;                                  // playback handle (play thread id)
  char szOutputFile[NXAPI_OUTPUT_PATH_SIZE];
  int nFileFormat;
  short nBufferFormat;
  short nPriority;                            // playback priority 0..2
  char* pText;                                // text of the current request, owned
  int nTextLen;
  int nTextType;                              // NXAPI_TEXT_* bits of the request
  short nConvKind;                            // conversion kind of the request
  NXAPI_EVENT_CALLBACK pfnEvent;
  NXAPI_EVENT_CALLBACK pfnDispatch;
  short nEventMask;
  VOICE_LIST_ITEM* pVoiceList;                // voice list head, owned
  char* pBackground;                          // background audio, owned by the file writer
  int nBackgroundLevel;
  int nBackgroundSize;
  int nBackgroundPos;
  SYNC_TABLE* pSyncInfo;                      // word timing of the request, owned
  MARK_TABLE* pMarkTable;                     // marks of the request, owned
  int nWordIndex;                             // running word index
  int* pPosMap;                               // converted-to-source positions, owned
  int nPosMapCount;
  void* pSsmlSync;                            // SSML sync data from the parser
  int nSsmlParseValue;
  SYNC_HISTORY* pSyncHistory;                 // paged word timing; makes engines report it
  int nRequestValue;
  ERROR_INFO errorInfo;                       // last error of this handle
  NXSSML_ERROR_BLOCK ssmlError;               // parser error entries
  void* pUserData;
  char fileInfo[NXAPI_FILE_INFO_SIZE];        // handed to the file writer
  void* pUserDictHandle;                      // attached user dictionary, not owned
  void* pUserDictCopy;                        // its private copy, owned
  short nDictSlot;                            // per-request user dictionary slot; -1 none
  int nOutputBlockSize;                       // block size NXAPI_SetOutputBufferEx stored for Speak;
                                              //   -1 the engine frame size
  int nUserSize;                              // block size of the current request; -1 the engine
                                              //   frame size, 0 one block for the whole request
  int64_t nBytesDelivered;                    // pull API and buffer pump counters
  int64_t nSamplesReported;
  int nWordCursor;
  int nLastSentenceEnd;
  int nLastSegment;
  int nPullSequence;                          // block counter of the pull API: blocks handed to the
                                              //   encoder since NXAPI_BufferOpen, and the state of
                                              //   GPC synthesis (0 not started, 1 first fill, 2 later)
  int nGpcFrameSize;                          // engine frame size GPC synthesis allocates blocks of
  int nMarkCursor;
  int nMarksPlaced;                           // marks given a stream position so far
  int nSourceTextLen;                         // length of the caller's text before conversion
  void* pLexicon;                             // attached LEXICON_INFO, not owned
  void* pLexiconCopy;                         // its private copy (NXLEX_COPY), owned
  char* pszLexiconPath;                       // lexicon file in effect, owned
  char* pLexiconText;                         // lexicon rules loaded from a buffer, owned
  int nLexiconTextSize;
  void* pLexiconRewrite;                      // NXLEX_REWRITE of the last rewritten request, owned
  short nSegmentIndex;
  short nSegmentCount;
  int nStartPause;                            // attribute 9 (ms)
  int nEndPause;                              // attribute 10 (ms), 200
  int nSegmentPause;                          // attribute 11 (ms)
  short nMaxWords;                            // maximum sync words per text
  short nConfigIdx;                           // attribute 12: user configuration slot
  int nOutputSampling;                        // requested output rate; -1 none
  int nResamplerSlot;                         // -1 none
  double dOutputRatio;                        // nOutputSampling / nSampling; 1.0 without
  void* pEffect;                              // open voice-effect handle
  int nEffectID;                              // effect of the handle's own voice; -1 none
};
