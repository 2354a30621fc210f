#include "airports/airport_file.h"

#include "core/files.h"
#include "core/fixed_text.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/refdata/lookups.h"
#include "core/settings/meta_block.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>

namespace {

// No stand is anywhere near this large; a larger radius is a broken file.
constexpr double maxStandRadiusMetres = 1000.0;

const char* lf_boolText(bool value) { return value ? "true" : "false"; }

bool lf_appendAttribute(pugi::xml_node element, const char* name, std::string_view value) {
  auto attribute = element.append_attribute(name);
  return attribute && attribute.set_value(value.data(), value.size());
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

void lf_appendAttributes(pugi::xml_node element, const AttributeList& attributes) {
  for (const auto& [name, value] : attributes) lf_appendAttribute(element, name.c_str(), value);
}

// A stand as the full form of its element holds it.
struct FullStand {
  double lat = 0.0;
  double lon = 0.0;
  double headingDegrees = 0.0;
  double radiusMetres = 0.0;
  bool cargo = false;
  bool ramp = false;
  bool heli = false;
  bool manual = false;
};

FullStand lf_fullStand(const StandData& stand) {
  return {stand.lat,  stand.lon,   stand.heading * radToDeg, stand.radius * metresPerNm, stand.cargo, stand.ramp,
          stand.heli, stand.manual};
}

// The stand as its stand record would write it: the record holds the radius in nautical
// miles made from the metres it is given.
FullStand lf_fullStand(const BglStand& stand) {
  const double recordRadius = stand.radius * metresPerNm / metresPerNm;
  return {stand.lat,  stand.lon, stand.heading * radToDeg, recordRadius * metresPerNm, stand.cargo, stand.ramp,
          stand.heli, false};
}

// Each attribute of a stand's full form after its id, name and text in their order, to `add`.
template <typename Add> void lf_fullStandAttributes(const FullStand& stand, const Add& add) {
  FixedTextBuffer number;
  add("latitude", gf_fixedText(number, stand.lat, 6));
  add("longitude", gf_fixedText(number, stand.lon, 6));
  add("heading", gf_fixedText(number, stand.headingDegrees, 1));
  add("radius", gf_fixedText(number, stand.radiusMetres, 1));
  if (stand.heli)
    add("heli", "true");
  else
    add("cargo", lf_boolText(stand.cargo));
  add("ramp", lf_boolText(stand.ramp));
  if (stand.manual) add("manual", "true");
}

void lf_writeFullStand(pugi::xml_node parkpos, const FullStand& stand) {
  lf_fullStandAttributes(stand,
                         [&](const char* name, std::string_view value) { lf_appendAttribute(parkpos, name, value); });
}

void lf_writeChanges(pugi::xml_node parkpos, const StandData& stand) {
  if (stand.radius_change) {
    lf_appendAttribute(parkpos, "radius_change", "true");
    FixedTextBuffer number;
    lf_appendAttribute(parkpos, "radius", gf_fixedText(number, stand.radius * metresPerNm, 1));
  }
  if (stand.cargo_change) {
    lf_appendAttribute(parkpos, "cargo_change", "true");
    lf_appendAttribute(parkpos, "cargo", lf_boolText(stand.cargo));
  }
}

// Pieces of a text gathered on the stack and appended to it a buffer full at a time: a stand's
// element is made of some thirty pieces, and the text's own append of each took longer than
// making them.
class TextGatherer {
public:
  explicit TextGatherer(std::string& text) : text_(text) {}
  TextGatherer(const TextGatherer&) = delete;
  TextGatherer& operator=(const TextGatherer&) = delete;

  void put(char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }
  void put(std::string_view piece) {
    if (piece.size() > buffer_.size() - used_) {
      flush();
      if (piece.size() > buffer_.size()) {
        text_.append(piece);
        return;
      }
    }
    std::copy(piece.begin(), piece.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += piece.size();
  }
  // Appends what was gathered to the text.
  void flush() {
    text_.append(buffer_.data(), used_);
    used_ = 0;
  }

private:
  std::string& text_;
  std::array<char, 1024> buffer_;
  std::size_t used_ = 0;
};

// An attribute's value as the XML library prints it between double quotes: '&', '<', '"' and
// control bytes as references, the value ending at a zero byte, every other byte as it is. The
// bytes between two of those go in at once: names and numbers seldom hold one.
void lf_putAttributeValue(TextGatherer& text, std::string_view value) {
  const auto plain = [](char c) { return static_cast<unsigned char>(c) >= 32 && c != '&' && c != '<' && c != '"'; };
  for (std::size_t k = 0;;) {
    const auto from = k;
    while (k < value.size() && plain(value[k])) ++k;
    text.put(value.substr(from, k - from));
    if (k == value.size()) return;
    const char c = value[k++];
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) return;
    if (c == '&') {
      text.put("&amp;");
    } else if (c == '<') {
      text.put("&lt;");
    } else if (c == '"') {
      text.put("&quot;");
    } else {
      const std::array<char, 5> reference{'&', '#', static_cast<char>('0' + byte / 10),
                                          static_cast<char>('0' + byte % 10), ';'};
      text.put({reference.data(), reference.size()});
    }
  }
}

// A stand's element in full as its document prints it, one level in: the scan writes hundreds
// of thousands, which made as elements and printed took most of its writing's time.
template <typename Stand> void lf_putStandText(TextGatherer& text, const Stand& stand) {
  text.put("\t<parkpos id=\"");
  lf_putAttributeValue(text, stand.name);
  text.put('"');
  // Numbers and flags hold no byte to escape.
  lf_fullStandAttributes(lf_fullStand(stand), [&](std::string_view name, std::string_view value) {
    text.put(' ');
    text.put(name);
    text.put("=\"");
    text.put(value);
    text.put('"');
  });
  text.put(" />\n");
}

void lf_writeOptions(pugi::xml_node parkpos, const StandData& stand) {
  for (const auto& option : stand.options) {
    if (option.number == 0) continue;
    auto opt = parkpos.append_child("opt");
    lf_appendAttribute(opt, "reg", option.registration);
    if (!gf_findRegistration(option.registration)) {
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
    for (const auto& [number, attributes] : stand.optionAttributes)
      if (number == option.number) lf_appendAttributes(opt, attributes);
  }
}

void lf_appendKept(pugi::xml_node parent, const std::string& text) {
  pugi::xml_document element;
  if (element.load_string(text.c_str()) && element.first_child()) parent.append_copy(element.first_child());
}

// The value of digits alone within lowest..highest; none for any other text.
std::optional<std::int32_t> lf_digitsWithin(std::string_view text, std::int32_t lowest, std::int32_t highest) {
  if (text.empty()) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // More digits only make it larger, and leading zeros keep it as it is.
    if (value > highest) return std::nullopt;
  }
  if (value < lowest) return std::nullopt;
  return value;
}

pugi::xml_node lf_writeStand(pugi::xml_node parkpositions, const StandData& stand, const AirportFileData& data,
                             AirportFileMode mode) {
  auto parkpos = parkpositions.append_child("parkpos");
  lf_appendAttribute(parkpos, "id", stand.name);
  if (mode == AirportFileMode::Generated) {
    lf_writeFullStand(parkpos, lf_fullStand(stand));
    return parkpos;
  }
  // A handmade file is read as a park airport file, so each of its stands needs its
  // position, whatever else changed.
  const bool changed = stand.radius_change || stand.cargo_change;
  if (stand.manual || data.handmade)
    lf_writeFullStand(parkpos, lf_fullStand(stand));
  else if (changed)
    lf_writeChanges(parkpos, stand);
  lf_appendAttributes(parkpos, stand.extraAttributes);
  lf_writeOptions(parkpos, stand);
  if (const auto kept = data.keptOptions.find(stand.name); kept != data.keptOptions.end())
    for (const auto& text : kept->second) lf_appendKept(parkpos, text);
  return parkpos;
}

// The scenery's stands of a generated file, in full.
pugi::xml_node lf_writeStand(pugi::xml_node parkpositions, const BglStand& stand, const AirportFileData&,
                             AirportFileMode) {
  auto parkpos = parkpositions.append_child("parkpos");
  lf_appendAttribute(parkpos, "id", stand.name);
  lf_writeFullStand(parkpos, lf_fullStand(stand));
  return parkpos;
}

// The file made as one document; false when its meta block or header cannot be made.
template <typename Stand>
bool lf_makeDocument(pugi::xml_document& document, const AirportFileData& data, AirportFileMode mode,
                     std::span<const Stand> stands) {
  if (!gf_writeMetaBlock(document) || !lf_writeAirportHeader(document, data, mode, stands.size())) return false;
  auto parkpositions = document.append_child("parkpositions");
  if (!parkpositions) return false;
  const bool learned = mode == AirportFileMode::Learned;
  if (learned) lf_appendAttributes(parkpositions, data.parkpositionsAttributes);
  // Kept stands must read back as themselves: one that matched no stand goes before the
  // manual stands, or it would merge into a manual stand of its name; a manual one that
  // clashed with a stand goes after them, or it would take that stand's place.
  const auto appendKept = [&](bool manual) {
    if (!learned) return;
    for (const auto& kept : data.keptParkpos)
      if (gf_keptManual(kept) == manual) lf_appendKept(parkpositions, kept);
  };
  appendKept(false);
  for (const auto& stand : stands) lf_writeStand(parkpositions, stand, data, mode);
  appendKept(true);
  return true;
}

// The file's text made as one document, into `text`; false when its meta block or header
// cannot be made.
template <typename Stand>
bool lf_documentText(std::string& text, const AirportFileData& data, AirportFileMode mode,
                     std::span<const Stand> stands) {
  pugi::xml_document document;
  if (!lf_makeDocument(document, data, mode, stands)) return false;
  text.clear();
  gf_appendXmlDocumentText(document, text);
  return true;
}

// What writing a generated file leaves for the next one: a document in which a file's header
// is made, printed and removed again, and the file's text. An airports scan writes a
// thousand files of hundreds of stands each; made as whole documents and texts of their own,
// their memory went back to the system after every file and was faulted in again for the
// next, which took most of the writing's time.
struct GeneratedFileWriter {
  pugi::xml_document parts;
  std::string text;
};

// The writers kept between files: as many as files were written at once.
struct GeneratedFileWriters {
  std::mutex mutex;
  std::vector<std::unique_ptr<GeneratedFileWriter>> idle;
};

GeneratedFileWriters generatedFileWriters;

// A kept writer for the making and writing of one file, kept again at its end.
class GeneratedFileLease {
public:
  GeneratedFileLease() {
    {
      std::lock_guard lock(generatedFileWriters.mutex);
      if (!generatedFileWriters.idle.empty()) {
        writer_ = std::move(generatedFileWriters.idle.back());
        generatedFileWriters.idle.pop_back();
      }
    }
    if (!writer_) writer_ = std::make_unique<GeneratedFileWriter>();
  }
  GeneratedFileLease(const GeneratedFileLease&) = delete;
  GeneratedFileLease& operator=(const GeneratedFileLease&) = delete;
  ~GeneratedFileLease() {
    try {
      std::lock_guard lock(generatedFileWriters.mutex);
      generatedFileWriters.idle.push_back(std::move(writer_));
    } catch (const std::exception&) {
      // Not kept: the next file makes a writer of its own.
    }
  }
  GeneratedFileWriter& writer() { return *writer_; }

private:
  std::unique_ptr<GeneratedFileWriter> writer_;
};

// The text of a generated file into the writer's text, as its whole document prints: the
// header, then each stand's element on its own. False when its meta block or header cannot
// be made.
template <typename Stand>
bool lf_makeGeneratedText(GeneratedFileWriter& writer, const AirportFileData& data, std::span<const Stand> stands) {
  auto& [parts, text] = writer;
  // Without stands, its parkpositions is an empty element of the document's own form.
  if (stands.empty()) return lf_documentText(text, data, AirportFileMode::Generated, stands);
  text.clear();
  // What an exception left there would be printed with the header.
  parts.remove_children();
  if (!gf_writeMetaBlock(parts) || !lf_writeAirportHeader(parts, data, AirportFileMode::Generated, stands.size()))
    return false;
  gf_appendXmlDocumentText(parts, text);
  parts.remove_children();
  text += "<parkpositions>\n";
  TextGatherer gathered(text);
  for (const auto& stand : stands) lf_putStandText(gathered, stand);
  gathered.flush();
  text += "</parkpositions>\n";
  return true;
}

// The attributes of a `parkpos` element that the program reads and writes itself.
constexpr std::array<std::string_view, 11> parkposAttributeNames{"id",     "latitude",      "longitude",   "heading",
                                                                 "radius", "heli",          "cargo",       "ramp",
                                                                 "manual", "radius_change", "cargo_change"};

// The attributes of an `opt` element that the format has (that the program reads and writes
// itself), each the first of its name, found in one pass over them: a learned file holds a
// hundred thousand.
struct OptAttributes {
  pugi::xml_attribute reg;
  pugi::xml_attribute airl;
  pugi::xml_attribute type;
  pugi::xml_attribute soft;
  pugi::xml_attribute day;
  pugi::xml_attribute hh;
  pugi::xml_attribute cs;
};

// Whether a name of the document is the name given: it is compared up to its first letter that
// differs, and never read beyond its end.
bool lf_isName(const char* name, std::string_view given) {
  for (std::size_t k = 0; k < given.size(); ++k)
    if (name[k] != given[k]) return false;
  return name[given.size()] == '\0';
}

// OptAttributes' members, each an attribute's place, and the names of those attributes.
constexpr std::array<pugi::xml_attribute OptAttributes::*, 7> optAttributePlaces{
    &OptAttributes::reg, &OptAttributes::airl, &OptAttributes::type, &OptAttributes::soft,
    &OptAttributes::day, &OptAttributes::hh,   &OptAttributes::cs};

constexpr std::array<std::string_view, optAttributePlaces.size()> optAttributeNames{"reg", "airl", "type", "soft",
                                                                                    "day", "hh",   "cs"};

// The place of an `opt` attribute of that name, none for a name the format does not have. No two
// of the format's names begin with the same letter: the first letter tells which one it can be.
std::optional<std::size_t> lf_optAttributePlace(const char* name) {
  for (std::size_t k = 0; k < optAttributeNames.size(); ++k)
    if (optAttributeNames[k][0] == name[0]) {
      if (lf_isName(name, optAttributeNames[k])) return k;
      return std::nullopt;
    }
  return std::nullopt;
}

// With `unknown`, the others go there in file order.
OptAttributes lf_optAttributes(pugi::xml_node opt, AttributeList* unknown) {
  OptAttributes found;
  for (auto attribute = opt.first_attribute(); attribute; attribute = attribute.next_attribute()) {
    const char* name = attribute.name();
    const auto place = lf_optAttributePlace(name);
    if (!place) {
      if (unknown) unknown->emplace_back(name, attribute.value());
    } else if (auto& known = found.*optAttributePlaces[*place]; !known) {
      known = attribute;
    }
  }
  return found;
}

// The callsigns, airline and type of an option, as texts of the document or of the reference
// data.
struct OptionKeyText {
  std::string_view callsign;
  std::string_view coupledCallsign;
  std::string_view airline;
  std::string_view type;
};

OptionKeyText lf_optionKeyText(const OptAttributes& opt, std::string_view registration) {
  OptionKeyText key;
  const std::string_view cs = opt.cs.value();
  if (const auto colon = cs.find(':'); colon != std::string_view::npos) {
    key.callsign = cs.substr(0, colon);
    key.coupledCallsign = cs.substr(colon + 1);
  } else {
    key.callsign = cs;
  }
  if (!registration.empty()) {
    if (const auto* known = gf_findRegistration(registration)) {
      key.type = known->type;
      key.airline = known->opr.empty() ? known->airl : known->opr;
      return key;
    }
  }
  key.airline = opt.airl.value();
  key.type = opt.type.value();
  return key;
}

struct DayAndHours {
  std::int32_t day = 0;
  std::uint64_t hours = 0;
};

// The day and half-hours of an option that holds the element whole: its day 1..7 and its
// half-hours 0..47 in digits; they are then what pugixml's as_int and gf_hours2bitset read of
// them. One in another form (day="0", hh="20-23") would lose part of itself on its way through
// the stand list and back into the file: none.
std::optional<DayAndHours> lf_wholeDayAndHours(const OptAttributes& opt) {
  const auto day = lf_digitsWithin(opt.day.value(), 1, 7);
  if (!day) return std::nullopt;
  DayAndHours read{*day, 0};
  const std::string_view hours = opt.hh.value();
  if (hours.empty()) return read;
  for (std::size_t from = 0;;) {
    const auto comma = hours.find(',', from);
    const auto hour = lf_digitsWithin(hours.substr(from, comma - from), 0, 47);
    if (!hour) return std::nullopt;
    read.hours |= std::uint64_t{1} << *hour;
    if (comma == std::string_view::npos) return read;
    from = comma + 1;
  }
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
  if (mode == AirportFileMode::Generated) {
    GeneratedFileLease lease;
    return lf_makeGeneratedText(lease.writer(), data, std::span<const StandData>(data.stands)) &&
           gf_writeBytesReplacing(path, lease.writer().text);
  }
  const auto text = gf_airportFileText(data, mode);
  return text && gf_writeBytesReplacing(path, *text);
}

std::optional<std::string> gf_airportFileText(const AirportFileData& data, AirportFileMode mode) {
  const std::span<const StandData> stands(data.stands);
  if (mode == AirportFileMode::Generated) {
    GeneratedFileLease lease;
    if (!lf_makeGeneratedText(lease.writer(), data, stands)) return std::nullopt;
    return lease.writer().text;
  }
  std::string text;
  if (!lf_documentText(text, data, mode, stands)) return std::nullopt;
  return text;
}

bool gf_makeLearnedFileDocument(pugi::xml_document& document, const AirportFileData& data) {
  return lf_makeDocument(document, data, AirportFileMode::Learned, std::span<const StandData>(data.stands));
}

bool gf_keptManual(const std::string& text) {
  pugi::xml_document element;
  return element.load_string(text.c_str()) && element.first_child().attribute("manual").as_bool();
}

bool gf_writeGeneratedAirportFile(const AirportFileData& data, std::span<const BglStand> stands,
                                  const std::filesystem::path& path) {
  // The airports scan's own files are remakeable (see gf_writeRemakeableFile).
  GeneratedFileLease lease;
  return lf_makeGeneratedText(lease.writer(), data, stands) && gf_writeRemakeableFile(path, lease.writer().text);
}

OptionKey gf_readOptionKey(pugi::xml_node opt) {
  const auto found = lf_optAttributes(opt, nullptr);
  const auto key = lf_optionKeyText(found, found.reg.value());
  return {std::string(key.callsign), std::string(key.coupledCallsign), std::string(key.airline), std::string(key.type)};
}

bool gf_appendOption(std::vector<StandOptionData>& options, pugi::xml_node opt, std::int32_t number, std::int32_t base,
                     AttributeList* unknown) {
  if (unknown) unknown->clear();
  const auto found = lf_optAttributes(opt, unknown);
  DayAndHours read;
  if (unknown) {
    const auto whole = lf_wholeDayAndHours(found);
    if (!whole) return false;
    read = *whole;
  } else {
    read.day = found.day.as_int();
    if (read.day < 1 || read.day > 7) return false;
    read.hours = gf_hours2bitset(found.hh.value());
  }
  const std::string_view registration = found.reg.value();
  const auto key = lf_optionKeyText(found, registration);
  // Its texts made once, as they go in: a learned file holds a hundred thousand.
  options.push_back({std::string(key.airline), std::string(key.type), std::string(registration),
                     std::string(key.callsign), std::string(key.coupledCallsign), read.hours, number, read.day, base,
                     !found.soft.as_bool()});
  return true;
}

AttributeList gf_unknownAttributes(pugi::xml_node element) {
  AttributeList unknown;
  const std::string_view name = element.name();
  if (name == "opt") {
    lf_optAttributes(element, &unknown);
    return unknown;
  }
  const bool parkpos = name == "parkpos";
  for (const auto attribute : element.attributes()) {
    const std::string_view attributeName = attribute.name();
    if (!parkpos || std::find(parkposAttributeNames.begin(), parkposAttributeNames.end(), attributeName) ==
                        parkposAttributeNames.end())
      unknown.emplace_back(attributeName, attribute.value());
  }
  return unknown;
}

std::string gf_elementText(pugi::xml_node element) {
  pugi::xml_document kept;
  auto copy = kept.append_child(element.name());
  for (const auto attribute : element.attributes()) copy.append_copy(attribute);
  if (std::string_view(element.name()) == "parkpos")
    for (const auto opt : element.children("opt")) {
      auto optCopy = copy.append_child("opt");
      for (const auto attribute : opt.attributes()) optCopy.append_copy(attribute);
    }
  std::ostringstream text;
  copy.print(text, "", pugi::format_raw);
  return text.str();
}

bool gf_readParkpos(pugi::xml_node parkpos, const std::string& name, std::int32_t base, StandList& stands,
                    std::vector<std::string>* kept) {
  const double lat = parkpos.attribute("latitude").as_double();
  const double lon = parkpos.attribute("longitude").as_double();
  if (lat == 0.0 && lon == 0.0) return false;
  const double radiusMetres = parkpos.attribute("radius").as_double();
  const double headingDegrees = parkpos.attribute("heading").as_double();
  // A NaN or absurd value would poison every distance, fit and adjacency test later on.
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90.0 || std::abs(lon) > 180.0 ||
      !std::isfinite(radiusMetres) || radiusMetres < 0.0 || radiusMetres > maxStandRadiusMetres ||
      !std::isfinite(headingDegrees)) {
    gf_logWarning(fmt::format("parkpos {} dropped: position, radius or heading out of range", name));
    return false;
  }
  // Its children are its options, but for what a damaged file holds.
  std::vector<StandOptionData> options;
  options.reserve(static_cast<std::size_t>(std::distance(parkpos.begin(), parkpos.end())));
  std::vector<std::pair<std::int32_t, AttributeList>> optionAttributes;
  AttributeList unknown;
  std::int32_t number = 1;
  for (const auto opt : parkpos.children("opt")) {
    if (gf_appendOption(options, opt, number, base, kept ? &unknown : nullptr)) {
      if (!unknown.empty()) optionAttributes.emplace_back(number, std::move(unknown));
      ++number;
    } else if (kept) {
      gf_logWarning(fmt::format("parkpos {}: option of {} kept as it is, unused: day '{}', hh '{}'", name,
                                opt.attribute("reg").value(), opt.attribute("day").value(),
                                opt.attribute("hh").value()));
      kept->push_back(gf_elementText(opt));
    } else {
      gf_logWarning(fmt::format("parkpos {}: option of {} dropped: day '{}' is not 1..7", name,
                                opt.attribute("reg").value(), opt.attribute("day").value()));
    }
  }
  options.shrink_to_fit();
  stands.emplace_back(name, std::move(options), lat, lon, headingDegrees * degToRad, radiusMetres,
                      parkpos.attribute("cargo").as_bool(), parkpos.attribute("ramp").as_bool(),
                      parkpos.attribute("heli").as_bool());
  if (kept) {
    stands.back().extraAttributes = gf_unknownAttributes(parkpos);
    stands.back().optionAttributes = std::move(optionAttributes);
  }
  return true;
}

std::optional<bool> gf_getBoolParameter(const pugi::xml_document& document, std::string_view name) {
  bool found = false;
  const auto value = lf_headerValue(document, name, found);
  if (!found) return std::nullopt;
  return value.as_bool();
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
