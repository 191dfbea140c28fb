// The eight stages one at a time, on impulses, ramps and constants whose
// results follow by hand from the stage definitions, and with parameters
// that would reach outside a line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effect_dsp_test_support.h"
#include "stages.h"

namespace {

using effect_dsp_test::Impulse;
using effect_dsp_test::OpenState;
using effect_dsp_test::Samples;

// An impulse of 10000 comes back every P samples at 0.5, 0.5 x 0.75, ...
// 0.5 x 0.75^9 of its height, ten times.
Samples ReverbImpulseResponse(std::size_t n, std::size_t period) {
  Samples expected(n, 0);
  expected[0] = 10000;
  double gain = 0.5;
  for (std::size_t k = 1; k <= 10 && k * period < n; ++k, gain *= 0.75) {
    expected[k * period] = static_cast<std::int16_t>(10000 * gain);
  }
  return expected;
}

TEST(Reverb, ReturnsEveryPeriodAtFallingGains) {
  struct Case {
    const char* what;
    float factor;
    std::size_t n;
    std::size_t period;
  } cases[] = {
      {"factor 0.05: 80 rows", 0.05f, 1000, 80},
      {"a block shorter than the rows: 0.9 of the block", 0.05f, 50, 45},
      {"factor above 1 held to the 1600 rows", 2.0f, 4000, 1600},
      {"factor too small for one row held to one", 0.0001f, 100, 1},
  };
  for (const Case& c : cases) {
    OpenState state(16000.0f);
    Samples x = Impulse(c.n, 10000);
    nxeffect::ApplyReverb(state->reverb, c.factor, x.data(), x.size());
    EXPECT_EQ(x, ReverbImpulseResponse(c.n, c.period)) << c.what;
  }
}

TEST(Reverb, LimitsToOneBelowFullScaleAndIgnoresAZeroFactor) {
  OpenState state(16000.0f);
  Samples x(1600, 0);
  x[0] = 32767;
  x[1] = -32768;
  const Samples input = x;
  nxeffect::ApplyReverb(state->reverb, 0.0f, x.data(), x.size());
  EXPECT_EQ(x, input);
  nxeffect::ApplyReverb(state->reverb, 0.5f, x.data(), x.size());  // 800 rows
  Samples expected(1600, 0);
  expected[0] = 32766;
  expected[1] = -32766;
  expected[800] = 16383;  // 16383.5
  expected[801] = -16384;
  EXPECT_EQ(x, expected);
}

// Types 1 to 5 at 16000 Hz: delay ms * 16 samples, gain in percent. The
// echo repeats an impulse once; the feedback echo repeats its own output,
// so each repeat is the gain of the one before.
struct EchoCase {
  std::int32_t type;
  std::size_t delay;
  std::int32_t gain;
};

class EchoTypes : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoTypes, EchoRepeatsOnce) {
  OpenState state(16000.0f);
  Samples x = Impulse(20000, 10000);
  nxeffect::ApplyEcho(state->echo, GetParam().type, 16000.0f, x.data(), x.size());
  Samples expected = Impulse(20000, 10000);
  expected[GetParam().delay] = static_cast<std::int16_t>(10000 * GetParam().gain / 100);
  EXPECT_EQ(x, expected);
}

