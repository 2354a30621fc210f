#pragma once
// Numbers with a fixed count of decimals, as std::to_chars writes them in its fixed format
// and {fmt} with "{:.6f}": the number's exact value rounded to the nearest, halves to the even
// digit, a minus before every negative number (-0.000000 too). Stand files hold hundreds of
// thousands of them.
#include <array>
#include <string_view>

// Room for the largest double with its decimals.
using FixedTextBuffer = std::array<char, 330>;

// The text of the value with `decimals` decimals (0 to 17), made in the buffer.
std::string_view gf_fixedText(FixedTextBuffer& buffer, double value, int decimals);
