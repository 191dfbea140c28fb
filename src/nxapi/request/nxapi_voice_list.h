// The voice list of a request: one item per segment of the text, consumed
// from the head by the synthesis step.
#pragma once

#include "handle/voice_info.h"
#include "nxapi/nxapi_engine.h"

// Segment kinds.
#define NX_ITEM_TEXT 0            // plain text
#define NX_ITEM_AUDIO_FILE 1
#define NX_ITEM_BACKGROUND 2
#define NX_ITEM_EFFECT_TEXT 3     // text with a voice effect
#define NX_ITEM_SILENT_TEXT 4     // text whose audio is discarded
#define NX_ITEM_SKIP 5
#define NX_ITEM_PROMPT_NUMBER 7
#define NX_ITEM_PROMPT_NAME 8

// Open states.
#define NX_ITEM_NOT_OPENED 0
#define NX_ITEM_CHANNEL_OPEN 1
#define NX_ITEM_CHANNEL_CLOSED 2

struct VOICE_LIST_ITEM {
  char* pText;                              // owned
  int nTextLength;                          // bytes of pText an engine reads (up to its first NUL)
  int nTextOffset;                          // of this segment in the whole request text
  int nNextTextOffset;                      // of the following segment, -1 for the last
  int nEffectID;                            // -1 none
  char szSpeaker[NXAPI_SPEAKER_SIZE];
  char szType[NXAPI_SHORT_TEXT_SIZE];
  char szLang[NXAPI_SHORT_TEXT_SIZE];
  char szVersion[NXAPI_ENGINE_VERSION_SIZE];
  short nVolume;                            // for inserted audio; -1 the engine's volume attribute
  short nLevel;
  short nDictIdx;
  short nConfigIdx;
  short nKind;
  short nOpenState;
  VOICE_LIST_ITEM* pNext;
  int bFlush;                               // remaining marks are being flushed
};

// Appends `item` (owned by the list from now on) at the tail.
void AddVoiceToVoiceList(VOICE_INFO* voice, VOICE_LIST_ITEM* item);

// Removes and frees the head item; nothing when the list is empty.
void DeleteVoiceFromVoiceList(VOICE_INFO* voice);

// Removes every item.
void nxapi_clear_voice_list(VOICE_INFO* voice);

// The kind of segment `index` of `count` from the parser's element name and
// type code.
int CheckLevelProcess(int index, int count, const char* elementName, int typeCode);

// A new zeroed item with a copy of `text` and the handle's engine identity;
// null when out of memory.
VOICE_LIST_ITEM* nxapi_new_text_item(const VOICE_INFO* voice, const char* text, int length);

// A plain text item spoken in the handle's own voice, naming no effect of
// its own, takes the handle's effect (NXAPI_SetEffect) and becomes an
// effect item. Call with the thread lock held.
void nxapi_apply_voice_effect(const VOICE_INFO* voice, VOICE_LIST_ITEM* item);

// Cuts every text item longer than an engine channel is given into items of
// one piece each (nxapi_text_piece_end), each knowing its place in the whole
// text; the handle's segment count grows by the items added. 0, or
// NXAPI_INVALID_PARAM_ERROR for a text with a run that cannot be cut, or
// NXAPI_MEMORY_ALLOC_ERROR; on failure the list is as it was up to the item
// being cut.
int nxapi_cut_long_items(VOICE_INFO* voice);
