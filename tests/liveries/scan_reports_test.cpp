/*
 * Tests the scan reports. gf_logScanSummary writes one file per kind from the lines gathered by
 * the gf_add functions and scanReports.registrationConversions. The same call logs an Errors part
 * and an Information part, giving each kind's count and file path. gf_removePreviousReports clears
 * an earlier scan's files, and gf_resetScanReports clears its gathered lines. The fixture's
 * summary returns only the log lines that the call adds.
 */
#include "liveries/scan_reports.h"

#include "liveries_fixture.h"

using namespace liveries_testing;
namespace fs = std::filesystem;

class ScanReportsTest : public LiveriesTest {
protected:
  std::vector<std::string> summary() {
    const auto before = logLines().size();
    gf_logScanSummary();
    const auto lines = logLines();
    // The cast turns the unsigned count into the iterator's signed difference type.
    return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
  }
};

TEST_F(ScanReportsTest, ScanWithoutProblems) {
  fs::create_directories(errorsFolder);
  writeText(fixesReportFile, "old fix\n");
  gf_removePreviousReports();
  EXPECT_FALSE(fs::exists(errorsFolder)) << "the errors folder goes with its last report";
  // With nothing gathered, no report is written, so the errors folder is not made again.
  EXPECT_EQ(summary(), (std::vector<std::string>{"", "No errors", "", "Information:"}));
  EXPECT_FALSE(fs::exists(errorsFolder));
}

TEST_F(ScanReportsTest, EveryReportSortedInItsFileAndCounted) {
  const fs::path file = "x/aircraft.cfg";
  gf_addInvalidAirlineLine("ABCDEFGHIJKLMNO", file, "[fltsim.1]");
  gf_addInvalidModelLine("ZZ99", file);
  gf_addInvalidModelLine("ZZ98", file);
  gf_addFixLine("fix b");
  gf_addFixLine("fix a");
  gf_addInvalidCfgLine("cfg");
  gf_addIncompleteSectionLine("same");
  gf_addIncompleteSectionLine("other");
  gf_addIncompleteSectionLine("same");
  gf_addNoFltsimFile("empty b");
  gf_addNoFltsimFile("empty a");
  scanReports.registrationConversions = {"conversion 2", "conversion 1"};
  // Removing the output folder shows that the summary makes the folders it writes into.
  fs::remove_all(outputFolder);

  const auto lines = summary();
  const std::vector<std::string> expected{
      "",
      "Errors:",
      fmt::format("1 invalid airline code, see {}", gf_pathText(invalidAirlinesReportFile)),
      fmt::format("2 invalid model codes, see {}", gf_pathText(invalidModelsReportFile)),
      fmt::format("2 code fixes, see {}", gf_pathText(fixesReportFile)),
      fmt::format("1 invalid aircraft.cfg files, see {}", gf_pathText(invalidCfgReportFile)),
      fmt::format("3 incomplete [fltsim.x] sections, see {}", gf_pathText(incompleteSectionsReportFile)),
      "",
      "Information:",
      fmt::format("2 empty aircraft.cfg files, see {}", gf_pathText(noFltsimReportFile)),
      fmt::format("2 liveries updated with real live data from dbase, see {}", gf_pathText(conversionsReportFile))};
  // Three incomplete sections are counted, though their file below holds two lines: the repeated
  // 'same' is written once.
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(fileLines(invalidAirlinesReportFile),
            std::vector<std::string>{"ABCDEFGHIJKLMNO in " + gf_pathText(file) + " [fltsim.1]"});
  // Model codes are sorted and padded to 16, so ZZ98 comes first though added later.
  EXPECT_EQ(fileLines(invalidModelsReportFile),
            (std::vector<std::string>{fmt::format("{:16} in {}", "ZZ98", gf_pathText(file)),
                                      fmt::format("{:16} in {}", "ZZ99", gf_pathText(file))}));
  EXPECT_EQ(fileLines(fixesReportFile), (std::vector<std::string>{"fix a", "fix b"}));
  EXPECT_EQ(fileLines(incompleteSectionsReportFile), (std::vector<std::string>{"other", "same"}));
  EXPECT_EQ(fileLines(noFltsimReportFile), (std::vector<std::string>{"empty a", "empty b"}));
  // Conversions keep the order they were given in; the other files are sorted.
  EXPECT_EQ(fileLines(conversionsReportFile), (std::vector<std::string>{"conversion 2", "conversion 1"}));

  // The next scan writes only its own lines.
  gf_resetScanReports();
  gf_addFixLine("fix c");
  summary();
  // Only the new line: the reset dropped the old lines, and the file is rewritten rather than
  // appended to.
  EXPECT_EQ(fileLines(fixesReportFile), std::vector<std::string>{"fix c"});
}

