// The audio file writer module, loaded by path as the SDK loads it. Files it
// writes are read back with libsndfile (or, for raw IMA ADPCM, with a
// decoder of the test's own) so the checks do not trust the module's view of
// its own output.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../support/module_library.h"
#include "../support/temp_dir.h"
#include "lorvane_test_paths.h"
#include "modules/nxsave.h"
#include "nxsave_contract.h"

namespace {

// Entry points of the loaded module, each bound by its exported name in SetUp. The fixture
// value-initializes this struct, so every pointer starts null and TearDown can tell whether
// setMemory was bound.
struct NXSaveApi {
  NXSAVE_OPENFILE_FUNC openFile;
  NXSAVE_WRITEFILE_FUNC writeFile;
  NXSAVE_CLOSEFILE_FUNC closeFile;
  NXSAVE_TOBUFFER_FUNC toBuffer;
  NXSAVE_MIX_PCM16_FUNC mixPcm16;
  NXSAVE_MIX_PCM08_FUNC mixPcm08;
  NXSAVE_READ_AUDIOFILE_FUNC readAudioFile;
  NXSAVE_READ_AUDIOFILEEX_FUNC readAudioFileEx;
  NXSAVE_WAV2PCM_FUNC wav2Pcm;
  NXSAVE_PCM2WAV_FUNC pcm2Wav;
  NXSAVE_FREE_FUNC release;
  NXSAVE_GETVERSION_FUNC getVersion;
  NXSAVE_SETEXTERNALMEMORYFUNC_FUNC setMemory;
};

using Samples = std::vector<int16_t>;

// Builds a 16-bit sine of `count` samples, each rounded to nearest by std::lround. Amplitude 12000
// at 0.25 cycles per sample gives 0, 12000, 0, -12000. Callers keep the amplitude inside the int16
// range.
Samples Sine(int count, double amplitude, double cyclesPerSample) {
  Samples samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[static_cast<size_t>(i)] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * cyclesPerSample * i)));
  }
  return samples;
}

// Byte length of 16-bit samples, two bytes per sample, in the form the module's byte-count
// arguments take; 500 samples give 1000.
int Bytes(const Samples& samples) { return static_cast<int>(samples.size() * 2); }

// Reference decoders, written from the published G.711 and IMA algorithms.
int MuLawDecode(uint8_t code) {
  // The code byte is inverted first, then the low four bits, bits 4 to 6 and bit 7 give mantissa,
  // shift and sign. Code 0xFF inverts to 0, giving (0 + 0x84) << 0 minus 0x84, which is 0.
  const int value = static_cast<uint8_t>(~code);
  int magnitude = (((value & 0x0F) << 3) + 0x84) << ((value & 0x70) >> 4);
  return (value & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84;
}

int ALawDecode(uint8_t code) {
  // XOR with 0x55 comes before the split into mantissa, segment and sign. Code 0x55 becomes 0;
  // segment 0 adds 8, and a clear sign bit makes the result -8.
  const int value = code ^ 0x55;
  int magnitude = (value & 0x0F) << 4;
  const int segment = (value & 0x70) >> 4;
  if (segment == 0) {
    magnitude += 8;
  } else {
    magnitude = (magnitude + 0x108) << (segment - 1);
  }
  return (value & 0x80) != 0 ? magnitude : -magnitude;
}

// Offset binary: 128 decodes to 0, 255 to 32512 and 0 to -32768.
int U8Decode(uint8_t code) { return (code - 128) * 256; }

// Decodes 4-bit codes, low nibble of each byte first, from a predictor and step index that both
// start at 0. `bytes` must hold at least (samples + 1) / 2 entries, and a high nibble past
// `samples` is ignored.
Samples ImaDecode(const std::vector<uint8_t>& bytes, size_t samples) {
  static const int kSteps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
      25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
      88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
      307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
      1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
      3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
      12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int kAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  Samples out;
  int predictor = 0;
  int index = 0;
  for (size_t i = 0; i < samples; ++i) {
    const int code = (i % 2 == 0) ? (bytes[i / 2] & 0x0F) : (bytes[i / 2] >> 4);
    const int step = kSteps[index];
    // The difference is built from the step and its halves, selected by bits 2, 1 and 0. At index
    // 0 (step 7), code 4 gives 0 + 7 = 7, so the predictor moves to 7 and the index to 2.
    int difference = step >> 3;
    if ((code & 4) != 0) difference += step;
    if ((code & 2) != 0) difference += step >> 1;
    if ((code & 1) != 0) difference += step >> 2;
    predictor += (code & 8) != 0 ? -difference : difference;
    // Predictor and index are clamped, so the next step lookup stays inside the 89 entries and the
    // output fits int16.
    predictor = std::min(32767, std::max(-32768, predictor));
    index = std::min(88, std::max(0, index + kAdjust[code & 7]));
    out.push_back(static_cast<int16_t>(predictor));
  }
  return out;
}

// Largest quantization error a format may add to `sample`.
int Tolerance(int format, int sample) {
  // format % 5 folds the WAV formats 5 to 8 onto their raw encodings 0 to 3, so a WAV and its raw
  // form share one bound. PCM16 must match exactly; a mu-law sample of 12000 may be off by 12000 /
  // 16 + 32 = 782.
  switch (format % 5) {
    case 0:
      return 0;
    case 1:
    case 2:
      return std::abs(sample) / 16 + 32;
    case 3:
      return 128;
    default:
      return -1;  // IMA ADPCM is judged by its error energy instead
  }
}

// An ASSERT in this void helper ends only the helper, not the calling test. Format 4 must not be
// passed here, since its bound of -1 fails every sample. The difference is taken in int, so it
// cannot overflow int16.
void ExpectClose(int format, const Samples& expected, const Samples& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_LE(std::abs(expected[i] - actual[i]), Tolerance(format, expected[i]))
        << "format " << format << " sample " << i;
  }
}

