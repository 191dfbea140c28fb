// The file form of GPC objects (see tone_gpc.h): the shared envelope around
// the object's rate, prosody, text and plan.
#include <vector>

#include "gpc_file.h"
#include "module_log.h"
#include "tone_engine.h"
#include "tone_gpc.h"
#include "tone_prosody.h"

namespace {

// Number of int32 values per entry in the payload, in the order Payload writes them.
constexpr int kEntryFields = 7;
// The only rates a loaded object may carry.
constexpr int32_t kRates[] = {8000, 11025, 16000, 22050, 44100, 48000};

bool IsRate(int32_t rate) {
  for (const int32_t known : kRates) {
    if (rate == known) return true;
  }
  return false;
}

// An entry that a plan of a text of textLength bytes can hold.
bool EntryIsValid(const ToneEntry& entry, int32_t textLength) {
  // Offsets must lie within the text in order, and the tone cannot last longer than the entry.
  const bool kind = entry.kind == TONE_ENTRY_WORD || entry.kind == TONE_ENTRY_PAUSE;
  const bool word = 0 <= entry.wordStart && entry.wordStart <= entry.wordEnd && entry.wordEnd <= textLength;
  const bool sentence =
      0 <= entry.sentenceStart && entry.sentenceStart <= entry.sentenceEnd && entry.sentenceEnd <= textLength;
  const bool samples = 0 <= entry.toneSamples && entry.toneSamples <= entry.totalSamples;
  return kind && word && sentence && samples;
}

// Rate, the four prosody values, the text, the entry count, then each entry's fields.
std::vector<uint8_t> Payload(const ToneGpcContent& content) {
  GpcWriter out;
  out.I32(content.rate);
  for (const int32_t value :
       {content.prosody.pitch, content.prosody.speed, content.prosody.volume, content.prosody.pause}) {
    out.I32(value);
  }
  out.Text(std::string(content.text, static_cast<size_t>(content.textLength)));
  out.I32(content.entryCount);
  for (int32_t i = 0; i < content.entryCount; ++i) {
    const ToneEntry& entry = content.entries[i];
    for (const int32_t value : {entry.kind, entry.wordStart, entry.wordEnd, entry.sentenceStart, entry.sentenceEnd,
                                entry.toneSamples, entry.totalSamples}) {
      out.I32(value);
    }
  }
  return std::move(out.Data());
}

// The object a payload describes, or null (malformed, or memory).
ToneGpc* ObjectOf(const std::vector<uint8_t>& payload) {
  GpcReader in(payload);
  ToneGpcContent content{};
  content.rate = in.I32();
  // Each argument reads one value in order; brace initialisation keeps pitch, speed, volume, pause
  // in sequence.
  content.prosody = ToneProsody{in.I32(), in.I32(), in.I32(), in.I32()};
  const std::string text = in.Text(TONE_MAX_TEXT_BYTES);
  content.text = text.c_str();
  content.textLength = static_cast<int32_t>(text.size());
  content.entryCount = in.I32();
  // Each entry takes its fields' bytes: a count beyond what is left is a lie.
  const size_t entryBytes = sizeof(int32_t) * kEntryFields;
  // For example, a 1000-byte payload with 28-byte entries allows at most 35.
  if (content.entryCount < 0 || static_cast<size_t>(content.entryCount) > payload.size() / entryBytes) in.Fail();
  // A failed read leaves no entries to read.
  std::vector<ToneEntry> entries(in.Ok() ? static_cast<size_t>(content.entryCount) : 0);
  int64_t total = 0;
  for (ToneEntry& entry : entries) {
    entry = ToneEntry{in.I32(), in.I32(), in.I32(), in.I32(), in.I32(), in.I32(), in.I32()};
    // Summed in 64 bits and checked against INT32_MAX.
    total += entry.totalSamples;
    if (!EntryIsValid(entry, content.textLength)) in.Fail();
  }
  // Every value must be a real one, not the -1 for "the stored value", because an object keeps
  // resolved prosody.
  const bool prosody = tone_prosody_is_valid_request(&content.prosody) && content.prosody.pitch != -1 &&
                       content.prosody.speed != -1 && content.prosody.volume != -1 && content.prosody.pause != -1;
  // Trailing bytes make the payload malformed.
  if (!in.AtEnd() || !IsRate(content.rate) || !prosody || total > INT32_MAX) return nullptr;
  // entries and text stay alive until tone_gpc_make has copied them.
  content.entries = entries.data();
  return tone_gpc_make(content);
}

}  // namespace

int tone_gpc_write(void* pointer, const char* path, const char* language) {
  const ToneGpc* gpc = tone_gpc_from(pointer);
  if (gpc == nullptr || path == nullptr) return TONE_ERR_ARGUMENT;
  const int written =
      gpc_file_write(path, gpc_file_identity(GPC_FILE_ENGINE_TONE, language), Payload(tone_gpc_content(gpc)));
  if (written == GPC_FILE_OK) return 0;
  module_log(NXAPI_LOG_ERROR, __FILE__, __LINE__, "GPC file %s %s", path, gpc_file_status_text(written));
  return TONE_ERR_FILE;
}

ToneGpc* tone_gpc_load(const char* path, const char* language) {
  if (path == nullptr) return nullptr;
  std::vector<uint8_t> payload;
  int status = gpc_file_read(path, gpc_file_identity(GPC_FILE_ENGINE_TONE, language), &payload);
  ToneGpc* gpc = status == GPC_FILE_OK ? ObjectOf(payload) : nullptr;
  // A file read without error whose payload ObjectOf refuses (or whose object could not be
  // allocated) is logged as GPC_FILE_ERR_PAYLOAD.
  if (status == GPC_FILE_OK && gpc == nullptr) status = GPC_FILE_ERR_PAYLOAD;
  if (gpc == nullptr)
    module_log(NXAPI_LOG_ERROR, __FILE__, __LINE__, "GPC file %s %s", path, gpc_file_status_text(status));
  return gpc;
}
