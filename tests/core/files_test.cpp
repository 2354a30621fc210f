/*
 * Tests the file helpers: pulling a Path element out of a line, listing four-letter XML stems,
 * counting and cleaning folders, saving and copying files, and finding a free name beside a file.
 * Several tests count a folder's entries afterwards to show that files replaced in one step leave
 * no temporary file behind. The FlushBatch tests show that a Scope sends the calling thread's
 * writes into the batch. Those writes stay pending there until flush(), while other threads'
 * writes and writes made after the scope are flushed at once.
 */
#include "core/errors.h"
#include "core/files.h"
#include "core/text_files.h"
#include "support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <pugixml.hpp>
#include <thread>

namespace fs = std::filesystem;
using testing_support::LogCapture;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(Files, ExtractPathElement) {
  struct Case {
    const char* line;
    const char* path;
  };
  // The text between the first <Path> and the next </Path> is kept with its spaces. A closing tag
  // before the opening one, a missing tag or an empty element each give an empty string.
  for (const auto& c : {Case{"  <Path> C:\\My Scenery\\x </Path>", " C:\\My Scenery\\x "}, Case{"</Path>x<Path>", ""},
                        Case{"<Path>only", ""}, Case{"only</Path>", ""}, Case{"<Path></Path>", ""}, Case{"<Pa", ""}})
    EXPECT_EQ(gf_extractPathElement(c.line), c.path) << c.line;
}

TEST(Files, ListXmlFilesTakesFourLetterStemsOnly) {
  TempDir dir;
  // Only four characters before .xml count, in either case: EDDF.txt has the wrong extension,
  // EDDFX and ABC the wrong length, and the LFPG.xml folder is no file.
  for (const char* name : {"EDDF.xml", "EHAM.XML", "EDDF.txt", "EDDFX.xml", "ABC.xml"}) writeFile(dir / name, "x");
  fs::create_directory(dir / "LFPG.xml");
  auto stems = gf_listXmlFiles(dir.path());
  std::sort(stems.begin(), stems.end());
  EXPECT_EQ(stems, (std::vector<std::string>{"EDDF", "EHAM"}));
  // A missing folder gives an empty list, but a path that is a file throws.
  EXPECT_TRUE(gf_listXmlFiles(dir / "missing").empty());
  EXPECT_THROW(gf_listXmlFiles(dir / "EDDF.txt"), fs::filesystem_error);
}

