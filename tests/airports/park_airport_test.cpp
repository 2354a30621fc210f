/*
 * Tests the reading of a park airport's stand file and the linking of its stands. readPark sets
 * the park airport, clears the shared stand list and file info, then locates the file and hands it
 * to gf_readApf. Each test then checks the globals the read fills (standList, parkAirportFileInfo,
 * qualityFactors, rtTrafficWeek, parkLearnedFile, parkAirportLoaded), what the settings port and
 * main window were sent, and the log. The adjacency tests call gf_numberAndLinkStands directly and
 * compare its lists with bruteForce, which checks every pair.
 */
#include "airport_world.h"

#include "airports/airport_files.h"
#include "airports/learned_writer.h"
#include "airports/park_airport.h"
#include "core/errors.h"
#include "core/geodesy.h"
#include "core/settings/parameters.h"
#include "core/settings_fixture.h"
#include "core/shell/main_window.h"
#include "feeds/traffic_reader.h"

#include <gtest/gtest.h>
#include <random>

using namespace airports_testing;
using settings_testing::RecordingPort;
using testing_support::LogCapture;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// Reads the airport's stand file as live traffic does: locate, then read.
std::string readPark(const std::string& code) {
  // The park airport is set first because gf_readApf answers "no park airport set" without one.
  // Clearing the list and info first means later expectations describe this read only, even when
  // it fails part way.
  setParkAirport(code);
  standList.clear();
  parkAirportFileInfo = {};
  return gf_readApf(gf_findAirportFile(code), parkAirportFileInfo, qualityFactors, standList);
}

// Puts the text where gf_findAirportFile finds it as the airport's own third-party file, so the
// test needs no stock file.
void localFile(const std::string& code, const std::string& text) {
  writeFile(myThirdpartyFolder / (code + ".xml"), text);
}

StandData standAt(double northMetres, double radiusMetres) {
  // Metres north become degrees of latitude: /1852 gives nautical miles and /60 degrees, since a
  // minute of latitude is one nautical mile. For example 37 m gives about 0.01998 nm, or about
  // 3.33e-4 degrees. Longitude is always 10 and heading 0.
  return StandData("S", {}, northMetres / 1852.0 / 60.0, 10.0, 0.0, radiusMetres, false, false, false);
}

// The adjacent lists as every pair would give them.
std::vector<std::vector<std::int32_t>> bruteForce(const StandList& stands) {
  // Numbers are 1-based (r + 1), the numbering gf_numberAndLinkStands gives. A pair is adjacent
  // only when the radius sum is strictly greater than 1.1 times their distance, so equality is not
  // enough. Each list comes out in ascending number order, so the tested lists must be sorted the
  // same way.
  std::vector<std::vector<std::int32_t>> lists(stands.size());
  for (std::size_t q = 0; q < stands.size(); ++q)
    for (std::size_t r = 0; r < stands.size(); ++r)
      if (q != r && stands[q].radius + stands[r].radius >
                        1.1 * gf_distanceNm({stands[q].lat, stands[q].lon}, {stands[r].lat, stands[r].lon}))
        lists[q].push_back(static_cast<std::int32_t>(r + 1));
  return lists;
}

} // namespace