// IMA ADPCM follows the signal after a short start-up.
void ExpectAdpcmClose(const Samples& expected, const Samples& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  double errorEnergy = 0.0;
  double signalEnergy = 0.0;
  // The sums start at sample 64. The check asks for error energy under one percent of signal
  // energy; with 64 samples or fewer, both sums stay 0 and the check fails.
  for (size_t i = 64; i < expected.size(); ++i) {
    const double error = expected[i] - actual[i];
    errorEnergy += error * error;
    signalEnergy += static_cast<double>(expected[i]) * expected[i];
  }
  EXPECT_LT(errorEnergy, signalEnergy * 0.01);
}

// Decodes `samples` entries of a raw `format`. Only IMA uses `count`; the other formats read one
// byte per sample, or two for PCM16, straight from `bytes`.
Samples DecodeBytes(int format, const uint8_t* bytes, size_t count, size_t samples) {
  if (format % 5 == 4) return ImaDecode(std::vector<uint8_t>(bytes, bytes + count), samples);
  Samples out;
  for (size_t i = 0; i < samples; ++i) {
    if (format % 5 == 0) {
      int16_t value;
      // memcpy reads the PCM16 value in host byte order without relying on the buffer's alignment.
      std::memcpy(&value, bytes + i * 2, 2);
      out.push_back(value);
    } else {
      const int decoded = format % 5 == 1 ? MuLawDecode(bytes[i])
                          : format % 5 == 2 ? ALawDecode(bytes[i])
                                            : U8Decode(bytes[i]);
      out.push_back(static_cast<int16_t>(decoded));
    }
  }
  return out;
}

// A file that cannot be opened gives an empty vector, since the failed stream yields no
// characters.
std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian 32-bit value. The top byte is widened first, so shifting it by 24 cannot
// overflow int; bytes 2C 00 00 00 give 44.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// The stream description libsndfile reported, plus the samples it produced as 16-bit values across
// all channels.
struct SoundRead {
  SF_INFO info;
  Samples samples;
};

// Raw files need their layout given; WAV files describe themselves.
SoundRead ReadWithSndfile(const std::string& path, int rawFormat, int rate) {
  // Value-initialization zeroes `info`, so a WAV is opened with format 0 and describes itself. A
  // raw file gets the format, one channel and the rate set here.
  SoundRead read{};
  if (rawFormat != 0) {
    read.info.format = rawFormat;
    read.info.channels = 1;
    read.info.samplerate = rate;
  }
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &read.info);
  // When the open fails the samples stay empty, so later size checks fail instead of reading a
  // null stream.
  if (sound == nullptr) return read;
  // The buffer is sized from the reported frame count, then shrunk to the count sf_read_short
  // actually returned.
  read.samples.resize(static_cast<size_t>(read.info.frames * read.info.channels));
  read.samples.resize(static_cast<size_t>(
      sf_read_short(sound, read.samples.data(), static_cast<sf_count_t>(read.samples.size()))));
  sf_close(sound);
  return read;
}

// Test-side allocation hooks that remember what they handed out.
std::set<void*> g_hookAllocated;
// Pointers passed to HookFree in call order, so a test can check which buffers were freed and in
// what order.
std::vector<void*> g_hookReleased;
// Only malloc records its result; calloc and realloc pass straight through, so their buffers never
// appear in g_hookAllocated.
void* HookMalloc(size_t size) {
  void* pointer = std::malloc(size);
  g_hookAllocated.insert(pointer);
  return pointer;
}
void* HookCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* HookRealloc(void* pointer, size_t size) { return std::realloc(pointer, size); }
// The release is logged even for a pointer the set never held; erasing such a pointer leaves the
// set unchanged.
void HookFree(void* pointer) {
  g_hookReleased.push_back(pointer);
  g_hookAllocated.erase(pointer);
  std::free(pointer);
}

