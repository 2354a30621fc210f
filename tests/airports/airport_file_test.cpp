/*
 * Tests for writing and reading airport stand files. The writer runs in its learned and generated
 * modes, and the scan writer works from scenery stands. Written files are checked three ways:
 * against literal text after the dated meta block, against a whole document built with pugixml by
 * generatedDocument, and by reading them back through the stand file readers. The readers for
 * stands, options, unknown attributes, flags and quality texts are tested on small snippets that
 * parkposOf and optOf wrap into a stand file document. Learned files carry the settings that
 * gf_learnedFileSettings captured when the data was built, so tests that use them reset the global
 * settings first.
 */
#include "airports_fixture.h"

#include "airports/airport_file.h"
#include "core/files.h"
#include "core/geodesy.h"
#include "core/settings/meta_block.h"
#include "flightgear_parking.h"
#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <random>
#include <string>
#include <vector>

using namespace airports_testing;
using testing_support::LogCapture;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

// The file without its meta block, whose date changes daily.
std::string afterMeta(const std::filesystem::path& file) {
  // Drops everything up to and including "</meta>\n", whose eight characters are why the cut
  // starts at end + 8; if the tag is missing, the failed expectation prints the file and the whole
  // text is returned.
  const auto text = readFile(file);
  const auto end = text.find("</meta>\n");
  EXPECT_NE(end, std::string::npos) << text;
  return end == std::string::npos ? text : text.substr(end + 8);
}

// A `parkpos` element from its text, as the stand file readers take it, in the document it
// keeps.
struct ReadElement {
  // Owns the parsed document; element is a pugixml handle into it, so the document must stay
  // alive, and stay where it is, for as long as element is used.
  StandFileDocument standFile;
  pugi::xml_node element;
};

// Returned by unique_ptr so the document sits in one place on the heap while the element handle
// points into it.
std::unique_ptr<ReadElement> parkposOf(std::string_view text) {
  auto read = std::make_unique<ReadElement>();
  // Wrapped in a parkpositions root so gf_forEachParkpos finds the element just as it would in a
  // stand file.
  read->standFile = gf_standFileOfText(fmt::format("<parkpositions>{}</parkpositions>", text));
  std::size_t count = 0;
  gf_forEachParkpos(read->standFile, [&](pugi::xml_node element) {
    read->element = element;
    ++count;
  });
  // Exactly one parkpos is expected; if the text held several, element would be the last one
  // visited.
  EXPECT_EQ(count, 1u) << text;
  return read;
}

// A lone `opt` element.
std::unique_ptr<ReadElement> optOf(std::string_view text) {
  auto read = parkposOf(fmt::format("<parkpos>{}</parkpos>", text));
  // child returns a null node when there is no opt, which the next expectation catches.
  read->element = read->element.child("opt");
  EXPECT_TRUE(read->element) << text;
  return read;
}

// Every stand shares one position and a heading of 90 degrees, given in radians. The radius is
// passed in metres; the field keeps nautical miles, since the writers print radius times
// metresPerNm.
StandData stand(std::string name, double radiusMetres = 27.8) {
  return StandData(std::move(name), {}, 52.3, 4.76, 90.0 * degToRad, radiusMetres, false, false, false);
}

// The parameters come in a different order from StandOptionData's fields. The struct takes
// airline, type, registration, callsign, coupled, hours, number, day, then a base fixed at 0, then
// real.
StandOptionData option(std::string registration, std::string airline, std::string type, std::int32_t number,
                       std::int32_t day, std::uint64_t hours, bool real, std::string callsign,
                       std::string coupled = {}) {
  return {std::move(airline),
          std::move(type),
          std::move(registration),
          std::move(callsign),
          std::move(coupled),
          hours,
          number,
          day,
          0,
          real};
}

// Three stands in the three learned forms: unchanged with options, changed, manual.
AirportFileData learnedData() {
  // A1's third option has number 0 and is never written, so a learned A1 shows only two opt
  // elements.
  AirportFileData data;
  data.code = "EHAM";
  data.airport_name = "Schiphol";
  data.publisher = "stock";
  data.altitude = -11;
  auto a1 = stand("A1");
  a1.options = {option("PH-BXA", "TRA", "B738", 1, 3, bit(14) | bit(15) | bit(16), true, "KLM123", "KLM124"),
                option("G-EZAA", "EZY", "A319", 2, 7, bit(0) | bit(47), false, "", "EZY9"),
                option("G-EZAB", "EZY", "A319", 0, 7, bit(3), true, "EZY7")};
  auto a2 = stand("A2");
  // With both change flags set, a learned A2 is written with only its radius and cargo, without a
  // position.
  a2.radius_change = true;
  a2.cargo_change = true;
  a2.cargo = true;
  auto m1 = stand("M1");
  // Manual stands are written in full with their position, even in a learned file.
  m1.manual = true;
  m1.ramp = true;
  data.stands = {a1, a2, m1};
  // The settings are captured at this point, so callers must set the global settings before
  // calling learnedData.
  data.settings = gf_learnedFileSettings();
  return data;
}

