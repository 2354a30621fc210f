#include "core/fixed_text.h"

#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace {

// The text std::to_chars makes in its fixed format, which the stand files have always held.
std::string toChars(double value, int decimals) {
  FixedTextBuffer buffer;
  const auto made = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  return {buffer.data(), made.ptr};
}

std::string fixed(double value, int decimals) {
  FixedTextBuffer buffer;
  return std::string(gf_fixedText(buffer, value, decimals));
}

} // namespace

// The exact value rounds to the nearest, a tie to the even digit; a negative number keeps its
// minus, zero too.
TEST(FixedText, RoundsTheExactValue) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {52.3, 6, "52.300000"},
      {0.0, 6, "0.000000"},
      {-0.0, 6, "-0.000000"},
      {-0.0000001, 6, "-0.000000"},
      {0.0078125, 6, "0.007812"}, // exactly halfway: the even digit
      {0.0234375, 6, "0.023438"}, // exactly halfway, upwards to the even digit
      {1.0000005, 6, "1.000001"}, // the nearest double lies a little above halfway
      {12.3456785, 6, "12.345678"}, // and this one a little below
      {179.9999996, 6, "180.000000"},
      {0.25, 1, "0.2"},
      {0.75, 1, "0.8"},
      {-0.25, 1, "-0.2"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.125, 2, "0.12"},
      {27.75, 1, "27.8"},
      {359.96, 1, "360.0"},
      {4503599627370495.5, 0, "4503599627370496"}, // below 2^52, a tie
      {4503599627370497.0, 1, "4503599627370497.0"}, // beyond 2^52
      {-1e40, 6, "-10000000000000000303786028427003666890752.000000"},
      {std::numeric_limits<double>::denorm_min(), 6, "0.000000"},
      {0.1234567, 7, "0.1234567"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    EXPECT_EQ(fixed(c.value, c.decimals), toChars(c.value, c.decimals)) << c.value << " " << c.decimals;
  }
  for (const double odd : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max()})
    for (const int decimals : {0, 1, 6})
      EXPECT_EQ(fixed(odd, decimals), toChars(odd, decimals)) << odd << " " << decimals;
}

// Numbers of every size, and those a unit of the last place beside a half of the last decimal,
// where the scaled number may round the other way than the exact one, are written as to_chars
// writes them.
TEST(FixedText, WritesWhatToCharsWrites) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> exponent(-9.0, 17.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int decimals = 0; decimals <= 7; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    for (int i = 0; i < 20000; ++i) {
      const double any = std::pow(10.0, exponent(random)) * (i % 2 == 0 ? 1.0 : -1.0);
      ASSERT_EQ(fixed(any, decimals), toChars(any, decimals)) << any << " " << decimals;
      const double half = (std::floor(unit(random) * std::pow(10.0, static_cast<double>(i % 12))) + 0.5) / scale;
      for (const double near :
           {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), std::nextafter(std::nextafter(half, 0.0), 0.0),
            std::nextafter(std::nextafter(half, 1e300), 1e300)})
        ASSERT_EQ(fixed(near, decimals), toChars(near, decimals)) << near << " " << decimals;
    }
  }
}
