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

// The line feeds at positions below `keepBefore` or from `keepFrom` on stay as they are;
// every other one is escaped with the rest.
std::string lf_readable(std::string_view text, std::size_t keepBefore, std::size_t keepFrom) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (const auto length = lf_sequenceLength(text, i)) {
        // The control characters U+0080 to U+009F, among them what Windows-1252 makes of the
        // five bytes it has no letter for, show nothing; NEL among them and the line and
        // paragraph separators break the line in some editors.
        const auto second = static_cast<unsigned char>(text[i + 1]);
        const auto third = length == 3 ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (c == 0xC2 && second < 0xA0)
          shown += fmt::format("\\u{:04X}", second);
        else if (c == 0xE2 && second == 0x80 && (third == 0xA8 || third == 0xA9))
          shown += third == 0xA8 ? "\\u2028" : "\\u2029";
        else
          shown.append(text.substr(i, length));
        i += length;
        continue;
      }
      shown += fmt::format("\\x{:02X}", c);
    } else if (c == '\n') {
      if (i < keepBefore || i >= keepFrom)
        shown += '\n';
      else
        shown += "\\n";
    } else if (c == '\0') {
      shown += "\\0";
    } else if (c == '\r') {
      shown += "\\r";
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      shown += fmt::format("\\x{:02X}", c);
    } else {
      shown += static_cast<char>(c);
    }
    ++i;
  }
  return shown;
}

} // namespace

std::string gf_readableText(std::string_view text) { return lf_readable(text, 0, text.size()); }

std::string gf_readableText(std::string_view text, TextEncoding origin) {
  if (origin == TextEncoding::Ansi)
    if (const auto utf8 = gf_ansiToUtf8(text)) return gf_readableText(*utf8);
  return gf_readableText(text);
}

std::string gf_readableLine(std::string_view line) {
  const auto first = line.find_first_not_of('\n');
  if (first == std::string_view::npos) return std::string(line);
  return lf_readable(line, first, line.find_last_not_of('\n') + 1);
}

std::vector<std::string> gf_readableLines(std::vector<std::string> lines) {
  for (auto& line : lines) line = lf_readable(line, line.size(), 0);
  return lines;
}
