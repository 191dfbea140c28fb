#include "tone_gpc.h"

#include <cstring>

#include "tone_engine.h"
#include "module_memory.h"
#include "tone_scan.h"

namespace {

constexpr uint32_t kGpcMagic = 0x544F4E47;  // "TONG"
constexpr int kChangeFirst = 0;
constexpr int kChangeAll = 1;

char* TextOf(ToneGpc* gpc) { return reinterpret_cast<char*>(gpc + 1); }

int CountWords(const char* text, int32_t length) {
  int32_t cursor = 0;
  int words = 0;
  ToneToken token;
  while (tone_scan_next(text, length, &cursor, &token)) words += token.kind == TONE_TOKEN_WORD ? 1 : 0;
  return words;
}

void SetText(ToneGpc* gpc, const char* text, int32_t length) {
  if (length > 0 && text != TextOf(gpc)) std::memcpy(TextOf(gpc), text, static_cast<size_t>(length));
  TextOf(gpc)[length] = '\0';
  gpc->textLength = length;
  gpc->count1 = CountWords(TextOf(gpc), length);
}

void CopySettings(const ToneGpc* from, ToneGpc* to) {
  to->prosody = from->prosody;
  to->dictIdx = from->dictIdx;
  to->textType = from->textType;
  to->configIdx = from->configIdx;
}

void WriteInt(void* out, int value) {
  if (out != nullptr) std::memcpy(out, &value, sizeof value);
}

// Occurrences of target in text, the first only unless all.
int CountOccurrences(const char* text, const char* target, bool all) {
  const size_t targetLength = std::strlen(target);
  int count = 0;
  for (const char* at = std::strstr(text, target); at != nullptr; at = std::strstr(at + targetLength, target)) {
    ++count;
    if (!all) break;
  }
  return count;
}

// text with the first `count` occurrences of target replaced, into out.
void Replace(const char* text, const char* target, const char* replacement, int count, char* out) {
  const size_t targetLength = std::strlen(target);
  const size_t replacementLength = std::strlen(replacement);
  for (int i = 0; i < count; ++i) {
    const char* at = std::strstr(text, target);
    const size_t before = static_cast<size_t>(at - text);
    std::memcpy(out, text, before);
    std::memcpy(out + before, replacement, replacementLength);
    out += before + replacementLength;
    text = at + targetLength;
  }
  std::strcpy(out, text);
}

}  // namespace

ToneGpc* tone_gpc_from(void* pointer) {
  ToneGpc* gpc = static_cast<ToneGpc*>(pointer);
  return gpc != nullptr && gpc->magic == kGpcMagic ? gpc : nullptr;
}

const char* tone_gpc_text(const ToneGpc* gpc) { return reinterpret_cast<const char*>(gpc + 1); }

int tone_gpc_counts(const char* text, int* count1, int* count2) {
  if (text == nullptr || count1 == nullptr || count2 == nullptr) return TONE_ERR_ARGUMENT;
  const size_t length = std::strlen(text);
  if (length > TONE_MAX_TEXT_BYTES) return TONE_ERR_TOO_LONG;
  *count1 = CountWords(text, static_cast<int32_t>(length));
  *count2 = static_cast<int>(length);
  return 1;
}

ToneGpc* tone_gpc_allocate(int count1, int count2, const char* text) {
  if (count1 < 0 || count2 < 0 || count2 > TONE_MAX_TEXT_BYTES) return nullptr;
  const size_t textLength = text != nullptr ? std::strlen(text) : 0;
  if (textLength > static_cast<size_t>(count2)) return nullptr;
  const ModuleBlock block = module_memory_allocate(sizeof(ToneGpc) + static_cast<size_t>(count2) + 1);
  if (block.pointer == nullptr) return nullptr;
  ToneGpc* gpc = static_cast<ToneGpc*>(block.pointer);
  gpc->magic = kGpcMagic;
  gpc->release = block.release;
  gpc->count2 = count2;
  gpc->prosody = ToneProsody{-1, -1, -1, -1};
  gpc->dictIdx = -1;
  gpc->configIdx = -1;
  SetText(gpc, text != nullptr ? text : "", static_cast<int32_t>(textLength));
  if (text == nullptr) gpc->count1 = count1;
  return gpc;
}