// Each test loads the module afresh, binds its entry points and gets its own temporary folder.
// Files named through PathFor are removed afterwards.
class NXSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = lorvane::test::LoadModule(LORVANE_NXSAVE_LIB);
    // A fatal failure in SetUp skips the test body but TearDown still runs, so TearDown checks
    // each member before using it.
    ASSERT_NE(library_, nullptr);
    lorvane::test::BindEntry(library_, "NXSave_OpenFile", &api_.openFile);
    lorvane::test::BindEntry(library_, "NXSave_WriteFile", &api_.writeFile);
    lorvane::test::BindEntry(library_, "NXSave_CloseFile", &api_.closeFile);
    lorvane::test::BindEntry(library_, "NXSave_ToBuffer", &api_.toBuffer);
    lorvane::test::BindEntry(library_, "NXSave_Mix_Pcm16", &api_.mixPcm16);
    lorvane::test::BindEntry(library_, "NXSave_Mix_Pcm08", &api_.mixPcm08);
    lorvane::test::BindEntry(library_, "NXSave_READ_AudioFile", &api_.readAudioFile);
    lorvane::test::BindEntry(library_, "NXSave_READ_AudioFileEx", &api_.readAudioFileEx);
    lorvane::test::BindEntry(library_, "NXSave_Wav2PCM", &api_.wav2Pcm);
    lorvane::test::BindEntry(library_, "NXSave_PCM2Wav", &api_.pcm2Wav);
    lorvane::test::BindEntry(library_, "NXSave_Free", &api_.release);
    lorvane::test::BindEntry(library_, "NXSave_GetVersion", &api_.getVersion);
    lorvane::test::BindEntry(library_, "NXSave_SetExternalMemoryFunc", &api_.setMemory);
    ASSERT_NO_THROW(directory_ = lorvane::test::MakeTempFolder("nxsave_test_").string());
  }

  void TearDown() override {
    // The memory hooks are cleared before the library is closed, so a hook set by one test does
    // not stay in place past that test.
    if (api_.setMemory != nullptr) api_.setMemory(nullptr, nullptr, nullptr, nullptr);
    // Files are removed before the folder because removing a folder succeeds only when it is
    // empty.
    for (const std::string& path : created_) std::remove(path.c_str());
    if (!directory_.empty()) std::remove(directory_.c_str());
    if (library_ != nullptr) platform::CloseLibrary(library_);
  }

  // The path is recorded before anything creates it, so TearDown removes it even if the test stops
  // early. For a path never created, the ignored result of std::remove simply reports failure.
  std::string PathFor(const std::string& name) {
    created_.push_back(directory_ + "/" + name);
    return created_.back();
  }

  // Writes `samples` in pieces of `piece` samples; returns false on any failure.
  bool WriteFile(const std::string& path, int format, const char* rate, const Samples& samples,
                 size_t piece, void* fileInfo = nullptr) {
    // A null handle means the open was refused, and nothing is written.
    void* file = api_.openFile(path.c_str(), format, rate);
    if (file == nullptr) return false;
    bool ok = true;
    // The last piece may be short: 1000 samples in pieces of 333 go as 333, 333, 333 and 1.
    for (size_t at = 0; at < samples.size(); at += piece) {
      const int bytes = static_cast<int>(std::min(piece, samples.size() - at) * 2);
      // After the first write that does not return its full byte count, the && stops any further
      // writes.
      ok = ok && api_.writeFile(file, samples.data() + at, bytes, fileInfo) == bytes;
    }
    // The handle is closed even after a failed write. Success needs both a zero result from close
    // and every write accepted.
    return api_.closeFile(file) == 0 && ok;
  }

  // Encodes `samples` with one toBuffer call and returns a copy, releasing the module's buffer.
  // `fileInfo` and `sequence` pass straight through.
  std::vector<uint8_t> ToBuffer(const Samples& samples, int format, void* fileInfo,
                                int sequence) {
    char* out = nullptr;
    const int length = api_.toBuffer(samples.data(), Bytes(samples), format, &out, fileInfo,
                                     sequence);
    EXPECT_GE(length, 0);
    std::vector<uint8_t> bytes;
    // Output is copied only for a positive length; release is called in every case.
    if (length > 0) bytes.assign(out, out + length);
    api_.release(out);
    return bytes;
  }

  // Wraps `bytes` of payload as a WAV image and returns a copy. An empty vector means the call
  // failed or gave no bytes.
  std::vector<uint8_t> Pcm2Wav(const void* payload, int bytes, int format, const char* rate) {
    char* out = nullptr;
    const int length = api_.pcm2Wav(payload, &out, bytes, format, rate);
    std::vector<uint8_t> image;
    if (length > 0) image.assign(out, out + length);
    api_.release(out);
    return image;
  }

  void* library_ = nullptr;
  NXSaveApi api_{};
  std::string directory_;
  std::vector<std::string> created_;
};

// One format under test: its module code, what libsndfile should report, and the byte size of two
// samples. Using two samples keeps IMA's half byte per sample a whole number.
struct FileCase {
  int format;
  int sndfileFormat;  // what libsndfile must report (or be told, for raw)
  size_t bytesPerTwoSamples;
};

// Formats 0 to 4 are headerless and 5 to 8 are WAV. IMA (4) carries sndfile format 0 because the
// test checks it with its own decoder.
const FileCase kFileCases[] = {
    {0, SF_FORMAT_RAW | SF_FORMAT_PCM_16, 4},  {1, SF_FORMAT_RAW | SF_FORMAT_ULAW, 2},
    {2, SF_FORMAT_RAW | SF_FORMAT_ALAW, 2},    {3, SF_FORMAT_RAW | SF_FORMAT_PCM_U8, 2},
    {4, 0, 1},                                 {5, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4},
    {6, SF_FORMAT_WAV | SF_FORMAT_ULAW, 2},    {7, SF_FORMAT_WAV | SF_FORMAT_ALAW, 2},
    {8, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2},
};

