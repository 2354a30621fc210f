#include "settings_fixture.h"

#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"
#include "core/settings/settings_version.h"
#include "core/version.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace settings_testing;
using testing_support::LogCapture;
using testing_support::writeFile;

TEST(SettingsVersion, QuantizeRange) {
  const std::pair<int, int> cases[] = {{INT_MIN, 2}, {-5, 2},  {0, 2},    {2, 2},     {3, 3},        {6, 6},   {7, 8},
                                       {8, 8},       {9, 10},  {11, 12},  {13, 14},   {15, 16},      {17, 18}, {18, 18},
                                       {19, 20},     {22, 20}, {23, 25},  {27, 25},   {28, 30},      {32, 30}, {33, 35},
                                       {37, 35},     {38, 40}, {44, 40},  {45, 50},   {56, 50},      {57, 65}, {72, 65},
                                       {73, 80},     {89, 80}, {90, 100}, {100, 100}, {INT_MAX, 100}};
  for (const auto& [nm, expected] : cases) {
    EXPECT_EQ(gf_quantizeRange(nm), expected) << nm;
    EXPECT_NE(RANGE.choiceRow(gf_quantizeRange(nm)), -1) << nm;
  }
}

TEST(SettingsVersion, SetRange) {
  struct Case {
    std::int32_t nm;
    std::int32_t range;
    const char* rowCall; // nullptr: no row selected
    double rangeNm;
    std::int32_t metres;
  };
  const Case cases[] = {
      // The metres take in a mile of the program's sphere where the earth curves least
      // (WGS84 at the poles): nm x 1861.566.
      {41, 41, nullptr, 41.0, 76325},
      {150, 100, "row 32818 19", 150.0, 279235},
      {40, 40, "row 32818 15", 40.0, 74463},
      {2, 2, "row 32818 0", 2.0, 3724},
      {-5, 2, "row 32818 0", -5.0, -9307},
      {INT_MAX, 100, "row 32818 19", INT_MAX, INT_MAX},
      {INT_MIN, 2, "row 32818 0", INT_MIN, INT_MIN},
  };
  for (const auto& c : cases) {
    RecordingPort port;
    gf_setRange(c.nm);
    EXPECT_EQ(RANGE.get(), c.range) << c.nm;
    EXPECT_EQ(port.calls(), c.rowCall ? std::vector<std::string>{c.rowCall} : std::vector<std::string>{}) << c.nm;
    EXPECT_EQ(rangeNm.load(), c.rangeNm) << c.nm;
    EXPECT_EQ(rangeMetres.load(), c.metres) << c.nm;
  }
  gf_setRange(40);
}

namespace {

// The entries an upgrade looks at, as they stand in the file afterwards (absent: none).
const char* const watched[] = {"PROGRAM_VERSION", "SCAN_LIVERIES", "SCAN_AIRPORTS", "RANGE",
                               "MAX_LIVE_SEL",    "LATERAL_RANGE", "MAX_LIVE"};

struct Upgrade {
  const char* name;
  const char* stored; // nullptr: no settings file yet
  Entries more;       // further entries of the file
  bool updateLogged;
  bool installerRemoved;
  std::vector<std::optional<std::string>> after; // the watched entries afterwards
};

} // namespace

