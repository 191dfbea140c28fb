/* Lexicons: regular-expression rewrite rules applied to UTF-8 request text
 * before it reaches the engine. A lexicon handle names a ".lex" file; a
 * voice handle takes its rules from a handle, a file path or a buffer. */
#ifndef NXAPI_LEXICON_H
#define NXAPI_LEXICON_H

#include "nxapi/nxapi_platform.h"

typedef struct VOICE_INFO VOICE_INFO;

#define NXAPI_LEXICON_STATE_VALID 9
#define NXAPI_LEXICON_STATE_RELEASED (-1)

/* Room NXAPI_GetLexiconInfo needs: a lexicon path is shorter than this. */
#define NXAPI_LEXICON_PATH_SIZE 1024

/* A lexicon handle, owned by whoever created it. A released handle is
 * recognised by the SDK without being read again. */
typedef struct LEXICON_INFO {
  int nState;     /* NXAPI_LEXICON_STATE_* */
  char* pszPath;  /* the lexicon file, owned */
} LEXICON_INFO;

NXAPI_EXPORT LEXICON_INFO* NXAPI_CreateLexiconHandle(const char* path);
NXAPI_EXPORT void NXAPI_ReleaseLexiconHandle(LEXICON_INFO* lexicon);
/* `out` has room for NXAPI_LEXICON_PATH_SIZE bytes. */
NXAPI_EXPORT int NXAPI_GetLexiconInfo(LEXICON_INFO* lexicon, char* out);

/* Attaching rules to a voice handle; each unloads what was there before. */
NXAPI_EXPORT int NXAPI_SetLexiconHandle(VOICE_INFO* voice, LEXICON_INFO* lexicon);
NXAPI_EXPORT LEXICON_INFO* NXAPI_GetLexiconHandle(VOICE_INFO* voice);
NXAPI_EXPORT int NXAPI_LoadLexiconFromFile(VOICE_INFO* voice, const char* path);
NXAPI_EXPORT int NXAPI_LoadLexiconFromBuffer(VOICE_INFO* voice, const char* text, int size);
NXAPI_EXPORT int NXAPI_UnloadLexicon(VOICE_INFO* voice);
/* Installs a ".lex" file on a voice that has none; read at every request. */
NXAPI_EXPORT int SetLexiconFromFile(VOICE_INFO* voice, const char* path);

#endif /* NXAPI_LEXICON_H */
