#include "learned_eham.h"

#include "airports/airport_files.h"
#include "airports/learned_file.h"
#include "airports/learned_writer.h"
#include "airports/park_airport.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_version.h"
#include "core/settings_fixture.h"
#include "core/shell/auto_range.h"
#include "core/shell/main_window.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace airports_testing;
using settings_testing::RecordingPort;
using testing_support::LogCapture;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// The park file of EHAM: three stands, A1 with one option of its own.
void parkFile() {
  writeFile(myThirdpartyFolder / "EHAM.xml",
            standFile({{"altitude", "-11"}, {"publisher", "P"}, {"airport_name", "Schiphol"}},
                      R"(<parkpos id="A1" latitude="52.30" longitude="4.76" radius="20">
  <opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="14,15" cs="EZY1"/>
  <opt reg="G-EZAB" airl="EZY" type="A319" day="3" hh="20" cs="EZY2"/>
</parkpos>
<parkpos id="A2" latitude="52.30" longitude="4.77" radius="20" cargo="false"/>
<parkpos id="A3" latitude="52.30" longitude="4.78" radius="20"/>
)"));
}

void learnedFile(const std::vector<std::pair<std::string, std::string>>& header, const std::string& body) {
  fs::create_directories(learnedPath().parent_path());
  auto entries = header;
  entries.insert(entries.begin(), {"airport_name", "Schiphol"});
  writeFile(learnedPath(), standFile(entries, body));
}

} // namespace

TEST(LearnedFile, MaxLiveChoices) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 0},   {1, 10},  {17, 10},  {18, 25},   {37, 25},   {38, 50},  {40, 50},  {62, 50},
      {63, 75}, {87, 75}, {88, 100}, {299, 100}, {300, 500}, {-5, 500}, {-1, 500}, {2147483647, 500}};
  for (const auto& [value, choice] : cases) EXPECT_EQ(gf_quantizeMaxLive(value), choice) << value;
}

TEST(LearnedFile, SettingsAppliedToTheWindow) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  RecordingPort port;
  LogCapture log;
  setDefaultAirportSettings();
  parkFile();
  learnedFile({{"LEARN_SOFT", "false"},
               {"MAX_LIVE", "40"},
               {"LATERAL_RANGE", "33"},
               {"AUTO_RANGE", "false"},
               {"PARK_FAKE", "no"},
               {"WEEK", "2"},
               {"PARK_SOFT", "False"},
               {"parking_percentage", "150"},
               {"INITIAL_LOAD_ONLY", "Yes"},
               {"MAX_FIT", "60"}},
              "");
  savedManualRange.store(12);
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
  EXPECT_FALSE(LEARN_SOFT.get());
  EXPECT_EQ(MAX_LIVE_SEL.get(), 50);
  EXPECT_TRUE(port.saw(fmt::format("text {} 50", MAX_LIVE_SEL.controlId)));
  // AUTO_RANGE off puts back the range chosen by hand, after LATERAL_RANGE.
  EXPECT_FALSE(AUTO_RANGE.get());
  EXPECT_EQ(RANGE.get(), 12);
  EXPECT_TRUE(port.saw(fmt::format("enable {} 1", RANGE.controlId)));
  EXPECT_FALSE(PARK_FAKE.get());
  EXPECT_FALSE(WEEK.get());
  EXPECT_FALSE(PARK_SOFT.get());
  EXPECT_EQ(parking_percentage.get(), 100); // clamped, as every percentage
  EXPECT_TRUE(port.saw(fmt::format("enable {} 1", parking_percentage.controlId)));
  EXPECT_TRUE(INITIAL_LOAD_ONLY.get());
  EXPECT_TRUE(port.saw(fmt::format("check {} 1", INITIAL_LOAD_ONLY.controlId)));
  EXPECT_EQ(MAX_FIT.get(), 47);
  EXPECT_FLOAT_EQ(MAX_FIT_FL.get(), 24.0f);
  EXPECT_TRUE(port.saw(fmt::format("text {} 24", MAX_FIT_FL.controlId)));
  for (const auto* line : {"Read from learned airport file: '", "          LEARN_SOFT              : false",
                           "          MAX_LIVE                : 50", "          LATERAL_RANGE           : 35",
                           "          AUTO_RANGE              : false", "          WEEK                    : false",
                           "          parking_percentage      : 100",
                           "          MAX_FIT                 : 47 (max number of half hours, is 24 hrs decimal)"})
    EXPECT_TRUE(log.contains(line)) << line;

  // AUTO_RANGE on keeps the range for later and applies the automatic one; without
  // MAX_LIVE the user's own choice holds; without a percentage 30.
  userMaxLive.store(75);
  RANGE.set(16);
  gf_setAutoRangeSource([] { return AutoRangeSituation{true, 0.0, {}, std::nullopt}; });
  learnedFile({{"AUTO_RANGE", "true"}, {"MAX_LIVE", "-5"}}, "");
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(MAX_LIVE_SEL.get(), 500);
  EXPECT_EQ(savedManualRange.load(), 16);
  EXPECT_EQ(RANGE.get(), 10); // on the ground
  gf_setAutoRangeSource(nullptr);
  EXPECT_TRUE(port.saw(fmt::format("enable {} 0", RANGE.controlId)));
  EXPECT_EQ(parking_percentage.get(), 30);
  learnedFile({}, "");
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(MAX_LIVE_SEL.get(), 75);
}

