// Audio that is not engine speech: background audio mixed under the speech,
// recorded prompts from a prompt database, audio files, and the volume
// scaling applied to every inserted piece. All audio is 16-bit signed
// little-endian mono PCM and every length is in bytes.
#pragma once

#include "nxapi/nxapi_engine.h"

struct VOICE_INFO;

// Voice-list item kinds that insert audio.
#define NXAPI_ITEM_AUDIO_FILE 1
#define NXAPI_ITEM_BACKGROUND 2
#define NXAPI_ITEM_PROMPT_NUMBER 7
#define NXAPI_ITEM_PROMPT_NAME 8

// Mixes the handle's background audio into `pcm` in place, starting at
// *position within the background and wrapping to its start as often as
// needed; *position is left where the next piece continues (a position
// outside the clip starts it over). The mix law is
// the file writer module's (NXSave_Mix_Pcm16 at full level). `frameSize`,
// `want` and `flag` only describe the caller's context in the log. A
// background of length 0, a missing module or missing arguments leave pcm
// as it was. Returns len.
int MergeAudio(VOICE_INFO* voice, char* pcm, int len, int frameSize, int want, int* position,
               int flag);

// The prompt database of an item: "<root>/qwd/qwadb.qwd" under the data
// root of `engine` when it has one, else the relative
// "<lang>_<speaker>_<type>_<version>.qwd". Returns 0, or -1 when `out`
// (outSize bytes) cannot hold the path.
int nxapi_prompt_db_path(const ENGINE_INFO* engine, const char* lang, const char* speaker,
                         const char* type, const char* version, char* out, int outSize);

// Looks a prompt up in the database at `path`: the first record whose id
// is `number` when number > 0, else the first whose name equals `name`
// when that is not empty. On a match *audio receives a copy of the record's
// data from nx_malloc (the caller releases it with nx_free) and its length
// is returned. A missing file, no key, no match, or a record that runs past
// the end of the file give 0 and leave *audio untouched; -7 when the copy
// cannot be allocated, -1 for a null path or output.
int nxapi_prompt_db_find(const char* path, long number, const char* name, char** audio);

// The prompt of a kind-7 (number in `text`) or kind-8 (name in `text`)
// item, from the database of the item's engine (found by speaker, type and
// language). Results as nxapi_prompt_db_find; other kinds give -1.
int nxapi_fetch_prompt(int kind, const char* text, const char* speaker, const char* type,
                       const char* lang, const char* version, char** audio);

// Reads the audio file of a kind-1 item through the file writer module into
// a buffer from nx_malloc (*audio; the caller releases it with nx_free) and
// returns its length. The file is deleted afterwards only when `owned` is
// set, i.e. the request was handed the file for this one use; a caller's
// file is never touched. No name, an unreadable file or no module give 0.
int nxapi_fetch_audio_file(const char* path, int owned, char** audio);

// Reads the audio file of a kind-2 item as the handle's background audio
// (kept in the module's buffer, released with nxapi_release_background),
// replacing any earlier background: position 0, starting level `level`.
// `owned` as for nxapi_fetch_audio_file. Returns the background length; 0
// when nothing could be read, in which case an earlier background stays.
// -1 without a handle.
int nxapi_fetch_background(VOICE_INFO* voice, const char* path, int level, int owned);

// Releases the handle's background audio; length, position and level 0.
void nxapi_release_background(VOICE_INFO* voice);

// The volume an inserted piece is scaled by: `volume`, or for -1 the
// engine's volume attribute (100 when the engine cannot tell).
int nxapi_inserted_volume(ENGINE_INFO* engine, int volume);

// Scales every sample s of `pcm` to s * volume / 100, truncated toward
// zero; volume < 1 silences it. A volume above 100 can exceed the 16-bit
// range: such samples are clamped to -32768..32767 rather than wrapped.
void nxapi_scale_volume(char* pcm, int len, int volume);
