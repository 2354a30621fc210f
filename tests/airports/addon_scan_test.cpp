/*
 * Tests the addon airport scan from the written scenery to its outputs. Each test writes airport
 * BGL files, points the afolder parameters at them and runs scan(). It then checks the generated
 * stand files and link files under airports/, the report lines, the log, the manifest
 * airports/addon_scan_files.txt and the SCAN_AIRPORTS flag. Several tests repeat a scan with one
 * and with four workers, or over several rounds, and require identical results. Others call
 * lf_processBGLfile, lf_processAirportRecord or lf_searchBGLfiles directly between
 * gf_beginAddonOutputs and gf_finishAddonOutputs, to force an order of records or an interruption.
 * Because a complete scan clears SCAN_AIRPORTS, tests that scan again set it back to true first.
 */
#include "addon_scan_fixture.h"
#include "airports_fixture.h"

#include "airports/addon_outputs.h"
#include "airports/bgl_scan_report.h"
#include "airports/bgl_search.h"
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/shell/main_window.h"
#include "core/utf16.h"

#include "installation.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <pugixml.hpp>
#include <utility>

using namespace addon_testing;
using airports_testing::withoutDate;
namespace fs = std::filesystem;

namespace {

// Maps each file name in the folder to its contents, or gives an empty map for a missing folder.
// The map is ordered by name, so two results compare equal whatever order the directory lists its
// entries in.
std::map<std::string, std::string> folderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[gf_pathText(entry.path().filename())] = testing_support::readFile(entry.path());
  return files;
}

// The log lines of the last scan, from its start banner to its end.
std::vector<std::string> lastScanLog(const std::vector<std::string>& lines) {
  // start is overwritten on each match, so the last banner wins; with no banner at all, the whole
  // log is returned.
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("airports scan") != std::string::npos && lines[i].find("starts") != std::string::npos) start = i;
  return {lines.begin() + static_cast<std::ptrdiff_t>(start), lines.end()};
}

} // namespace

// With AFG_AUTOMATIC set, the start banner expected below reads "automatic".
TEST_F(AddonScanTest, ScansTheStandInInstallationTheSameWithOneAndFourWorkers) {
  AFG_AUTOMATIC.set(true);
  // The checks below show what the installation holds: KLAX and EHAM as addon scenery, the stock
  // KLAX, a switched-off area with KSEA, and statics with KVNY.
  const auto airports = bglwriter::writeInstallationScenery({work / "sim", work / "config", standsFolder});
  // airports[0] is KLAX, and its BGL path must appear as the BGLpath header of the generated file.
  const auto klax = gf_pathText(airports[0].bglFile);

  // The one-worker scan gives the result that the later four-worker scan has to match.
  maxWorkers = 1;
  const auto first = scan();
  EXPECT_TRUE(first.complete);
  EXPECT_TRUE(first.generated);
  EXPECT_EQ(first.problems, 0);
  EXPECT_EQ(first.writeFailures, 0);

  const auto klaxFile = program("airports/my_thirdparty/KLAX.xml");
  const auto ehamFile = program("airports/my_thirdparty/EHAM.xml");
  // The real gates, not the four stands of the stock scenery's KLAX.
  EXPECT_EQ(headerValue(klaxFile, "num_parkpos"), "148");
  EXPECT_EQ(headerValue(klaxFile, "altitude"), "125");
  EXPECT_EQ(headerValue(klaxFile, "airport_name"), "Los Angeles Intl");
  EXPECT_EQ(headerValue(klaxFile, "publisher"), "unknown");
  EXPECT_EQ(headerValue(klaxFile, "BGLpath"), klax);
  EXPECT_EQ(headerValue(ehamFile, "num_parkpos"), "190");
  const auto names = standNames(klaxFile);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_TRUE(contains(names, "G7"));
  // The five cargo positions named car4 share C4 with the gate of that name.
  for (const auto* name : {"C4", "C4a", "C4b", "C4c", "C4d", "C4e"}) EXPECT_TRUE(contains(names, name)) << name;
  // Neither the switched-off area's KSEA nor the statics' KVNY.
  EXPECT_EQ(folderFiles(program("airports/my_thirdparty")).size(), 2u);
  EXPECT_TRUE(folderFiles(program("airports/my_ORBX")).empty());
  EXPECT_FALSE(fs::exists(program("TBLO")));
  // A complete scan clears the request, both in memory and in the stored setting.
  EXPECT_FALSE(SCAN_AIRPORTS.get());
  EXPECT_EQ(storedScanAirports(), "false");

  // The report is compared whole and in order: KLAX from the custom scenery folder comes before
  // EHAM from the package folder, each with its count against an archived count of 0.
  const std::vector<std::string> expectedReport{
      "Scanning for addon airports in " + gf_pathText(work / "sim" / "Custom Scenery" / "KLAX"),
      "===> KLAX has 148 parkpos while archived one has 0",
      "Generated KLAX.xml: 148 positions",
      "Scanning for addon airports in " + gf_pathText(fs::absolute(work / "sim" / "Ecosystem" / "EHAM Schiphol")),
      "===> EHAM has 190 parkpos while archived one has 0",
      "Generated EHAM.xml: 190 positions",
  };
  EXPECT_EQ(report(), expectedReport);
  // Only the last scan's lines are taken, so lines of earlier scans in the same log cannot satisfy
  // the checks.
  const auto firstLog = lastScanLog(log.lines());
  const std::vector<std::string> expectedLog{
      "++++++++++++++++++++++++ airports scan automatic  starts +++++++++++++++++++++++++++++",
      "      found:" + gf_pathText(work / "sim" / "Custom Scenery" / "KLAX"),
      "found path:" + gf_pathText(fs::absolute(work / "sim" / "Ecosystem" / "EHAM Schiphol")),
      "The scan will search 2 folders",
      gf_pathText(fs::path("output") / "info" / "AirportsScanLog.txt") + " written",
      "Airports scan successful",
      "-------------------------- airports scan ends    ----------------------------"};
  // Each expected log line may appear anywhere in that slice, in any order.
  for (const auto& line : expectedLog) EXPECT_TRUE(contains(firstLog, line)) << line;

  // The first scan's files and report are kept so the four-worker scan can be compared with them
  // byte for byte.
  const auto files = folderFiles(program("airports/my_thirdparty"));
  const auto firstReport = report();
  // The request is set again, since the first scan cleared it.
  SCAN_AIRPORTS.set(true);
  maxWorkers = 4;
  const auto second = scan();
  EXPECT_TRUE(second.complete);
  EXPECT_EQ(folderFiles(program("airports/my_thirdparty")), files);
  EXPECT_EQ(report(), firstReport);
  // Even the second scan's log must match line for line, so no logged line may depend on which
  // worker finishes first.
  EXPECT_EQ(lastScanLog(log.lines()), firstLog);
}

