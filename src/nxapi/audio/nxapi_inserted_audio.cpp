// Background mixing, prompt database lookup, audio file reading and the
// volume scaling of inserted pieces.

#include "audio/nxapi_inserted_audio.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/nxapi_log.h"
#include "base/nxapi_memory.h"
#include "handle/voice_info.h"
#include "linking/nxapi_dll.h"
#include "nxapi/nxapi.h"
#include "platform/paths.h"

namespace {

constexpr int kFullVolume = 100;
constexpr int kVolumeAttribute = 2;

// ---- Background mixing ----

bool MixerReady() {
  return g_NXAPIDll.nxsave.bLinked != 0 && g_NXAPIDll.nxsave.mix_Pcm16 != nullptr;
}

// Adds `bytes` of background at `source` into `destination`; the module
// counts in samples.
void MixInto(char* destination, const char* source, int bytes) {
  const int samples = bytes / 2;
  if (samples <= 0) return;
  g_NXAPIDll.nxsave.mix_Pcm16(reinterpret_cast<int16_t*>(destination),
                              reinterpret_cast<const int16_t*>(source), samples, samples,
                              kFullVolume);
}

// Mixes `len` bytes from background offset `position` on, wrapping as
// often as the piece is long; returns where the next piece continues.
int MixWrapping(char* pcm, int len, const char* background, int length, int position) {
  const int left = length - position;
  if (left >= len) {
    MixInto(pcm, background + position, len);
    return position + len;
  }
  MixInto(pcm, background + position, left);
  int done = left;
  while (len - done > length) {
    MixInto(pcm + done, background, length);
    done += length;
  }
  MixInto(pcm + done, background, len - done);
  return len - done;
}

// ---- Prompt database ----

// Reads `width` bytes as an unsigned little-endian number.
bool ReadLittleEndian(std::FILE* file, int width, uint64_t* value) {
  unsigned char bytes[8];
  if (std::fread(bytes, 1, static_cast<std::size_t>(width), file) !=
      static_cast<std::size_t>(width)) {
    return false;
  }
  uint64_t result = 0;
  for (int i = width - 1; i >= 0; --i) result = (result << 8) | bytes[i];
  *value = result;
  return true;
}

// A database file and the bytes not yet read; every length in a record is
// checked against that count before it is used, so a damaged file ends the
// search instead of driving a huge read or seek.
struct PromptReader {
  std::FILE* file;
  uint64_t remaining;
};

bool ReadField(PromptReader* reader, int width, uint64_t* value) {
  if (reader->remaining < static_cast<uint64_t>(width)) return false;
  if (!ReadLittleEndian(reader->file, width, value)) return false;
  reader->remaining -= static_cast<uint64_t>(width);
  return true;
}

bool Skip(PromptReader* reader, uint64_t bytes) {
  if (bytes > reader->remaining) return false;
  if (std::fseek(reader->file, static_cast<long>(bytes), SEEK_CUR) != 0) return false;
  reader->remaining -= bytes;
  return true;
}

// Consumes the name of a record; *matches tells whether it equals `name`.
bool ReadName(PromptReader* reader, uint64_t nameLength, const char* name, bool* matches) {
  *matches = false;
  if (nameLength > reader->remaining) return false;
  const std::size_t keyLength = name != nullptr ? std::strlen(name) : 0;
  if (keyLength == 0 || nameLength != keyLength) return Skip(reader, nameLength);
  char stored[256];
  std::size_t compared = 0;
  bool equal = true;
  while (compared < keyLength) {
    const std::size_t chunk = keyLength - compared < sizeof stored ? keyLength - compared
                                                                    : sizeof stored;
    if (std::fread(stored, 1, chunk, reader->file) != chunk) return false;
    equal = equal && std::memcmp(stored, name + compared, chunk) == 0;
    compared += chunk;
  }
  reader->remaining -= nameLength;
  *matches = equal;
  return true;
}

// Copies the data of the matched record; its length was checked already.
int CopyData(PromptReader* reader, uint64_t dataLength, char** audio) {
  if (dataLength == 0) return 0;
  if (dataLength > INT_MAX) return 0;
  char* copy = static_cast<char*>(nx_malloc(static_cast<std::size_t>(dataLength)));
  if (copy == nullptr) {
    NXLOG_E("memory alloc error");
    return NXAPI_MEMORY_ALLOC_ERROR;
  }
  if (std::fread(copy, 1, static_cast<std::size_t>(dataLength), reader->file) != dataLength) {
    nx_free(copy);
    return 0;
  }
  *audio = copy;
  return static_cast<int>(dataLength);
}

int SearchRecords(PromptReader* reader, long number, const char* name, char** audio) {
  const bool byNumber = number > 0;
  uint64_t id = 0;
  uint64_t nameLength = 0;
  uint64_t dataLength = 0;
  while (ReadField(reader, 4, &id) && ReadField(reader, 8, &nameLength)) {
    bool nameMatches = false;
    if (!ReadName(reader, nameLength, byNumber ? nullptr : name, &nameMatches)) return 0;
    if (!ReadField(reader, 8, &dataLength) || dataLength > reader->remaining) return 0;
    const bool idMatches = byNumber && static_cast<int32_t>(static_cast<uint32_t>(id)) == number;
    if (idMatches || nameMatches) return CopyData(reader, dataLength, audio);
    if (!Skip(reader, dataLength)) return 0;
  }
  return 0;
}

bool FileSize(std::FILE* file, uint64_t* size) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  *size = static_cast<uint64_t>(end);
  return true;
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// ---- Audio files ----

bool ReaderReady() {
  return g_NXAPIDll.nxsave.bLinked != 0 && g_NXAPIDll.nxsave.read_AudioFile != nullptr;
}

void FreeModuleAudio(char* audio) {
  if (audio != nullptr && g_NXAPIDll.nxsave.free != nullptr) g_NXAPIDll.nxsave.free(audio);
}

// Reads through the module; *audio is the module's buffer. 0 on any
// failure, with nothing left to release.
int ReadModuleAudio(const char* path, char** audio) {
  *audio = nullptr;
  if (!ReaderReady()) {
    NXLOG_W("nxsave lib is not linked");
    return 0;
  }
  char* read = nullptr;
  const int length = g_NXAPIDll.nxsave.read_AudioFile(path, &read);
  if (length <= 0 || read == nullptr) {
    FreeModuleAudio(read);
    return 0;
  }
  *audio = read;
  return length;
}

// A file handed to the request for one use goes once it has been read; a
// caller's own file is left alone.
void DiscardIfOwned(const char* path, int owned) {
  if (owned != 0 && std::remove(path) != 0) NXLOG_W("Can't delete file %s", path);
}

bool HasName(const char* path) { return path != nullptr && path[0] != '\0'; }

}  // namespace

