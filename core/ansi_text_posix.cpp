/*
 * Natively the ANSI code page is fixed at 1252, and both directions use the platform-free
 * Windows-1252 converters.
 */
#include "core/ansi_text.h"

#include "core/errors.h"
#include "core/utf16.h"

std::uint32_t gf_ansiCodePage() { return 1252; }

std::optional<std::string> gf_ansiToUtf8(std::string_view ansi) { return gf_windows1252ToUtf8(ansi); }

// Text that is no UTF-8 makes the UTF-16 step throw, which gives none.
std::optional<std::string> gf_utf8ToAnsi(std::string_view utf8) {
  try {
    return gf_utf16ToWindows1252(gf_utf8ToUtf16(utf8));
  } catch (const win32::Utf8ConversionException&) {
    return std::nullopt;
  }
}
