/*
 * Feeds hand-built BGL files through the airport reader and checks what it keeps, how it names and
 * measures stands, what it reports and how far it walks. Each test describes airports, parking
 * lists, helipads and name records with the bglwriter types. writeBgl turns them into bytes, and
 * gf_readBglAirports decodes them under the path that ends every report line. Some tests patch the
 * written bytes so sections point at shared or impossible places, or cut the file short. They then
 * check that the reader stays bounded: a set number of report lines per kind, helipad comparisons
 * close to linear, and a stop callback that is honoured.
 */
#include "airports/bgl_records.h"

#include "bgl_writer.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace bglwriter;

namespace {

constexpr double pi = std::numbers::pi;

// Builds one parking entry with a heading of 90 degrees. The radius is given in metres here, while
// a decoded stand keeps it in nautical miles, which is why the tests multiply by 1852 before
// comparing.
Parking gate(std::uint32_t nameCode, std::uint32_t number, double lat, double lon, float radius = 20,
             std::uint32_t type = gateMedium) {
  Parking p;
  p.nameCode = nameCode;
  p.number = number;
  p.lat = lat;
  p.lon = lon;
  p.radius = radius;
  p.type = type;
  p.heading = 90;
  return p;
}

// Builds an airport record. The altitude is in metres and defaults to 30, and v2 picks which of
// the two airport record kinds is written.
Airport airport(std::string ident, bool v2, std::vector<Subrecord> subrecords, double altitudeMetres = 30) {
  Airport a;
  a.ident = std::move(ident);
  a.v2 = v2;
  a.altitudeMetres = altitudeMetres;
  a.subrecords = std::move(subrecords);
  return a;
}

// Puts every record into one section, so the file has a single section entry after the 56-byte
// header unless a test adds more.
File fileOf(std::vector<Record> records) {
  File file;
  Section section;
  section.records = std::move(records);
  file.sections.push_back(std::move(section));
  return file;
}

// Writes the file and reads it back under a fixed scenery path, which is why each expected report
// line ends with that path.
BglFileAirports read(const File& file) {
  const auto bytes = writeBgl(file);
  return gf_readBglAirports(bytes, "X:\\scenery\\test.bgl");
}

// Stand names in the order the reader returns them, so one comparison checks both which stands
// were kept and their order.
std::vector<std::string> names(const BglAirport& airport) {
  std::vector<std::string> result;
  for (const auto& s : airport.stands) result.push_back(s.name);
  return result;
}

} // namespace

TEST(BglRecords, DecodesBothRecordKindsAndSeveralAirportsPerFile) {
  ParkingList klax{{gate(nameGate, 12, 33.9425, -118.408, 30, gateHeavy)}};
  ParkingList eham{{gate(letterCode('B'), 16, 52.3086, 4.7639, 22.5, rampCargo)}};
  // The raw record between the two airports has an id that the reader does not take as an airport.
  // It is passed over with no report line and no damaged count.
  const auto result = read(fileOf({airport("KLAX", true, {NameRecord{"Los Angeles Intl"}, klax}, 38.1),
                                   RawRecord{0x0033, std::vector<std::uint8_t>(10, 7)},
                                   airport("EHAM", false, {NameRecord{"Schiphol"}, eham}, -3.4)}));
  ASSERT_TRUE(result.readable);
  ASSERT_EQ(result.airports.size(), 2u);
  EXPECT_TRUE(result.report.empty());
  EXPECT_EQ(result.damaged, 0);

  const auto& la = result.airports[0];
  EXPECT_EQ(la.code, "KLAX");
  EXPECT_EQ(la.name, "Los Angeles Intl");
  EXPECT_EQ(la.altitude, 125); // 38.1 m
  ASSERT_EQ(la.stands.size(), 1u);
  const auto& g12 = la.stands[0];
  // A stand's name is the prefix of its name code followed by its number. nameGate gives "g", so
  // number 12 becomes "g12", and letterCode('B') with 16 becomes "B16" further down.
  EXPECT_EQ(g12.name, "g12");
  EXPECT_NEAR(g12.lat, 33.9425, 1e-6);
  EXPECT_NEAR(g12.lon, -118.408, 1e-6);
  // Degrees become radians, so 90 becomes pi / 2.
  EXPECT_DOUBLE_EQ(g12.heading, pi / 2);
  EXPECT_NEAR(g12.radius * 1852, 30, 1e-9);
  EXPECT_FALSE(g12.cargo);
  EXPECT_FALSE(g12.ramp);
  EXPECT_FALSE(g12.heli);

  const auto& ams = result.airports[1];
  EXPECT_EQ(ams.code, "EHAM");
  // Altitude is rounded to whole feet: -3.4 m is -11.15 ft, which gives -11.
  EXPECT_EQ(ams.altitude, -11);
  ASSERT_EQ(ams.stands.size(), 1u);
  EXPECT_EQ(ams.stands[0].name, "B16");
  // Type rampCargo sets both cargo and ramp, while gateHeavy at KLAX sets neither.
  EXPECT_TRUE(ams.stands[0].cargo);
  EXPECT_TRUE(ams.stands[0].ramp);
}