// The parameter block that default settings produce. Learned files write no altitude; the RANGE
// setting appears as LATERAL_RANGE and MAX_LIVE_SEL appears as MAX_LIVE.
constexpr const char* learnedHeader = R"(<parameters>
	<parameter name="airport_name" value="Schiphol" />
	<parameter name="publisher" value="stock" />
	<parameter name="num_parkpos" value="3" />
	<parameter name="LATERAL_RANGE" value="40" />
	<parameter name="AUTO_RANGE" value="true" />
	<parameter name="WEEK" value="false" />
	<parameter name="PARK_FAKE" value="false" />
	<parameter name="PARK_SOFT" value="true" />
	<parameter name="parking_percentage" value="30" />
	<parameter name="INITIAL_LOAD_ONLY" value="false" />
	<parameter name="MAX_FIT" value="47" />
	<parameter name="MAX_LIVE" value="500" />
	<parameter name="LEARN_SOFT" value="true" />
</parameters>
)";

} // namespace

TEST(AirportFile, LearnedFileInItsThreeStandForms) {
  ReferenceData reference;
  AirportSettingsGuard settings;
  // Done before learnedData captures the settings, so that the header matches learnedHeader.
  setDefaultAirportSettings();
  TempDir dir;
  ASSERT_TRUE(gf_writeAirportFile(learnedData(), dir / "EHAM.xml", AirportFileMode::Learned));
  // Worked example for A1. PH-BXA's hour mask bit(14)|bit(15)|bit(16) becomes hh="14,15,16", and
  // its callsign with its coupled callsign becomes cs="KLM123:KLM124". G-EZAA is not real, so it
  // gets soft="true"; its empty callsign gives cs=":EZY9".
  const std::string expected = std::string(learnedHeader) + R"(<parkpositions>
	<parkpos id="A1">
		<opt reg="PH-BXA" day="3" hh="14,15,16" cs="KLM123:KLM124" />
		<opt reg="G-EZAA" airl="EZY" type="A319" soft="true" day="7" hh="0,47" cs=":EZY9" />
	</parkpos>
	<parkpos id="A2" radius_change="true" radius="27.8" cargo_change="true" cargo="true" />
	<parkpos id="M1" latitude="52.300000" longitude="4.760000" heading="90.0" radius="27.8" cargo="false" ramp="true" manual="true" />
</parkpositions>
)";
  // Compared after the meta block because that block carries the date of writing.
  EXPECT_EQ(afterMeta(dir / "EHAM.xml"), expected);
}

// The settings as they stood when the data was taken, whatever they are when it is written.
TEST(AirportFile, LearnedFileCarriesTheSettingsOfItsTime) {
  AirportSettingsGuard settings;
  setDefaultAirportSettings();
  RANGE.set(65);
  AUTO_RANGE.set(false);
  WEEK.set(true);
  PARK_FAKE.set(true);
  PARK_SOFT.set(false);
  parking_percentage.set(70);
  INITIAL_LOAD_ONLY.set(true);
  MAX_FIT.set(12);
  MAX_LIVE_SEL.set(25);
  LEARN_SOFT.set(false);
  TempDir dir;
  AirportFileData data;
  data.airport_name = "x";
  data.publisher = "stock";
  data.settings = gf_learnedFileSettings();
  // Resetting after the capture shows that the writer uses data.settings and not the live globals.
  setDefaultAirportSettings();
  ASSERT_TRUE(gf_writeAirportFile(data, dir / "X.xml", AirportFileMode::Learned));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file((dir / "X.xml").c_str()));
  std::vector<std::pair<std::string, std::string>> entries;
  // Gathered in document order, so the order of the parameters is checked as well as their values.
  for (const auto p : document.child("parameters").children("parameter"))
    entries.emplace_back(p.attribute("name").value(), p.attribute("value").value());
  // num_parkpos is "0" because data has no stands.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"airport_name", "x"},         {"publisher", "stock"},  {"num_parkpos", "0"},
      {"LATERAL_RANGE", "65"},       {"AUTO_RANGE", "false"}, {"WEEK", "true"},
      {"PARK_FAKE", "true"},         {"PARK_SOFT", "false"},  {"parking_percentage", "70"},
      {"INITIAL_LOAD_ONLY", "true"}, {"MAX_FIT", "12"},       {"MAX_LIVE", "25"},
      {"LEARN_SOFT", "false"}};
  EXPECT_EQ(entries, expected);
}

