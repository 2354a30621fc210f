#include "core/readable_text.h"

#include "core/ansi_text.h"

#include <fmt/format.h>

namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0: no over-long forms,
// no UTF-16 surrogates, nothing above U+10FFFF.
std::size_t lf_sequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const auto lead = byte(0);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || text.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  if (lead == 0xE0 && byte(1) < 0xA0) return 0;
  if (lead == 0xED && byte(1) >= 0xA0) return 0;
  if (lead == 0xF0 && byte(1) < 0x90) return 0;
  if (lead == 0xF4 && byte(1) >= 0x90) return 0;
  return length;
}

} // namespace

std::string gf_readableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (const auto length = lf_sequenceLength(text, i)) {
        // The control characters U+0080 to U+009F, among them what Windows-1252 makes of the
        // five bytes it has no letter for, show nothing.
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (c == 0xC2 && second < 0xA0)
          shown += fmt::format("\\u{:04X}", second);
        else
          shown.append(text.substr(i, length));
        i += length;
        continue;
      }
      shown += fmt::format("\\x{:02X}", c);
    } else if (c == '\0') {
      shown += "\\0";
    } else if (c == '\r') {
      shown += "\\r";
    } else if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
      shown += fmt::format("\\x{:02X}", c);
    } else {
      shown += static_cast<char>(c);
    }
    ++i;
  }
  return shown;
}

std::string gf_readableText(std::string_view text, TextEncoding origin) {
  if (origin == TextEncoding::Ansi)
    if (const auto utf8 = gf_ansiToUtf8(text)) return gf_readableText(*utf8);
  return gf_readableText(text);
}

std::vector<std::string> gf_readableLines(std::vector<std::string> lines) {
  for (auto& line : lines) line = gf_readableText(line);
  return lines;
}
