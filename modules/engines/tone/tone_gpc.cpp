/*
 * Keeps GPC objects as single blocks of module memory: a ToneGpc header followed by entryRoom
 * entries and textRoom + 1 text bytes, recognised by a magic value. Store writes all content, and
 * callers check it fits first. Fill plans text with the loaded voice and stores it; change clones
 * an object and edits one word's duration; get reads counts and word details. Rendering lays a
 * TonePlan over the object's own storage and drives tone_generator_frame through an owned
 * ToneStream under renderLock. Store and free stop any rendering in progress.
 */
#include "tone_gpc.h"

#include <cstring>
#include <mutex>
#include <new>

#include "engine/nx_engine.h"
#include "module_memory.h"
#include "tone_engine.h"
#include "tone_voice.h"

// Header of the block, constructed in place; the trailing storage starts right after it.
struct ToneGpc {
  uint32_t magic;
  NXAPI_FREE_FUNC release;
  int32_t entryRoom;  // count1
  int32_t textRoom;   // count2
  int32_t entryCount;
  int32_t textLength;
  int32_t rate;
  ToneProsody prosody;  // resolved at the analysis
  std::mutex renderLock;
  // Created on the first state 0 render. Deleted on abandon, when a frame call answers anything
  // but NX_FRAME_MORE, on Store and on free.
  ToneStream* render;  // the rendering in progress, owned; null when none
  // entryRoom entries, then textRoom + 1 bytes of text, follow.
};

namespace {

// tone_gpc_from checks this value, and tone_gpc_free clears it before the memory is released.
constexpr uint32_t kGpcMagic = 0x544F4E47;  // "TONG"

ToneEntry* EntriesOf(ToneGpc* gpc) { return reinterpret_cast<ToneEntry*>(gpc + 1); }
const ToneEntry* EntriesOf(const ToneGpc* gpc) { return reinterpret_cast<const ToneEntry*>(gpc + 1); }
// The text starts after entryRoom slots, not after entryCount, so its place stays fixed however
// many entries are held.
char* TextOf(ToneGpc* gpc) { return reinterpret_cast<char*>(EntriesOf(gpc) + gpc->entryRoom); }
const char* TextOf(const ToneGpc* gpc) { return reinterpret_cast<const char*>(EntriesOf(gpc) + gpc->entryRoom); }

// Output pointers come untyped from the caller, so memcpy writes without assuming alignment. A
// null out is skipped, which makes each output optional.
void WriteInt(void* out, int value) {
  if (out != nullptr) std::memcpy(out, &value, sizeof value);
}

void StopRendering(ToneGpc* gpc) {
  if (gpc->render == nullptr) return;
  tone_generator_abandon(gpc->render);
  delete gpc->render;
  gpc->render = nullptr;
}

// Makes the object hold the content; the room was checked by the caller.
void Store(ToneGpc* gpc, const ToneGpcContent& content) {
  // Holding the lock keeps a render call from running while the entries it reads change. The
  // rendering is stopped because its place no longer matches the content.
  std::lock_guard<std::mutex> hold(gpc->renderLock);
  StopRendering(gpc);
  gpc->rate = content.rate;
  gpc->prosody = content.prosody;
  gpc->entryCount = content.entryCount;
  if (content.entryCount > 0) {
    // memmove tolerates content that points into the object itself.
    std::memmove(EntriesOf(gpc), content.entries, sizeof(ToneEntry) * static_cast<size_t>(content.entryCount));
  }
  if (content.textLength > 0) std::memmove(TextOf(gpc), content.text, static_cast<size_t>(content.textLength));
  // The + 1 byte of room keeps the text terminated, even when it is empty.
  TextOf(gpc)[content.textLength] = '\0';
  gpc->textLength = content.textLength;
}

bool Fits(const ToneGpc* gpc, const ToneGpcContent& content) {
  return content.entryCount <= gpc->entryRoom && content.textLength <= gpc->textRoom;
}

// The entry index of the word-th word, -1 when there is none.
int32_t WordEntry(const ToneGpc* gpc, int word) {
  for (int32_t i = 0, seen = 0; i < gpc->entryCount; ++i) {
    if (EntriesOf(gpc)[i].kind != TONE_ENTRY_WORD) continue;
    if (seen++ == word) return i;
  }
  return -1;
}

int ReadInt(const void* pointer, int* value) {
  if (pointer == nullptr) return 0;
  std::memcpy(value, pointer, sizeof *value);
  return 1;
}

}  // namespace

ToneGpc* tone_gpc_from(void* pointer) {
  ToneGpc* gpc = static_cast<ToneGpc*>(pointer);
  return gpc != nullptr && gpc->magic == kGpcMagic ? gpc : nullptr;
}

