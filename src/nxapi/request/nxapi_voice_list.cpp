
/*
 * Keeps a request's voice list as a singly linked list headed at voice->pVoiceList: items are
 * appended at the tail and removed from the head, releasing their dictionary use and text. A new
 * text item copies the handle's speaker, type, language, version, volume, dictionary and config.
 * nxapi_apply_voice_effect may then turn it into an effect item. nxapi_cut_long_items walks the
 * list once and splices after each text item too long for one engine channel the pieces it is cut
 * into. Text offsets stay chained from piece to piece, and the handle's segment count grows by the
 * items added.
 */
#include "request/nxapi_voice_list.h"

#include <climits>
#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"
#include "linguistic/nxapi_request_dict.h"
#include "nxapi/nxapi_errors.h"
#include "request/nxapi_text_pieces.h"

void AddVoiceToVoiceList(VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  item->pNext = nullptr;
  // Walking a pointer to the link lets an empty and a non-empty list share one path. Each append
  // costs a walk over the whole list.
  VOICE_LIST_ITEM** tail = &voice->pVoiceList;
  while (*tail != nullptr) tail = &(*tail)->pNext;
  *tail = item;
}

void DeleteVoiceFromVoiceList(VOICE_INFO* voice) {
  VOICE_LIST_ITEM* head = voice->pVoiceList;
  if (head == nullptr) return;
  voice->pVoiceList = head->pNext;
  // The dictionary use is released while the item still exists, before its text and the item
  // itself are freed.
  nxapi_item_release_user_dict(voice, head);
  nx_free(head->pText);
  nx_free(head);
}

void nxapi_clear_voice_list(VOICE_INFO* voice) {
  while (voice->pVoiceList != nullptr) DeleteVoiceFromVoiceList(voice);
}

// index and count are only logged. A null name counts as an empty one.
int CheckLevelProcess(int index, int count, const char* elementName, int typeCode) {
  const char* name = elementName != nullptr ? elementName : "";
  int kind;
  if (std::strcmp(name, "prompt") == 0) {
    // For example, "prompt" with code 7 stays 7, code 2 gives a background item, and code 3 gives
    // an audio file.
    kind = (typeCode == 5 || typeCode == 7 || typeCode == 8) ? typeCode : typeCode == 2 ? NX_ITEM_BACKGROUND : NX_ITEM_AUDIO_FILE;
  } else if (std::strcmp(name, "audio") == 0) {
    kind = typeCode == 5 ? NX_ITEM_SKIP : typeCode == 2 ? NX_ITEM_BACKGROUND : NX_ITEM_AUDIO_FILE;
  } else if (std::strstr(name, "_effect") != nullptr) {
    kind = NX_ITEM_EFFECT_TEXT;
  } else {
    kind = typeCode == 4 ? NX_ITEM_SILENT_TEXT : NX_ITEM_TEXT;
  }
  NXLOG_T("%s : %d, %d, %d", "CheckLevelProcess", index, count, kind);
  return kind;
}

VOICE_LIST_ITEM* nxapi_new_text_item(const VOICE_INFO* voice, const char* text, int length) {
  auto* item = static_cast<VOICE_LIST_ITEM*>(nx_calloc(1, sizeof(VOICE_LIST_ITEM)));
  if (item == nullptr) return nullptr;
  // The extra zeroed byte ends the copy with a NUL. nTextLength stops at the first embedded NUL:
  // length 10 with a NUL at byte 4 gives 4, though all 10 bytes are kept.
  item->pText = static_cast<char*>(nx_calloc(static_cast<std::size_t>(length) + 1, 1));
  if (item->pText == nullptr) {
    nx_free(item);
    return nullptr;
  }
  std::memcpy(item->pText, text, static_cast<std::size_t>(length));
  const void* nul = std::memchr(item->pText, '\0', static_cast<std::size_t>(length));
  item->nTextLength = nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - item->pText) : length;
  item->nNextTextOffset = -1;
  item->nEffectID = -1;
  nx_copy_text(item->szSpeaker, voice->szSpeaker);
  nx_copy_text(item->szType, voice->szType);
  nx_copy_text(item->szLang, voice->szLang);
  nx_copy_text(item->szVersion, voice->szVersion);
  item->nVolume = voice->nVolume;
  // The handle's dictionary slot wins when one is set (0 or above). Otherwise its dictionary index
  // is used.
  item->nDictIdx = voice->nDictSlot >= 0 ? voice->nDictSlot : voice->nDictIdx;
  item->nConfigIdx = voice->nConfigIdx;
  item->nKind = NX_ITEM_TEXT;
  item->nOpenState = NX_ITEM_NOT_OPENED;
  return item;
}

