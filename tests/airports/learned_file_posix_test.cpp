// Learned files that cannot be kept aside, with the file size limit standing in for a full
// disk: what the stays over them learned waits in memory until the copy can be made.
#include "learned_eham.h"

#include "airports/airport_files.h"
#include "airports/learned_writer.h"
#include "airports/park_airport.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_version.h"
#include "core/shell/auto_range.h"
#include "support/small_file_limit_posix.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace airports_testing;
using testing_support::LogCapture;
using testing_support::readFile;
using testing_support::SmallFileLimit;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

constexpr rlim_t fullDisk = 16 * 1024;
// Larger than the room left on the full disk: no copy of it can be made there.
const std::string padding = "<!--" + std::string(64 * 1024, '.') + "-->\n";

void parkFile() {
  writeFile(myThirdpartyFolder / "EHAM.xml",
            standFile({{"altitude", "-11"}, {"publisher", "P"}, {"airport_name", "Schiphol"}},
                      R"(<parkpos id="A1" latitude="52.30" longitude="4.76" radius="20"/>
<parkpos id="A2" latitude="52.30" longitude="4.77" radius="20"/>
<parkpos id="A3" latitude="52.30" longitude="4.78" radius="20"/>
)"));
}

std::string readEhamOnAFullDisk() {
  const SmallFileLimit full(fullDisk);
  return readEham();
}

} // namespace

// Three visits over a damaged file that cannot be kept aside: it is never replaced, each
// visit goes on from what the ones before learned, and once there is room the copy is made
// and all three visits' options reach the file.
TEST(LearnedFileFullDisk, VisitsOverAFileThatCannotBeKeptAsideLoseNothing) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  parkFile();
  const auto folder = learnedPath().parent_path();
  fs::create_directories(folder);
  const auto damaged = "<weeks of learning, not readable today" + padding;
  writeFile(learnedPath(), damaged);
  const auto aircraft = makeAircraft("EZY", "A319");
  for (std::int32_t visit = 1; visit <= 3; ++visit) {
    ASSERT_EQ(readEhamOnAFullDisk(), "");
    EXPECT_EQ(parkLearnedFile.state, LearnedFileState::NotMerged) << visit;
    EXPECT_EQ(stand("A3").options.size(), static_cast<std::size_t>(visit - 1)) << "the visits before, at " << visit;
    ASSERT_TRUE(gf_createStandOption(standList[2], aircraft, true, {visit, 10}, "EZY1", "G-EZAA"));
    standUpdateCount = 1;
    gf_saveLearnedAirport();
    EXPECT_EQ(learnedWriter.finish(), std::vector<fs::path>{learnedPath()}) << visit;
    EXPECT_EQ(readFile(learnedPath()), damaged) << visit;
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"EHAM.xml"}) << "a copy cut short is left at " << visit;
  }
  EXPECT_TRUE(log.contains("'" + gf_pathText(learnedPath()) +
                           "' could not be read whole nor kept aside, it is not replaced: "));

  ASSERT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  EXPECT_EQ(readFile(folder / "EHAM0.xml"), damaged);
  gf_saveLearnedAirport();
  EXPECT_TRUE(learnedWriter.finish().empty());
  EXPECT_TRUE(log.contains("' saved with 3 updates "));
  ASSERT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::Merged);
  std::vector<std::int32_t> days;
  for (const auto& option : stand("A3").options) days.push_back(option.day);
  EXPECT_EQ(days, (std::vector<std::int32_t>{1, 2, 3}));
}

// What could be read of such a file but not used waits with the stay's learning, and goes
// back into the file with it once the file is kept aside.
TEST(LearnedFileFullDisk, WhatCouldBeReadOfItWaitsWithTheStay) {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
  LogCapture log;
  parkFile();
  fs::create_directories(learnedPath().parent_path());
  // A handmade file that breaks at a repeated id, after a stand without a place.
  writeFile(learnedPath(), standFile({{"airport_name", "Schiphol"}, {"handmade", "true"}},
                                     R"(<parkpos id="H1" latitude="52.3" longitude="4.7" radius="20"/>
<parkpos id="X1" radius="20"/>
<parkpos id="H1" latitude="52.3" longitude="4.8" radius="20"/>
)" + padding));
  ASSERT_EQ(readEhamOnAFullDisk(), "");
  ASSERT_EQ(parkLearnedFile.state, LearnedFileState::NotMerged);
  ASSERT_EQ(parkLearnedFile.keptParkpos.size(), 1u);
  standUpdateCount = 1;
  gf_saveLearnedAirport();
  ASSERT_EQ(learnedWriter.finish(), std::vector<fs::path>{learnedPath()});

  ASSERT_EQ(readEham(), "");
  EXPECT_EQ(parkLearnedFile.state, LearnedFileState::KeptAside);
  gf_saveLearnedAirport();
  EXPECT_TRUE(learnedWriter.finish().empty());
  const auto saved = readFile(learnedPath());
  EXPECT_NE(saved.find(R"(<parkpos id="X1" radius="20" />)"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"(<parkpos id="H1" latitude="52.300000")"), std::string::npos) << saved;
}
