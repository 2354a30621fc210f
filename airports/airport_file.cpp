#include "airports/airport_file.h"

#include "core/files.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/refdata/lookups.h"
#include "core/settings/meta_block.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <limits>
#include <pugixml.hpp>
#include <sstream>

namespace {

// No stand is anywhere near this large; a larger radius is a broken file.
constexpr double maxStandRadiusMetres = 1000.0;

const char* lf_boolText(bool value) { return value ? "true" : "false"; }

bool lf_appendAttribute(pugi::xml_node element, const char* name, const std::string& value) {
  auto attribute = element.append_attribute(name);
  return attribute && attribute.set_value(value.c_str());
}

bool lf_appendBoolAttribute(pugi::xml_node element, const char* name, bool value) {
  auto attribute = element.append_attribute(name);
  return attribute && attribute.set_value(lf_boolText(value));
}

bool lf_writeAirportHeader(pugi::xml_node document, const AirportFileData& data, AirportFileMode mode,
                           std::size_t standCount) {
  auto header = document.append_child("parameters");
  if (!header) return false;
  bool ok = true;
  const auto add = [&](std::string_view name, const std::string& value) {
    ok = gf_appendXmlParameter(header, name, value) && ok;
  };
  const bool learned = mode == AirportFileMode::Learned;
  add("airport_name", data.airport_name);
  add("publisher", data.publisher);
  if (data.handmade) add("handmade", "true");
  if (!learned || data.handmade) add("altitude", fmt::format("{}", data.altitude));
  add("num_parkpos", fmt::format("{}", standCount + (learned ? data.keptParkpos.size() : 0)));
  if (data.handmade) {
    add("Qf_real", fmt::format("{}", data.Qf_real));
    add("Qf_soft", fmt::format("{}", data.Qf_soft));
  }
  if (data.publisher == "unknown") add("BGLpath", data.BGLpath);
  if (learned)
    for (const auto& [name, value] : data.settings) add(name, value);
  return ok;
}

constexpr std::size_t fixedTextRoom = 48;

// The text "{:.Nf}" makes of a number of up to 9 decimals: the exact value rounded to the
// nearest, halves to the even digit. Numbers of stand positions and sizes take the short
// way, through one product and a whole number; the product is off by at most half its
// last bit, so a fraction that close to a half, and any number too large for a whole
// number of that product, goes the long way, which is exact for every number.
//
// Writes the text at `out`, which has room for fixedTextRoom characters, and returns its
// end; none when it does not fit.
char* lf_writeFixed(char* out, double value, int decimals) {
  constexpr std::array<double, 10> scales{1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  constexpr std::array<std::uint64_t, 10> powersOfTen{1,      10,      100,      1000,      10000,
                                                      100000, 1000000, 10000000, 100000000, 1000000000};
  constexpr double wholeLimit = 4503599627370496.0; // 2^52: every double below is exact to the half
  const auto index = static_cast<std::size_t>(decimals);
  const double scaled = std::abs(value) * scales[index];
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole; // exact
  const double margin = scaled * 0x1p-50 + 0x1p-60;
  if (!(scaled < wholeLimit) || std::abs(fraction - 0.5) <= margin) {
    const auto made = std::to_chars(out, out + fixedTextRoom, value, std::chars_format::fixed, decimals);
    return made.ec == std::errc{} ? made.ptr : nullptr;
  }
  const auto rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  if (std::signbit(value)) *out++ = '-';
  out = std::to_chars(out, out + 24, rounded / powersOfTen[index]).ptr; // below 2^52: at most 16 digits
  if (decimals == 0) return out;
  *out++ = '.';
  auto decimalDigits = rounded % powersOfTen[index];
  for (int k = decimals - 1; k >= 0; --k) {
    out[k] = static_cast<char>('0' + decimalDigits % 10);
    decimalDigits /= 10;
  }
  return out + decimals;
}

// The text "{:.Nf}" makes of a number, as lf_writeFixed writes it; empty when it does not fit.
std::string_view lf_fixedText(std::array<char, fixedTextRoom>& text, double value, int decimals) {
  const char* end = lf_writeFixed(text.data(), value, decimals);
  if (end == nullptr) return {};
  return {text.data(), static_cast<std::size_t>(end - text.data())};
}

// A number written with fixed decimals, made in place: a generated file holds thousands.
bool lf_appendFixed(pugi::xml_node element, const char* name, double value, int decimals) {
  std::array<char, fixedTextRoom> text{};
  const auto made = lf_fixedText(text, value, decimals);
  if (made.empty()) return lf_appendAttribute(element, name, fmt::format("{:.{}f}", value, decimals));
  auto attribute = element.append_attribute(name);
  return attribute && attribute.set_value(made.data(), made.size());
}

void lf_writeFullStand(pugi::xml_node parkpos, const StandData& stand) {
  lf_appendFixed(parkpos, "latitude", stand.lat, 6);
  lf_appendFixed(parkpos, "longitude", stand.lon, 6);
  lf_appendFixed(parkpos, "heading", stand.heading * radToDeg, 1);
  lf_appendFixed(parkpos, "radius", stand.radius * metresPerNm, 1);
  if (stand.heli)
    lf_appendAttribute(parkpos, "heli", "true");
  else
    lf_appendBoolAttribute(parkpos, "cargo", stand.cargo);
  lf_appendBoolAttribute(parkpos, "ramp", stand.ramp);
  if (stand.manual) lf_appendAttribute(parkpos, "manual", "true");
}

// A number with fixed decimals, appended to a file's text.
void lf_appendFixedText(std::string& text, double value, int decimals) {
  std::array<char, fixedTextRoom> made;
  if (const char* end = lf_writeFixed(made.data(), value, decimals)) {
    text.append(made.data(), static_cast<std::size_t>(end - made.data()));
    return;
  }
  fmt::format_to(std::back_inserter(text), "{:.{}f}", value, decimals);
}

// Text the document would print as it is: no character it escapes in an attribute.
bool lf_printsAsItIs(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    return c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || static_cast<unsigned char>(c) < 0x20;
  });
}