TEST(SettingsVersion, UpgradesFromOlderAndNewerVersions) {
  using V = std::optional<std::string>;
  const V none;
  const Upgrade upgrades[] = {
      {"first start", nullptr, {}, false, false, {"11.0.3", "true", "true", "40", "500", "40", "-1"}},
      {"empty version", "", {{"RANGE", "10"}}, false, false, {"11.0.3", "false", "false", "10", "500", "40", "-1"}},
      {"same version",
       "11.0.3",
       {{"LATERAL_RANGE", "22"}},
       false,
       false,
       {"11.0.3", "false", "false", "40", "500", "22", "-1"}},
      {"11.0.2 converts nothing",
       "11.0.2",
       {{"RANGE", "10"}, {"LATERAL_RANGE", "22"}, {"MAX_LIVE", "60"}},
       true,
       true,
       {"11.0.3", "true", "true", "10", "500", "22", "60"}},
      {"11.0.1 converts the old settings it holds",
       "11.0.1",
       {{"LATERAL_RANGE", "22"}, {"MAX_LIVE", "-1"}},
       true,
       true,
       {"11.0.3", "true", "true", "20", "500", none, none}},
      {"an old setting whose new one the file holds is left as it is",
       "11.0.1",
       {{"LATERAL_RANGE", "22"}, {"MAX_LIVE", "-1"}, {"MAX_LIVE_SEL", "10"}},
       true,
       true,
       {"11.0.3", "true", "true", "20", "10", none, "-1"}},
      {"a new setting without a value takes the old one",
       "11.0.1",
       {{"LATERAL_RANGE", "22"}, {"RANGE", " "}, {"MAX_LIVE", "60"}, {"MAX_LIVE_SEL", "abc"}},
       true,
       true,
       {"11.0.3", "true", "true", "20", "50", none, none}},
      {"11.0.1 keeps current values when no old setting is there",
       "11.0.1",
       {{"RANGE", "10"}, {"MAX_LIVE_SEL", "75"}},
       true,
       true,
       {"11.0.3", "true", "true", "10", "75", "40", "-1"}},
      {"newer version",
       "12.0.0",
       {{"LATERAL_RANGE", "22"}},
       false,
       false,
       {"11.0.3", "false", "false", "40", "500", "22", "-1"}},
      {"a text that is no version is no update, an old setting alone is still carried over",
       "eleven",
       {{"LATERAL_RANGE", "65"}},
       false,
       false,
       {"11.0.3", "false", "false", "65", "500", none, "-1"}},
      {"a text that is no version converts nothing beside a drop-down",
       "11.0.3-beta",
       {{"RANGE", "10"}, {"LATERAL_RANGE", "22"}},
       false,
       false,
       {"11.0.3", "false", "false", "10", "500", "22", "-1"}},
  };
  for (const auto& u : upgrades) {
    SCOPED_TRACE(u.name);
    CurrentSettingsFolder settings;
    LogCapture log;
    RecordingPort port;
    writeFile("install_new_version.exe", "MZ");
    if (u.stored != nullptr) {
      Entries entries{{"PROGRAM_VERSION", u.stored}, {"SCAN_LIVERIES", "false"}, {"SCAN_AIRPORTS", "false"}};
      entries.insert(entries.end(), u.more.begin(), u.more.end());
      writeSettings(settings.file(), entries);
    }
    gf_loadParameters();

    std::vector<V> after;
    for (const char* name : watched) after.push_back(entryValue(settings.file(), name));
    EXPECT_EQ(after, u.after);
    EXPECT_EQ(log.contains("This is a version update from "), u.updateLogged);
    if (u.updateLogged) {
      EXPECT_TRUE(log.contains(std::string("This is a version update from ") + u.stored + " -> 11.0.3"));
      EXPECT_TRUE(port.saw("check 32797 1") && port.saw("check 32801 1"));
    }
    EXPECT_EQ(!fs::exists("install_new_version.exe"), u.installerRemoved);
    EXPECT_EQ(PROGRAM_VERSION.get(), "11.0.3");
    EXPECT_EQ(std::to_string(RANGE.get()), *u.after[3]) << "RANGE in memory as in the file";
    EXPECT_EQ(rangeNm.load(), RANGE.get());
  }
}

