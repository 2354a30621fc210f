#pragma once
// Log.txt and the report files are read by people, in editors that take them as UTF-8.
// What they quote comes from anywhere: aircraft.cfg lines, folder names, registry values,
// the simulator's texts, datagrams from any host on the network. A byte that is no UTF-8, a
// NUL or a stray CR would show as garbage, cut the line short in some editors or hide what
// follows, and a line break would start a line of the sender's choosing; here each becomes an
// escape that says which byte or character it was.
#include "core/text_files.h"

#include <string>
#include <string_view>
#include <vector>

// Text quoted from outside, made one harmless piece of a line: valid UTF-8 as it stands, tab
// too; a NUL as \0, a line feed as \n, a CR as \r, every other control character below 0x80
// and every byte that is not part of a valid UTF-8 sequence as \xNN, the control characters
// U+0080 to U+009F (NEL, U+0085, a line break among them) and the line and paragraph
// separators U+2028 and U+2029 as \uNNNN.
std::string gf_readableText(std::string_view text);
// The same for text read from a file of that encoding: ANSI text is first taken through
// the platform's ANSI code page, so that a folder name with an accented letter reads as
// that letter. Bytes the code page has no character for are escaped as above.
std::string gf_readableText(std::string_view text, TextEncoding origin);
// A line of the log as the program writes it: the line feeds before and after its text (the
// blank lines the program sets around a block) stay, everything between is made readable as
// above, so that nothing a line quotes can start a line of its own.
std::string gf_readableLine(std::string_view line);
// Each line of a report made readable, keeping the line feeds the program wrote into it.
std::vector<std::string> gf_readableLines(std::vector<std::string> lines);
