#include "airports/stand_file_reader.h"

#include "airports/airport_file.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

const XmlAttribute* lf_find(std::span<const XmlAttribute> attributes, std::string_view name) {
  for (const auto& attribute : attributes)
    if (attribute.name == name) return &attribute;
  return nullptr;
}

// An entry of /meta/info or /parameters/parameter: the XPath [@name='..'] matches an element
// when any of its `name` attributes holds the name, and the lookups read its first `value`.
void lf_addEntry(std::vector<std::pair<std::string, std::string>>& entries, pugi::xml_node element) {
  const auto value = element.attribute("value");
  for (const auto attribute : element.attributes()) {
    if (std::string_view(attribute.name()) != "name") continue;
    std::string name(attribute.value());
    if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; }))
      entries.emplace_back(std::move(name), value.value());
  }
}

// The element children of a node with the given name, as a path step names them.
template <typename Take> void lf_forEachElement(pugi::xml_node node, std::string_view name, Take take) {
  for (const auto child : node.children())
    if (child.type() == pugi::node_element && child.name() == name) take(child);
}

void lf_addAttributes(std::vector<XmlAttribute>& attributes, pugi::xml_node element) {
  for (const auto attribute : element.attributes()) attributes.push_back({attribute.name(), attribute.value()});
}

const std::string* lf_entry(const std::vector<std::pair<std::string, std::string>>& entries, std::string_view name) {
  for (const auto& [key, value] : entries)
    if (key == name) return &value;
  return nullptr;
}

// pugixml's own integer reading (blanks, sign, hexadecimal, clamping): the text given to an
// attribute of a scratch document and read back.
long long lf_pugiInteger(std::string_view text) {
  pugi::xml_document scratch;
  auto attribute = scratch.append_child("v").append_attribute("v");
  attribute.set_value(std::string(text).c_str());
  return attribute.as_llong();
}

} // namespace

std::string StandFileHead::description() const {
  pugi::xml_parse_result result;
  result.status = status;
  return result.description();
}

StandFileDocument gf_loadStandFile(const std::filesystem::path& path) {
  StandFileDocument file;
  file.status = file.document.load_file(path.c_str()).status;
  return file;
}

StandFileDocument gf_standFileOfText(std::string_view text) {
  StandFileDocument file;
  file.status = file.document.load_string(std::string(text.substr(0, text.find('\0'))).c_str()).status;
  return file;
}

StandFileHead gf_readStandFileHead(StandFileDocument& file) {
  StandFileHead head;
  head.status = file.status;
  if (!head.loaded()) return head;
  lf_forEachElement(file.document, "meta", [&](pugi::xml_node meta) {
    lf_forEachElement(meta, "info", [&](pugi::xml_node info) { lf_addEntry(head.metaInfo, info); });
  });
  lf_forEachElement(file.document, "parameters", [&](pugi::xml_node parameters) {
    lf_forEachElement(parameters, "parameter",
                      [&](pugi::xml_node parameter) { lf_addEntry(head.parameters, parameter); });
  });
  return head;
}

std::span<const XmlAttribute> ParkposElement::opt(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : optEnds[i - 1];
  return std::span<const XmlAttribute>(optAttributes).subspan(begin, optEnds[i] - begin);
}

void gf_forEachParkpos(StandFileDocument& file, const std::function<void(const ParkposElement&)>& take) {
  if (file.status != pugi::status_ok) return;
  pugi::xml_node list; // the first top-level one
  lf_forEachElement(file.document, "parkpositions", [&](pugi::xml_node found) {
    if (!list) list = found;
  });
  ParkposElement element;
  lf_forEachElement(list, "parkpos", [&](pugi::xml_node parkpos) {
    element.attributes.clear();
    element.optAttributes.clear();
    element.optEnds.clear();
    lf_addAttributes(element.attributes, parkpos);
    lf_forEachElement(parkpos, "opt", [&](pugi::xml_node opt) {
      lf_addAttributes(element.optAttributes, opt);
      element.optEnds.push_back(element.optAttributes.size());
    });
    take(element);
  });
}

bool gf_readMetaInfo(const StandFileHead& head, StringParameter& key) {
  if (const auto* value = lf_entry(head.metaInfo, key.name)) {
    key.set(*value);
    return true;
  }
  key.set({});
  return false;
}

std::optional<bool> gf_getBoolParameter(const StandFileHead& head, std::string_view name) {
  const auto* value = lf_entry(head.parameters, name);
  if (!value) return std::nullopt;
  return gf_flagText(*value);
}

std::optional<std::int32_t> gf_getIntParameter(const StandFileHead& head, std::string_view name) {
  const auto* value = lf_entry(head.parameters, name);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(std::clamp<long long>(
      lf_pugiInteger(*value), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::string> gf_getStringParameter(const StandFileHead& head, std::string_view name) {
  const auto* value = lf_entry(head.parameters, name);
  if (!value) return std::nullopt;
  return *value;
}

std::string_view gf_attributeText(std::span<const XmlAttribute> attributes, std::string_view name) {
  const auto* attribute = lf_find(attributes, name);
  return attribute ? attribute->value : std::string_view();
}

double gf_attributeDouble(std::span<const XmlAttribute> attributes, std::string_view name) {
  const auto* attribute = lf_find(attributes, name);
  if (!attribute) return 0.0;
  // strtod, as pugixml reads a number, on the text ended with a NUL.
  const std::string text(attribute->value);
  return std::strtod(text.c_str(), nullptr);
}

std::int32_t gf_attributeInt(std::span<const XmlAttribute> attributes, std::string_view name) {
  const auto* attribute = lf_find(attributes, name);
  if (!attribute) return 0;
  const auto text = attribute->value;
  // A few plain digits read alike everywhere; anything else as pugixml reads it.
  if (!text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::int32_t value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    return value;
  }
  pugi::xml_document scratch;
  auto scratchAttribute = scratch.append_child("v").append_attribute("v");
  scratchAttribute.set_value(std::string(text).c_str());
  return scratchAttribute.as_int();
}

bool gf_attributeFlag(std::span<const XmlAttribute> attributes, std::string_view name) {
  const auto* attribute = lf_find(attributes, name);
  return attribute && gf_flagText(attribute->value);
}
