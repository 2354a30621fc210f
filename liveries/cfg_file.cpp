#include "liveries/cfg_file.h"

#include "core/errors.h"
#include "core/file_reader.h"
#include "core/files.h"
#include "core/utf16.h"
#include "liveries/scan_reports.h"

#include <algorithm>
#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

void lf_splitLines(const fs::path& file, std::string_view text, CfgLines& lines) {
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    // A CR LF pair ends a line like a lone LF; any other CR is part of the text.
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    ++number;
    if (line.size() > maxCfgLineBytes) {
      gf_addInvalidCfgLine(fmt::format("{} line {} is longer than {} bytes and was left out", gf_pathText(file), number,
                                       maxCfgLineBytes));
      continue;
    }
    lines.push_back(line);
  }
}

// A line that is no UTF-16 (a lone surrogate, a file cut short within a pair) costs that
// line only: it is left out as an empty line, so the numbers of the others stay.
std::string lf_utf16Text(const fs::path& file, std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    units.push_back(static_cast<char16_t>((hi << 8) | lo));
  }
  // Whole, as nearly every file converts; line by line only when that fails.
  try {
    return gf_utf16ToUtf8(units);
  } catch (const win32::Utf8ConversionException&) {}
  const std::u16string_view all(units);
  std::string text;
  text.reserve(units.size());
  std::size_t number = 0;
  for (std::size_t start = 0; start <= all.size();) {
    auto end = all.find(u'\n', start);
    if (end == std::u16string_view::npos) end = all.size();
    ++number;
    try {
      text += gf_utf16ToUtf8(all.substr(start, end - start));
    } catch (const win32::Utf8ConversionException&) {
      gf_addInvalidCfgLine(
          fmt::format("{} line {} is no valid UTF-16 text and was left out", gf_pathText(file), number));
    }
    if (end < all.size()) text += '\n';
    start = end + 1;
  }
  return text;
}

} // namespace

CfgFile gf_readCfgFile(const fs::path& file) {
  CfgFile result;
  FileReader in(file);
  if (!in.isOpen()) return result;
  if (in.size() > maxCfgFileBytes) {
    gf_addInvalidCfgLine(
        fmt::format("{} is larger than {} bytes and was not scanned", gf_pathText(file), maxCfgFileBytes));
    return result;
  }
  const auto size = static_cast<std::size_t>(in.size());
  result.text = std::make_unique_for_overwrite<char[]>(size);
  const auto got = in.read(result.text.get(), size);
  if (!got || *got != size) return result;
  result.textSize = size;

  const auto bytes = result.textView();
  result.encoding = gf_detectTextEncodingOfBytes(bytes);
  std::size_t skip = 0;
  switch (result.encoding) {
  case TextEncoding::NoneFound:
    result.status = CfgFile::Status::noEncoding;
    return result;
  case TextEncoding::Unicode:
  case TextEncoding::UnicodeBigEndian: {
    const auto utf8 = lf_utf16Text(file, bytes, result.encoding == TextEncoding::UnicodeBigEndian);
    result.text = std::make_unique_for_overwrite<char[]>(utf8.size());
    std::copy(utf8.begin(), utf8.end(), result.text.get());
    result.textSize = utf8.size();
    break;
  }
  case TextEncoding::Utf8WithBom:
    skip = 3;
    break;
  default:
    break;
  }
  lf_splitLines(file, result.textView().substr(skip), result.lines);
  result.status = CfgFile::Status::read;
  return result;
}