// Workers write their airports' stand files at the same time, each on its own: many airports
// of every size, with and without helipads, make the same files with four workers as with one.
TEST_F(AddonScanTest, ManyAirportsMakeTheSameFilesWithOneAndFourWorkers) {
  const auto scenery = work / "scenery";
  // Airport i gets 1 + (i * 37 % 250) stands and i % 5 helipads (the third argument, as EGLL's
  // report line in a later test shows). This spreads the counts between 1 and 250 and leaves some
  // airports with no helipad.
  constexpr int airports = 48;
  for (int i = 0; i < airports; ++i)
    writeBgl(scenery / fmt::format("A{:03}.bgl", i), airportFile(fmt::format("W{:03}", i), 1 + i * 37 % 250, i % 5));
  // The scenery folder is the only folder searched.
  afolder0.set(gf_pathText(scenery));
  // Each run starts from an empty output folder and no manifest, so nothing from the previous run
  // is found and kept as it is.
  const auto written = [&](std::int32_t workers) {
    // As the first scan finds it: none of the files there yet.
    fs::remove_all(program("airports/my_thirdparty"));
    fs::create_directories(program("airports/my_thirdparty"));
    fs::remove(program("airports/addon_scan_files.txt"));
    maxWorkers = workers;
    SCAN_AIRPORTS.set(true);
    EXPECT_TRUE(scan().complete);
    auto files = folderFiles(program("airports/my_thirdparty"));
    // The date is taken out of each file, since the two runs write at different times.
    for (auto& [name, text] : files) text = withoutDate(std::move(text));
    return files;
  };
  const auto one = written(1);
  ASSERT_EQ(one.size(), static_cast<std::size_t>(airports));
  // W004 has 1 + 148 = 149 stands and 4 helipads, 153 positions in all.
  EXPECT_EQ(standNames(program("airports/my_thirdparty/W004.xml")).size(), 4u + 149u);
  // Four workers must write the same 48 files with the same contents.
  EXPECT_EQ(written(4), one);
}

TEST_F(AddonScanTest, TheFileTheSimulatorShowsWinsForAnAirportInSeveralFiles) {
  // Low layer: a simaddon link for KBFI and a plain KLAX; high layer: twelve files with KLAX.
  const auto low = work / "ORBX low";
  writeBgl(low / "KLAX.bgl", airportFile("KLAX", 10));
  writeBgl(low / "KBFI.bgl", airportFile("KBFI", 3));
  const auto high = work / "high";
  // Files f00 to f11 hold KLAX with 20 + i stands and KBFI with 30 + i, so f11 holds KLAX with 31
  // and KBFI with 41.
  for (int i = 0; i < 12; ++i) {
    auto file = airportFile("KLAX", 20 + i);
    file.sections[0].records.push_back(
        std::get<bglwriter::Airport>(airportFile("KBFI", 30 + i).sections[0].records[0]));
    writeBgl(high / fmt::format("f{:02}.bgl", i), file);
  }
  // afolder1, listed after afolder0, is the higher layer.
  afolder0.set(gf_pathText(low));
  afolder1.set(gf_pathText(high));
  // Three full scans: a winner that depended on which worker finished first would show up in one
  // of the rounds.
  for (int round = 0; round < 3; ++round) {
    SCAN_AIRPORTS.set(true);
    const auto outcome = scan();
    ASSERT_TRUE(outcome.complete);
    // 31 stands, so within the high folder the last file, f11, wins.
    EXPECT_EQ(headerValue(program("airports/my_thirdparty/KLAX.xml"), "num_parkpos"), "31") << round;
    // What the low layer wrote must not hide the high layer's stand files.
    EXPECT_FALSE(fs::exists(program("airports/my_ORBX/KBFI.txt"))) << round;
    EXPECT_FALSE(fs::exists(program("airports/my_ORBX/KLAX.xml"))) << round;
    EXPECT_EQ(headerValue(program("airports/my_thirdparty/KBFI.xml"), "num_parkpos"), "41") << round;
    const auto lines = report();
    // 13 files: one in the low folder and twelve in the high one.
    EXPECT_TRUE(contains(lines, "===> KLAX is in 13 scenery files; its stand file comes from " +
                                    gf_pathText(high / "f11.bgl")));
    // The low layer's link is still reported, though its KBFI.txt must not remain.
    EXPECT_TRUE(contains(lines, "simaddon airport KBFI linked to archive/simaddon/KBFI.xml"));
  }
}

TEST_F(AddonScanTest, AFolderListedTwiceIsNoSecondSceneryFile) {
  writeBgl(work / "scenery" / "EDDF.bgl", airportFile("EDDF", 4));
  writeBgl(work / "scenery" / "sub" / "EDDM.bgl", airportFile("EDDM", 3));
  writeBgl(work / "other" / "EDDM.bgl", airportFile("EDDM", 5));
  // scenery is listed twice and its subfolder sub once more, as afolder3, so EDDF and the sub
  // folder's EDDM are reached more than once.
  afolder0.set(gf_pathText(work / "scenery"));
  afolder1.set(gf_pathText(work / "other"));
  afolder2.set(gf_pathText(work / "scenery"));
  afolder3.set(gf_pathText(work / "scenery" / "sub"));
  ASSERT_TRUE(scan().complete);
  const auto lines = report();
  // EDDF is found only through the repeated listings, so it must not be reported as being in
  // several files.
  for (const auto& line : lines) EXPECT_EQ(line.find("EDDF is in"), std::string::npos) << line;
  // EDDM is in two files; the folder listed last holds the one the simulator shows.
  EXPECT_TRUE(contains(lines, "===> EDDM is in 2 scenery files; its stand file comes from " +
                                  gf_pathText(work / "scenery" / "sub" / "EDDM.bgl")));
  // Three stands: the copy in scenery/sub wins over the five of the other folder.
  EXPECT_EQ(headerValue(program("airports/my_thirdparty/EDDM.xml"), "num_parkpos"), "3");
}

