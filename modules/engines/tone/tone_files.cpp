/*
 * Writes a whole text to files, either as a mono 16-bit PCM WAV or as a lipsync log. The WAV
 * writer first writes a zeroed 44-byte header. It then runs the generator's frame protocol,
 * appending every frame and counting its bytes. Finally it seeks back and writes the real header,
 * which happens only if every frame was written. The lipsync writer resolves the requested prosody
 * against the voice's stored settings, builds a plan, and prints one line per plan entry: its
 * sample span, word range and phoneme codes.
 */
#include "tone_files.h"

#include <cstdio>
#include <cstring>

#include "engine/nx_engine.h"
#include "tone_engine.h"

namespace {

// The size of the frame buffer: 48000 / 10 * 2 = 9600 bytes, which is 4800 two-byte samples.
constexpr int32_t kMaxFrameBytes = 48000 / 10 * 2;

void PutLittle(unsigned char* at, uint32_t value, int bytes) {
  // Little-endian order: byte i is value >> 8*i. PutLittle(at, 0x12345678, 4) stores 78 56 34 12.
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The 44-byte header of a PCM WAV file of dataBytes bytes.
void WaveHeader(unsigned char* header, int32_t rate, uint32_t dataBytes) {
  std::memcpy(header, "RIFF", 4);
  // The RIFF size is 36 + dataBytes, the file length less the 8 bytes of "RIFF" and the size
  // itself; 9600 data bytes give 9636.
  PutLittle(header + 4, 36 + dataBytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLittle(header + 16, 16, 4);
  PutLittle(header + 20, 1, 2);  // PCM
  PutLittle(header + 22, 1, 2);  // mono
  PutLittle(header + 24, static_cast<uint32_t>(rate), 4);
  // The byte rate is rate*2 and the block align is 2, for one 16-bit channel; at 22050 Hz the byte
  // rate is 44100.
  PutLittle(header + 28, static_cast<uint32_t>(rate) * 2, 4);
  PutLittle(header + 32, 2, 2);
  PutLittle(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLittle(header + 40, dataBytes, 4);
}

// Runs the frame protocol over text into file (after room for the header).
int WriteFrames(const ToneVoiceView* voice, const char* text, const ToneProsody* requested, FILE* file,
                uint32_t* dataBytes) {
  // stream carries the generator's state across the loop. It is abandoned once, after the loop, on
  // every path out of it.
  ToneStream stream{};
  unsigned char frame[kMaxFrameBytes];
  int size = 0;
  ToneFrameCall call{text, frame, &size, NX_FRAME_STATE_FIRST, nullptr, nullptr, *requested};
  int result = NX_FRAME_MORE;
  while (result == NX_FRAME_MORE) {
    result = tone_generator_frame(&stream, voice, &call);
    // A negative result stops the loop before anything is written. A short fwrite also makes
    // result negative and ends the loop. The bytes counted then do not matter, because the real
    // header is not written on error.
    if (result < 0) break;
    if (std::fwrite(frame, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) result = TONE_ERR_FILE;
    *dataBytes += static_cast<uint32_t>(size);
    // Only the first call carries NX_FRAME_STATE_FIRST; every later call asks for the next frame.
    call.state = NX_FRAME_STATE_NEXT;
  }
  tone_generator_abandon(&stream);
  // Any non-negative end result is reported as 1.
  return result < 0 ? result : 1;
}

void WriteCodes(FILE* file, const PHONEME_ITEM* items, int16_t count, int codes) {
  for (int16_t i = 0; i < count; ++i) {
    // Numeric codes are separated by commas, while SAMPA characters are written back to back.
    if (i > 0 && codes != TONE_SAMPA_CHARACTERS) std::fputc(',', file);
    if (codes == TONE_LIPSYNC_PHONEMES) std::fprintf(file, "%d", items[i].nPhoneme);
    if (codes == TONE_SAMPA_DECIMAL) std::fprintf(file, "%d", items[i].nSampa);
    if (codes == TONE_SAMPA_CHARACTERS) {
      const int16_t sampa = items[i].nSampa;
      // A code outside printable ASCII, 0x20 to 0x7E, is written as '?'.
      std::fputc(sampa >= 0x20 && sampa < 0x7F ? sampa : '?', file);
    }
  }
}

void WriteLipsyncLines(const TonePlan& plan, FILE* file, int codes) {
  PHONEME_ITEM items[NXAPI_MAX_PHONEMES_PER_WORD];
  int64_t sample = 0;
  // sample runs on across entries, so each line starts where the previous one ended. Entries of
  // 100 and 250 samples give spans 0 100 and 100 350.
  for (int32_t i = 0; i < plan.entryCount; ++i) {
    const ToneEntry& entry = plan.entries[i];
    std::fprintf(file, "%lld %lld %d %d ", static_cast<long long>(sample),
                 static_cast<long long>(sample + entry.totalSamples), entry.wordStart, entry.wordEnd);
    // items is filled for this entry by tone_sync_phonemes, and the count it returns bounds what
    // WriteCodes prints.
    WriteCodes(file, items, tone_sync_phonemes(&plan, &entry, items), codes);
    std::fputc('\n', file);
    sample += entry.totalSamples;
  }
}

}  // namespace

int tone_files_write_wave(const ToneVoiceView* voice, const char* text, const ToneProsody* requested,
                          const char* path) {
  if (text == nullptr || path == nullptr) return TONE_ERR_ARGUMENT;
  if (!voice->loaded) return TONE_ERR_NOT_LOADED;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return TONE_ERR_FILE;
  unsigned char header[44] = {};
  uint32_t dataBytes = 0;
  // The zeroed header reserves the first 44 bytes, so the frames start at the data offset.
  bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  const int result = written ? WriteFrames(voice, text, requested, file, &dataBytes) : TONE_ERR_FILE;
  WaveHeader(header, voice->rate, dataBytes);
  // The real header is written only when result is 1. After a successful fopen, the file is closed
  // on every path.
  written = result == 1 && std::fseek(file, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, sizeof header, file) == sizeof header;
  const bool closed = std::fclose(file) == 0;
  // A frame error or a failed first write is returned in preference to a close error.
  if (result != 1) return result;
  return written && closed ? 1 : TONE_ERR_FILE;
}

int tone_files_write_lipsync(const ToneVoiceView* voice, const char* text, const ToneProsody* requested,
                             const char* path, int codes) {
  // The arguments and codes are checked before the voice, so a bad request gives TONE_ERR_ARGUMENT
  // even when no voice is loaded.
  if (text == nullptr || path == nullptr || !tone_prosody_is_valid_request(requested)) return TONE_ERR_ARGUMENT;
  if (codes != TONE_LIPSYNC_PHONEMES && codes != TONE_SAMPA_DECIMAL && codes != TONE_SAMPA_CHARACTERS) {
    return TONE_ERR_ARGUMENT;
  }
  if (!voice->loaded) return TONE_ERR_NOT_LOADED;
  // The prosody is resolved against the voice's stored prosody, while the comma, first and last
  // pauses come straight from the stored settings.
  const ToneProsody prosody = tone_prosody_resolve(requested, &voice->settings.prosody);
  const TonePlanSetup setup{voice->rate, prosody, voice->settings.commaPause, voice->settings.firstPause,
                            voice->settings.lastPause};
  const size_t length = std::strlen(text);
  if (length > TONE_MAX_TEXT_BYTES) return TONE_ERR_TOO_LONG;
  TonePlan plan;
  const int built = tone_plan_build(text, static_cast<int32_t>(length), &setup, &plan);
  // A failed build returns its code at once, before any file is opened, and tone_plan_release is
  // not called.
  if (built != 0) return built;
  FILE* file = std::fopen(path, "wb");
  // If fopen fails, nothing is written, and the plan is still released before TONE_ERR_FILE is
  // returned.
  if (file != nullptr) WriteLipsyncLines(plan, file, codes);
  // ferror is read before fclose, because the stream may not be used after it is closed.
  const bool written = file != nullptr && std::ferror(file) == 0;
  const bool closed = file != nullptr && std::fclose(file) == 0;
  tone_plan_release(&plan);
  return written && closed ? 1 : TONE_ERR_FILE;
}