TEST(LearnedFile, OptionsAndStandsMerged) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  PARK_FAKE.set(false);
  parkFile();
  learnedFile({}, R"(<parkpos id="A1">
  <opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="15,16" cs="EZY9"/>
  <opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="30" cs="EZY3"/>
  <opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="29,30"/>
  <opt reg="G-EZAA" airl="EZY" type="A319" soft="true" day="3" hh="14"/>
  <opt reg="G-EZAC" airl="EZY" type="A319" day="9" hh="14"/>
</parkpos>
<parkpos id="A2" radius_change="true" cargo_change="true" cargo="true"/>
<parkpos id="A3" radius_change="true" radius="31.5"/>
<parkpos id="M1" manual="yes" latitude="52.31" longitude="4.76" radius="18" heading="90">
  <opt reg="N12345" day="1" hh="2"/>
</parkpos>
<parkpos id="M2" manual="y" latitude="0" longitude="0" radius="18"/>
<parkpos id="M3" manual="true" latitude="52.31" longitude="4.77"/>
<parkpos id="A3" manual="true" latitude="52.31" longitude="4.78" radius="20"/>
<parkpos id="Z9" radius_change="true"><note><a><b/></a></note><opt reg="G-EZAD" airl="EZY" type="A319" day="2" hh="5"><c/></opt></parkpos>
)");
  EXPECT_EQ(readEham(), "");
  // What Z9 nests besides its options is read nowhere: the file is merged, and kept aside.
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  EXPECT_TRUE(log.contains("===> '" + gf_pathText(learnedPath()) +
                           "': 2 parts of its stands not read, the first: note in parkpos Z9"));
  const auto& a1 = stand("A1");
  // 15,16 meets the park file's 14,15: the same use. 30 is another (numbered after the
  // highest), 29,30 meets 30 (added by the same element), the soft one is another use.
  ASSERT_EQ(a1.options.size(), 4u);
  EXPECT_EQ(a1.options[2].hours, bit(30));
  EXPECT_EQ(a1.options[2].number, 3);
  EXPECT_EQ(a1.options[2].base, 0);
  EXPECT_EQ(a1.options[2].callsign, "EZY3");
  EXPECT_FALSE(a1.options[3].real);
  EXPECT_EQ(a1.options[3].number, 4);
  EXPECT_TRUE(log.contains("===> learned stand A1: option of G-EZAC kept as it is, unused: day '9', hh '14'"));
  EXPECT_EQ(parkLearnedFile.keptOptions["A1"],
            std::vector<std::string>{R"(<opt reg="G-EZAC" airl="EZY" type="A319" day="9" hh="14"/>)"});

  const auto& a2 = stand("A2");
  EXPECT_TRUE(a2.radius_change);
  EXPECT_EQ(a2.radius, 0.0); // a radius change without a radius
  EXPECT_TRUE(a2.cargo && a2.cargo_change);
  EXPECT_DOUBLE_EQ(stand("A3").radius, 31.5 / 1852);

  const auto& m1 = stand("M1");
  EXPECT_TRUE(m1.manual);
  ASSERT_EQ(m1.options.size(), 1u);
  EXPECT_EQ(m1.options[0].base, 0);
  EXPECT_EQ(standList.size(), 4u);
  EXPECT_TRUE(log.contains("===> manually created standid M2 misses correct attributes in "));
  EXPECT_TRUE(log.contains("===> manually created standid M3 misses correct attributes in "));
  EXPECT_TRUE(log.contains("===> manually created standid A3 already exists in "));
  EXPECT_TRUE(log.contains("learned stand Z9 in " + gf_pathText(learnedPath()) + " not found?"));
  // What could not be merged is kept to be written back.
  ASSERT_EQ(parkLearnedFile.keptParkpos.size(), 4u);
  // As the format has it: what it nests besides options stays in the copy kept aside.
  EXPECT_EQ(
      parkLearnedFile.keptParkpos[3],
      R"(<parkpos id="Z9" radius_change="true"><opt reg="G-EZAD" airl="EZY" type="A319" day="2" hh="5"/></parkpos>)");
  // The quality of what was merged.
  EXPECT_GE(qualityFactors.Qf_real, 0);
  EXPECT_GE(qualityFactors.Qf_soft, 0);
}

// A stand that comes again in the file goes on from what its first element merged: an option
// of a use recorded there, or in the park file, is that use; another is added after the others.
TEST(LearnedFile, AStandThatComesAgainGoesOnFromItsFirstElement) {
  LearnedFileWorld world;
  LogCapture log;
  PARK_FAKE.set(false);
  parkFile();
  learnedFile({}, R"(<parkpos id="A1"><opt reg="G-EZAC" airl="EZY" type="A319" day="5" hh="10,11"/></parkpos>
<parkpos id="A2"><opt reg="G-EZAD" airl="EZY" type="A319" day="1" hh="1"/></parkpos>
<parkpos id="A1">
  <opt reg="G-EZAC" airl="EZY" type="A319" day="5" hh="11,12" cs="EZY7"/>
  <opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="15"/>
  <opt reg="G-EZAC" airl="EZY" type="A319" day="5" hh="20"/>
  <opt reg="G-EZAC" airl="EZY" type="A319" day="6" hh="11"/>
</parkpos>
)");
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
  const auto& a1 = stand("A1");
  // The park file's two, the first element's one, then of the second element the two that
  // meet no use recorded: on another half-hour, on another day.
  ASSERT_EQ(a1.options.size(), 5u);
  EXPECT_EQ(a1.options[2].hours, bit(10) | bit(11));
  EXPECT_EQ(a1.options[3].hours, bit(20));
  EXPECT_EQ(a1.options[3].number, 4);
  EXPECT_EQ(a1.options[4].day, 6);
  EXPECT_EQ(a1.options[4].number, 5);
  EXPECT_EQ(stand("A2").options.size(), 1u);
}

// What the stands could not take counts after the elements the reader passes over, wherever
// it stands in the file: the log names the first of those.
TEST(LearnedFile, ElementsPassedOverAreNamedBeforeWhatTheStandsCouldNotTake) {
  LearnedFileWorld world;
  LogCapture log;
  PARK_FAKE.set(false);
  parkFile();
  learnedFile({}, R"(<parkpos id="A3" note="a"/><parkpos id="A3" note="b"/>
<parkpos id="A2"><opt reg="G-EZAD" airl="EZY" type="A319" day="1" hh="1"/><Opt reg="G-EZAE"/></parkpos>
)");
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  EXPECT_TRUE(log.contains("===> '" + gf_pathText(learnedPath()) +
                           "': 2 parts of its stands not read, the first: Opt in parkpos A2"));
  EXPECT_EQ(stand("A2").options.size(), 1u);
}

