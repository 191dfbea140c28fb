// The object operations of espeak GPC objects (see espeak_gpc.h).
#include "espeak_gpc.h"

#include <cstring>
#include <new>

#include "engine/nx_engine.h"
#include "espeak_engine.h"
#include "espeak_gpc_object.h"
#include "module_memory.h"

namespace {

// Every object built by espeak_gpc_make carries this value in its magic field. espeak_gpc_from
// accepts a pointer only when the value matches, and espeak_gpc_free zeroes it before the memory
// is released.
constexpr uint32_t kGpcMagic = 0x45475043;  // "EGPC"

// The output slots are untyped pointers, so the value is copied with memcpy, which also works for
// unaligned targets. A null slot skips the write, which makes every output optional.
void WriteInt(void* out, int value) {
  if (out != nullptr) std::memcpy(out, &value, sizeof value);
}

// Copies the pointer value itself, not the characters, so the caller receives a pointer into the
// object's own string.
void WritePointer(void* out, const char* text) {
  if (out != nullptr) std::memcpy(out, &text, sizeof text);
}

// Returns false for null, so callers can treat an absent input as not given (get) or as an error
// (change).
bool ReadInt(const void* pointer, int* value) {
  if (pointer == nullptr) return false;
  std::memcpy(value, pointer, sizeof *value);
  return true;
}

// Returns a copy taken under the object's lock, so the caller can work on it or build a new object
// from it without holding the lock.
EspeakGpcContent ContentOf(EspeakGpc* gpc) {
  std::lock_guard<std::mutex> hold(gpc->lock);
  return gpc->content;
}

// Applies one change to a word: 0, or ESPEAK_ERR_ARGUMENT.
int ChangeWord(EspeakGpcWord* word, const void* replacement, int option) {
  int value = 0;
  switch (option) {
    case ESPEAK_GPC_CHANGE_PHONEMES: {
      if (replacement == nullptr) return ESPEAK_ERR_ARGUMENT;
      const char* phonemes = static_cast<const char*>(replacement);
      // Scans at most one byte past the limit. A 256-byte string passes, while a 257th non-NUL
      // byte gives a length of 257 and is refused without reading further.
      const size_t length = strnlen(phonemes, ESPEAK_GPC_MAX_PHONEMES + 1);
      if (length == 0 || length > ESPEAK_GPC_MAX_PHONEMES) return ESPEAK_ERR_ARGUMENT;
      const std::string text(phonemes, length);
      // The phonemes are checked before the assignment, so a refused change leaves the word
      // untouched.
      if (!espeak_gpc_phonemes_are_valid(text)) return ESPEAK_ERR_ARGUMENT;
      word->phonemes = text;
      return 0;
    }
    case ESPEAK_GPC_CHANGE_PITCH:
      // A null replacement fails ReadInt, and a value outside the pitch range is refused the same
      // way. In both cases the word is not changed.
      if (!ReadInt(replacement, &value) || value < ESPEAK_PITCH_MIN || value > ESPEAK_PITCH_MAX) {
        return ESPEAK_ERR_ARGUMENT;
      }
      word->pitch = value;
      return 0;
    case ESPEAK_GPC_CHANGE_SPEED:
      if (!ReadInt(replacement, &value) || value < ESPEAK_SPEED_MIN || value > ESPEAK_SPEED_MAX) {
        return ESPEAK_ERR_ARGUMENT;
      }
      word->speed = value;
      return 0;
    default:
      return ESPEAK_ERR_ARGUMENT;
  }
}

}  // namespace

