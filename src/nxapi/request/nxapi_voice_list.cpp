
#include "request/nxapi_voice_list.h"

#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "base/nxapi_string.h"

void AddVoiceToVoiceList(VOICE_INFO* voice, VOICE_LIST_ITEM* item) {
  item->pNext = nullptr;
  VOICE_LIST_ITEM** tail = &voice->pVoiceList;
  while (*tail != nullptr) tail = &(*tail)->pNext;
  *tail = item;
}

void DeleteVoiceFromVoiceList(VOICE_INFO* voice) {
  VOICE_LIST_ITEM* head = voice->pVoiceList;
  if (head == nullptr) return;
  voice->pVoiceList = head->pNext;
  nx_free(head->pText);
  nx_free(head);
}

void nxapi_clear_voice_list(VOICE_INFO* voice) {
  while (voice->pVoiceList != nullptr) DeleteVoiceFromVoiceList(voice);
}

int CheckLevelProcess(int index, int count, const char* elementName, int typeCode) {
  const char* name = elementName != nullptr ? elementName : "";
  int kind;
  if (std::strcmp(name, "prompt") == 0) {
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
  item->nDictIdx = voice->nDictSlot >= 0 ? voice->nDictSlot : voice->nDictIdx;
  item->nConfigIdx = voice->nConfigIdx;
  item->nKind = NX_ITEM_TEXT;
  item->nOpenState = NX_ITEM_NOT_OPENED;
  return item;
}
