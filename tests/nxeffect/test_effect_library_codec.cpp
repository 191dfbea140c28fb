// The encodings: the G.711 laws against values of their standard tables,
// the adaptive code worked by hand, 8-bit PCM, and each encoding through a
// handle that changes nothing (preset 0).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effect_adpcm.h"
#include "effect_codec.h"
#include "effect_g711.h"
#include "test_effect_library_support.h"

namespace nxeffect::test {
namespace {

TEST(G711, ExpansionMatchesTheStandardTables) {
  struct Case {
    uint8_t code;
    int16_t aLaw;
    int16_t muLaw;
  };
  const Case cases[] = {
      {0x00, -5504, -32124}, {0x2A, -32256, -5372}, {0x55, -8, -716}, {0x7F, -848, 0},
      {0x80, 5504, 32124},   {0xAA, 32256, 5372},   {0xD5, 8, 716},   {0xFF, 848, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(ALawExpand(c.code), c.aLaw);
    EXPECT_EQ(MuLawExpand(c.code), c.muLaw);
  }
}

TEST(G711, CompressionRoundTripsEveryCodeAndSaturates) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(ALawCompress(ALawExpand(static_cast<uint8_t>(code))), code);
    // Mu-law has two zeros; the negative one comes back as the positive one.
    EXPECT_EQ(MuLawCompress(MuLawExpand(static_cast<uint8_t>(code))), code == 0x7F ? 0xFF : code);
  }
  EXPECT_EQ(ALawCompress(0), 0xD5);
  EXPECT_EQ(MuLawCompress(0), 0xFF);
  EXPECT_EQ(ALawCompress(INT16_MAX), 0xAA);
  EXPECT_EQ(ALawCompress(INT16_MIN), 0x2A);
  EXPECT_EQ(MuLawCompress(INT16_MAX), 0x80);
  EXPECT_EQ(MuLawCompress(INT16_MIN), 0x00);

  // The tables a handle keeps agree with the functions for every sample.
  static CompressTable aLaw;
  static CompressTable muLaw;
  BuildALawTable(aLaw);
  BuildMuLawTable(muLaw);
  for (int sample = INT16_MIN; sample <= INT16_MAX; sample += 7) {
    const auto value = static_cast<int16_t>(sample);
    ASSERT_EQ(aLaw[static_cast<uint16_t>(value)], ALawCompress(value)) << sample;
    ASSERT_EQ(muLaw[static_cast<uint16_t>(value)], MuLawCompress(value)) << sample;
  }
}

// Worked by hand from state (0, 0): code 7 with step 16 adds 2+4+8+16 = 30,
// index +8 (step 34); code 7 adds 4+8+17+34 = 63, index 16 (step 73);
// code 15 subtracts 9+18+36+73 = 136, index 24 (step 157); code 0 adds
// 157/8 = 19, index 23. Samples are the predictions times 16.
TEST(Adpcm, DecodesAndEncodesTheHandWorkedCodes) {
  const uint8_t codes[] = {0x7, 0x7, 0xF, 0x0};
  const int16_t samples[] = {480, 1488, -688, -384};
  AdpcmState decoder;
  AdpcmState encoder;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(AdpcmDecode(decoder, codes[i]), samples[i]);
    EXPECT_EQ(AdpcmEncode(encoder, samples[i]), codes[i]);
  }
  EXPECT_EQ(decoder.predicted, -24);
  EXPECT_EQ(decoder.stepIndex, 23);
  EXPECT_EQ(encoder.predicted, decoder.predicted);
  EXPECT_EQ(encoder.stepIndex, decoder.stepIndex);
}

// The prediction may reach +2048: its sample saturates rather than wrapping
// to full-scale negative.
TEST(Adpcm, ThePredictionCeilingSaturatesInsteadOfWrapping) {
  AdpcmState state;
  int16_t sample = 0;
  for (int i = 0; i < 40; ++i) {
    sample = AdpcmDecode(state, 0x7);
    ASSERT_GE(sample, 0) << "code " << i;
  }
  EXPECT_EQ(state.predicted, 2048);
  EXPECT_EQ(state.stepIndex, 48);
  EXPECT_EQ(sample, INT16_MAX);
}

TEST(Adpcm, BytesCarryTwoSamplesAndAnOddLastSampleIsDropped) {
  EncodingState state;
  const uint8_t bytes[] = {0x77, 0xF0, 0x19};
  std::vector<int16_t> samples;
  DecodeSamples(VEAPI_ENCODING_ADPCM, state, bytes, sizeof bytes, samples);
  ASSERT_EQ(samples.size(), 6u);
  EXPECT_EQ(samples[0], 480);
  EXPECT_EQ(samples[3], -384);

  std::vector<uint8_t> encoded;
  EncodeSamples(VEAPI_ENCODING_ADPCM, state, samples.data(), 5, encoded);
  EXPECT_EQ(encoded, (std::vector<uint8_t>{0x77, 0xF0}));
  // The dropped sample left the encoder where the decoder is after 4 codes.
  AdpcmState afterFour;
  for (uint8_t code : {0x7, 0x7, 0xF, 0x0}) AdpcmDecode(afterFour, code);
  EXPECT_EQ(state.adpcmEncoder.predicted, afterFour.predicted);
  EXPECT_EQ(state.adpcmEncoder.stepIndex, afterFour.stepIndex);
}

TEST(Pcm8, BytesAreOffsetAndScaledAndSamplesTruncateTowardZero) {
  EncodingState state;
  const uint8_t bytes[] = {0, 1, 127, 128, 129, 255};
  std::vector<int16_t> samples;
  DecodeSamples(VEAPI_ENCODING_PCM8, state, bytes, sizeof bytes, samples);
  EXPECT_EQ(samples, (std::vector<int16_t>{-32768, -32512, -256, 0, 256, 32512}));

  const int16_t values[] = {INT16_MIN, -257, -255, -1, 0, 255, 256, INT16_MAX};
  std::vector<uint8_t> encoded;
  EncodeSamples(VEAPI_ENCODING_PCM8, state, values, 8, encoded);
  EXPECT_EQ(encoded, (std::vector<uint8_t>{0, 127, 128, 128, 128, 128, 129, 255}));
}

// Through a handle that changes nothing, each encoding gives back what it
// was given (every code that its law can give back).
TEST(Encodings, PresetZeroGivesBackEveryEncodingsInput) {
  LibraryUser user;
  std::vector<uint8_t> allCodes(256);
  for (int code = 0; code < 256; ++code) allCodes[code] = static_cast<uint8_t>(code);
  std::vector<uint8_t> muLawCodes = allCodes;
  muLawCodes.erase(muLawCodes.begin() + 0x7F);

  struct Case {
    int32_t encoding;
    std::vector<uint8_t> input;
  };
  const Case cases[] = {
      {VEAPI_ENCODING_ALAW, allCodes},
      {VEAPI_ENCODING_MULAW, muLawCodes},
      {VEAPI_ENCODING_ADPCM, {0x77, 0xF0}},
      {VEAPI_ENCODING_PCM8, allCodes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    ScopedHandle handle(0, 8000.0f, c.encoding);
    ASSERT_NE(handle.get(), nullptr);
    EXPECT_EQ(handle.Process(c.input.data(), static_cast<int32_t>(c.input.size())), c.input);
  }
}

}  // namespace
}  // namespace nxeffect::test
