/*
 * Reads text files written as UTF-16 in either byte order, as UTF-8 with or without a mark, or as
 * ANSI, and turns them into UTF-8 lines; it also writes lines back. gf_detectTextEncoding judges a
 * file by at most encodingLookAhead first bytes, and gf_readEncodedLines then picks the reader for
 * that encoding. UTF-16 is rebuilt unit by unit and converted with gf_utf16ToUtf8. UTF-8 and ANSI
 * files are split by gf_readAllLines, with the UTF-8 mark cut from the first line. Readers that
 * take a vector append to it. The writers hand a lambda to gf_writeReplacing, and
 * gf_writeEncodedLines turns lines back into the bytes of the encoding they were read in.
 */
#include "core/text_files.h"

#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"
#include "core/shell/status_line.h"
#include "core/system_error.h"
#include "core/utf16.h"

#include <algorithm>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace {

// Checks only the byte structure. Each lead byte gives a length of 1 to 4, and every following
// byte of that length must have the form 10xxxxxx. For example, C3 A9 gives length 2 with A9 a
// continuation, so it is valid. A lone A9 as a lead byte matches no pattern, and the whole prefix
// then counts as ANSI.
bool lf_isValidUtf8Prefix(const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size;) {
    const unsigned char lead = bytes[i];
    std::size_t length = 0;
    if ((lead & 0x80) == 0)
      length = 1;
    else if ((lead & 0xE0) == 0xC0)
      length = 2;
    else if ((lead & 0xF0) == 0xE0)
      length = 3;
    else if ((lead & 0xF8) == 0xF0)
      length = 4;
    else
      return false;
    if (i + length > size) return false; // also a character cut by the look-ahead
    for (std::size_t k = 1; k < length; ++k)
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Without a mark the bytes are read as big-endian; a mark of either order is skipped. Each pair of
// bytes makes one unit, and a trailing odd byte is never read. Each LF unit ends a line, and the
// last line is added only when it holds something, so an empty file adds no line. On a conversion
// error, lines already appended stay and the result is false.
bool lf_readUtf16Lines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t i = 0;
  bool bigEndian = true;
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      bigEndian = false;
      i = 2;
    } else if (b0 == 0xFE && b1 == 0xFF) {
      i = 2;
    }
  }
  std::u16string line;
  auto flush = [&]() {
    lines.push_back(gf_utf16ToUtf8(line));
    line.clear();
  };
  try {
    for (; i + 1 < bytes.size(); i += 2) {
      // In little-endian order the bytes 41 00 give hi 00 and lo 41, which is the unit 0x0041;
      // big-endian takes the same two bytes the other way round.
      const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
      const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
      const auto unit = static_cast<char16_t>((hi << 8) | lo);
      if (unit == u'\n')
        flush();
      else
        line.push_back(unit);
    }
    if (!line.empty()) flush();
  } catch (const win32::Utf8ConversionException& e) {
    gf_showMessage(fmt::format("conversion from error from utf16 to utf8, code: {}", e.errorCode()), true);
    return false;
  } catch (const std::runtime_error& e) {
    gf_showMessage(fmt::format("conversion from error from utf16 to utf8: {}", e.what()), true);
    return false;
  }
  return true;
}

// Binary, so that a line reads the same on every platform: only a CR LF pair is a line end.
bool lf_readTextLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  gf_readAllLines(file, lines);
  return true;
}

} // namespace

// A read shorter than encodingLookAhead sets only eof and fail, not bad. A short file is therefore
// still judged by the gcount bytes it had, and only a stream error gives NoneFound.
TextEncoding gf_detectTextEncoding(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    gf_log(fmt::format("Cannot open file {} for character encoding. Win32 error: {}", gf_pathText(path),
                       gf_lastSystemError()));
    return TextEncoding::NoneFound;
  }
  char bytes[encodingLookAhead];
  file.read(bytes, encodingLookAhead);
  if (file.bad()) return TextEncoding::NoneFound;
  return gf_detectTextEncodingOfBytes(std::string_view(bytes, static_cast<std::size_t>(file.gcount())));
}

TextEncoding gf_detectTextEncodingOfBytes(std::string_view firstBytes) {
  const auto size = std::min(firstBytes.size(), encodingLookAhead);
  const auto* bytes = reinterpret_cast<const unsigned char*>(firstBytes.data());
  // Fewer than two bytes, an empty file included, decide nothing. The UTF-8 mark needs three bytes
  // and is tried before the two UTF-16 marks. Plain ASCII passes the UTF-8 check and comes out as
  // Utf8WithoutBom.
  if (size < 2) return TextEncoding::NoneFound;
  if (size > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return TextEncoding::Utf8WithBom;
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) return TextEncoding::Unicode;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) return TextEncoding::UnicodeBigEndian;
  return lf_isValidUtf8Prefix(bytes, size) ? TextEncoding::Utf8WithoutBom : TextEncoding::Ansi;
}

