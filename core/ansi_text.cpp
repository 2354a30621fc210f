/*
 * Converts between Windows-1252 bytes and Unicode without the platform's help. Bytes below 0x80
 * and from 0xA0 on stand for the character of their own number. Bytes 0x80..0x9F go through
 * windows1252High, which is read forward to decode and searched to encode.
 */
#include "core/ansi_text.h"

#include <algorithm>
#include <iterator>

namespace {

// The characters of the bytes 80..9F; A0..FF are the Latin-1 characters of their number.
constexpr char16_t windows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Encodes one 16-bit code unit as UTF-8 in one to three bytes; for example, 0xE9 gives 0xC3 (0xC0
// | 0xE9 >> 6) and then 0xA9 (0x80 | 0x29).
void lf_appendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

} // namespace

std::string gf_windows1252ToUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    lf_appendUtf8(utf8, byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : static_cast<char16_t>(byte));
  }
  return utf8;
}

std::optional<std::string> gf_utf16ToWindows1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    // Code units up to 0x7F and from 0xA0 to 0xFF become the byte of the same number; any other
    // must appear in the table, or the whole text gives none.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    const auto* const found = std::find(std::begin(windows1252High), std::end(windows1252High), c);
    if (found == std::end(windows1252High)) return std::nullopt;
    // The entry's index gives the byte: index 3 becomes 0x83.
    out += static_cast<char>(0x80 + (found - std::begin(windows1252High)));
  }
  return out;
}