TEST(SettingsVersion, ConversionsOfOldSettings) {
  struct Case {
    const char* old;
    const char* stored;
    IntParameter& successor;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"MAX_LIVE", "-1", MAX_LIVE_SEL, 500},
      {"MAX_LIVE", "300", MAX_LIVE_SEL, 500},
      {"MAX_LIVE", "0", MAX_LIVE_SEL, 0},
      {"MAX_LIVE", "1", MAX_LIVE_SEL, 10},
      {"MAX_LIVE", "17", MAX_LIVE_SEL, 10},
      {"MAX_LIVE", "18", MAX_LIVE_SEL, 25},
      {"MAX_LIVE", "37", MAX_LIVE_SEL, 25},
      {"MAX_LIVE", "38", MAX_LIVE_SEL, 50},
      {"MAX_LIVE", "62", MAX_LIVE_SEL, 50},
      {"MAX_LIVE", "63", MAX_LIVE_SEL, 75},
      {"MAX_LIVE", "87", MAX_LIVE_SEL, 75},
      {"MAX_LIVE", "88", MAX_LIVE_SEL, 100},
      {"MAX_LIVE", "299", MAX_LIVE_SEL, 100},
      {"CUSTOM_MAX_PARK", "60", MAX_PARK_SEL, 50},
      {"CUSTOM_MAX_PARK", "-1", MAX_PARK_SEL, 500},
      {"CUSTOM_MAX_PARK", "500", MAX_PARK_SEL, 500},
      {"LATERAL_RANGE", "22", RANGE, 20},
      {"LATERAL_RANGE", "1", RANGE, 2},
      {"LATERAL_RANGE", "7", RANGE, 8},
      {"LATERAL_RANGE", "100", RANGE, 100},
      {"AIRPORT_RANGE", "3", AIRP_RANGE, 10}, // read as 8, its minimum
      {"AIRPORT_RANGE", "12", AIRP_RANGE, 10},
      {"AIRPORT_RANGE", "13", AIRP_RANGE, 15},
      {"AIRPORT_RANGE", "17", AIRP_RANGE, 15},
      {"AIRPORT_RANGE", "18", AIRP_RANGE, 20},
      {"AIRPORT_RANGE", "22", AIRP_RANGE, 20},
      {"AIRPORT_RANGE", "23", AIRP_RANGE, 25},
      {"AIRPORT_RANGE", "26", AIRP_RANGE, 25},
      {"AIRPORT_RANGE", "27", AIRP_RANGE, 30},
      {"AUTO_RANGE_ABOVE_HEIGHT", "20000", AR_ABOVE_HEIGHT, 18000},
      {"AUTO_RANGE_ABOVE_HEIGHT", "26999", AR_ABOVE_HEIGHT, 18000},
      {"AUTO_RANGE_ABOVE_HEIGHT", "27000", AR_ABOVE_HEIGHT, 36000},
      {"AUTO_RANGE_ABOVE_HEIGHT", "46999", AR_ABOVE_HEIGHT, 36000},
      {"AUTO_RANGE_ABOVE_HEIGHT", "47000", AR_ABOVE_HEIGHT, 48000},
      {"AUTO_RANGE_ABOVE_HEIGHT", "49000", AR_ABOVE_HEIGHT, 48000},
      {"AUTO_RANGE_ABOVE_HEIGHT", "2000", AR_ABOVE_HEIGHT, 18000}, // read as 18000, its minimum
      {"AIRPORT_HEIGHT", "9999", AIRP_HEIGHT, 10000},
      {"AIRPORT_HEIGHT", "2000", AIRP_HEIGHT, 2000},
      {"AIRPORT_HEIGHT", "2999", AIRP_HEIGHT, 2000},
      {"AIRPORT_HEIGHT", "3000", AIRP_HEIGHT, 4000},
      {"AIRPORT_HEIGHT", "5000", AIRP_HEIGHT, 6000},
      {"AIRPORT_HEIGHT", "7000", AIRP_HEIGHT, 8000},
      {"AIRPORT_HEIGHT", "8999", AIRP_HEIGHT, 8000},
      {"AIRPORT_HEIGHT", "11000", AIRP_HEIGHT, 12000},
      {"AIRPORT_HEIGHT", "13000", AIRP_HEIGHT, 14000},
      {"AIRPORT_HEIGHT", "15000", AIRP_HEIGHT, 16000},
      {"AIRPORT_HEIGHT", "16999", AIRP_HEIGHT, 16000},
      {"AIRPORT_HEIGHT", "17000", AIRP_HEIGHT, 18000},
      {"AIRPORT_HEIGHT", "27000", AIRP_HEIGHT, 36000},
      {"AIRPORT_HEIGHT", "45000", AIRP_HEIGHT, 36000},
  };
  for (const auto& c : cases) {
    SettingsFolder settings;
    LogCapture log;
    writeSettings(settings.file(), {{"PROGRAM_VERSION", "11.0.1"}, {c.old, c.stored}});
    gf_loadParameters();
    EXPECT_EQ(c.successor.get(), c.expected) << c.old << " " << c.stored;
    EXPECT_EQ(entryValue(settings.file(), c.successor.name), std::to_string(c.expected)) << c.old << " " << c.stored;
    EXPECT_FALSE(entryValue(settings.file(), c.old)) << c.old;
    EXPECT_TRUE(log.contains("Parameter '" + std::string(c.old) + "' removed"));
  }
}

