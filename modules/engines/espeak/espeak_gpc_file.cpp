// The file form of espeak GPC objects: the shared envelope around the
// object's voice, volume, text and words.
#include <vector>

#include "espeak_engine.h"
#include "espeak_gpc.h"
#include "espeak_gpc_object.h"
#include "gpc_file.h"
#include "module_log.h"

namespace {

// A stored voice name longer than this makes the payload malformed.
constexpr size_t kMaxVoiceName = 64;
constexpr size_t kMaxTrailing = 64;

// The field order here must match the reads in ContentOf exactly. The word count is written before
// the words.
std::vector<uint8_t> Payload(const EspeakGpcContent& content) {
  GpcWriter out;
  out.Text(content.voice);
  out.I32(content.volume);
  out.Text(content.text);
  out.U32(static_cast<uint32_t>(content.words.size()));
  for (const EspeakGpcWord& word : content.words) {
    out.I32(word.begin);
    out.I32(word.end);
    out.Text(word.phonemes);
    out.Text(word.trailing);
    out.I32(word.ms);
    out.I32(word.pitch);
    out.I32(word.speed);
  }
  return std::move(out.Data());
}

// Rejects a word whose byte range runs backwards or past the text, whose pitch or speed is outside
// the ranges ChangeGPC enforces, or whose ms is negative. Phonemes and trailing punctuation with
// brackets or control bytes are also rejected, because rendering places them in or after phoneme
// input.
bool WordIsValid(const EspeakGpcWord& word, size_t textLength) {
  const bool range = 0 <= word.begin && word.begin <= word.end && static_cast<size_t>(word.end) <= textLength;
  const bool prosody = ESPEAK_PITCH_MIN <= word.pitch && word.pitch <= ESPEAK_PITCH_MAX &&
                       ESPEAK_SPEED_MIN <= word.speed && word.speed <= ESPEAK_SPEED_MAX;
  return range && prosody && word.ms >= 0 && espeak_gpc_phonemes_are_valid(word.phonemes) &&
         espeak_gpc_phonemes_are_valid(word.trailing);
}

// The content a payload describes; false when it is malformed.
bool ContentOf(const std::vector<uint8_t>& payload, EspeakGpcContent* content) {
  GpcReader in(payload);
  content->voice = in.Text(kMaxVoiceName);
  content->volume = in.I32();
  content->text = in.Text(ESPEAK_MAX_TEXT_BYTES);
  const uint32_t count = in.U32();
  // Every word takes at least its fixed fields: a larger count is a lie.
  if (count > payload.size() / (7 * sizeof(uint32_t))) in.Fail();
  for (uint32_t i = 0; in.Ok() && i < count; ++i) {
    EspeakGpcWord word;
    word.begin = in.I32();
    word.end = in.I32();
    word.phonemes = in.Text(ESPEAK_GPC_MAX_PHONEMES);
    word.trailing = in.Text(kMaxTrailing);
    word.ms = in.I32();
    word.pitch = in.I32();
    word.speed = in.I32();
    if (!WordIsValid(word, content->text.size())) in.Fail();
    content->words.push_back(std::move(word));
  }
  const bool volume = ESPEAK_VOLUME_MIN <= content->volume && content->volume <= ESPEAK_VOLUME_MAX;
  // The whole payload must have been consumed, the volume must be in range, and the voice must not
  // be empty.
  return in.AtEnd() && volume && !content->voice.empty();
}

}  // namespace

// The payload is built under the lock, and the file is written after the lock is released, so file
// I/O does not block rendering of the same object.
int espeak_gpc_write(void* pointer, const char* path, const char* language) {
  EspeakGpc* gpc = espeak_gpc_from(pointer);
  if (gpc == nullptr || path == nullptr) return ESPEAK_ERR_ARGUMENT;
  std::vector<uint8_t> payload;
  {
    std::lock_guard<std::mutex> hold(gpc->lock);
    payload = Payload(gpc->content);
  }
  const int written = gpc_file_write(path, gpc_file_identity(GPC_FILE_ENGINE_ESPEAK, language), payload);
  if (written == GPC_FILE_OK) return 0;
  module_log(NXAPI_LOG_ERROR, __FILE__, __LINE__, "GPC file %s %s", path, gpc_file_status_text(written));
  return ESPEAK_ERR_FILE;
}

EspeakGpc* espeak_gpc_load(const char* path, const char* language) {
  if (path == nullptr) return nullptr;
  std::vector<uint8_t> payload;
  // The identity ties the file to the espeak engine and to the language. A file with another
  // identity comes back with a non-OK status.
  int status = gpc_file_read(path, gpc_file_identity(GPC_FILE_ENGINE_ESPEAK, language), &payload);
  EspeakGpcContent content;
  if (status == GPC_FILE_OK && !ContentOf(payload, &content)) status = GPC_FILE_ERR_PAYLOAD;
  EspeakGpc* gpc = status == GPC_FILE_OK ? espeak_gpc_make(std::move(content)) : nullptr;
  // Every failure, whether of reading or of the payload, is logged with the path and returns null.
  if (status != GPC_FILE_OK) {
    module_log(NXAPI_LOG_ERROR, __FILE__, __LINE__, "GPC file %s %s", path, gpc_file_status_text(status));
  }
  return gpc;
}