// What no stand can take is written back as it was, where it reads back as itself: a read
// followed by a save leaves the file as it was.
TEST(LearnedFile, ReadAndSavedAgainItStaysAsItWas) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  parkFile();
  learnedFile({}, R"(<parkpos id="A1">
  <opt reg="G-EZAC" airl="EZY" type="A319" day="0" hh="14"/>
  <opt reg="G-EZAD" airl="EZY" type="A319" day="2" hh="20-23"/>
  <opt reg="G-EZAE" airl="EZY" type="A319" day="2" hh="30"/>
</parkpos>
<parkpos id="M1" radius_change="true" radius="25">
  <opt reg="G-EZAF" airl="EZY" type="A319" day="4" hh="6"/>
</parkpos>
<parkpos id="M1" manual="true" latitude="52.31" longitude="4.76" radius="18" heading="90">
  <opt reg="N12345" airl="UAL" type="B738" day="1" hh="2"/>
  <opt reg="N12346" airl="UAL" type="B738" day="8" hh="2"/>
</parkpos>
<parkpos id="A2" manual="true" latitude="52.31" longitude="4.78" radius="20">
  <opt reg="N12347" airl="UAL" type="B738" day="1" hh="3"/>
</parkpos>
<parkpos id="M1" manual="true" latitude="52.32" longitude="4.76" radius="18"/>
<parkpos id="A3" radius_change="true" radius="5000" cargo_change="true" cargo="true">
  <opt reg="G-EZAG" airl="EZY" type="A319" day="5" hh="7"/>
</parkpos>
<parkpos id="A2" radius="-0.5" radius_change="yes"/>
<parkpos id="A2" radius_change="1" radius="nan"/>
<parkpos id="A2" radius_change="true" radius="1000.1"/>
<parkpos id="M1" radius_change="true" radius="1e400"/>
<parkpos id="M4" manual="true" latitude="52.31" longitude="4.79" radius="0.04"/>
<parkpos id="M5" manual="true" latitude="0.0001004" longitude="-0.00004" radius="20"/>
<parkpos id="M6" manual="true" latitude="52.32" longitude="4.79" radius="18"/>
<parkpos id="M6" radius_change="true" radius="26" cargo_change="true" cargo="true"/>
<parkpos id="M6" radius_change="true" radius="0.04"/>
)");
  const auto readAndSave = [&] {
    EXPECT_EQ(readEham(), "");
    EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
    // The options that read whole, and nothing of the stand that matched none.
    EXPECT_EQ(stand("A1").options.size(), 3u);
    EXPECT_EQ(stand("A1").options[2].registration, "G-EZAE");
    const auto& m1 = stand("M1");
    EXPECT_TRUE(m1.manual && !m1.radius_change);
    EXPECT_EQ(m1.lat, 52.31) << "the first manual M1, not the one kept for repeating its id";
    EXPECT_EQ(m1.options.size(), 1u);
    // A radius change out of range changes nothing; the rest of its element is merged.
    EXPECT_EQ(m1.radius, 18.0 / metresPerNm);
    EXPECT_FALSE(stand("A2").radius_change);
    EXPECT_EQ(stand("A2").radius, 20.0 / metresPerNm);
    const auto& a3 = stand("A3");
    EXPECT_TRUE(!a3.radius_change && a3.radius == 20.0 / metresPerNm);
    EXPECT_TRUE(a3.cargo_change && a3.cargo);
    EXPECT_EQ(a3.options.size(), 1u);
    // A radius or place the file keeps as none (0.0 metres, 0.000100 degrees) makes no stand.
    EXPECT_THROW(stand("M4"), std::out_of_range);
    EXPECT_THROW(stand("M5"), std::out_of_range);
    // A manual stand's changes are its own values: it is written in full.
    const auto& m6 = stand("M6");
    EXPECT_TRUE(m6.manual && !m6.radius_change && !m6.cargo_change);
    EXPECT_TRUE(m6.radius == 26.0 / metresPerNm && m6.cargo);
    standUpdateCount = 1;
    gf_saveLearnedAirport();
    EXPECT_TRUE(learnedWriter.finish().empty());
    return readFile(learnedPath());
  };
  const auto first = readAndSave();
  for (const char* kept : {R"(<opt reg="G-EZAC" airl="EZY" type="A319" day="0" hh="14" />)",
                           R"(<opt reg="G-EZAD" airl="EZY" type="A319" day="2" hh="20-23" />)",
                           R"(<opt reg="N12346" airl="UAL" type="B738" day="8" hh="2" />)",
                           R"(<parkpos id="M1" radius_change="true" radius="25">)",
                           R"(<parkpos id="A2" manual="true" latitude="52.31" longitude="4.78" radius="20">)",
                           R"(<parkpos id="M1" manual="true" latitude="52.32" longitude="4.76" radius="18" />)",
                           R"(<parkpos id="A3" radius_change="true" radius="5000" />)",
                           R"(<parkpos id="A2" radius="-0.5" radius_change="yes" />)",
                           R"(<parkpos id="A2" radius_change="1" radius="nan" />)",
                           R"(<parkpos id="A2" radius_change="true" radius="1000.1" />)",
                           R"(<parkpos id="M1" radius_change="true" radius="1e400" />)",
                           R"(<parkpos id="M4" manual="true" latitude="52.31" longitude="4.79" radius="0.04" />)",
                           R"(<parkpos id="M5" manual="true" latitude="0.0001004" longitude="-0.00004" radius="20" />)",
                           R"(<parkpos id="M6" radius_change="true" radius="0.04" />)"})
    EXPECT_NE(first.find(kept), std::string::npos) << kept << "\n" << first;
  EXPECT_TRUE(log.contains("===> learned stand A2 in " + gf_pathText(learnedPath()) + ": radius out of range"));
  EXPECT_TRUE(log.contains("===> learned stand A1: option of G-EZAD kept as it is, unused: day '2', hh '20-23'"));
  EXPECT_TRUE(log.contains("===> parkpos M1: option of N12346 kept as it is, unused: day '8', hh '2'"));
  EXPECT_EQ(readAndSave(), first);
}