TEST_F(NXSaveTest, EveryFormatWritesAFileThatReadsBack) {
  // 440 / 16000 cycles per sample is a 440 Hz tone at the 16 kHz rate the files are written at.
  const Samples input = Sine(1000, 12000.0, 440.0 / 16000.0);
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.format);
    const std::string path = PathFor("format" + std::to_string(c.format));
    ASSERT_TRUE(WriteFile(path, c.format, "16k", input, 333));
    if (c.format == 4) {
      const std::vector<uint8_t> bytes = ReadWhole(path);
      // 1000 samples at four bits each make 500 bytes, with no header.
      ASSERT_EQ(bytes.size(), input.size() / 2);
      ExpectAdpcmClose(input, ImaDecode(bytes, input.size()));
      continue;
    }
    const bool wav = c.format >= 5;
    const SoundRead read = ReadWithSndfile(path, wav ? 0 : c.sndfileFormat, 16000);
    EXPECT_EQ(read.info.format, c.sndfileFormat);
    EXPECT_EQ(read.info.samplerate, 16000);
    EXPECT_EQ(read.info.channels, 1);
    ExpectClose(c.format, input, read.samples);
    if (!wav) {
      // The headerless size is the pair count times the bytes per pair: 500 x 4 = 2000 for PCM16
      // and 500 x 2 = 1000 for the 8-bit codes.
      EXPECT_EQ(ReadWhole(path).size(), input.size() / 2 * c.bytesPerTwoSamples);
    }
  }
}

TEST_F(NXSaveTest, WavHeaderSizesHoldAfterManySmallWrites) {
  // 3001 samples make the mu-law and unsigned 8-bit payloads odd.
  const Samples input = Sine(3001, 9000.0, 0.01);
  struct Case {
    int format;
    size_t piece;
    size_t headerSize;
    size_t dataBytes;
  };
  // An odd mu-law payload needs the RIFF pad byte; a 1-sample piece is the
  // smallest write there is.
  const Case cases[] = {{5, 3, 44, 6002}, {6, 1, 58, 3001}, {8, 7, 44, 3001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string path = PathFor("small" + std::to_string(c.format) + ".wav");
    ASSERT_TRUE(WriteFile(path, c.format, "8k", input, c.piece));
    const std::vector<uint8_t> bytes = ReadWhole(path);
    // Worked sizes: format 5 holds 6002 bytes after a 44-byte header, 6046 in all. Format 6 pads
    // 3001 to 3002 after 58, giving 3060. Format 8 pads to 3002 after 44, giving 3046.
    const size_t padded = c.dataBytes + (c.dataBytes & 1);
    ASSERT_EQ(bytes.size(), c.headerSize + padded);
    // The RIFF size counts everything after the first 8 bytes, pad byte included.
    EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
    // The data chunk comes last, so its tag and unpadded size sit in the 8 bytes just before the
    // payload.
    EXPECT_EQ(0, std::memcmp(&bytes[c.headerSize - 8], "data", 4));
    EXPECT_EQ(U32At(bytes, c.headerSize - 4), c.dataBytes);
    if (c.headerSize == 58) {
      EXPECT_EQ(U32At(bytes, 46), input.size());  // fact: sample count
    }
    // libsndfile must find exactly the input's samples, so the pad byte is not read as audio.
    EXPECT_EQ(ReadWithSndfile(path, 0, 0).samples.size(), input.size());
  }
}

TEST_F(NXSaveTest, AdpcmFileWithOddPiecesMatchesOneShotEncoding) {
  const Samples input = Sine(9, 5000.0, 0.05);
  const std::string path = PathFor("odd.ima");
  // Pieces of three leave an odd sample after each write. Matching the one-shot ToBuffer bytes
  // shows the file has no header and the encoder carries its state and the waiting sample across
  // writes.
  ASSERT_TRUE(WriteFile(path, 4, "16k", input, 3));
  // Nine samples: four whole bytes and the last code padded at close.
  EXPECT_EQ(ReadWhole(path), ToBuffer(input, 4, nullptr, 0));
  EXPECT_EQ(ReadWhole(path).size(), 5u);
}

TEST_F(NXSaveTest, RateTextsSetTheHeaderRate) {
  const struct {
    const char* text;
    uint32_t rate;
  } cases[] = {{"8k", 8000},   {"08k", 8000},  {"11k", 11025}, {"16K", 16000}, {"22k", 22050},
               {"44k", 44100}, {"48k", 48000}, {"p16", 16000}, {"D22", 22050}, {"m08", 8000},
               {"e44", 44100}, {"22050", 22050}, {"4000", 4000}, {"192000", 192000}};
  // One zero sample gives a 44-byte header plus 2 data bytes, 46 in all; the rate is read from
  // offset 24.
  const int16_t sample = 0;
  for (const auto& c : cases) {
    const std::vector<uint8_t> image = Pcm2Wav(&sample, 2, 5, c.text);
    ASSERT_EQ(image.size(), 46u) << c.text;
    EXPECT_EQ(U32At(image, 24), c.rate) << c.text;
  }
}

TEST_F(NXSaveTest, BadOpenArgumentsAreRefused) {
  const std::string good = PathFor("never.wav");
  // 3999 and 192001 sit just outside 4000 and 192000, which the previous test accepts.
  const char* badRates[] = {nullptr, "", "12k", "16000Hz", "p17", "p1", "100", "3999",
                            "192001", "k", "pp16", "1600000"};
  for (const char* rate : badRates) {
    EXPECT_EQ(api_.openFile(good.c_str(), 5, rate), nullptr) << (rate ? rate : "(null)");
    char* out = nullptr;
    const int16_t sample = 0;
    EXPECT_EQ(api_.pcm2Wav(&sample, &out, 2, 5, rate), NXSAVE_ERROR_RATE);
    EXPECT_EQ(out, nullptr);
  }
  // Only codes 0 to 8 are formats; -1, 9 and 100 are refused even with a good rate.
  for (int format : {-1, 9, 100}) EXPECT_EQ(api_.openFile(good.c_str(), format, "16k"), nullptr);
  EXPECT_EQ(api_.openFile((directory_ + "/missing/dir/out.wav").c_str(), 5, "16k"), nullptr);
  EXPECT_EQ(api_.openFile(nullptr, 5, "16k"), nullptr);
  EXPECT_EQ(api_.openFile("", 5, "16k"), nullptr);
  EXPECT_FALSE(std::ifstream(good).good());  // nothing was created
}

TEST_F(NXSaveTest, BadWritesAreRefusedAndLeaveTheFileIntact) {
  const std::string path = PathFor("intact.wav");
  void* file = api_.openFile(path.c_str(), 5, "16k");
  ASSERT_NE(file, nullptr);
  const Samples input = {1, 2, 3, 4};
  // Byte counts must be even and non-negative. A refused write returns the error code and adds
  // nothing to the file.
  EXPECT_EQ(api_.writeFile(file, input.data(), 8, nullptr), 8);
  EXPECT_EQ(api_.writeFile(file, input.data(), 3, nullptr), NXSAVE_ERROR_ARGUMENT);
  EXPECT_EQ(api_.writeFile(file, input.data(), -2, nullptr), NXSAVE_ERROR_ARGUMENT);
  EXPECT_EQ(api_.writeFile(file, nullptr, 2, nullptr), NXSAVE_ERROR_ARGUMENT);
  EXPECT_EQ(api_.writeFile(nullptr, input.data(), 8, nullptr), NXSAVE_ERROR_ARGUMENT);
  // A zero-byte write is accepted and returns 0.
  EXPECT_EQ(api_.writeFile(file, input.data(), 0, nullptr), 0);
  EXPECT_EQ(api_.closeFile(file), 0);
  EXPECT_EQ(api_.closeFile(nullptr), NXSAVE_ERROR_ARGUMENT);
  // The file holds exactly the four samples of the one accepted write.
  EXPECT_EQ(ReadWithSndfile(path, 0, 0).samples, input);
}

TEST_F(NXSaveTest, FileInformationCountsFollowTheFile) {
  // One spare byte lets the area start at an odd address. The fields are read back with memcpy, so
  // the test never reads through a misaligned struct pointer.
  std::vector<uint8_t> area(NXSAVE_FILE_INFO_AREA_SIZE + 1, 0);
  void* unaligned = area.data() + 1;  // the area may sit anywhere in a record
  // Each round writes 100 samples, 200 input bytes, as mu-law in pieces of 30. That gives 100
  // output bytes, and the 22k text is recorded as 22050.
  const Samples input = Sine(100, 3000.0, 0.02);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(WriteFile(PathFor("info" + std::to_string(round)), 6, "22k", input, 30, unaligned));
    NXSAVE_FILE_INFO info;
    std::memcpy(&info, unaligned, sizeof(info));
    // The second file restarts the counts rather than adding to the first.
    EXPECT_EQ(info.nInputBytes, 200);
    EXPECT_EQ(info.nOutputBytes, 100);
    EXPECT_EQ(info.nFormat, 6);
    EXPECT_EQ(info.nSampleRate, 22050);
    EXPECT_NE(info.nFileId, 0u);
  }
}

