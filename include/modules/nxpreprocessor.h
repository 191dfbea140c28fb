/* The text preprocessor module. */
#ifndef MODULES_NXPREPROCESSOR_H
#define MODULES_NXPREPROCESSOR_H

/* Positive when *outText holds a replacement of *outLength bytes, which the
 * caller copies and then releases with Preprocessor_Free. */
typedef int (*PREPROCESSOR_PROCESS_FUNC)(const char* text, int length, char** outText,
                                         int* outLength);
typedef void (*PREPROCESSOR_FREE_FUNC)(char* outText);

#endif /* MODULES_NXPREPROCESSOR_H */