// A file that cannot be read whole is kept aside, beside it with "0" before its extension,
// and learning goes on in the file itself. Each damaged file read after it is kept under a
// name of its own: no copy kept before is written over.
TEST(LearnedFile, FilesThatAreNotMergedAreKeptAside) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  parkFile();
  setDefaultAirportSettings();
  const auto folder = learnedPath().parent_path();
  std::vector<std::pair<fs::path, std::string>> kept;
  // The file as it was read is kept under `name`.
  const auto keptAs = [&](const char* name) {
    kept.emplace_back(folder / name, readFile(learnedPath()));
    EXPECT_EQ(readFile(folder / name), kept.back().second) << name;
  };

  // A file that does not parse: no setting changed.
  fs::create_directories(folder);
  writeFile(learnedPath(), "<parameters><parameter name=\"MAX_FIT\" value=\"3\"/>");
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  keptAs("EHAM0.xml");
  EXPECT_TRUE(log.contains(gf_pathText(learnedPath()) + " found, but could not be loaded, saved as *.0.xml: "));
  EXPECT_TRUE(log.contains("'" + gf_pathText(learnedPath()) + "' could not be read whole and is kept as '" +
                           gf_pathText(folder / "EHAM0.xml") + "', what is learned goes on in '" +
                           gf_pathText(learnedPath()) + "'"));
  EXPECT_EQ(MAX_FIT.get(), 47);
  EXPECT_EQ(standList.size(), 3u);

  // A file broken only at its very end: nothing of it is applied, neither its settings nor
  // the options before the break.
  {
    auto text = standFile({{"airport_name", "Schiphol"}, {"MAX_FIT", "3"}},
                          R"(<parkpos id="A3"><opt reg="G-EZAX" airl="EZY" type="A319" day="1" hh="2"/></parkpos>)");
    text.resize(text.rfind('>'));
    writeFile(learnedPath(), text);
  }
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  keptAs("EHAM0-2.xml");
  EXPECT_TRUE(log.contains(gf_pathText(learnedPath()) +
                           " found, but could not be loaded, saved as *.0.xml: Error parsing end element tag"));
  EXPECT_EQ(MAX_FIT.get(), 47);
  EXPECT_TRUE(stand("A3").options.empty());

  // A file without its provenance.
  writeFile(learnedPath(), standFile({{"MAX_FIT", "3"}}, "", ""));
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  keptAs("EHAM0-3.xml");
  EXPECT_EQ(MAX_FIT.get(), 47);

  // A handmade file that breaks part-way: what was read stays.
  learnedFile({{"handmade", "false"}}, R"(<parkpos id="H1" latitude="52.3" longitude="4.7"/>
<parkpos id="H1" latitude="52.3" longitude="4.8"/>)");
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  keptAs("EHAM0-4.xml");
  EXPECT_TRUE(log.contains("lf_readLearned: 94: Parking position H1 appears more than once?"));
  ASSERT_EQ(standList.size(), 1u);
  EXPECT_EQ(standList[0].name, "H1");

  // A folder that holds the next name is passed by, as a file would be.
  fs::create_directories(folder / "EHAM0-5.xml" / "in the way");
  writeFile(learnedPath(), "<broken");
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  keptAs("EHAM0-6.xml");
  EXPECT_TRUE(fs::is_directory(folder / "EHAM0-5.xml" / "in the way"));
  for (const auto& [path, text] : kept) EXPECT_EQ(readFile(path), text) << gf_pathText(path);
}

// Three visits, each over a learned file damaged anew since the visit before saved it:
// three copies, each of its own file, and what each visit learned saved in the file.
TEST(LearnedFile, EveryDamagedFileKeepsACopyOfItsOwn) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  parkFile();
  const auto folder = learnedPath().parent_path();
  fs::create_directories(folder);
  const auto aircraft = makeAircraft("EZY", "A319");
  struct Visit {
    const char* damaged;
    const char* keptAs;
    std::int32_t day;
  };
  const Visit visits[] = {{"<200 options, not readable today", "EHAM0.xml", 1},
                          {"<the second week's learning, cut", "EHAM0-2.xml", 2},
                          {"<a third file broken", "EHAM0-3.xml", 3}};
  for (const auto& visit : visits) {
    writeFile(learnedPath(), visit.damaged);
    ASSERT_EQ(readEham(), "");
    EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside) << visit.keptAs;
    ASSERT_TRUE(gf_createStandOption(standList[2], aircraft, true, {visit.day, 10}, "EZY1", "G-EZAA"));
    standUpdateCount = 1;
    gf_saveLearnedAirport();
    EXPECT_TRUE(learnedWriter.finish().empty());
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(learnedPath().c_str())) << visit.keptAs;
    EXPECT_TRUE(saved.select_node(fmt::format("//opt[@day='{}']", visit.day).c_str())) << visit.keptAs;
  }
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"EHAM.xml", "EHAM0-2.xml", "EHAM0-3.xml", "EHAM0.xml"}));
  for (const auto& visit : visits) EXPECT_EQ(readFile(folder / visit.keptAs), visit.damaged) << visit.keptAs;
  ASSERT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
  ASSERT_EQ(stand("A3").options.size(), 1u) << "the last visit's, over the third damaged file";
  EXPECT_EQ(stand("A3").options[0].day, 3);
}

