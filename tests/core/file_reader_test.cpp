/*
 * Checks that a FileReader gives an open file in reads of at most the asked length, with a shorter
 * count at the end and 0 after it. It also checks that an empty file opens with size 0 and reads 0
 * bytes. A folder or a missing path does not open, and its read gives std::nullopt instead of a
 * count.
 */
#include "core/file_reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

TEST(FileReader, ReadsOnInPartsUpToTheEndOfTheFile) {
  testing_support::TempDir dir;
  const std::string text = "0123456789abcdefghij";
  testing_support::writeFile(dir / "f.bgl", text);
  FileReader file(dir / "f.bgl");
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(file.size(), text.size());
  std::string part(8, '\0');
  EXPECT_EQ(file.read(part.data(), 8), 8u);
  EXPECT_EQ(part, "01234567");
  EXPECT_EQ(file.read(part.data(), 8), 8u);
  EXPECT_EQ(part, "89abcdef");
  // Fewer at the end, then none.
  EXPECT_EQ(file.read(part.data(), 8), 4u);
  // Only four bytes came in this time, so only the first four of the buffer are compared.
  EXPECT_EQ(part.substr(0, 4), "ghij");
  EXPECT_EQ(file.read(part.data(), 8), 0u);
}

TEST(FileReader, OnlyARegularFileThatExistsIsOpen) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir / "empty", "");
  fs::create_directories(dir / "folder");
  FileReader empty(dir / "empty");
  EXPECT_TRUE(empty.isOpen());
  EXPECT_EQ(empty.size(), 0u);
  char byte = 0;
  EXPECT_EQ(empty.read(&byte, 1), 0u);
  for (const auto* name : {"folder", "missing"}) {
    FileReader file(dir / name);
    EXPECT_FALSE(file.isOpen()) << name;
    EXPECT_EQ(file.read(&byte, 1), std::nullopt) << name;
  }
}
