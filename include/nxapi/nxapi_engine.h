/* Installed engines: the record of one voice and the exported calls that
 * list, add, remove, look up, load and call engines. */
#ifndef NXAPI_ENGINE_H
#define NXAPI_ENGINE_H

#include "nxapi/nxapi_platform.h"

/* These are also the least byte sizes of the matching text outputs of NXAPI_GetEngineInfoField and
   its variants: a lang output must hold 10 bytes, a version output 20 and a build date output 16. */
#define NXAPI_SPEAKER_SIZE 64
#define NXAPI_SHORT_TEXT_SIZE 10
#define NXAPI_ENGINE_VERSION_SIZE 20
#define NXAPI_BUILD_DATE_SIZE 16

/* bLoaded values. */
#define NXAPI_ENGINE_NOT_LOADED 0
#define NXAPI_ENGINE_LOADED_BY_HOST 1
#define NXAPI_ENGINE_LOADED_ON_DEMAND 2
#define NXAPI_ENGINE_LOADED_FOR_SSML 3

/* One installed voice; owned by the SDK's engine list. */
typedef struct ENGINE_INFO {
  char szSpeaker[NXAPI_SPEAKER_SIZE];        /* lower case */
  char szType[NXAPI_SHORT_TEXT_SIZE];        /* database type code, e.g. "m16" */
  char szVendor[NXAPI_SHORT_TEXT_SIZE];      /* "qw" or "px" */
  /* For example, id 1203 gives language number 12; within the 0..9999 range the language number
     stays in 0..99. */
  int nSpeakerID;                            /* 0..9999; language number = id / 100 */
  /* Holds one of the NXAPI_ENGINE_* values above. */
  short bLoaded;
  int nSamplingRate;                         /* Hz */
  char szGender[NXAPI_SHORT_TEXT_SIZE];      /* "M" or "F" */
  char szISOCode[NXAPI_SHORT_TEXT_SIZE];     /* e.g. "en-us" */
  char szLang[NXAPI_SHORT_TEXT_SIZE];        /* three-letter language code */
  char szVersion[NXAPI_ENGINE_VERSION_SIZE]; /* "a.b.c.d" */
  short nEngineID;                           /* engine slot index */
  char szBuildDate[NXAPI_BUILD_DATE_SIZE];
  /* Until a load sets it, -1 is not an emphasis value, so a reader must check for it before using
     the field. */
  int nEmphasis;                             /* -1 until loaded */
  int nDBInfo;
  int nCodePage;                             /* 30000: the qw family, UTF-8 text */
  /* Both paths belong to the record, so a caller who needs one beyond the record's life should
     copy it; the NXAPI_GetEngineInfoField variants write such copies. */
  char* pszLibPath;                          /* engine library, owned */
  char* pszDataPath;                         /* voice data root, owned */
} ENGINE_INFO;

/* The Ex variant adds a library folder. Ex2 takes the voice data as a memory block of dataLength
   bytes in place of a data path, together with a library path. */
NXAPI_EXPORT ENGINE_INFO* NXAPI_AddNewEngineInfo(const char* speaker, const char* type,
                                                 int speakerID, const char* dataPath,
                                                 const char* lang, const char* gender,
                                                 int codePage, const char* isoCode,
                                                 const char* vendor, int samplingRate);
NXAPI_EXPORT ENGINE_INFO* NXAPI_AddNewEngineInfoEx(const char* speaker, const char* type,
                                                   int speakerID, const char* dataPath,
                                                   const char* libDir, const char* lang,
                                                   const char* gender, int codePage,
                                                   const char* isoCode, const char* vendor,
                                                   int samplingRate);
NXAPI_EXPORT ENGINE_INFO* NXAPI_AddNewEngineInfoEx2(const char* speaker, const char* type,
                                                    int speakerID, const void* data,
                                                    int dataLength, const char* libPath,
                                                    const char* lang, const char* gender,
                                                    int codePage, const char* isoCode,
                                                    const char* vendor, int samplingRate);