// A copy kept before that the user marked read-only is left as it is: the next one goes
// beside it.
TEST(LearnedFile, AReadOnlyKeptCopyIsNotTouched) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  parkFile();
  const auto folder = learnedPath().parent_path();
  const auto first = folder / "EHAM0.xml";
  fs::create_directories(folder);
  writeFile(first, "<200 options that exist nowhere else");
  const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(first, writable, fs::perm_options::remove);
  writeFile(learnedPath(), "<damaged again");
  ASSERT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  EXPECT_EQ(readFile(first), "<200 options that exist nowhere else");
  EXPECT_EQ(fs::status(first).permissions() & writable, fs::perms::none);
  EXPECT_EQ(readFile(folder / "EHAM0-2.xml"), "<damaged again");
  // The folder goes at the end of the test.
  fs::permissions(first, fs::perms::owner_write, fs::perm_options::add);
}

// Learning at an airport whose learned file was damaged: saved three times, the next visit
// reads what was learned, and the damaged file lies beside it once.
TEST(LearnedFile, LearningGoesOnAfterADamagedFile) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  parkFile();
  fs::create_directories(learnedPath().parent_path());
  writeFile(learnedPath(), "<weeks of learning, not readable today");
  EXPECT_EQ(readEham(), "");
  const auto aircraft = makeAircraft("EZY", "A319");
  for (const std::int32_t slot : {10, 20, 30}) {
    ASSERT_TRUE(gf_createStandOption(standList[2], aircraft, true, {1, slot}, "EZY1", "G-EZAA"));
    standUpdateCount = 1;
    gf_saveLearnedAirport();
    EXPECT_TRUE(learnedWriter.finish().empty());
  }
  EXPECT_EQ(namesIn(learnedPath().parent_path()), (std::vector<std::string>{"EHAM.xml", "EHAM0.xml"}));
  EXPECT_EQ(readFile(learnedPath().parent_path() / "EHAM0.xml"), "<weeks of learning, not readable today");

  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
  EXPECT_EQ(stand("A3").options.size(), 3u);
}

// Stands and options where the reader does not look would be gone after the next save, and
// so would the second of an attribute given twice (which is no XML; pugixml and the readers
// take the first): a file holding any is merged as far as it reads and kept aside whole, as a
// damaged one is. Saved, it reads whole.
TEST(LearnedFile, StandsTheReaderPassesOverKeepTheFileAside) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  PARK_FAKE.set(false);
  parkFile();
  const auto aside = learnedPath().parent_path() / "EHAM0.xml";
  const auto learned = [](const std::string& body) { return standFile({{"airport_name", "Schiphol"}}, body); };
  const std::string readable = R"(<parkpos id="A3"><opt reg="G-EZAX" airl="EZY" type="A319" day="1" hh="2"/></parkpos>)"
                               "\n";
  const std::string passedOver = R"(<opt reg="G-EZAY" airl="EZY" type="A319" day="4" hh="9"/>)";
  const std::string misplaced = R"(<parkpos id="A2">)" + passedOver + "</parkpos>";
  const auto with = [](std::string text, std::string_view before, const std::string& insertion) {
    return text.insert(text.find(before), insertion);
  };
  // The meta block's version entry names a second entry too.
  const auto twice = [](std::string text, const std::string& entry) {
    const std::string version = R"(<info name="version" value="11.0.3"/>)";
    return text.replace(text.find(version), version.size(), entry);
  };
  struct Case {
    const char* name;
    std::string text;
    const char* stand; // whose first option is the readable one
    const char* first; // what the log names first
  };
  const Case cases[] = {
      {"two files pasted together", learned(readable) + learned(R"(<parkpos id="A2">)" + passedOver + "</parkpos>\n"),
       "A3", "a second parkpositions"},
      {"a misspelt container",
       learned(readable) + "<parkpositons>\n<parkpos id=\"A2\">" + passedOver + "</parkpos>\n</parkpositons>\n", "A3",
       "parkpositons beside parkpositions"},
      {"a Parkpos", learned(readable + R"(<Parkpos id="A2">)" + passedOver + "</Parkpos>\n"), "A3",
       "Parkpos in parkpositions"},
      {"an Opt", learned(R"(<parkpos id="A3"><opt reg="G-EZAX" airl="EZY" type="A319" day="1" hh="2"/>)
               <Opt reg="G-EZAY" airl="EZY" type="A319" day="4" hh="9"/></parkpos>)"),
       "A3", "Opt in parkpos A3"},
      {"options nested in an option",
       learned(R"(<parkpos id="A3"><opt reg="G-EZAX" airl="EZY" type="A319" day="1" hh="2">)" + passedOver +
               "</opt></parkpos>\n"),
       "A3", "opt in an opt of parkpos A3"},
      {"a handmade file with a Parkpos",
       standFile({{"airport_name", "Schiphol"}, {"handmade", "true"}},
                 R"(<parkpos id="H1" latitude="52.3" longitude="4.7" radius="20">)"
                 R"(<opt reg="G-EZAX" airl="EZY" type="A319" day="1" hh="2"/></parkpos>)"
                 R"(<Parkpos id="H2" latitude="52.3" longitude="4.8" radius="20"/>)"),
       "H1", "Parkpos in parkpositions"},
      {"a stand given twice with two notes",
       learned(readable + R"(<parkpos id="A3" note="a"/><parkpos id="A3" note="b"/>)"), "A3",
       "note of parkpos A3 given again, as b"},
      {"a stand in the header", with(learned(readable), "</parameters>", misplaced), "A3", "parkpos in parameters"},
      {"a stand in the meta block", with(learned(readable), "</meta>", misplaced), "A3", "parkpos in meta"},
      {"a stand in a second header",
       with(learned(readable), "<parkpositions>", "<parameters>" + misplaced + "</parameters>"), "A3",
       "parkpos in parameters"},
      {"an option in a header entry",
       with(learned(readable), "</parameters>",
            R"(<parameter name="my_note" value="x">)" + passedOver + "</parameter>"),
       "A3", "opt in parameter my_note"},
      {"a meta entry that names two", twice(learned(readable), R"(<info name="version" name="P3D" value="v5/v6"/>)"),
       "A3", "name given twice in info version"},
      {"a header entry that gives two values",
       with(learned(readable), "</parameters>", R"(<parameter name="MAX_FIT" value="3" value="9"/>)"), "A3",
       "value given twice in parameter MAX_FIT"},
      {"a stand that gives a note twice",
       learned(R"(<parkpos id="A3" note="a" note="b">)"
               R"(<opt reg="G-EZAX" airl="EZY" type="A319" day="1" hh="2"/></parkpos>)"),
       "A3", "note given twice in parkpos A3"},
      {"a stand of no airport whose option gives its day twice",
       learned(readable + R"(<parkpos id="Z9"><opt reg="G-EZAY" day="1" day="2"/></parkpos>)"), "A3",
       "day given twice in an opt of parkpos Z9"},
      {"an option that gives its day twice",
       learned(R"(<parkpos id="A3"><opt reg="G-EZAX" airl="EZY" type="A319" day="1" hh="2" day="4" note="a" note="b"/>)"
               "</parkpos>"),
       "A3", "day given twice in an opt of parkpos A3"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    fs::remove(aside);
    fs::create_directories(learnedPath().parent_path());
    writeFile(learnedPath(), c.text);
    EXPECT_EQ(readEham(), "") << c.name;
    EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside) << c.name;
    EXPECT_EQ(readFile(aside), c.text) << c.name;
    EXPECT_TRUE(
        log.contains("===> '" + gf_pathText(learnedPath()) + "': 1 part of its stands not read, the first: " + c.first))
        << c.name;
    ASSERT_FALSE(stand(c.stand).options.empty()) << c.name;
    EXPECT_EQ(stand(c.stand).options[0].registration, "G-EZAX") << c.name;
    // What was read goes on in the file itself, which now reads whole; the copy stays as it was.
    standUpdateCount = 1;
    gf_saveLearnedAirport();
    EXPECT_TRUE(learnedWriter.finish().empty()) << c.name;
    EXPECT_EQ(readEham(), "") << c.name;
    EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged) << c.name;
    EXPECT_EQ(stand(c.stand).options.at(0).registration, "G-EZAX") << c.name;
    EXPECT_EQ(readFile(aside), c.text) << c.name;
  }
}

