/*
 * Tests how registration codes reach RegcodeMap and SpecialTitles from three sources: each
 * livery's own registration, the encrypted program file, and the user's text files in
 * myRegcodesFolder. The tests also check the log lines and the inline and offline reports that
 * each stage writes. Each test writes its input files first and then calls build, which installs
 * the liveries and runs gf_buildLiveryTables. title then reads the outcome back from RegcodeMap.
 */
#include "liveries/regcodes.h"

#include "core/refdata/stream_cipher.h"
#include "liveries_fixture.h"

using namespace liveries_testing;
namespace fs = std::filesystem;

class Regcodes : public LiveriesTest {
protected:
  // The tables of these liveries, the registration steps included.
  void build(std::list<LiveryData> liveries) {
    // Sorted with gf_liveryLess before it replaces ScannedLiveryList, so the tables see that order
    // whichever order a test lists the liveries in.
    liveries.sort(gf_liveryLess);
    ScannedLiveryList = std::move(liveries);
    // Reads the regcode files as they stand at this moment, so a test must write them before
    // calling build.
    gf_buildLiveryTables();
  }
  void aigFile(const std::string& liveries) {
    // The plain XML stays in the work folder; only its encrypted copy is put where the tables look
    // for the program file.
    writeText(work("plain.xml"), "<?xml version=\"1.0\"?>\n<AIG-regcodes>\n" + liveries + "</AIG-regcodes>\n");
    gf_streamEncrypt(work("plain.xml"), aigRegcodesEncFile);
  }
  static std::string title(std::string_view registration) {
    // A registration with no entry, the empty one included, gives '(none)', which the tests
    // compare like any title.
    const auto found = RegcodeMap.find(registration);
    return found == RegcodeMap.end() ? std::string("(none)") : std::string(found->second);
  }
};

TEST_F(Regcodes, UserFileLines) {
  // Each line holds a title, then ';' and comma-separated registrations, then an optional ';#'.
  // Registrations of a wrong length, such as the two letters 'AB' or the thirteen after them, are
  // dropped and logged. A line left with no registration is dropped. A line without any ';' stays
  // as a title with no registrations, and four fields are a wrong format.
  writeText(myRegcodesFolder / "b.TXT", "One reg;N101HV\n"
                                        "Two regs;N102HV,N103HV\n"
                                        "Two regs special;N104HV,N105HV;#\n"
                                        "Short;AB\n"
                                        "Mixed;AB,N106HV,ABCDEFGHIJKLM\n"
                                        "All short;AB,CD\n"
                                        "Forbidden\n"
                                        "\n"
                                        "Four;N107HV;#;x\n"
                                        "Nothing;\n");
  std::list<RegcodeData> entries;
  // False because some lines were rejected; the accepted entries are still appended in file order.
  EXPECT_FALSE(gf_readMyRegcodeFiles(myRegcodesFolder, entries));
  const auto path = gf_pathText(myRegcodesFolder / "b.TXT");
  EXPECT_TRUE(logged(fmt::format("Processing regcodes file '{}'", path)));
  EXPECT_TRUE(logged(fmt::format("===> wrong regcode length 'AB' in {}", path)));
  EXPECT_TRUE(logged(fmt::format("===> wrong regcode length 'ABCDEFGHIJKLM' in {}", path)));
  EXPECT_TRUE(logged(fmt::format("===> {} ; regs empty?", path)));
  EXPECT_TRUE(logged(fmt::format("===> {}: wrong format 'Four;N107HV;#;x'", path)));
  EXPECT_TRUE(logged("5 liveries"));
  struct Entry {
    std::string title;
    std::list<std::string> regs;
    bool special;
  };
  // A line with exactly one registration is special like one marked '#'; Mixed keeps one valid
  // registration of three and is not special.
  const std::vector<Entry> expected{{"One reg", {"N101HV"}, true},
                                    {"Two regs", {"N102HV", "N103HV"}, false},
                                    {"Two regs special", {"N104HV", "N105HV"}, true},
                                    {"Mixed", {"N106HV"}, false},
                                    {"Forbidden", {}, false}};
  ASSERT_EQ(entries.size(), expected.size());
  auto it = entries.begin();
  for (const auto& e : expected) {
    EXPECT_EQ(it->title, e.title);
    EXPECT_EQ(it->regs, e.regs) << e.title;
    EXPECT_EQ(it->special, e.special) << e.title;
    ++it;
  }
}

