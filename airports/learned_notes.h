#pragma once
// What a user wrote into a learned file beside what the program reads from it: comments,
// text, entries of the meta block and the header that the program does not write itself, and
// attributes added to the program's own entries. The program writes the file anew from what
// it holds at every save; these go back where they stood: each comment or text before the
// element it preceded (of an entry or option, what it held goes before it too), or at the end
// of what held it; the user's own entries after the program's, in the order read.
#include "airports/airport_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A comment, text or entry of the meta block, the header or the top level, as XML text.
struct NamedNote {
  // The name of the program's entry (or top-level element) it stood before; empty: at the end.
  std::string before;
  std::string text;
};

// A comment or text of a stand's element or before it, as XML text.
struct StandNote {
  enum class Place : std::uint8_t { BeforeStand, BeforeOption, BeforeKeptOption, End };
  Place place = Place::End;
  // BeforeOption: the option's number (of a stand kept as its text, which of its `opt`
  // elements, from 1); BeforeKeptOption: which of the stand's kept options, from 0.
  std::int32_t index = 0;
  std::string text;

  bool operator==(const StandNote&) const = default;
};

struct LearnedNotes {
  std::vector<NamedNote> top;    // beside `meta`, `parameters` and `parkpositions`
  std::vector<NamedNote> meta;   // in the meta block
  std::vector<NamedNote> header; // in `parameters`
  // Attributes the user added to the program's own entries, by the entry's name, and to the
  // `meta` and `parameters` elements themselves (the empty name).
  std::vector<std::pair<std::string, AttributeList>> metaAttributes;
  std::vector<std::pair<std::string, AttributeList>> headerAttributes;
  std::unordered_map<std::string, std::vector<StandNote>> stands;     // by stand name
  std::unordered_map<std::size_t, std::vector<StandNote>> keptStands; // by place among the kept stands
  std::vector<std::string> listEnd;                                   // after the last stand

  bool empty() const;
};

// The notes of the top level, the meta block and the header of a loaded learned file, for an
// airport of this publisher whose learned file is handmade or not: the program's own entries
// are those it writes for it.
void gf_readHeadNotes(const StandFileDocument& file, const std::string& publisher, bool handmade, LearnedNotes& notes);

// The comments and text of a `parkpos` or `opt` element before it, back to the element of
// the same name before it, and for an `opt` those it holds.
std::vector<std::string> gf_notesBefore(pugi::xml_node element);
// The comments and text of a `parkpos` element after its last `opt`, or of `parkpositions`
// after its last `parkpos`.
std::vector<std::string> gf_notesAtEnd(pugi::xml_node element);

// The attributes of an element, the first of each name: an attribute given twice reads as
// its first one, and only that goes back into the file.
AttributeList gf_firstAttributes(const AttributeList& attributes);

// The learned file's text of the data with the notes where they stood; none when the data's
// meta block or header cannot be made. Without notes, the text gf_airportFileText makes.
std::optional<std::string> gf_learnedFileText(const AirportFileData& data, const LearnedNotes& notes);
