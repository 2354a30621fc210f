/*
 * Tests the settings file through the program's own calls: gf_loadParameters reads the XML file,
 * or writes every default when there is none, clamps what it reads into the global parameters and
 * appends any missing entries. The single gf_save, gf_set and gf_remove calls each change one
 * entry. Damaged files are set aside under numbered names rather than written over. Each test
 * makes a fresh SettingsFolder, usually with a LogCapture, and checks three things together:
 * values in memory, entries or raw bytes on disk, and the exact log lines. The parameters are
 * process-wide globals, so several tests set a changed value back before they end.
 */
#include "settings_fixture.h"

#include "core/log.h"
#include "core/readable_text.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;
using namespace settings_testing;
using testing_support::LogCapture;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// The exact text a first start must write: every setting at its default, one tab-indented entry
// per line, in table order. It is compared after carriage returns are stripped, so the test holds
// whichever line ending the writer uses.
constexpr const char* newFile = R"(<?xml version="1.0"?>
<parameters>
	<parameter name="RANDOM" value="true" />
	<parameter name="AEROWINX" value="false" />
	<parameter name="AFG_AUTOMATIC" value="true" />
	<parameter name="COLLISION_USER_AIR" value="true" />
	<parameter name="COLLISION_USER_GND" value="true" />
	<parameter name="COLLISION_LIVE_PARKED_GND" value="false" />
	<parameter name="SUPPRESS_STUB" value="true" />
	<parameter name="LOG" value="true" />
	<parameter name="ALWAYS_ON_TOP" value="false" />
	<parameter name="SCAN_LIVERIES" value="true" />
	<parameter name="LIG_AUTOMATIC" value="true" />
	<parameter name="LIG_PRIORITIZE" value="false" />
	<parameter name="SCAN_AIRPORTS" value="true" />
	<parameter name="LIGHT_AIRCRAFT" value="true" />
	<parameter name="HELICOPTERS" value="true" />
	<parameter name="HIGH_PERF_AIRCRAFT" value="true" />
	<parameter name="NAV_LIGHTS_WHILE_PARKED" value="true" />
	<parameter name="AUTO_RANGE" value="true" />
	<parameter name="LEARN_SOFT" value="true" />
	<parameter name="STRAIGHT_PBS_ONLY" value="false" />
	<parameter name="PARK_SOFT" value="true" />
	<parameter name="PARK_FAKE" value="false" />
	<parameter name="WEEK" value="false" />
	<parameter name="INITIAL_LOAD_ONLY" value="false" />
	<parameter name="GUID_CHANGES" value="true" />
	<parameter name="CUSTOM_PARKING_PERCENTAGE" value="-1" />
	<parameter name="MAIN_WINDOW_X" value="400" />
	<parameter name="MAIN_WINDOW_Y" value="20" />
	<parameter name="LATERAL_RANGE" value="40" />
	<parameter name="AIRPORT_RANGE" value="20" />
	<parameter name="AUTO_RANGE_ABOVE_HEIGHT" value="49000" />
	<parameter name="AIRPORT_HEIGHT" value="18000" />
	<parameter name="LAST_EPOCH_TIME:" value="0" />
	<parameter name="HOLDING_THRESHOLD_METERS" value="250" />
	<parameter name="MAX_HOLDING_MINUTES" value="20" />
	<parameter name="CUSTOM_MAX_PARK" value="-1" />
	<parameter name="MAX_LIVE" value="-1" />
	<parameter name="P3D_VERSION" value="5" />
	<parameter name="MATCHING_DEPTH" value="4" />
	<parameter name="RANGE" value="40" />
	<parameter name="MAX_FIT" value="47" />
	<parameter name="AR_ABOVE_HEIGHT" value="48000" />
	<parameter name="MAX_PARK_SEL" value="500" />
	<parameter name="MAX_LIVE_SEL" value="500" />
	<parameter name="AIRP_RANGE" value="20" />
	<parameter name="AIRP_HEIGHT" value="18000" />
	<parameter name="PROGRAM_VERSION" value="11.0.3" />
	<parameter name="SIM_INSTALL_PATH" value="" />
	<parameter name="PORT_NUMBER" value="10747" />
	<parameter name="PROGRAM_INSTALL_PATH" value="" />
	<parameter name="AIG_VERSION" value="" />
	<parameter name="DBASE_VERSION" value="" />
	<parameter name="DESTINATION" value="" />
	<parameter name="BLOCK_CALLSIGN" value="" />
</parameters>
)";

// Drops every '\r', so that a file written with CRLF endings compares equal to newFile, whose raw
// string holds only '\n'.
std::string withoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Counts log lines equal to text as a whole, unlike log.contains, so a test can prove a line was
// said exactly once, or once per start.
std::size_t countLines(const LogCapture& log, const std::string& text) {
  const auto lines = log.lines();
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

// Every listed setting away from its default, so that a load visibly resets them.
void scrambleSettings() {
  // Each value here differs from its default in newFile (LOG true, SCAN_LIVERIES true, RANGE 40,
  // MAX_LIVE -1, PORT_NUMBER "10747", BLOCK_CALLSIGN empty, PROGRAM_VERSION "11.0.3"), so a value
  // still seen after a load would show the load did not reset it.
  LOG.set(false);
  SCAN_LIVERIES.set(false);
  RANGE.set(10);
  MAX_LIVE.set(7);
  PORT_NUMBER.set("1");
  BLOCK_CALLSIGN.set("ABC");
  PROGRAM_VERSION.set("x");
}

} // namespace