TEST_F(AddonScanTest, StaticsAndHeliportsCountOnlyBelowTheSearchedFolder) {
  // The searched folder's own name contains _heliports, yet its EDDF is generated: only the
  // statics and heliports folders below it are skipped.
  const auto folder = work / "my statics" / "_heliports pack";
  writeBgl(folder / "EDDF.bgl", airportFile("EDDF", 4));
  writeBgl(folder / "statics" / "EDDM.bgl", airportFile("EDDM", 3));
  writeBgl(folder / "area" / "x_heliports" / "EDDK.bgl", airportFile("EDDK", 2));
  afolder0.set(gf_pathText(folder));
  ASSERT_TRUE(scan().complete);
  EXPECT_EQ(headerValue(program("airports/my_thirdparty/EDDF.xml"), "num_parkpos"), "4");
  EXPECT_FALSE(fs::exists(program("airports/my_thirdparty/EDDM.xml")));
  EXPECT_FALSE(fs::exists(program("airports/my_thirdparty/EDDK.xml")));
}

TEST_F(AddonScanTest, AScanReportThatCannotBeWrittenKeepsTheScanRequested) {
  writeBgl(work / "scenery" / "EDDF.bgl", airportFile("EDDF", 4));
  afolder0.set(gf_pathText(work / "scenery"));
  // A folder that is not empty in the report's place: neither removed nor replaced.
  fs::create_directories(program("output/info/AirportsScanLog.txt/held"));
  const auto outcome = scan();
  EXPECT_TRUE(outcome.complete);
  // Only the report failed to be written, so writeFailures is 1, and the failure keeps the scan
  // requested.
  EXPECT_EQ(outcome.writeFailures, 1);
  EXPECT_TRUE(SCAN_AIRPORTS.get());
  const auto reportFile = gf_pathText(fs::path("output") / "info" / "AirportsScanLog.txt");
  EXPECT_TRUE(log.contains("===> Could not write " + reportFile));
  EXPECT_FALSE(log.contains(reportFile + " written"));
  // The airport's stand file is written all the same.
  EXPECT_EQ(headerValue(program("airports/my_thirdparty/EDDF.xml"), "num_parkpos"), "4");
}

TEST_F(AddonScanTest, LinksGeneratedFilesAndOfflineLearningByPublisher) {
  const auto orbx = work / "Orbx" / "scenery";
  writeBgl(orbx / "EHAM.bgl", airportFile("EHAM", 5));    // listed as simaddon: link only
  writeBgl(orbx / "EGLL.bgl", airportFile("EGLL", 2, 1)); // not listed: generated in my_ORBX
  const auto pub = work / "Some Publisher" / "scenery";
  writeBgl(pub / "KSEA.bgl", airportFile("KSEA", 41)); // archived with 40: link and generated
  writeBgl(pub / "KPDX.bgl", airportFile("KPDX", 40)); // archived with 40: link only
  writeBgl(pub / "KBOI.bgl", airportFile("KBOI", 1));  // listed without a count
  writeBgl(pub / "KGEG.bgl", airportFile("KGEG", 2));  // not listed
  afolder0.set(gf_pathText(work / "Orbx"));
  afolder1.set(gf_pathText(work / "Some Publisher"));
  // In this test, suitable lists the airports that qualify for offline learning; EGLL and KSEA end
  // up in TBLO below.
  suitable = {"EGLL", "KSEA"};
  const auto outcome = scan();
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.writeFailures, 0);

  // A simaddon airport gets only a one-line link to its archived file, and no generated stands.
  EXPECT_EQ(fileLines(program("airports/my_ORBX/EHAM.txt")), (std::vector<std::string>{"archive/simaddon/EHAM.xml"}));
  EXPECT_FALSE(fs::exists(program("airports/my_ORBX/EHAM.xml")));
  // EGLL's two stands and its helipad, in name order.
  EXPECT_EQ(standNames(program("airports/my_ORBX/EGLL.xml")), (std::vector<std::string>{"g1", "g2", "helipad1"}));
  // The space in the publisher's folder name appears as %20 in the link.
  EXPECT_EQ(fileLines(program("airports/my_thirdparty/KSEA.txt")),
            (std::vector<std::string>{"archive/thirdparty/Some%20Publisher/KSEA.xml"}));
  // KPDX matches its archived count of 40, so it gets a link but no generated file. KBOI's listing
  // has no valid count, so it gets both a link and a generated file.
  EXPECT_TRUE(fs::exists(program("airports/my_thirdparty/KPDX.txt")));
  EXPECT_FALSE(fs::exists(program("airports/my_thirdparty/KPDX.xml")));
  EXPECT_TRUE(fs::exists(program("airports/my_thirdparty/KBOI.txt")));
  EXPECT_TRUE(fs::exists(program("airports/my_thirdparty/KBOI.xml")));
  EXPECT_TRUE(fs::exists(program("airports/my_thirdparty/KGEG.xml")));
  // Offline learning: both qualifying files go to TBLO; KSEA's generated file leaves, its link stays.
  EXPECT_TRUE(fs::exists(program("TBLO/EGLL.xml")));
  EXPECT_TRUE(fs::exists(program("TBLO/KSEA.xml")));
  EXPECT_FALSE(fs::exists(program("airports/my_thirdparty/KSEA.xml")));
  EXPECT_TRUE(fs::exists(program("airports/my_ORBX/EGLL.xml")));
  // Two airports qualified for offline learning: EGLL and KSEA.
  EXPECT_EQ(mainWindow.snapshot().offlineLearningCount, 2);
  EXPECT_TRUE(mainWindow.snapshot().airportScanOk);

  const auto lines = report();
  for (const auto* line : {"simaddon airport EHAM linked to archive/simaddon/EHAM.xml",
                           "EGLL does not exist as simaddon", "Generated EGLL.xml: 3 positions, of which 1 helipad",
                           "thirdparty airport KSEA linked to archive/thirdparty/Some%20Publisher/KSEA.xml",
                           "===> KSEA has 41 parkpos while archived one has 40", "Generated KSEA.xml: 41 positions",
                           "thirdparty Some Publisher KGEG does not exist", "Generated KGEG.xml: 2 positions"})
    EXPECT_TRUE(contains(lines, line)) << line;
  // No "Generated" line for KPDX, since its file was not generated.
  EXPECT_FALSE(contains(lines, "Generated KPDX.xml: 40 positions"));
  EXPECT_TRUE(log.contains("===> Some Publisher KBOI KBOI invalid number"));
  EXPECT_TRUE(log.contains("EGLL copied to " + gf_pathText(fs::path("TBLO") / "EGLL.xml")));
  // The manifest lists what the scan leaves, not KSEA.xml that went to TBLO.
  std::vector<std::string> manifest;
  // Each manifest line starts with a path relative to the program folder, ended by a tab.
  for (const auto& line : fileLines(program("airports/addon_scan_files.txt")))
    manifest.push_back(line.substr(0, line.find('\t')));
  EXPECT_TRUE(contains(manifest, "airports/my_thirdparty/KSEA.txt"));
  EXPECT_FALSE(contains(manifest, "airports/my_thirdparty/KSEA.xml"));
}