std::string_view gf_encodingName(TextEncoding encoding) {
  static const std::map<TextEncoding, std::string_view> names{{TextEncoding::Ansi, "ANSI"},
                                                              {TextEncoding::Unicode, "Unicode"},
                                                              {TextEncoding::UnicodeBigEndian, "Unicode_big_endian"},
                                                              {TextEncoding::Utf8WithBom, "UTF8_with_BOM"},
                                                              {TextEncoding::Utf8WithoutBom, "UTF8_without_BOM"},
                                                              {TextEncoding::NoneFound, "none_found"}};
  const auto found = names.find(encoding);
  // Only a value outside the six named ones, such as one cast from an integer, reaches this throw.
  if (found == names.end()) throw std::out_of_range("invalid map<K, T> key");
  return found->second;
}

// Lines are appended to what the vector already holds. NoneFound, or any other value not handled
// below, throws runtime_error.
bool gf_readEncodedLines(TextEncoding encoding, const std::filesystem::path& path, std::vector<std::string>& lines) {
  switch (encoding) {
  case TextEncoding::Unicode:
  case TextEncoding::UnicodeBigEndian:
    return lf_readUtf16Lines(path, lines);
  case TextEncoding::Utf8WithBom: {
    const auto first = lines.size();
    if (!lf_readTextLines(path, lines)) return false;
    // The mark sits at the start of the first line this call read, which is at index first rather
    // than 0 because the vector may already hold lines. The min keeps the erase within that line.
    if (lines.size() > first) lines[first].erase(0, std::min<std::size_t>(3, lines[first].size()));
    return true;
  }
  case TextEncoding::Ansi:
  case TextEncoding::Utf8WithoutBom:
    return lf_readTextLines(path, lines);
  default:
    throw std::runtime_error(
        fmt::format("file {} has unknown charset: {}", gf_pathText(path), gf_encodingName(encoding)));
  }
}

bool gf_readExtTextFileToStringVector(const std::filesystem::path& path, std::vector<std::string>& lines) {
  TextEncoding encoding{};
  return gf_readExtTextFileToStringVector(path, lines, encoding);
}

bool gf_readExtTextFileToStringVector(const std::filesystem::path& path, std::vector<std::string>& lines,
                                      TextEncoding& encoding) {
  // Set before detection, so a throw during detection leaves it NoneFound for the caller.
  encoding = TextEncoding::NoneFound;
  try {
    encoding = gf_detectTextEncoding(path);
    if (encoding == TextEncoding::NoneFound) return false;
    return gf_readEncodedLines(encoding, path, lines);
  } catch (const std::exception& e) {
    gf_log(fmt::format("gf_readExtTextFileToStringVector {}", e.what()));
    return true;
  }
}

void gf_readAllLines(std::istream& in, std::vector<std::string>& lines) {
  std::string line;
  while (std::getline(in, line)) {
    // A CR LF pair ends a line like a lone LF; any other CR is part of the text, also one
    // at the end of a last line that has no LF.
    if (!in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
}

// The text goes out followed by one LF, and the lines below each get one LF.
bool gf_writeTextToFile(std::string_view text, const std::filesystem::path& path) {
  return gf_writeReplacing(path, {}, [&](std::ostream& file) { file << text << '\n'; });
}

bool gf_writeLinesToFile(const std::vector<std::string>& lines, const std::filesystem::path& path) {
  return gf_writeReplacing(path, {}, [&](std::ostream& file) {
    for (const auto& line : lines) file << line << '\n';
  });
}

bool gf_writeEncodedLines(TextEncoding encoding, const std::vector<std::string>& lines, std::string_view lineEnd,
                          const std::filesystem::path& path) {
  std::string bytes;
  if (encoding == TextEncoding::Unicode || encoding == TextEncoding::UnicodeBigEndian) {
    const bool bigEndian = encoding == TextEncoding::UnicodeBigEndian;
    std::u16string text(1, u'\xFEFF');
    try {
      // A line or line end that fails conversion stops the write before the file is touched.
      for (const auto& line : lines) text += gf_utf8ToUtf16(line) + gf_utf8ToUtf16(lineEnd);
    } catch (const std::exception& e) {
      gf_log(fmt::format("{} not written: {}", gf_pathText(path), e.what()));
      return false;
    }
    bytes.reserve(text.size() * 2);
    // Each unit is split into its high and low byte and written in the file's order. For example,
    // U+00E9 becomes 00 E9 in big-endian and E9 00 in little-endian. The leading U+FEFF thus
    // becomes the mark FE FF or FF FE that detection looks for.
    for (const char16_t unit : text) {
      const auto high = static_cast<char>(unit >> 8);
      const auto low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? high : low;
      bytes += bigEndian ? low : high;
    }
  } else {
    // Every encoding other than UTF-16, NoneFound included, writes the UTF-8 bytes as they are;
    // only Utf8WithBom gets a mark before them.
    if (encoding == TextEncoding::Utf8WithBom) bytes = "\xEF\xBB\xBF";
    for (const auto& line : lines) bytes.append(line).append(lineEnd);
  }
  // Opened binary, so the chosen line end and the UTF-16 bytes reach the file unchanged.
  return gf_writeReplacing(path, std::ios::binary, [&](std::ostream& file) { file << bytes; });
}

// count only reserves room. The member is cleared first, and a file that cannot be opened leaves
// it empty. The returned reference is the member itself, so it is valid as long as this object
// lives.
std::vector<std::string>& TextLinesFile::readLines(std::size_t count) {
  lines.clear();
  std::ifstream file(path, std::ios::binary);
  if (file) {
    lines.reserve(count);
    gf_readAllLines(file, lines);
  }
  return lines;
}
