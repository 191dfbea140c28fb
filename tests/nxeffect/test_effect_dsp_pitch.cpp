// Stretch, resample and what is built on them, against values worked out by
// hand from the definitions (a ramp's period is the shortest lag searched,
// so every cycle of its stretch is known in advance).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "effect_dsp_test_support.h"
#include "pitch_duration.h"

namespace {

using effect_dsp_test::Noise;
using effect_dsp_test::PlainHandle;
using effect_dsp_test::Ramp;
using effect_dsp_test::Samples;
using nxeffect::Resample;
using nxeffect::Stretch;

// At 8000 Hz the period search runs from 32 to 128 samples over a window of
// 256. On a rising ramp the smallest lag differs least, so T = 32 in every
// cycle; L = 32 * k, with k = 1 / (d - 1) or d / (1 - d).
struct StretchLengthCase {
  float factor;
  std::size_t length;  // cycles * output per cycle + the 232-sample tail
};

class StretchRampLength : public ::testing::TestWithParam<StretchLengthCase> {};

TEST_P(StretchRampLength, FollowsTheCycleCount) {
  const Samples x = Ramp(1000, 10);
  EXPECT_EQ(Stretch(x, GetParam().factor, 8000.0f).size(), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Factors, StretchRampLength,
                         ::testing::Values(StretchLengthCase{2.0f, 24 * 64 + 232},  // k 1: 32 in, 64 out
                                           StretchLengthCase{1.5f, 12 * 96 + 232},  // k 2: 64 in, 96 out
                                           StretchLengthCase{0.5f, 12 * 32 + 232},  // k 1: 64 in, 32 out
                                           StretchLengthCase{0.75f, 6 * 96 + 232}   // k 3: 128 in, 96 out
                                           ));

TEST(Stretch, LengtheningRepeatsEachPeriodCrossFaded) {
  const Samples y = Stretch(Ramp(1000, 10), 2.0f, 8000.0f);
  ASSERT_EQ(y.size(), 1768u);
  // The first period as it was, then 10j + 320 (1 - j / 31): fading from
  // the next period (320 + 10j) into this one (10j).
  for (int j = 0; j < 32; ++j) EXPECT_EQ(y[j], 10 * j) << j;
  EXPECT_EQ(y[32], 320);
  EXPECT_EQ(y[33], 319);  // 319.68
  EXPECT_EQ(y[47], 315);  // 315.16
  EXPECT_EQ(y[63], 310);
  EXPECT_EQ(y[64], 320);     // the next cycle starts 32 samples on
  EXPECT_EQ(y[96], 640);     // and cross-fades from 64 samples on
  EXPECT_EQ(y[1536], 7680);  // the tail, unchanged from sample 768
  EXPECT_EQ(y[1767], 9990);
}

TEST(Stretch, ShorteningCrossFadesTwoPeriodsIntoOne) {
  const Samples y = Stretch(Ramp(1000, 10), 0.5f, 8000.0f);
  ASSERT_EQ(y.size(), 616u);
  // 10j + 320 j / 31: fading from this period into the next.
  EXPECT_EQ(y[0], 0);
  EXPECT_EQ(y[1], 20);  // 20.32
  EXPECT_EQ(y[31], 630);
  EXPECT_EQ(y[32], 640);  // the next cycle starts 64 samples on
  EXPECT_EQ(y[33], 660);
  EXPECT_EQ(y[384], 7680);
  EXPECT_EQ(y[615], 9990);
}

TEST(Stretch, CopiesWhenThereIsNothingToDo) {
  const Samples ramp = Ramp(1000, 10);
  const Samples shortInput = Ramp(255, 10);  // one sample short of two windows at 8000 Hz
  struct Case {
    const char* what;
    const Samples& x;
    float factor;
    float rate;
  } cases[] = {
      {"1.0004 cut to three decimals is 1", ramp, 1.0004f, 8000.0f},
      {"factor 0", ramp, 0.0f, 8000.0f},
      {"negative factor", ramp, -2.0f, 8000.0f},
      {"NaN factor", ramp, std::numeric_limits<float>::quiet_NaN(), 8000.0f},
      {"fewer than 2W samples", shortInput, 2.0f, 8000.0f},
      {"no window at 50 Hz", ramp, 2.0f, 50.0f},
      {"zero rate", ramp, 2.0f, 0.0f},
      {"NaN rate", ramp, 2.0f, std::numeric_limits<float>::quiet_NaN()},
  };
  for (const Case& c : cases) EXPECT_EQ(Stretch(c.x, c.factor, c.rate), c.x) << c.what;
}

// At 100 Hz the shortest period searched would be 0 samples, which matches
// any window perfectly and never advances; and with a period of 1 the
// cross-fade would divide by T - 1 = 0. Each cycle now takes T = 1, fades
// to the next sample and moves on by one.
TEST(Stretch, TerminatesAndStaysDefinedAtAOneSamplePeriod) {
  const Samples x = {0, 10, 20, 30, 40};
  // On a thread of its own, so that a stretch that never ends fails this
  // test instead of hanging the suite.
  auto result = std::make_shared<std::promise<Samples>>();
  std::future<Samples> stretched = result->get_future();
  std::thread([result, x] { result->set_value(Stretch(x, 2.0f, 100.0f)); }).detach();
  ASSERT_EQ(stretched.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "stretch does not end";
  EXPECT_EQ(stretched.get(), (Samples{0, 10, 10, 20, 20, 30, 30, 40, 40}));
}

TEST(Stretch, RefusesAnOutputNoBufferCallCouldReport) {
  EXPECT_THROW(Stretch(Ramp(1000, 10), 3.0e6f, 8000.0f), std::length_error);
}

// The period search stops summing a lag once it cannot win, and starts from
// a hinted lag; neither may change which lag wins, ties included.
TEST(FindPeriod, MatchesTheFullSearch) {
  auto fullSearch = [](const Samples& w, std::int32_t minLag, std::int32_t maxLag) {
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    std::int32_t bestLag = minLag;
    for (std::int32_t lag = minLag; lag <= maxLag; ++lag) {
      std::int64_t sum = 0;
      for (std::int32_t j = 0; j < maxLag; ++j) sum += std::abs(w[lag + j] - w[j]);
      if (sum < best) best = sum, bestLag = lag;
    }
    return bestLag;
  };
  struct Case {
    const char* what;
    Samples window;
    std::int32_t minLag, maxLag;
  };
  Samples periodic(704);  // period 100 within the 22050 Hz range of 88 .. 352
  for (std::size_t i = 0; i < periodic.size(); ++i) periodic[i] = static_cast<std::int16_t>((i % 100) * 300 - 15000);
  Samples extremes(704);  // full-scale square wave: differences of 65535
  for (std::size_t i = 0; i < extremes.size(); ++i) extremes[i] = (i / 7) % 2 ? 32767 : -32768;
  const Case cases[] = {
      {"silence: every lag ties", Samples(704, 0), 88, 352},
      {"periodic: multiples tie", periodic, 88, 352},
      {"full-scale square", extremes, 88, 352},
      {"noise", Noise(704, 1), 88, 352},
      {"noise, a length that is no multiple of the chunk", Noise(2 * 300, 2), 75, 300},
      {"short window", Noise(2 * 13, 3), 3, 13},
  };
  for (const Case& c : cases) {
    const std::int32_t expected = fullSearch(c.window, c.minLag, c.maxLag);
    const std::int32_t middle = (c.minLag + c.maxLag) / 2;
    for (const std::int32_t hint : {-1, c.minLag, middle, expected, expected + 1, c.maxLag, c.maxLag + 1}) {
      EXPECT_EQ(nxeffect::FindPeriod(c.window.data(), c.minLag, c.maxLag, hint), expected)
          << c.what << ", starting from lag " << hint;
    }
  }
}

TEST(Resample, InterpolatesToRoundedLength) {
  const Samples x = Ramp(10, 100);
  struct Case {
    float ratio;
    Samples expected;
  } cases[] = {
      {1.0f, x},
      {2.0f, {0, 200, 400, 600, 800}},
      {3.0f, {0, 300, 600}},                      // round(3.33)
      {1.5f, {0, 150, 300, 450, 600, 750, 900}},  // round(6.67)
      {10.0f, {0}},                               // a ratio of n still gives one sample
      {11.0f, {}},                                // above n: nothing
      {-1.0f, {}},
      {std::numeric_limits<float>::quiet_NaN(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Resample(x, c.ratio), c.expected) << c.ratio;

  // Upsampling halves the steps; the last point past the end repeats it.
  const Samples up = Resample(x, 0.5f);
  ASSERT_EQ(up.size(), 20u);
  EXPECT_EQ(up[1], 50);
  EXPECT_EQ(up[17], 850);
  EXPECT_EQ(up[19], 900);
}

TEST(PitchShift, KeepsTheLength) {
  const Samples x = Noise(5000, 7);
  for (float pitch : {0.5f, 0.74915904f, 1.5874276f, 2.0f}) {
    EXPECT_EQ(nxeffect::PitchShift(x, pitch, 22050.0f).size(), x.size()) << pitch;
  }
  EXPECT_TRUE(nxeffect::PitchShift(Samples{}, 2.0f, 22050.0f).empty());
}

TEST(PitchSweep, StartsAt052AndBouncesBetweenHalfAndDouble) {
  nxeffect::PitchSweepState sweep;
  VEAPI_HANDLE handle = PlainHandle(22050.0f);
  // The walk it should take, stepped separately in the same precision.
  float pitch = 0.5f, direction = 1.0f;
  int turnsAtTop = 0, turnsAtBottom = 0;
  for (int call = 0; call < 200; ++call) {
    nxeffect::AdvancePitchSweep(sweep, handle);
    pitch += direction * 0.02f;
    if (pitch < 0.5f) pitch = 0.5f, direction = 1.0f, ++turnsAtBottom;
    if (pitch > 2.0f) pitch = 2.0f, direction = -1.0f, ++turnsAtTop;
    if (call == 0) {
      EXPECT_EQ(handle.pitchFactor, 0.5f + 0.02f);
    }
    ASSERT_EQ(handle.pitchFactor, pitch) << "call " << call;
    ASSERT_EQ(handle.durationFactor, 1.0f / pitch) << "call " << call;
    ASSERT_GE(handle.pitchFactor, 0.5f);
    ASSERT_LE(handle.pitchFactor, 2.0f);
  }
  // 200 calls go up to 2, down to 0.5 and up again.
  EXPECT_EQ(turnsAtTop, 1);
  EXPECT_EQ(turnsAtBottom, 1);
}

// Input shorter than two stretch windows passes both pitch shifts
// unchanged, so the mix is (x * 1.4 + x * 0.7) * 0.5 = 1.05 x.
TEST(DoubleVoice, MixesBothVoicesAndClampsLoudInput) {
  const Samples x = {1000, -1000, 20000, 32767, -32768, 0};
  VEAPI_HANDLE handle = PlainHandle(22050.0f);
  const Samples y = nxeffect::DoubleVoice(x, handle, 22050.0f);
  ASSERT_EQ(y.size(), x.size());
  for (std::size_t i = 0; i < 3; ++i) {
    const float mix = (static_cast<float>(x[i]) * 1.4f + static_cast<float>(x[i]) * 0.7f) * 0.5f;
    EXPECT_EQ(y[i], static_cast<std::int16_t>(mix)) << i;
  }
  EXPECT_EQ(y[3], 32767);  // 34405 would wrap to a negative sample
  EXPECT_EQ(y[4], -32768);
  EXPECT_EQ(y[5], 0);
  EXPECT_EQ(handle.pitchFactor, 2.0f);
}

}  // namespace