TEST_F(AddonScanTest, UsersOwnStandFilesStayAndAStoppedScanLosesNothing) {
  const auto scenery = work / "scenery";
  writeBgl(scenery / "EDDF.bgl", airportFile("EDDF", 4));
  writeBgl(scenery / "EDDM.bgl", airportFile("EDDM", 3));
  // Stand files that exist before the first scan are the user's. EDDF's is kept although the
  // scenery has EDDF, and LOWW's although it does not.
  testing_support::writeFile(program("airports/my_thirdparty/EDDF.xml"), "my own EDDF");
  testing_support::writeFile(program("airports/my_thirdparty/LOWW.xml"), "my own LOWW");
  afolder0.set(gf_pathText(scenery));
  ASSERT_TRUE(scan().complete);
  EXPECT_EQ(testing_support::readFile(program("airports/my_thirdparty/EDDF.xml")), "my own EDDF");
  EXPECT_EQ(headerValue(program("airports/my_thirdparty/EDDM.xml"), "num_parkpos"), "3");
  EXPECT_TRUE(contains(report(), "===> " + gf_pathText(fs::path("airports") / "my_thirdparty" / "EDDF.xml") +
                                     " is a stand file of your own: the scan leaves it as it is"));

  // The scenery changes: the scan's own EDDM file goes, the user's files stay.
  fs::remove(scenery / "EDDM.bgl");
  writeBgl(scenery / "LSZH.bgl", airportFile("LSZH", 2));
  SCAN_AIRPORTS.set(true);
  ASSERT_TRUE(scan().complete);
  // EDDM.xml, written by the previous scan, is removed now that its BGL is gone.
  EXPECT_FALSE(fs::exists(program("airports/my_thirdparty/EDDM.xml")));
  EXPECT_TRUE(fs::exists(program("airports/my_thirdparty/LSZH.xml")));
  EXPECT_EQ(testing_support::readFile(program("airports/my_thirdparty/LOWW.xml")), "my own LOWW");
  EXPECT_EQ(testing_support::readFile(program("airports/my_thirdparty/EDDF.xml")), "my own EDDF");

  // A stop: nothing of the last scan is removed and the next start scans again.
  fs::remove(scenery / "LSZH.bgl");
  SCAN_AIRPORTS.set(true);
  // The stop is requested before the scan starts, so the scan returns incomplete.
  gf_requestStop(ExitReason::NewSettings, 0);
  const auto stopped = scan();
  EXPECT_FALSE(stopped.complete);
  EXPECT_FALSE(mainWindow.snapshot().airportScanOk);
  // LSZH.xml outlives its BGL, because the stopped scan removes nothing.
  EXPECT_TRUE(fs::exists(program("airports/my_thirdparty/LSZH.xml")));
  EXPECT_TRUE(SCAN_AIRPORTS.get());
  EXPECT_TRUE(log.contains("The airports scan was stopped: it runs again at the next start"));
  EXPECT_FALSE(log.contains("Warning: Scan has not found any add-on airports"));
  // Once the run flags are reset, the next scan completes, removes LSZH.xml and clears the
  // request.
  gf_resetRunFlags();
  ASSERT_TRUE(scan().complete);
  EXPECT_FALSE(fs::exists(program("airports/my_thirdparty/LSZH.xml")));
  EXPECT_FALSE(SCAN_AIRPORTS.get());
}

TEST_F(AddonScanTest, AStopEndsTheWritingOfAFilesAirports) {
  // One file of three airports, each a stand file to write.
  auto file = airportFile("EDDF", 4);
  for (const auto* code : {"EDDM", "EDDH"})
    file.sections[0].records.push_back(airportFile(code, 3).sections[0].records[0]);
  const auto path = work / "scenery" / "three.bgl";
  writeBgl(path, file);
  const auto written = [&] {
    std::vector<std::string> codes;
    for (const auto* code : {"EDDF", "EDDM", "EDDH"})
      if (fs::exists(program(fmt::format("airports/my_thirdparty/{}.xml", code)))) codes.emplace_back(code);
    return codes;
  };

  // The file is read whole before a stop is looked at; its airports are then written one by one.
  gf_beginAddonOutputs(setup.publisherOf);
  // The stop is requested after the outputs are begun and before the file is read.
  gf_requestStop(ExitReason::NewSettings, 0);
  const auto stopped = lf_processBGLfile(path, 0, 0);
  gf_finishAddonOutputs(false);
  EXPECT_TRUE(stopped.stopped);
  // The file was read and the stop reported, yet none of its three airports was written.
  EXPECT_TRUE(written().empty());

  gf_resetRunFlags();
  gf_beginAddonOutputs(setup.publisherOf);
  // With the flags reset, the same file writes all three of its airports.
  const auto whole = lf_processBGLfile(path, 0, 0);
  gf_finishAddonOutputs(true);
  EXPECT_FALSE(whole.stopped);
  EXPECT_EQ(written(), (std::vector<std::string>{"EDDF", "EDDM", "EDDH"}));
}