TEST(SettingsVersion, UpdateFrom1101ConvertsInOrderAndShowsTheNewValues) {
  CurrentSettingsFolder settings;
  LogCapture log;
  RecordingPort port;
  writeSettings(settings.file(), {{"PROGRAM_VERSION", "11.0.1"},
                                  {"LATERAL_RANGE", "22"},
                                  {"MAX_LIVE", "-1"},
                                  {"CUSTOM_MAX_PARK", "60"},
                                  {"AIRPORT_RANGE", "12"},
                                  {"AUTO_RANGE_ABOVE_HEIGHT", "20000"},
                                  {"AIRPORT_HEIGHT", "9999"}});
  gf_loadParameters();

  const auto lines = log.lines();
  const auto saved = std::find(lines.begin(), lines.end(), "PROGRAM_VERSION=\"11.0.3\"");
  ASSERT_NE(saved, lines.end());
  EXPECT_EQ(std::vector<std::string>(saved, lines.end()),
            (std::vector<std::string>{
                "PROGRAM_VERSION=\"11.0.3\"", "This is a version update from 11.0.1 -> 11.0.3", "MAX_PARK_SEL=50",
                "Parameter 'CUSTOM_MAX_PARK' removed", "MAX_LIVE_SEL=500", "Parameter 'MAX_LIVE' removed", "RANGE=20",
                "Parameter 'LATERAL_RANGE' removed", "AIRP_RANGE=10", "Parameter 'AIRPORT_RANGE' removed",
                "AR_ABOVE_HEIGHT=18000", "Parameter 'AUTO_RANGE_ABOVE_HEIGHT' removed", "AIRP_HEIGHT=10000",
                "Parameter 'AIRPORT_HEIGHT' removed", "SCAN_LIVERIES=true", "SCAN_AIRPORTS=true"}));

  // Each drop-down last shows its converted value, not the one the file held.
  const std::pair<const ComboBoxParameter*, const char*> shown[] = {
      {&MAX_PARK_SEL, "50"}, {&MAX_LIVE_SEL, "500"},      {&RANGE, "20"},
      {&AIRP_RANGE, "10"},   {&AR_ABOVE_HEIGHT, "18000"}, {&AIRP_HEIGHT, "10000"}};
  const auto calls = port.calls();
  for (const auto& [combo, value] : shown) {
    const auto prefix = fmt::format("text {} ", combo->controlId);
    const auto last =
        std::find_if(calls.rbegin(), calls.rend(), [&](const auto& c) { return c.rfind(prefix, 0) == 0; });
    ASSERT_NE(last, calls.rend()) << combo->name;
    EXPECT_EQ(*last, prefix + value) << combo->name;
  }
  EXPECT_TRUE(port.saw("row 32818 11"));
  for (const auto& [name, value] : readEntries(settings.file()))
    EXPECT_TRUE(name != "LATERAL_RANGE" && name != "MAX_LIVE" && name != "CUSTOM_MAX_PARK" && name != "AIRPORT_RANGE" &&
                name != "AUTO_RANGE_ABOVE_HEIGHT" && name != "AIRPORT_HEIGHT")
        << name;
}