// A stand of a generated file as the file holds it.
struct GeneratedStandText {
  std::string_view name;
  double lat = 0.0;
  double lon = 0.0;
  double headingDegrees = 0.0;
  double radiusMetres = 0.0;
  bool cargo = false;
  bool ramp = false;
  bool heli = false;
  bool manual = false;
};

GeneratedStandText lf_generatedText(const StandData& stand) {
  return {stand.name, stand.lat,  stand.lon,   stand.heading * radToDeg, stand.radius * metresPerNm, stand.cargo,
          stand.ramp, stand.heli, stand.manual};
}

// The stand as its stand record would write it: the record holds the radius in nautical
// miles made from the metres it is given.
GeneratedStandText lf_generatedText(const BglStand& stand) {
  const double recordRadius = stand.radius * metresPerNm / metresPerNm;
  return {stand.name, stand.lat,  stand.lon, stand.heading * radToDeg, recordRadius * metresPerNm, stand.cargo,
          stand.ramp, stand.heli, false};
}

// The element lf_writeStand makes of a stand in a generated file, as the document prints it.
void lf_appendGeneratedStand(std::string& text, const GeneratedStandText& stand) {
  text += "\t<parkpos id=\"";
  text += stand.name;
  text += "\" latitude=\"";
  lf_appendFixedText(text, stand.lat, 6);
  text += "\" longitude=\"";
  lf_appendFixedText(text, stand.lon, 6);
  text += "\" heading=\"";
  lf_appendFixedText(text, stand.headingDegrees, 1);
  text += "\" radius=\"";
  lf_appendFixedText(text, stand.radiusMetres, 1);
  if (stand.heli) {
    text += "\" heli=\"true";
  } else {
    text += "\" cargo=\"";
    text += lf_boolText(stand.cargo);
  }
  text += "\" ramp=\"";
  text += lf_boolText(stand.ramp);
  if (stand.manual) text += "\" manual=\"true";
  text += "\" />\n";
}

// A generated file holds hundreds of stands and nothing else below its header: their
// elements are made as text straight away, as the document prints an element of its own,
// rather than as hundreds of nodes printed one by one. Whether the file was written; none,
// with nothing written, when a name of a stand would need the document's escaping. The
// airports scan's own files are `remakeable` (see gf_writeRemakeableFile).
template <typename Stand>
std::optional<bool> lf_writeGeneratedText(const AirportFileData& data, std::span<const Stand> stands,
                                          const std::filesystem::path& path, bool remakeable) {
  if (stands.empty() ||
      !std::all_of(stands.begin(), stands.end(), [](const Stand& stand) { return lf_printsAsItIs(stand.name); }))
    return std::nullopt;
  pugi::xml_document document;
  if (!gf_writeMetaBlock(document) || !lf_writeAirportHeader(document, data, AirportFileMode::Generated, stands.size()))
    return false;
  auto text = gf_xmlDocumentText(document);
  text.reserve(text.size() + 40 + stands.size() * 160);
  text += "<parkpositions>\n";
  for (const auto& stand : stands) lf_appendGeneratedStand(text, lf_generatedText(stand));
  text += "</parkpositions>\n";
  if (remakeable) return gf_writeRemakeableFile(path, text);
  return gf_writeReplacing(path, std::ios::binary, [&](std::ostream& file) {
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
  });
}

