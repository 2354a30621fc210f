/*
 * Tests MappedFile. data() and size() show the file's bytes, and writes into them change only the
 * mapped view, never the file. nulAfterEnd() is true when the last page leaves room for a NUL
 * after the bytes, and false for a size of whole pages or an empty file. Only an existing regular
 * file opens.
 */
#include "core/mapped_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

TEST(MappedFile, MapsTheBytesAndKeepsWhatIsWrittenIntoThemApart) {
  testing_support::TempDir dir;
  const std::string text = "<a v=\"&amp;\"/>";
  testing_support::writeFile(dir / "f.xml", text);
  {
    MappedFile file(dir / "f.xml");
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(file.size(), text.size());
    EXPECT_EQ(std::string_view(file.data(), file.size()), text);
    // Within the last page a NUL follows the bytes.
    EXPECT_TRUE(file.nulAfterEnd());
    EXPECT_EQ(file.data()[file.size()], '\0');
    file.data()[0] = 'X';
    EXPECT_EQ(file.data()[0], 'X');
  }
  // Once the mapping is gone, the file on disk still holds the text, although its first byte was
  // changed in the view.
  EXPECT_EQ(testing_support::readFile(dir / "f.xml"), text);
}

TEST(MappedFile, AWholeNumberOfPagesHasNoNulAfterIt) {
  testing_support::TempDir dir;
  // 65536 bytes fill whole pages, so no byte past the end can be read as a NUL.
  testing_support::writeFile(dir / "f.xml", std::string(1 << 16, 'x'));
  MappedFile file(dir / "f.xml");
  ASSERT_TRUE(file.isOpen());
  EXPECT_FALSE(file.nulAfterEnd());
}

TEST(MappedFile, OnlyARegularFileThatExistsIsOpen) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir / "empty", "");
  fs::create_directories(dir / "folder");
  MappedFile empty(dir / "empty");
  EXPECT_TRUE(empty.isOpen());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_FALSE(empty.nulAfterEnd());
  // A folder exists but is no regular file, so it does not open; a missing path is neither open
  // nor found.
  MappedFile folder(dir / "folder");
  EXPECT_FALSE(folder.isOpen());
  MappedFile missing(dir / "missing");
  EXPECT_FALSE(missing.isOpen());
  EXPECT_FALSE(missing.found());
}