TEST(AirportFile, GeneratedFileWithAHelipad) {
  TempDir dir;
  AirportFileData data;
  data.airport_name = "Schiphol";
  data.publisher = "unknown";
  data.BGLpath = R"(Scenery\0301\scenery\APX13170.bgl)";
  data.altitude = -11;
  // Heading π/2 prints as "90.0". The radius of 0.015 nm, given as 27.78 metres, prints as "27.8".
  // cargo is true, yet a helipad gets heli="true" and no cargo attribute.
  auto h1 = StandData("H1", {}, 52.3, -4.76, 3.14159265358979 / 2, 0.015 * 1852, true, false, true);
  // A radius of 40.04 metres prints to one decimal as "40.0".
  auto b2 = stand("B2", 40.04);
  b2.cargo = true;
  // A generated file writes no options, so this one is absent from the expected text below.
  b2.options = {option("PH-BXA", "KLM", "B738", 1, 3, bit(14), true, "KLM1")};
  data.stands = {h1, b2};
  ASSERT_TRUE(gf_writeAirportFile(data, dir / "EHAM.xml", AirportFileMode::Generated));
  // Generated files write altitude and, because the publisher is "unknown", the BGLpath parameter
  // too.
  EXPECT_EQ(afterMeta(dir / "EHAM.xml"), R"(<parameters>
	<parameter name="airport_name" value="Schiphol" />
	<parameter name="publisher" value="unknown" />
	<parameter name="altitude" value="-11" />
	<parameter name="num_parkpos" value="2" />
	<parameter name="BGLpath" value="Scenery\0301\scenery\APX13170.bgl" />
</parameters>
<parkpositions>
	<parkpos id="H1" latitude="52.300000" longitude="-4.760000" heading="90.0" radius="27.8" heli="true" ramp="false" />
	<parkpos id="B2" latitude="52.300000" longitude="4.760000" heading="90.0" radius="40.0" cargo="true" ramp="false" />
</parkpositions>
)");
}

// A generated file reads as its stands, and its text is the text the XML library prints of
// what it reads: the stands' elements are made as text, every name that needs escaping too.
TEST(AirportFile, GeneratedFilePrintsAsTheDocumentOfItsStands) {
  // Latitude -33.9, radius 12.5 metres, with only the heli flag set.
  auto heli = StandData("helipad1", {}, -33.9, 151.2, 0.5, 12.5, false, false, true);
  auto cargo = StandData("c7", {}, 1e-7, -0.0, 6.2, 1000.0, true, true, false);
  auto manual = stand("M1");
  manual.manual = true;
  // Coordinates far outside any real range are still written, as fixed-format numbers.
  auto huge = StandData("X9", {}, -1e40, 1e300, -7.0, 0.04, false, true, false);
  // Each inner vector becomes one file, written over the same path in turn.
  const std::vector<std::vector<StandData>> files = {
      {stand("A1"), heli, cargo, manual, huge},
      {stand("A1"), stand("G&1")},
      {stand("q\"2\"")},
      {stand("a<b>")},
      {stand("it's")},
      {stand("tab\tX")},
      {stand("\xc3\x9c"
             "5")},
      // Longer than the text is gathered in at once, plain and escaped.
      {stand("A1"), stand(std::string(3000, 'x')), stand(std::string(700, '&') + "y"), stand("B2")},
  };
  TempDir dir;
  for (const auto& stands : files) {
    AirportFileData data;
    data.airport_name = "Name & \"quotes\"";
    data.publisher = "unknown";
    data.BGLpath = R"(C:\Scenery <1>\a.bgl)";
    data.stands = stands;
    ASSERT_TRUE(gf_writeAirportFile(data, dir / "TEST.xml", AirportFileMode::Generated));
    const auto text = readFile(dir / "TEST.xml");
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str())) << text;
    // The writer's own text must equal what pugixml prints after parsing it. Any difference in
    // escaping or layout would break this equality.
    EXPECT_EQ(gf_xmlDocumentText(document), text);
    std::vector<std::string> names;
    for (const auto parkpos : document.child("parkpositions").children("parkpos"))
      names.emplace_back(parkpos.attribute("id").value());
    std::vector<std::string> expected;
    for (const auto& s : stands) expected.push_back(s.name);
    // Ids that read back equal to the names show that &, quotes, <, >, apostrophes, tabs and
    // multi-byte UTF-8 all survive the round trip.
    EXPECT_EQ(names, expected) << text;
  }
}

// The scan writes the scenery's stands without making stand records of them, and writes the
// file their records would make.
TEST(AirportFile, GeneratedFileOfSceneryStandsIsTheFileOfTheirRecords) {
  // BglStand radii are in nautical miles; ramp is set to the opposite of cargo so both values
  // occur.
  const auto bglStand = [](std::string name, double radiusNm, double heading, bool cargo, bool heli) {
    BglStand s;
    s.name = std::move(name);
    s.lat = 52.3123456789;
    s.lon = -4.7654321;
    s.heading = heading;
    s.radius = radiusNm;
    s.cargo = cargo;
    s.ramp = !cargo;
    s.heli = heli;
    return s;
  };
  // 27.8 / metresPerNm brings 27.8 metres back out. A heading of 2π and a radius of 1e-9 nm test
  // the rounding at the edges.
  const std::vector<std::vector<BglStand>> files = {
      {bglStand("g1", 27.8 / metresPerNm, 2 * 3.14159265358979, false, false),
       bglStand("helipad1", 0.0125, 0.1, false, true), bglStand("r1a", 0.02999, 1.0, true, false),
       bglStand("p12", 1e-9, 4.0, false, false)},
      {bglStand("g1", 0.01, 1.0, false, false), bglStand("g&2", 0.01, 1.0, false, false)},
  };
  TempDir dir;
  for (const auto& stands : files) {
    AirportFileData data;
    data.airport_name = "Bench";
    data.publisher = "Publisher";
    data.altitude = 125;
    // The scan is written while data.stands is still empty; the records are added after it.
    ASSERT_TRUE(gf_writeGeneratedAirportFile(data, stands, dir / "SCAN.xml"));
    for (const auto& s : stands)
      data.stands.emplace_back(s.name, std::vector<StandOptionData>{}, s.lat, s.lon, s.heading, s.radius * metresPerNm,
                               s.cargo, s.ramp, s.heli);
    ASSERT_TRUE(gf_writeAirportFile(data, dir / "RECS.xml", AirportFileMode::Generated));
    EXPECT_EQ(afterMeta(dir / "SCAN.xml"), afterMeta(dir / "RECS.xml"));
  }
}