// Plans without a user dictionary or configuration. Answers 1 on success and writes both counts.
int tone_gpc_counts(const char* text, const ToneProsody* requested, int* count1, int* count2) {
  if (text == nullptr || count1 == nullptr || count2 == nullptr) return TONE_ERR_ARGUMENT;
  if (!tone_prosody_is_valid_request(requested)) return TONE_ERR_ARGUMENT;
  const ToneVoiceView view = tone_voice_view(TONE_SYNC_FORM_NEW);
  if (!view.loaded) return TONE_ERR_NOT_LOADED;
  TonePlan plan;
  ToneProsody resolved;
  const int built = tone_generator_plan(&view, text, requested, -1, -1, &plan, &resolved);
  if (built != 0) return built;
  *count1 = plan.entryCount;
  *count2 = plan.textLength;
  tone_plan_release(&plan);
  return 1;
}

ToneGpc* tone_gpc_allocate(int count1, int count2, const char* text) {
  // Room for a plan of the longest text: its words and the two pauses.
  if (count1 < 0 || count1 > TONE_MAX_TEXT_BYTES + 2 || count2 < 0 || count2 > TONE_MAX_TEXT_BYTES) return nullptr;
  const size_t textLength = text != nullptr ? std::strlen(text) : 0;
  // A text longer than the text room yields null.
  if (textLength > static_cast<size_t>(count2)) return nullptr;
  const size_t bytes =
      sizeof(ToneGpc) + sizeof(ToneEntry) * static_cast<size_t>(count1) + static_cast<size_t>(count2) + 1;
  const ModuleBlock block = module_memory_allocate(bytes);
  if (block.pointer == nullptr) return nullptr;
  // Value-initialised, so render is null and the counts are zero before Store.
  ToneGpc* gpc = new (block.pointer) ToneGpc{};
  gpc->magic = kGpcMagic;
  gpc->release = block.release;
  gpc->entryRoom = count1;
  gpc->textRoom = count2;
  // Takes the current voice's rate and stored prosody; the object starts with no entries.
  gpc->rate = tone_voice_view(TONE_SYNC_FORM_NEW).rate;
  gpc->prosody = tone_voice_settings().prosody;
  Store(gpc, ToneGpcContent{gpc->rate, gpc->prosody, text, static_cast<int32_t>(textLength), nullptr, 0});
  return gpc;
}

int tone_gpc_free(void* pointer) {
  ToneGpc* gpc = tone_gpc_from(pointer);
  if (gpc == nullptr) return TONE_ERR_ARGUMENT;
  // Stops rendering first so the owned stream is freed. The destructor runs before the block goes
  // back through its stored release function.
  StopRendering(gpc);
  gpc->magic = 0;
  const NXAPI_FREE_FUNC release = gpc->release;
  gpc->~ToneGpc();
  module_memory_release(pointer, release);
  return 0;
}

ToneGpc* tone_gpc_clone(void* pointer) {
  ToneGpc* source = tone_gpc_from(pointer);
  if (source == nullptr) return nullptr;
  // The clone gets the source's rooms, not just room for its current content, so anything the
  // source can hold still fits.
  ToneGpc* clone = tone_gpc_allocate(source->entryRoom, source->textRoom, nullptr);
  if (clone != nullptr) Store(clone, tone_gpc_content(source));
  return clone;
}

int tone_gpc_copy(void* source, void* target) {
  ToneGpc* from = tone_gpc_from(source);
  ToneGpc* to = tone_gpc_from(target);
  if (from == nullptr || to == nullptr) return TONE_ERR_ARGUMENT;
  // The same object needs nothing done, and its rendering goes on.
  if (from == to) return 0;
  const ToneGpcContent content = tone_gpc_content(from);
  // When the content does not fit, the target keeps its content and its rendering.
  if (!Fits(to, content)) return TONE_ERR_BUFFER;
  Store(to, content);
  return 0;
}

int tone_gpc_fill(void* pointer, const char* text, const ToneProsody* requested, int dictIdx, int configIdx,
                  int* count1, int* count2) {
  ToneGpc* gpc = tone_gpc_from(pointer);
  if (gpc == nullptr || text == nullptr || !tone_prosody_is_valid_request(requested)) return TONE_ERR_ARGUMENT;
  const ToneVoiceView view = tone_voice_view(TONE_SYNC_FORM_NEW);
  if (!view.loaded) return TONE_ERR_NOT_LOADED;
  TonePlan plan;
  ToneProsody resolved;
  const int built = tone_generator_plan(&view, text, requested, dictIdx, configIdx, &plan, &resolved);
  if (built != 0) return built;
  // content points into the plan, so it is stored before the plan is released.
  const ToneGpcContent content{view.rate, resolved, plan.text, plan.textLength, plan.entries, plan.entryCount};
  const bool fits = Fits(gpc, content);
  if (fits) Store(gpc, content);
  tone_plan_release(&plan);
  // On TONE_ERR_BUFFER the object keeps what it held before.
  if (!fits) return TONE_ERR_BUFFER;
  WriteInt(count1, gpc->entryCount);
  WriteInt(count2, gpc->textLength);
  // Answers 1 on success, where the other calls here answer 0.
  return 1;
}