// Attributes the user added by hand to learned stands and options, and to their container,
// go back into the file after the program's own, in the order read; none takes the name of
// one the program writes, and none of the park file's goes into the learned file.
TEST(LearnedFile, AttributesOfTheUsersOwnAreWrittenBack) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  PARK_FAKE.set(false);
  writeFile(myThirdpartyFolder / "EHAM.xml",
            standFile({{"altitude", "-11"}, {"publisher", "P"}, {"airport_name", "Schiphol"}},
                      R"(<parkpos id="A1" latitude="52.30" longitude="4.76" radius="20">
  <opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="14,15" cs="EZY1" note="of the park file"/>
</parkpos>
<parkpos id="A2" latitude="52.30" longitude="4.77" radius="20"/>
<parkpos id="A3" latitude="52.30" longitude="4.78" radius="20" note="of the park file"/>
)"));
  auto text = standFile({{"airport_name", "Schiphol"}}, R"(<parkpos id="A1" gate_side="left" note="by the tower">
  <opt reg="G-EZAC" airl="EZY" type="A319" day="2" hh="30" note="seen twice" seen="2024-01-03"/>
  <opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="15" note="the same use"/>
</parkpos>
<parkpos id="A2" cargo="true" radius_change="true" radius="31.5" note="blocked by works"/>
<parkpos id="A3" gate_side="right"/>
<parkpos id="M1" manual="true" latitude="52.31" longitude="4.76" radius="18" heading="90" cargo="yes" gate_side="right">
  <opt reg="N12345" airl="UAL" type="B738" day="1" hh="2" note="n" cs="UAL1"/>
</parkpos>
)");
  text.replace(text.find("<parkpositions>"), 15, R"(<parkpositions source="by hand">)");
  fs::create_directories(learnedPath().parent_path());
  writeFile(learnedPath(), text);
  const auto readAndSave = [&] {
    EXPECT_EQ(readEham(), "");
    EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
    standUpdateCount = 1;
    gf_saveLearnedAirport();
    EXPECT_TRUE(learnedWriter.finish().empty());
    return readFile(learnedPath());
  };
  const auto first = readAndSave();
  const auto body = first.substr(first.find("<parkpositions"));
  EXPECT_EQ(body, R"(<parkpositions source="by hand">
	<parkpos id="A1" gate_side="left" note="by the tower">
		<opt reg="G-EZAC" airl="EZY" type="A319" day="2" hh="30" note="seen twice" seen="2024-01-03" />
		<opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="15" note="the same use" />
	</parkpos>
	<parkpos id="A2" radius_change="true" radius="31.5" note="blocked by works" />
	<parkpos id="A3" gate_side="right" />
	<parkpos id="M1" latitude="52.310000" longitude="4.760000" heading="90.0" radius="18.0" cargo="true" ramp="false" manual="true" gate_side="right">
		<opt reg="N12345" airl="UAL" type="B738" day="1" hh="2" cs="UAL1" note="n" />
	</parkpos>
</parkpositions>
)");
  // The attributes are the user's notes, not the stands' values.
  EXPECT_EQ(stand("A1").options.size(), 2u);
  EXPECT_FALSE(stand("A2").cargo);
  EXPECT_EQ(readAndSave(), first);
}

