/*
 * Runs the livery scan against a simulator installation that is generated once for the whole
 * suite, and checks the result against the manifest that the generator returns. useInstallation
 * points the simulator path, the add-on records, the automatic flag and the lfolder parameters at
 * that installation and requests a scan. gf_scanLiveries then runs, and scannedFileLiveries, the
 * report files and the log are compared with the manifest. lf_outputFiles takes a snapshot of the
 * output folder, so a second run, or a stopped or failed run, can be compared byte for byte with
 * an earlier one. The later tests build small trees under work() with lf_aircraft to cover
 * prioritizing, nested listed folders, aircraft below model and texture folders, and text
 * encodings.
 */
#include "liveries/livery_scan.h"

#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/shell/main_window.h"
#include "core/utf16.h"
#include "liveries/folder_walk.h"
#include "liveries/windows_names.h"
#include "liveries_fixture.h"

#include <chrono>
#include <map>
#include <memory>
#include <thread>

using namespace liveries_testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every file below the output folder with its bytes; the scanned-liveries file from its
// <liveries> on, since its meta block carries the date.
std::map<std::string, std::string> lf_outputFiles() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(outputFolder)) {
    if (!entry.is_regular_file()) continue;
    auto text = fileText(entry.path());
    // Only this file is cut at its <liveries> tag, because its dated meta block would make two
    // runs differ. If the tag is missing, find returns npos and substr throws std::out_of_range.
    if (entry.path().filename() == liveriesScannedFile.filename()) text = text.substr(text.find("<liveries>"));
    // Keys are generic paths relative to the output folder, so they read like
    // "LiveriesScanned.xml" and match the report names in the manifest.
    files[gf_pathText(entry.path().lexically_relative(outputFolder).generic_u8string())] = std::move(text);
  }
  return files;
}

// The text of the UserErrorException the call throws, empty when it throws none.
template <typename Call> std::string lf_userError(Call call) {
  // Only UserErrorException is caught; any other exception leaves the helper and fails the test.
  // An empty result therefore also fails a test that expects a message.
  try {
    call();
  } catch (const hvm::UserErrorException& e) {
    return e.what();
  }
  return {};
}

} // namespace

// The installation and its manifest are static, written in SetUpTestSuite and shared by every
// test, so no test may change them; per-test state comes from LiveriesTest.
class LiveryScan : public LiveriesTest {
protected:
  static void SetUpTestSuite() {
    installFolder_ = std::make_unique<testing_support::TempDir>("hvm-p3d");
    p3dinstall::Options options;
    options.root = installFolder_->path();
    // More folders than one file task lists, so that tasks hand folders back to the walk.
    options.aircraftFiles = 100;
    options.sectionsPerFile = 8;
    // The manifest lists what a correct scan of this installation gives: the liveries, the report
    // lines, the log lines and the livery folders.
    manifest_ = std::make_unique<p3dinstall::Manifest>(p3dinstall::gf_writeInstallation(options));
  }
  static void TearDownTestSuite() {
    manifest_.reset();
    installFolder_.reset();
  }

  // Automatic clears every lfolder, so folders can only come from the add-on records; manual sets
  // lfolder0 to lfolder3 from the manifest, which must therefore list at most four livery folders.
  void useInstallation(bool automatic) {
    SIM_INSTALL_PATH.set(gf_pathText(manifest_->simFolder));
    gf_setAddOnRecords(AddOnRecords{manifest_->addOnsCfg, manifest_->simObjectsCfg});
    LIG_AUTOMATIC.set(automatic);
    StringParameter* folders[] = {&lfolder0, &lfolder1, &lfolder2, &lfolder3};
    for (std::size_t i = 0; i < manifest_->liveryFolders.size(); ++i)
      folders[i]->set(automatic ? std::string{} : manifest_->liveryFolders[i]);
    // The scan only rescans when SCAN_LIVERIES is set, so each test that needs a fresh scan sets
    // it first.
    SCAN_LIVERIES.set(true);
  }

