#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "model/Grid.h"
#include "model/Numbers.h"

namespace tarnel {
namespace {

TEST(Numbers, RoundHalfEven) {
  const std::pair<double, double> cases[] = {{2.5, 2},  {3.5, 4},   {-2.5, -2}, {-3.5, -4},
                                             {2.4, 2},  {2.6, 3},   {0.5, 0},   {1.5, 2},
                                             {-0.5, 0}, {-2.6, -3}, {7, 7},     {0, 0}};
  for (auto [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;

  // Against rounding done the long way, on halves, near-halves, large values and the sign of
  // zero: every whole number below 2^52 and its neighbours.
  const auto longWay = [](double v) {
    if (!std::isfinite(v)) return v;
    // Half of a tie ends in .25 or .75, so round() never meets a tie itself: 2.5 gives 1.25, 1,
    // then 2, and 3.5 gives 1.75, 2, then 4.
    if (std::fabs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
    return std::round(v);
  };
  // From 2^52 = 4503599627370496 on, doubles hold no fraction, so values must come back unchanged.
  // Just below it they are 0.5 apart, so ties still occur.
  for (double base : {0.0, 1.0, 2.0, 1e6, 4503599627370494.0, 4503599627370495.0,
                      4503599627370496.0, 9007199254740993.0, 1e300}) {
    for (double offset : {0.0, 0.25, 0.5, 0.75, 1.5}) {
      // Neighbours of a tie must not be taken for one: the double just below 0.5 has to give 0,
      // while adding 0.5 and flooring would give 1.
      for (const double v : {base + offset, -(base + offset), std::nextafter(base + offset, 0.0),
                             std::nextafter(base + offset, 1e308)}) {
        const double got = RoundHalfEven(v);
        EXPECT_EQ(got, longWay(v)) << v;
        // EXPECT_EQ takes 0 and -0 as equal, so the sign needs its own check: -0.25 must give -0.
        EXPECT_EQ(std::signbit(got), std::signbit(longWay(v))) << v;
      }
    }
  }
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(RoundHalfEven(-std::numeric_limits<double>::infinity()),
            -std::numeric_limits<double>::infinity());
}

TEST(Numbers, CheckedConversionsFailOutsideTheirRange) {
  // The range applies to the rounded value, not to the input, so 32767.4 passes although it is
  // above 32767.
  EXPECT_EQ(ToInt16(32767.4), 32767);
  EXPECT_EQ(ToInt16(32767.5), std::nullopt);  // rounds to 32768
  EXPECT_EQ(ToInt16(-32768.5), -32768);       // half to even stays in range
  EXPECT_EQ(ToInt16(-32769), std::nullopt);
  EXPECT_EQ(ToInt16(std::nan("")), std::nullopt);
  EXPECT_EQ(ToInt32(2147483647.0), 2147483647);
  EXPECT_EQ(ToInt32(2147483648.0), std::nullopt);
  EXPECT_EQ(ToInt32(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(ToInt32(2.5), 2);
}

TEST(Numbers, DivisionTruncatesTowardZero) {
  EXPECT_EQ(DivToZero(7, 2), 3);
  EXPECT_EQ(DivToZero(-7, 2), -3);
  // The exact quotient is -250.5; rounding down would give -251.
  EXPECT_EQ(DivToZero(-501, 2), -250);
}

TEST(Numbers, NumberRule) {
  // At most seven significant digits are kept: 1234567 stays whole, while 12345678 needs eight and
  // turns into exponent form. Seven also hide the binary error of 0.1f, and negative zero loses
  // its sign.
  const std::pair<float, const char*> cases[] = {{500, "500"},
                                                 {2.5f, "2.5"},
                                                 {0.1f, "0.1"},
                                                 {-4, "-4"},
                                                 {0, "0"},
                                                 {-0.0f, "0"},
                                                 {1234567, "1234567"},
                                                 {12345678, "1.234568e+07"},
                                                 {1.0f / 3, "0.3333333"},
                                                 {8265, "8265"},
                                                 {-0.75f, "-0.75"},
                                                 {3.4e38f, "3.4e+38"}};
  for (auto [in, out] : cases) EXPECT_EQ(FormatNumber(in), out) << in;
}

TEST(Numbers, ParseNumberReadsWhatTheRuleWrites) {
  // Compares texts, not floats, because writing can lose digits: 12345678 is written as
  // 1.234568e+07, which reads back as 12345680 but is written the same way again.
  for (float v : {500.0f, 2.5f, 0.1f, -4.0f, 12345678.0f, 1e-7f, 3.4e38f}) {
    ASSERT_TRUE(ParseNumber(FormatNumber(v)).has_value()) << v;
    EXPECT_EQ(FormatNumber(*ParseNumber(FormatNumber(v))), FormatNumber(v));
  }
  EXPECT_EQ(ParseNumber(" 7 "), 7.0f);
  EXPECT_EQ(ParseNumber("+1.5"), 1.5f);
  EXPECT_EQ(ParseNumber("1e3"), 1000.0f);
  // Below the range of a double a value is zero, with its sign, not a failure.
  for (const char* tiny : {"1e-400", "0.0001e-320", "123456e-330", "-1e-400", "-.5e-99999999999"}) {
    ASSERT_TRUE(ParseNumber(tiny).has_value()) << tiny;
    EXPECT_EQ(*ParseNumber(tiny), 0.0f) << tiny;
    EXPECT_EQ(std::signbit(*ParseNumber(tiny)), tiny[0] == '-') << tiny;
  }
  // Too large is a failure here, unlike too small: 1e39 exceeds the largest float, about 3.4e38. A
  // number followed by other characters is refused as a whole, not read up to them.
  for (const char* bad : {"", " ", "abc", "3x", "1,5", "inf", "nan", "1e39", "0x10", "--1", "."})
    EXPECT_EQ(ParseNumber(bad), std::nullopt) << bad;
}

// A text is a number when its value, rounded once to the nearest single (an exact half to the
// even one), is finite; the values round straight to a single, not through a double.
TEST(Numbers, ParseNumberAtTheEdgesOfTheSingleRange) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kLeast = std::numeric_limits<float>::denorm_min();
  // 2^128 - 2^103, halfway between the largest single and 2^128, rounds to infinity.
  const std::string halfway = "340282356779733661637539395458142568448";
  // 2^-150, halfway between zero and the least single, rounds to zero.
  const std::string halfLeast =
      "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319"
      "094181060791015625e-46";
  const std::pair<std::string, std::optional<float>> cases[] = {
      {"3.40282347e+38", kMax},
      {"-3.40282347e+38", -kMax},
      {"3.4028235e38", kMax},
      {"340282356779733661637539395458142568447", kMax},
      {"-340282356779733661637539395458142568447", -kMax},
      {halfway, std::nullopt},
      {"-" + halfway, std::nullopt},
      {"3.4028236e38", std::nullopt},
      {"1.401298464e-45", kLeast},
      {"-1.401298464e-45", -kLeast},
      {"7.0064923216240862e-46", kLeast},
      {halfLeast, 0.0f},
      {"-" + halfLeast, -0.0f},
      {"7.006492e-46", 0.0f},
      {"1.17549435e-38", std::numeric_limits<float>::min()},
      // Just above halfway between 1 and the next single: a double would hold the halfway
      // value itself, which rounds down to 1.
      {"1.0000000596046447753906250000000000001", 1.00000011920928955078125f},
      {"1.000000059604644775390625", 1.0f},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    const std::optional<float> got = ParseNumber(text);
    EXPECT_EQ(got.has_value(), value.has_value());
    if (got && value) {
      EXPECT_EQ(*got, *value);
      EXPECT_EQ(std::signbit(*got), std::signbit(*value));
    }
  }
}

TEST(Numbers, NumericKeys) {
  EXPECT_EQ(NumericTextValue("12"), 12);
  EXPECT_EQ(NumericTextValue("007"), 7);
  EXPECT_EQ(NumericTextValue("1.5"), 1.5);
  EXPECT_EQ(NumericTextValue(" -4 "), -4);
  EXPECT_EQ(NumericTextValue("2e3"), 2000);
  // Beyond the range of a double: huge values are infinite, tiny ones zero.
  const std::pair<const char*, double> beyond[] = {{"1e400", HUGE_VAL},
                                                   {"-1e400", -HUGE_VAL},
                                                   {"1000e306", HUGE_VAL},
                                                   {"0.01e311", HUGE_VAL},
                                                   {"12e99999999999", HUGE_VAL},
                                                   {"1e-400", 0},
                                                   {"-1e-400", 0},
                                                   {"0.05e-330", 0},
                                                   {"5.3e-330", 0},
                                                   {"123456e-330", 0},
                                                   {"0.0e-400", 0}};
  // Mantissa and exponent count together: 1000e306 is 1e309 and overflows, though an exponent of
  // 306 alone would fit. The sign of a zero result is not checked, as -0 equals 0.
  for (const auto& [text, value] : beyond) EXPECT_EQ(NumericTextValue(text), value) << text;
  for (const char* no : {"A1", "12a", "", "x7", "1 2"})
    EXPECT_EQ(NumericTextValue(no), std::nullopt);
}

TEST(Grid, SnapToGrid) {
  const std::pair<float, float> cases[] = {
      {250, 0},       {251, 500},    {749, 500},       {751, 1000},     {0, 0},
      {-300, 0},      {-800, -500},  {-1000, -1000},   {750, 500},      {32500, 32500},
      {32760, 33000}, {32749, 32500}, {66120, 66000},  {-32999, -32500},
      // beyond the whole numbers that a single holds exactly: held at the grid's edge
      {16777000, 16777000}, {16777216, 16777000}, {1e9f, 16777000}, {-1e9f, -16777000}};
  for (auto [in, out] : cases) EXPECT_EQ(SnapCoordinate(in), out) << in;
  float x = 251, y = 749;
  SnapToGrid(x, y);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 500);
}

TEST(Grid, HomePositions) {
  struct Case {
    float w, h;
    Point st, fn;
  };
  const Case cases[] = {
      {1000, 1000, {500, 0}, {500, 0}},         // (1000-500)/2 = 250 snaps down
      {2000, 999, {500, 0}, {1500, 0}},         // 499 div 2 = 249
      {3250, 2500, {500, 1000}, {2500, 1000}},  // Fn: 2750 is a tie, goes down
      {3260, 2600, {500, 1000}, {3000, 1000}},
      {1000, 300, {500, 0}, {500, 0}},  // negative Y snaps toward zero
      {1000, -900, {500, -500}, {500, -500}},
      {1e7f, 7000, {500, 3000}, {9999500, 3000}},
      {1e9f, 7000, {500, 3000}, {16777000, 3000}},  // too wide: clamped
  };
  for (const Case& c : cases) {
    const HomePositions hp = ComputeHomePositions(c.w, c.h);
    EXPECT_EQ(hp.Start.X, c.st.X) << c.w << "x" << c.h;
    EXPECT_EQ(hp.Start.Y, c.st.Y) << c.w << "x" << c.h;
    EXPECT_EQ(hp.Finish.X, c.fn.X) << c.w << "x" << c.h;
    EXPECT_EQ(hp.Finish.Y, c.fn.Y) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace tarnel