// The world serves the real stock KLAX file once, and a copy is kept as park_airport.xml. Headings
// are read in degrees and kept in radians. A radius of 42 in the file is kept as 42/1852, in
// nautical miles. The altitude reaches the file info, the current airport and the traffic reader.
// A file without quality factors gives {-1, -1}, which the window shows as two blanks.
TEST(ParkAirport, LosAngelesFromTheStandInArchive) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RecordingPort port;
  LogCapture log;
  world.putRealStockFile("KLAX");
  // 80 is set beforehand so that the 30 checked below can only come from the read.
  parking_percentage.set(80);
  PARK_FAKE.set(false);
  ASSERT_EQ(readPark("KLAX"), "");
  EXPECT_EQ(world.stockRequests("KLAX"), 1);
  EXPECT_TRUE(fs::exists(airportsFolder / "park_airport.xml"));
  ASSERT_EQ(standList.size(), 148u);
  // Stands are numbered 1..148 in file order.
  for (std::size_t k = 0; k < standList.size(); ++k) EXPECT_EQ(standList[k].number, static_cast<std::int32_t>(k + 1));
  EXPECT_EQ(standList[0].name, "H3");
  EXPECT_NEAR(standList[0].lat, 33.941583, 1e-6);
  EXPECT_NEAR(standList[0].heading, 288.0 * degToRad, 1e-9);
  EXPECT_DOUBLE_EQ(standList[0].radius, 42.0 / 1852);
  EXPECT_EQ(parkAirportFileInfo.airport_name, "Los Angeles Intl");
  EXPECT_EQ(parkAirportFileInfo.publisher, "stock");
  EXPECT_EQ(parkAirportFileInfo.altitude, 125);
  EXPECT_EQ(currentParkAirport.alt, 125.0);
  EXPECT_EQ(trafficReader.context().parkElevation, 125.0);
  EXPECT_EQ(qualityFactors, (QualityFactors{-1, -1}));
  EXPECT_EQ(rtTrafficWeek, 0);
  EXPECT_EQ(parkLearnedFile.path, learnedStockFolder / "KLAX.xml");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::None);
  // No learned file: 30 % whatever it was, and the box off.
  EXPECT_EQ(parking_percentage.get(), 30);
  // The port records each control message, so these prove the box was disabled and set to 30 as
  // well as the value changing.
  EXPECT_TRUE(port.saw(fmt::format("enable {} 0", parking_percentage.controlId)));
  EXPECT_TRUE(port.saw(fmt::format("text {} 30", parking_percentage.controlId)));
  EXPECT_TRUE(port.saw(fmt::format("enable {} 1", FLUSH_STATIC_BUTTON.controlId)));
  EXPECT_TRUE(parkAirportLoaded.load());
  const auto shown = mainWindow.snapshot();
  EXPECT_EQ(shown.standCount, 148u);
  EXPECT_EQ(shown.parkAirportPublisher, "stock");
  EXPECT_EQ(shown.parkAirportQuality, "  ");
  EXPECT_FALSE(shown.parkAirportHandmade);
  for (const auto* line : {"          parking_percentage      : 30%",
                           "Airport file read from 'archive/stock/KLAX.xml' for Los Angeles Intl",
                           "          publisher               : stock", "          altitude                : 125 ft",
                           "          num_parkpos             : 148",
                           "          quality factor          :   ", "          RT traffic week         : 0"})
    EXPECT_TRUE(log.contains(line)) << line;
  // The cargo stands car4 (five of one name) are told apart, and real neighbours found.
  EXPECT_EQ(std::count_if(standList.begin(), standList.end(), [](const StandData& s) { return s.cargo; }), 30);
  EXPECT_GT(std::count_if(standList.begin(), standList.end(), [](const StandData& s) { return !s.adjacent.empty(); }),
            0);
}