/* A record is named by its speaker and type pair, the same keys NXAPI_GetEngine takes. */
NXAPI_EXPORT void NXAPI_RemoveEngineInfo(const char* speaker, const char* type);
NXAPI_EXPORT void NXAPI_RemoveAllEngineInfo(void);
/* To iterate, start from NXAPI_GetFirstInstalledEngine and hand each record it returns back to
   NXAPI_GetNextInstalledEngine. */
NXAPI_EXPORT ENGINE_INFO* NXAPI_GetFirstInstalledEngine(void);
NXAPI_EXPORT ENGINE_INFO* NXAPI_GetNextInstalledEngine(const ENGINE_INFO* engine);
NXAPI_EXPORT int NXAPI_UpdateInstalledEngine(void);
/* Each lookup takes different keys: speaker and type; those plus library and data path; language
   and gender alone; or speaker, type, language, ISO code and build date. */
NXAPI_EXPORT ENGINE_INFO* NXAPI_GetEngine(const char* speaker, const char* type);
NXAPI_EXPORT ENGINE_INFO* NXAPI_GetEngineEx(const char* speaker, const char* type,
                                            const char* libPath, const char* dataPath);
NXAPI_EXPORT ENGINE_INFO* NXAPI_GetEngineEx2(const char* lang, const char* gender);
NXAPI_EXPORT ENGINE_INFO* NXAPI_GetEngineEx3(const char* speaker, const char* type,
                                             const char* lang, const char* isoCode,
                                             const char* buildDate);
/* Every non-null output receives a copy of its field (text outputs must
 * hold the field's size). 0, or -1 for a null engine. */
NXAPI_EXPORT int NXAPI_GetEngineInfoField(const ENGINE_INFO* engine, char* speaker, char* type);
/* slotRate and maxChannel have no ENGINE_INFO field of their own. Ex2 adds speakerID and vendor,
   and Ex3 adds the build date, while the other outputs keep their order. */
NXAPI_EXPORT int NXAPI_GetEngineInfoFieldEx(const ENGINE_INFO* engine, char* speaker, char* type,
                                            char* libPath, char* dataPath, char* lang,
                                            char* gender, char* version, int* slotRate,
                                            int* maxChannel, char* isoCode);
NXAPI_EXPORT int NXAPI_GetEngineInfoFieldEx2(const ENGINE_INFO* engine, char* speaker,
                                             char* type, int* speakerID, char* libPath,
                                             char* dataPath, char* lang, char* gender,
                                             char* version, int* slotRate, int* maxChannel,
                                             char* isoCode, char* vendor);
NXAPI_EXPORT int NXAPI_GetEngineInfoFieldEx3(const ENGINE_INFO* engine, char* speaker,
                                             char* type, int* speakerID, char* libPath,
                                             char* dataPath, char* lang, char* gender,
                                             char* version, int* slotRate, int* maxChannel,
                                             char* isoCode, char* vendor, char* buildDate);
NXAPI_EXPORT int NXAPI_GetEngineVersion(const ENGINE_INFO* engine, char* out);

/* Loading. */
NXAPI_EXPORT int NXAPI_LoadEngine(ENGINE_INFO* engine);
/* These calls take the installed record returned by the lookups above, not a voice handle. */
NXAPI_EXPORT int NXAPI_LoadEngineEx(ENGINE_INFO* engine, int option);
NXAPI_EXPORT int NXAPI_UnloadEngine(ENGINE_INFO* engine);
NXAPI_EXPORT int NXAPI_IsLoaded(const ENGINE_INFO* engine);

/* Any engine entry point by name ("NX_" + stem), with its own arguments. */
NXAPI_EXPORT int NXAPI_CallEngineInternal(ENGINE_INFO* engine, const char* name, int* result,
                                          char* textOut, void** ptrOut, int argCount, ...);

#endif /* NXAPI_ENGINE_H */