TEST(SettingsFile, FirstStartWritesEveryDefaultInTableOrder) {
  SettingsFolder settings;
  LogCapture log;
  RecordingPort port;
  scrambleSettings();
  // lfolder2 has no entry in newFile: a first start must leave this folder setting alone in memory
  // and write neither an entry nor a log line for it, as the checks below show.
  lfolder2.set("kept in memory");

  gf_loadParameters();

  // The whole text is compared, not just the entries, so the order, the tab indentation, the XML
  // declaration and the empty value attributes are all fixed by this test.
  EXPECT_EQ(withoutCarriageReturns(readFile(settings.file())), newFile);
  EXPECT_EQ(readEntries(settings.file()).size(), 54u);
  EXPECT_TRUE(LOG.get());
  EXPECT_TRUE(SCAN_LIVERIES.get());
  EXPECT_EQ(RANGE.get(), 40);
  EXPECT_EQ(MAX_LIVE.get(), -1);
  EXPECT_EQ(PORT_NUMBER.get(), "10747");
  EXPECT_EQ(BLOCK_CALLSIGN.get(), "");
  EXPECT_EQ(PROGRAM_VERSION.get(), "11.0.3");
  EXPECT_EQ(lfolder2.get(), "kept in memory");
  lfolder2.set("");

  const auto lines = log.lines();
  const auto path = gf_pathText(settings.file());
  const std::string stars(34, '*');
  // The first five log lines are a blank line, then a banner whose 34 stars on each side of "
  // parameters " (12 characters) make 80, then the not-found line, then the defaults of the first
  // two table entries. The closing banner checked below is one line of 80 stars.
  const std::vector<std::string> head{"", stars + " parameters " + stars,
                                      path + " not found, default values taken:", "RANDOM=true", "AEROWINX=false"};
  ASSERT_GE(lines.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), head);
  // Strings are logged in quotes as NAME="value" and numbers bare; in a first start these two are
  // each logged exactly once.
  EXPECT_EQ(countLines(log, "PORT_NUMBER=\"10747\""), 1u);
  EXPECT_EQ(countLines(log, "LAST_EPOCH_TIME:=0"), 1u);
  // A load's full write is logged as saved exactly once; single saves give no such line, as
  // SingleSaves checks.
  EXPECT_EQ(countLines(log, "'" + path + "' saved"), 1u);
  EXPECT_FALSE(log.contains("lfolder"));
  EXPECT_EQ(countLines(log, std::string(80, '*')), 1u);
  // The version update stores the running version after the closing banner.
  EXPECT_EQ(lines.back(), "PROGRAM_VERSION=\"11.0.3\"");

  // Check boxes ticked, numbers and the callsign written into their controls, and the
  // range's row selected.
  const auto calls = port.calls();
  // The loaded values reach the window through RecordingPort; this first start makes exactly 24
  // calls whose text begins with "check ".
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.rfind("check ", 0) == 0; }), 24);
  for (const char* call : {"check 32779 1", "check 32771 0", "text 32818 40", "text 32853 47", "text 32841 18000",
                           "text 32828 ", "row 32818 15"})
    EXPECT_TRUE(port.saw(call)) << call;
  // Loading RANGE at 40 also sets the shared rangeNm and rangeMetres, read here with load().
  EXPECT_EQ(rangeNm.load(), 40.0);
  EXPECT_EQ(rangeMetres.load(), 74463);
}

TEST(SettingsFile, LoadKeepsTheFileAndAddsWhatIsMissing) {
  SettingsFolder settings;
  LogCapture log;
  // Eight entries: an unknown name, RANGE twice, two values outside their limits, and the word
  // "no" for a bool.
  writeSettings(settings.file(), {{"PROGRAM_VERSION", "11.0.3"},
                                  {"MY_OWN_NOTE", "keep me"},
                                  {"RANGE", "20"},
                                  {"RANGE", "65"},
                                  {"MAX_LIVE_SEL", "1000"},
                                  {"HOLDING_THRESHOLD_METERS", "5"},
                                  {"LOG", "no"},
                                  {"BLOCK_CALLSIGN", "DLH1,BAW2"}});
  gf_loadParameters();

  EXPECT_EQ(RANGE.get(), 20) << "the first of two equal names counts";
  // 1000 is above MAX_LIVE_SEL's upper limit, so memory holds 500 while the file keeps 1000.
  // HOLDING_THRESHOLD_METERS goes the other way: 5 in the file, clamped up to 10 in memory.
  EXPECT_EQ(MAX_LIVE_SEL.get(), 500);
  EXPECT_EQ(HOLDING_THRESHOLD_METERS.get(), 10);
  // "no" reads as false, as the LenientValueRules cases also show.
  EXPECT_FALSE(LOG.get());
  EXPECT_EQ(BLOCK_CALLSIGN.get(), "DLH1,BAW2");
  EXPECT_TRUE(log.contains("from '" + gf_pathText(settings.file()) + "'"));

  const auto entries = readEntries(settings.file());
  // Take the 8 entries written, add the 54 in the table and subtract the 6 table names the file
  // already had (PROGRAM_VERSION, RANGE, MAX_LIVE_SEL, HOLDING_THRESHOLD_METERS, LOG,
  // BLOCK_CALLSIGN): that gives 56. Neither the unknown MY_OWN_NOTE nor the second RANGE counts
  // toward the 6.
  ASSERT_EQ(entries.size(), 8u + 54u - 6u);
  // The file's own entries stay first, in place and as written: values beyond the limits
  // are clamped in memory only.
  const Entries head{{"PROGRAM_VERSION", "11.0.3"},
                     {"MY_OWN_NOTE", "keep me"},
                     {"RANGE", "20"},
                     {"RANGE", "65"},
                     {"MAX_LIVE_SEL", "1000"},
                     {"HOLDING_THRESHOLD_METERS", "5"},
                     {"LOG", "no"},
                     {"BLOCK_CALLSIGN", "DLH1,BAW2"}};
  EXPECT_EQ(Entries(entries.begin(), entries.begin() + 8), head);
  // Missing ones follow with their defaults, in table order.
  EXPECT_EQ(entries[8], (std::pair<std::string, std::string>{"RANDOM", "true"}));
  EXPECT_EQ(entries.back(), (std::pair<std::string, std::string>{"DESTINATION", ""}));

  // A second start finds everything and changes nothing.
  const auto before = readFile(settings.file());
  gf_loadParameters();
  // Byte equality shows that a load which finds every table name leaves the file unchanged.
  EXPECT_EQ(readFile(settings.file()), before);
  EXPECT_EQ(MAX_LIVE_SEL.get(), 500);
  // Saving the setting stores the value in use.
  gf_saveIntParameter(MAX_LIVE_SEL);
  // The save writes the clamped value held in memory, so the out-of-range 1000 in the file is
  // replaced only now.
  EXPECT_EQ(entryValue(settings.file(), "MAX_LIVE_SEL"), "500");
}