// Each early refusal gives its own text. An empty path is checked before the park airport, and a
// missing airport before any download.
TEST(ParkAirport, EarlyResultsAndRefusedFiles) {
  AirportWorld world;
  setParkAirport("EHAM");
  EXPECT_EQ(gf_readApf("", parkAirportFileInfo, qualityFactors, standList), "gf_readApf: xml is empty");
  setParkAirport("");
  EXPECT_EQ(gf_readApf("archive/stock/EHAM.xml", parkAirportFileInfo, qualityFactors, standList),
            "gf_readApf: no park airport set");
  // No local file and no stock file: the finder gives an empty path, so the read ends at the
  // empty-path check.
  EXPECT_EQ(readPark("EHAM"), "gf_readApf: xml is empty"); // no file anywhere
  setParkAirport("EHAM");
  // A path the world's server does not hold fails as a download from the server's /P3D/ tree.
  EXPECT_EQ(gf_readApf("archive/stock/EHAM.xml", parkAirportFileInfo, qualityFactors, standList),
            "failed to download: '" + world.server.url("/P3D/archive/stock/EHAM.xml") + "'");

  localFile("EHAM", "<broken");
  const auto name = gf_pathText(myThirdpartyFolder / "EHAM.xml");
  // The file name appears twice: as the prefix and at the end of the load message.
  EXPECT_EQ(readPark("EHAM"), name + ": could not load file: " + name);
  // Broken only after its stands, and with a stand id twice: refused whole before a stand is read.
  localFile("EHAM", standFile({{"altitude", "-11"}, {"RT_traffic_week", "30"}},
                              R"(<parkpos id="A1" latitude="52.3" longitude="4.7"/>
<parkpos id="A1" latitude="52.3" longitude="4.7"/>)") +
                        "<");
  EXPECT_EQ(readPark("EHAM"), name + ": could not load file: " + name);
  EXPECT_TRUE(standList.empty());
  // The RT_traffic_week of 30 in the refused file is never applied.
  EXPECT_EQ(rtTrafficWeek, 0);
  for (const auto* meta : {R"(<meta><info name="author" value="x"/><info name="version" value="1"/></meta>)",
                           R"(<meta><info name="date" value="x"/><info name="version" value="1"/></meta>)", ""}) {
    localFile("EHAM", standFile({{"altitude", "-11"}}, R"(<parkpos id="A1" latitude="52.3" longitude="4.7"/>)", meta));
    EXPECT_EQ(readPark("EHAM"), name + ": refused to load (copyright)") << meta;
    EXPECT_TRUE(standList.empty());
  }
  EXPECT_FALSE(parkAirportLoaded.load());

  localFile("EHAM", standFile({{"publisher", "x"}}, R"(<parkpos id="A1" latitude="52.3" longitude="4.7"/>)"));
  try {
    readPark("EHAM");
    ADD_FAILURE() << "no altitude";
  } catch (const hvm::UserErrorException& e) {
    // The message starts with a number before the parameter's name; the test expects it exactly as
    // given.
    EXPECT_STREQ(e.what(), "65: Parameter altitude not found");
  }
  // The repeated id is not next to its first use, so two stands are already in the list when the
  // read throws.
  localFile("EHAM", standFile({{"altitude", "-11"}}, R"(<parkpos id="A1" latitude="52.3" longitude="4.7"/>
<parkpos id="A2" latitude="52.3" longitude="4.71"/>
<parkpos id="A1" latitude="52.3" longitude="4.72"/>)"));
  try {
    readPark("EHAM");
    ADD_FAILURE() << "repeated id";
  } catch (const hvm::UserErrorException& e) {
    EXPECT_STREQ(e.what(), "94: Parking position A1 appears more than once?");
  }
  EXPECT_EQ(standList.size(), 2u);
  // Numbering comes only after every stand is read, so stands left by a failed read keep 0.
  EXPECT_EQ(standList[0].number, 0); // not numbered
  EXPECT_FALSE(parkAirportLoaded.load());
}

TEST(ParkAirport, AFailedReadLeavesNoLearnedFileToSaveInto) {
  AirportWorld world;
  AirportSettingsGuard settings;
  localFile("EHAM", standFile({{"altitude", "-11"}, {"publisher", "P"}},
                              R"(<parkpos id="A1" latitude="52.3" longitude="4.7"/>)"));
  ASSERT_EQ(readPark("EHAM"), "");
  // After a good read the learned file lies under learnedThirdpartyFolder, in a folder named by
  // the publisher.
  EXPECT_EQ(parkLearnedFile.path, learnedThirdpartyFolder / "P" / "EHAM.xml");
  // The next park airport's file breaks: Schiphol's learned file is no place for its stands.
  for (const auto* broken : {"<broken", R"(<?xml version="1.0"?><parkpositions/>)"}) {
    localFile("EDDF", broken);
    EXPECT_NE(readPark("EDDF"), "");
    EXPECT_TRUE(parkLearnedFile.path.empty());
  }
  localFile("EDDF", standFile({{"publisher", "P"}}, R"(<parkpos id="B1" latitude="50.0" longitude="8.5"/>)"));
  // A read that throws (no altitude) clears the path too.
  EXPECT_THROW(readPark("EDDF"), hvm::UserErrorException);
  EXPECT_TRUE(parkLearnedFile.path.empty());
  // With an update pending, saving has no path to write into: EHAM's learned file stays absent and
  // the status line reports the save did not succeed.
  standUpdateCount = 1;
  gf_saveLearnedAirport();
  learnedWriter.finish();
  EXPECT_FALSE(fs::exists(learnedThirdpartyFolder / "P" / "EHAM.xml"));
  EXPECT_NE(gf_statusLineSnapshot().message.find("did not succeed"), std::string::npos);
}

TEST(ParkAirport, HeaderValuesAndStandsOfTheFirstList) {
  AirportWorld world;
  AirportSettingsGuard settings;
  PARK_FAKE.set(false);
  // The file holds a second top-level parkpositions after the first. Its stand B1 is not read, so
  // only A1 and A2 count.
  localFile("EHAM",
            standFile({{"altitude", "-11"},
                       {"publisher", "FlyTampa"},
                       {"airport_name", "Schiphol"},
                       {"RT_traffic_week", "31"},
                       {"Qf_real", "30"},
                       {"Qf_soft", "55"}},
                      R"(<parkpos id="A1" latitude="52.3" longitude="4.7"><opt reg="X" day="1" hh="1"/></parkpos>
<parkpos id="A2" latitude="52.3" longitude="4.71"/>)") +
                R"(<parkpositions><parkpos id="B1" latitude="52.3" longitude="4.7"/></parkpositions>)");
  EXPECT_EQ(readPark("EHAM"), "");
  ASSERT_EQ(standList.size(), 2u);
  // The first stand's opt element becomes its one option.
  EXPECT_EQ(standList[0].options[0].base, 1);
  EXPECT_EQ(rtTrafficWeek, 31);
  EXPECT_EQ(qualityFactors, (QualityFactors{30, 55}));
  // Quality factors 30 and 55 are shown as "30/55".
  EXPECT_EQ(mainWindow.snapshot().parkAirportQuality, "30/55");
  EXPECT_EQ(mainWindow.snapshot().rtTrafficWeek, 31);
  EXPECT_EQ(parkLearnedFile.path, learnedThirdpartyFolder / "FlyTampa" / "EHAM.xml");

  // No stand at all: the airport still counts as loaded.
  localFile("EHAM", standFile({{"altitude", "-11"}}, ""));
  // An empty stand list gives a message rather than "", yet the airport counts as loaded and shows
  // zero stands.
  EXPECT_EQ(readPark("EHAM"), "no stands found");
  EXPECT_TRUE(parkAirportLoaded.load());
  EXPECT_EQ(mainWindow.snapshot().standCount, 0u);
}

// A .txt link beside the airport's name points into the archive. Its %20 stands for the blank in
// "Fly Tampa", and the file is fetched from the world's server and copied to park_airport.xml. The
// publisher's blank is kept in the learned folder's name.
TEST(ParkAirport, LinkFilesToTheArchiveAndInPlace) {
  AirportWorld world;
  world.putInArchive("thirdparty/Fly Tampa", "EHAM",
                     standFile({{"altitude", "-11"}, {"publisher", "Fly Tampa"}},
                               R"(<parkpos id="A1" latitude="52.3" longitude="4.7"/>)"));
  writeFile(myThirdpartyFolder / "EHAM.txt", "archive/thirdparty/Fly%20Tampa/EHAM.xml\n");
  EXPECT_EQ(readPark("EHAM"), "");
  EXPECT_EQ(standList.size(), 1u);
  EXPECT_TRUE(fs::exists(airportsFolder / "park_airport.xml"));
  EXPECT_EQ(parkLearnedFile.path, learnedThirdpartyFolder / "Fly Tampa" / "EHAM.xml");

  fs::create_directories(airportsFolder / "my_thirdparty2024");
  writeFile(
      airportsFolder / "my_thirdparty2024" / "EHAM.xml",
      standFile(
          {{"altitude", "-11"}, {"publisher", "P"}},
          R"(<parkpos id="A1" latitude="52.3" longitude="4.7"/><parkpos id="A2" latitude="52.3" longitude="4.8"/>)"));
  // The link now uses backslashes and ends in blanks and a line end, and names a file inside
  // airportsFolder. That file is read where it lies and no park_airport.xml is written; the copy
  // is removed first so that its absence shows this.
  writeFile(myThirdpartyFolder / "EHAM.txt", "airports\\my_thirdparty2024\\EHAM.xml  \n");
  fs::remove(airportsFolder / "park_airport.xml");
  EXPECT_EQ(readPark("EHAM"), "");
  EXPECT_EQ(standList.size(), 2u);
  EXPECT_FALSE(fs::exists(airportsFolder / "park_airport.xml"));
  EXPECT_EQ(parkLearnedFile.path, learnedThirdpartyFolder / "P" / "EHAM.xml");
}

TEST(ParkAirport, DefaultOccupantsOnAFirstVisit) {
  AirportWorld world;
  AirportSettingsGuard settings;
  ReferenceData reference;
  // With PARK_FAKE on and RANDOM off, a stand without opt elements gets one default occupant, so
  // the values checked below are fixed.
  RANDOM.set(false);
  PARK_FAKE.set(true);
  localFile("EHAM",
            standFile({{"altitude", "-11"}}, R"(<parkpos id="A1" latitude="52.3" longitude="4.7" radius="24"/>)"));
  EXPECT_EQ(readPark("EHAM"), "");
  ASSERT_EQ(standList[0].options.size(), 1u);
  EXPECT_EQ(standList[0].options[0].callsign, "FAKE1");
  EXPECT_EQ(standList[0].options[0].type, "A320");

  // A link may name a file of any name: the region is still the airport's.
  fs::rename(myThirdpartyFolder / "EHAM.xml", myThirdpartyFolder / "schiphol.xml");
  writeFile(myThirdpartyFolder / "EHAM.txt", "airports/my_thirdparty/schiphol.xml\n");
  EXPECT_EQ(readPark("EHAM"), "");
  ASSERT_EQ(standList[0].options.size(), 1u);
  EXPECT_EQ(standList[0].options[0].airline + " " + standList[0].options[0].type, "SAS A320");
}

TEST(ParkAirport, AdjacencyAtItsBoundary) {
  // Two stands of 20 m: 40 m against 1.1 x their distance; the limit is 36.4 m.
  for (const auto& [distance, adjacent] : {std::pair{36.0, true}, std::pair{37.0, false}}) {
    StandList stands{standAt(0.0, 20.0), standAt(distance, 20.0), standAt(500.0, 20.0)};
    gf_numberAndLinkStands(stands);
    EXPECT_EQ(stands[0].adjacent, adjacent ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{}) << distance;
    EXPECT_EQ(stands[1].adjacent, adjacent ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{}) << distance;
    EXPECT_TRUE(stands[2].adjacent.empty());
    EXPECT_EQ(stands[2].number, 3);
  }
}

TEST(ParkAirport, AdjacencyAsEveryPairGivesIt) {
  // A fixed seed keeps the 400 stands the same on every run.
  std::mt19937 engine(42);
  std::uniform_real_distribution<double> offset(-0.01, 0.01);
  std::uniform_real_distribution<double> radius(5.0, 45.0);
  // An airport at 60 degrees north, and one on the date line.
  for (const double lon : {10.0, 179.995}) {
    StandList stands;
    for (int k = 0; k < 400; ++k) {
      // Longitude spreads twice as wide as latitude because at 60 degrees north a degree of
      // longitude is half as long, so the stands cover about a square. Near 179.995 the values
      // above 180 are wrapped, so neighbours lie on both sides of the date line.
      auto l = lon + offset(engine) * 2;
      if (l > 180.0) l -= 360.0;
      stands.emplace_back(fmt::format("S{}", k), std::vector<StandOptionData>{}, 60.0 + offset(engine), l, 0.0,
                          radius(engine), false, false, false);
    }
    const auto expected = bruteForce(stands);
    gf_numberAndLinkStands(stands);
    std::size_t links = 0;
    for (std::size_t k = 0; k < stands.size(); ++k) {
      EXPECT_EQ(stands[k].adjacent, expected[k]) << k;
      links += expected[k].size();
    }
    // More than 50 links in the reference show that the comparison was not between empty lists.
    EXPECT_GT(links, 50u) << lon;
  }
}

// Stands far smaller than a millimetre, a huge one among small ones, an airport at the pole
// or one stand far from the rest: each as every pair gives it.
TEST(ParkAirport, AdjacencyOfOddSizesAndPlaces) {
  const auto at = [](double lat, double lon, double radiusMetres) {
    return StandData("S", {}, lat, lon, 0.0, radiusMetres, false, false, false);
  };
  // The four sets: radii of 1e-300 with one pair at the same point; a 1000 m stand among small
  // ones and one of radius 0; stands at and near both poles; and two stands either side of the
  // date line at 45 south beside far-off others.
  const std::vector<StandList> files{
      {at(33.94, -118.40, 1e-300), at(33.94, -118.40, 1e-300), at(33.9401, -118.40, 1e-300), at(-33.94, 0.0, 1e-300)},
      {at(33.94, -118.40, 1000.0), at(33.945, -118.40, 20.0), at(33.9401, -118.4001, 20.0), at(33.96, -118.40, 20.0),
       at(33.94, -118.40, 0.0)},
      {at(89.9999, 10.0, 20.0), at(89.9999, -170.0, 20.0), at(90.0, 0.0, 20.0), at(-90.0, 0.0, 20.0),
       at(-89.9999, 45.0, 20.0)},
      {at(33.94, -118.40, 20.0), at(33.94, -118.4003, 20.0), at(89.9, 179.9, 0.5), at(-45.0, -179.9999, 30.0),
       at(-45.0, 179.9999, 30.0)},
  };
  // Each set is copied, since gf_numberAndLinkStands changes the stands it is given.
  for (auto stands : files) {
    const auto expected = bruteForce(stands);
    gf_numberAndLinkStands(stands);
    for (std::size_t k = 0; k < stands.size(); ++k) EXPECT_EQ(stands[k].adjacent, expected[k]) << k;
  }
}

TEST(ParkAirport, StackedStandsKeepABoundedList) {
  LogCapture log;
  // 300 stands at the same point each overlap 299 others. Every list is cut at maxAdjacentStands,
  // and the first stand's list is full.
  StandList stands(300, standAt(0.0, 20.0));
  gf_numberAndLinkStands(stands);
  for (const auto& stand : stands) EXPECT_LE(stand.adjacent.size(), maxAdjacentStands);
  EXPECT_EQ(stands[0].adjacent.size(), maxAdjacentStands);
  // Still symmetric.
  for (const auto& stand : stands)
    for (const auto other : stand.adjacent) {
      // Adjacent entries are 1-based stand numbers, hence the - 1 to index the list.
      const auto& back = stands[static_cast<std::size_t>(other - 1)].adjacent;
      EXPECT_TRUE(std::find(back.begin(), back.end(), stand.number) != back.end());
    }
  EXPECT_TRUE(log.contains("others or more: the stand file is broken"));
}
