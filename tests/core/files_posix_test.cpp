// Copies that fail half-way, with the file size limit standing in for a full disk.
#include "core/files.h"
#include "support/small_file_limit_posix.h"
#include "support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::SmallFileLimit;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(FilesCopy, ACopyCutShortLeavesNothingBehind) {
  TempDir dir;
  writeFile(dir / "EHAM.xml", std::string(64 * 1024, 'x'));
  writeFile(dir / "EHAM0.xml", "kept before");
  {
    // A file size limit of 4096 bytes makes writing the 64 KiB source fail part-way, and the copy
    // reports this as a filesystem_error. The limit ends with the inner scope, so the checks below
    // can read files again.
    SmallFileLimit full(4096);
    EXPECT_THROW(gf_copyFileOver(dir / "EHAM.xml", dir / "EHAM0.xml"), fs::filesystem_error);
  }
  EXPECT_EQ(readFile(dir / "EHAM0.xml"), "kept before");
  std::vector<std::string> names;
  // The listing shows no temporary file was left beside the target; only the two files written
  // before are there.
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(gf_pathText(entry.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"EHAM.xml", "EHAM0.xml"}));
}