// The value a setting holds in memory, as the file writes it.
std::string lf_valueOf(const std::string& name) {
  // Each loop covers one parameter type and matches on the name field. Only settings used by the
  // cases below are listed, so a case with any other name fails through ADD_FAILURE rather than
  // passing silently.
  for (BoolParameter* p : std::initializer_list<BoolParameter*>{&LOG, &RANDOM})
    if (p->name == name) return p->get() ? "true" : "false";
  for (IntParameter* p : std::initializer_list<IntParameter*>{
           &MAX_LIVE_SEL, &RANGE, &MAX_FIT, &MAIN_WINDOW_X, &P3D_VERSION, &CUSTOM_PARKING_PERCENTAGE, &LAST_EPOCH_TIME})
    if (p->name == name) return std::to_string(p->get());
  for (StringParameter* p :
       std::initializer_list<StringParameter*>{&PORT_NUMBER, &DESTINATION, &BLOCK_CALLSIGN, &lfolder3})
    if (p->name == name) return p->get();
  ADD_FAILURE() << name;
  return {};
}

TEST(SettingsFile, LenientValueRules) {
  struct Case {
    const char* text; // nullptr: the entry has no value attribute
    const char* name;
    const char* expected;
    bool bad; // says nothing of its kind: the default, and a line naming the setting
  };
  // Each case writes a file holding one entry and loads it. For bools, 1, t, True, yes and Y give
  // true, while " true" and "on" give false without a complaint; only blank or missing text is bad
  // and gives the default. Numbers accept leading blanks, a sign, hex and trailing junk ("12abc"
  // gives 12) and are clamped: -99999999999 gives -30000, and 4294967296 gives 2147483647, not the
  // 0 a 32-bit wrap would give.
  const Case cases[] = {
      {"1", "LOG", "true", false},
      {"t", "LOG", "true", false},
      {"True", "LOG", "true", false},
      {"yes", "LOG", "true", false},
      {"Y", "LOG", "true", false},
      {"0", "LOG", "false", false},
      {"no", "LOG", "false", false},
      {"false", "LOG", "false", false},
      {" true", "LOG", "false", false},
      {"on", "LOG", "false", false},
      {"", "LOG", "true", true},
      {" \t", "LOG", "true", true},
      {nullptr, "LOG", "true", true},
      {"", "RANDOM", "true", true},
      {"1000", "MAX_LIVE_SEL", "500", false},
      {"-5", "MAX_LIVE_SEL", "0", false},
      {"75", "MAX_LIVE_SEL", "75", false},
      {"33", "MAX_LIVE_SEL", "33", false}, // clamped to the limits only, not to a choice
      {" ", "MAX_LIVE_SEL", "500", true},  // not 0: no live aircraft at all
      {"abc", "MAX_LIVE_SEL", "500", true},
      {"", "RANGE", "40", true}, // not 2 nm
      {"", "MAX_FIT", "47", true},
      {"  -120", "MAIN_WINDOW_X", "-120", false},
      {"+7", "MAIN_WINDOW_X", "7", false},
      {"0x1F", "MAIN_WINDOW_X", "31", false},
      {"12abc", "MAIN_WINDOW_X", "12", false},
      {"-99999999999", "MAIN_WINDOW_X", "-30000", false},
      {"-", "MAIN_WINDOW_X", "400", true},
      {"- 5", "MAIN_WINDOW_X", "400", true},
      {"99999999999", "LAST_EPOCH_TIME:", "2147483647", false},
      {"4294967296", "LAST_EPOCH_TIME:", "2147483647", false},
      {nullptr, "P3D_VERSION", "5", true},
      {"", "CUSTOM_PARKING_PERCENTAGE", "-1", true},
      // A blank text is a value only where the default is the empty text.
      {"", "PORT_NUMBER", "10747", true},
      {" ", "PORT_NUMBER", "10747", true},
      {nullptr, "PORT_NUMBER", "10747", true},
      {" 10748 ", "PORT_NUMBER", " 10748 ", false},
      {"", "DESTINATION", "", false},
      {nullptr, "DESTINATION", "", false},
      {"  ", "DESTINATION", "", true},
      {"\t", "BLOCK_CALLSIGN", "", true},
      {" ", "lfolder3", "", true},
  };
  for (const auto& c : cases) {
    // Labels every failure with the setting and its text, or "(no value)" for a missing attribute,
    // since one loop runs all the cases.
    SCOPED_TRACE(fmt::format("{} = {}", c.name, c.text ? fmt::format("\"{}\"", c.text) : "(no value)"));
    // A fresh folder and log for each case keep one case's file and messages out of the next.
    SettingsFolder settings;
    LogCapture log;
    pugi::xml_document document;
    auto entry = document.append_child("parameters").append_child("parameter");
    entry.append_attribute("name") = c.name;
    // When text is null, no value attribute is written at all, which is not the same as an empty
    // one. PORT_NUMBER treats both as bad; DESTINATION treats both as its empty default.
    if (c.text != nullptr) entry.append_attribute("value") = c.text;
    ASSERT_TRUE(gf_writeXmlDocument(document, settings.file()));
    // Reads the first entry back as a name plus an optional value, so an absent attribute stays
    // distinct from an empty one when the file is compared before and after the load.
    const auto firstEntry = [&] {
      pugi::xml_document saved;
      EXPECT_TRUE(saved.load_file(settings.file().c_str()));
      const auto first = saved.child("parameters").first_child();
      return std::pair<std::string, std::optional<std::string>>(
          first.attribute("name").value(),
          first.attribute("value") ? std::optional<std::string>(first.attribute("value").value()) : std::nullopt);
    };
    const auto before = firstEntry();
    gf_loadParameters();
    EXPECT_EQ(lf_valueOf(c.name), c.expected);
    // A present value is quoted through gf_readableText in the complaint, while a missing one has
    // fixed wording. Either must appear exactly when the case is marked bad.
    const auto said =
        c.text ? fmt::format("Parameter '{}' has the value \"{}\", which is ", c.name, gf_readableText(c.text))
               : fmt::format("Parameter '{}' has no value: the default is taken", c.name);
    EXPECT_EQ(log.contains(said), c.bad);
    // Also checking the shared tail "the default is taken" catches a complaint in some other
    // wording on a case that should stay silent.
    EXPECT_EQ(log.contains("the default is taken"), c.bad);
    // The file keeps what it held until the setting is saved, a missing value attribute too
    // (a folder entry that holds nothing goes).
    if (std::string_view(c.name) != "lfolder3") {
      // lfolder3 is skipped here because its blank entry is one that loading removes, so it is no
      // longer the first entry in the file.
      EXPECT_EQ(firstEntry(), before);
    }
  }
  // The " 10748 " case left PORT_NUMBER changed. It goes back to its default because settings are
  // globals shared by the tests that follow.
  PORT_NUMBER.set(PORT_NUMBER.defaultValue);
}