TEST_P(EchoTypes, FeedbackEchoRepeatsAtTheGainOfTheRepeatBefore) {
  OpenState state(16000.0f);
  Samples x = Impulse(20000, 10000);
  nxeffect::ApplyFeedbackEcho(state->feedbackEcho, GetParam().type, 16000.0f, x.data(), x.size());
  Samples expected = Impulse(20000, 10000);
  std::int32_t repeat = 10000;
  for (std::size_t at = GetParam().delay; at < expected.size(); at += GetParam().delay) {
    repeat = repeat * GetParam().gain / 100;
    expected[at] = static_cast<std::int16_t>(repeat);
  }
  EXPECT_EQ(x, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, EchoTypes,
                         ::testing::Values(EchoCase{1, 8000, 45}, EchoCase{2, 2880, 65}, EchoCase{3, 1600, 40},
                                           EchoCase{4, 960, 40},  // 40 %, then 16 % for the feedback echo
                                           EchoCase{5, 1952, 69}));

// The custom delay in ms; 2757 ms would be 44112 samples, past the line.
TEST(Echo, CustomDelayIsHeldToTheLine) {
  struct Case {
    std::int32_t delayMs;
    std::size_t delay;
  } cases[] = {{2756, 44096}, {2757, 44100}, {100000, 44100}};
  for (const Case& c : cases) {
    for (bool feedback : {false, true}) {
      OpenState state(16000.0f);
      nxeffect::EchoState& echo = feedback ? state->feedbackEcho : state->echo;
      echo.customDelayMs = c.delayMs;
      echo.customGain = 40;
      Samples x = Impulse(44200, 10000);
      if (feedback) {
        nxeffect::ApplyFeedbackEcho(echo, 6, 16000.0f, x.data(), x.size());
      } else {
        nxeffect::ApplyEcho(echo, 6, 16000.0f, x.data(), x.size());
      }
      Samples expected = Impulse(44200, 10000);
      expected[c.delay] = 4000;
      EXPECT_EQ(x, expected) << c.delayMs << " ms, feedback " << feedback;
    }
  }
}

// A negative delay is held to 0: the echo reads the sample it just stored.
TEST(Echo, NegativeCustomDelayReadsTheCurrentSample) {
  OpenState state(16000.0f);
  state->echo.customDelayMs = -20;
  state->echo.customGain = 40;
  Samples x = {10000, 0, -5000};
  nxeffect::ApplyEcho(state->echo, 6, 16000.0f, x.data(), x.size());
  EXPECT_EQ(x, (Samples{14000, 0, -7000}));
}

TEST(Echo, ClampsTheSum) {
  OpenState state(16000.0f);
  state->echo.customGain = 100;
  Samples x = {30000, -30000};
  nxeffect::ApplyEcho(state->echo, 6, 16000.0f, x.data(), x.size());  // delay 0: doubles each sample
  EXPECT_EQ(x, (Samples{32767, -32768}));
}

// Type 4 at 22050 Hz: base delay 15 ms = 330.75 samples, no sweep, 75 % dry
// and wet. The impulse comes back split between samples 330 (a quarter)
// and 331 (three quarters).
TEST(ModulatedDelay, InterpolatesBetweenSamplesOfTheLine) {
  OpenState state(22050.0f);
  Samples x = Impulse(332, 10000);
  nxeffect::ApplyModulatedDelay(state->modulatedDelay, 4, 22050.0f, x.data(), x.size());
  Samples expected(332, 0);
  expected[0] = 7500;
  expected[330] = 1875;  // 2500 x 75 %
  expected[331] = 5625;  // 7500 x 75 %
  EXPECT_EQ(x, expected);
}

// Type 5 halves its output by an arithmetic shift (rounding toward minus
// infinity); its 8 ms delay leaves the first 176 samples dry: x x 75 %.
TEST(ModulatedDelay, Type5HalvesTheBlock) {
  OpenState state(22050.0f);
  Samples x(170, 0);
  x[0] = 10001;  // 7500.75 -> 7500 -> 3750
  x[1] = -333;   // -249.75 -> -249 -> -125
  x[2] = 1;      // 0
  nxeffect::ApplyModulatedDelay(state->modulatedDelay, 5, 22050.0f, x.data(), x.size());
  Samples expected(170, 0);
  expected[0] = 3750;
  expected[1] = -125;
  EXPECT_EQ(x, expected);
}

// At 400 kHz type 6's 50 ms base and 80 ms sweep would reach 52000 samples
// back in a line of 44099. Held to the line, silence stays silence (and no
// read falls outside the line).
TEST(ModulatedDelay, DelaysBeyondTheLineAreHeldToIt) {
  for (float rate : {400000.0f, 1.0e9f, 0.0f, 0.5f}) {
    OpenState state(rate);
    Samples x(120000, 0);
    nxeffect::ApplyModulatedDelay(state->modulatedDelay, 6, rate, x.data(), x.size());
    EXPECT_EQ(x, Samples(120000, 0)) << rate;
  }
}

TEST(Shaper, ClipsAndGatesByTheTable) {
  struct Case {
    std::int32_t type;
    std::int16_t in;
    std::int16_t out;
  } cases[] = {
      // type 1: threshold and level 327, 50 % dry + 1780 % wet
      {1, 100, 1830},
      {1, 1000, 6320},
      {1, -100, -1830},
      {1, -1000, -6320},
      // type 2: 150 % dry
      {2, 1000, 7320},
      {2, 30000, 32767},
      // type 3: above 655 the wet part is cut to 0
      {3, 500, 3030},
      {3, 1000, 460},
      // type 4: above 983 the level is full scale, 32 % of it
      {4, 500, 160},
      {4, 1000, 10485},
      {4, -1000, -10485},
      // type 5: a gate at 4915
      {5, 10000, 10000},
      {5, 4916, 4916},
      {5, 4915, 0},
      {5, 4000, 0},
      {5, -4000, 0},
      {5, -10000, -10000},
  };
  for (const Case& c : cases) {
    OpenState state(22050.0f);
    std::int16_t sample = c.in;
    nxeffect::ApplyShaper(state->shaper, c.type, &sample, 1);
    EXPECT_EQ(sample, c.out) << "type " << c.type << " input " << c.in;
  }
}

TEST(Shaper, PreEmphasisLooksAheadAndTheLastSampleStandsInForItself) {
  OpenState state(22050.0f);
  Samples x = {1000, 2000, 3000, -30000};
  nxeffect::ApplyShaper(state->shaper, 6, x.data(), x.size());
  auto emphasis = [](float next, float current) { return 4.0f * (next - 0.985f * current); };
  EXPECT_EQ(x[0], static_cast<std::int16_t>(emphasis(2000, 1000)));  // 4059.99
  EXPECT_EQ(x[1], static_cast<std::int16_t>(emphasis(3000, 2000)));
  EXPECT_EQ(x[2], -32768);                                               // 4 x (-30000 - 2955), clamped
  EXPECT_EQ(x[3], static_cast<std::int16_t>(emphasis(-30000, -30000)));  // -1800
}

TEST(Shaper, DeEmphasisCarriesItsLastOutputIntoTheNextBlock) {
  OpenState state(22050.0f);
  Samples first = {1000, 1000};
  Samples second = {1000};
  nxeffect::ApplyShaper(state->shaper, 7, first.data(), first.size());
  nxeffect::ApplyShaper(state->shaper, 7, second.data(), second.size());
  EXPECT_EQ(first, (Samples{1000, 1953}));                                      // 0.953 x 1000 + 1000
  EXPECT_EQ(second[0], static_cast<std::int16_t>(0.953f * 1953.0f + 1000.0f));  // 2861
}

// The vibrato's output worked out from the input's history instead of its
// circular line: with l = sin(n w) D + D + 1, k = floor(l) and
// eta = 1 - (l - k), y[n] = x[n - k - 1] + eta x[n - k] - eta y[n - 1].
Samples VibratoFromHistory(const Samples& x, double rateHz, std::int32_t depthSamples, double sampleRate) {
  const double omega = 2.0 * 3.1415927 * rateHz / sampleRate;
  Samples y(x.size());
  double previous = 0;
  auto at = [&x](std::int64_t i) { return i < 0 ? 0.0 : static_cast<double>(x[static_cast<std::size_t>(i)]); };
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double l = std::sin(static_cast<double>(n) * omega) * depthSamples + depthSamples + 1.0;
    const double k = std::floor(l);
    const double eta = 1.0 - (l - k);
    const auto back = static_cast<std::int64_t>(k);
    const auto i = static_cast<std::int64_t>(n);
    const double out = std::clamp(at(i - back - 1) + eta * at(i - back) - eta * previous, -32768.0, 32767.0);
    y[n] = static_cast<std::int16_t>(out);
    previous = y[n];
  }
  return y;
}