namespace {

// The generated file of the stands, made as a whole document: what the written file must be,
// byte for byte.
std::string generatedDocument(const AirportFileData& data, const std::vector<StandData>& stands) {
  // The meta block comes first, as it does in written files, so that withoutDate can line up both
  // texts.
  pugi::xml_document document;
  EXPECT_TRUE(gf_writeMetaBlock(document));
  const auto add = [](pugi::xml_node element, const char* name, const std::string& value) {
    element.append_attribute(name).set_value(value.c_str());
  };
  auto parameters = document.append_child("parameters");
  const auto parameter = [&](const char* name, const std::string& value) {
    auto entry = parameters.append_child("parameter");
    add(entry, "name", name);
    add(entry, "value", value);
  };
  parameter("airport_name", data.airport_name);
  parameter("publisher", data.publisher);
  parameter("altitude", fmt::format("{}", data.altitude));
  parameter("num_parkpos", fmt::format("{}", stands.size()));
  // BGLpath is expected only when the publisher is "unknown", matching GeneratedFileWithAHelipad.
  if (data.publisher == "unknown") parameter("BGLpath", data.BGLpath);
  auto parkpositions = document.append_child("parkpositions");
  for (const auto& s : stands) {
    auto parkpos = parkpositions.append_child("parkpos");
    add(parkpos, "id", s.name);
    add(parkpos, "latitude", fmt::format("{:.6f}", s.lat));
    add(parkpos, "longitude", fmt::format("{:.6f}", s.lon));
    // Heading is stored in radians and written in degrees to one decimal; radius is stored in
    // nautical miles and written in metres.
    add(parkpos, "heading", fmt::format("{:.1f}", s.heading * radToDeg));
    add(parkpos, "radius", fmt::format("{:.1f}", s.radius * metresPerNm));
    // A helipad writes heli in place of cargo, and never both.
    if (s.heli)
      add(parkpos, "heli", "true");
    else
      add(parkpos, "cargo", s.cargo ? "true" : "false");
    add(parkpos, "ramp", s.ramp ? "true" : "false");
    if (s.manual) add(parkpos, "manual", "true");
  }
  // Printed by the same function the writer's output was checked against, so the expected text
  // uses the library's formatting.
  return gf_xmlDocumentText(document);
}

} // namespace

// Many generated files in a row on one thread, of the scenery's stands and of stand records
// in turn, each of another size and other names, numbers and flags: each is the document of
// its own stands, with nothing of the file before it.
TEST(AirportFile, GeneratedFilesInARowAreEachTheDocumentOfTheirStands) {
  // Fixed seed, so every run builds the same 60 files.
  std::mt19937 random(23);
  // Draws uniformly from 0 to count - 1.
  const auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
  const auto between = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  std::vector<std::string> oddNames = {"G&1",
                                       "q\"2\"",
                                       "a<b>",
                                       "it's",
                                       "tab\tX",
                                       "\xc3\x9c"
                                       "5",
                                       "",
                                       "swp1234567890123456789",
                                       "\x01"
                                       "ctl\x1f",
                                       "cr\rlf\n",
                                       "del\x7f",
                                       std::string("nul\0x", 5),
                                       "\xe2\x82\xac"
                                       "&\xc3\xa4"};
  oddNames.emplace_back();
  // One name holding every byte value from 1 to 255.
  for (int byte = 1; byte < 256; ++byte) oddNames.back() += static_cast<char>(byte);
  const std::vector<std::string> airportNames = {"Schiphol", "Name & \"quotes\"", "<Los Angeles>", ""};
  const std::vector<double> oddNumbers = {0.0, -0.0, 1e-7, 0.0078125, -1e40, 1e300};
  TempDir dir;
  for (int file = 0; file < 60; ++file) {
    AirportFileData data;
    data.airport_name = airportNames[pick(airportNames.size())];
    // Every third file has a named publisher, so no BGLpath parameter is written for it.
    data.publisher = file % 3 == 0 ? "Some Publisher" : "unknown";
    data.BGLpath = fmt::format(R"(C:\Scenery <{}>\a&b.bgl)", file);
    data.altitude = static_cast<std::int32_t>(between(-1500, 15000));
    // Files 0, 1 and 2 hold exactly 0, 1 and 2 stands, which covers the empty file; later files
    // hold up to 399.
    const std::size_t count = file < 3 ? static_cast<std::size_t>(file) : pick(400);
    std::vector<BglStand> scenery(count);
    for (auto& s : scenery) {
      // One name in ten is odd. The rest are "G" plus a number below a random power of two. For
      // example, pick(30) = 3 gives pick(8), so G0 to G7.
      s.name = pick(10) == 0 ? oddNames[pick(oddNames.size())] : fmt::format("G{}", pick(std::size_t{1} << pick(30)));
      // One latitude in twenty is taken from oddNumbers.
      s.lat = pick(20) == 0 ? oddNumbers[pick(oddNumbers.size())] : between(-90, 90);
      s.lon = between(-180, 180);
      s.heading = between(-7, 7);
      // One radius in twenty can be as large as 1e9 nm.
      s.radius = pick(20) == 0 ? between(0, 1e9) : between(0, 0.1);
      s.heli = pick(8) == 0;
      s.cargo = pick(3) == 0;
      s.ramp = pick(2) == 0;
    }
    std::vector<StandData> stands;
    for (const auto& s : scenery)
      stands.emplace_back(s.name, std::vector<StandOptionData>{}, s.lat, s.lon, s.heading, s.radius * metresPerNm,
                          s.cargo, s.ramp, s.heli);
    const auto path = dir / fmt::format("F{:03}.xml", file);
    // Even files go through the scan writer and odd files through the record writer, so each
    // writer follows output from the other.
    if (file % 2 == 0) {
      ASSERT_TRUE(gf_writeGeneratedAirportFile(data, scenery, path));
    } else {
      // Only records can be manual. The flags are set before both the data and the expected
      // document use these stands.
      for (auto& s : stands) s.manual = pick(4) == 0;
      data.stands = stands;
      ASSERT_TRUE(gf_writeAirportFile(data, path, AirportFileMode::Generated));
    }
    // withoutDate is applied to both sides, since each carries its own meta date.
    EXPECT_EQ(withoutDate(readFile(path)), withoutDate(generatedDocument(data, stands))) << path;
  }
}