TEST(BglRecords, ParkingEntriesOfTheV2RecordCarryOneMoreWordAndAirlineCodes) {
  // If the decoder took the wrong entry length, the second entry of each list would be garbage.
  for (const bool v2 : {false, true}) {
    auto first = gate(nameGate, 1, 10.0, 20.0);
    // Only the first entry carries airline codes. The second entry's radius and latitude, checked
    // below, are read from after them.
    first.airlines = {packAirline("KLM"), packAirline("DAL"), packAirline("AAL")};
    const auto second = gate(nameGate, 2, 10.001, 20.001, 44.5);
    const auto result = read(fileOf({airport("ABCD", v2, {ParkingList{{first, second}}})}));
    ASSERT_EQ(result.airports.size(), 1u) << v2;
    ASSERT_EQ(names(result.airports[0]), (std::vector<std::string>{"g1", "g2"})) << v2;
    EXPECT_NEAR(result.airports[0].stands[1].radius * 1852, 44.5, 1e-9);
    EXPECT_NEAR(result.airports[0].stands[1].lat, 10.001, 1e-6);
  }
}

TEST(BglRecords, ParkingTypesAndNamePrefixes) {
  struct Case {
    std::uint32_t type;
    bool stand, cargo, ramp;
  };
  // Types 1 to 7 are ramps and type 5 is also cargo. Types 8 to 11 are stands that are not ramps,
  // and types 0, 12, 13 and 15 are dropped without a report line.
  const Case types[] = {{0, false, false, false},  {1, true, false, true},    {2, true, false, true},
                        {3, true, false, true},    {4, true, false, true},    {5, true, true, true},
                        {6, true, false, true},    {7, true, false, true},    {8, true, false, false},
                        {9, true, false, false},   {10, true, false, false},  {11, true, false, false},
                        {12, false, false, false}, {13, false, false, false}, {15, false, false, false}};
  ParkingList list;
  // Entry i gets number i + 1 and its own latitude, so a kept stand's name shows which type row it
  // came from.
  for (std::uint32_t i = 0; i < std::size(types); ++i)
    list.entries.push_back(gate(nameGate, i + 1, 40 + 0.001 * i, 10, 20, types[i].type));
  const auto result = read(fileOf({airport("TYPE", true, {list})}));
  ASSERT_EQ(result.airports.size(), 1u);
  EXPECT_TRUE(result.report.empty()); // skipped types leave no line
  // k walks the decoded stands alongside the table and skips the dropped types, so the kept stands
  // must come out in list order.
  std::size_t k = 0;
  for (std::uint32_t i = 0; i < std::size(types); ++i) {
    if (!types[i].stand) continue;
    ASSERT_LT(k, result.airports[0].stands.size());
    const auto& s = result.airports[0].stands[k++];
    EXPECT_EQ(s.name, fmt::format("g{}", i + 1));
    EXPECT_EQ(s.cargo, types[i].cargo) << types[i].type;
    EXPECT_EQ(s.ramp, types[i].ramp) << types[i].type;
  }
  EXPECT_EQ(k, result.airports[0].stands.size());

  // Name codes 0 to 11 map to this table, and both 0 and 11 give no prefix. From code 12 on, the
  // code gives a character counted from 'A': 12 is A, 37 is Z, and 38 runs past Z to '['.
  const std::vector<std::string> prefixes{"", "r", "p", "np", "ep", "sep", "sp", "swp", "wp", "nwp", "g", ""};
  for (std::uint32_t code = 0; code < prefixes.size(); ++code) EXPECT_EQ(lf_parkingNamePrefix(code), prefixes[code]);
  EXPECT_EQ(lf_parkingNamePrefix(12), "A");
  EXPECT_EQ(lf_parkingNamePrefix(37), "Z");
  EXPECT_EQ(lf_parkingNamePrefix(38), "[");

  ParkingList named;
  // All 64 name codes, numbered 100 to 163, each at its own latitude.
  for (std::uint32_t code = 0; code < 64; ++code)
    named.entries.push_back(gate(code, 100 + code, 41 + 0.001 * code, 10));
  const auto all = read(fileOf({airport("NAME", false, {named})}));
  ASSERT_EQ(all.airports.size(), 1u);
  ASSERT_EQ(all.airports[0].stands.size(), 64u); // every name distinct: 0 and 11 both give "" but other numbers
  for (std::uint32_t code = 0; code < 64; ++code)
    EXPECT_EQ(all.airports[0].stands[code].name, lf_parkingNamePrefix(code) + std::to_string(100 + code));
}

TEST(BglRecords, RadiusBoundariesAndImpossibleValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ParkingList list;
  // A radius must lie above 1.0 m and below 200.0 m. So 1.1 and 199.9 are kept, while the two
  // bounds, NaN, infinity and a negative value are each dropped with one line.
  const float radii[] = {1.0f, 1.1f, 199.9f, 200.0f, nan, inf, -5.0f};
  for (std::uint32_t i = 0; i < std::size(radii); ++i)
    list.entries.push_back(gate(nameGate, i + 1, 30 + 0.001 * i, 10, radii[i]));
  // A NaN heading drops an otherwise valid stand. Unlike the radius lines, its report line names
  // the stand.
  auto badHeading = gate(nameGate, 20, 31, 10);
  badHeading.heading = nan;
  list.entries.push_back(badHeading);
  const auto result = read(fileOf({airport("RADI", true, {list})}));
  ASSERT_EQ(result.airports.size(), 1u);
  EXPECT_EQ(names(result.airports[0]), (std::vector<std::string>{"g2", "g3"}));
  EXPECT_NEAR(result.airports[0].stands[0].radius * 1852, 1.1, 1e-6);
  EXPECT_NEAR(result.airports[0].stands[1].radius * 1852, 199.9, 1e-4);
  EXPECT_EQ(result.report, (std::vector<std::string>{
                               "Skipped position with radius 1.0 m in X:\\scenery\\test.bgl",
                               "Skipped position with radius 200.0 m in X:\\scenery\\test.bgl",
                               "Skipped position with radius NAN m in X:\\scenery\\test.bgl",
                               "Skipped position with radius INF m in X:\\scenery\\test.bgl",
                               "Skipped position with radius -5.0 m in X:\\scenery\\test.bgl",
                               "Skipped position g20 with heading nan in X:\\scenery\\test.bgl",
                           }));
}