  // The scanned-liveries file and every report as the manifest has them, and no others.
  void expectManifestResult() {
    EXPECT_EQ(scannedFileLiveries(), manifest_->liveries);
    for (const auto& [report, lines] : manifest_->reports)
      EXPECT_EQ(fileLines(outputFolder / gf_pathFromText(report)), lines) << report;
    // Any extra output file fails the test, such as a report the scan wrote that the manifest does
    // not expect.
    for (const auto& [file, text] : lf_outputFiles())
      EXPECT_TRUE(file == "LiveriesScanned.xml" || manifest_->reports.contains(file)) << file << " was written";
  }

  static inline std::unique_ptr<testing_support::TempDir> installFolder_;
  static inline std::unique_ptr<p3dinstall::Manifest> manifest_;
};

TEST_F(LiveryScan, AutomaticScanGivesTheManifestWithOneWorkerAndWithMany) {
  // Counts the directories below each livery root and keeps the largest count.
  std::size_t mostFolders = 0;
  for (const auto& root : manifest_->liveryFolders) {
    std::size_t folders = 0;
    for (const auto& entry : fs::recursive_directory_iterator(gf_pathFromText(root)))
      folders += entry.is_directory() ? 1 : 0;
    mostFolders = std::max(mostFolders, folders);
  }
  // At least one root must hold more folders than one file task lists, otherwise the path where
  // tasks hand folders back to the walk is never taken.
  ASSERT_GT(mostFolders, liveryTaskFolders);
  useInstallation(true);
  gf_scanLiveries();
  expectManifestResult();
  for (const auto& line : manifest_->logLines) EXPECT_TRUE(logged(line)) << line;
  // A finished scan clears the request both in memory and in the settings file on disk.
  EXPECT_FALSE(SCAN_LIVERIES.get());
  EXPECT_EQ(settings_testing::entryValue(settings_.file(), "SCAN_LIVERIES"), "false");
  EXPECT_TRUE(liveriesProcessed);
  EXPECT_EQ(mainWindow.snapshot().liveryCount, manifest_->liveries.size());
  EXPECT_TRUE(logged("liveries scan automatic starts"));
  // This output is the reference for the second run, which must write the very same files.
  const auto oneWorker = lf_outputFiles();

  // The same again with every worker the machine has, and at least four.
  maxWorkers = std::max(4, static_cast<int>(std::thread::hardware_concurrency()));
  // The first run cleared the request, so without this line the second call would only read the
  // file.
  SCAN_LIVERIES.set(true);
  gf_scanLiveries();
  EXPECT_EQ(lf_outputFiles(), oneWorker);
  // Every worker slot has been given back once the scan returns.
  EXPECT_EQ(runningWorkers.load(), 0);
}

TEST_F(LiveryScan, ManualScanOfTheSameFoldersGivesTheSame) {
  useInstallation(false);
  // Three workers on the manual folder list must give the same manifest as the automatic scan.
  maxWorkers = 3;
  gf_scanLiveries();
  expectManifestResult();
  EXPECT_TRUE(logged("liveries scan manual starts"));
  EXPECT_TRUE(logged(" in total"));
}

