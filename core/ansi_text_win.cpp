/*
 * On Windows, ANSI text goes through the system's code page with the Win32 converters, always by
 * way of UTF-16. Each step that fails gives none.
 */
#include "core/ansi_text.h"

#include "core/errors.h"
#include "core/utf16.h"

#include <climits>
#include <windows.h>

std::uint32_t gf_ansiCodePage() { return GetACP(); }

std::optional<std::string> gf_ansiToUtf8(std::string_view ansi) {
  // Empty text is answered at once, since a zero length from the system means failure.
  if (ansi.empty()) return std::string{};
  // The system's lengths are int, so longer text cannot be passed and gives none.
  if (ansi.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int inLength = static_cast<int>(ansi.size());
  // The first call, with no buffer, only measures; MB_ERR_INVALID_CHARS makes a byte with no
  // character fail instead of becoming a replacement.
  const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), inLength, nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), inLength, wide.data(), length) == 0)
    return std::nullopt;
  try {
    return gf_utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
  } catch (const win32::Utf8ConversionException&) {
    return std::nullopt;
  }
}

std::optional<std::string> gf_utf8ToAnsi(std::string_view utf8) {
  if (utf8.empty()) return std::string{};
  // A system whose ANSI code page is UTF-8 takes the text as it is (and refuses the test for
  // replaced characters below).
  if (GetACP() == CP_UTF8) return std::string(utf8);
  std::u16string wide;
  try {
    wide = gf_utf8ToUtf16(utf8);
  } catch (const win32::Utf8ConversionException&) {
    return std::nullopt;
  }
  if (wide.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const auto* in = reinterpret_cast<const wchar_t*>(wide.data());
  const int inLength = static_cast<int>(wide.size());
  // No best fit: a path with a character replaced would name another file.
  BOOL replaced = FALSE;
  // Measured first, then written; a character the code page lacks sets replaced in either call and
  // gives none.
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, in, inLength, nullptr, 0, nullptr, &replaced);
  if (length == 0 || replaced) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, in, inLength, ansi.data(), length, nullptr, &replaced) == 0 ||
      replaced)
    return std::nullopt;
  return ansi;
}