TEST_F(AddonScanTest, LinesThatEachAirportRecordRepeatsAreCountedPerFile) {
  // Airport records without stands in a simaddon folder: each says its publisher and that
  // no archived file is known, and a file may hold millions of them.
  const auto file = [](int airports) {
    bglwriter::File many;
    auto& section = many.sections.emplace_back();
    for (int i = 0; i < airports; ++i) {
      bglwriter::Airport airport;
      airport.ident = fmt::format("Z{:03}", i);
      section.records.push_back(airport);
    }
    return many;
  };
  // a.bgl holds 25 airport records and b.bgl holds 3. The per-file limit of 20 lines of one kind
  // cuts a.bgl's lines after Z019.
  writeBgl(work / "ORBX" / "a.bgl", file(25));
  writeBgl(work / "ORBX" / "b.bgl", file(3));
  afolder0.set(gf_pathText(work / "ORBX"));
  ASSERT_TRUE(scan().complete);
  const auto lines = report();
  const auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
  // 20 lines come from a.bgl and all 3 from b.bgl.
  EXPECT_EQ(count("from filename => publisher simaddon"), 20 + 3);
  // Z000 is in both files, so its line appears once per file.
  EXPECT_EQ(count("Z000 does not exist as simaddon"), 2);
  EXPECT_EQ(count("Z019 does not exist as simaddon"), 1);
  // Z020 to Z024 fall past the limit in a.bgl.
  EXPECT_EQ(count("Z020 does not exist as simaddon"), 0);
  const auto a = gf_pathText(work / "ORBX" / "a.bgl");
  // The 5 left-out lines of each kind are summed up in one line that quotes the first line of the
  // kind and names the file. Lines that differ only in the airport count as one kind.
  EXPECT_EQ(count(fmt::format("5 more lines like \"from filename => publisher simaddon\" left out for {}", a)), 1);
  EXPECT_EQ(count(fmt::format("5 more lines like \"Z000 does not exist as simaddon\" left out for {}", a)), 1);
  // Only the two summaries for a.bgl appear; b.bgl stays under the limit.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find(" more line") != std::string::npos; }),
            2);
}

TEST_F(AddonScanTest, EachScanTellsItsOwnSuccess) {
  writeBgl(work / "one" / "EDDF.bgl", airportFile("EDDF", 4));
  fs::create_directories(work / "none");
  afolder0.set(gf_pathText(work / "one"));
  // The first scan finds EDDF and generates its file.
  EXPECT_TRUE(scan().generated);
  EXPECT_TRUE(contains(lastScanLog(log.lines()), "Airports scan successful"));
  afolder0.set(gf_pathText(work / "none"));
  SCAN_AIRPORTS.set(true);
  // The second scan searches an empty folder, so nothing is generated, and its own log slice must
  // not carry the first scan's success line.
  EXPECT_FALSE(scan().generated);
  const auto second = lastScanLog(log.lines());
  EXPECT_FALSE(contains(second, "Airports scan successful"));
  EXPECT_TRUE(contains(second, "Warning: Scan has not found any add-on airports"));
  EXPECT_TRUE(contains(second, "The scan will search 1 folder"));
}

TEST_F(AddonScanTest, DamagedFilesFailedWritesAndFoldersThatCannotBeSearched) {
  const auto scenery = work / "scenery";
  auto damaged = airportFile("EDDF", 4);
  // The record states a size of 100000 bytes, and the scan skips it as damaged.
  std::get<bglwriter::Airport>(damaged.sections[0].records[0]).sizeOverride = 100000;
  writeBgl(scenery / "a_damaged.bgl", damaged);
  writeBgl(scenery / "b_good.bgl", airportFile("EDDM", 2));
  testing_support::writeFile(scenery / "c_short.bgl", "BGL");
  testing_support::writeFile(work / "a file", "not a folder");
  afolder0.set(gf_pathText(scenery));
  // afolder1 does not exist and afolder2 is a plain file; both are logged and skipped.
  afolder1.set(gf_pathText(work / "missing"));
  afolder2.set(gf_pathText(work / "a file"));
  const auto outcome = scan();
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.problems, 1);
  EXPECT_TRUE(fs::exists(program("airports/my_thirdparty/EDDM.xml")));
  EXPECT_TRUE(contains(report(), "===> Damaged airport record at 92 (size 100000) skipped in " +
                                     gf_pathText(scenery / "a_damaged.bgl")));
  EXPECT_TRUE(log.contains(gf_pathText(work / "missing") + " does not exist, skipped!"));
  EXPECT_TRUE(log.contains(gf_pathText(work / "a file") + " is not a folder name, skipped!"));
  // A scan with a problem is not shown as OK.
  EXPECT_FALSE(mainWindow.snapshot().airportScanOk);
  // A damaged file would be as damaged at the next start: it does not keep the scan on.
  EXPECT_FALSE(SCAN_AIRPORTS.get());

  // A link that cannot be written keeps the scan on; an error in a worker costs its file only.
  writeBgl(work / "ORBX" / "EHAM.bgl", airportFile("EHAM", 2));
  writeBgl(work / "ORBX" / "EGLL.bgl", airportFile("EGLL", 2));
  fs::remove_all(program("airports/my_ORBX"));
  // A plain file stands where the my_ORBX folder would be, so writing EHAM's link there fails.
  testing_support::writeFile(program("airports/my_ORBX"), "no folder");
  afolder0.set(gf_pathText(work / "ORBX"));
  // The other afolder parameters are cleared, so only the folder in afolder0 is searched.
  afolder1.set("");
  afolder2.set("");
  SCAN_AIRPORTS.set(true);
  maxWorkers = 1; // EGLL's failed worker is collected when EHAM's has started
  const auto failing = scan();
  EXPECT_GT(failing.writeFailures, 0);
  EXPECT_TRUE(SCAN_AIRPORTS.get());
  EXPECT_TRUE(log.contains("===> Exception in lf_processBGLfile: " + gf_pathText(work / "ORBX" / "EGLL.bgl")));
  {
    const auto lines = report();
    // The abort line is followed by detail lines; the test reads the second and third after it,
    // and the assertion makes sure they exist.
    const auto inner = std::find(lines.begin(), lines.end(), "===>  airports search aborted, futs inner, ");
    ASSERT_LE(inner + 4, lines.end());
    EXPECT_EQ(inner[2], "2");
    EXPECT_EQ(inner[3], gf_pathText(work / "ORBX" / "EGLL.bgl"));
  }
  // Collected at the end of the folder's search, the line names the folder.
  maxWorkers = 4;
  // With four workers, EGLL's failure is collected only at the end of the folder's search.
  SCAN_AIRPORTS.set(true);
  scan();
  const auto atEnd = report();
  EXPECT_TRUE(std::any_of(atEnd.begin(), atEnd.end(), [&](const std::string& line) {
    return line.starts_with("===>  airports search in " + gf_pathText(work / "ORBX") + " aborted, futs outer error: ");
  }));
  EXPECT_TRUE(contains(report(), "===> Writing " + gf_pathText(fs::path("airports") / "my_ORBX" / "EHAM.txt") +
                                     " did not succeed"));

  // A folder the iterator cannot open.
  gf_takeScanReport();
  // The report is emptied first, so the two lines read below belong to this search alone. A plain
  // file passed as the folder makes the directory iterator fail, so no file is counted.
  const auto search = lf_searchBGLfiles(work / "a file", 0, setup.stockFolder);
  EXPECT_EQ(search.files, 0);
  const auto lines = gf_takeScanReport();
  ASSERT_EQ(lines.size(), 2u);
  // rfind at position 0 checks that the line starts with the given text.
  EXPECT_EQ(lines[1].rfind("===>  airports search in folder " + gf_pathText(work / "a file") +
                               " aborted because of iterator problem: ",
                           0),
            0u);
}

