/* The encoder module: bound when present; no SDK operation calls it yet. */
#ifndef MODULES_NXENCODER_H
#define MODULES_NXENCODER_H

typedef int (*ENCODER_PROCESS_FUNC)(const void* input, int inputBytes, void** output,
                                    int* outputBytes);
typedef void (*ENCODER_FREE_FUNC)(void* output);

#endif /* MODULES_NXENCODER_H */