TEST_F(LiveryScan, AStoppedScanLeavesThePreviousScanAndStaysRequested) {
  useInstallation(false);
  gf_scanLiveries();
  const auto previous = lf_outputFiles();
  ASSERT_TRUE(previous.contains("LiveriesScanned.xml"));

  // The walk waits for a worker slot while the stop comes.
  SCAN_LIVERIES.set(true);
  // With both slots counted as taken, the walk blocks waiting for a slot.
  maxWorkers = 2;
  runningWorkers = 2;
  std::string error;
  std::thread scan([&] {
    try {
      gf_scanLiveries();
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  // Polls in 1 ms steps for at most about 30 s until the scan has logged its start; if the line
  // never comes, the stop is still sent afterwards.
  for (int i = 0; i < 30000 && !logged("liveries scan manual starts"); ++i) std::this_thread::sleep_for(1ms);
  // The stop is set before the slots are freed, so the walk sees the stop as soon as it wakes,
  // before it can start a worker.
  runState.stopRequested = true;
  runningWorkers = 0;
  scan.join();
  // A stop ends the scan without an exception.
  EXPECT_EQ(error, "");
  // The earlier output survives untouched and the request stays set, so the next start scans
  // again.
  EXPECT_EQ(lf_outputFiles(), previous);
  EXPECT_TRUE(SCAN_LIVERIES.get());
  EXPECT_TRUE(logged("liveries scan stopped"));
  EXPECT_EQ(runningWorkers.load(), 0);
}

TEST_F(LiveryScan, AFileThatCannotBeWrittenIsReportedAndTheScanStaysRequested) {
  useInstallation(false);
  // A folder in the file's place: it cannot be replaced.
  fs::create_directories(liveriesScannedFile / "in the way");
  // This report is written beforehand so the test can later show that a failed save leaves the
  // other reports as they were.
  writeText(fixesReportFile, "previous fixes\n");
  try {
    gf_scanLiveries();
    FAIL() << "no error";
  } catch (const hvm::UserErrorException&) {
    // The UserErrorException handler comes first, so a disk failure reported as a user error fails
    // the test here rather than reaching the runtime_error handler.
    FAIL() << "a disk error is no error 51";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), fmt::format("Could not save the scanned liveries to '{}', the liveries will be "
                                                 "scanned again at the next start",
                                                 gf_pathText(liveriesScannedFile)));
  }
  EXPECT_TRUE(SCAN_LIVERIES.get());
  EXPECT_EQ(fileLines(fixesReportFile), std::vector<std::string>{"previous fixes"});
}

TEST_F(LiveryScan, ADamagedFileIsScannedAgain) {
  useInstallation(false);
  // With no scan requested, the call only reads the file, and the truncated XML makes that read
  // fail.
  SCAN_LIVERIES.set(false);
  const std::string damaged = "<liveries><liv airl=\"AAL\" type=\"A3";
  writeText(liveriesScannedFile, damaged);
  gf_scanLiveries();
  EXPECT_TRUE(logged(fmt::format("51: File {} not found, rescan liveries", gf_pathText(liveriesScannedFile))));
  EXPECT_EQ(scannedFileLiveries(), manifest_->liveries);
  // What the user may have edited by hand is kept beside the new file.
  auto kept = liveriesScannedFile;
  kept += ".bad";
  // The damaged file is moved aside under a .bad suffix before the rescan writes the new file.
  EXPECT_EQ(fileText(kept), damaged);
  EXPECT_TRUE(
      logged(fmt::format("'{}' could not be read (51: File {} not found), kept as '{}'",
                         gf_pathText(liveriesScannedFile), gf_pathText(liveriesScannedFile), gf_pathText(kept))));
  EXPECT_FALSE(SCAN_LIVERIES.get());
  EXPECT_TRUE(liveriesProcessed);

  // A good file is simply read.
  gf_clearLiveryTables();
  gf_scanLiveries();
  EXPECT_TRUE(liveriesProcessed);
  EXPECT_EQ(mainWindow.snapshot().liveryCount, manifest_->liveries.size());
}

TEST_F(LiveryScan, ADamagedFileThatCannotGoAsideIsNotScannedOver) {
  useInstallation(false);
  SCAN_LIVERIES.set(false);
  // Edited by hand, one attribute lost; a folder stands where it would be kept.
  const std::string edited = "<liveries><liv airl=\"AAL\" title=\"My own\"/></liveries>";
  writeText(liveriesScannedFile, edited);
  auto kept = liveriesScannedFile;
  kept += ".bad";
  fs::create_directories(kept / "in the way");
  // Since the file cannot be moved aside, the read error goes to the user, the file stays as
  // edited and no scan starts.
  EXPECT_EQ(lf_userError(gf_scanLiveries), "999: Missing required attribute 'type' in <liv>");
  EXPECT_EQ(fileText(liveriesScannedFile), edited);
  EXPECT_FALSE(logged("liveries scan manual starts"));
  EXPECT_TRUE(logged("nor be kept as"));
}

TEST_F(LiveryScan, WhatTheUserMustSet) {
  LIG_AUTOMATIC.set(false);
  EXPECT_EQ(lf_userError(gf_scanLiveries),
            "48: Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)");
  // A file inside a listed folder is still no folder.
  fs::create_directories(work("AI"));
  writeText(work("AI/a file"), "x");
  lfolder0.set(gf_pathText(work("AI")));
  lfolder1.set(gf_pathText(work("AI/a file")));
  lfolder2.set(gf_pathText(work("missing")));
  EXPECT_EQ(lf_userError(gf_scanLiveries), "53: no liveries found");
  EXPECT_TRUE(logged(gf_pathText(work("AI/a file")) + " is not a folder name, skipped!"));
  EXPECT_TRUE(logged(gf_pathText(work("missing")) + " does not exist, skipped!"));
  // The only real folder is checked against no other folder, so no nesting line is logged.
  EXPECT_FALSE(logged(" lies in "));
  EXPECT_TRUE(SCAN_LIVERIES.get());

  LIG_AUTOMATIC.set(true);
  // Both record files are missing, so the automatic scan finds no folder at all.
  gf_setAddOnRecords(AddOnRecords{work("none/add-ons.cfg"), work("none/simobjects.cfg")});
  EXPECT_EQ(lf_userError(gf_scanLiveries), "43: Automatic scan has not found any liveries, switch off automatic and "
                                           "set lfolder parameter(-s), Manual 5.1");
}

namespace {

// An aircraft folder with one livery of the airline and model.
void lf_aircraft(const fs::path& folder, const std::string& airline, const std::string& model,
                 const std::string& title) {
  // The fltsim section's sim=A and texture=A name the A.air file and texture.A folder created
  // here; atc_model supplies the model and atc_parking_codes the airline.
  fs::create_directories(folder / "model");
  fs::create_directories(folder / "texture.A");
  writeText(folder / "A.air", "air");
  writeText(folder / "aircraft.cfg", fmt::format("[General]\natc_model={}\n[fltsim.0]\ntitle={}\nsim=A\ntexture=A\n"
                                                 "atc_parking_codes={}\n",
                                                 model, title, airline));
}

} // namespace

TEST_F(LiveryScan, PrioritizedFoldersKeepTheFirstFolderOfAnAirlineAndModel) {
  // Eleven folders: the tenth and the eleventh share the number 10.
  std::string entries;
  for (int i = 1; i <= 11; ++i) {
    const auto folder = work(fmt::format("folder {:02}", i));
    fs::create_directories(folder);
    // Each folder becomes one [Entry.N] of simobjects.cfg, numbered 1 to 11 in folder order.
    entries += fmt::format("[Entry.{}]\nPath={}\n", i, gf_pathText(folder));
  }
  lf_aircraft(work("folder 01/a"), "SWA", "B738", "One SWA B738");
  lf_aircraft(work("folder 03/a"), "SWA", "B738", "Three SWA B738");
  lf_aircraft(work("folder 03/b"), "SWA", "A320", "Three SWA A320");
  lf_aircraft(work("folder 10/a"), "UAL", "B738", "Ten UAL B738");
  lf_aircraft(work("folder 11/a"), "UAL", "B738", "Eleven UAL B738");
  lf_aircraft(work("folder 11/b"), "UAL", "A320", "Eleven UAL A320");
  writeText(work("ProgramData/simobjects.cfg"), entries);
  gf_setAddOnRecords(AddOnRecords{work("none/add-ons.cfg"), work("ProgramData/simobjects.cfg")});
  // The SWA B738 of folder 03 is dropped for the one of folder 01, while both UAL B738 titles
  // stay, as the existing comment says folders 10 and 11 share one number. The expected list runs
  // by airline, then model, then title.
  LIG_PRIORITIZE.set(true);
  gf_scanLiveries();
  std::vector<std::string> titles;
  for (const auto& l : scannedFileLiveries()) titles.push_back(l.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Three SWA A320", "One SWA B738", "Eleven UAL A320", "Eleven UAL B738",
                                              "Ten UAL B738"}));
  EXPECT_TRUE(logged("1 liverie found in " + gf_pathText(work("folder 01"))));
  EXPECT_TRUE(logged("No liveries found in " + gf_pathText(work("folder 02"))));
  // The total counts all six aircraft found, including the dropped one; only five are kept.
  EXPECT_TRUE(logged("6 in total"));
}