TEST_F(AddonScanTest, ManualModeNeedsFoldersOutsideTheStockScenery) {
  try {
    // No afolder parameter is set, which gives user error 49.
    scan();
    FAIL() << "no error without folders";
  } catch (const hvm::UserErrorException& e) {
    EXPECT_STREQ(e.what(), "49: Set afolder parameter(-s) to your add-on airports first, see Manual 6.1");
  }
  fs::create_directories(work / "addon");
  afolder0.set(gf_pathText(work / "addon"));
  // A folder in the installation's stock scenery is refused with user error 42, which names the
  // parameter.
  afolder3.set(gf_pathText(work / "sim" / "SCENERY" / "World"));
  try {
    scan();
    FAIL() << "no error for a stock folder";
  } catch (const hvm::UserErrorException& e) {
    EXPECT_STREQ(e.what(), "42: parameter afolder3 points to stock airports instead of add-on airports!");
  }
  // A refused scan stays requested, and the TBLO folder exists all the same.
  EXPECT_TRUE(SCAN_AIRPORTS.get());
  EXPECT_TRUE(fs::exists(program("TBLO")));
}

TEST_F(AddonScanTest, ALowerSceneryFileNeverReplacesAHigherOne) {
  // Builds a KLAX with the given number of stands, named g1 onward.
  const auto airportWith = [](int stands) {
    BglAirport airport;
    airport.code = "KLAX";
    for (int i = 1; i <= stands; ++i) {
      BglStand stand;
      stand.name = fmt::format("g{}", i);
      stand.lat = 33.9 + 0.001 * i;
      stand.lon = -118.4;
      stand.radius = 20 / 1852.0;
      airport.stands.push_back(stand);
    }
    return airport;
  };
  gf_beginAddonOutputs(testPublisher);
  // The higher file's worker happens to finish first.
  EXPECT_TRUE(lf_processAirportRecord(airportWith(5), "/x/high/KLAX.bgl", {1, 0, 0}));
  EXPECT_TRUE(lf_processAirportRecord(airportWith(2), "/x/ORBX/KLAX.bgl", {0, 7, 0}));
  EXPECT_TRUE(lf_processAirportRecord(airportWith(3), "/x/high/KLAX.bgl", {1, 0, 1})); // later in the same file
  // A record with no stands neither replaces the file nor counts in the duplicate line below.
  EXPECT_TRUE(lf_processAirportRecord(airportWith(0), "/x/top/KLAX.bgl", {2, 0, 0}));  // no stands: no contender
  // 3 stands: the later record of the high file.
  EXPECT_EQ(headerValue(program("airports/my_thirdparty/KLAX.xml"), "num_parkpos"), "3");
  EXPECT_FALSE(fs::exists(program("airports/my_ORBX/KLAX.xml")));
  // Two files are counted, the high one and the lower {0,7,0} one; the empty top record is not.
  EXPECT_EQ(gf_duplicateAirportLines(),
            (std::vector<std::string>{"===> KLAX is in 2 scenery files; its stand file comes from /x/high/KLAX.bgl"}));
  EXPECT_TRUE(gf_finishAddonOutputs(true));
  const auto manifest = fileLines(program("airports/addon_scan_files.txt"));
  // Only the one stand file ends up in the manifest.
  ASSERT_EQ(manifest.size(), 1u);
  EXPECT_EQ(manifest[0].substr(0, manifest[0].find('\t')), "airports/my_thirdparty/KLAX.xml");
}