void lf_writeChanges(pugi::xml_node parkpos, const StandData& stand) {
  if (stand.radius_change) {
    lf_appendAttribute(parkpos, "radius_change", "true");
    lf_appendAttribute(parkpos, "radius", fmt::format("{:.1f}", stand.radius * metresPerNm));
  }
  if (stand.cargo_change) {
    lf_appendBoolAttribute(parkpos, "cargo_change", true);
    lf_appendBoolAttribute(parkpos, "cargo", stand.cargo);
  }
}

void lf_writeOptions(pugi::xml_node parkpos, const StandData& stand) {
  for (const auto& option : stand.options) {
    if (option.number == 0) continue;
    auto opt = parkpos.append_child("opt");
    lf_appendAttribute(opt, "reg", option.registration);
    if (!gf_lookupRegistration(option.registration)) {
      lf_appendAttribute(opt, "airl", option.airline);
      lf_appendAttribute(opt, "type", option.type);
    }
    if (!option.real) lf_appendAttribute(opt, "soft", "true");
    lf_appendAttribute(opt, "day", fmt::format("{}", option.day));
    lf_appendAttribute(opt, "hh", gf_bitset2hours(option.hours));
    // A coupled callsign without a callsign of its own (a hand-edited ":AAL2") is written too,
    // or the next read would lose it.
    if (!option.callsign.empty() || !option.coupledCallsign.empty())
      lf_appendAttribute(
          opt, "cs", option.coupledCallsign.empty() ? option.callsign : option.callsign + ":" + option.coupledCallsign);
  }
}

void lf_appendKept(pugi::xml_node parent, const std::string& text) {
  pugi::xml_document element;
  if (element.load_string(text.c_str()) && element.first_child()) parent.append_copy(element.first_child());
}

bool lf_keptManual(const std::string& text) {
  pugi::xml_document element;
  return element.load_string(text.c_str()) && gf_flagText(element.first_child().attribute("manual").as_string(nullptr));
}

// All digits, their value within lowest..highest.
bool lf_digitsUpTo(std::string_view text, std::int32_t lowest, std::int32_t highest) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  std::int32_t value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value >= lowest && value <= highest;
}

void lf_writeStand(pugi::xml_node parkpositions, const StandData& stand, const AirportFileData& data,
                   AirportFileMode mode) {
  auto parkpos = parkpositions.append_child("parkpos");
  lf_appendAttribute(parkpos, "id", stand.name);
  if (mode == AirportFileMode::Generated) {
    lf_writeFullStand(parkpos, stand);
    return;
  }
  // A handmade file is read as a park airport file, so each of its stands needs its
  // position, whatever else changed.
  const bool changed = stand.radius_change || stand.cargo_change;
  if (stand.manual || data.handmade)
    lf_writeFullStand(parkpos, stand);
  else if (changed)
    lf_writeChanges(parkpos, stand);
  lf_writeOptions(parkpos, stand);
  if (const auto kept = data.keptOptions.find(stand.name); kept != data.keptOptions.end())
    for (const auto& text : kept->second) lf_appendKept(parkpos, text);
}

bool lf_finite(double value) { return std::isfinite(value); }

void lf_appendAttributes(pugi::xml_node element, std::span<const XmlAttribute> attributes) {
  for (const auto& attribute : attributes)
    element.append_attribute(std::string(attribute.name).c_str()).set_value(std::string(attribute.value).c_str());
}

std::string lf_elementText(std::string_view name, std::span<const XmlAttribute> attributes,
                           const ParkposElement* withOptions) {
  pugi::xml_document kept;
  auto copy = kept.append_child(std::string(name).c_str());
  lf_appendAttributes(copy, attributes);
  if (withOptions)
    for (std::size_t i = 0; i < withOptions->optCount(); ++i)
      lf_appendAttributes(copy.append_child("opt"), withOptions->opt(i));
  std::ostringstream text;
  copy.print(text, "", pugi::format_raw);
  return text.str();
}

pugi::xml_attribute lf_headerValue(const pugi::xml_document& document, std::string_view name, bool& found) {
  const auto query = fmt::format("/parameters/parameter[@name='{}']", name);
  const auto node = document.select_node(query.c_str()).node();
  found = static_cast<bool>(node);
  return node.attribute("value");
}

} // namespace