TEST_F(NXSaveTest, ToBufferEncodesEachRawFormat) {
  const Samples input = Sine(500, 20000.0, 0.013);
  // 500 samples give 1000 bytes as PCM16, 500 as each 8-bit code and 250 as IMA.
  const size_t expectedBytes[] = {1000, 500, 500, 500, 250};
  for (int format = 0; format <= 4; ++format) {
    SCOPED_TRACE(format);
    const std::vector<uint8_t> bytes = ToBuffer(input, format, nullptr, 0);
    ASSERT_EQ(bytes.size(), expectedBytes[format]);
    const Samples decoded = DecodeBytes(format, bytes.data(), bytes.size(), input.size());
    if (format == 4) {
      ExpectAdpcmClose(input, decoded);
    } else {
      ExpectClose(format, input, decoded);
    }
  }
}

TEST_F(NXSaveTest, ToBufferRefusesBadArgumentsWithoutTouchingTheOutput) {
  const Samples input = {100, 200};
  char sentinel = 0;
  char* out = &sentinel;
  // WAV formats 5 and 8 are refused along with out-of-range codes, because toBuffer gives raw
  // encodings only.
  for (int format : {-1, 5, 8, 9}) {
    EXPECT_EQ(api_.toBuffer(input.data(), 4, format, &out, nullptr, 0), NXSAVE_ERROR_FORMAT);
  }
  // Odd byte counts, a null input or output pointer, and a negative sequence are each refused.
  EXPECT_EQ(api_.toBuffer(input.data(), 3, 1, &out, nullptr, 0), NXSAVE_ERROR_ARGUMENT);
  EXPECT_EQ(api_.toBuffer(nullptr, 4, 1, &out, nullptr, 0), NXSAVE_ERROR_ARGUMENT);
  EXPECT_EQ(api_.toBuffer(input.data(), 4, 1, nullptr, nullptr, 0), NXSAVE_ERROR_ARGUMENT);
  EXPECT_EQ(api_.toBuffer(input.data(), 4, 1, &out, nullptr, -1), NXSAVE_ERROR_ARGUMENT);
  // No refused call wrote through `out`.
  EXPECT_EQ(out, &sentinel);
}