TEST(BglRecords, HeadingsPositionsAndHelipads) {
  // Headings 0 and 360 both come out as 2 pi, a full turn, and not as 0.
  auto north = gate(nameGate, 1, 50, 8);
  north.heading = 0;
  auto full = gate(nameGate, 2, 50.001, 8);
  full.heading = 360;
  // A position within 0.00005 degrees of 0,0 on both axes is dropped as invalid, while latitude
  // 0.0002 is kept as g4.
  auto nearNull = gate(nameGate, 3, 0.00005, 0.00005);
  auto equator = gate(nameGate, 4, 0.0002, 0.00005);
  // A helipad takes a width and a heading. A kept helipad's radius is half its width, so a width
  // of 30 m gives 15 m.
  Helipad pad{50.01, 8.01, 30, 0};
  Helipad nullPad{0.00005, 0.00005, 30, 0};
  Helipad nanPad{50.02, 8.02, std::numeric_limits<float>::quiet_NaN(), 0};
  Helipad second{50.03, 8.03, 16, 180};
  // The second copy of pad is a double and is dropped. nullPad sits at 0,0 and nanPad has a NaN
  // width, so only pad and second remain. They become helipad1 and helipad2, numbered in subrecord
  // order around the parking list.
  const auto result = read(fileOf({airport(
      "HELI", true,
      {NameRecord{"Pads"}, pad, pad, nullPad, nanPad, ParkingList{{north, full, nearNull, equator}}, second})}));
  ASSERT_EQ(result.airports.size(), 1u);
  const auto& a = result.airports[0];
  // Helipads after the parking list count too.
  EXPECT_EQ(names(a), (std::vector<std::string>{"helipad1", "g1", "g2", "g4", "helipad2"}));
  // helipadCount counts only the helipads that were kept.
  EXPECT_EQ(a.helipadCount, 2);
  // A helipad heading of 0 also becomes 2 pi, and 180 becomes pi.
  EXPECT_DOUBLE_EQ(a.stands[0].heading, 2 * pi);
  EXPECT_TRUE(a.stands[0].heli);
  EXPECT_FALSE(a.stands[0].cargo || a.stands[0].ramp);
  EXPECT_NEAR(a.stands[0].radius * 1852, 15, 1e-9);
  EXPECT_DOUBLE_EQ(a.stands[1].heading, 2 * pi);
  EXPECT_DOUBLE_EQ(a.stands[2].heading, 2 * pi);
  EXPECT_DOUBLE_EQ(a.stands[4].heading, pi);
  // The helipad lines come in subrecord order before the parking list's position line, and the
  // line for the double helipad carries the airport name.
  EXPECT_EQ(result.report, (std::vector<std::string>{
                               "double helipad Pads (skipped) 50.010000,8.010000",
                               "lat/lon helipad incorrect (skipped): 0.000050,0.000050",
                               "helipad width nan or heading 0 incorrect (skipped): 50.020000,8.020000",
                               "LatLon 0.000050,0.000050 invalid (skipped)",
                           }));
}