int MergeAudio(VOICE_INFO* voice, char* pcm, int len, int frameSize, int want, int* position,
               int flag) {
  if (voice == nullptr || position == nullptr) return len;
  const int length = voice->nBackgroundSize & ~1;  // whole samples only
  if (*position < 0 || *position > length) *position = 0;
  NXLOG_D("%s : %d, %d, %d, %d, %d, %d, %d", "MergeAudio", len, frameSize, want, *position, flag,
          voice->nBackgroundSize, length - *position);
  if (pcm == nullptr || len < 2 || length <= 0 || voice->pBackground == nullptr) return len;
  if (!MixerReady()) return len;
  *position = MixWrapping(pcm, len & ~1, voice->pBackground, length, *position);
  return len;
}

int nxapi_prompt_db_path(const ENGINE_INFO* engine, const char* lang, const char* speaker,
                         const char* type, const char* version, char* out, int outSize) {
  if (out == nullptr || outSize <= 0) return -1;
  int written = 0;
  if (engine != nullptr && HasName(engine->pszDataPath)) {
    const char* root = engine->pszDataPath;
    const std::size_t rootLength = std::strlen(root);
    // A root that already ends with a separator does not get a second one.
    const bool separated = root[rootLength - 1] == platform::kPathSeparator;
    const char separator[2] = {separated ? '\0' : platform::kPathSeparator, '\0'};
    written = std::snprintf(out, static_cast<std::size_t>(outSize), "%s%sqwd%cqwadb.qwd", root,
                            separator, platform::kPathSeparator);
  } else {
    written = std::snprintf(out, static_cast<std::size_t>(outSize), "%s_%s_%s_%s.qwd",
                            OrEmpty(lang), OrEmpty(speaker), OrEmpty(type), OrEmpty(version));
  }
  return written >= 0 && written < outSize ? 0 : -1;
}

int nxapi_prompt_db_find(const char* path, long number, const char* name, char** audio) {
  if (path == nullptr || audio == nullptr) return NXAPI_INVALID_PARAM_ERROR;
  if (number <= 0 && !HasName(name)) return 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    NXLOG_D("prompt database not found : %s", path);
    return 0;
  }
  PromptReader reader{file, 0};
  const int result = FileSize(file, &reader.remaining) ? SearchRecords(&reader, number, name, audio)
                                                        : 0;
  std::fclose(file);
  return result;
}