// Entries that lost their value attribute still take what the update carries over, and
// the next start reads it.
TEST(SettingsVersion, UpdateWritesIntoEntriesWithoutValue) {
  CurrentSettingsFolder settings;
  LogCapture log;
  writeFile(settings.file(), "<parameters><parameter name=\"PROGRAM_VERSION\" value=\"11.0.1\"/>"
                             "<parameter name=\"LATERAL_RANGE\" value=\"65\"/><parameter name=\"RANGE\"/>"
                             "<parameter name=\"SCAN_LIVERIES\"/></parameters>");
  gf_loadParameters();
  EXPECT_EQ(entryValue(settings.file(), "RANGE"), "65");
  EXPECT_EQ(entryValue(settings.file(), "SCAN_LIVERIES"), "true");
  EXPECT_FALSE(entryValue(settings.file(), "LATERAL_RANGE"));

  RANGE.set(40);
  SCAN_LIVERIES.set(false);
  gf_loadParameters();
  EXPECT_EQ(RANGE.get(), 65);
  EXPECT_TRUE(SCAN_LIVERIES.get());
}

TEST(SettingsVersion, InstallerThatCannotBeRemovedIsLogged) {
  CurrentSettingsFolder settings;
  LogCapture log;
  fs::create_directories(fs::path("install_new_version.exe") / "inside");
  writeSettings(settings.file(), {{"PROGRAM_VERSION", "11.0.2"}, {"SCAN_AIRPORTS", "false"}});
  gf_loadParameters();
  EXPECT_TRUE(log.contains("Failed to remove install_new_version.exe: "));
  EXPECT_EQ(entryValue(settings.file(), "SCAN_AIRPORTS"), "true");
}