TEST_F(NXSaveTest, AdpcmStateCarriesAcrossToBufferCalls) {
  const Samples input = Sine(172, 15000.0, 0.021);
  const std::vector<uint8_t> whole = ToBuffer(input, 4, nullptr, 0);
  // The 0xEE fill shows that sequence 0 resets the area instead of relying on zeroed memory.
  std::vector<uint8_t> area(NXSAVE_FILE_INFO_AREA_SIZE, 0xEE);  // stale content
  std::vector<uint8_t> pieced;
  size_t at = 0;
  int sequence = 0;
  // Odd pieces leave a sample waiting for its byte partner.
  for (size_t piece : {7u, 64u, 1u, 100u}) {
    // Pieces of 7, 64, 1 and 100 add up to the 172 input samples, and each piece takes the next
    // sequence number, 0 to 3.
    const Samples part(input.begin() + static_cast<long>(at),
                       input.begin() + static_cast<long>(at + piece));
    const std::vector<uint8_t> bytes = ToBuffer(part, 4, area.data(), sequence++);
    pieced.insert(pieced.end(), bytes.begin(), bytes.end());
    at += piece;
  }
  // Pieced output equal to the one-shot bytes shows the encoder state, any waiting sample
  // included, carries across calls through the area.
  EXPECT_EQ(pieced, whole);
  NXSAVE_FILE_INFO info;
  std::memcpy(&info, area.data(), sizeof(info));
  EXPECT_EQ(info.nInputBytes, Bytes(input));
  EXPECT_EQ(info.nOutputBytes, static_cast<int64_t>(whole.size()));
  // The counts cover all four pieces, and the area keeps the last sequence number given.
  EXPECT_EQ(info.nLastSequence, 3);
  // Sequence 0 starts over: the same first piece encodes as it did at first.
  const Samples first(input.begin(), input.begin() + 64);
  EXPECT_EQ(ToBuffer(first, 4, area.data(), 0), ToBuffer(first, 4, nullptr, 0));
}

TEST_F(NXSaveTest, Pcm2WavAndWav2PcmRoundTrip) {
  const Samples input = Sine(801, 10000.0, 0.03);
  const std::vector<uint8_t> wav = Pcm2Wav(input.data(), Bytes(input), 5, "11k");
  // 801 samples are 1602 payload bytes after a 44-byte header, and 11k is written as 11025.
  // Because 1602 is even, there is no pad byte.
  ASSERT_EQ(wav.size(), 44u + 1602u);
  EXPECT_EQ(U32At(wav, 24), 11025u);
  char* pcm = nullptr;
  // wav2Pcm returns 16-bit PCM whose byte count is the return value; here it must give back the
  // input bit for bit.
  ASSERT_EQ(api_.wav2Pcm(wav.data(), static_cast<int>(wav.size()), &pcm), Bytes(input));
  EXPECT_EQ(0, std::memcmp(pcm, input.data(), input.size() * 2));
  api_.release(pcm);

  // The SDK wraps audio it has already encoded: formats 6 to 8 take the
  // payload in their own encoding.
  const int formats[][2] = {{1, 6}, {2, 7}, {3, 8}};
  for (const auto& pair : formats) {
    SCOPED_TRACE(pair[1]);
    // Each raw code 1 to 3 is encoded first, then wrapped as its WAV format. wav2Pcm decodes it
    // back to 16-bit, so the result is held to the raw format's tolerance.
    const std::vector<uint8_t> encoded = ToBuffer(input, pair[0], nullptr, 0);
    const std::vector<uint8_t> image =
        Pcm2Wav(encoded.data(), static_cast<int>(encoded.size()), pair[1], "p16");
    ASSERT_FALSE(image.empty());
    char* back = nullptr;
    const int length = api_.wav2Pcm(image.data(), static_cast<int>(image.size()), &back);
    ASSERT_EQ(length, Bytes(input));
    Samples decoded(input.size());
    std::memcpy(decoded.data(), back, static_cast<size_t>(length));
    api_.release(back);
    ExpectClose(pair[0], input, decoded);
  }
}

TEST_F(NXSaveTest, Pcm2WavAndWav2PcmRefuseBadInput) {
  const Samples input = {1, 2};
  char* out = nullptr;
  // Only WAV formats are accepted: raw 0 and 4 and the out-of-range 9 are refused.
  for (int format : {0, 4, 9}) {
    EXPECT_EQ(api_.pcm2Wav(input.data(), &out, 4, format, "16k"), NXSAVE_ERROR_FORMAT);
  }
  EXPECT_EQ(api_.pcm2Wav(input.data(), &out, 3, 5, "16k"), NXSAVE_ERROR_ARGUMENT);
  EXPECT_EQ(api_.pcm2Wav(input.data(), nullptr, 4, 5, "16k"), NXSAVE_ERROR_ARGUMENT);
  const char garbage[64] = "not a sound file at all";
  // A buffer that is not a WAV image gives some negative code; a zero length is refused as a bad
  // argument.
  EXPECT_LT(api_.wav2Pcm(garbage, sizeof(garbage), &out), 0);
  EXPECT_EQ(api_.wav2Pcm(garbage, 0, &out), NXSAVE_ERROR_ARGUMENT);
  // No refused call set `out`.
  EXPECT_EQ(out, nullptr);
}

