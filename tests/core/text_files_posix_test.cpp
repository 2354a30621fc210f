// A write that fails half-way, with the file size limit standing in for a full disk.
#include "core/text_files.h"
#include "support/small_file_limit_posix.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using testing_support::readFile;
using testing_support::SmallFileLimit;
using testing_support::TempDir;
using testing_support::writeFile;

// SmallFileLimit(64) makes any write past 64 bytes fail, much as a full disk would. Both writers
// must report the failure, keep the old content and leave no second file behind.
TEST(TextFiles, AFailedWriteIsReportedAndKeepsTheOldFile) {
  TempDir dir;
  const auto path = dir / "my_park_airports.txt";
  writeFile(path, "EHAM,C12\n");
  bool linesWritten = true;
  bool textWritten = true;
  {
    SmallFileLimit limit(64);
    linesWritten = gf_writeLinesToFile(std::vector<std::string>(100, "EDDF,A12"), path);
    textWritten = gf_writeTextToFile(std::string(1000, 'x'), path);
  }
  EXPECT_FALSE(linesWritten);
  EXPECT_FALSE(textWritten);
  EXPECT_EQ(readFile(path), "EHAM,C12\n");
  // There is one entry, so no partly written file remains beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator{}), 1);
}