// A stay whose learning could not be saved, and the airport visited again before it could
// be: the visit goes on from what that stay learned, settings too, and the save that comes
// through holds both stays.
TEST(LearnedFile, AStayNotYetSavedIsWhereTheNextVisitStarts) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  parkFile();
  writeFile(learnedPath().parent_path(), "a file where the folder should be");
  ASSERT_EQ(readEham(), "");
  const auto aircraft = makeAircraft("EZY", "A319");
  ASSERT_TRUE(gf_createStandOption(standList[2], aircraft, true, {1, 10}, "EZY1", "G-EZAA"));
  standUpdateCount = 1;
  MAX_FIT.set(9);
  gf_saveLearnedAirport();
  ASSERT_EQ(learnedWriter.finish(), std::vector<fs::path>{learnedPath()});

  MAX_FIT.set(47);
  ASSERT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
  EXPECT_TRUE(log.contains("what was learned for '" + gf_pathText(learnedPath()) +
                           "' could not be saved yet: it is read instead of the file"));
  ASSERT_EQ(stand("A3").options.size(), 1u);
  EXPECT_EQ(stand("A3").options[0].hours, bit(10));
  EXPECT_EQ(MAX_FIT.get(), 9);
  ASSERT_TRUE(gf_createStandOption(standList[1], aircraft, true, {2, 20}, "EZY2", "G-EZAB"));
  standUpdateCount = 1;
  gf_saveLearnedAirport();
  ASSERT_EQ(learnedWriter.finish(), std::vector<fs::path>{learnedPath()});

  fs::remove(learnedPath().parent_path());
  EXPECT_TRUE(learnedWriter.finish().empty());
  EXPECT_TRUE(log.contains("saved with 2 updates"));
  ASSERT_EQ(readEham(), "");
  EXPECT_TRUE(log.contains("Read from learned airport file: '" + gf_pathText(learnedPath()) + "'"));
  EXPECT_EQ(stand("A3").options.size(), 1u);
  EXPECT_EQ(stand("A2").options.size(), 1u);
  EXPECT_EQ(MAX_FIT.get(), 9);
}

TEST(LearnedFile, HandmadeFileReplacesTheStands) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  PARK_FAKE.set(false);
  parkFile();
  // Stands without a place or with values out of range: none to park on, each kept in the
  // file as it was.
  const char* unreadable[] = {
      R"(<parkpos id="X1" radius="20">)",
      R"(<opt reg="G-EZAB" airl="EZY" type="A319" day="3" hh="16" />)",
      R"(<parkpos id="X2" latitude="0" longitude="0.0" radius="20" />)",
      R"(<parkpos id="X3" latitude="90.5" longitude="4.7" radius="20" />)",
      R"(<parkpos id="X4" latitude="52.3" longitude="-180.01" radius="20" />)",
      R"(<parkpos id="X5" latitude="52.3" longitude="4.7" radius="1000.5" />)",
      R"(<parkpos id="X6" latitude="52.3" longitude="4.7" radius="-1" />)",
      R"(<parkpos id="X7" latitude="52.3" longitude="4.7" radius="20" heading="inf" />)",
      R"(<parkpos id="X8" latitude="nan" longitude="4.7" radius="20" manual="true" />)",
      // Written with six decimals, its place would be none.
      R"(<parkpos id="X9" latitude="0.0000004" longitude="-0.0000001" radius="20" />)",
  };
  std::string body = R"(<parkpos id="H1" latitude="52.3" longitude="4.7" radius="20">
  <opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="14,15"/>
</parkpos>
<parkpos id="H2" latitude="52.3" longitude="4.8" radius="20"/>
)";
  for (const char* element : unreadable) body += std::string(element) + "\n";
  body.insert(body.find("<parkpos id=\"X2\""), "</parkpos>\n");
  learnedFile({{"handmade", "false"}}, body);
  const auto readAndSave = [&] {
    EXPECT_EQ(readEham(), "");
    EXPECT_TRUE(parkFileHandmade);
    EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
    EXPECT_EQ(standList.size(), 2u);
    EXPECT_EQ(standList[0].name, "H1");
    EXPECT_EQ(standList[0].options.at(0).base, 1);
    EXPECT_EQ(qualityFactors, (QualityFactors{32, 0}));
    standUpdateCount = 1;
    gf_saveLearnedAirport();
    EXPECT_TRUE(learnedWriter.finish().empty());
    return readFile(learnedPath());
  };
  const auto first = readAndSave();
  EXPECT_TRUE(mainWindow.snapshot().parkAirportHandmade);
  EXPECT_TRUE(log.contains("A handmade airport file overruled the archived file!"));
  EXPECT_TRUE(log.contains("          handmade                : false"));
  EXPECT_TRUE(log.contains("Airport file read from '" + gf_pathText(learnedPath()) + "' for Schiphol"));
  for (const auto* id : {"X3", "X4", "X5", "X6", "X7", "X8"})
    EXPECT_TRUE(log.contains(fmt::format("===> parkpos {} dropped: position, radius or heading out of range", id)))
        << id;
  for (const char* kept : unreadable) EXPECT_NE(first.find(kept), std::string::npos) << kept << "\n" << first;
  EXPECT_EQ(readAndSave(), first);
}

TEST(LearnedFile, AnotherAirportNameIsShown) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  parkFile();
  fs::create_directories(learnedPath().parent_path());
  writeFile(learnedPath(), standFile({{"airport_name", "Amsterdam"}}, ""));
  EXPECT_EQ(readEham(), "");
  EXPECT_EQ(gf_statusLineSnapshot().message,
            "Warning: learned file airport name: 'Amsterdam' differs from archived file airport name: 'Schiphol'");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
}