// Adds a stereo WAV written by libsndfile and a helper that copies and frees the audio the module
// returns.
class NXSaveReadTest : public NXSaveTest {
 protected:
  // Left channel 4i, right 2i: the mono mix-down is the ramp 3i.
  std::string WriteStereoRamp(int frames) {
    // Left values reach 4 x 4409 = 17636, still within int16.
    const std::string path = PathFor("stereo.wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(sound, nullptr);
    Samples interleaved;
    for (int i = 0; i < frames; ++i) {
      interleaved.push_back(static_cast<int16_t>(4 * i));
      interleaved.push_back(static_cast<int16_t>(2 * i));
    }
    sf_writef_short(sound, interleaved.data(), frames);
    sf_close(sound);
    return path;
  }

  // Copies bytes / 2 samples and releases `audio` in every case, even when the call failed and
  // `bytes` is not positive.
  Samples Take(char* audio, int bytes) {
    Samples samples(static_cast<size_t>(bytes / 2));
    if (bytes > 0) std::memcpy(samples.data(), audio, static_cast<size_t>(bytes));
    api_.release(audio);
    return samples;
  }
};

TEST_F(NXSaveReadTest, StereoFileReadsAsMonoAtItsOwnRate) {
  const std::string path = WriteStereoRamp(4410);
  char* audio = nullptr;
  const int bytes = api_.readAudioFile(path.c_str(), &audio);
  // 4410 stereo frames become 4410 mono samples, which is 8820 bytes.
  ASSERT_EQ(bytes, 8820);
  const Samples mono = Take(audio, bytes);
  // Each mono sample is the mean of 4i and 2i, which is 3i.
  for (int i = 0; i < 4410; ++i) ASSERT_EQ(mono[static_cast<size_t>(i)], 3 * i) << i;

  // A rate of 0 gets the file's own rate, written back through the pointer, with no resampling.
  int rate = 0;
  ASSERT_EQ(api_.readAudioFileEx(path.c_str(), &audio, &rate), 8820);
  EXPECT_EQ(rate, 44100);
  api_.release(audio);
}

TEST_F(NXSaveReadTest, ReadExResamplesByLinearInterpolation) {
  const std::string path = WriteStereoRamp(4410);
  char* audio = nullptr;
  int rate = 22050;
  const int bytes = api_.readAudioFileEx(path.c_str(), &audio, &rate);
  // 22050 is half of 44100, so 4410 samples become 2205 and output k falls on input 2k, whose
  // value is 3 x 2k = 6k.
  ASSERT_EQ(bytes, 2205 * 2);
  EXPECT_EQ(rate, 22050);
  const Samples half = Take(audio, bytes);
  for (int k = 0; k < 2205; ++k) ASSERT_EQ(half[static_cast<size_t>(k)], 6 * k) << k;

  // Up-sampling lands between input samples: 3i at i = k * 44100 / 48000.
  rate = 48000;
  // 4410 x 48000 / 44100 = 4800 output samples. At k = 480 the input position is 441, so the
  // expected value is 1323.
  const int upBytes = api_.readAudioFileEx(path.c_str(), &audio, &rate);
  ASSERT_EQ(upBytes, 4800 * 2);
  const Samples up = Take(audio, upBytes);
  for (int k = 0; k < 4799; ++k) {
    // A tolerance of 0.5 allows the interpolated value to be rounded either way.
    ASSERT_NEAR(up[static_cast<size_t>(k)], 3.0 * k * 44100.0 / 48000.0, 0.5) << k;
  }
}

TEST_F(NXSaveReadTest, UnreadableFilesAndBadRatesAreRefused) {
  char* audio = nullptr;
  const std::string missing = directory_ + "/missing.wav";
  // A missing file and a text file with a .wav name both give a negative result.
  EXPECT_LT(api_.readAudioFile(missing.c_str(), &audio), 0);
  const std::string text = PathFor("text.wav");
  std::ofstream(text) << "plain text, not audio";
  EXPECT_LT(api_.readAudioFile(text.c_str(), &audio), 0);
  const std::string path = WriteStereoRamp(10);
  int rate = 100;
  // A rate of 100 is refused and left as it was passed; a null rate pointer is refused too.
  EXPECT_EQ(api_.readAudioFileEx(path.c_str(), &audio, &rate), NXSAVE_ERROR_RATE);
  EXPECT_EQ(rate, 100);
  EXPECT_EQ(api_.readAudioFileEx(path.c_str(), &audio, nullptr), NXSAVE_ERROR_ARGUMENT);
  // `audio` stays null through every refused read.
  EXPECT_EQ(audio, nullptr);
}

TEST_F(NXSaveTest, MixPcm16SaturatesAndScales) {
  const struct {
    int16_t destination;
    int16_t source;
    int level;
    int16_t expected;
  } cases[] = {{30000, 10000, 100, 32767},  {-30000, -10000, 100, -32768},
               {100, 1000, 50, 600},        {100, -1000, 50, -400},
               {-5, 32767, 0, -5},          {32767, -32768, 100, -1},
               {1000, 1000, 200, 3000},     {0, 3, 50, 2}};
  // Each case is destination + source x level / 100, saturated to int16. 100 + 1000 x 50 / 100 =
  // 600, 30000 + 10000 clips to 32767, level 200 doubles 1000 to 2000, and 0 + 3 x 50 / 100 = 1.5
  // comes out as 2.
  for (const auto& c : cases) {
    int16_t destination = c.destination;
    // Mixing one sample into one returns the count mixed, which is 1.
    EXPECT_EQ(api_.mixPcm16(&destination, &c.source, 1, 1, c.level), 1);
    EXPECT_EQ(destination, c.expected) << c.destination << " + " << c.source << " @" << c.level;
  }
}

TEST_F(NXSaveTest, MixMixesTheShorterCountOnly) {
  int16_t destination[4] = {1, 1, 1, 77};
  const int16_t source[5] = {10, 10, 10, 10, 10};
  // Only min(3, 5) = 3 samples are mixed, so destination[3] keeps 77.
  EXPECT_EQ(api_.mixPcm16(destination, source, 3, 5, 100), 3);
  EXPECT_EQ(destination[2], 11);
  EXPECT_EQ(destination[3], 77);
  // min(4, 2) = 2, so destination[2] keeps the 11 from the first call.
  EXPECT_EQ(api_.mixPcm16(destination, source, 4, 2, 100), 2);
  EXPECT_EQ(destination[2], 11);
  EXPECT_EQ(api_.mixPcm16(destination, source, 3, 3, -1), NXSAVE_ERROR_ARGUMENT);
  EXPECT_EQ(api_.mixPcm16(nullptr, source, 3, 3, 100), NXSAVE_ERROR_ARGUMENT);
  // destination[0] = 1 + 10 + 10 = 21, showing the two refused calls changed nothing.
  EXPECT_EQ(destination[0], 21);
}

TEST_F(NXSaveTest, MixPcm08WorksAroundTheMidpoint) {
  const struct {
    uint8_t destination;
    uint8_t source;
    int level;
    uint8_t expected;
  } cases[] = {{200, 200, 100, 255}, {10, 10, 100, 0}, {128, 228, 50, 178}, {140, 28, 100, 40},
               {99, 255, 0, 99}};
  // 8-bit samples mix as offsets from 128. 128 + (200 - 128) + (200 - 128) = 272 clips to 255, 140
  // + (28 - 128) = 40, and 128 + (228 - 128) x 50 / 100 = 178.
  for (const auto& c : cases) {
    uint8_t destination = c.destination;
    EXPECT_EQ(api_.mixPcm08(&destination, &c.source, 1, 1, c.level), 1);
    EXPECT_EQ(destination, c.expected) << int(c.destination) << " + " << int(c.source);
  }
}

TEST_F(NXSaveTest, ReturnedBuffersComeFromTheMemoryHooks) {
  g_hookAllocated.clear();
  g_hookReleased.clear();
  // All four hooks are installed; TearDown removes them after the test.
  api_.setMemory(HookMalloc, HookCalloc, HookRealloc, HookFree);
  const Samples input = Sine(64, 1000.0, 0.1);
  char* encoded = nullptr;
  // 64 samples give 64 mu-law bytes.
  ASSERT_EQ(api_.toBuffer(input.data(), Bytes(input), 1, &encoded, nullptr, 0), 64);
  char* wav = nullptr;
  ASSERT_GT(api_.pcm2Wav(input.data(), &wav, Bytes(input), 5, "16k"), 0);
  char* pcm = nullptr;
  // The image from pcm2Wav is 44 header bytes plus 128 bytes of PCM16, which is its full length.
  ASSERT_GT(api_.wav2Pcm(wav, 44 + Bytes(input), &pcm), 0);
  for (char* buffer : {encoded, wav, pcm}) {
    // Each returned buffer must come from HookMalloc, since calloc and realloc results are not
    // recorded.
    EXPECT_EQ(g_hookAllocated.count(buffer), 1u);
    api_.release(buffer);
  }
  // Release must hand each buffer to HookFree, in the order the buffers were released.
  EXPECT_EQ(g_hookReleased, (std::vector<void*>{encoded, wav, pcm}));
  EXPECT_TRUE(g_hookAllocated.empty());
}

TEST_F(NXSaveTest, VersionFillsTheWholeBuffer) {
  char out[100];
  // The 'x' fill shows which bytes getVersion writes. After the text, every byte up to 100 must be
  // zero, so the call fills a buffer of at least 100 bytes.
  std::memset(out, 'x', sizeof(out));
  ASSERT_EQ(api_.getVersion(out), 0);
  // The text must start with the fixed prefix and carry more after it.
  EXPECT_EQ(std::strncmp(out, "1.0.0.0, ", 9), 0);
  const size_t length = std::strlen(out);
  EXPECT_GT(length, 9u);
  for (size_t i = length; i < sizeof(out); ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(NXSaveTest, HandlesWorkFromSeveralThreadsAtOnce) {
  const Samples input = Sine(4000, 8000.0, 0.007);
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) paths.push_back(PathFor("thread" + std::to_string(i) + ".wav"));
  // The results are ints rather than vector<bool>, so each thread writes its own element without
  // sharing storage.
  std::vector<int> results(paths.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < paths.size(); ++i) {
    // Each thread has its own handle and path and only reads `input`. Pieces of 17 send the 4000
    // samples as 235 full writes and a last write of 5.
    threads.emplace_back([&, i] { results[i] = WriteFile(paths[i], 5, "16k", input, 17) ? 1 : 0; });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(results[i], 1);
    // Every file must hold the input exactly, so no thread's writes reached another thread's file.
    EXPECT_EQ(ReadWithSndfile(paths[i], 0, 0).samples, input);
  }
}

}  // namespace