int tone_gpc_free(void* pointer) {
  ToneGpc* gpc = tone_gpc_from(pointer);
  if (gpc == nullptr) return TONE_ERR_ARGUMENT;
  gpc->magic = 0;
  module_memory_release(gpc, gpc->release);
  return 0;
}

ToneGpc* tone_gpc_clone(void* pointer) {
  ToneGpc* source = tone_gpc_from(pointer);
  if (source == nullptr) return nullptr;
  ToneGpc* clone = tone_gpc_allocate(source->count1, source->count2, tone_gpc_text(source));
  if (clone != nullptr) tone_gpc_copy(source, clone);
  return clone;
}

int tone_gpc_copy(void* source, void* target) {
  ToneGpc* from = tone_gpc_from(source);
  ToneGpc* to = tone_gpc_from(target);
  if (from == nullptr || to == nullptr) return TONE_ERR_ARGUMENT;
  if (from->textLength > to->count2) return TONE_ERR_BUFFER;
  if (from == to) return 0;
  SetText(to, tone_gpc_text(from), from->textLength);
  CopySettings(from, to);
  return 0;
}

int tone_gpc_fill(void* pointer, const char* text, const ToneProsody* prosody, int dictIdx,
                  int textType, int configIdx) {
  ToneGpc* gpc = tone_gpc_from(pointer);
  if (gpc == nullptr || text == nullptr || !tone_prosody_is_valid_request(prosody)) return TONE_ERR_ARGUMENT;
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(gpc->count2)) return TONE_ERR_BUFFER;
  SetText(gpc, text, static_cast<int32_t>(length));
  gpc->prosody = *prosody;
  gpc->dictIdx = dictIdx;
  gpc->textType = textType;
  gpc->configIdx = configIdx;
  return 1;
}

int tone_gpc_get(void* pointer, void* out1, void* out2, void* out3, void* out4, void* out5, void* out6,
                 void* out7) {
  ToneGpc* gpc = tone_gpc_from(pointer);
  if (gpc == nullptr) return TONE_ERR_ARGUMENT;
  WriteInt(out1, gpc->count1);
  WriteInt(out2, gpc->count2);
  if (out3 != nullptr) {
    const char* text = tone_gpc_text(gpc);
    std::memcpy(out3, &text, sizeof text);
  }
  WriteInt(out4, gpc->prosody.pitch);
  WriteInt(out5, gpc->prosody.speed);
  WriteInt(out6, gpc->prosody.volume);
  WriteInt(out7, gpc->prosody.pause);
  return 0;
}

ToneGpc* tone_gpc_change(int* result, void* pointer, const void* target, const void* replacement,
                         const void* context, int option) {
  if (result == nullptr) return nullptr;
  ToneGpc* gpc = tone_gpc_from(pointer);
  const char* find = static_cast<const char*>(target);
  const char* put = static_cast<const char*>(replacement);
  *result = TONE_ERR_ARGUMENT;
  if (gpc == nullptr || find == nullptr || find[0] == '\0' || put == nullptr) return nullptr;
  if (option != kChangeFirst && option != kChangeAll) return nullptr;
  ToneProsody prosody = gpc->prosody;
  if (context != nullptr) {
    ToneProsody requested;
    std::memcpy(&requested, context, sizeof requested);
    if (!tone_prosody_is_valid_request(&requested)) return nullptr;
    prosody = tone_prosody_resolve(&requested, &gpc->prosody);
  }
  const int count = CountOccurrences(tone_gpc_text(gpc), find, option == kChangeAll);
  const int64_t length = gpc->textLength + static_cast<int64_t>(count) *
                                               (static_cast<int64_t>(std::strlen(put)) - static_cast<int64_t>(std::strlen(find)));
  *result = TONE_ERR_TOO_LONG;
  if (length > TONE_MAX_TEXT_BYTES) return nullptr;
  *result = TONE_ERR_MEMORY;
  ToneGpc* changed = tone_gpc_allocate(0, static_cast<int>(length), nullptr);
  if (changed == nullptr) return nullptr;
  CopySettings(gpc, changed);
  Replace(tone_gpc_text(gpc), find, put, count, TextOf(changed));
  SetText(changed, TextOf(changed), static_cast<int32_t>(length));
  changed->prosody = prosody;
  *result = count;
  return changed;
}