TEST_F(LiveryScan, AFolderListedBeforeTheFolderItLiesInComesFirst) {
  lf_aircraft(work("AI/Inside/a"), "SWA", "B738", "Inside SWA B738");
  lf_aircraft(work("Other/a"), "SWA", "B738", "Other SWA B738");
  lf_aircraft(work("AI/a"), "SWA", "B738", "AI SWA B738");
  lf_aircraft(work("AI/b"), "UAL", "A320", "AI UAL A320");
  LIG_AUTOMATIC.set(false);
  LIG_PRIORITIZE.set(true);
  lfolder0.set(gf_pathText(work("AI/Inside")));
  lfolder1.set(gf_pathText(work("Other")));
  // AI/Inside is listed before AI, which contains it, so SWA B738 is taken from Inside, and
  // Other's and AI's copies are dropped.
  lfolder2.set(gf_pathText(work("AI")));
  maxWorkers = 2;
  gf_scanLiveries();
  std::vector<std::string> titles;
  for (const auto& l : scannedFileLiveries()) titles.push_back(l.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Inside SWA B738", "AI UAL A320"}));
  // The inner folder is walked once, with its own number.
  EXPECT_TRUE(logged("1 liverie found in " + gf_pathText(work("AI/Inside"))));
  // The count for AI covers only its own two aircraft and excludes those of Inside.
  EXPECT_TRUE(logged("2 liveries found in " + gf_pathText(work("AI"))));
  // No section was seen twice, which would happen if Inside had also been walked as part of AI.
  for (const auto& line : fileLines(incompleteSectionsReportFile))
    EXPECT_EQ(line.find("already exists"), std::string::npos) << line;
}

TEST_F(LiveryScan, AircraftFoldersInsideTheModelAndTextureFoldersOfAnotherAreWalked) {
  // A package with variants of its aircraft below its own model and texture folders, in
  // any letter case, one level and two levels down.
  lf_aircraft(work("Pack"), "SWA", "B738", "Pack SWA B738");
  lf_aircraft(work("Pack/Models_Winglets"), "SWA", "B738", "Winglets SWA B738");
  lf_aircraft(work("Pack/model"), "UAL", "B738", "Model UAL B738");
  // The upper-case TEXTURE.Extra folder checks that the folder names are matched without regard to
  // letter case.
  lf_aircraft(work("Pack/TEXTURE.Extra/Inner"), "UAL", "A320", "Inner UAL A320");
  lf_aircraft(work("Pack/texture.A/Texture_Set"), "DAL", "A320", "Set DAL A320");
  LIG_AUTOMATIC.set(false);
  // Only Pack is listed, so every other title can only come from folders below its model and
  // texture folders.
  lfolder0.set(gf_pathText(work("Pack")));
  gf_scanLiveries();
  std::vector<std::string> titles;
  for (const auto& l : scannedFileLiveries()) titles.push_back(l.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Set DAL A320", "Pack SWA B738", "Winglets SWA B738", "Inner UAL A320",
                                              "Model UAL B738"}));
}