TEST(BglRecords, NamesAltitudesAndIdentifiers) {
  // Two different names empty the name, a third fills it again; a long name stops at 44 bytes.
  const auto names3 =
      read(fileOf({airport("NAMA", true, {NameRecord{"One"}, NameRecord{"Two"}, NameRecord{"Three"}})}));
  ASSERT_EQ(names3.airports.size(), 1u);
  EXPECT_EQ(names3.airports[0].name, "Three");
  const auto names2 = read(fileOf({airport("NAMB", true, {NameRecord{"One"}, NameRecord{"Two"}})}));
  EXPECT_EQ(names2.airports[0].name, "");
  // A name longer than 44 bytes is cut to 44.
  const std::string fifty(50, 'N');
  const auto longName = read(fileOf({airport("NAMC", true, {NameRecord{fifty}})}));
  EXPECT_EQ(longName.airports[0].name, std::string(44, 'N'));
  // The Latin-1 byte becomes its two UTF-8 bytes, and the control byte \x01 is dropped.
  const auto latin = read(fileOf({airport("NAMD", true, {NameRecord{"Z\xFCrich\x01 Kloten"}})}));
  EXPECT_EQ(latin.airports[0].name, "Z\xC3\xBCrich Kloten");

  struct Altitude {
    double metres;
    std::int32_t feet;
  };
  // Metres become rounded feet: -8 m is -26.2 ft, so -26, and -433 m is -1420.6 ft, so -1421.
  // Likewise 4411 m is 14472.4 ft, so 14472. At -460 m and 4600 m the altitude falls outside the
  // accepted range and gives 0.
  for (const auto& [metres, feet] : {Altitude{-3, -10}, Altitude{-8, -26}, Altitude{-433, -1421}, Altitude{-460, 0},
                                     Altitude{3500, 11483}, Altitude{4411, 14472}, Altitude{4600, 0}}) {
    const auto result = read(fileOf({airport("ALTI", true, {}, metres)}));
    ASSERT_EQ(result.airports.size(), 1u);
    EXPECT_EQ(result.airports[0].altitude, feet) << metres;
  }

  // An identifier must be exactly four characters with no space. The packed word's low five bits
  // are not part of it, and the all-zero and all-ones words decode to nothing.
  EXPECT_EQ(lf_decodeIdentifierOrRegionCode(packIdent("K0A9")), "K0A9");
  EXPECT_EQ(lf_decodeIdentifierOrRegionCode(packIdent("KLAX") | 0x1F), "KLAX"); // low bits unused
  for (const auto* bad : {"LAX", "KLAXX", "K AX", "0"})
    EXPECT_FALSE(lf_decodeIdentifierOrRegionCode(packIdent(bad))) << bad;
  EXPECT_FALSE(lf_decodeIdentifierOrRegionCode(0));
  EXPECT_FALSE(lf_decodeIdentifierOrRegionCode(0xFFFFFFFF));
  // Airports whose identifier does not decode are left out entirely, parking and all, and the walk
  // goes on to KSEA.
  const auto skipped = read(fileOf({airport("LAX", true, {ParkingList{{gate(nameGate, 1, 1, 1)}}}),
                                    airport("KLAXX", true, {}), airport("KSEA", true, {})}));
  ASSERT_EQ(skipped.airports.size(), 1u);
  EXPECT_EQ(skipped.airports[0].code, "KSEA");
}

// Hundreds of stands, many of one name twice or three times: each name is told apart from
// all those before it, however many came before.
TEST(BglRecords, EveryRepeatedNameAmongManyGetsItsLetter) {
  ParkingList list;
  // Numbers 1 to 300, then 1 to 300 again, then 1 to 5, so each name appears two or three times,
  // far apart in the list.
  for (const std::uint32_t rounds : {300u, 300u, 5u})
    for (std::uint32_t k = 1; k <= rounds; ++k) list.entries.push_back(gate(nameGate, k, 20 + 0.0001 * k, 5, 20));
  const auto result = read(fileOf({airport("MANY", true, {list})}));
  ASSERT_EQ(result.airports.size(), 1u);
  std::vector<std::string> expected;
  // The second occurrence of a name gets "a" and the third gets "b". All radii are equal, so
  // letters follow list order, and the stands stay in list order.
  for (const auto* suffix : {"", "a", "b"})
    for (std::uint32_t k = 1; k <= (*suffix == 'b' ? 5u : 300u); ++k)
      expected.push_back(fmt::format("g{}{}", k, suffix));
  std::vector<std::string> names;
  for (const auto& s : result.airports[0].stands) names.push_back(s.name);
  EXPECT_EQ(names, expected);
}

TEST(BglRecords, DuplicateNamesGetLettersByGrowingRadius) {
  ParkingList list;
  // Eight entries are all named g1. The first seven are kept with a single warning for the name,
  // and the eighth, with radius 50, is dropped.
  const float radii[] = {30, 20, 25, 40, 40, 12, 35, 50};
  for (std::uint32_t i = 0; i < std::size(radii); ++i)
    list.entries.push_back(gate(nameGate, 1, 20 + 0.001 * i, 5, radii[i]));
  // g2 has a name of its own and keeps it without a letter.
  list.entries.push_back(gate(nameGate, 2, 21, 5, 33));
  const auto result = read(fileOf({airport("DUPL", true, {list})}));
  ASSERT_EQ(result.airports.size(), 1u);
  const auto& stands = result.airports[0].stands;
  ASSERT_EQ(stands.size(), 8u);
  EXPECT_EQ(result.report,
            (std::vector<std::string>{"===> Warning: more than 6 duplicate IDs g1 in X:\\scenery\\test.bgl"}));
  // In list order the seven kept entries have radii 30 20 25 40 40 12 35; equal radii keep their order.
  const std::vector<std::pair<std::string, double>> expected{{"g1c", 30}, {"g1a", 20}, {"g1b", 25},
                                                             {"g1", 12},  {"g1d", 35}, {"g2", 33}};
  std::vector<std::pair<std::string, double>> got;
  for (const auto& s : stands) {
    EXPECT_FALSE(s.suffixed);
    // The two 40 m stands are left out here and checked by index below. Sorted by radius, the kept
    // g1 stands are 12, 20, 25, 30, 35, 40 and 40, so they get no letter, then a, b, c, d, e and
    // f.
    if (s.radius * 1852 < 39.9 || s.radius * 1852 > 40.1) got.emplace_back(s.name, std::round(s.radius * 1852));
  }
  EXPECT_EQ(got, expected);
  // The two stands of 40 m: the earlier one in the list takes the earlier letter.
  EXPECT_EQ(stands[3].name, "g1e");
  EXPECT_EQ(stands[4].name, "g1f");
}

