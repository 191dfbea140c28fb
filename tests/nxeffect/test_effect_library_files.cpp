// Raw and WAV file processing: good files in and out, malformed headers
// refused, and no output file left behind by a job that fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "effect_files_fixture.h"

namespace nxeffect::test {
namespace {

// Raw input goes out byte for byte with preset 0 in all four encodings, so the file path adds no
// header and drops, repeats and reorders nothing.
TEST_F(EffectFiles, RawFileInEveryEncodingComesOutUnchangedWithPresetZero) {
  const std::string pcm = BytesOf(TestSignal(4000));  // five pieces of 1600 bytes
  std::string codes;
  // 3000 bytes that step through the byte values by 7, with each 0x7F turned into 0; the same
  // codes serve as the A-law, mu-law and 8-bit input.
  for (int i = 0; i < 3000; ++i) codes += static_cast<char>((i * 7) % 256 == 0x7F ? 0 : (i * 7) % 256);
  struct Case {
    int32_t encoding;
    std::string content;
  };
  for (const Case& c : {Case{VEAPI_ENCODING_PCM16, pcm}, Case{VEAPI_ENCODING_ALAW, codes},
                        Case{VEAPI_ENCODING_MULAW, codes}, Case{VEAPI_ENCODING_PCM8, codes}}) {
    SCOPED_TRACE(c.encoding);
    ASSERT_EQ(VEAPI_FILE(In(c.content).string().c_str(), Out().string().c_str(), 0, 8000.0f, c.encoding), 0)
        << "errno " << errno;
    // A successful job also leaves errno at 0.
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(ReadFile(Out()), c.content);
  }
}

// The pieces of a file go through one handle in order, so its effect runs
// on as if the file were one buffer.
TEST_F(EffectFiles, RawFilePiecesShareOneHandlesState) {
  const std::vector<int16_t> signal = TestSignal(4000);
  // Preset 3 at 16000 Hz, so the output differs from the input and depends on the state carried
  // between pieces.
  ASSERT_EQ(VEAPI_FILE(In(BytesOf(signal)).string().c_str(), Out().string().c_str(), 3, 16000.0f, 0), 0)
      << "errno " << errno;

  // Holds the library initialized so the reference handle can open while it is used.
  LibraryUser user;
  ScopedHandle handle(3, 16000.0f, 0);
  std::string expected;
  // 800 samples are 1600 bytes, the piece size the file job is expected to read in; 4000 samples
  // split into exactly five pieces, so the last piece never runs past the signal.
  for (std::size_t start = 0; start < signal.size(); start += 800) {
    const std::vector<int16_t> piece(signal.begin() + start, signal.begin() + start + 800);
    expected += BytesOf(handle.Process(piece));
  }
  EXPECT_EQ(ReadFile(Out()), expected);
}

TEST_F(EffectFiles, FailedJobsReportTheirCauseAndLeaveNoOutput) {
  const std::string pcm = BytesOf(TestSignal(2000));
  struct Case {
    const char* what;
    std::string input;  // empty: no input file
    int32_t preset;
    float rate;
    int32_t encoding;
    int error;
  };
  // The last case is 1600 samples (3200 bytes, two whole pieces) plus one stray byte, so the final
  // piece is a single byte.
  const Case cases[] = {
      {"missing input", "", 0, 8000.0f, 0, ENOENT},
      {"preset 14", pcm, 14, 8000.0f, 0, 22},
      {"encoding 5", pcm, 0, 8000.0f, 5, 22},
      {"rate 0", pcm, 0, 0.0f, 0, 22},
      {"last piece holds no whole sample", BytesOf(TestSignal(1600)) + "x", 0, 8000.0f, 0, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The missing-input case names in.bin without writing it, so a file left by an earlier case
    // must be removed first.
    std::filesystem::remove(folder_.path() / "in.bin");
    const std::filesystem::path input = c.input.empty() ? folder_.path() / "in.bin" : In(c.input);
    // Cleared so the errno checked below can only come from this call.
    errno = 0;
    EXPECT_EQ(VEAPI_FILE(input.string().c_str(), Out().string().c_str(), c.preset, c.rate, c.encoding), -1);
    EXPECT_EQ(errno, c.error);
    EXPECT_FALSE(std::filesystem::exists(Out()));
  }
  // A null input path fails with the same errno as the bad parameters above.
  EXPECT_EQ(VEAPI_FILE(nullptr, Out().string().c_str(), 0, 8000.0f, 0), -1);
  EXPECT_EQ(errno, 22);
}

TEST_F(EffectFiles, OutputOverItsOwnInputIsRefusedAndTheInputKept) {
  const std::string pcm = BytesOf(TestSignal(2000));
  const std::filesystem::path input = In(pcm);
  // Raw and WAV jobs that name one file as both input and output are both refused.
  EXPECT_EQ(VEAPI_FILE(input.string().c_str(), input.string().c_str(), 0, 8000.0f, 0), -1);
  EXPECT_EQ(errno, 22);
  WavFile wav;
  wav.data = pcm;
  const std::filesystem::path wavInput = folder_.Write("in.wav", wav.Build());
  EXPECT_EQ(VEAPI_WAVEFILE(wavInput.string().c_str(), wavInput.string().c_str(), 0), -1);
  EXPECT_EQ(errno, 22);
  // Neither refused job may have truncated or rewritten its input.
  EXPECT_EQ(ReadFile(input), pcm);
  EXPECT_EQ(ReadFile(wavInput), wav.Build());
}

TEST_F(EffectFiles, WavFilesOfBothWidthsAreReadAndWrittenBack) {
  std::string eightBit;
  for (int i = 0; i < 2500; ++i) eightBit += static_cast<char>(i % 256);
  struct Case {
    const char* what;
    WavFile wav;
    std::size_t headerSize;
  };
  // Header sizes: 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header give 44;
  // an 18-byte format chunk adds 2 (46); a 12-byte fact chunk adds 12 (56).
  Case cases[] = {
      {"16-bit", WavFile{.data = BytesOf(TestSignal(3000))}, 44},
      {"8-bit", WavFile{.bitsPerSample = 8, .samplingRate = 8000, .data = eightBit}, 44},
      {"18-byte format chunk", WavFile{.formatSize = 18, .data = BytesOf(TestSignal(900))}, 46},
      {"fact chunk", WavFile{.fact = true, .data = BytesOf(TestSignal(900))}, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = c.wav.Build();
    ASSERT_EQ(VEAPI_WAVEFILE(folder_.Write("in.wav", input).string().c_str(), Out().string().c_str(), 0), 0)
        << "errno " << errno;
    const std::string output = ReadFile(Out());
    // Preset 0 keeps the sample count, so the output is the header plus exactly as many data bytes
    // as went in.
    ASSERT_EQ(output.size(), c.headerSize + c.wav.data.size());
    EXPECT_EQ(output.substr(c.headerSize), c.wav.data);

    // Every header field as read, the sizes as written.
    std::string expected = input.substr(0, c.headerSize);
    // The RIFF size counts everything after its own 8 bytes of tag and size; in the 16-bit case
    // 3000 samples are 6000 bytes, the file 6044 and the field 6036.
    const uint32_t riffSize = static_cast<uint32_t>(output.size() - 8);
    std::memcpy(expected.data() + 4, &riffSize, 4);
    // With an 18-byte format chunk, the two extra bytes at 36 and 37 are written as zero.
    if (c.wav.formatSize == 18) expected.replace(36, 2, 2, '\0');
    // The fact chunk's tag is at 36 and its size at 40; its 4-byte value at 44 is written as zero.
    if (c.wav.fact) expected.replace(44, 4, 4, '\0');
    EXPECT_EQ(output.substr(0, c.headerSize), expected);
    // The data size field is the last 4 bytes of the header.
    EXPECT_EQ(U32At(output, c.headerSize - 4), c.wav.data.size());
  }
}

TEST_F(EffectFiles, MalformedWavHeadersAreRefusedWithNoOutput) {
  // 1000 samples give 2000 data bytes behind a 44-byte header; the cuts at 10, 30 and 42 end
  // inside the RIFF header, the format chunk and the data size field.
  const std::string good = WavFile{.data = BytesOf(TestSignal(1000))}.Build();
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"cut in the RIFF header", good.substr(0, 10)},
      {"cut in the format chunk", good.substr(0, 30)},
      {"cut before the data size", good.substr(0, 42)},
      {"format chunk of 15 bytes", WavFile{.formatSize = 15}.Build()},
      {"odd format chunk", WavFile{.formatSize = 17}.Build()},
      {"format chunk above 64 KiB", WavFile{.formatSize = 70000}.Build()},
      {"extra format bytes missing", good.substr(0, 16) + std::string("\x14\0\0\0", 4) + good.substr(20, 16)},
      {"data size beyond the file", WavFile{.dataSizeExcess = 2, .data = std::string(100, 'a')}.Build()},
      {"12 bits per sample", WavFile{.bitsPerSample = 12, .data = std::string(100, 'a')}.Build()},
      {"24 bits per sample", WavFile{.bitsPerSample = 24, .data = std::string(102, 'a')}.Build()},
      {"fact chunk of 8 bytes", WavFile{.fact = true, .factSize = 8, .data = std::string(100, 'a')}.Build()},
      {"sampling rate 0", WavFile{.samplingRate = 0, .data = std::string(100, 'a')}.Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    EXPECT_EQ(VEAPI_WAVEFILE(folder_.Write("in.wav", c.file).string().c_str(), Out().string().c_str(), 0), -1);
    EXPECT_EQ(errno, 22);
    EXPECT_FALSE(std::filesystem::exists(Out()));
  }
}

}  // namespace
}  // namespace nxeffect::test