// The real stands of two airports, under their own names and awkward ones in turn and at other
// heights, make the files their whole documents make, as the scan writes them and as stand
// records do, one after the other through the same writer.
TEST(AirportFile, GeneratedFilesOfRealStandsAreTheDocumentOfTheirStands) {
  const std::vector<std::string> awkward = {"A&B", "\"q\"", "<1>", "\xc3\x9c\xc3\xb1", "\x02\t", "it's", ""};
  TempDir dir;
  for (const std::string code : {"KLAX", "EHAM"}) {
    const auto parking = std::filesystem::path(HVM_DATA_DIR) / "stands" / (code + ".parking.xml");
    // The pass where rename equals awkward.size() keeps every name as it is.
    for (std::size_t rename = 0; rename <= awkward.size(); ++rename) {
      auto data = archive_standin::standsFromParkingList(
          parking, {code, "Real & <real>", static_cast<std::int32_t>(rename) * 1500 - 20});
      data.publisher = "unknown";
      data.BGLpath = "C:\\Scenery\\" + code + ".bgl";
      ASSERT_GT(data.stands.size(), 100u) << code;
      std::vector<BglStand> scenery;
      for (std::size_t k = 0; k < data.stands.size(); ++k) {
        auto& s = data.stands[k];
        // Every third stand under an awkward name, the rest as they are.
        if (rename < awkward.size() && k % 3 == 0) s.name = awkward[(rename + k) % awkward.size()] + s.name;
        // StandData radius is already in nautical miles, so it goes into BglStand unchanged.
        scenery.push_back({s.name, s.lat, s.lon, s.heading, s.radius, s.cargo, s.ramp, s.heli, false});
      }
      // Both writers must produce this same text, one right after the other.
      const auto expected = withoutDate(generatedDocument(data, data.stands));
      ASSERT_TRUE(gf_writeGeneratedAirportFile(data, scenery, dir / "SCAN.xml"));
      ASSERT_TRUE(gf_writeAirportFile(data, dir / "RECS.xml", AirportFileMode::Generated));
      EXPECT_EQ(withoutDate(readFile(dir / "SCAN.xml")), expected) << code << " " << rename;
      EXPECT_EQ(withoutDate(readFile(dir / "RECS.xml")), expected) << code << " " << rename;
    }
  }
}

// Positions are written to the nearest sixth decimal of the number's exact value, halves to
// the even digit, whatever its size.
TEST(AirportFile, GeneratedPositionsRoundToTheNearestDecimal) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {52.3, "52.300000"},
      {0.000123, "0.000123"},
      {0.0, "0.000000"},
      {0.0078125, "0.007812"},   // exactly halfway: the even digit
      {0.0234375, "0.023438"},   // exactly halfway, upwards to the even digit
      {1.0000005, "1.000001"},   // the nearest double lies a little above halfway
      {12.3456785, "12.345678"}, // and this one a little below
      {-0.0000001, "-0.000000"},
      {-0.0, "-0.000000"},
      {179.9999996, "180.000000"},
      {-1e40, "-10000000000000000303786028427003666890752.000000"}, // longer than any position
  };
  TempDir dir;
  for (const auto& c : cases) {
    AirportFileData data;
    data.airport_name = "Test";
    data.publisher = "unknown";
    // The longitude is the negated value, so negative and positive texts are checked in the same
    // pass.
    data.stands = {StandData("A1", {}, c.value, -c.value, 0.0, 20.0, false, false, false)};
    ASSERT_TRUE(gf_writeAirportFile(data, dir / "TEST.xml", AirportFileMode::Generated));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file((dir / "TEST.xml").c_str()));
    const auto parkpos = document.child("parkpositions").child("parkpos");
    EXPECT_STREQ(parkpos.attribute("latitude").value(), c.text) << c.value;
    // Removes or adds the leading minus sign. For example, -0.0 gives a latitude of "-0.000000"
    // and a longitude of 0.0, which prints "0.000000".
    const std::string negated = c.text[0] == '-' ? std::string(c.text + 1) : "-" + std::string(c.text);
    EXPECT_EQ(parkpos.attribute("longitude").value(), negated) << c.value;
  }
}