// An empty string passes here. ChangeWord refuses empty phonemes itself, while analysis stores
// empty phonemes for words that are spoken as written.
bool espeak_gpc_phonemes_are_valid(const std::string& phonemes) {
  if (phonemes.size() > ESPEAK_GPC_MAX_PHONEMES) return false;
  for (const char c : phonemes) {
    // Brackets would end or reopen phoneme input: text of ours, not the caller's.
    if (c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// The object is constructed in place in memory from the module's allocator. It keeps the release
// function its block came with and passes that back when freed. The lock starts unlocked and no
// rendering is in progress.
EspeakGpc* espeak_gpc_make(EspeakGpcContent content) {
  const ModuleBlock block = module_memory_allocate(sizeof(EspeakGpc));
  if (block.pointer == nullptr) return nullptr;
  EspeakGpc* gpc = new (block.pointer) EspeakGpc{kGpcMagic, block.release, std::move(content), {}, nullptr};
  return gpc;
}

EspeakGpc* espeak_gpc_from(void* pointer) {
  EspeakGpc* gpc = static_cast<EspeakGpc*>(pointer);
  return gpc != nullptr && gpc->magic == kGpcMagic ? gpc : nullptr;
}

// count1 is only range-checked. count2 bounds the text: with count2 5 and the text "hello!",
// strnlen stops at 6, which is above 5, so no object is made. A null text gives an empty object.
EspeakGpc* espeak_gpc_allocate(int count1, int count2, const char* text) {
  // A text has no more words than bytes; the words are made by the fill.
  if (count1 < 0 || count1 > ESPEAK_MAX_TEXT_BYTES || count2 < 0 || count2 > ESPEAK_MAX_TEXT_BYTES) return nullptr;
  EspeakGpcContent content;
  if (text != nullptr) {
    const size_t length = strnlen(text, static_cast<size_t>(count2) + 1);
    if (length > static_cast<size_t>(count2)) return nullptr;
    content.text.assign(text, length);
  }
  return espeak_gpc_make(std::move(content));
}

// The destructor is called explicitly because of the placement new. The release function is read
// before destruction and used to hand the memory back.
int espeak_gpc_free(void* pointer) {
  EspeakGpc* gpc = espeak_gpc_from(pointer);
  if (gpc == nullptr) return ESPEAK_ERR_ARGUMENT;
  gpc->magic = 0;
  const NXAPI_FREE_FUNC release = gpc->release;
  gpc->~EspeakGpc();
  module_memory_release(pointer, release);
  return 0;
}

// Only the content is copied, so the clone starts with no rendering in progress.
EspeakGpc* espeak_gpc_clone(void* pointer) {
  EspeakGpc* source = espeak_gpc_from(pointer);
  return source != nullptr ? espeak_gpc_make(ContentOf(source)) : nullptr;
}

// Copying an object onto itself would only drop its rendering, so it returns early. The source is
// copied under its own lock before the target's lock is taken, so the two locks are never held
// together.
int espeak_gpc_copy(void* source, void* target) {
  EspeakGpc* from = espeak_gpc_from(source);
  EspeakGpc* to = espeak_gpc_from(target);
  if (from == nullptr || to == nullptr) return ESPEAK_ERR_ARGUMENT;
  if (from == to) return 0;
  EspeakGpcContent content = ContentOf(from);
  std::lock_guard<std::mutex> hold(to->lock);
  // A rendering in progress was built from the old content and is dropped, so the next render
  // starts from the new content.
  to->render.reset();
  to->content = std::move(content);
  return 0;
}

// out4 is an input. The word index is validated before any output is written, so an error leaves
// every output untouched. The returned text and phoneme pointers point into the object's strings
// and are valid only while its content is unchanged.
int espeak_gpc_get(void* pointer, void* out1, void* out2, void* out3, void* out4, void* out5, void* out6, void* out7) {
  EspeakGpc* gpc = espeak_gpc_from(pointer);
  if (gpc == nullptr) return ESPEAK_ERR_ARGUMENT;
  std::lock_guard<std::mutex> hold(gpc->lock);
  const EspeakGpcContent& content = gpc->content;
  int index = -1;
  const bool wantsWord = ReadInt(out4, &index);
  if (wantsWord && (index < 0 || static_cast<size_t>(index) >= content.words.size())) return ESPEAK_ERR_ARGUMENT;
  WriteInt(out1, static_cast<int>(content.words.size()));
  WriteInt(out2, static_cast<int>(content.text.size()));
  WritePointer(out3, content.text.c_str());
  if (!wantsWord) return 0;
  const EspeakGpcWord& word = content.words[static_cast<size_t>(index)];
  WritePointer(out5, word.phonemes.c_str());
  WriteInt(out6, word.ms);
  WriteInt(out7, word.pitch);
  return 0;
}

// The source object is never modified; a changed copy of its content becomes a new object. *result
// holds ESPEAK_ERR_ARGUMENT until success, so every early null return reports it, and only a
// failed allocation reports ESPEAK_ERR_MEMORY.
EspeakGpc* espeak_gpc_change(int* result, void* pointer, const void* target, const void* replacement, int option) {
  if (result == nullptr) return nullptr;
  *result = ESPEAK_ERR_ARGUMENT;
  EspeakGpc* gpc = espeak_gpc_from(pointer);
  int index = -1;
  if (gpc == nullptr || !ReadInt(target, &index)) return nullptr;
  EspeakGpcContent content = ContentOf(gpc);
  if (index < 0 || static_cast<size_t>(index) >= content.words.size()) return nullptr;
  const int changed = ChangeWord(&content.words[static_cast<size_t>(index)], replacement, option);
  if (changed != 0) return nullptr;
  EspeakGpc* copy = espeak_gpc_make(std::move(content));
  *result = copy != nullptr ? 0 : ESPEAK_ERR_MEMORY;
  return copy;
}

// The lock is held for the whole frame, so fill, copy and get wait while a frame is produced.
// Abandon succeeds even with a null buffer. FIRST replaces any rendering in progress with a new
// one built from the current content.
int espeak_gpc_render(void* pointer, void* buffer, int* size, int state) {
  EspeakGpc* gpc = espeak_gpc_from(pointer);
  if (gpc == nullptr || size == nullptr) return ESPEAK_ERR_ARGUMENT;
  std::lock_guard<std::mutex> hold(gpc->lock);
  *size = 0;
  if (state == NX_FRAME_STATE_ABANDON) {
    gpc->render.reset();
    return NX_FRAME_LAST;
  }
  if (buffer == nullptr || (state != NX_FRAME_STATE_FIRST && state != NX_FRAME_STATE_NEXT)) {
    return ESPEAK_ERR_ARGUMENT;
  }
  if (state == NX_FRAME_STATE_NEXT && gpc->render == nullptr) return NX_FRAME_LAST;  // its audio has ended
  if (state == NX_FRAME_STATE_FIRST) {
    gpc->render = std::make_unique<EspeakGpcRender>(gpc->content);
    if (!gpc->render->HasChannel()) {
      gpc->render.reset();
      return ESPEAK_ERR_MEMORY;
    }
  }
  int32_t samples = 0;
  const int result = gpc->render->Frame(static_cast<int16_t*>(buffer), ESPEAK_FRAME_SAMPLES, &samples);
  *size = samples * static_cast<int>(sizeof(int16_t));
  // After the last frame or an error the rendering is dropped, so a later NEXT returns
  // NX_FRAME_LAST with zero bytes.
  if (result != NX_FRAME_MORE) gpc->render.reset();
  return result;
}