TEST(SettingsFile, FolderEntriesAreNeverAddedAndRemovedWhenEmpty) {
  SettingsFolder settings;
  LogCapture log;
  // Every folder setting starts as "stale", so one the file does not name must be visibly reset by
  // the load.
  for (auto* folder : folderParameters()) folder->set("stale");
  // One empty folder entry that loading must remove and one filled entry that must stay.
  writeSettings(settings.file(), {{"PROGRAM_VERSION", "11.0.3"}, {"lfolder3", ""}, {"afolder1", "D:\\Scenery\\EDDF"}});
  gf_loadParameters();

  EXPECT_EQ(afolder1.get(), "D:\\Scenery\\EDDF");
  EXPECT_EQ(lfolder3.get(), "");
  EXPECT_EQ(lfolder0.get(), "") << "a folder entry missing from the file takes its default";
  EXPECT_EQ(countLines(log, "Parameter 'lfolder3' removed"), 1u);
  EXPECT_EQ(countLines(log, "afolder1=\"D:\\Scenery\\EDDF\""), 1u);
  EXPECT_EQ(entryValue(settings.file(), "afolder1"), "D:\\Scenery\\EDDF");
  for (const auto& [name, value] : readEntries(settings.file())) {
    if (name != "afolder1") {
      // No folder entry other than afolder1 is written: loading adds missing defaults only for
      // non-folder settings.
      EXPECT_FALSE(gf_isFolderParameter(name)) << name;
    }
  }
  // The next start has nothing more to remove.
  gf_loadParameters();
  // The second load no longer finds lfolder3, so its removal line stays at one, while afolder1 is
  // logged on each load, making two.
  EXPECT_EQ(countLines(log, "Parameter 'lfolder3' removed"), 1u);
  EXPECT_EQ(countLines(log, "afolder1=\"D:\\Scenery\\EDDF\""), 2u);
  afolder1.set("");
}

// An empty folder entry that is not where the loader appends (a second <parameters>), or
// that is followed by another entry of its name, is gone after the start that says so: no
// second start reads another value or says it again.
TEST(SettingsFile, EmptyFolderEntriesGoWhereverTheyStand) {
  SettingsFolder settings;
  LogCapture log;
  // The text has two root <parameters> elements. lfolder5 is empty in the first and filled in the
  // second, and lfolder4 is empty in the second.
  writeFile(settings.file(), "<parameters><parameter name=\"PROGRAM_VERSION\" value=\"11.0.3\"/>"
                             "<parameter name=\"lfolder5\" value=\"\"/></parameters>"
                             "<parameters><parameter name=\"lfolder4\" value=\"\"/>"
                             "<parameter name=\"lfolder5\" value=\"D:\\Liveries\"/></parameters>");
  gf_loadParameters();
  EXPECT_EQ(lfolder4.get(), "");
  // lfolder5 reads as empty: its first entry, the empty one, is the one read, and the later
  // D:\Liveries entry does not take its place.
  EXPECT_EQ(lfolder5.get(), "");
  EXPECT_EQ(countLines(log, "Parameter 'lfolder4' removed"), 1u);
  EXPECT_EQ(countLines(log, "Parameter 'lfolder5' removed"), 1u);
  for (const auto& [name, value] : readEntries(settings.file())) EXPECT_FALSE(gf_isFolderParameter(name)) << name;
  // All three folder entries are gone from the text, the filled second lfolder5 included, so no
  // later start can read it.
  EXPECT_EQ(readFile(settings.file()).find("lfolder"), std::string::npos);

  // The repeat load must read nothing new and must not log the removals again; both counts stay at
  // one.
  gf_loadParameters();
  EXPECT_EQ(lfolder5.get(), "");
  EXPECT_EQ(countLines(log, "Parameter 'lfolder4' removed"), 1u);
  EXPECT_EQ(countLines(log, "Parameter 'lfolder5' removed"), 1u);
}