// Every number of a generated file is the text fixed formatting makes of it, of any size.
TEST(AirportFile, GeneratedNumbersAreThoseOfFixedFormatting) {
  std::mt19937_64 random(11);
  const auto between = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  AirportFileData data;
  data.airport_name = "Numbers";
  data.publisher = "unknown";
  for (int i = 0; i < 3000; ++i) {
    // 10 raised to 2.3 is about 199.5.
    const double scale = std::pow(10.0, between(-8.0, 2.3)); // from below a millionth up to 200
    // Signs alternate; the cap keeps latitudes within 90.
    const double lat = (i % 2 == 0 ? 1 : -1) * std::min(90.0, scale * between(0.0, 1.0));
    // Every third longitude is scaled down by 1e-5, and every fifth radius below by 1e-3.
    const double lon = between(-180.0, 180.0) * (i % 3 == 0 ? 1e-5 : 1.0);
    data.stands.emplace_back(fmt::format("S{}", i), std::vector<StandOptionData>{}, lat, lon, between(-7.0, 7.0),
                             between(0.0, 1000.0) * (i % 5 == 0 ? 1e-3 : 1.0), false, false, false);
  }
  TempDir dir;
  ASSERT_TRUE(gf_writeAirportFile(data, dir / "NUMS.xml", AirportFileMode::Generated));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file((dir / "NUMS.xml").c_str()));
  std::size_t k = 0;
  for (const auto parkpos : document.child("parkpositions").children("parkpos")) {
    // Stops before indexing past the stands if the file holds more parkpos elements than were
    // written.
    ASSERT_LT(k, data.stands.size());
    const auto& stand = data.stands[k++];
    EXPECT_EQ(parkpos.attribute("latitude").value(), fmt::format("{:.6f}", stand.lat));
    EXPECT_EQ(parkpos.attribute("longitude").value(), fmt::format("{:.6f}", stand.lon));
    EXPECT_EQ(parkpos.attribute("heading").value(), fmt::format("{:.1f}", stand.heading * radToDeg));
    EXPECT_EQ(parkpos.attribute("radius").value(), fmt::format("{:.1f}", stand.radius * metresPerNm));
  }
  EXPECT_EQ(k, data.stands.size());
}

TEST(AirportFile, HandmadeLearnedFileCarriesEveryStandInFull) {
  ReferenceData reference;
  AirportSettingsGuard settings;
  setDefaultAirportSettings();
  TempDir dir;
  auto data = learnedData();
  // A handmade file adds a handmade parameter, an altitude and the quality factors to the header.
  data.handmade = true;
  data.Qf_real = 63;
  data.Qf_soft = 0;
  ASSERT_TRUE(gf_writeAirportFile(data, dir / "EHAM.xml", AirportFileMode::Learned));
  const auto text = afterMeta(dir / "EHAM.xml");
  EXPECT_NE(text.find(R"(<parameter name="publisher" value="stock" />
	<parameter name="handmade" value="true" />
	<parameter name="altitude" value="-11" />
	<parameter name="num_parkpos" value="3" />
	<parameter name="Qf_real" value="63" />
	<parameter name="Qf_soft" value="0" />
	<parameter name="LATERAL_RANGE")"),
            std::string::npos)
      << text;
  // The changed stand too: a handmade file is read as a park airport file, which needs positions.
  EXPECT_NE(
      text.find(
          R"(<parkpos id="A2" latitude="52.300000" longitude="4.760000" heading="90.0" radius="27.8" cargo="true" ramp="false" />)"),
      std::string::npos)
      << text;
  EXPECT_NE(
      text.find(
          R"(<parkpos id="A1" latitude="52.300000" longitude="4.760000" heading="90.0" radius="27.8" cargo="false" ramp="false">
		<opt reg="PH-BXA")"),
      std::string::npos)
      << text;
}

TEST(AirportFile, WrittenFileReadsBackAsItWasWritten) {
  ReferenceData reference;
  TempDir dir;
  auto data = learnedData();
  data.handmade = true;
  data.stands[1].heli = true;
  // The learned file is read back through the same loader and head reader the program uses. The
  // head must load before its parkpos elements are walked.
  ASSERT_TRUE(gf_writeAirportFile(data, dir / "EHAM.xml", AirportFileMode::Learned));
  auto standFile = gf_loadStandFile(dir / "EHAM.xml");
  ASSERT_TRUE(gf_readStandFileHead(standFile).loaded());
  StandList read;
  gf_forEachParkpos(standFile,
                    [&](pugi::xml_node parkpos) { gf_readParkpos(parkpos, parkpos.attribute("id").value(), 1, read); });
  ASSERT_EQ(read.size(), 3u);
  for (std::size_t i = 0; i < read.size(); ++i) {
    const auto& a = data.stands[i];
    const auto& b = read[i];
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.lat, a.lat);
    EXPECT_EQ(b.lon, a.lon);
    EXPECT_EQ(b.heading, a.heading);
    EXPECT_EQ(b.radius, a.radius);
    EXPECT_EQ(b.heli, a.heli);
    EXPECT_EQ(b.cargo, a.cargo && !a.heli); // a helipad's cargo flag is not written
    EXPECT_EQ(b.ramp, a.ramp);
  }
  // The option in use come back numbered anew, with the park file's base; the one out of
  // use stays out.
  ASSERT_EQ(read[0].options.size(), 2u);
  auto expected = data.stands[0].options;
  // Removes G-EZAB, whose number is 0.
  expected.pop_back();
  for (auto& o : expected) o.base = 1;
  EXPECT_EQ(read[0].options, expected);
}