TEST(Vibrato, FollowsTheSweptAllPassOnAConstantInput) {
  struct Case {
    std::int32_t type;
    double rateHz;
    std::int32_t depth;  // samples at 22050 Hz
  } cases[] = {{1, 9, 44}, {2, 3, 220}};
  for (const Case& c : cases) {
    OpenState state(22050.0f);
    Samples x(3000, 1000);
    const Samples expected = VibratoFromHistory(x, c.rateHz, c.depth, 22050.0);
    nxeffect::ApplyVibrato(state->vibrato, c.type, 22050.0f, x.data(), x.size());
    EXPECT_EQ(x, expected) << "type " << c.type;
  }
}

// A custom depth of 999 ms at 48 kHz is 47952 samples; its taps would wrap
// round the 44101-sample line and read new samples as old ones. Held to
// the line (22049 samples), a rate of 0 makes it a plain delay of 22050.
TEST(Vibrato, DepthIsHeldToTheLine) {
  for (std::int32_t depthMs : {999, 5000}) {
    OpenState state(48000.0f);
    state->vibrato.customDepthMs = depthMs;
    Samples x(23000, 1000);
    const Samples expected = VibratoFromHistory(x, 0.0, 22049, 48000.0);
    nxeffect::ApplyVibrato(state->vibrato, 3, 48000.0f, x.data(), x.size());
    EXPECT_EQ(x[22049], 0) << depthMs;
    EXPECT_EQ(x[22050], 1000) << depthMs;
    EXPECT_EQ(x, expected) << depthMs;
  }
}

