#include "core/ansi_text.h"

#include "core/errors.h"
#include "core/utf16.h"

#include <climits>
#include <windows.h>

std::uint32_t gf_ansiCodePage() { return GetACP(); }

std::optional<std::string> gf_ansiToUtf8(std::string_view ansi) {
  if (ansi.empty()) return std::string{};
  if (ansi.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int inLength = static_cast<int>(ansi.size());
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
