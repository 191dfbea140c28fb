/* GPC objects: an engine's analysis of a text, held by the engine module
 * and opaque to the SDK. A text is analysed into an object, which can be
 * inspected and changed through the engine, copied and cloned, written to
 * a file and loaded back, and synthesized block by block. What an object
 * holds, the meaning of the two counts, of the GetGPC pointers, of the
 * ChangeGPC arguments and of the GPCToBuffer option are the engine's.
 *
 * Every operation takes a voice handle with an engine (loaded on demand);
 * a null handle fails with -1 (the process's last error), a handle without
 * an engine with -10. The operations that start from a text prepare it as
 * the text analysis calls do and are refused on qw voices (-10). */
#ifndef NXAPI_GPC_H
#define NXAPI_GPC_H

#include "nxapi/nxapi_platform.h"

typedef struct VOICE_INFO VOICE_INFO;

/* Analyses a text into a new object in *object (the caller releases it with
 * NXAPI_FreeGPC, also after a failed fill); the counts that sized it go to
 * *count1 and *count2 (each may be null). 1 on success; -2 when the engine
 * refuses the text, -7 without an object argument or memory. */
NXAPI_EXPORT int NXAPI_TextToGPC(VOICE_INFO* voice, const char* text, int len, int textType, int* count1, int* count2,
                                 void** object);

/* As NXAPI_TextToGPC, with the outputs allocated by the call: arrays of
 * counts and of objects whose entry 0 holds the result. Release them all
 * with NXAPI_FreeGPCEX (count 1). On failure nothing is left to release. */
NXAPI_EXPORT int NXAPI_TextToGPCEX(VOICE_INFO* voice, const char* text, int len, int textType, int** counts1,
                                   int** counts2, void*** objects);

/* Synthesizes the next block of an object's audio into a new buffer in
 * *block, released by the caller with NXAPI_FreeBuffer: its byte count,
 * 0 when the object's audio has ended (then *block is null), or a negative
 * code. The handle's block counter (reset by NXAPI_BufferOpen) decides
 * whether the engine starts the object or continues it. */
NXAPI_EXPORT int NXAPI_GPCToBuffer(VOICE_INFO* voice, const char* text, int len, int textType, void* object,
                                   void** block, int option);

/* The object operations; objects come back null on failure, with the
 * engine's code as the process's last error. */
NXAPI_EXPORT void* NXAPI_AllocGPC(VOICE_INFO* voice, int count1, int count2, void* data);
NXAPI_EXPORT void* NXAPI_CloneGPC(VOICE_INFO* voice, void* object);
/* Copies the first object into the second: the engine's result. */
NXAPI_EXPORT int NXAPI_CopyGPC(VOICE_INFO* voice, void* first, void* second);
/* A new object made from the arguments; the engine's own result goes to
 * *result (which may be null) whether or not an object comes back. */
NXAPI_EXPORT void* NXAPI_ChangeGPC(VOICE_INFO* voice, int* result, void* object, void* target, void* replacement,
                                   void* context, int option);
/* 0, or -2 when the engine refuses. */
NXAPI_EXPORT int NXAPI_GetGPC(VOICE_INFO* voice, void* object, void* out1, void* out2, void* out3, void* out4,
                              void* out5, void* out6, void* out7);
/* The engine's result, -2 when it refuses. */
NXAPI_EXPORT int NXAPI_WriteGPCToFile(VOICE_INFO* voice, void* object, const char* path);
NXAPI_EXPORT void* NXAPI_LoadGPCFromFile(VOICE_INFO* voice, const char* path);
NXAPI_EXPORT int NXAPI_FreeGPC(VOICE_INFO* voice, void* object);
/* Releases the first `count` objects of *objects and the three arrays of
 * NXAPI_TextToGPCEX, and sets the three pointers null. 0. */
NXAPI_EXPORT int NXAPI_FreeGPCEX(VOICE_INFO* voice, int count, void*** objects, int** counts1, int** counts2);

#endif /* NXAPI_GPC_H */
