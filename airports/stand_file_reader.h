#pragma once
// Reading a stand file (park or learned airport file): pugixml loads it whole, so nothing is
// applied from a file that turns out broken at its end; the head takes its meta block and
// header, and the stands are handed over one `parkpos` element at a time. What the readers
// find is what the document's lookups find: the first top-level `parkpositions`,
// /meta/info and /parameters/parameter entries by name.
#include "core/settings/parameter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A stand file loaded into a document, or why it did not load.
struct StandFileDocument {
  pugi::xml_document document;
  pugi::xml_parse_status status = pugi::status_ok;
};

// pugixml's default parsing with the comments kept: a learned file is written again with them.
inline constexpr unsigned standFileParsing = pugi::parse_default | pugi::parse_comments;

// The file as pugixml's load_file loads it: read into a buffer the document owns and parsed
// there with standFileParsing and encoding detection.
StandFileDocument gf_loadStandFile(const std::filesystem::path& path);
// A text in memory, as pugixml's load_string takes it.
StandFileDocument gf_standFileOfText(std::string_view text);

// The head of a loaded stand file. Its entries lie in the file's document, which must
// outlive it.
struct StandFileHead {
  using Entries = std::vector<std::pair<std::string_view, pugi::xml_attribute>>;
  pugi::xml_parse_status status = pugi::status_ok; // anything else: the file does not load
  // The /meta/info and /parameters/parameter entries: each name with the `value` attribute
  // of the first element that carries it (none when that element has none), in file order.
  Entries metaInfo;
  Entries parameters;

  bool loaded() const { return status == pugi::status_ok; }
  // pugixml's description of the status.
  std::string description() const;
};

StandFileHead gf_readStandFileHead(StandFileDocument& file);

// The file's first top-level `parkpositions`; none when it has none or did not load.
pugi::xml_node gf_standListElement(const StandFileDocument& file);
// Hands each `parkpos` child of it to `take`, in file order. Its attributes read as pugixml
// reads them: as_double and as_int for numbers (0 when absent), as_bool for flags (true when
// the text begins with 1, t, T, y or Y).
void gf_forEachParkpos(const StandFileDocument& file, const std::function<void(pugi::xml_node)>& take);

// Elements of a loaded file where stands or options could be that the readers pass over: a
// top-level element other than `meta`, `parameters` and the first `parkpositions`; a child of
// `meta` other than `info`, of `parameters` other than `parameter`, of that `parkpositions`
// other than `parkpos`, of a `parkpos` other than `opt`; a child of an `info`, `parameter` or
// `opt`. And elements read that give an attribute twice, which is no XML: the readers take
// the first, as the document's lookups do. A file with any is not read whole.
struct UnreadElements {
  std::size_t count = 0;
  std::string first; // the first of them, for the log ("Parkpos in parkpositions")

  // Counts one; only the first is told, so only the first is put into words.
  template <typename Words> void note(Words words) {
    if (count++ == 0) first = words();
  }
};
UnreadElements gf_unreadStandElements(const StandFileDocument& file);
// The same in parts, in this order: all but the children of the first top-level
// `parkpositions`, then each of its element children in file order. A reader that walks those
// children looks at each as it reads it.
void gf_noteUnreadHead(const StandFileDocument& file, UnreadElements& unread);
void gf_noteUnreadListElement(pugi::xml_node element, UnreadElements& unread);

// Reads the value of the first /meta/info entry named as the key into the key (the empty text
// when the entry has no value). Not found: the key becomes empty and false.
bool gf_readMetaInfo(const StandFileHead& head, StringParameter& key);

// Header values by name, as the document's lookups read them: pugixml's as_bool, and its
// as_llong clamped to the int32 range.
std::optional<bool> gf_getBoolParameter(const StandFileHead& head, std::string_view name);
std::optional<std::int32_t> gf_getIntParameter(const StandFileHead& head, std::string_view name);
std::optional<std::string> gf_getStringParameter(const StandFileHead& head, std::string_view name);
