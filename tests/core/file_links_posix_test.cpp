// Links to files that this system shows as links: an absolute one, one whose file is not
// there, one into a folder that is not there, a loop, and a settings file behind a link that
// does not read.
#include "core/files.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using namespace settings_testing;
using testing_support::LogCapture;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

bool lf_linkNaming(const fs::path& link, const fs::path& target) {
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(link, error)) && fs::read_symlink(link, error) == target;
}

} // namespace

TEST(FileLinksPosix, WhereAWriteThroughALinkGoes) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links; // link, the target it names; "@" the folder
    bool written;
    const char* file;   // the file written, "" none
    const char* logged; // a line the log holds
  };
  const Case cases[] = {
      {"an absolute link", {{"program/kept.xml", "@/synced/kept.xml"}}, true, "synced/kept.xml", ""},
      {"a link whose file is not there yet",
       {{"program/kept.xml", "../synced/new.xml"}},
       true,
       "synced/new.xml",
       "which is not there yet: it is made there"},
      {"a chain ending in a file not there yet",
       {{"program/kept.xml", "next.xml"}, {"program/next.xml", "@/synced/new.xml"}},
       true,
       "synced/new.xml",
       "which is not there yet: it is made there"},
      {"a link into a folder not there",
       {{"program/kept.xml", "../unmounted/kept.xml"}},
       false,
       "",
       "whose folder is not there; the link is left as it is"},
      {"a loop", {{"program/kept.xml", "other.xml"}, {"program/other.xml", "kept.xml"}}, false, "", "in a loop"},
      {"a link to itself", {{"program/kept.xml", "kept.xml"}}, false, "", "in a loop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    LogCapture log;
    fs::create_directories(dir / "program");
    fs::create_directories(dir / "synced");
    writeFile(dir / "synced" / "kept.xml", "before");
    std::vector<std::pair<fs::path, fs::path>> made;
    for (const auto& [link, target] : c.links) {
      const fs::path named = target[0] == '@' ? dir.path() / fs::path(target + 2) : fs::path(target);
      fs::create_symlink(named, dir / link);
      made.emplace_back(dir / link, named);
    }
    const auto link = dir / c.links.front().first;

    EXPECT_EQ(gf_writeBytesReplacing(link, "learned"), c.written);
    if (c.written) {
      EXPECT_EQ(readFile(dir / c.file), "learned");
      EXPECT_EQ(readFile(link), "learned");
    }
    if (*c.logged != '\0') {
      EXPECT_TRUE(log.contains(c.logged)) << c.logged;
    }
    // Every link stays as it was, whatever happened.
    for (const auto& [path, named] : made) EXPECT_TRUE(lf_linkNaming(path, named)) << gf_pathText(path);
    if (std::string(c.file) != "synced/kept.xml") {
      EXPECT_EQ(readFile(dir / "synced" / "kept.xml"), "before");
    }
    // A copy and an XML document go the same way.
    if (c.written) {
      gf_copyFileOver(dir / "synced" / "kept.xml", link);
      EXPECT_EQ(readFile(dir / c.file), readFile(dir / "synced" / "kept.xml"));
    } else {
      EXPECT_THROW(gf_copyFileOver(dir / "synced" / "kept.xml", link), fs::filesystem_error);
      EXPECT_FALSE(gf_saveXmlDocument(pugi::xml_document(), link));
    }
    for (const auto& [path, named] : made) EXPECT_TRUE(lf_linkNaming(path, named)) << gf_pathText(path);
  }
}

// A settings file behind a link that does not read is copied aside beside the link, and the
// new settings go through the link into the file it names: the user's way to the file stays.
TEST(FileLinksPosix, ASettingsFileBehindALinkThatDoesNotReadIsCopiedAside) {
  SettingsFolder settings;
  RecordingPort port;
  LogCapture log;
  const auto synced = settings.dir() / "synced" / "parameters.xml";
  fs::create_directories(synced.parent_path());
  writeFile(synced, "<parameters><parameter name=\"RANGE\" value=\"65\"></parameters");
  fs::create_symlink(synced, settings.file());

  gf_loadParameters();
  EXPECT_TRUE(lf_linkNaming(settings.file(), synced));
  EXPECT_EQ(readFile(settings.folder() / "parameters.xml.bad"),
            "<parameters><parameter name=\"RANGE\" value=\"65\"></parameters");
  EXPECT_FALSE(fs::is_symlink(settings.folder() / "parameters.xml.bad"));
  EXPECT_TRUE(log.contains("could not be read"));
  EXPECT_EQ(entryValue(synced, "RANGE"), "40");

  RANGE.set(25);
  ASSERT_TRUE(gf_saveIntParameter(RANGE));
  EXPECT_EQ(entryValue(synced, "RANGE"), "25");
  EXPECT_TRUE(lf_linkNaming(settings.file(), synced));
}

// A settings file whose link names nothing yet is made where the link says; one whose link
// leads nowhere it can be made is not written, and the log says why.
TEST(FileLinksPosix, ASettingsLinkToNothingIsMadeWhereItSaysOrLeftAlone) {
  for (const bool folderThere : {true, false}) {
    SCOPED_TRACE(folderThere);
    SettingsFolder settings;
    RecordingPort port;
    LogCapture log;
    const auto synced = settings.dir() / "synced" / "parameters.xml";
    if (folderThere) fs::create_directories(synced.parent_path());
    fs::create_symlink(synced, settings.file());

    gf_loadParameters();
    RANGE.set(65);
    EXPECT_EQ(gf_saveIntParameter(RANGE), folderThere);
    EXPECT_TRUE(lf_linkNaming(settings.file(), synced));
    if (folderThere) {
      EXPECT_EQ(entryValue(synced, "RANGE"), "65");
    } else {
      EXPECT_FALSE(fs::exists(synced.parent_path()));
      EXPECT_TRUE(log.contains("whose folder is not there; the link is left as it is"));
    }
  }
}
