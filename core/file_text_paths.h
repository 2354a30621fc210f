#pragma once
// Folder and file names that other programs write into their text files (scenery lists,
// add-on records, aircraft.cfg) are text of the encoding the file was read in: an ANSI
// file's names are bytes of its code page, not UTF-8. Here, and only here, such a text
// becomes the UTF-8 text of a path (core/files.h).
#include "core/text_files.h"

#include <stdexcept>
#include <string>
#include <string_view>

// A text that names no file: it is no text of the encoding it was read in, or it holds a
// NUL character.
class PathTextError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// ANSI text through the platform's ANSI code page; UTF-8 text as it stands, and so UTF-16
// text, which the readers made UTF-8. Throws PathTextError, saying why, for text that names
// no file: callers give up that one entry, not the file it stands in.
std::string gf_fileTextToPathText(std::string_view text, TextEncoding origin);