TEST(SettingsFile, UnreadableFileIsKeptAsBadBeforeDefaultsAreWritten) {
  // Well formed up to a tag that is cut off, so the parse fails even though the RANGE entry before
  // it is complete; RANGE then comes out at its default 40, not 20.
  const std::string damaged = "<parameters><parameter name=\"RANGE\" value=\"20\"/><parame";
  SettingsFolder settings;
  LogCapture log;
  writeFile(settings.file(), damaged);
  gf_loadParameters();

  // The damaged text is kept byte for byte under the full file name with ".bad" appended, and a
  // complete default file is written in its place.
  auto bad = settings.file();
  bad += ".bad";
  EXPECT_EQ(readFile(bad), damaged);
  EXPECT_EQ(RANGE.get(), 40);
  EXPECT_EQ(readEntries(settings.file()).size(), 54u);
  const auto kept = "===> '" + gf_pathText(settings.file()) + "' could not be read (";
  EXPECT_TRUE(log.contains(kept));
  EXPECT_TRUE(log.contains("kept as '" + gf_pathText(bad) + "'"));

  // A single save onto a damaged file keeps it aside as well, without writing over the
  // file kept before.
  writeFile(settings.file(), "not xml at all");
  // Unlike a load, a single save onto unreadable text writes a file holding that one entry. It
  // keeps the old text as ".bad2", because ".bad" is already taken.
  RANGE.set(25);
  EXPECT_TRUE(gf_saveIntParameter(RANGE));
  EXPECT_EQ(readFile(bad), damaged);
  auto bad2 = settings.file();
  bad2 += ".bad2";
  EXPECT_EQ(readFile(bad2), "not xml at all");
  EXPECT_TRUE(log.contains("kept as '" + gf_pathText(bad2) + "'"));
  EXPECT_EQ(readEntries(settings.file()), (Entries{{"RANGE", "25"}}));

  // And a third time at the start of a run.
  writeFile(settings.file(), "<parameters>");
  // An unclosed <parameters> cannot be read either; it goes to the next free name, ".bad3", and
  // the earlier kept files are checked to be untouched.
  gf_loadParameters();
  auto bad3 = settings.file();
  bad3 += ".bad3";
  EXPECT_EQ(readFile(bad), damaged);
  EXPECT_EQ(readFile(bad2), "not xml at all");
  EXPECT_EQ(readFile(bad3), "<parameters>");
  EXPECT_EQ(readEntries(settings.file()).size(), 54u);
}

TEST(SettingsFile, SettingsPathThatIsNoFileIsLeftAlone) {
  SettingsFolder settings;
  LogCapture log;
  // The settings path is made a directory holding a file of the user's; neither a load nor a save
  // may remove or replace it.
  fs::create_directories(settings.file());
  writeFile(settings.file() / "note.txt", "mine");
  RANGE.set(10);
  gf_loadParameters();
  // The load still resets RANGE from 10 to its default 40, although nothing could be read or set
  // aside.
  EXPECT_EQ(RANGE.get(), 40);
  EXPECT_TRUE(log.contains("could not be read (not a file) nor be kept"));
  EXPECT_EQ(readFile(settings.file() / "note.txt"), "mine");
  EXPECT_FALSE(gf_saveIntParameter(RANGE));
  EXPECT_TRUE(log.contains("Saving '" + gf_pathText(settings.file()) + "' failed"));
  EXPECT_EQ(readFile(settings.file() / "note.txt"), "mine");
}

TEST(SettingsFile, DocumentWithoutParametersElement) {
  SettingsFolder settings;
  LogCapture log;
  // Well-formed XML whose root is not <parameters>, so the RANGE inside it is not read.
  writeFile(settings.file(), "<settings><parameter name=\"RANGE\" value=\"20\"/></settings>");
  RANGE.set(10);
  gf_loadParameters();
  EXPECT_EQ(RANGE.get(), 40);
  // Nothing was added to the document; the version update's save appends <parameters>.
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(settings.file().c_str()));
  EXPECT_STREQ(document.first_child().name(), "settings");
  // The <settings> root keeps its single child and gains none. readEntries finds only the
  // PROGRAM_VERSION entry that the version update wrote into a new <parameters>.
  EXPECT_EQ(std::distance(document.first_child().begin(), document.first_child().end()), 1);
  EXPECT_EQ(readEntries(settings.file()), (Entries{{"PROGRAM_VERSION", "11.0.3"}}));
  // Every setting at its default is said, not done silently.
  EXPECT_TRUE(log.contains("===> '" + gf_pathText(settings.file()) + "' holds no <parameters>: default values taken"));
}