TEST(Tremolo, StartsAtTheFloorAndSwingsToFullGain) {
  OpenState state(22050.0f);
  Samples x(4410, 10000);
  nxeffect::ApplyTremolo(state->tremolo, 1, 22050.0f, x.data(), x.size());
  EXPECT_EQ(x[0], 2000);  // the first sample of a new handle x 0.2
  for (std::size_t n : {1u, 1000u, 2205u, 4409u}) {
    const float gain = (1.0f - std::cos(5.0f / 22050.0f * 6.2831855f * static_cast<float>(n))) * 0.8f * 0.5f + 0.2f;
    EXPECT_EQ(x[n], static_cast<std::int16_t>(gain * 10000.0f)) << n;
  }
  EXPECT_GE(x[2205], 9999);  // half a period of 5 Hz: gain 1
}

// Type 1 at 22050 Hz: the read distance starts at 4039 samples (between the
// bounds 4006 and 4072) and grows by 0.2 a sample, so an impulse comes back
// split between samples 48 and 49; dry and wet are 99.9 %.
TEST(SweptDelay, ImpulseReturnsWhereTheTapsReachIt) {
  OpenState state(22050.0f);
  EXPECT_EQ(state->sweptDelay.lowerBound, 4006);
  EXPECT_EQ(state->sweptDelay.upperBound, 4072);
  Samples x = Impulse(50, 10000);
  nxeffect::ApplySweptDelay(state->sweptDelay, 1, x.data(), x.size());
  Samples expected(50, 0);
  expected[0] = 9990;
  expected[48] = 5992;  // 10000 x 39312 / 65536 = 5998, x 99.9 %
  expected[49] = 1998;  // 10000 x 13117 / 65536 = 2001, x 99.9 %
  EXPECT_EQ(x, expected);
}

TEST(Stages, UnknownTypesLeaveSamplesAlone) {
  OpenState state(22050.0f);
  const Samples input = effect_dsp_test::Noise(100, 5);
  Samples x = input;
  for (std::int32_t type : {0, -1, 99}) {
    nxeffect::ApplyEcho(state->echo, type, 22050.0f, x.data(), x.size());
    nxeffect::ApplyFeedbackEcho(state->feedbackEcho, type, 22050.0f, x.data(), x.size());
    nxeffect::ApplyModulatedDelay(state->modulatedDelay, type, 22050.0f, x.data(), x.size());
    nxeffect::ApplyShaper(state->shaper, type, x.data(), x.size());
    nxeffect::ApplyVibrato(state->vibrato, type, 22050.0f, x.data(), x.size());
    nxeffect::ApplyTremolo(state->tremolo, type, 22050.0f, x.data(), x.size());
    nxeffect::ApplySweptDelay(state->sweptDelay, type, x.data(), x.size());
  }
  nxeffect::ApplyReverb(state->reverb, -1.0f, x.data(), x.size());
  EXPECT_EQ(x, input);
}

}  // namespace