TEST_F(LiveryScan, AccentedFolderNamesInAnsiUtf8AndUtf16Files) {
  // windows1252Bytes writes Windows-1252, so the ANSI files only read back correctly under that
  // code page.
  if (gf_ansiCodePage() != 1252) GTEST_SKIP() << "the ANSI files are Windows-1252 text";
  const auto root = gf_pathText(work_.path());
  // The work root must be pure ASCII, so the only non-ASCII text is the folder names written here.
  ASSERT_TRUE(std::all_of(root.begin(), root.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // Maps a relative UTF-8 name written with backslashes to a path below the work folder through
  // gf_configPath.
  const auto folder = [&](std::string_view utf8) { return work_.path() / gf_configPath(utf8); };
  // On disk, named in UTF-8: the aircraft folders with their model and texture folders and air files.
  for (const auto* name :
       {"Caf\xC3\xA9 AI\\A320 P\xC3\xA8lerin\\model.P\xC3\xA8lerin", "Caf\xC3\xA9 AI\\A320 P\xC3\xA8lerin\\model",
        "Caf\xC3\xA9 AI\\A320 P\xC3\xA8lerin\\texture.Caf\xC3\xA9",
        "Caf\xC3\xA9 AI\\A320 P\xC3\xA8lerin\\texture.\xC3\x89t\xC3\xA9",
        "Caf\xC3\xA9 AI\\A320 P\xC3\xA8lerin\\texture.A", "Caf\xC3\xA9 AI\\\xC3\x89t\xC3\xA9 UTF16\\model",
        "Caf\xC3\xA9 AI\\\xC3\x89t\xC3\xA9 UTF16\\texture.Caf\xC3\xA9",
        "P\xC3\xA8lerin Pack\\Avions \xC3\xA9t\xC3\xA9\\B738 Caf\xC3\xA9\\model.P\xC3\xA8lerin",
        "P\xC3\xA8lerin Pack\\Avions \xC3\xA9t\xC3\xA9\\B738 Caf\xC3\xA9\\model",
        "P\xC3\xA8lerin Pack\\Avions \xC3\xA9t\xC3\xA9\\B738 Caf\xC3\xA9\\texture.Caf\xC3\xA9",
        "P\xC3\xA8lerin Pack\\Avions \xC3\xA9t\xC3\xA9\\B738 Caf\xC3\xA9\\texture.\xC3\x89t\xC3\xA9"})
    fs::create_directories(folder(name));
  for (const auto* name :
       {"Caf\xC3\xA9 AI\\A320 P\xC3\xA8lerin\\A.air", "Caf\xC3\xA9 AI\\A320 P\xC3\xA8lerin\\P\xC3\xA8lerin.air",
        "Caf\xC3\xA9 AI\\\xC3\x89t\xC3\xA9 UTF16\\\xC3\x89t\xC3\xA9.air",
        "P\xC3\xA8lerin Pack\\Avions \xC3\xA9t\xC3\xA9\\B738 Caf\xC3\xA9\\A.air"})
    writeText(folder(name), "air");

  // Three sections whose model=, texture= and sim= are ANSI: none of them costs the file.
  writeText(folder("Caf\xC3\xA9 AI\\A320 P\xC3\xA8lerin\\aircraft.cfg"),
            testing_support::windows1252Bytes(
                "[General]\r\natc_model=A320\r\n"
                "[fltsim.0]\r\ntitle=Ansi model\r\nmodel=P\xC3\xA8lerin\r\ntexture=Caf\xC3\xA9\r\nsim=A\r\n"
                "atc_parking_codes=UAL\r\n"
                "[fltsim.1]\r\ntitle=Ansi texture\r\ntexture=\xC3\x89t\xC3\xA9\r\nsim=A\r\n"
                "atc_parking_codes=DAL\r\n"
                "[fltsim.2]\r\ntitle=Ansi sim\r\ntexture=A\r\nsim=P\xC3\xA8lerin\r\n"
                "atc_parking_codes=SWA\r\n"));
  // The aircraft file is named sim.cfg here, and it is encoded as UTF-16 LE.
  writeText(folder("Caf\xC3\xA9 AI\\\xC3\x89t\xC3\xA9 UTF16\\sim.cfg"),
            testing_support::utf16leBytes("[General]\r\natc_model=A320\r\n"
                                          "[fltsim.0]\r\ntitle=Utf16 all\r\ntexture=Caf\xC3\xA9\r\n"
                                          "sim=\xC3\x89t\xC3\xA9\r\natc_parking_codes=UAL\r\n"));
  // A UTF-8 file whose second section holds a Latin-1 byte: that section alone is lost.
  writeText(folder("P\xC3\xA8lerin Pack\\Avions \xC3\xA9t\xC3\xA9\\B738 Caf\xC3\xA9\\aircraft.cfg"),
            "\xEF\xBB\xBF[General]\r\natc_model=B738\r\n"
            "[fltsim.0]\r\ntitle=Utf8 model\r\nmodel=P\xC3\xA8lerin\r\ntexture=Caf\xC3\xA9\r\nsim=A\r\n"
            "atc_parking_codes=UAL\r\n"
            "[fltsim.1]\r\ntitle=Utf8 broken\r\ntexture=Caf\xE9\r\nsim=A\r\natc_parking_codes=UAL\r\n"
            "[fltsim.2]\r\ntitle=Utf8 texture\r\ntexture=\xC3\x89t\xC3\xA9\r\nsim=A\r\natc_parking_codes=DAL\r\n");

  // The simulator's records name the folders: simobjects.cfg in ANSI; add-ons.cfg in UTF-16,
  // with a package whose add-on.xml is ANSI (whatever it declares) and has a relative component.
  writeText(work("ProgramData/simobjects.cfg"),
            testing_support::windows1252Bytes("[Entry.0]\r\nPath=" + root + "\\Caf\xC3\xA9 AI\r\n"));
  writeText(work("AppData/add-ons.cfg"),
            testing_support::utf16leBytes("[Package.0]\r\nPath=" + root + "\\P\xC3\xA8lerin Pack\r\n"));
  // Encoded as Windows-1252 although its header declares UTF-8; its Path is relative to the
  // package folder.
  writeText(folder("P\xC3\xA8lerin Pack\\add-on.xml"),
            testing_support::windows1252Bytes(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SimBase.Document>\r\n<AddOn.Component>"
                "<Category>SimObjects</Category><Path>Avions \xC3\xA9t\xC3\xA9</Path></AddOn.Component>\r\n"
                "</SimBase.Document>\r\n"));
  gf_setAddOnRecords(AddOnRecords{work("AppData/add-ons.cfg"), work("ProgramData/simobjects.cfg")});
  LIG_AUTOMATIC.set(true);
  maxWorkers = 3;
  // Automatic with three workers: the folders come only from the two record files.
  gf_scanLiveries();

  std::vector<std::string> titles;
  for (const auto& l : scannedFileLiveries()) titles.push_back(l.title);
  // Sorted, so that only which titles were found is compared.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Ansi model", "Ansi sim", "Ansi texture", "Utf16 all", "Utf8 model",
                                              "Utf8 texture"}));
  // The only incomplete section is the one with the invalid byte, which the report shows as an
  // escape; the other two sections of that file are kept.
  EXPECT_EQ(
      fileLines(incompleteSectionsReportFile),
      std::vector<std::string>{gf_pathText(folder("P\xC3\xA8lerin Pack\\Avions \xC3\xA9t\xC3\xA9\\B738 Caf\xC3\xA9")) +
                               " [fltsim.1] texture=Caf\\xE9 names no file: its text is not valid UTF-8"});
  // The folders as the records named them, now in UTF-8.
  EXPECT_TRUE(logged("4 liveries found in " + root + "\\Caf\xC3\xA9 AI"));
}
