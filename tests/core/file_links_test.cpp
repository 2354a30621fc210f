// Files the user keeps in a synced folder, with a link to each where the program looks for it:
// whatever the program writes beside and puts in the file's place goes through the link into
// the file it names, and the link stays, however the link leads there. Made with this
// system's own links (under Wine, which makes none, those of the file system beneath).
#include "core/files.h"
#include "core/text_files.h"
#include "settings_fixture.h"
#include "support/file_links.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace settings_testing;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Each way the program writes a file beside and replaces it, with the files that go so.
struct Writer {
  const char* name;
  std::function<bool(const fs::path&)> write;
};

std::vector<Writer> lf_writers(const fs::path& source) {
  return {
      {"bytes (learned files, airport files)", [](const fs::path& p) { return gf_writeBytesReplacing(p, "learned"); }},
      {"lines (scan reports)",
       [](const fs::path& p) {
         return gf_writeLinesToFile({"EHAM", "KLAX"}, p);
       }},
      {"encoded lines (my_park_airports.txt)",
       [](const fs::path& p) {
         return gf_writeEncodedLines(TextEncoding::Unicode, {"EHAM", "KLAX,G1"}, "\r\n", p);
       }},
      {"an XML document (settings, scans)",
       [](const fs::path& p) {
         pugi::xml_document document;
         document.append_child("parameters").append_child("parameter").append_attribute("name") = "RANGE";
         return gf_saveXmlDocument(document, p);
       }},
      {"a copy (logs, kept copies, fetched files)",
       [source](const fs::path& p) {
         gf_copyFileOver(source, p);
         return true;
       }},
      {"a file that can be made again (the airports scan)",
       [](const fs::path& p) { return gf_writeRemakeableFile(p, "remade"); }},
  };
}

// The ways a link leads to the file in the synced folder, each link with the target it names,
// from the file outwards: the last is the one written through.
struct LinkShape {
  const char* name;
  std::vector<std::pair<const char*, const char*>> links;
};

const LinkShape shapes[] = {
    {"a link into another folder", {{"program/kept.xml", "../synced/kept.xml"}}},
    {"a link beside the file", {{"synced/link.xml", "kept.xml"}}},
    {"a chain of two links",
     {{"program/other/kept.xml", "../../synced/kept.xml"}, {"program/kept.xml", "other/kept.xml"}}},
};

std::set<std::string> lf_names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(gf_pathText(entry.path().lexically_relative(folder)));
  return names;
}

} // namespace

TEST(FileLinks, EveryWriteBesideAndReplaceGoesThroughALinkAndKeepsIt) {
  testing_support::LogCapture log;
  for (const auto& shape : shapes) {
    TempDir plain;
    writeFile(plain / "source.xml", "copied");
    for (const auto& writer : lf_writers(plain / "source.xml")) {
      SCOPED_TRACE(std::string(shape.name) + ", " + writer.name);
      // What the writer makes of a plain file: the file behind the link must hold the same.
      ASSERT_TRUE(writer.write(plain / "plain.xml"));
      const auto written = readFile(plain / "plain.xml");

      TempDir dir;
      fs::create_directories(dir / "program" / "other");
      fs::create_directories(dir / "synced");
      writeFile(dir / "synced" / "kept.xml", "before");
      std::vector<std::unique_ptr<testing_support::FileLink>> links;
      for (const auto& [link, target] : shape.links) {
        links.push_back(std::make_unique<testing_support::FileLink>(dir / link, target));
        if (!links.back()->made()) GTEST_SKIP() << "this system makes no links";
      }
      const auto names = lf_names(dir.path());
      const auto link = dir / shape.links.back().first;
      ASSERT_EQ(readFile(link), "before");

      ASSERT_TRUE(writer.write(link));
      EXPECT_EQ(readFile(dir / "synced" / "kept.xml"), written);
      EXPECT_EQ(readFile(link), written);
      // The links are where they were, and nothing was left beside them or the file.
      EXPECT_EQ(lf_names(dir.path()), names);
      // The next write goes the same way.
      ASSERT_TRUE(gf_writeBytesReplacing(link, "again"));
      EXPECT_EQ(readFile(dir / "synced" / "kept.xml"), "again");
    }
  }
}

// The headline case: settings read through a link are saved through it, every time, and the
// next start reads what was saved.
TEST(FileLinks, SettingsKeptInASyncedFolderAreSavedThere) {
  SettingsFolder settings;
  RecordingPort port;
  testing_support::LogCapture log;
  const auto synced = settings.dir() / "OneDrive" / "Hivemoor";
  fs::create_directories(synced);
  writeSettings(synced / "parameters.xml", {{"PROGRAM_VERSION", "11.0.3"}, {"RANGE", "10"}});
  const testing_support::FileLink link(settings.file(), "../OneDrive/Hivemoor/parameters.xml");
  if (!link.made()) GTEST_SKIP() << "this system makes no links";

  gf_loadParameters();
  EXPECT_EQ(RANGE.get(), 10);
  RANGE.set(65);
  ASSERT_TRUE(gf_saveIntParameter(RANGE));
  EXPECT_EQ(entryValue(synced / "parameters.xml", "RANGE"), "65");
  MAX_LIVE_SEL.set(25);
  ASSERT_TRUE(gf_saveIntParameter(MAX_LIVE_SEL));
  EXPECT_EQ(entryValue(synced / "parameters.xml", "RANGE"), "65");
  EXPECT_EQ(entryValue(synced / "parameters.xml", "MAX_LIVE_SEL"), "25");

  RANGE.set(40);
  gf_loadParameters();
  EXPECT_EQ(RANGE.get(), 65);
  EXPECT_EQ(entryValue(synced / "parameters.xml", "PROGRAM_VERSION"), "11.0.3");
  EXPECT_EQ(lf_names(settings.folder()), std::set<std::string>{"parameters.xml"});
  EXPECT_EQ(lf_names(synced), std::set<std::string>{"parameters.xml"});
}
