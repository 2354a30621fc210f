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
void lf_addEntry(std::vector<std::pair<std::string, std::string>>& entries,
                 const std::vector<XmlAttribute>& attributes) {
  const auto* value = lf_find(attributes, "value");
  for (const auto& attribute : attributes) {
    if (attribute.name != "name") continue;
    auto name = gf_decodeXmlValue(attribute.value);
    if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; }))
      entries.emplace_back(std::move(name), value ? gf_decodeXmlValue(value->value) : std::string());
  }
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

StandFileHead gf_readStandFileHead(XmlBytes& bytes) {
  StandFileHead head;
  XmlReader reader(bytes, XmlReader::Values::Raw);
  std::string_view top;
  for (;;) {
    const auto event = reader.next();
    if (event == XmlReader::Event::Done) return head;
    if (event == XmlReader::Event::Refused) {
      head.status = reader.status();
      head.metaInfo.clear();
      head.parameters.clear();
      return head;
    }
    if (event != XmlReader::Event::Start) continue;
    if (reader.depth() == 0) {
      top = reader.name();
    } else if (reader.depth() == 1) {
      if (top == "meta" && reader.name() == "info") lf_addEntry(head.metaInfo, reader.attributes());
      if (top == "parameters" && reader.name() == "parameter") lf_addEntry(head.parameters, reader.attributes());
    }
  }
}

std::span<const XmlAttribute> ParkposElement::opt(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : optEnds[i - 1];
  return std::span<const XmlAttribute>(optAttributes).subspan(begin, optEnds[i] - begin);
}

void gf_forEachParkpos(XmlBytes& bytes, const std::function<void(const ParkposElement&)>& take) {
  XmlReader reader(bytes, XmlReader::Values::Decoded);
  ParkposElement element;
  bool inside = false; // in the first top-level parkpositions
  bool inParkpos = false;
  for (;;) {
    const auto event = reader.next();
    if (event == XmlReader::Event::Done || event == XmlReader::Event::Refused) return;
    const auto depth = reader.depth();
    if (event == XmlReader::Event::Start) {
      if (depth == 0 && !inside && reader.name() == "parkpositions") {
        inside = true;
      } else if (inside && depth == 1) {
        inParkpos = reader.name() == "parkpos";
        if (inParkpos) {
          element.attributes = reader.attributes();
          element.optAttributes.clear();
          element.optEnds.clear();
        }
      } else if (inParkpos && depth == 2 && reader.name() == "opt") {
        const auto& attributes = reader.attributes();
        element.optAttributes.insert(element.optAttributes.end(), attributes.begin(), attributes.end());
        element.optEnds.push_back(element.optAttributes.size());
      }
    } else if (inside && depth == 0) {
      return; // the end of the parkpositions
    } else if (inParkpos && depth == 1) {
      inParkpos = false;
      take(element);
    }
  }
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