void nxapi_apply_voice_effect(const VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  // Nothing happens when the handle has no effect, the item is not plain text, or the item already
  // names an effect, so a second call changes nothing.
  if (voice->nEffectID < 0 || item->nKind != NX_ITEM_TEXT || item->nEffectID >= 0) return;
  if (std::strcmp(item->szSpeaker, voice->szSpeaker) != 0) return;
  item->nEffectID = voice->nEffectID;
  item->nKind = NX_ITEM_EFFECT_TEXT;
}

namespace {

// Audio, background, skip and prompt items carry no text to cut and are passed over.
bool SpeaksText(const VOICE_LIST_ITEM& item) {
  return item.nKind == NX_ITEM_TEXT || item.nKind == NX_ITEM_EFFECT_TEXT || item.nKind == NX_ITEM_SILENT_TEXT;
}

// Only text and items are freed, with no dictionary release. This is used for pieces that never
// joined the list.
void FreeChain(VOICE_LIST_ITEM* chain) {
  while (chain != nullptr) {
    VOICE_LIST_ITEM* next = chain->pNext;
    nx_free(chain->pText);
    nx_free(chain);
    chain = next;
  }
}

// A copy of `item` (all but its place in the list) holding text[start..end)
// of the item's text; null when out of memory.
VOICE_LIST_ITEM* NewPiece(const VOICE_LIST_ITEM& item, int start, int end) {
  auto* piece = static_cast<VOICE_LIST_ITEM*>(nx_calloc(1, sizeof(VOICE_LIST_ITEM)));
  if (piece == nullptr) return nullptr;
  *piece = item;
  piece->pNext = nullptr;
  piece->nTextOffset = item.nTextOffset + start;
  piece->pText = static_cast<char*>(nx_calloc(static_cast<std::size_t>(end - start) + 1, 1));
  if (piece->pText == nullptr) {
    nx_free(piece);
    return nullptr;
  }
  std::memcpy(piece->pText, item.pText + start, static_cast<std::size_t>(end - start));
  return piece;
}

// Replaces `item` by its pieces in place; the item itself keeps the first.
// Returns the number of items added, or a negative code.
int CutItem(VOICE_LIST_ITEM* item) {
  // strlen stops at the first NUL, so only the bytes an engine reads are cut.
  const int length = static_cast<int>(std::strlen(item->pText));
  int unbroken_at = 0;
  const int count = nxapi_count_text_pieces(item->pText, length, &unbroken_at);
  if (count < 0) {
    nxapi_log_uncut_run(item->nTextOffset + unbroken_at);
    return NXAPI_INVALID_PARAM_ERROR;
  }
  // Text fitting one piece, or empty text, leaves the item untouched.
  if (count <= 1) return 0;
  // Built aside first, so a failure leaves the item whole.
  VOICE_LIST_ITEM* pieces = nullptr;
  VOICE_LIST_ITEM** tail = &pieces;
  // The item keeps the first piece itself, so pointers to it stay valid. Only the later pieces
  // become new items.
  const int first_end = nxapi_text_piece_end(item->pText, length, 0);
  char* first_text = static_cast<char*>(nx_calloc(static_cast<std::size_t>(first_end) + 1, 1));
  if (first_text == nullptr) return NXAPI_MEMORY_ALLOC_ERROR;
  std::memcpy(first_text, item->pText, static_cast<std::size_t>(first_end));
  for (int start = first_end; start < length;) {
    const int end = nxapi_text_piece_end(item->pText, length, start);
    *tail = NewPiece(*item, start, end);
    if (*tail == nullptr) {
      FreeChain(pieces);
      nx_free(first_text);
      return NXAPI_MEMORY_ALLOC_ERROR;
    }
    (*tail)->nNextTextOffset = end < length ? item->nTextOffset + end : item->nNextTextOffset;
    tail = &(*tail)->pNext;
    start = end;
  }
  *tail = item->pNext;
  item->pNext = pieces;
  nx_free(item->pText);
  item->pText = first_text;
  item->nNextTextOffset = item->nTextOffset + first_end;
  // The result is count - 1 because the item holds the first piece.
  return count - 1;
}

}  // namespace

int nxapi_cut_long_items(VOICE_INFO* voice) {
  for (VOICE_LIST_ITEM* item = voice->pVoiceList; item != nullptr; item = item->pNext) {
    if (!SpeaksText(*item) || item->pText == nullptr) continue;
    const int added = CutItem(item);
    if (added < 0) return added;
    // nSegmentCount is a short, so the sum is checked before adding. For example, 32760 plus 10 is
    // refused.
    if (voice->nSegmentCount > SHRT_MAX - added) {
      NXLOG_E("Invalid param text needs more than %d pieces", SHRT_MAX);
      return NXAPI_INVALID_PARAM_ERROR;
    }
    voice->nSegmentCount = static_cast<short>(voice->nSegmentCount + added);
    // Skipping the added pieces keeps them from being examined again. The loop's own step then
    // moves past the last piece.
    for (int i = 0; i < added; ++i) item = item->pNext;
  }
  return 0;
}
