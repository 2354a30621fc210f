#pragma once
// Log.txt and the report files are read by people, in editors that take them as UTF-8.
// What they quote comes from anywhere: aircraft.cfg lines, folder names, registry values,
// the simulator's texts. A byte that is no UTF-8, a NUL or a stray CR would show as garbage,
// cut the line short in some editors or hide what follows; here each becomes an escape
// that says which byte it was.
#include "core/text_files.h"

#include <string>
#include <string_view>
#include <vector>

// Valid UTF-8 as it stands, tab and line feed too; a NUL as \0, a CR as \r, every other
// control character below 0x80 and every byte that is not part of a valid UTF-8 sequence
// as \xNN, the control characters U+0080 to U+009F as \uNNNN.
std::string gf_readableText(std::string_view text);
// The same for text read from a file of that encoding: ANSI text is first taken through
// the platform's ANSI code page, so that a folder name with an accented letter reads as
// that letter. Bytes the code page has no character for are escaped as above.
std::string gf_readableText(std::string_view text, TextEncoding origin);
// Each line made readable, for a report file.
std::vector<std::string> gf_readableLines(std::vector<std::string> lines);
