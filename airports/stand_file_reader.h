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
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A stand file loaded into a document, or why it did not load.
struct StandFileDocument {
  pugi::xml_document document;
  pugi::xml_parse_status status = pugi::status_ok;
};

// The file as pugixml's load_file loads it: read into a buffer the document owns and parsed
// there with the default options and encoding detection.
StandFileDocument gf_loadStandFile(const std::filesystem::path& path);
// A text in memory, as pugixml's load_string takes it.
StandFileDocument gf_standFileOfText(std::string_view text);

// An attribute of an element of a loaded file; both texts lie in the document's memory.
struct XmlAttribute {
  std::string_view name;
  std::string_view value;
};

struct StandFileHead {
  pugi::xml_parse_status status = pugi::status_ok; // anything else: the file does not load
  // The /meta/info and /parameters/parameter entries: each name with the `value` of the
  // first element that carries it (empty when that element has none), in file order.
  std::vector<std::pair<std::string, std::string>> metaInfo;
  std::vector<std::pair<std::string, std::string>> parameters;

  bool loaded() const { return status == pugi::status_ok; }
  // pugixml's description of the status.
  std::string description() const;
};

StandFileHead gf_readStandFileHead(StandFileDocument& file);

// One `parkpos` element with the attributes of its `opt` children (other children are
// passed over); the values point into the document.
struct ParkposElement {
  std::vector<XmlAttribute> attributes;
  std::vector<XmlAttribute> optAttributes; // of every `opt` child, one after the other
  std::vector<std::size_t> optEnds;        // where each child's attributes end there

  std::size_t optCount() const { return optEnds.size(); }
  std::span<const XmlAttribute> opt(std::size_t i) const;
};

// Hands each `parkpos` child of the file's first top-level `parkpositions` to `take`, in
// file order. For a file whose head loaded.
void gf_forEachParkpos(StandFileDocument& file, const std::function<void(const ParkposElement&)>& take);

// Reads the value of the first /meta/info entry named as the key into the key (the empty text
// when the entry has no value). Not found: the key becomes empty and false.
bool gf_readMetaInfo(const StandFileHead& head, StringParameter& key);

// Header values by name, as the document's lookups read them.
std::optional<bool> gf_getBoolParameter(const StandFileHead& head, std::string_view name);
std::optional<std::int32_t> gf_getIntParameter(const StandFileHead& head, std::string_view name);
std::optional<std::string> gf_getStringParameter(const StandFileHead& head, std::string_view name);

// Attribute values as pugixml reads them: the text ("" when absent), a number (0 when absent),
// a flag (true when it begins with 1, t, T, y or Y).
std::string_view gf_attributeText(std::span<const XmlAttribute> attributes, std::string_view name);
double gf_attributeDouble(std::span<const XmlAttribute> attributes, std::string_view name);
std::int32_t gf_attributeInt(std::span<const XmlAttribute> attributes, std::string_view name);
bool gf_attributeFlag(std::span<const XmlAttribute> attributes, std::string_view name);