// Stands in the order of their names' bytes, equal names as they came, however long the names.
TEST_F(AddonScanTest, AGeneratedFileHoldsItsStandsInNameOrder) {
  // The names include an empty one, an uppercase one, a two-byte UTF-8 letter, duplicates, and
  // long names that differ only near their ends.
  const std::vector<std::string> names = {"g10",
                                          "g2",
                                          "helipad1",
                                          "g1",
                                          "swp123456789",
                                          "swp12345678",
                                          "g1",
                                          "A1",
                                          "swp12345678",
                                          "\xc3\x9c"
                                          "1",
                                          "swp12345677x",
                                          "swp12345678a",
                                          "p1",
                                          "swp123456789",
                                          ""};
  BglAirport airport;
  airport.code = "KSRT";
  for (std::size_t i = 0; i < names.size(); ++i) {
    BglStand stand;
    stand.name = names[i];
    stand.lat = 10.0 + static_cast<double>(i); // tells equal names apart
    stand.lon = 20.0;
    stand.radius = 20 / 1852.0;
    airport.stands.push_back(stand);
  }
  // std::string's < compares bytes as unsigned, so bytes above 0x7F sort after ASCII. stable_sort
  // keeps equal names in their input order.
  auto expected = airport.stands;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const BglStand& a, const BglStand& b) { return a.name < b.name; });
  gf_beginAddonOutputs(testPublisher);
  ASSERT_TRUE(lf_processAirportRecord(airport, "/x/KSRT.bgl", {0, 0, 0}));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_file(program("airports/my_thirdparty/KSRT.xml").c_str()));
  std::vector<std::pair<std::string, std::string>> written;
  // Each parkpos is read back with its id and its latitude; the latitude tells which of two equal
  // names came first.
  for (const auto parkpos : document.child("parkpositions").children("parkpos"))
    written.emplace_back(parkpos.attribute("id").value(), parkpos.attribute("latitude").value());
  std::vector<std::pair<std::string, std::string>> wanted;
  // Latitudes are compared as written, with six decimals.
  for (const auto& stand : expected) wanted.emplace_back(stand.name, fmt::format("{:.6f}", stand.lat));
  EXPECT_EQ(written, wanted);
  EXPECT_TRUE(gf_finishAddonOutputs(true));
}

TEST_F(AddonScanTest, FilesOfAScanTheProgramNeverFinishedAreStillTheScans) {
  const auto scenery = work / "scenery";
  writeBgl(scenery / "EDDF.bgl", airportFile("EDDF", 4));
  afolder0.set(gf_pathText(scenery));
  ASSERT_TRUE(scan().complete);
  const auto eddf = program("airports/my_thirdparty/EDDF.xml");
  const auto eddm = program("airports/my_thirdparty/EDDM.xml");

  // The program ends in the middle of a scan: EDDM.xml is written, the scan's end never comes.
  BglAirport airport;
  airport.code = "EDDM";
  BglStand stand;
  stand.name = "g1";
  stand.lat = 48.35;
  stand.lon = 11.78;
  stand.radius = 20 / 1852.0;
  airport.stands.push_back(stand);
  // The outputs are begun but never finished, as when the program ends during a scan.
  gf_beginAddonOutputs(testPublisher);
  // The record writes EDDM.xml at once, before any finish.
  ASSERT_TRUE(lf_processAirportRecord(airport, gf_pathText(scenery / "EDDM.bgl"), {0, 0, 0}));
  ASSERT_TRUE(fs::exists(eddm));

  // The next scan does not find EDDM: the file is the scan's to remove, not a stand file of the user's.
  SCAN_AIRPORTS.set(true);
  ASSERT_TRUE(scan().complete);
  // The next scan removes EDDM.xml as its own file, though the scan that wrote it never finished.
  EXPECT_FALSE(fs::exists(eddm));
  EXPECT_TRUE(fs::exists(eddf));
  const auto manifest = fileLines(program("airports/addon_scan_files.txt"));
  ASSERT_EQ(manifest.size(), 1u);
  // The manifest then holds EDDF's file only.
  EXPECT_EQ(manifest[0].substr(0, manifest[0].find('\t')), "airports/my_thirdparty/EDDF.xml");
}

TEST_F(AddonScanTest, AnAirportMadeFromTheSameAsBeforeIsNotWrittenAgain) {
  const auto scenery = work / "scenery";
  writeBgl(scenery / "EDDF.bgl", airportFile("EDDF", 4));
  writeBgl(scenery / "EDDM.bgl", airportFile("EDDM", 3));
  writeBgl(scenery / "EDDH.bgl", airportFile("EDDH", 2));
  afolder0.set(gf_pathText(scenery));
  ASSERT_TRUE(scan().complete);
  const auto eddf = program("airports/my_thirdparty/EDDF.xml");
  const auto eddm = program("airports/my_thirdparty/EDDM.xml");
  const auto eddh = program("airports/my_thirdparty/EDDH.xml");
  // EDDF's file time and text are kept to show that the second scan leaves the file untouched.
  const auto eddfTime = fs::last_write_time(eddf);
  const auto eddfText = testing_support::readFile(eddf);

  writeBgl(scenery / "EDDM.bgl", airportFile("EDDM", 5)); // the scenery changed
  testing_support::writeFile(eddh, "edited");             // the scan's own file was changed by hand
  SCAN_AIRPORTS.set(true);
  ASSERT_TRUE(scan().complete);
  // EDDF is made from the same BGL as before, so its file keeps its time.
  EXPECT_EQ(fs::last_write_time(eddf), eddfTime);
  EXPECT_EQ(testing_support::readFile(eddf), eddfText);
  EXPECT_EQ(headerValue(eddm, "num_parkpos"), "5");
  // The hand-edited EDDH file is written again with its 2 stands.
  EXPECT_EQ(headerValue(eddh, "num_parkpos"), "2");
  EXPECT_TRUE(contains(report(), "Generated EDDF.xml: 4 positions")); // the report tells the same either way
}

