// Per-request frame state: the engine channel of the current item, the
// block size the caller asked for, and the two remainders (engine audio not
// yet handed out, and converted pull-API output not yet copied to the
// caller).
//
// A remainder is a queue of bytes in one buffer: the pending bytes are
// [offset, offset + size) of storage holding `capacity` bytes. Appends
// grow the storage by doubling and takes only advance the offset, so a
// request whose whole audio passes through the remainder (file output,
// block size 0) costs linear time, not a copy of everything per frame.
#pragma once

struct VOICE_INFO;

// Frame size put in BUFFER_INFO when an inserted-audio item runs before any
// engine channel was opened.
#define NXAPI_INSERTED_AUDIO_FRAME_SIZE 6000

// How the voice effect of the current item has stretched its speech: the
// item's engine samples and effect output samples through the last frame
// and at that frame's start, and where the last word entered ends in both.
// The word table follows it so that the item's words cover exactly the
// audio it produced.
struct EFFECT_STRETCH {
  long long engineEnd;
  long long outputEnd;
  long long engineFrameStart;
  long long outputFrameStart;
  long long wordEngineEnd;
  long long wordOutputEnd;
};

struct BUFFER_INFO {
  int channel;               // engine channel of the current item; -1 none
  int nFrameSize;            // engine frame size of that channel
  int nUserSize;             // block size; -1 the frame size; 0 everything to the remainder
  char* pRemBuffer;          // remainder storage, owned
  int nRemSize;              // bytes in the remainder
  int nRemOffset;            // where those bytes start in pRemBuffer
  int nRemCapacity;          // bytes pRemBuffer can hold
  char* pOutputRemBuffer;    // output remainder storage (pull API), owned
  int nOutputRemSize;        // bytes in the output remainder
  int nOutputRemOffset;
  int nOutputRemCapacity;
  // ---- Word-timing bookkeeping of the sync step goes below this line. ----
  int nPullBlockStart;       // stream bytes of the current pull block: [start, end),
  int nPullBlockEnd;         // set with each block the pull API hands out
  int nPullFailure;          // the failure that ended a pull request; 0 none
  EFFECT_STRETCH stretch;    // of the current effect item
};

// A new record (channel -1, everything else empty) through the SDK's
// allocator; null when it cannot be had.
BUFFER_INFO* nxapi_buffer_info_new(int userSize);
// Frees both remainders and the record; null is ignored.
void nxapi_buffer_info_free(BUFFER_INFO* info);

// Appends `len` bytes of `data` to the handle's remainder. Returns the bytes
// appended (0 for len <= 0 or no data), -1 without a handle or frame state,
// -7 when the storage cannot grow; a failed append leaves the remainder as
// it was.
int SaveRemBuffer(VOICE_INFO* voice, const char* data, int len);

// Moves bytes from the front of the remainder into the caller's buffer
// *dst: want -1 takes all of it, want < nRemSize takes want bytes, anything
// else takes all of it. The caller owns *dst and it must hold
// min(want, nRemSize) bytes (nRemSize for want -1): the thread-side step
// moves the remainder straight into the front of its work buffer this way,
// and a caller that wants everything sizes its buffer from nRemSize first.
// Returns the bytes moved, 0 when the remainder is empty, -1 for a missing
// handle, frame state or destination, or a want below -1 (nothing moves).
int GetFrame_RemBlock(VOICE_INFO* voice, char** dst, int want);

// The same two operations on the output remainder of the pull API.
int SaveOutputRemBuffer(VOICE_INFO* voice, const char* data, int len);
int GetOutputFrame_RemBlock(VOICE_INFO* voice, char** dst, int want);