TEST(SettingsFile, SingleSaves) {
  SettingsFolder settings;
  LogCapture log;
  // RANGE's entry has no value attribute, and MAX_LIVE_SEL has no entry at all.
  writeFile(settings.file(), "<parameters><parameter name=\"LOG\" value=\"true\"/><parameter name=\"RANGE\"/>"
                             "<parameter name=\"PORT_NUMBER\" value=\"10747\"/></parameters>");

  LOG.set(false);
  EXPECT_TRUE(gf_saveBoolParameter(LOG));
  MAX_LIVE_SEL.set(75);
  EXPECT_TRUE(gf_saveIntParameter(MAX_LIVE_SEL));
  // gf_setStringParameter takes the new text directly. The quotes, the apostrophe, <, & and > and
  // the UTF-8 bytes must all survive XML escaping and read back unchanged.
  EXPECT_TRUE(gf_setStringParameter(PORT_NUMBER, "J\xC3\xB6rg's \"port\" <&>"));
  RANGE.set(12);
  EXPECT_TRUE(gf_saveIntParameter(RANGE));
  // RANGE's entry had lost its value attribute: the save gives it one, after the name.
  EXPECT_EQ(
      readEntries(settings.file()),
      (Entries{
          {"LOG", "false"}, {"RANGE", "12"}, {"PORT_NUMBER", "J\xC3\xB6rg's \"port\" <&>"}, {"MAX_LIVE_SEL", "75"}}));
  // Entries that existed keep their places and the new MAX_LIVE_SEL goes last, as the list above
  // shows; the raw text is searched to pin down the attribute order.
  EXPECT_NE(readFile(settings.file()).find("<parameter name=\"RANGE\" value=\"12\" />"), std::string::npos);
  RANGE.set(40);
  pugi::xml_document document;
  // RANGE was moved to 40 in memory first, so reading 12 back through gf_loadSettingsDocument and
  // gf_readIntParameter proves the value came from disk.
  ASSERT_TRUE(gf_loadSettingsDocument(document));
  EXPECT_TRUE(gf_readIntParameter(document, RANGE, false));
  EXPECT_EQ(RANGE.get(), 12);
  for (const char* line : {"LOG=false", "MAX_LIVE_SEL=75", "RANGE=12", "PORT_NUMBER=\"J\xC3\xB6rg's \"port\" <&>\""})
    EXPECT_EQ(countLines(log, line), 1u) << line;
  // Single saves log NAME=value but never the "saved" line that a load's full write gives.
  EXPECT_FALSE(log.contains("saved"));

  // The first removal finds the entry and returns true; the second finds none, returns false and
  // logs nothing more.
  EXPECT_TRUE(gf_removeParameter(MAX_LIVE_SEL));
  EXPECT_FALSE(gf_removeParameter(MAX_LIVE_SEL));
  EXPECT_EQ(countLines(log, "Parameter 'MAX_LIVE_SEL' removed"), 1u);
  EXPECT_FALSE(entryValue(settings.file(), "MAX_LIVE_SEL"));

  // The file deleted while the program runs: a save makes a file of that setting alone.
  fs::remove(settings.file());
  // With no file there is nothing to remove, so the call returns false; the next save then creates
  // a file holding RANGE alone.
  EXPECT_FALSE(gf_removeParameter(RANGE));
  RANGE.set(40);
  EXPECT_TRUE(gf_saveIntParameter(RANGE));
  EXPECT_EQ(readEntries(settings.file()), (Entries{{"RANGE", "40"}}));

  // The folder gone: the save fails, says so, and leaves nothing behind.
  gf_setSettingsFolder(settings.folder() / "missing");
  // The settings folder now points at a directory that does not exist. The count afterwards shows
  // the failed save created neither that directory nor any other file in the real folder.
  EXPECT_FALSE(gf_saveIntParameter(RANGE));
  EXPECT_TRUE(log.contains("Saving '" + gf_pathText(settings.folder() / "missing" / "parameters.xml") + "' failed"));
  EXPECT_EQ(std::distance(fs::directory_iterator(settings.folder()), fs::directory_iterator{}), 1);
  // PORT_NUMBER still holds the escaped test text from above; it is set back for later tests.
  PORT_NUMBER.set("10747");
}

// A setting written twice is gone after a removal, not read from its second entry.
TEST(SettingsFile, RemovalTakesEveryEntryOfTheSetting) {
  SettingsFolder settings;
  LogCapture log;
  // RANGE appears three times, separated by other entries, one of them unknown to the program.
  writeSettings(settings.file(),
                {{"RANGE", "12"}, {"LOG", "false"}, {"RANGE", "30"}, {"UNKNOWN", "1"}, {"RANGE", "65"}});
  EXPECT_TRUE(gf_removeParameter(RANGE));
  // Every RANGE entry is gone and the others keep their order; a single removal line covers all
  // three.
  EXPECT_EQ(readEntries(settings.file()), (Entries{{"LOG", "false"}, {"UNKNOWN", "1"}}));
  EXPECT_EQ(countLines(log, "Parameter 'RANGE' removed"), 1u);
  EXPECT_FALSE(gf_removeParameter(RANGE));
}

