// The pipeline as the effect library runs it per buffer call: what it
// writes back into the handle, the custom fields, and the promise that a
// stream cut into blocks comes out as if processed whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "effect_dsp_test_support.h"

namespace {

using effect_dsp_test::Impulse;
using effect_dsp_test::Noise;
using effect_dsp_test::OpenState;
using effect_dsp_test::PlainHandle;
using effect_dsp_test::Ramp;
using effect_dsp_test::Samples;
using nxeffect::RunEffectPipeline;

Samples Process(VEAPI_HANDLE& handle, nxeffect::EffectState& state, const Samples& in) {
  Samples out;
  EXPECT_TRUE(RunEffectPipeline(handle, state, in.data(), in.size(), out));
  return out;
}

TEST(EffectState, OpensWithLinesAndClosesToEmpty) {
  nxeffect::EffectState state;
  EXPECT_FALSE(nxeffect::IsEffectStateOpen(state));
  ASSERT_TRUE(nxeffect::OpenEffectState(state, 22050.0f));
  EXPECT_TRUE(nxeffect::IsEffectStateOpen(state));
  EXPECT_EQ(state.vibrato.writeIndex, nxeffect::kVibratoLineLength);
  EXPECT_EQ(state.pitchSweep.pitch, 0.5f);
  nxeffect::CloseEffectState(state);
  EXPECT_FALSE(nxeffect::IsEffectStateOpen(state));
  EXPECT_EQ(state.echo.line, nullptr);
  EXPECT_EQ(state.reverb.table, nullptr);

  VEAPI_HANDLE handle = PlainHandle(22050.0f);
  const Samples in = {1, 2, 3};
  Samples out;
  EXPECT_FALSE(RunEffectPipeline(handle, state, in.data(), in.size(), out));
}

TEST(Pipeline, PlainHandleReturnsTheInput) {
  OpenState state(22050.0f);
  VEAPI_HANDLE handle = PlainHandle(22050.0f);
  const Samples in = Noise(5000, 11);
  EXPECT_EQ(Process(handle, *state, in), in);
  EXPECT_TRUE(Process(handle, *state, Samples{}).empty());
}

TEST(Pipeline, ClampsThePitchIntoTheHandle) {
  OpenState state(22050.0f);
  struct Case {
    float set;
    float kept;
  } cases[] = {{3.0f, 2.0f}, {0.1f, 0.5f}, {-1.0f, 0.5f}, {1.5f, 1.5f}};
  for (const Case& c : cases) {
    VEAPI_HANDLE handle = PlainHandle(22050.0f);
    handle.pitchFactor = c.set;
    Process(handle, *state, Noise(100, 1));
    EXPECT_EQ(handle.pitchFactor, c.kept) << c.set;
  }
}

// Pitch 1 leaves the block alone; duration 2 then stretches it as the
// stretch alone would (the ramp at 8000 Hz: 1768 samples).
TEST(Pipeline, ChangesTheDurationAfterThePitch) {
  OpenState state(8000.0f);
  VEAPI_HANDLE handle = PlainHandle(8000.0f);
  handle.durationFactor = 2.0f;
  const Samples out = Process(handle, *state, Ramp(1000, 10));
  ASSERT_EQ(out.size(), 1768u);
  EXPECT_EQ(out[33], 319);
}

TEST(Pipeline, SweepsThePitchFromItsOwnState) {
  OpenState state(22050.0f);
  VEAPI_HANDLE handle = PlainHandle(22050.0f);
  handle.pitchSweep = 1;
  Process(handle, *state, Noise(100, 1));
  EXPECT_EQ(handle.pitchFactor, 0.52f);
  EXPECT_EQ(handle.durationFactor, 1.0f / 0.52f);
  Process(handle, *state, Noise(100, 1));
  EXPECT_EQ(handle.pitchFactor, 0.52f + 0.02f);
}

TEST(Pipeline, DoubleVoiceLeavesThePitchAtTwo) {
  OpenState state(22050.0f);
  VEAPI_HANDLE handle = PlainHandle(22050.0f);
  handle.doubleVoice = 1;
  const Samples in = Noise(3000, 4);
  EXPECT_EQ(Process(handle, *state, in).size(), in.size());
  EXPECT_EQ(handle.pitchFactor, 2.0f);
}

TEST(Pipeline, CustomFieldsSwitchTheirStagesInTheHandle) {
  OpenState state(16000.0f);
  VEAPI_HANDLE handle = PlainHandle(16000.0f);
  // Only the tremolo rate set: type 2 with a floor of 0, so the first
  // sample is silenced.
  handle.customTremoloRate = 4.0f;
  Samples out = Process(handle, *state, Samples(10, 10000));
  EXPECT_EQ(handle.tremoloType, 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(handle.echoType, 0);
  EXPECT_EQ(handle.feedbackEchoType, 0);
  EXPECT_EQ(handle.vibratoType, 0);

  handle = PlainHandle(16000.0f);
  handle.customEchoDelay = 10;  // 160 samples
  handle.customEchoGain = 50;
  handle.customFeedbackEchoGain = 25;  // delay 0 ms: the line's full length
  handle.customVibratoRate = 5;
  out = Process(handle, *state, Impulse(200, 10000));
  EXPECT_EQ(handle.echoType, 6);
  EXPECT_EQ(handle.feedbackEchoType, 6);
  EXPECT_EQ(handle.vibratoType, 3);
  EXPECT_EQ(state->echo.customDelayMs, 10);
  EXPECT_EQ(state->feedbackEcho.customGain, 25);
  EXPECT_EQ(state->vibrato.customRateHz, 5);
  // The vibrato with depth 0 delays by one sample and fades as an all-pass
  // with eta 1: the echo's 5000 at 160 comes out at 161.
  EXPECT_EQ(out[1], 10000);
  EXPECT_EQ(out[161], 5000);
}

// A handle whose rate is 0 gets no delays and no sweeps, but every stage
// still yields defined samples (the tremolo holds its floor).
TEST(Pipeline, ZeroRateStaysDefined) {
  OpenState state(0.0f);
  VEAPI_HANDLE handle = PlainHandle(0.0f);
  handle.tremoloType = 1;
  handle.pitchFactor = 1.5f;
  handle.durationFactor = 0.5f;
  EXPECT_EQ(Process(handle, *state, Samples(50, 10000)), Samples(50, 2000));
}

// Custom tremolo values are floats a caller may have left as NaN: a NaN
// rate holds the gain at the floor, a NaN floor silences rather than
// turning every sample into full scale.
TEST(Pipeline, NaNTremoloValuesStayDefined) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float floor, rate;
    std::int16_t out;
  } cases[] = {{0.5f, nan, 5000}, {nan, 4.0f, 0}};
  for (const Case& c : cases) {
    OpenState state(16000.0f);
    VEAPI_HANDLE handle = PlainHandle(16000.0f);
    handle.customTremoloFloor = c.floor;
    handle.customTremoloRate = c.rate;
    EXPECT_EQ(Process(handle, *state, Samples(20, 10000)), Samples(20, c.out)) << c.floor << " " << c.rate;
  }
}