TEST(BglRecords, FilesThatAreNotReadAndSectionsThatAreSkipped) {
  auto file = fileOf({airport("KLAX", true, {ParkingList{{gate(nameGate, 1, 1, 1)}}})});
  auto wrongHeader = file;
  // A header size other than the one writeBgl writes makes the file unreadable.
  wrongHeader.headerSize = 0x3C;
  EXPECT_FALSE(read(wrongHeader).readable);
  EXPECT_TRUE(read(wrongHeader).airports.empty());
  auto longSubsections = file;
  // A section size code this large, or the other section type below, yields no airports.
  longSubsections.sections[0].sizeCode = 0x10001;
  EXPECT_TRUE(read(longSubsections).airports.empty());
  auto otherSection = file;
  otherSection.sections[0].type = 0x22;
  EXPECT_TRUE(read(otherSection).airports.empty());

  // The pre-filter reads only the header and the table.
  const auto bytes = writeBgl(file);
  const std::span<const std::uint8_t> all(bytes);
  // The header is 56 bytes and each section entry is 20, so the first 56 bytes together with the
  // file size are enough to count sections.
  EXPECT_EQ(gf_bglSectionCount(all.first(56), bytes.size()), 1u);
  EXPECT_TRUE(gf_bglEntriesHaveAirportSection(all.subspan(56, 20)));
  // Fewer than 56 bytes give 0. So does a file size of 76, where the one 20-byte entry would end
  // exactly at the end of the file.
  EXPECT_EQ(gf_bglSectionCount(all.first(14), bytes.size()), 0u);
  EXPECT_EQ(gf_bglSectionCount(all.first(56), 76), 0u); // the table would not end before the file
  EXPECT_FALSE(gf_bglEntriesHaveAirportSection(writeBgl(otherSection)));
  auto many = file;
  many.sectionCountOverride = 0xFFFFFFFF;
  EXPECT_EQ(gf_bglSectionCount(writeBgl(many), bytes.size()), 0u); // no 32-bit overflow
  // Nor a walk of billions of entries: the table ends with the file. The stop request is
  // looked at only after tens of thousands of steps, far more than this small file needs,
  // so a walk that goes on past the table ends at once, stopped.
  const auto manyRead = gf_readBglAirports(writeBgl(many), "X:\\scenery\\many.bgl", [] { return true; });
  EXPECT_FALSE(manyRead.stopped);
  EXPECT_EQ(manyRead.airports.size(), 1u);
  // The entries read can be no more than the file could hold at bglSectionEntrySize bytes each.
  EXPECT_LE(manyRead.sectionEntriesRead, bytes.size() / bglSectionEntrySize);
}

TEST(BglRecords, EveryTruncationIsHandled) {
  ParkingList list;
  for (std::uint32_t i = 1; i <= 4; ++i) list.entries.push_back(gate(nameGate, i, 10 + 0.001 * i, 10));
  // KSEA has a name, a helipad and four stands, which makes five stands in all. KBFI comes after
  // it, so every cut loses KBFI.
  const auto bytes = writeBgl(fileOf({airport("KSEA", true, {NameRecord{"Seattle"}, Helipad{10.5, 10.5, 20, 0}, list}),
                                      airport("KBFI", false, {list})}));
  const auto whole = gf_readBglAirports(bytes, "t.bgl");
  ASSERT_EQ(whole.airports.size(), 2u);
  // Every prefix of the file, from empty up to one byte short, must read without failing.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const auto cut = gf_readBglAirports(std::span(bytes).first(length), "t.bgl");
    // A cut file keeps the airports that end before the cut and reports the one cut through.
    ASSERT_LE(cut.airports.size(), 1u) << length;
    if (!cut.airports.empty()) {
      EXPECT_EQ(cut.airports[0].code, "KSEA");
      EXPECT_EQ(cut.airports[0].stands.size(), 5u);
    }
  }
}

TEST(BglRecords, DamagedCountsAndSizesCostOnlyTheirAirportOrList) {
  const auto good = gate(nameGate, 1, 10, 10);
  // A parking count beyond its list skips that list; the airport's other lists stay.
  ParkingList badCount{{good}, 50};
  ParkingList fine{{gate(nameGate, 7, 10.01, 10)}};
  auto damagedList = read(fileOf({airport("AAAA", true, {badCount, fine}), airport("BBBB", true, {fine})}));
  ASSERT_EQ(damagedList.airports.size(), 2u);
  EXPECT_EQ(names(damagedList.airports[0]), (std::vector<std::string>{"g7"}));
  EXPECT_EQ(
      damagedList.report,
      (std::vector<std::string>{"===> Damaged parking list of AAAA (50 entries) skipped in X:\\scenery\\test.bgl"}));

  // A subrecord size beyond its airport record skips that airport; the next one is read.
  auto broken = airport("CCCC", true, {NameRecord{"C"}, RawRecord{0x0024, std::vector<std::uint8_t>(6), 5000}});
  auto tiny = airport("DDDD", true, {RawRecord{0x0024, {}, 2}});
  auto damagedAirports = read(fileOf({broken, tiny, airport("EEEE", true, {fine})}));
  ASSERT_EQ(damagedAirports.airports.size(), 1u);
  EXPECT_EQ(damagedAirports.airports[0].code, "EEEE");
  // damaged counts airports, and each damaged airport adds one report line.
  EXPECT_EQ(damagedAirports.damaged, 2);
  ASSERT_EQ(damagedAirports.report.size(), 2u);
  EXPECT_EQ(damagedAirports.report[0].rfind("===> Damaged airport CCCC skipped in X:\\scenery\\test.bgl: ", 0), 0u);

  // An airport record whose size runs past the file ends the walk with a report line.
  auto past = airport("FFFF", true, {fine});
  // A record size of 100000 runs far past the end of this small file. FFFF is counted as damaged,
  // and the walk ends there.
  past.sizeOverride = 100000;
  const auto pastEnd = read(fileOf({airport("GGGG", true, {fine}), past}));
  ASSERT_EQ(pastEnd.airports.size(), 1u);
  EXPECT_EQ(pastEnd.damaged, 1);

  // The name is searched inside the airport record only: a name subrecord after it, or the
  // next airport's, is no name of this one.
  auto nameless = airport("HHHH", true, {});
  const std::vector<std::uint8_t> stray{'S', 't', 'r', 'a', 'y', 0};
  // The stray name record sits between the two airports, outside both of them.
  const auto named =
      read(fileOf({nameless, RawRecord{bglNameId, stray}, airport("IIII", true, {NameRecord{"Next door"}})}));
  ASSERT_EQ(named.airports.size(), 2u);
  EXPECT_EQ(named.airports[0].name, "");
  EXPECT_EQ(named.airports[1].name, "Next door");
}