TEST(SettingsFile, SavesFromManyThreadsAtOnceKeepEveryChange) {
  SettingsFolder settings;
  gf_loadParameters();
  // Eight int settings, one per thread, each changed over 20 rounds; after the joins, each entry
  // must hold its own thread's last value.
  IntParameter* const settingsChanged[] = {&MAIN_WINDOW_X,
                                           &MAIN_WINDOW_Y,
                                           &HOLDING_THRESHOLD_METERS,
                                           &MAX_HOLDING_MINUTES,
                                           &LAST_EPOCH_TIME,
                                           &CUSTOM_PARKING_PERCENTAGE,
                                           &MAX_FIT,
                                           &P3D_VERSION};
  constexpr int rounds = 20;
  std::vector<std::thread> threads;
  for (auto* parameter : settingsChanged)
    threads.emplace_back([parameter] {
      for (int round = 1; round <= rounds; ++round) {
        // clamp keeps min + round within the limits. The final check applies the same clamp, so a
        // setting with a range narrower than 20 still has a known last value.
        parameter->set(parameter->clamp(parameter->min + round));
        // All threads save at once. If one save rewrote the file from a copy read before another
        // thread's write, that other setting would show an earlier round below.
        gf_saveIntParameter(*parameter);
      }
    });
  for (auto& thread : threads) thread.join();

  for (auto* parameter : settingsChanged)
    EXPECT_EQ(entryValue(settings.file(), parameter->name), std::to_string(parameter->clamp(parameter->min + rounds)))
        << parameter->name;
  // The count stays at 54: the concurrent saves add no duplicate entries.
  EXPECT_EQ(readEntries(settings.file()).size(), 54u);
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(settings.folder()), fs::directory_iterator{}), 1);
}

TEST(SettingsFile, FolderWithNonAsciiName) {
  // A folder path whose first component is a UTF-8 name with a non-ASCII letter.
  SettingsFolder settings("J\xC3\xB6rg/Hivemoor");
  LogCapture log;
  gf_loadParameters();
  DESTINATION.set("EDDF");
  ASSERT_TRUE(gf_saveStringParameter(DESTINATION));
  DESTINATION.set("");
  gf_loadParameters();
  // DESTINATION was cleared in memory before this load, so finding "EDDF" shows that the save and
  // the load reached the same file.
  EXPECT_EQ(DESTINATION.get(), "EDDF");
  EXPECT_TRUE(log.contains("from '" + gf_pathText(settings.file()) + "'"));
  // The folder carries the name itself, not its bytes read in another code page.
  std::vector<std::string> names;
  // Lists the directory that settings.dir() gives; its only entry must read back through
  // gf_pathText as the same UTF-8 bytes.
  for (const auto& entry : fs::directory_iterator(settings.dir().path()))
    names.push_back(gf_pathText(entry.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{"J\xC3\xB6rg"});
  DESTINATION.set("");
}

TEST(SettingsFile, WhatACrashLeftBehindDoesNotDisturbTheNextStart) {
  SettingsFolder settings;
  LogCapture log;
  writeSettings(settings.file(), {{"PROGRAM_VERSION", "11.0.3"}, {"RANGE", "65"}});
  // A save cut short leaves only a part of its temporary file beside the old one.
  writeFile(settings.folder() / "parameters.xml.0.tmp",
            "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"RA");
  // A leftover named as the settings file plus ".0.tmp" must neither be read in place of the file
  // nor make the file count as missing.
  gf_loadParameters();
  EXPECT_EQ(RANGE.get(), 65);
  EXPECT_FALSE(log.contains("not found"));
  RANGE.set(80);
  EXPECT_TRUE(gf_saveIntParameter(RANGE));
  EXPECT_EQ(entryValue(settings.file(), "RANGE"), "80");
}

TEST(SettingsFile, ReadIntParameterForTheWindowPosition) {
  SettingsFolder settings;
  LogCapture log;
  // -40000 is below the window position's lower limit and is read as -30000.
  writeSettings(settings.file(), {{"MAIN_WINDOW_X", "-40000"}});
  pugi::xml_document document;
  ASSERT_TRUE(gf_loadSettingsDocument(document));
  EXPECT_TRUE(gf_readIntParameter(document, MAIN_WINDOW_X, false));
  EXPECT_EQ(MAIN_WINDOW_X.get(), -30000);
  MAIN_WINDOW_Y.set(77);
  // MAIN_WINDOW_Y has no entry, so the read returns false and sets the default 20 over the 77
  // held. Only this call, the one passing true, writes a log line.
  EXPECT_FALSE(gf_readIntParameter(document, MAIN_WINDOW_Y, true));
  EXPECT_EQ(MAIN_WINDOW_Y.get(), 20);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"MAIN_WINDOW_Y=20"});
  // A position that is no number puts the window where it starts by default, not at 0.
  writeSettings(settings.file(), {{"MAIN_WINDOW_X", " "}});
  ASSERT_TRUE(gf_loadSettingsDocument(document));
  EXPECT_TRUE(gf_readIntParameter(document, MAIN_WINDOW_X, false));
  // A blank position is bad and gives the default 400, yet the read still returns true because the
  // entry exists.
  EXPECT_EQ(MAIN_WINDOW_X.get(), 400);
  fs::remove(settings.file());
  // gf_loadSettingsDocument returns false once the file is gone.
  EXPECT_FALSE(gf_loadSettingsDocument(document));
}