TEST(Pipeline, RefusesAnOutputTooLongToReport) {
  OpenState state(22050.0f);
  VEAPI_HANDLE handle = PlainHandle(22050.0f);
  handle.durationFactor = 1.0e9f;
  const Samples in = Noise(4000, 3);
  Samples out;
  EXPECT_FALSE(RunEffectPipeline(handle, *state, in.data(), in.size(), out));
}

// Every stage that keeps its state across calls, by its handle settings.
// The reverberation keeps it only while its period (here 32 samples) fits
// in every block, so it runs with blocks of 37 and more; the pre-emphasis
// (shaper type 6) reads one sample ahead and so depends on the block end,
// and the stretch works on whole blocks: neither promises it.
struct StreamCase {
  std::string name;
  std::function<void(VEAPI_HANDLE&)> configure;
  std::size_t smallestBlock;
};

std::vector<StreamCase> StreamCases() {
  std::vector<StreamCase> cases;
  auto add = [&cases](std::string name, std::function<void(VEAPI_HANDLE&)> configure, std::size_t smallest = 1) {
    cases.push_back({std::move(name), std::move(configure), smallest});
  };
  add(
      "reverb", [](VEAPI_HANDLE& h) { h.reverbFactor = 0.02f; }, 37);
  for (std::int32_t type = 1; type <= 5; ++type) {
    add("echo" + std::to_string(type), [type](VEAPI_HANDLE& h) { h.echoType = type; });
    add("feedback_echo" + std::to_string(type), [type](VEAPI_HANDLE& h) { h.feedbackEchoType = type; });
  }
  for (std::int32_t type = 1; type <= 9; ++type) {
    add("modulated_delay" + std::to_string(type), [type](VEAPI_HANDLE& h) { h.modulatedDelayType = type; });
  }
  for (std::int32_t type : {1, 2, 3, 4, 5, 7}) {
    add("shaper" + std::to_string(type), [type](VEAPI_HANDLE& h) { h.shaperType = type; });
  }
  add("vibrato1", [](VEAPI_HANDLE& h) { h.vibratoType = 1; });
  add("vibrato2", [](VEAPI_HANDLE& h) { h.vibratoType = 2; });
  add("vibrato_custom", [](VEAPI_HANDLE& h) { h.customVibratoRate = 7, h.customVibratoDepth = 4; });
  add("tremolo1", [](VEAPI_HANDLE& h) { h.tremoloType = 1; });
  add("tremolo_custom", [](VEAPI_HANDLE& h) { h.customTremoloFloor = 0.4f, h.customTremoloRate = 11.0f; });
  add("echo_custom", [](VEAPI_HANDLE& h) { h.customEchoDelay = 30, h.customEchoGain = 70; });
  add("swept_delay", [](VEAPI_HANDLE& h) { h.sweptDelayType = 1; });
  add(
      "all_stages",
      [](VEAPI_HANDLE& h) {
        h.reverbFactor = 0.02f, h.echoType = 3, h.feedbackEchoType = 5, h.modulatedDelayType = 1, h.shaperType = 7;
        h.vibratoType = 2, h.tremoloType = 1, h.sweptDelayType = 1;
      },
      37);
  return cases;
}