TEST(BglRecords, PointersOutsideTheFileAndLoopsEnd) {
  auto file = fileOf({airport("KLAX", true, {})});
  // A data offset far beyond the file gives no airports.
  file.sections[0].dataOffsetOverride = 0x7FFFFFF0;
  EXPECT_TRUE(read(file).airports.empty());
  // Many section entries pointing at the same records read them once.
  auto repeated = fileOf({airport("KLAX", true, {ParkingList{{gate(nameGate, 1, 1, 1)}}})});
  // Two hundred more copies of the section, each written with its own records, give 201 airports
  // from the unpatched bytes.
  for (int i = 0; i < 200; ++i) repeated.sections.push_back(repeated.sections[0]);
  const auto bytes = writeBgl(repeated);
  auto copy = bytes;
  // In the copy, bytes 12 and 13 of every 20-byte section entry after the first take the first
  // entry's value. Every entry then points at the same subsection table, whose records must be
  // read only once.
  const auto firstTable = copy[56 + 12] | (copy[56 + 13] << 8);
  for (std::size_t i = 1; i < 201; ++i) {
    copy[56 + 20 * i + 12] = static_cast<std::uint8_t>(firstTable);
    copy[56 + 20 * i + 13] = static_cast<std::uint8_t>(firstTable >> 8);
  }
  EXPECT_EQ(gf_readBglAirports(bytes, "r.bgl").airports.size(), 201u);
  EXPECT_EQ(gf_readBglAirports(copy, "r.bgl").airports.size(), 1u);
}

TEST(BglRecords, HelipadWidthsAndTheNameOfADoubleHelipad) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Widths 0, -4, 400, 1e30 and NaN are each dropped with a "helipad width" line. The widths 2.2
  // and 399.9 are kept as radii of 1.1 m and 199.95 m.
  const float widths[] = {0.0f, -4.0f, 2.2f, 399.9f, 400.0f, 1e30f, nan};
  std::vector<Subrecord> subrecords;
  for (std::size_t i = 0; i < std::size(widths); ++i)
    subrecords.emplace_back(std::in_place_type<Helipad>, 60 + 0.001 * i, 9, widths[i], 0.0f);
  // The name follows the helipads: the line of the double one still names the airport.
  subrecords.emplace_back(std::in_place_type<Helipad>, 60 + 0.001 * 2, 9, 16.0f, 0.0f);
  subrecords.emplace_back(std::in_place_type<NameRecord>, "Late Name");
  const auto result = read(fileOf({airport("PADS", false, subrecords)}));
  ASSERT_EQ(result.airports.size(), 1u);
  const auto& a = result.airports[0];
  ASSERT_EQ(names(a), (std::vector<std::string>{"helipad1", "helipad2"}));
  EXPECT_NEAR(a.stands[0].radius * 1852, 1.1, 1e-6);
  EXPECT_NEAR(a.stands[1].radius * 1852, 199.95, 1e-3);
  EXPECT_EQ(a.name, "Late Name");
  ASSERT_EQ(result.report.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(result.report[i].rfind("helipad width ", 0), 0u) << result.report[i];
  EXPECT_EQ(result.report[5], "double helipad Late Name (skipped) 60.002000,9.000000");
}

