#include "core/ansi_text.h"

std::uint32_t gf_ansiCodePage() { return 1252; }

std::optional<std::string> gf_ansiToUtf8(std::string_view ansi) { return gf_windows1252ToUtf8(ansi); }
