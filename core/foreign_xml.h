#pragma once
// XML documents that other programs write (the simulator's add-on lists, the add-on
// packages' add-on.xml) are read in the encoding their first bytes show, by the same rules
// as their text files, whatever their declaration claims: a UTF-16 or UTF-8 document gives
// UTF-8 texts, an ANSI document its bytes as they stand.
#include "core/text_files.h"

#include <filesystem>
#include <pugixml.hpp>

struct ForeignXml {
  pugi::xml_parse_result result;                   // status_file_not_found when the file cannot be opened
  TextEncoding encoding = TextEncoding::NoneFound; // of the document's texts, for gf_fileTextToPathText
};

ForeignXml gf_loadForeignXml(pugi::xml_document& document, const std::filesystem::path& file);