TEST_F(AddonScanTest, TheManifestCannotMakeTheScanRemoveOtherFiles) {
  testing_support::writeFile(work / "victim.xml", "keep");
  testing_support::writeFile(program("airports/my_thirdparty/LOWW.txt.bak"), "keep");
  testing_support::writeFile(program("airports/my_thirdparty/EDDF.xml"), "scan's own, from the last scan");
  // Two entries lead out of the program folder through .., one names a .txt.bak file, and one
  // names the previous scan's stand file.
  testing_support::writeFile(program("airports/addon_scan_files.txt"), "../victim.xml\n"
                                                                       "airports/my_thirdparty/../../../victim.xml\n"
                                                                       "airports/my_thirdparty/LOWW.txt.bak\n"
                                                                       "airports/my_thirdparty/EDDF.xml\n");
  fs::create_directories(work / "none");
  afolder0.set(gf_pathText(work / "none"));
  // The empty folder yields no airports, so every file listed in the manifest is up for removal.
  ASSERT_TRUE(scan().complete);
  // Only EDDF.xml goes; the files outside the folder and the .txt.bak file stay.
  EXPECT_TRUE(fs::exists(work / "victim.xml"));
  EXPECT_TRUE(fs::exists(program("airports/my_thirdparty/LOWW.txt.bak")));
  EXPECT_FALSE(fs::exists(program("airports/my_thirdparty/EDDF.xml")));
}

TEST_F(AddonScanTest, AccentedSceneryFoldersInAnsiUtf8AndUtf16Lists) {
  if (gf_ansiCodePage() != 1252) GTEST_SKIP() << "the ANSI lists are Windows-1252 text";
  AFG_AUTOMATIC.set(true);
  const auto root = gf_pathText(work.path());
  // The work folder's path must be ASCII, so only the accented folder names exercise the
  // encodings.
  ASSERT_TRUE(std::all_of(root.begin(), root.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // On disk, named in UTF-8: an area of the installation, an area elsewhere and a package's scenery.
  writeBgl(work.path() / "sim" / "Addon Scenery" / gf_pathFromText("P\xC3\xA8lerin") / "LFPE.bgl",
           airportFile("LFPE", 3));
  writeBgl(work.path() / gf_pathFromText("Caf\xC3\xA9 \xC3\x89t\xC3\xA9") / "LFCE.bgl", airportFile("LFCE", 4));
  writeBgl(work.path() / gf_pathFromText("P\xC3\xA8lerin Pack") / "scenery" / "LFPK.bgl", airportFile("LFPK", 5));
  // scenery.cfg names two areas, one relative to the installation and one absolute;
  // scenery_add-ons.xml names a package's scenery folder.
  const std::string sceneryCfg = "[General]\r\nTitle=Prepar3D Scenery\r\n"
                                 "[Area.100]\r\nTitle=P\xC3\xA8lerin\r\nLocal=Addon Scenery\\P\xC3\xA8lerin\r\n"
                                 "Layer=100\r\nActive=TRUE\r\n"
                                 "[Area.101]\r\nTitle=Caf\xC3\xA9\r\nLocal=" +
                                 root + "\\Caf\xC3\xA9 \xC3\x89t\xC3\xA9\r\nLayer=101\r\nActive=TRUE\r\n";
  const std::string addOnsXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SimBase.Document>\r\n"
                                "<AddOn.Component><Path>" +
                                root + "\\P\xC3\xA8lerin Pack\\scenery</Path></AddOn.Component>\r\n";
  // In a file whose mark says UTF-8, a Latin-1 byte names no folder.
  const std::string brokenArea = "[Area.102]\r\nLocal=" + root + "\\Caf\xE9 Broken\r\nLayer=102\r\nActive=TRUE\r\n";
  const std::string brokenPath = "<AddOn.Component><Path>" + root + "\\Caf\xE9 Broken</Path></AddOn.Component>\r\n";
  const std::string end = "</SimBase.Document>\r\n";
  fs::create_directories(work / "config");

  struct Round {
    const char* name;
    std::string cfg;
    std::string xml;
    bool broken = false;
  };
  // The same lists in Windows-1252, UTF-8, UTF-8 with a byte order mark, and UTF-16 little-endian.
  // Only the marked UTF-8 round adds the broken entries.
  const Round rounds[] = {
      {"ANSI", testing_support::windows1252Bytes(sceneryCfg), testing_support::windows1252Bytes(addOnsXml + end)},
      {"UTF-8", sceneryCfg, addOnsXml + end},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + sceneryCfg + brokenArea, "\xEF\xBB\xBF" + addOnsXml + brokenPath + end,
       true},
      {"UTF-16", testing_support::utf16leBytes(sceneryCfg), testing_support::utf16leBytes(addOnsXml + end)},
  };
  for (const auto& round : rounds) {
    testing_support::writeFile(work / "config" / "scenery.cfg", round.cfg);
    testing_support::writeFile(work / "config" / "scenery_add-ons.xml", round.xml);
    SCAN_AIRPORTS.set(true);
    const auto outcome = scan();
    EXPECT_TRUE(outcome.complete) << round.name;
    // Each round must complete, clear the request and find all three airports.
    EXPECT_FALSE(SCAN_AIRPORTS.get()) << round.name;
    const std::pair<const char*, const char*> airports[] = {{"LFPE", "3"}, {"LFCE", "4"}, {"LFPK", "5"}};
    for (const auto& [code, stands] : airports)
      EXPECT_EQ(headerValue(program(fmt::format("airports/my_thirdparty/{}.xml", code)), "num_parkpos"), stands)
          << round.name << " " << code;
    // LFPK's BGL path keeps the accented package name as UTF-8 in every round.
    EXPECT_NE(headerValue(program("airports/my_thirdparty/LFPK.xml"), "BGLpath").find("P\xC3\xA8lerin Pack"),
              std::string::npos)
        << round.name;
    const auto lines = report();
    // The report shows the invalid byte escaped as \xE9.
    const std::vector<std::string> brokenLines{
        fmt::format("===> {}: the folder {}\\Caf\\xE9 Broken is skipped, its text is not valid UTF-8",
                    gf_pathText(work / "config" / "scenery.cfg"), root),
        fmt::format("===> {}: the folder {}\\Caf\\xE9 Broken is skipped, its text is not valid UTF-8",
                    gf_pathText(work / "config" / "scenery_add-ons.xml"), root)};
    // Both lines must appear in the marked UTF-8 round and in no other round.
    for (const auto& line : brokenLines) EXPECT_EQ(contains(lines, line), round.broken) << round.name << ": " << line;
  }
}