class BlockInvariance : public ::testing::TestWithParam<StreamCase> {};

TEST_P(BlockInvariance, BlocksEqualOneCall) {
  const float rate = 22050.0f;
  // Long enough for the 500 ms echo and the 5 Hz oscillators to come round,
  // and a whole number of 37-sample blocks, so that every block of the
  // reverberation holds its period.
  const Samples input = Noise(37 * 400, 21);

  OpenState wholeState(rate);
  VEAPI_HANDLE wholeHandle = PlainHandle(rate);
  GetParam().configure(wholeHandle);
  const Samples whole = Process(wholeHandle, *wholeState, input);

  for (std::size_t block : {std::size_t{1}, std::size_t{37}, std::size_t{1600}}) {
    if (block < GetParam().smallestBlock) continue;
    OpenState state(rate);
    VEAPI_HANDLE handle = PlainHandle(rate);
    GetParam().configure(handle);
    Samples pieces;
    for (std::size_t at = 0; at < input.size(); at += block) {
      const Samples in(input.begin() + static_cast<std::ptrdiff_t>(at),
                       input.begin() + static_cast<std::ptrdiff_t>(std::min(at + block, input.size())));
      const Samples out = Process(handle, *state, in);
      pieces.insert(pieces.end(), out.begin(), out.end());
    }
    EXPECT_EQ(pieces, whole) << "blocks of " << block;
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, BlockInvariance, ::testing::ValuesIn(StreamCases()),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

}  // namespace