// Comments, text and entries of the user's own go back where they stood: each before what it
// preceded, the user's entries after the program's; what stood before an option that is not
// written goes before the next. Saved again, the file stays as it is.
TEST(LearnedFile, NotesOfTheUsersOwnAreWrittenBack) {
  LearnedFileWorld world;
  LogCapture log;
  PARK_FAKE.set(false);
  parkFile();
  fs::create_directories(learnedPath().parent_path());
  writeFile(learnedPath(), R"(<?xml version="1.0"?>
<!-- Schiphol, learned since May -->
<meta><info name="author" value="Hivemoor"/><!-- edited by hand --><info name="version" value="11.0.3"/>
<info name="date" value="Dec 08, 2026" checked="yes"/><info name="editor" value="J. Smit" value="K. Smit"/></meta>
<parameters>
  <parameter name="airport_name" value="Schiphol"/>
  <!-- the range I fly with -->
  <parameter name="LATERAL_RANGE" value="30" set="by hand">text in an entry</parameter>
  <parameter name="my_note" value="check the piers"><!-- in my entry --></parameter>
  <parameter name="LATERAL_RANGE" value="40"/>
</parameters>
<parkpositions>
  <!-- pier A -->
  <parkpos id="A1">gate by the tower
    <!-- the morning flight -->
    <opt reg="G-EZAC" airl="EZY" type="A319" day="2" hh="30"/>
    <!-- the same use as the park file's -->
    <opt reg="G-EZAA" airl="EZY" type="A319" day="3" hh="15"/>
    <opt reg="G-EZAD" airl="EZY" type="A319" day="4" hh="31"><!-- in an option --></opt>
    <!-- not a day -->
    <opt reg="G-EZAE" airl="EZY" type="A319" day="9" hh="1"/>
    <!-- the last of A1 -->
  </parkpos>
  <!-- works -->
  <parkpos id="A3"/>
  <!-- not at this airport -->
  <parkpos id="Z9"><!-- z --><opt reg="G-EZAF" airl="EZY" type="A319" day="1" hh="2"/></parkpos>
  <!-- the end of the list -->
</parkpositions>
<!-- the end -->
)");
  const auto readAndSave = [&] {
    EXPECT_EQ(readEham(), "");
    standUpdateCount = 1;
    gf_saveLearnedAirport();
    EXPECT_TRUE(learnedWriter.finish().empty());
    return readFile(learnedPath());
  };
  const auto first = readAndSave();
  // The entry named twice reads as its first, and the file is kept aside for it.
  EXPECT_TRUE(log.contains("the first: value given twice in info editor"));
  const auto metaEnd = first.find("</meta>");
  ASSERT_NE(metaEnd, std::string::npos);
  const auto meta = first.substr(0, first.find("<info name=\"version\""));
  EXPECT_EQ(meta, R"(<?xml version="1.0"?>
<!-- Schiphol, learned since May -->
<meta>
	<info name="author" value="Hivemoor" />
	<!-- edited by hand -->
	)");
  EXPECT_NE(first.find(R"(<info name="date" value=")"), std::string::npos);
  EXPECT_NE(first.find(R"(" checked="yes" />)"), std::string::npos);
  EXPECT_NE(first.find("\t<info name=\"editor\" value=\"J. Smit\" />\n</meta>"), std::string::npos) << first;
  const auto rest = first.substr(first.find("<parameters>"));
  EXPECT_EQ(rest.substr(0, rest.find("\t<parameter name=\"AUTO_RANGE\"")), R"(<parameters>
	<parameter name="airport_name" value="Schiphol" />
	<parameter name="publisher" value="P" />
	<parameter name="num_parkpos" value="3" />
	<!-- the range I fly with -->text in an entry<parameter name="LATERAL_RANGE" value="30" set="by hand" />
)");
  const auto headerEnd = rest.find("</parameters>");
  EXPECT_EQ(rest.substr(rest.rfind("<parameter name=\"LEARN_SOFT\"", headerEnd)),
            R"(<parameter name="LEARN_SOFT" value="true" />
	<parameter name="my_note" value="check the piers">
		<!-- in my entry -->
	</parameter>
	<parameter name="LATERAL_RANGE" value="40" />
</parameters>
<parkpositions>
	<!-- not at this airport -->
	<parkpos id="Z9">
		<!-- z -->
		<opt reg="G-EZAF" airl="EZY" type="A319" day="1" hh="2" />
	</parkpos>
	<!-- pier A -->
	<parkpos id="A1">gate by the tower
    <!-- the morning flight -->
		<opt reg="G-EZAC" airl="EZY" type="A319" day="2" hh="30" />
		<!-- the same use as the park file's -->
		<!-- in an option -->
		<opt reg="G-EZAD" airl="EZY" type="A319" day="4" hh="31" />
		<!-- not a day -->
		<opt reg="G-EZAE" airl="EZY" type="A319" day="9" hh="1" />
		<!-- the last of A1 -->
	</parkpos>
	<!-- works -->
	<parkpos id="A3" />
	<!-- the end of the list -->
</parkpositions>
<!-- the end -->
)");
  EXPECT_EQ(stand("A1").options.size(), 4u) << "the park file's and two learned";
  EXPECT_EQ(readAndSave(), first);
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
}

// The program stopped before it could save what it read of a damaged file: the same file,
// read again, is kept aside once; another one has a copy of its own, and the same bytes are
// found beside it too, whatever the name of the copy that holds them.
TEST(LearnedFile, ADamagedFileReadAgainIsKeptOnce) {
  LearnedFileWorld world;
  LogCapture log;
  parkFile();
  const auto folder = learnedPath().parent_path();
  fs::create_directories(folder);
  // Names that are no copies of the file hold its bytes.
  for (const auto* name : {"EHAM00.xml", "EHAM0-x.xml", "EHAM0-2.txt", "EHAM0-.xml"})
    writeFile(folder / name, "<damaged");
  const auto visit = [&](const char* damaged) {
    writeFile(learnedPath(), damaged);
    ASSERT_EQ(readEham(), "");
    EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside) << damaged;
  };
  visit("<damaged");
  visit("<damaged");
  EXPECT_TRUE(log.contains("'" + gf_pathText(learnedPath()) + "' could not be read whole and is kept already as '" +
                           gf_pathText(folder / "EHAM0.xml") + "', what is learned goes on in '" +
                           gf_pathText(learnedPath()) + "'"));
  visit("<damaged otherwise");
  fs::rename(folder / "EHAM0.xml", folder / "EHAM0-7.xml");
  visit("<damaged");
  visit("<damaged otherwise");
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"EHAM.xml", "EHAM0-.xml", "EHAM0-2.txt", "EHAM0-2.xml",
                                                       "EHAM0-7.xml", "EHAM0-x.xml", "EHAM00.xml"}));
  EXPECT_EQ(readFile(folder / "EHAM0-2.xml"), "<damaged otherwise");
  EXPECT_EQ(readFile(folder / "EHAM0-7.xml"), "<damaged");
}
