// The file form of GPC objects (see tone_gpc.h).
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "tone_engine.h"
#include "tone_gpc.h"

namespace {

constexpr char kFileHeader[] = "TONEGPC 1\n";

struct GpcFields {
  int count1, count2, pitch, speed, volume, pause, dictIdx, textType, configIdx, textLength;
};

bool ReadFields(FILE* file, GpcFields* fields) {
  char header[sizeof kFileHeader] = {};
  if (std::fread(header, 1, sizeof kFileHeader - 1, file) != sizeof kFileHeader - 1) return false;
  if (std::strcmp(header, kFileHeader) != 0) return false;
  const int read = std::fscanf(file, "%d %d %d %d %d %d %d %d %d %d", &fields->count1, &fields->count2,
                               &fields->pitch, &fields->speed, &fields->volume, &fields->pause,
                               &fields->dictIdx, &fields->textType, &fields->configIdx, &fields->textLength);
  return read == 10 && std::fgetc(file) == '\n';
}

bool FieldsAreValid(const GpcFields& fields) {
  const ToneProsody prosody{fields.pitch, fields.speed, fields.volume, fields.pause};
  return fields.count1 >= 0 && fields.count2 >= 0 && fields.count2 <= TONE_MAX_TEXT_BYTES &&
         fields.textLength >= 0 && fields.textLength <= fields.count2 && tone_prosody_is_valid_request(&prosody);
}

}  // namespace

int tone_gpc_write(void* pointer, const char* path) {
  const ToneGpc* gpc = tone_gpc_from(pointer);
  if (gpc == nullptr || path == nullptr) return TONE_ERR_ARGUMENT;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return TONE_ERR_FILE;
  const int header = std::fprintf(file, "%s%d %d %d %d %d %d %d %d %d %d\n", kFileHeader, gpc->count1, gpc->count2,
                                  gpc->prosody.pitch, gpc->prosody.speed, gpc->prosody.volume, gpc->prosody.pause,
                                  gpc->dictIdx, gpc->textType, gpc->configIdx, gpc->textLength);
  const size_t length = static_cast<size_t>(gpc->textLength);
  const bool written = header > 0 && std::fwrite(tone_gpc_text(gpc), 1, length, file) == length;
  return std::fclose(file) == 0 && written ? 0 : TONE_ERR_FILE;
}

ToneGpc* tone_gpc_load(const char* path) {
  if (path == nullptr) return nullptr;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  GpcFields fields{};
  ToneGpc* gpc = nullptr;
  if (ReadFields(file, &fields) && FieldsAreValid(fields)) gpc = tone_gpc_allocate(fields.count1, fields.count2, nullptr);
  char* text = gpc != nullptr ? const_cast<char*>(tone_gpc_text(gpc)) : nullptr;
  const size_t length = static_cast<size_t>(fields.textLength);
  const bool complete = text != nullptr && std::fread(text, 1, length, file) == length && std::fgetc(file) == EOF;
  std::fclose(file);
  if (!complete) {
    if (gpc != nullptr) tone_gpc_free(gpc);
    return nullptr;
  }
  text[length] = '\0';
  const ToneProsody prosody{fields.pitch, fields.speed, fields.volume, fields.pause};
  tone_gpc_fill(gpc, text, &prosody, fields.dictIdx, fields.textType, fields.configIdx);
  return gpc;
}