TEST(AirportFile, WriteFailsWithoutItsFolderAndKeepsTheOldFile) {
  TempDir dir;
  // The folder does not exist, so the write fails.
  EXPECT_FALSE(gf_writeAirportFile(learnedData(), dir / "missing" / "EHAM.xml", AirportFileMode::Learned));
  testing_support::writeFile(dir / "EHAM.xml", "old");
  EXPECT_TRUE(gf_writeAirportFile(learnedData(), dir / "EHAM.xml", AirportFileMode::Learned));
  EXPECT_NE(readFile(dir / "EHAM.xml"), "old");
  // No file of the write is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  // Only EHAM.xml is left; no temporary file remains in the folder.
  EXPECT_EQ(entries, 1u);
}

TEST(AirportFile, OptionKeys) {
  ReferenceData reference;
  struct Case {
    const char* element;
    OptionKey key;
  };
  const Case cases[] = {
      {R"(<opt cs="AB123:AB124" airl="EZY" type="A319" reg="G-EZAA"/>)", {"AB123", "AB124", "EZY", "A319"}},
      {R"(<opt cs="AB123:" reg="G-EZAA"/>)", {"AB123", "", "", ""}},
      {R"(<opt cs="AB123" reg=""/>)", {"AB123", "", "", ""}},
      {R"(<opt cs=":X:Y"/>)", {"", "X:Y", "", ""}},
      // A known registration overrides what the element says, its operator first.
      {R"(<opt reg="PH-BXA" airl="EZY" type="A319"/>)", {"", "", "TRA", "B738"}},
      {R"(<opt reg="DAIPA" airl="EZY" type="A319"/>)", {"", "", "DLH", "A320"}},
  };
  for (const auto& c : cases) {
    const auto read = optOf(c.element);
    // cs splits at its first colon only: ":X:Y" gives an empty callsign and "X:Y" as the coupled
    // one. Without a colon, the coupled callsign is empty.
    EXPECT_EQ(gf_readOptionKey(read->element), c.key) << c.element;
  }
}

// Of a stand or an option, the attributes the format does not have, in file order (names
// compared as they are written); of any other element, all of them.
TEST(AirportFile, UnknownAttributes) {
  struct Case {
    const char* element;
    AttributeList unknown;
  };
  const Case cases[] = {
      {R"(<parkpos id="A1" note="x" latitude="1" longitude="2" heading="3" radius="4" gate_side="l" heli="1"
           cargo="0" ramp="0" manual="1" radius_change="1" cargo_change="1" Radius="5"/>)",
       {{"note", "x"}, {"gate_side", "l"}, {"Radius", "5"}}},
      {R"(<opt reg="R" seen="2024" airl="A" type="T" soft="1" day="1" hh="2" cs="C" note="&lt;n&gt;"/>)",
       {{"seen", "2024"}, {"note", "<n>"}}},
      {R"(<parkpos id="A1" latitude="1" longitude="2"/>)", {}},
      {R"(<parkpositions source="by hand" id="x"/>)", {{"source", "by hand"}, {"id", "x"}}},
  };
  for (const auto& c : cases) {
    const auto file = gf_standFileOfText(c.element);
    // The names compare case-sensitively, so "Radius" counts as unknown. Values come back with
    // their entities decoded, as "&lt;n&gt;" does to "<n>".
    EXPECT_EQ(gf_unknownAttributes(file.document.first_child()), c.unknown) << c.element;
  }
}