int nxapi_fetch_prompt(int kind, const char* text, const char* speaker, const char* type,
                       const char* lang, const char* version, char** audio) {
  if (kind != NXAPI_ITEM_PROMPT_NUMBER && kind != NXAPI_ITEM_PROMPT_NAME) {
    return NXAPI_INVALID_PARAM_ERROR;
  }
  // The engine is found by its identity; the lookup's fourth key is the
  // ISO code, which an item does not carry, so the version is not a key.
  ENGINE_INFO* engine =
      HasName(speaker) ? NXAPI_GetEngineEx3(speaker, type, lang, nullptr, nullptr) : nullptr;
  char path[1024];
  if (nxapi_prompt_db_path(engine, lang, speaker, type, version, path, sizeof path) != 0) {
    NXLOG_E("Invalid param");
    return NXAPI_INVALID_PARAM_ERROR;
  }
  const bool byNumber = kind == NXAPI_ITEM_PROMPT_NUMBER;
  const long number = byNumber && HasName(text) ? std::atol(text) : 0;
  return nxapi_prompt_db_find(path, number, byNumber ? nullptr : text, audio);
}

int nxapi_fetch_audio_file(const char* path, int owned, char** audio) {
  if (audio == nullptr) return NXAPI_INVALID_PARAM_ERROR;
  if (!HasName(path)) {
    NXLOG_E("Error! No audio file");
    return 0;
  }
  char* moduleAudio = nullptr;
  const int length = ReadModuleAudio(path, &moduleAudio);
  NXLOG_D("Audio File : (%d), %s", length, path);
  DiscardIfOwned(path, owned);
  if (length <= 0) return 0;
  // The piece goes on through the SDK's allocator (resampling may resize
  // it), so it leaves the module's buffer here.
  char* copy = static_cast<char*>(nx_malloc(static_cast<std::size_t>(length)));
  if (copy != nullptr) std::memcpy(copy, moduleAudio, static_cast<std::size_t>(length));
  FreeModuleAudio(moduleAudio);
  if (copy == nullptr) {
    NXLOG_E("memory alloc error");
    return NXAPI_MEMORY_ALLOC_ERROR;
  }
  *audio = copy;
  return length;
}

int nxapi_fetch_background(VOICE_INFO* voice, const char* path, int level, int owned) {
  if (voice == nullptr) return NXAPI_INVALID_PARAM_ERROR;
  if (!HasName(path)) {
    NXLOG_E("Error! No audio file");
    return 0;
  }
  char* background = nullptr;
  const int length = ReadModuleAudio(path, &background);
  NXLOG_D("Audio File : (%d), %s", length, path);
  DiscardIfOwned(path, owned);
  if (length <= 0) return 0;
  nxapi_release_background(voice);
  voice->pBackground = background;
  voice->nBackgroundSize = length;
  voice->nBackgroundPos = 0;
  voice->nBackgroundLevel = level;
  return length;
}

void nxapi_release_background(VOICE_INFO* voice) {
  if (voice == nullptr) return;
  FreeModuleAudio(voice->pBackground);
  voice->pBackground = nullptr;
  voice->nBackgroundSize = 0;
  voice->nBackgroundPos = 0;
  voice->nBackgroundLevel = 0;
}

int nxapi_inserted_volume(ENGINE_INFO* engine, int volume) {
  if (volume != -1) return volume;
  int engineVolume = kFullVolume;
  if (engine == nullptr || NXAPI_GetEngineAttr(engine, kVolumeAttribute, &engineVolume) != 0) {
    return kFullVolume;
  }
  return engineVolume;
}

void nxapi_scale_volume(char* pcm, int len, int volume) {
  if (pcm == nullptr || volume == kFullVolume) return;
  for (int offset = 0; offset + 1 < len; offset += 2) {
    int16_t sample = 0;
    std::memcpy(&sample, pcm + offset, sizeof sample);
    int64_t scaled = volume < 1 ? 0 : static_cast<int64_t>(sample) * volume / kFullVolume;
    if (scaled > INT16_MAX) scaled = INT16_MAX;
    if (scaled < INT16_MIN) scaled = INT16_MIN;
    sample = static_cast<int16_t>(scaled);
    std::memcpy(pcm + offset, &sample, sizeof sample);
  }
}
