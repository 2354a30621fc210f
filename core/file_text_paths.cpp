/*
 * Turns a name read from a text file into path text, checking it against the encoding it came in
 * and throwing PathTextError with the reason.
 */
#include "core/file_text_paths.h"

#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/utf16.h"

#include <algorithm>
#include <fmt/format.h>

std::string gf_fileTextToPathText(std::string_view text, TextEncoding origin) {
  if (text.find('\0') != std::string_view::npos) throw PathTextError("holds a NUL character");
  // ASCII reads the same in every encoding, and most names are ASCII.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(text);
  if (origin == TextEncoding::Ansi) {
    auto utf8 = gf_ansiToUtf8(text);
    if (!utf8) throw PathTextError(fmt::format("has bytes that code page {} has no character for", gf_ansiCodePage()));
    return std::move(*utf8);
  }
  try {
    // Converted only as a test: a throw marks invalid UTF-8, and otherwise the text is returned
    // unchanged.
    gf_utf8ToUtf16(text);
  } catch (const win32::Utf8ConversionException&) {
    throw PathTextError("is not valid UTF-8");
  }
  return std::string(text);
}
