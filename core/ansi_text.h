#pragma once
// 8-bit text of the platform's ANSI code page: what other programs write into their files
// when they write neither UTF-16 nor UTF-8. On Windows that is the system's code page;
// natively it is Windows-1252, the code page of most of the simulator's users, so that the
// native build reads such files as a Western Windows does.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code page ANSI text is read in (1252 natively).
std::uint32_t gf_ansiCodePage();
// ANSI text as UTF-8; nothing when a byte (or a sequence of a multi-byte code page) is no
// character of the code page.
std::optional<std::string> gf_ansiToUtf8(std::string_view ansi);
// UTF-8 text in the ANSI code page, as the simulator's file functions take a path; nothing
// when the text is no UTF-8 or a character has no byte of its own in the code page.
std::optional<std::string> gf_utf8ToAnsi(std::string_view utf8);
// UTF-16 text as Windows-1252, the same on every platform; nothing for a character the code
// page lacks.
std::optional<std::string> gf_utf16ToWindows1252(std::u16string_view text);
// Windows-1252 text as UTF-8, the same on every platform. The five bytes the code page
// leaves out (81, 8D, 8F, 90, 9D) become the control characters of the same number, as
// Windows reads them.
std::string gf_windows1252ToUtf8(std::string_view text);