// An entry that gives its name or its value twice (pugixml takes it) is read by the first
// of each, wherever it is read: the lookup of a setting, a walk over the entries, the
// version entry. A save of one setting changes no other, and the file keeps what was read.
TEST(SettingsFile, RepeatedAttributesAreReadAndSavedAlike) {
  CurrentSettingsFolder settings;
  LogCapture log;
  // PROGRAM_VERSION gives its value twice, RANGE gives its name twice, and the LOG entry gives
  // both twice.
  writeFile(settings.file(), "<parameters>"
                             "<parameter name=\"PROGRAM_VERSION\" value=\"11.0.3\" value=\"9.0.0\"/>"
                             "<parameter name=\"SCAN_LIVERIES\" value=\"false\"/>"
                             "<parameter name=\"RANGE\" name=\"MAX_LIVE_SEL\" value=\"10\"/>"
                             "<parameter value=\"false\" name=\"LOG\" value=\"true\" name=\"RANDOM\"/>"
                             "</parameters>");
  gf_loadParameters();
  // RANGE's entry is found by its first name and gives 10; MAX_LIVE_SEL, its second name, stays at
  // its default.
  EXPECT_EQ(RANGE.get(), 10);
  EXPECT_EQ(MAX_LIVE_SEL.get(), 500) << "not found by a second name";
  EXPECT_FALSE(LOG.get());
  EXPECT_TRUE(RANDOM.get()) << "not found by a second name";
  // Reading "9.0.0" would set off a version update, so the absence of that log shows the first
  // value, "11.0.3", was read.
  EXPECT_FALSE(log.contains("version update")) << "the version entry read by its first value";
  EXPECT_FALSE(SCAN_LIVERIES.get());
  EXPECT_TRUE(log.contains("Parameter 'RANGE' gives its name twice: \"RANGE\" is read, \"MAX_LIVE_SEL\" left out"));
  EXPECT_TRUE(log.contains("Parameter 'LOG' gives its value twice: \"false\" is read, \"true\" left out"));

  RANGE.set(20);
  // A single save of RANGE must rewrite its entry without changing what LOG, MAX_LIVE_SEL or
  // RANDOM read on the next load.
  ASSERT_TRUE(gf_saveIntParameter(RANGE));
  gf_loadParameters();
  EXPECT_EQ(RANGE.get(), 20);
  EXPECT_EQ(MAX_LIVE_SEL.get(), 500);
  EXPECT_FALSE(LOG.get());
  // A walk over the file finds what the settings hold, and no attribute twice.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"PROGRAM_VERSION", "11.0.3"},
                                                                                    {"RANGE", "20"},
                                                                                    {"MAX_LIVE_SEL", "500"},
                                                                                    {"LOG", "false"},
                                                                                    {"RANDOM", "true"}})
    EXPECT_EQ(entryValue(settings.file(), name), value) << name;
  const auto text = readFile(settings.file());
  // The second value, the second name and the repeated pair are all absent from the saved text.
  for (const char* gone : {"9.0.0", "name=\"MAX_LIVE_SEL\" value=\"10\"", "value=\"true\" name=\"RANDOM\""})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

// Content the program does not know, nested thousands deep, is kept, and a save writes it
// back about as long as it was read: indented, each save would have added megabytes of
// tabs, and a start would have taken minutes.
TEST(SettingsFile, DeeplyNestedUnknownContentIsKeptWithoutGrowing) {
  // 5000 levels of <a>, placed once inside <parameters> and once beside it.
  constexpr int depth = 5000;
  std::string nested;
  for (int i = 0; i < depth; ++i) nested += "<a>";
  nested += "deepest";
  for (int i = 0; i < depth; ++i) nested += "</a>";
  const std::string entries = "<parameter name=\"PROGRAM_VERSION\" value=\"11.0.3\"/>"
                              "<parameter name=\"RANGE\" value=\"65\"/>";
  // Inside the settings, and beside them.
  for (const auto& text :
       {"<parameters>" + entries + nested + "</parameters>", "<parameters>" + entries + "</parameters>" + nested}) {
    SettingsFolder settings;
    LogCapture log;
    writeFile(settings.file(), text);
    gf_loadParameters();
    EXPECT_EQ(RANGE.get(), 65);
    // Every setting the file lacked, a few KB, is added.
    const auto saved = readFile(settings.file()).size();
    // The load's write adds the missing defaults, which come to less than 4096 bytes; indenting
    // every nested level would add far more.
    EXPECT_LT(saved, text.size() + 4096);
    RANGE.set(80);
    ASSERT_TRUE(gf_saveIntParameter(RANGE));
    // A save of one setting may add less than 64 bytes, so the nested content is not re-indented
    // on each save.
    EXPECT_LT(readFile(settings.file()).size(), saved + 64);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(settings.file().c_str()));
    // The nested <a> is looked for inside <parameters> first and at the top level otherwise, which
    // covers both layouts.
    auto node = document.child("parameters").child("a");
    if (!node) node = document.child("a");
    int levels = 0;
    // Counts the steps down to the innermost <a>; 5000 levels give 4999 steps, hence levels + 1.
    for (; node.child("a"); node = node.child("a")) ++levels;
    EXPECT_EQ(levels + 1, depth);
    EXPECT_STREQ(node.child_value(), "deepest");
    EXPECT_EQ(entryValue(settings.file(), "RANGE"), "80");
  }
}

TEST(SettingsFile, AppendXmlParameter) {
  pugi::xml_document document;
  // A document node also takes an entry and returns true.
  EXPECT_TRUE(gf_appendXmlParameter(document, "a", "1"));
  auto element = document.append_child("parameters");
  // An empty value still gets a value attribute, and the name may contain a colon.
  EXPECT_TRUE(gf_appendXmlParameter(element, "LAST_EPOCH_TIME:", ""));
  // Neither a text node nor a null node can take an entry; both return false.
  EXPECT_FALSE(gf_appendXmlParameter(element.append_child(pugi::node_pcdata), "b", "2"));
  EXPECT_FALSE(gf_appendXmlParameter(pugi::xml_node(), "b", "2"));
  EXPECT_STREQ(element.child("parameter").attribute("name").value(), "LAST_EPOCH_TIME:");
  // value is the attribute that comes right after name.
  EXPECT_STREQ(element.child("parameter").attribute("name").next_attribute().name(), "value");
}