std::vector<std::pair<std::string, std::string>> gf_learnedFileSettings() {
  return {
      {LATERAL_RANGE.name, fmt::format("{}", RANGE.get())},
      {AUTO_RANGE.name, lf_boolText(AUTO_RANGE.get())},
      {WEEK.name, lf_boolText(WEEK.get())},
      {PARK_FAKE.name, lf_boolText(PARK_FAKE.get())},
      {PARK_SOFT.name, lf_boolText(PARK_SOFT.get())},
      {parking_percentage.name, fmt::format("{}", parking_percentage.get())},
      {INITIAL_LOAD_ONLY.name, lf_boolText(INITIAL_LOAD_ONLY.get())},
      {MAX_FIT.name, fmt::format("{}", MAX_FIT.get())},
      {MAX_LIVE.name, fmt::format("{}", MAX_LIVE_SEL.get())},
      {LEARN_SOFT.name, lf_boolText(LEARN_SOFT.get())},
  };
}

bool gf_writeAirportFile(const AirportFileData& data, const std::filesystem::path& path, AirportFileMode mode) {
  if (mode == AirportFileMode::Generated)
    if (const auto written = lf_writeGeneratedText(data, std::span<const StandData>(data.stands), path, false))
      return *written;
  const auto text = gf_airportFileText(data, mode);
  return text && gf_writeReplacing(path, std::ios::binary, [&](std::ostream& file) {
           file.write(text->data(), static_cast<std::streamsize>(text->size()));
         });
}

std::optional<std::string> gf_airportFileText(const AirportFileData& data, AirportFileMode mode) {
  pugi::xml_document document;
  if (!gf_writeMetaBlock(document) || !lf_writeAirportHeader(document, data, mode, data.stands.size()))
    return std::nullopt;
  auto parkpositions = document.append_child("parkpositions");
  if (!parkpositions) return std::nullopt;
  // Kept stands must read back as themselves: one that matched no stand goes before the
  // manual stands, or it would merge into a manual stand of its name; a manual one that
  // clashed with a stand goes after them, or it would take that stand's place.
  const auto appendKept = [&](bool manual) {
    if (mode != AirportFileMode::Learned) return;
    for (const auto& kept : data.keptParkpos)
      if (lf_keptManual(kept) == manual) lf_appendKept(parkpositions, kept);
  };
  appendKept(false);
  for (const auto& stand : data.stands) lf_writeStand(parkpositions, stand, data, mode);
  appendKept(true);
  return gf_xmlDocumentText(document);
}

bool gf_writeGeneratedAirportFile(const AirportFileData& data, std::span<const BglStand> stands,
                                  const std::filesystem::path& path) {
  if (const auto written = lf_writeGeneratedText(data, stands, path, true)) return *written;
  auto records = data;
  records.stands.clear();
  records.stands.reserve(stands.size());
  for (const auto& s : stands)
    records.stands.emplace_back(s.name, std::vector<StandOptionData>{}, s.lat, s.lon, s.heading, s.radius * metresPerNm,
                                s.cargo, s.ramp, s.heli);
  return gf_writeAirportFile(records, path, AirportFileMode::Generated);
}

bool gf_flagText(const char* text) { return text != nullptr && gf_flagText(std::string_view(text)); }

bool gf_flagText(std::string_view text) {
  if (text.empty()) return false;
  switch (text[0]) {
  case '1':
  case 't':
  case 'T':
  case 'y':
  case 'Y':
    return true;
  default:
    return false;
  }
}

OptionKey gf_readOptionKey(std::span<const XmlAttribute> opt) {
  OptionKey key;
  const auto cs = gf_attributeText(opt, "cs");
  if (const auto colon = cs.find(':'); colon != std::string_view::npos) {
    key.callsign = cs.substr(0, colon);
    key.coupledCallsign = cs.substr(colon + 1);
  } else {
    key.callsign = cs;
  }
  const auto registration = gf_attributeText(opt, "reg");
  if (!registration.empty()) {
    if (const auto known = gf_lookupRegistration(registration)) {
      key.type = known->type;
      key.airline = known->opr.empty() ? known->airl : known->opr;
      return key;
    }
  }
  key.airline = gf_attributeText(opt, "airl");
  key.type = gf_attributeText(opt, "type");
  return key;
}