TEST(Files, CountAndCleanFolders) {
  TempDir dir;
  LogCapture log;
  writeFile(dir / "a", "1");
  writeFile(dir / "b", "2");
  fs::create_directory(dir / "sub");
  // The subfolder is not counted, so only the two files make 2.
  EXPECT_EQ(gf_countFiles(dir.path()), 2);
  EXPECT_EQ(gf_countFiles(dir / "missing"), 0);
  // Cleaning empties the folder but keeps it, and a missing folder is passed by without throwing.
  gf_cleanFolder(dir.path());
  EXPECT_TRUE(fs::is_directory(dir.path()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  gf_cleanFolder(dir / "missing");
  EXPECT_TRUE(log.contains("Cleaning folder: "));

  // The nested file keeps inner from being removed, so the cleaning fails with a
  // UserErrorException.
  fs::create_directories(dir / "full" / "inner");
  writeFile(dir / "full" / "inner" / "f", "x");
  try {
    gf_cleanFolder(dir / "full");
    ADD_FAILURE() << "a folder that is not empty cannot be removed";
  } catch (const hvm::UserErrorException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("5: Filesystem error: ", 0), 0u) << e.what();
  }
}

TEST(Files, SaveXmlDocumentReplacesTheFileInOneStep) {
  TempDir dir;
  LogCapture log;
  pugi::xml_document doc;
  doc.append_child("parameters").append_child("parameter").append_attribute("name") = "RANGE";
  // The name holds non-ASCII UTF-8 bytes, so saving goes through a non-ASCII path.
  const auto target = dir / "J\xC3\xB6rg.xml";
  ASSERT_TRUE(gf_saveXmlDocument(doc, target));
  const auto saved = readFile(target);
  EXPECT_NE(saved.find("<?xml version=\"1.0\"?>"), std::string::npos);
  EXPECT_NE(saved.find("\t<parameter name=\"RANGE\" />"), std::string::npos);
  EXPECT_TRUE(log.contains("' saved"));
  // Nothing but the target is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);

  // A missing parent folder makes saving return false and log the failure instead of throwing.
  EXPECT_FALSE(gf_saveXmlDocument(doc, dir / "no" / "folder.xml"));
  EXPECT_TRUE(log.contains("could not save to '"));
}

TEST(Files, CopyOverALeftoverOfAnInterruptedCopy) {
  TempDir dir;
  writeFile(dir / "Log.txt", "new");
  writeFile(dir / "Log0.txt", "old");
  // Leftovers under the next names the temporary files take, as a crash in an earlier
  // process leaves them (each process counts its temporary files from 0).
  const auto probe = gf_pathText(gf_temporarySibling(dir / "Log0.txt").filename()); // "Log0.txt.N.tmp"
  const auto next = std::stoul(probe.substr(std::string("Log0.txt.").size())) + 1;
  for (auto n = next; n < next + 3; ++n) writeFile(dir / ("Log0.txt." + std::to_string(n) + ".tmp"), "half");
  // The copy must pass over the three taken names and still replace Log0.txt, leaving the source
  // untouched.
  gf_copyFileOver(dir / "Log.txt", dir / "Log0.txt");
  EXPECT_EQ(readFile(dir / "Log0.txt"), "new");
  EXPECT_EQ(readFile(dir / "Log.txt"), "new");
}

TEST(Files, RemoveFile) {
  TempDir dir;
  LogCapture log;
  writeFile(dir / "x", "1");
  gf_removeFile(dir / "x");
  EXPECT_FALSE(fs::exists(dir / "x"));
  // Removing a file that is already gone is no error, and neither removal writes to the log.
  gf_removeFile(dir / "x");
  EXPECT_TRUE(log.lines().empty());
}

TEST(Files, Utf8PathTexts) {
  const std::string text = "C:/Users/J\xC3\xB6rg/AppData";
  EXPECT_EQ(gf_pathText(gf_pathFromText(text)), text);
}

TEST(Files, AFlushBatchTakesOverTheFlushOfItsThreadOnly) {
  TempDir dir("hvm_flushbatch");
  FlushBatch batch;
  {
    // Inside the scope, this thread's writes land whole under their names, but their flush waits
    // in the batch.
    const FlushBatch::Scope scope(batch);
    ASSERT_TRUE(gf_writeTextToFile("first", dir / "a.txt"));
    ASSERT_TRUE(gf_writeTextToFile("second", dir / "b.txt"));
    // Another thread's writes are flushed one by one, as ever.
    std::thread([&] { ASSERT_TRUE(gf_writeTextToFile("other", dir / "c.txt")); }).join();
  }
  ASSERT_TRUE(gf_writeTextToFile("first", dir / "d.txt"));
  // Replaced in one step all the same: whole files under their names, nothing left beside.
  EXPECT_EQ(readFile(dir / "a.txt"), readFile(dir / "d.txt"));
  EXPECT_EQ(readFile(dir / "b.txt").rfind("second", 0), 0u);
  // Four entries for four files means no temporary file was left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
  // Only a.txt and b.txt wait: c.txt came from the other thread. Once the scope has ended, no
  // batch belongs to this thread.
  EXPECT_EQ(batch.pending(), 2u);
  EXPECT_EQ(gf_flushBatchOfThisThread(), nullptr);

  fs::remove(dir / "b.txt"); // a file removed before the flush is passed by
  // flush() succeeds even though b.txt is gone and empties the batch, and flushing an empty batch
  // succeeds too.
  EXPECT_TRUE(batch.flush());
  EXPECT_EQ(batch.pending(), 0u);
  EXPECT_TRUE(batch.flush());
}

TEST(Files, ARemakeableFileIsWrittenInPlaceWhenNewAndReplacedWholeWhenNot) {
  TempDir dir("hvm_remakeable");
  const auto entries = [&] { return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()); };
  FlushBatch batch;
  {
    const FlushBatch::Scope scope(batch);
    ASSERT_TRUE(gf_writeRemakeableFile(dir / "EHAM.xml", "new\n"));
    EXPECT_EQ(readFile(dir / "EHAM.xml"), "new\n");
    writeFile(dir / "KLAX.xml", "an older and longer text");
    // The shorter text replaces the longer one whole, leaving nothing of the older text.
    ASSERT_TRUE(gf_writeRemakeableFile(dir / "KLAX.xml", "newer"));
    EXPECT_EQ(readFile(dir / "KLAX.xml"), "newer");
    EXPECT_EQ(entries(), 2);
    // Both wait for the batch's flush, the one written in place too.
    EXPECT_EQ(batch.pending(), 2u);

    // A folder of the name stays a folder, and a missing folder is not made.
    fs::create_directory(dir / "EGLL.xml");
    // A folder under the name or a missing parent folder makes the write fail; the third entry is
    // the EGLL.xml folder.
    EXPECT_FALSE(gf_writeRemakeableFile(dir / "EGLL.xml", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "EGLL.xml"));
    EXPECT_FALSE(gf_writeRemakeableFile(dir / "no" / "LFPG.xml", "x"));
    EXPECT_EQ(entries(), 3);
  }
  // Without a batch, flushed at once.
  ASSERT_TRUE(gf_writeRemakeableFile(dir / "EDDF.xml", ""));
  EXPECT_EQ(readFile(dir / "EDDF.xml"), "");
  // The unbatched write does not join the batch, which still holds its two.
  EXPECT_EQ(batch.pending(), 2u);
  // gf_writeNewFile never overwrites: on an existing name it returns exists and leaves the empty
  // text in place.
  EXPECT_EQ(gf_writeNewFile(dir / "EDDF.xml", "again"), NewFileWrite::exists);
  EXPECT_EQ(readFile(dir / "EDDF.xml"), "");
}

// A copy kept aside takes the first name nothing holds, file or folder, read-only or not.
TEST(Files, FreeNameBesidePassesEveryTakenName) {
  TempDir dir;
  struct Case {
    std::vector<const char*> taken;
    const char* first;
    const char* free;
  };
  // A trailing slash marks a taken name as a folder. The first name is used when free; otherwise
  // -2, -3 and so on are tried before the extension. A taken -2 alone leaves the first name free.
  const Case cases[] = {
      {{}, "EHAM0.xml", "EHAM0.xml"},
      {{"EHAM0.xml"}, "EHAM0.xml", "EHAM0-2.xml"},
      {{"EHAM0.xml", "EHAM0-2.xml/"}, "EHAM0.xml", "EHAM0-3.xml"},
      {{"EHAM0-2.xml"}, "EHAM0.xml", "EHAM0.xml"},
      {{"Log0", "Log0-2", "Log0-3"}, "Log0", "Log0-4"},
  };
  for (const auto& c : cases) {
    // The folder is emptied before each case, so names from earlier cases do not count.
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
    for (std::string name : c.taken) {
      if (name.ends_with('/'))
        fs::create_directory(dir / name.substr(0, name.size() - 1));
      else
        writeFile(dir / name, "kept");
    }
    EXPECT_EQ(gf_freeNameBeside(dir / c.first), dir / c.free) << c.free;
  }
}