TEST(BglRecords, AirportRecordsThatShareTheirSubrecordsAreReadOnce) {
  // One airport whose subrecords hide the fixed parts of many more, each reached by a section
  // of its own and each reaching to the end of the first one's long run of subrecords: read
  // one by one they would walk that run again and again, a hang on a larger file.
  constexpr std::size_t hidden = 200;
  constexpr std::size_t filler = 200;
  Airport outer = airport("OUTR", false, {ParkingList{{gate(nameGate, 1, 10, 10)}}});
  for (std::size_t i = 0; i < hidden; ++i) {
    // Each hidden record starts as a raw subrecord with a 56-byte body and is followed by 200
    // empty subrecords that make the run long.
    outer.subrecords.emplace_back(std::in_place_type<RawRecord>, 0x0001, std::vector<std::uint8_t>(56, 0));
    for (std::size_t k = 0; k < filler; ++k)
      outer.subrecords.emplace_back(std::in_place_type<RawRecord>, 0x0002, std::vector<std::uint8_t>{});
  }
  File file = fileOf({outer});
  for (std::size_t i = 0; i < hidden; ++i) {
    Section pointer;
    pointer.dataOffsetOverride = 0; // set below, once the positions are known
    file.sections.push_back(pointer);
  }
  auto bytes = writeBgl(file);
  const auto u32At = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  // The section entry at 56 holds, at offset 12, the subsection's offset. That subsection holds,
  // at offset 8, the airport record's offset, and the record's size sits 2 bytes into the record.
  const std::size_t outerAt = u32At(u32At(56 + 12) + 8);
  const std::size_t outerEnd = outerAt + u32At(outerAt + 2);
  // This skips 56 bytes of fixed part, then 8 + 36 bytes for the parking list of one entry.
  std::size_t p = outerAt + 56 + 8 + 36; // past the fixed part and the parking list of one entry
  for (std::size_t i = 0; i < hidden; ++i) {
    const std::size_t fixedPart = p + 6; // the body of the 62-byte raw subrecord
    bytes[fixedPart] = 0x3C;
    bytes[fixedPart + 1] = 0;
    // Each hidden body is rewritten as the start of a record whose size reaches exactly to the
    // outer record's end, with ident H000 to H199 at offset 0x28.
    put32(fixedPart + 2, static_cast<std::uint32_t>(outerEnd - fixedPart));
    put32(fixedPart + 0x28, packIdent(fmt::format("H{:03}", i)));
    const std::size_t subsection = u32At(56 + 20 * (i + 1) + 12);
    // Section i + 1's subsection now points at hidden record i.
    put32(subsection + 8, static_cast<std::uint32_t>(fixedPart));
    // Each step covers the 62-byte raw subrecord and its 200 six-byte fillers, so after the last
    // step p must land on the outer end.
    p += 62 + 6 * filler;
  }
  ASSERT_EQ(p, outerEnd);
  const auto result = gf_readBglAirports(bytes, "shared.bgl");
  ASSERT_EQ(result.airports.size(), 1u);
  EXPECT_EQ(result.airports[0].code, "OUTR");
  EXPECT_EQ(result.airports[0].stands.size(), 1u);
  // Every hidden record is reached, found damaged and counted, while the outer run is walked only
  // once.
  EXPECT_EQ(result.damaged, static_cast<std::int32_t>(hidden));
  // Only the first bglReportLinesPerKind damaged lines are kept, plus one line telling how many
  // more were left out.
  ASSERT_EQ(result.report.size(), bglReportLinesPerKind + 1);
  EXPECT_EQ(result.report[0].rfind("===> Damaged airport H000 skipped in shared.bgl: subrecord at ", 0), 0u);
  EXPECT_EQ(result.report.back(), fmt::format("{} more lines beginning \"Damaged airport\" left out for shared.bgl",
                                              hidden - bglReportLinesPerKind));
}

TEST(BglRecords, AFileReportsTheFirstLinesOfAKindAndThenHowManyMore) {
  // A radius of 0.5 m is below the bound, and position 0,0 is invalid, so each stand built here
  // makes one skipped line.
  const auto tiny = [](std::uint32_t number) { return gate(nameGate, number, 10, 10, 0.5f); };
  const auto nowhere = [](std::uint32_t number) { return gate(nameGate, number, 0, 0); };
  ParkingList first;
  for (std::uint32_t i = 1; i <= 30; ++i) first.entries.push_back(tiny(i));
  for (std::uint32_t i = 31; i <= 55; ++i) first.entries.push_back(nowhere(i));
  ParkingList second{{gate(nameGate, 1, 10, 10)}};
  // BBBB has one good stand and ten more radius lines. Across the file that makes 30 + 10 = 40
  // radius lines and 25 position lines.
  for (std::uint32_t i = 2; i <= 11; ++i) second.entries.push_back(tiny(i));
  // The lines of an airport that turns out damaged are not counted.
  ParkingList lost;
  for (std::uint32_t i = 1; i <= 5; ++i) lost.entries.push_back(tiny(i));
  // CCCC's five radius lines go with the damaged airport, which leaves only its damaged line.
  const auto damaged = airport("CCCC", true, {lost, RawRecord{0x0024, {}, 5000}});
  const auto result = read(fileOf({airport("AAAA", true, {first}), damaged, airport("BBBB", true, {second})}));
  ASSERT_EQ(result.airports.size(), 2u);
  EXPECT_EQ(names(result.airports[1]), (std::vector<std::string>{"g1"}));
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) expected.push_back("Skipped position with radius 0.5 m in X:\\scenery\\test.bgl");
  for (int i = 0; i < 20; ++i) expected.push_back("LatLon 0.000000,0.000000 invalid (skipped)");
  // Kept are 20 radius lines and 20 position lines, then the damaged line, then two summaries for
  // 40 - 20 = 20 and 25 - 20 = 5 lines left out: 43 lines in all.
  ASSERT_EQ(result.report.size(), 43u);
  EXPECT_EQ(std::vector<std::string>(result.report.begin(), result.report.begin() + 40), expected);
  EXPECT_EQ(result.report[40].rfind("===> Damaged airport CCCC skipped in X:\\scenery\\test.bgl: ", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(result.report.begin() + 41, result.report.end()),
            (std::vector<std::string>{
                "20 more lines beginning \"Skipped position with radius\" left out for X:\\scenery\\test.bgl",
                "5 more lines beginning \"LatLon\" left out for X:\\scenery\\test.bgl",
            }));
  // Each file counts anew.
  EXPECT_EQ(read(fileOf({airport("BBBB", true, {second})})).report.size(), 10u);
}