TEST_F(ScanReportsTest, EveryReportFileHoldsReadableUtf8) {
  // Lines quote what the files hold: a Latin-1 byte, a NUL, the CR a UTF-16 line keeps.
  using namespace std::string_literals;
  // C3 A9 is valid UTF-8 and passes through unchanged.
  const fs::path file = "Caf\xC3\xA9 AI/aircraft.cfg";
  gf_addInvalidAirlineLine("A\0Z"s, file, "[fltsim.1]\r");
  gf_addInvalidModelLine("B7\x00"
                         "7"s,
                         file);
  gf_addFixLine("Model fix: B73\r found");
  gf_addInvalidCfgLine("x line 3 holds \x01 and \xFF");
  gf_addIncompleteSectionLine("x [fltsim.0] texture=A\0B names no file: its text holds a NUL character"s);
  gf_addNoFltsimFile("D:\\Sc\xE9nery\\aircraft.cfg");
  scanReports.registrationConversions = {"title \xC3\xA9t\xC3\xA9 \xE9t\xE9"};
  summary();
  const auto path = gf_pathText(file);
  // NUL becomes \0, CR \r, and other control or invalid bytes \xHH, while valid UTF-8 stays.
  // Padding counts raw bytes: B7, NUL, 7 is four bytes padded to 16, which gives 12 blanks, plus
  // the blank before 'in'.
  const std::vector<std::pair<fs::path, std::string>> expected{
      {invalidAirlinesReportFile, "A\\0Z          in " + path + " [fltsim.1]\\r"},
      {invalidModelsReportFile, "B7\\07             in " + path},
      {fixesReportFile, "Model fix: B73\\r found"},
      {invalidCfgReportFile, "x line 3 holds \\x01 and \\xFF"},
      {incompleteSectionsReportFile, "x [fltsim.0] texture=A\\0B names no file: its text holds a NUL character"},
      {noFltsimReportFile, "D:\\Sc\\xE9nery\\aircraft.cfg"},
      {conversionsReportFile, "title \xC3\xA9t\xC3\xA9 \\xE9t\\xE9"},
  };
  for (const auto& [report, line] : expected)
    EXPECT_EQ(fileLines(report), std::vector<std::string>{line}) << gf_pathText(report);
}

TEST_F(ScanReportsTest, AReportThatCannotBeRemovedLeavesTheOthers) {
  // A folder in a report's place cannot be removed as a file.
  fs::create_directories(fixesReportFile / "held");
  writeText(invalidCfgReportFile, "old\n");
  writeText(incompleteSectionsReportFile, "old\n");
  gf_removePreviousReports();
  // Each report is removed on its own, so the one that fails does not keep the others.
  EXPECT_FALSE(fs::exists(invalidCfgReportFile));
  EXPECT_FALSE(fs::exists(incompleteSectionsReportFile));
  EXPECT_TRUE(logged("problems with removing previous files: " + gf_pathText(fixesReportFile)));
  // The errors folder is kept while a report in the way could not be removed.
  EXPECT_TRUE(fs::exists(errorsFolder));
}
