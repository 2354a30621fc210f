#include "core/fixed_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr int scaledDecimals = 6;
constexpr std::array<double, scaledDecimals + 1> scales{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

// "00", "01", ... "99" one after the other.
constexpr auto digitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t k = 0; k < 100; ++k) {
    pairs[2 * k] = static_cast<char>('0' + k / 10);
    pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
  }
  return pairs;
}();

// Writes the last two digits of the number before `digit` and takes them off the number.
char* lf_putPair(char* digit, std::uint64_t& number) {
  const auto pair = static_cast<std::size_t>(number % 100);
  number /= 100;
  digit -= 2;
  digit[0] = digitPairs[2 * pair];
  digit[1] = digitPairs[2 * pair + 1];
  return digit;
}

} // namespace

std::string_view gf_fixedText(FixedTextBuffer& buffer, double value, int decimals) {
  char* const begin = buffer.data();
  // The value scaled to a whole number of its last decimal takes a fraction of the time of
  // to_chars, which works out the digits of any number exactly. The scaling rounds once (the
  // scales are exact): the scaled number lies within a 2^-53 part of itself of the exact one.
  // Only a fraction that close to a half could round the other way than the exact number's
  // (a half exactly is a tie, which goes to the even digit): those, and numbers too large for
  // whole numbers, are left to to_chars.
  if (decimals >= 0 && decimals <= scaledDecimals) {
    const auto d = static_cast<std::size_t>(decimals);
    const double scaled = std::fabs(value) * scales[d];
    if (scaled < 0x1p52) { // NaN is not
      auto digits = static_cast<std::uint64_t>(scaled);
      const double fraction = scaled - static_cast<double>(digits); // exact
      if (std::fabs(fraction - 0.5) > scaled * 0x1p-52) {
        digits += fraction > 0.5 ? 1 : 0;
        // From the last digit back: the decimals, the point, and the whole part, at least 0.
        std::array<char, 24> reversed;
        char* const last = reversed.data() + reversed.size();
        char* digit = last;
        auto left = d;
        for (; left >= 2; left -= 2) digit = lf_putPair(digit, digits);
        if (left == 1) {
          *--digit = static_cast<char>('0' + digits % 10);
          digits /= 10;
        }
        if (d > 0) *--digit = '.';
        while (digits >= 100) digit = lf_putPair(digit, digits);
        if (digits >= 10)
          digit = lf_putPair(digit, digits);
        else
          *--digit = static_cast<char>('0' + digits);
        char* end = begin;
        if (std::signbit(value)) *end++ = '-';
        end = std::copy(digit, last, end);
        return {begin, static_cast<std::size_t>(end - begin)};
      }
    }
  }
  const auto made = std::to_chars(begin, begin + buffer.size(), value, std::chars_format::fixed, decimals);
  return {begin, static_cast<std::size_t>(made.ptr - begin)};
}
