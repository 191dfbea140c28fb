// Percentages to engine values and back, for pitch, speed and volume.
#include <climits>

#include <gtest/gtest.h>

#include "spdlog_capture.h"
#include "utilities/attribute_converter.h"

namespace {

struct Conversion {
  int flag;
  int percentage;
  int engine_value;
  int back;  // ToPercentage(flag, engine_value)
};

// Divisions truncate toward zero in both directions, so 33 % of pitch comes
// back as 32 while volume's exact factor of 5 keeps it.
const Conversion kConversions[] = {
    {0, 0, 50, 0},    {0, 50, 125, 50},  {0, 100, 200, 100}, {0, 33, 99, 32},
    {0, 1, 51, 0},    {0, -1, 49, 0},    {0, -40, -10, -40},  {1, 0, 50, 0},
    {1, 50, 225, 50}, {1, 100, 400, 100}, {1, 33, 165, 32},   {1, -30, -55, -30},
    {1, 150, 575, 150}, {2, 0, 0, 0},    {2, 50, 250, 50},    {2, 100, 500, 100},
    {2, 33, 165, 33}, {2, -1, -5, -1},
};

TEST(AttributeConverter, ConvertsBothWaysWithTruncation) {
  for (const Conversion& c : kConversions) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << ", " << c.percentage << " %");
    EXPECT_EQ(attribute_converter::ToValue(c.flag, c.percentage), c.engine_value);
    EXPECT_EQ(attribute_converter::ToPercentage(c.flag, c.engine_value), c.back);
  }
}

TEST(AttributeConverter, UnsupportedFlagGivesZeroWithWarning) {
  lorvane::test::SpdlogCapture log;
  EXPECT_EQ(attribute_converter::ToValue(3, 70), 0);
  EXPECT_EQ(attribute_converter::ToPercentage(-1, 300), 0);
  const auto to_value = log.Matching("PercentageToEngineValue: unsupported flag 3");
  const auto to_percentage = log.Matching("EngineValueToPercentage: unsupported flag -1");
  ASSERT_EQ(to_value.size(), 1u);
  ASSERT_EQ(to_percentage.size(), 1u);
  EXPECT_EQ(to_value[0].level, spdlog::level::warn);
  EXPECT_EQ(to_percentage[0].level, spdlog::level::warn);
}

// Percentages far outside 0..100 must neither overflow (undefined in int
// arithmetic) nor wrap to the other sign: a huge percentage stays huge, so
// the SDK refuses it, and a hugely negative one stays negative, so it is
// refused before the SDK.
TEST(AttributeConverter, ExtremePercentagesSaturateKeepingTheirSign) {
  for (int flag : {0, 1, 2}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(attribute_converter::ToValue(flag, INT_MAX), INT_MAX);
    EXPECT_EQ(attribute_converter::ToValue(flag, INT_MIN), INT_MIN);
    EXPECT_LT(attribute_converter::ToPercentage(flag, INT_MIN), 0);
    EXPECT_GT(attribute_converter::ToPercentage(flag, INT_MAX), 0);
  }
  // A product beyond int is still exact when the result fits: 1e9 * 150
  // overflows 32 bits, the value 1.5e9 + 50 does not.
  EXPECT_EQ(attribute_converter::ToValue(0, 1'000'000'000), 1'500'000'050);
  EXPECT_EQ(attribute_converter::ToValue(1, 1'000'000'000), INT_MAX);
}

}  // namespace