// A version entry the program cannot read is no update, whatever the scans were set to: they
// stay so, the installer stays, and the log says why, quoting the start of a long text.
TEST(SettingsVersion, VersionTextThatIsNoVersionIsReplacedAndIsNoUpdate) {
  struct Case {
    std::string stored;
    const char* scanLiveries;
    const char* scanAirports;
  };
  const Case cases[] = {
      {" 11.0.3", "false", "false"},
      {"11.0.3-beta", "true", "false"},
      {"11.0.3 ", "false", "true"},
      {"v12", "true", "true"},
      {"11.0", "false", "false"},
      // Thousands of digits once overflowed the stack at every start, for the file kept them.
      {std::string(60000, '9'), "false", "true"},
      {std::string(250, '1') + "x", "true", "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.substr(0, 20));
    CurrentSettingsFolder settings;
    LogCapture log;
    RecordingPort port;
    writeFile("install_new_version.exe", "MZ");
    writeSettings(
        settings.file(),
        {{"PROGRAM_VERSION", c.stored}, {"SCAN_LIVERIES", c.scanLiveries}, {"SCAN_AIRPORTS", c.scanAirports}});
    gf_loadParameters();
    const auto shown = c.stored.size() > 60 ? c.stored.substr(0, 60) + "..." : c.stored;
    EXPECT_TRUE(log.contains("PROGRAM_VERSION in the settings holds \"" + shown +
                             "\", which is no version such as 11.0.3: this start is no version update, the scans stay "
                             "as they were set"));
    EXPECT_FALSE(log.contains("This is a version update"));
    EXPECT_TRUE(fs::exists("install_new_version.exe"));
    EXPECT_EQ(entryValue(settings.file(), "PROGRAM_VERSION"), "11.0.3");
    EXPECT_EQ(entryValue(settings.file(), "SCAN_LIVERIES"), c.scanLiveries);
    EXPECT_EQ(entryValue(settings.file(), "SCAN_AIRPORTS"), c.scanAirports);
    EXPECT_EQ(SCAN_LIVERIES.get(), std::string(c.scanLiveries) == "true");
    EXPECT_EQ(SCAN_AIRPORTS.get(), std::string(c.scanAirports) == "true");
    EXPECT_FALSE(port.saw("check 32797 1") && std::string(c.scanLiveries) == "false");
    EXPECT_FALSE(port.saw("check 32801 1") && std::string(c.scanAirports) == "false");
  }
}

namespace {

// The program runs as this version for the life of the object.
class RunningVersion {
public:
  explicit RunningVersion(const VersionData& version) { gf_setRunningVersion(version); }
  ~RunningVersion() { gf_setRunningVersion(std::nullopt); }
  RunningVersion(const RunningVersion&) = delete;
  RunningVersion& operator=(const RunningVersion&) = delete;
};

// What the user chose in the six drop-downs that replaced the old settings.
struct Choices {
  std::int32_t range;
  std::int32_t maxLive;
  std::int32_t maxPark;
  std::int32_t airportRange;
  std::int32_t aboveHeight;
  std::int32_t airportHeight;
};

std::vector<std::pair<ComboBoxParameter*, std::int32_t>> lf_pairs(const Choices& c) {
  return {{&RANGE, c.range},
          {&MAX_LIVE_SEL, c.maxLive},
          {&MAX_PARK_SEL, c.maxPark},
          {&AIRP_RANGE, c.airportRange},
          {&AR_ABOVE_HEIGHT, c.aboveHeight},
          {&AIRP_HEIGHT, c.airportHeight}};
}

// Each drop-down away from the given choice, so that a load has to read it back.
void lf_scramble(const Choices& c) {
  for (auto [combo, value] : lf_pairs(c))
    combo->set(combo->choices.front() == value ? combo->choices.back() : combo->choices.front());
}

} // namespace

// A file a build of this program completed (the old settings added with their defaults)
// keeps what the user chose in the drop-downs through the update to any later version,
// also when the file once came from a version before the drop-downs.
TEST(SettingsVersion, LaterVersionKeepsTheDropDownsTheUserChose) {
  struct Case {
    const char* name;
    Entries older; // a file of 11.0.1 the first build updates; empty: no file
    VersionData first;
    VersionData later;
    Choices chosen;
  };
  const Entries of1101{{"PROGRAM_VERSION", "11.0.1"}, {"LATERAL_RANGE", "22"}, {"MAX_LIVE", "60"},
                       {"CUSTOM_MAX_PARK", "12"},     {"AIRPORT_RANGE", "12"}, {"AUTO_RANGE_ABOVE_HEIGHT", "20000"},
                       {"AIRPORT_HEIGHT", "9999"}};
  const Case cases[] = {
      {"next patch", {}, {11, 0, 3}, {11, 0, 4}, {65, 25, 10, 30, 24000, 6000}},
      {"next major", {}, {11, 0, 3}, {12, 0, 0}, {2, 0, 75, 5, 18000, 36000}},
      {"two later versions apart", {}, {11, 1, 0}, {11, 3, 7}, {100, 500, 0, 25, 48000, 2000}},
      {"converted from 11.0.1 first", of1101, {11, 0, 3}, {11, 0, 4}, {80, 100, 25, 15, 30000, 14000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurrentSettingsFolder settings;
    LogCapture log;
    RecordingPort port;
    if (!c.older.empty()) writeSettings(settings.file(), c.older);
    {
      RunningVersion build(c.first);
      gf_loadParameters();
      // The user picks a row in each drop-down; the handler saves it.
      for (auto [combo, value] : lf_pairs(c.chosen)) {
        combo->set(value);
        ASSERT_TRUE(gf_saveIntParameter(*combo));
      }
      // The next start of the same build completes the file.
      gf_loadParameters();
    }
    lf_scramble(c.chosen);
    {
      RunningVersion build(c.later);
      gf_loadParameters();
    }
    EXPECT_TRUE(log.contains(
        fmt::format("This is a version update from {} -> {}", gf_versionText(c.first), gf_versionText(c.later))));
    EXPECT_EQ(entryValue(settings.file(), "PROGRAM_VERSION"), gf_versionText(c.later));
    for (auto [combo, value] : lf_pairs(c.chosen)) {
      EXPECT_EQ(combo->get(), value) << combo->name;
      EXPECT_EQ(entryValue(settings.file(), combo->name), std::to_string(value)) << combo->name;
    }
    EXPECT_EQ(rangeNm.load(), c.chosen.range);
  }
}

// An old setting written twice goes altogether: the first entry is converted, and no later
// one is left for the next load to read, nor for a later update to convert again.
TEST(SettingsVersion, DuplicatedOldEntriesAllGo) {
  CurrentSettingsFolder settings;
  LogCapture log;
  writeSettings(settings.file(), {{"PROGRAM_VERSION", "11.0.1"},
                                  {"LATERAL_RANGE", "22"},
                                  {"MAX_LIVE", "60"},
                                  {"LATERAL_RANGE", "70"},
                                  {"RANDOM", "false"},
                                  {"MAX_LIVE", "5"},
                                  {"LATERAL_RANGE", "3"}});
  gf_loadParameters();
  EXPECT_EQ(RANGE.get(), 20);
  EXPECT_EQ(MAX_LIVE_SEL.get(), 50);
  for (const auto& [name, value] : readEntries(settings.file()))
    EXPECT_TRUE(name != "LATERAL_RANGE" && name != "MAX_LIVE") << name << " " << value;
  EXPECT_EQ(entryValue(settings.file(), "RANDOM"), "false");
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Parameter 'LATERAL_RANGE' removed"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Parameter 'MAX_LIVE' removed"), 1);

  // Every setting, the old ones too, holds what the next load reads.
  const auto afterUpdate = std::vector{LATERAL_RANGE.get(), MAX_LIVE.get(), RANGE.get(), MAX_LIVE_SEL.get()};
  gf_loadParameters();
  EXPECT_EQ(afterUpdate, (std::vector{LATERAL_RANGE.get(), MAX_LIVE.get(), RANGE.get(), MAX_LIVE_SEL.get()}));

  RunningVersion later({11, 0, 4});
  gf_loadParameters();
  EXPECT_EQ(RANGE.get(), 20);
  EXPECT_EQ(MAX_LIVE_SEL.get(), 50);
}

// A file this program wrote, holding the user's drop-downs, whose version entry was edited
// into a text that is no version: the start says so in plain words, and the old settings the
// loader wrote with their defaults are not converted over the drop-downs: the file holds the
// drop-downs, so a version that has them wrote it.
TEST(SettingsVersion, VersionEntryThatIsNoVersionKeepsTheDropDowns) {
  const Choices chosen{65, 25, 10, 30, 24000, 6000};
  for (const char* stored : {" 11.0.3", "11.0.3 ", "11.0.3-beta", "v12"}) {
    SCOPED_TRACE(stored);
    CurrentSettingsFolder settings;
    LogCapture log;
    gf_loadParameters();
    for (auto [combo, value] : lf_pairs(chosen)) {
      combo->set(value);
      ASSERT_TRUE(gf_saveIntParameter(*combo));
    }
    // Every old setting is in the file, with its default.
    ASSERT_EQ(entryValue(settings.file(), "LATERAL_RANGE"), "40");
    ASSERT_EQ(entryValue(settings.file(), "MAX_LIVE"), "-1");
    PROGRAM_VERSION.set(stored);
    ASSERT_TRUE(gf_saveStringParameter(PROGRAM_VERSION));
    lf_scramble(chosen);

    gf_loadParameters();
    EXPECT_TRUE(log.contains(fmt::format("PROGRAM_VERSION in the settings holds \"{}\", which is no version such "
                                         "as 11.0.3: this start is no version update, the scans stay as they were set",
                                         stored)));
    EXPECT_FALSE(log.contains("VersionData exception"));
    EXPECT_FALSE(log.contains("This is a version update"));
    EXPECT_FALSE(log.contains("removed"));
    for (auto [combo, value] : lf_pairs(chosen)) {
      EXPECT_EQ(combo->get(), value) << combo->name;
      EXPECT_EQ(entryValue(settings.file(), combo->name), std::to_string(value)) << combo->name;
    }
    EXPECT_EQ(entryValue(settings.file(), "PROGRAM_VERSION"), "11.0.3");
  }
}

// A later version's file started by an earlier one keeps every value and says so; the
// later version's next start is then no update from the earlier one, and does not switch
// the scans on again. A file the earlier version wrote before it knew of this (its version
// entry set back, the newest version kept as an entry it does not read) reads the same.
TEST(SettingsVersion, GoingBackAndForthBetweenVersionsIsNoUpdate) {
  CurrentSettingsFolder settings;
  LogCapture log;
  RecordingPort port;
  const VersionData earlier(11, 0, 3);
  const VersionData later(12, 1, 0);
  const auto startAs = [&](const VersionData& version) {
    RunningVersion build(version);
    gf_loadParameters();
  };
  const auto scansOff = [] {
    for (auto* scan : {&SCAN_LIVERIES, &SCAN_AIRPORTS}) {
      scan->set(false);
      ASSERT_TRUE(gf_saveBoolParameter(*scan));
    }
  };
  const auto updates = [&] {
    const auto lines = log.lines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const auto& l) { return l.rfind("This is a version update from ", 0) == 0; });
  };

  startAs(later);
  RANGE.set(65);
  ASSERT_TRUE(gf_saveIntParameter(RANGE));
  scansOff();
  startAs(earlier);
  EXPECT_TRUE(log.contains("This is a version downgrade from 12.1.0 -> 11.0.3: every setting is kept as it is"));
  EXPECT_EQ(entryValue(settings.file(), "PROGRAM_VERSION"), "11.0.3");
  EXPECT_EQ(entryValue(settings.file(), "NEWEST_PROGRAM_VERSION"), "12.1.0");
  EXPECT_EQ(RANGE.get(), 65);
  EXPECT_FALSE(SCAN_LIVERIES.get() || SCAN_AIRPORTS.get());

  for (int round = 0; round < 2; ++round) {
    startAs(later);
    EXPECT_TRUE(log.contains("This is a return from 11.0.3 to 12.1.0, which wrote these settings before: no version "
                             "update"));
    EXPECT_EQ(updates(), 0);
    EXPECT_FALSE(SCAN_LIVERIES.get() || SCAN_AIRPORTS.get());
    EXPECT_EQ(entryValue(settings.file(), "PROGRAM_VERSION"), "12.1.0");
    startAs(earlier);
    EXPECT_FALSE(SCAN_LIVERIES.get() || SCAN_AIRPORTS.get());
    EXPECT_EQ(entryValue(settings.file(), "NEWEST_PROGRAM_VERSION"), "12.1.0");
  }
  // A start of the same version says nothing of versions.
  const auto said = log.lines().size();
  startAs(earlier);
  const auto lines = log.lines();
  EXPECT_TRUE(std::none_of(lines.begin() + static_cast<std::ptrdiff_t>(said), lines.end(),
                           [](const auto& l) { return l.find("version") != std::string::npos; }));

  // A version later than both is an update from the version that last wrote the file.
  startAs({12, 2, 0});
  EXPECT_TRUE(log.contains("This is a version update from 11.0.3 -> 12.2.0"));
  EXPECT_TRUE(SCAN_LIVERIES.get() && SCAN_AIRPORTS.get());
  EXPECT_EQ(RANGE.get(), 65);

  // Back from an even later version: the newest one is kept.
  scansOff();
  startAs({11, 0, 3});
  EXPECT_EQ(entryValue(settings.file(), "NEWEST_PROGRAM_VERSION"), "12.2.0");
  startAs({12, 2, 0});
  EXPECT_FALSE(SCAN_LIVERIES.get() || SCAN_AIRPORTS.get());
}

TEST(SettingsVersion, NewestVersionEntryThatIsNoVersionIsLeftAside) {
  CurrentSettingsFolder settings;
  LogCapture log;
  writeSettings(settings.file(), {{"PROGRAM_VERSION", "11.0.2"},
                                  {"NEWEST_PROGRAM_VERSION", "twelve"},
                                  {"SCAN_LIVERIES", "false"},
                                  {"SCAN_AIRPORTS", "false"}});
  gf_loadParameters();
  EXPECT_TRUE(log.contains("NEWEST_PROGRAM_VERSION in the settings holds \"twelve\", which is no version such as "
                           "11.0.3: it is left aside"));
  EXPECT_TRUE(log.contains("This is a version update from 11.0.2 -> 11.0.3"));
  EXPECT_TRUE(SCAN_LIVERIES.get() && SCAN_AIRPORTS.get());
  // Kept as it is: a later version may read what this one cannot.
  EXPECT_EQ(entryValue(settings.file(), "NEWEST_PROGRAM_VERSION"), "twelve");
  NEWEST_PROGRAM_VERSION.set("");
}