TEST(BglRecords, ManyHelipadsAreComparedWithAFewPlacesEachToFindTheDoubleOnes) {
  // Helipads laid out in rows, columns, slants and blocks, each layout with two doubles. A
  // new helipad compared with every one before it would make n * (n - 1) / 2 comparisons:
  // 500,000 for 1,000 helipads, 18 million for 6,000.
  struct Layout {
    const char* name;
    double latStep; // degrees from one helipad to the next along a row
    double lonStep;
    std::uint64_t perRow; // helipads in a row before the next row starts 1e-5 degrees north
  };
  // A perRow of 1 << 30 keeps all pads in one row. Block packs 70 pads per row 1e-6 degrees apart,
  // and wide spacing puts 500 per row 3e-4 degrees apart.
  const Layout layouts[] = {
      {"row", 0, 1e-6, 1u << 30}, {"column", 1e-6, 0, 1u << 30},  {"slant", 7e-7, 9e-7, 1u << 30},
      {"block", 0, 1e-6, 70},     {"wide spacing", 0, 3e-4, 500},
  };
  for (const auto& layout : layouts) {
    for (const std::uint64_t pads : {1000u, 6000u}) {
      SCOPED_TRACE(fmt::format("{} of {} helipads", layout.name, pads));
      const auto place = [&](std::uint64_t i) {
        const auto row = static_cast<double>(i / layout.perRow);
        const auto along = static_cast<double>(i % layout.perRow);
        return std::pair{50.0 + row * 1e-5 + along * layout.latStep, 8.0 + along * layout.lonStep};
      };
      std::vector<Subrecord> subrecords{NameRecord{"Pads"}};
      for (std::uint64_t i = 0; i < pads; ++i)
        subrecords.emplace_back(std::in_place_type<Helipad>, place(i).first, place(i).second, 20.0f, 0.0f);
      // Indices 7 and pads - 1 are placed again at the end, which makes two doubles: one near the
      // start of the layout and one at its very end.
      for (const std::uint64_t again : {std::uint64_t{7}, pads - 1})
        subrecords.emplace_back(std::in_place_type<Helipad>, place(again).first, place(again).second, 20.0f, 0.0f);
      const auto result = read(fileOf({airport("PADS", false, subrecords)}));
      ASSERT_EQ(result.airports.size(), 1u);
      // The doubles are dropped, so the count equals the number of distinct places.
      EXPECT_EQ(result.airports[0].helipadCount, static_cast<std::int32_t>(pads));
      ASSERT_EQ(result.report.size(), 2u);
      EXPECT_EQ(result.report[0].rfind("double helipad Pads (skipped) ", 0), 0u);
      EXPECT_EQ(result.report[1].rfind("double helipad Pads (skipped) ", 0), 0u);
      // A bound of 2 * pads, that is 12,000 comparisons for 6,000 pads, rules out comparing each
      // new pad with every earlier one.
      EXPECT_LE(result.helipadComparisons, 2 * pads);
    }
  }
}

TEST(BglRecords, HelipadsOfTwoAirportsAreNotComparedWithEachOther) {
  // The same places in two airports: no double helipad, and no comparison across them.
  std::vector<Subrecord> pads;
  // 3000 pads lie 1e-6 degrees apart along one latitude, and both airports get the same list.
  for (int i = 0; i < 3000; ++i) pads.emplace_back(std::in_place_type<Helipad>, 50.0, 8.0 + 1e-6 * i, 20.0f, 0.0f);
  const auto result = read(fileOf({airport("AAAA", false, pads), airport("BBBB", true, pads)}));
  ASSERT_EQ(result.airports.size(), 2u);
  EXPECT_EQ(result.airports[0].helipadCount, 3000);
  EXPECT_EQ(result.airports[1].helipadCount, 3000);
  EXPECT_TRUE(result.report.empty());
  // Both airports together stay within 6000 comparisons, so the second airport's lookup cannot
  // start with the first one's pads.
  EXPECT_LE(result.helipadComparisons, 2u * 3000u);
}

TEST(BglRecords, AStopRequestEndsTheReadingOfALargeFile) {
  // Long enough for a look at the stop request while its first airport is read.
  ParkingList list;
  // The list has half the steps between stop looks plus 100 entries. Names step to the next letter
  // code every 4096 entries, so they stay distinct, and the latitude cycles through 100 values.
  for (std::uint32_t i = 0; i < bglStepsPerStopLook / 2 + 100; ++i)
    list.entries.push_back(gate(letterCode('A') + i / 4096, i % 4096, 10 + 1e-4 * (i % 100), 10));
  const auto bytes = writeBgl(
      fileOf({airport("AAAA", true, {list}), airport("BBBB", true, {ParkingList{{gate(nameGate, 1, 1, 1)}}})}));
  const auto whole = gf_readBglAirports(bytes, "big.bgl", [] { return false; });
  EXPECT_FALSE(whole.stopped);
  EXPECT_EQ(whole.airports.size(), 2u);
  std::uint64_t looks = 0;
  // The callback asks to stop on its first call and counts its calls. Exactly one look is made,
  // and the stop drops even the airport being read.
  const auto stopped = gf_readBglAirports(bytes, "big.bgl", [&] { return ++looks == 1; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_TRUE(stopped.airports.empty());
  EXPECT_EQ(looks, 1u);
}