int tone_gpc_get(void* pointer, void* out1, void* out2, void* out3, void* out4, void* out5, void* out6, void* out7) {
  ToneGpc* gpc = tone_gpc_from(pointer);
  if (gpc == nullptr) return TONE_ERR_ARGUMENT;
  int word = -1;
  // When a word index is given but has no entry, the error returns before any output is written.
  const int32_t entry = ReadInt(out4, &word) ? WordEntry(gpc, word) : -1;
  if (out4 != nullptr && entry < 0) return TONE_ERR_ARGUMENT;
  WriteInt(out1, gpc->entryCount);
  WriteInt(out2, gpc->textLength);
  if (out3 != nullptr) {
    const char* text = TextOf(gpc);
    // Hands out a pointer to the object's own text, not a copy.
    std::memcpy(out3, &text, sizeof text);
  }
  // Without a word index only the counts and the text are written.
  if (entry < 0) return 0;
  WriteInt(out5, EntriesOf(gpc)[entry].wordStart);
  WriteInt(out6, EntriesOf(gpc)[entry].wordEnd);
  WriteInt(out7, EntriesOf(gpc)[entry].toneSamples);
  return 0;
}

ToneGpc* tone_gpc_change(int* result, void* pointer, const void* target, const void* replacement, int option) {
  if (result == nullptr) return nullptr;
  *result = TONE_ERR_ARGUMENT;
  ToneGpc* gpc = tone_gpc_from(pointer);
  int word = -1;
  int ms = -1;
  if (gpc == nullptr || option != TONE_GPC_CHANGE_WORD_DURATION || !ReadInt(target, &word) ||
      !ReadInt(replacement, &ms) || ms < 0 || ms > TONE_GPC_MAX_WORD_MS) {
    return nullptr;
  }
  const int32_t entry = WordEntry(gpc, word);
  if (entry < 0) return nullptr;
  *result = TONE_ERR_MEMORY;
  // The original object is left untouched; only the clone is edited.
  ToneGpc* changed = tone_gpc_clone(gpc);
  if (changed == nullptr) return nullptr;
  ToneEntry& changedEntry = EntriesOf(changed)[entry];
  // The product is 64-bit: 60000 ms at 48000 Hz exceeds int32. 250 ms at 22050 Hz gives 5512
  // samples.
  const int32_t samples = static_cast<int32_t>(static_cast<int64_t>(ms) * changed->rate / 1000);
  // The silence after the word stays as it was.
  changedEntry.totalSamples += samples - changedEntry.toneSamples;
  changedEntry.toneSamples = samples;
  *result = 0;
  return changed;
}

int tone_gpc_render(void* pointer, void* buffer, int* size, int state) {
  ToneGpc* gpc = tone_gpc_from(pointer);
  if (gpc == nullptr || size == nullptr) return TONE_ERR_ARGUMENT;
  // The lock is held for the whole call, so the stream is never used by two render calls at once.
  std::lock_guard<std::mutex> hold(gpc->renderLock);
  // Abandon works even when no voice is loaded.
  if (state == NX_FRAME_STATE_ABANDON) {
    StopRendering(gpc);
    *size = 0;
    return NX_FRAME_LAST;
  }
  const ToneVoiceView view = tone_voice_view(TONE_SYNC_FORM_NEW);
  if (!view.loaded) return TONE_ERR_NOT_LOADED;
  if (view.rate != gpc->rate || buffer == nullptr) return TONE_ERR_ARGUMENT;
  // State 1 with nothing rendering means the audio ended or never started.
  if (state == NX_FRAME_STATE_NEXT && gpc->render == nullptr) {
    *size = 0;  // its audio has ended
    return NX_FRAME_LAST;
  }
  // Reused across calls until the rendering ends; a state 0 call on an existing stream restarts it
  // from the beginning.
  if (gpc->render == nullptr) gpc->render = new (std::nothrow) ToneStream{};
  if (gpc->render == nullptr) return TONE_ERR_MEMORY;
  const TonePlan plan{TextOf(gpc), gpc->textLength, EntriesOf(gpc), gpc->entryCount, 0};
  // Both sync pointers are null, so no word timing is reported. The stored prosody goes in as
  // requested.
  ToneFrameCall call{plan.text, buffer, size, state, nullptr, nullptr, gpc->prosody};
  call.plan = &plan;
  const int result = tone_generator_frame(gpc->render, &view, &call);
  // Freed on LAST or on an error, so a later state 1 call answers LAST with no bytes.
  if (result != NX_FRAME_MORE) StopRendering(gpc);
  return result;
}

ToneGpcContent tone_gpc_content(const ToneGpc* gpc) {
  // The pointers refer into the object and stay valid only while it lives and is not stored into.
  return ToneGpcContent{gpc->rate, gpc->prosody, TextOf(gpc), gpc->textLength, EntriesOf(gpc), gpc->entryCount};
}

ToneGpc* tone_gpc_make(const ToneGpcContent& content) {
  // Room exactly for the content.
  ToneGpc* gpc = tone_gpc_allocate(content.entryCount, content.textLength, nullptr);
  if (gpc != nullptr) Store(gpc, content);
  return gpc;
}