TEST_F(Regcodes, UserFilesAreReadInTheOrderOfTheirNames) {
  writeText(myRegcodesFolder / "b.txt", "Title B;N1HVX\n");
  writeText(myRegcodesFolder / "a.TXT", "Title A;N1HVX\n");
  // Not a .txt file: were it read, its name sorts after b.txt and 'Title C' would have won.
  writeText(myRegcodesFolder / "c.cfg", "Title C;N1HVX\n");
  build({livery("AAL", "A321", "Title A"), livery("AAL", "A321", "Title B"), livery("AAL", "A321", "Title C")});
  // a.TXT first, so b.txt's title wins whatever order the folder lists them in.
  EXPECT_EQ(title("N1HVX"), "Title B");
  // a.TXT adds N1HVX and b.txt replaces it; each line names one registration, so both count as
  // special, hence 2.
  EXPECT_EQ(fileLines(offlineRegcodesReportFile),
            (std::vector<std::string>{fmt::format("Processing files in {}", gf_pathText(myRegcodesFolder)),
                                      "   regcode N1HVX for 'Title B', instead of the same for 'Title A'",
                                      "1 new regcode added, 1 regcode replaced, 2 regcodes defined as special"}));
}

TEST_F(Regcodes, InlineThenProgramFileThenUserFiles) {
  aigFile("<livery title=\"AAL One\" reg=\",N1HV,,N2HV\"/>\n" // empty pieces are no registrations
          "<livery title=\"AAL One\" reg=\"N9HV\"/>\n"        // the same title again: skipped
          "<livery title=\"AAL Two\" reg=\"N3HV\" special=\"yes\"/>\n"
          "<livery title=\"Not installed\" reg=\"N4HV\"/>\n"
          "<livery title=\"\" reg=\"N5HV\"/>\n"
          "<livery title=\"AAL Forbidden\"/>\n");
  writeText(myRegcodesFolder / "mine.TXT", "AAL Three;N3HV\n");
  // AAL One and AAL Two both carry N1HV in their own data; AAL One keeps it and AAL Two's claim
  // goes to the inline report.
  build({livery("AAL", "A321", "AAL One", "N1HV"), livery("AAL", "A321", "AAL Two", "N1HV"),
         livery("AAL", "A321", "AAL Three"), livery("DAL", "A321", "DAL One", "N7HV")});
  EXPECT_EQ(title("N1HV"), "AAL One");
  EXPECT_EQ(title("N2HV"), "AAL One");
  // The program file gives N3HV to AAL Two, and the user file, read after it, hands it to AAL
  // Three.
  EXPECT_EQ(title("N3HV"), "AAL Three");
  // A title that no installed livery carries adds nothing.
  EXPECT_EQ(title("N4HV"), "(none)");
  EXPECT_EQ(title("N7HV"), "DAL One");
  EXPECT_EQ(title("N9HV"), "(none)");
  EXPECT_EQ(title(""), "(none)");
  // AAL Two is special by its attribute, AAL Three by its one-registration user line.
  EXPECT_EQ(SpecialTitles, (std::vector<std::string_view>{"AAL Two", "AAL Three"}));
  EXPECT_TRUE(gf_isSpecialTitle("AAL Two"));
  EXPECT_FALSE(gf_isSpecialTitle("AAL One"));
  EXPECT_FALSE(fs::exists(aigRegcodesXmlFile));
  EXPECT_TRUE(logged("===> SAME AS PREVIOUS title 'AAL One'"));
  EXPECT_TRUE(logged("4 registration codes"));
  EXPECT_TRUE(logged("2 special liveries"));

  EXPECT_EQ(fileLines(inlineRegcodesReportFile),
            std::vector<std::string>{"N1HV 'AAL Two' => already in use by 'AAL One'"});
  // In the program file stage N1HV is already taken, so only N2HV and N3HV are new, and the
  // skipped duplicate title makes the stage report errors. The user stage adds nothing and
  // replaces N3HV.
  EXPECT_EQ(fileLines(offlineRegcodesReportFile),
            (std::vector<std::string>{fmt::format("Processing file {}", gf_pathText(aigRegcodesXmlFile)),
                                      fmt::format("There were errors processing the AIG-regcode file '{}', see Log.txt",
                                                  gf_pathText(aigRegcodesXmlFile)),
                                      "2 new regcodes added, 1 regcode defined as special",
                                      fmt::format("Processing files in {}", gf_pathText(myRegcodesFolder)),
                                      "   regcode N3HV for 'AAL Three', instead of the same for 'AAL Two'",
                                      "0 new regcodes added, 1 regcode replaced, 1 regcode defined as special"}));
}

