// Rate, pitch and volume from speech-dispatcher's scale to the plug-in's
// percentages, and the voice a message asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "attribute_map.h"
#include "voice_choice.h"

namespace sd_lorvane {
namespace {

// EngineValueFor places a speech-dispatcher value on the voice's range, and PluginPercentFor turns
// that engine value into the plug-in's percentage. Negative values scale toward lowest and
// positive ones toward highest. With {50, 100, 400}, 50 gives 100 + 0.5 * 300 = 250, and -50 gives
// 100 - 0.5 * 50 = 75.
TEST(AttributeMap, SpeechDispatcherValuesBecomePluginPercentages) {
  const EngineRange voice{50, 100, 400};  // speed of a voice whose normal is 100
  const EngineRange pitch_voice{50, 100, 200};
  // For volume, -100 is the lowest and 100 the normal, so 0 lands halfway, at 50.
  const EngineRange volume_voice{0, 100, 500};
  struct Case {
    Attribute attribute;
    EngineRange range;
    int speechd;
    int engine;
    int percent;
  };
  // The percentages fit a speed scale of 50 to 400 and a pitch scale of 50 to 200. For example,
  // engine 250 is (250 - 50) * 100 / 350, about 57, and pitch 100 is 50 * 100 / 150, about 33.
  const Case cases[] = {
      // Rate: 0 is the voice's normal, the ends are the voice's limits.
      {Attribute::kSpeed, voice, 0, 100, 14},
      {Attribute::kSpeed, voice, -100, 50, 0},
      {Attribute::kSpeed, voice, 100, 400, 100},
      {Attribute::kSpeed, voice, 50, 250, 57},
      {Attribute::kSpeed, voice, -50, 75, 7},
      {Attribute::kSpeed, voice, 250, 400, 100},  // clamped to 100 first
      {Attribute::kSpeed, {80, 160, 240}, 100, 240, 54},
      // Pitch the same way on its own scale.
      {Attribute::kPitch, pitch_voice, 0, 100, 33},
      {Attribute::kPitch, pitch_voice, 100, 200, 100},
      {Attribute::kPitch, pitch_voice, -100, 50, 0},
      // Volume: 100 (speech-dispatcher's default) is normal, -100 silence.
      {Attribute::kVolume, volume_voice, 100, 100, 20},
      {Attribute::kVolume, volume_voice, 0, 50, 10},
      {Attribute::kVolume, volume_voice, -100, 0, 0},
      {Attribute::kVolume, volume_voice, -101, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "attribute " << static_cast<int>(c.attribute) << " value " << c.speechd);
    const int engine = EngineValueFor(c.attribute, c.speechd, c.range);
    EXPECT_EQ(engine, c.engine);
    EXPECT_EQ(PluginPercentFor(c.attribute, engine), c.percent);
  }
}

// Engine values run from 20 below to 20 above each plug-in scale, so out-of-range values must
// still give a percentage from 0 to 100.
TEST(AttributeMap, PercentIsTheNearestThePluginCanSet) {
  // The plug-in sets lowest + percent * span / 100, truncated; every engine
  // value must land on a percentage at most half a step away.
  for (const Attribute attribute : {Attribute::kPitch, Attribute::kSpeed, Attribute::kVolume}) {
    const EngineRange scale = PluginScale(attribute);
    const int span = scale.highest - scale.lowest;
    for (int engine = scale.lowest - 20; engine <= scale.highest + 20; ++engine) {
      const int percent = PluginPercentFor(attribute, engine);
      ASSERT_GE(percent, 0);
      ASSERT_LE(percent, 100);
      const int set = scale.lowest + percent * span / 100;
      const int clamped = std::clamp(engine, scale.lowest, scale.highest);
      // Both sides are multiplied by 100 to keep the comparison in integers. With a span of 350,
      // the value the plug-in sets may be off by at most 4.
      EXPECT_LE(std::abs(set - clamped) * 100, span + 100) << "engine " << engine;
    }
  }
}

// WithinPluginScale clamps a voice's range into the plug-in's scale. Speed 10..900 becomes
// 50..400, a pitch normal of 300 comes down to the voice's own highest of 150, and negative
// volumes rise to 0.
TEST(AttributeMap, VoiceRangesStayInsideThePluginScale) {
  struct Case {
    Attribute attribute;
    EngineRange voice;
    EngineRange expected;
  };
  const Case cases[] = {
      {Attribute::kSpeed, {10, 100, 900}, {50, 100, 400}},
      {Attribute::kPitch, {80, 300, 150}, {80, 150, 150}},
      {Attribute::kVolume, {-5, -1, 50}, {0, 0, 50}},
  };
  for (const Case& c : cases) {
    const EngineRange range = WithinPluginScale(c.attribute, c.voice);
    EXPECT_EQ(range.lowest, c.expected.lowest);
    EXPECT_EQ(range.normal, c.expected.normal);
    EXPECT_EQ(range.highest, c.expected.highest);
  }
}

// ChooseVoice prefers an exact synthesis_voice name. Next it keeps the current voice when its
// primary language matches, then takes the voice of the exact region, then the first voice of the
// language. With no language or an unknown one, the current voice stays.
TEST(ChooseVoice, NameFirstThenLanguageThenWhatSpeaks) {
  const EngineRange any{50, 100, 200};
  const std::vector<Voice> voices = {
      {"espeak-en", "en-US", any, any, any},    {"espeak-de", "de-DE", any, any, any},
      {"espeak-en-gb", "en-GB", any, any, any}, {"espeak-pt", "pt-PT", any, any, any},
      {"espeak-pt-br", "pt-BR", any, any, any},
  };
  // The expected voices are pointers into this same vector, because ChooseVoice's result is
  // compared by address.
  const Voice* en = &voices[0];
  const Voice* de = &voices[1];
  const Voice* gb = &voices[2];
  struct Case {
    const char* name;
    const char* synthesis_voice;
    const char* language;
    const Voice* current;
    const Voice* expected;
  };
  const Case cases[] = {
      {"a named voice wins", "espeak-de", "en", en, de},
      {"an unknown name falls back to the language", "nobody", "de", en, de},
      {"the current voice stays for its language", "", "en", gb, gb},
      {"the current voice stays for its primary language", "", "en-US", gb, gb},
      {"another language changes voice", "", "de", en, de},
      {"a region picks its own voice", "", "pt_br", en, &voices[4]},
      {"a region without a voice takes the language's first", "", "de-AT", en, de},
      {"an unknown language keeps the current voice", "", "xx", gb, gb},
      {"no language keeps the current voice", "", "", de, de},
  };
  for (const Case& c : cases) {
    MessageSettings settings;
    settings.synthesis_voice = c.synthesis_voice;
    settings.language = c.language;
    EXPECT_EQ(ChooseVoice(voices, settings, c.current), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace sd_lorvane