bool gf_optionReadsWhole(std::span<const XmlAttribute> opt) {
  if (!lf_digitsUpTo(gf_attributeText(opt, "day"), 1, 7)) return false;
  const auto hours = gf_attributeText(opt, "hh");
  if (hours.empty()) return true;
  for (std::size_t from = 0;;) {
    const auto comma = hours.find(',', from);
    if (!lf_digitsUpTo(hours.substr(from, comma - from), 0, 47)) return false;
    if (comma == std::string_view::npos) return true;
    from = comma + 1;
  }
}

std::string gf_elementText(std::string_view name, std::span<const XmlAttribute> attributes) {
  return lf_elementText(name, attributes, nullptr);
}

std::string gf_elementText(const ParkposElement& parkpos) {
  return lf_elementText("parkpos", parkpos.attributes, &parkpos);
}

bool gf_readParkpos(const ParkposElement& parkpos, const std::string& name, std::int32_t base, StandList& stands,
                    std::vector<std::string>* kept) {
  const auto& attributes = parkpos.attributes;
  const double lat = gf_attributeDouble(attributes, "latitude");
  const double lon = gf_attributeDouble(attributes, "longitude");
  if (lat == 0.0 && lon == 0.0) return false;
  const double radiusMetres = gf_attributeDouble(attributes, "radius");
  const double headingDegrees = gf_attributeDouble(attributes, "heading");
  // A NaN or absurd value would poison every distance, fit and adjacency test later on.
  if (!lf_finite(lat) || !lf_finite(lon) || std::abs(lat) > 90.0 || std::abs(lon) > 180.0 || !lf_finite(radiusMetres) ||
      radiusMetres < 0.0 || radiusMetres > maxStandRadiusMetres || !lf_finite(headingDegrees)) {
    gf_logWarning(fmt::format("parkpos {} dropped: position, radius or heading out of range", name));
    return false;
  }
  std::vector<StandOptionData> options;
  options.reserve(parkpos.optCount());
  std::int32_t number = 1;
  for (std::size_t i = 0; i < parkpos.optCount(); ++i) {
    const auto opt = parkpos.opt(i);
    if (kept && !gf_optionReadsWhole(opt)) {
      gf_logWarning(fmt::format("parkpos {}: option of {} kept as it is, unused: day '{}', hh '{}'", name,
                                gf_attributeText(opt, "reg"), gf_attributeText(opt, "day"),
                                gf_attributeText(opt, "hh")));
      kept->push_back(gf_elementText("opt", opt));
      continue;
    }
    const auto day = gf_attributeInt(opt, "day");
    if (day < 1 || day > 7) {
      gf_logWarning(fmt::format("parkpos {}: option of {} dropped: day '{}' is not 1..7", name,
                                gf_attributeText(opt, "reg"), gf_attributeText(opt, "day")));
      continue;
    }
    auto key = gf_readOptionKey(opt);
    options.push_back({std::move(key.airline), std::move(key.type), std::string(gf_attributeText(opt, "reg")),
                       std::move(key.callsign), std::move(key.coupledCallsign),
                       gf_hours2bitset(gf_attributeText(opt, "hh")), number++, day, base,
                       !gf_attributeFlag(opt, "soft")});
  }
  options.shrink_to_fit();
  stands.emplace_back(name, std::move(options), lat, lon, headingDegrees * degToRad, radiusMetres,
                      gf_attributeFlag(attributes, "cargo"), gf_attributeFlag(attributes, "ramp"),
                      gf_attributeFlag(attributes, "heli"));
  return true;
}

std::optional<bool> gf_getBoolParameter(const pugi::xml_document& document, std::string_view name) {
  bool found = false;
  const auto value = lf_headerValue(document, name, found);
  if (!found) return std::nullopt;
  return gf_flagText(value.as_string());
}

std::optional<std::int32_t> gf_getIntParameter(const pugi::xml_document& document, std::string_view name) {
  bool found = false;
  const auto value = lf_headerValue(document, name, found);
  if (!found) return std::nullopt;
  const auto wide = value.as_llong();
  return static_cast<std::int32_t>(
      std::clamp<long long>(wide, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::string> gf_getStringParameter(const pugi::xml_document& document, std::string_view name) {
  bool found = false;
  const auto value = lf_headerValue(document, name, found);
  if (!found) return std::nullopt;
  return std::string(value.as_string());
}

std::string gf_formatQualityFactors(const QualityFactors& quality) {
  if (quality.Qf_real < 0 && quality.Qf_soft < 0) return "  ";
  if (quality.Qf_real < 45) return fmt::format("{:2}/{:2}", quality.Qf_real, quality.Qf_soft);
  return fmt::format("{:2}", quality.Qf_real);
}
