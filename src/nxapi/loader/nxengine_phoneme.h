// Phonemes of a qw voice: the wrapper answers them on a channel handle, so
// the call borrows a synthesis channel of the voice's slot for its run.
#pragma once

// Under the engine lock for the whole run (qw phoneme calls of all voices go
// one at a time and never overlap a channel being opened). On success
// *outText is a new buffer (the SDK's allocator) of *outLen + 1 bytes, or
// null when the wrapper had nothing to say. 0 or the wrapper's result;
// -112 for a bad slot or a null text, -111 for a slot that is not bound or
// not loaded, -116 when the slot has no channel left. A slot of the nx
// family answers 0 with no output.
int NXEngine_TextToPhoneme(int slot, const char* text, int pitch, int speed, int volume, int pause, int dictIdx,
                           int textType, int format, char** outText, int* outLen);