TEST_F(Regcodes, ReportsShowTitlesAsReadableUtf8) {
  // Titles as an ANSI aircraft.cfg and a user's ANSI regcode file hold them: Latin-1 bytes.
  writeText(myRegcodesFolder / "mine.txt", "Caf\xE9 Two;N3HV\n");
  // 0xE9 alone is not valid UTF-8, so the reports write it as the text \xE9.
  build({livery("AAL", "A321", "Caf\xE9 One", "N1HV"), livery("AAL", "A321", "Caf\xE9 Two", "N1HV"),
         livery("AAL", "A321", "Caf\xE9 Three", "N3HV")});
  EXPECT_EQ(fileLines(inlineRegcodesReportFile),
            std::vector<std::string>{"N1HV 'Caf\\xE9 Two' => already in use by 'Caf\\xE9 One'"});
  const auto offline = fileLines(offlineRegcodesReportFile);
  EXPECT_NE(std::find(offline.begin(), offline.end(),
                      "   regcode N3HV for 'Caf\\xE9 Two', instead of the same for 'Caf\\xE9 Three'"),
            offline.end());
}

TEST_F(Regcodes, UserFilesCountWithoutTheProgramFileAndALockedReportIsNoError) {
  // No program file is written, so the user file alone supplies N1HV.
  writeText(myRegcodesFolder / "mine.TXT", "AAL One;N1HV\n");
  // A folder in the report's place: it cannot be replaced, as a file held open by an editor.
  fs::create_directories(offlineRegcodesReportFile / "held");
  build({livery("AAL", "A321", "AAL One")});
  EXPECT_EQ(title("N1HV"), "AAL One");
  EXPECT_TRUE(logged(fmt::format("===> could not write {}", gf_pathText(offlineRegcodesReportFile))));
  EXPECT_TRUE(liveriesProcessed);
}

TEST_F(Regcodes, ADamagedProgramFileIsReported) {
  writeText(work("plain.xml"), "<AIG-regcodes><livery title=");
  gf_streamEncrypt(work("plain.xml"), aigRegcodesEncFile);
  build({livery("AAL", "A321", "AAL One", "N1HV")});
  EXPECT_TRUE(logged(fmt::format("===> Failed to load {}", gf_pathText(aigRegcodesXmlFile))));
  // The load failure does not stop the build: the inline N1HV stands and the offline report is
  // still written.
  EXPECT_EQ(title("N1HV"), "AAL One");
  EXPECT_EQ(fileLines(offlineRegcodesReportFile).size(), 3u);
}

TEST_F(Regcodes, UserFilesOfEveryEditorEncoding) {
  const std::string text = "Forbidden\r\nOne reg;N101HV\r\n";
  // FF FE starts little-endian UTF-16 and FE FF big-endian. The text is ASCII, so each UTF-16 unit
  // is its byte paired with a NUL, the NUL second in LE.
  std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
  for (const char c : text) {
    utf16le += {c, '\0'};
    utf16be += {'\0', c};
  }
  const std::vector<std::pair<std::string, std::string>> files{
      {"plain", text}, {"UTF-8 with mark", "\xEF\xBB\xBF" + text}, {"UTF-16", utf16le}, {"UTF-16 BE", utf16be}};
  // Each pass overwrites mine.TXT and reads into a fresh list, so each encoding is checked on its
  // own.
  for (const auto& [what, bytes] : files) {
    writeText(myRegcodesFolder / "mine.TXT", bytes);
    std::list<RegcodeData> entries;
    EXPECT_TRUE(gf_readMyRegcodeFiles(myRegcodesFolder, entries)) << what;
    ASSERT_EQ(entries.size(), 2u) << what;
    EXPECT_EQ(entries.front().title, "Forbidden") << what;
    EXPECT_TRUE(entries.front().regs.empty()) << what;
    EXPECT_EQ(entries.back().title, "One reg") << what;
    // The CR of each CRLF is not left on the registration.
    EXPECT_EQ(entries.back().regs, std::list<std::string>{"N101HV"}) << what;
  }
}