TEST(AirportFile, ReadingParkposElements) {
  struct Case {
    const char* element;
    bool added;
    const char* warning; // the start of the warning logged, or empty
  };
  const Case cases[] = {
      {R"(<parkpos latitude="0" longitude="0" radius="20"/>)", false, ""},
      {R"(<parkpos radius="20"/>)", false, ""},
      {R"(<parkpos latitude="0" longitude="4.7" radius="20"/>)", true, ""},
      {R"(<parkpos latitude="52.3 N" longitude="4.7xyz" radius="20.5m"/>)", true, ""},
      {R"(<parkpos latitude="52.3" longitude="4.7"/>)", true, ""},
      {R"(<parkpos latitude="52.3" longitude="4.7" radius="1e11"/>)", false, "===> parkpos P dropped"},
      {R"(<parkpos latitude="52.3" longitude="4.7" radius="-3"/>)", false, "===> parkpos P dropped"},
      {R"(<parkpos latitude="nan" longitude="4.7" radius="20"/>)", false, "===> parkpos P dropped"},
      {R"(<parkpos latitude="91" longitude="4.7" radius="20"/>)", false, "===> parkpos P dropped"},
      {R"(<parkpos latitude="52.3" longitude="-180.5" radius="20"/>)", false, "===> parkpos P dropped"},
      {R"(<parkpos latitude="52.3" longitude="4.7" radius="20" heading="inf"/>)", false, "===> parkpos P dropped"},
  };
  for (const auto& c : cases) {
    const auto read = parkposOf(c.element);
    // Started after parkposOf, so only the lines the reader logs are captured.
    LogCapture log;
    StandList stands;
    EXPECT_EQ(gf_readParkpos(read->element, "P", 1, stands), c.added) << c.element;
    EXPECT_EQ(stands.size(), c.added ? 1u : 0u);
    const auto lines = log.lines();
    if (*c.warning)
      EXPECT_TRUE(!lines.empty() && lines[0].starts_with(c.warning)) << c.element;
    else
      EXPECT_TRUE(lines.empty()) << c.element;
  }
}

TEST(AirportFile, ReadingOptionsOfAStand) {
  ReferenceData reference;
  LogCapture log;
  const auto read = parkposOf(R"(<parkpos latitude="52.3" longitude="4.7" radius="20" heading="180"
      cargo="yes" ramp="0" heli="False">
    <opt reg="G-EZAA" airl="EZY" type="A319" day="2" hh="3,4" cs="EZY1"/>
    <note/>
    <opt reg="G-EZAB" airl="EZY" type="A319" soft="Y" day="8" hh="3"/>
    <opt reg="G-EZAC" airl="EZY" type="A319" soft="no" day="7" hh="47,x"/>
    <opt reg="G-EZAD" day="0"/>
  </parkpos>)");
  StandList stands;
  // Base 0 here, so the expected options carry base 0.
  ASSERT_TRUE(gf_readParkpos(read->element, "B7", 0, stands));
  const auto& s = stands[0];
  EXPECT_EQ(s.name, "B7");
  // The heading is read in degrees and stored in radians.
  EXPECT_DOUBLE_EQ(s.heading, 180.0 * degToRad);
  EXPECT_TRUE(s.cargo);
  // heli="False" is false, because F is not one of the true starting letters.
  EXPECT_FALSE(s.ramp || s.heli);
  // Kept options are numbered 1 and 2 in file order. G-EZAC's soft="no" leaves it real, and its
  // hours keep only 47 after the bad entry "x".
  const std::vector<StandOptionData> expected{
      {"EZY", "A319", "G-EZAA", "EZY1", "", bit(3) | bit(4), 1, 2, 0, true},
      {"EZY", "A319", "G-EZAC", "", "", bit(47), 2, 7, 0, true},
  };
  EXPECT_EQ(s.options, expected);
  // Capacity equals the two options kept, not the four options read.
  EXPECT_EQ(s.options.capacity(), 2u);
  EXPECT_TRUE(log.contains("===> parkpos B7: option of G-EZAB dropped: day '8' is not 1..7"));
  EXPECT_TRUE(log.contains("===> parkpos B7: option of G-EZAD dropped: day '0' is not 1..7"));
  EXPECT_TRUE(log.contains("===> gf_hours2bitset invalid hour 'x' in 47,x"));
}

// A flag reads as true when its text begins with 1, t, T, y or Y, and as false when absent.
TEST(AirportFile, FlagTexts) {
  struct Case {
    const char* attribute;
    bool flag;
  };
  const Case cases[] = {
      {R"(cargo="1")", true},      {R"(cargo="true")", true},   {R"(cargo="True")", true},   {R"(cargo="yes")", true},
      {R"(cargo="Y")", true},      {R"(cargo="tomato")", true}, {R"(cargo="")", false},      {R"(cargo="0")", false},
      {R"(cargo="false")", false}, {R"(cargo="no")", false},    {R"(cargo=" true")", false}, {R"(cargo="on")", false},
      {R"(note="true")", false},
  };
  for (const auto& c : cases) {
    const auto read = parkposOf(fmt::format(R"(<parkpos latitude="52.3" longitude="4.7" {}/>)", c.attribute));
    StandList stands;
    ASSERT_TRUE(gf_readParkpos(read->element, "P", 1, stands)) << c.attribute;
    EXPECT_EQ(stands[0].cargo, c.flag) << c.attribute;
  }
}

TEST(AirportFile, QualityTexts) {
  // With both factors at -1 the text is two blanks.
  EXPECT_EQ(gf_formatQualityFactors({-1, -1}), "  ");
  EXPECT_EQ(gf_formatQualityFactors({30, 55}), "30/55");
  // In these cases, 80/55 and 63/0 show only the first factor, while 30/55, 5/7 and -1/12 show
  // both.
  EXPECT_EQ(gf_formatQualityFactors({80, 55}), "80");
  // Each factor is padded to two characters.
  EXPECT_EQ(gf_formatQualityFactors({5, 7}), " 5/ 7");
  EXPECT_EQ(gf_formatQualityFactors({63, 0}), "63");
  EXPECT_EQ(gf_formatQualityFactors({-1, 12}), "-1/12");
}
