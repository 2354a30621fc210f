#pragma once
// Names from outside that go on to the simulator, into files and into the log (a callsign, a
// registration, a type code) keep to printable ASCII: the same text in every code page, never
// cut short by a NUL, never breaking a line.
#include <algorithm>
#include <string>
#include <string_view>

inline bool gf_isPlainCharacter(char c) { return c >= 0x20 && c <= 0x7E; }

inline bool gf_isPlainText(std::string_view text) { return std::all_of(text.begin(), text.end(), gf_isPlainCharacter); }

// Every byte outside printable ASCII (a control byte, a NUL, a byte of any other encoding)
// becomes '?'; the text keeps its length.
inline void gf_makePlain(std::string& text) {
  for (char& c : text)
    if (!gf_isPlainCharacter(c)) c = '?';
}
