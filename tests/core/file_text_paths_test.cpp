#include "core/ansi_text.h"
#include "core/file_text_paths.h"
#include "core/files.h"
#include "core/foreign_xml.h"
#include "core/text_files.h"
#include "core/utf16.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <optional>

using testing_support::TempDir;
using testing_support::utf16leBytes;
using testing_support::writeFile;

namespace {

// The ANSI cases are Windows-1252 text: the native build's code page, and Wine's.
bool lf_westernAnsi() { return gf_ansiCodePage() == 1252; }

} // namespace

TEST(FileTextPaths, TheTextOfAPathDependsOnTheEncodingItWasReadIn) {
  if (!lf_westernAnsi()) GTEST_SKIP() << "the ANSI code page is " << gf_ansiCodePage() << ", not 1252";
  struct Case {
    std::string text;
    TextEncoding origin;
    std::optional<std::string> path; // nothing: names no file
    std::string why = {};
  };
  const Case cases[] = {
      {"D:\\AI\\Plain", TextEncoding::Ansi, "D:\\AI\\Plain"},
      {"Caf\xE9", TextEncoding::Ansi, "Caf\xC3\xA9"},
      {"P\xE8lerin \xC9t\xE9", TextEncoding::Ansi, "P\xC3\xA8lerin \xC3\x89t\xC3\xA9"},
      // The bytes 80..9F are no Latin-1; five of them are no character of 1252 either and
      // stay the control characters Windows makes of them.
      {"\x80\x8A\x9F\x81", TextEncoding::Ansi, "\xE2\x82\xAC\xC5\xA0\xC5\xB8\xC2\x81"},
      // UTF-8 bytes in an ANSI file are two characters each, as Windows reads them.
      {"Caf\xC3\xA9", TextEncoding::Ansi, "Caf\xC3\x83\xC2\xA9"},
      {"Caf\xC3\xA9", TextEncoding::Utf8WithBom, "Caf\xC3\xA9"},
      {"Caf\xC3\xA9", TextEncoding::Utf8WithoutBom, "Caf\xC3\xA9"},
      {"Caf\xC3\xA9", TextEncoding::Unicode, "Caf\xC3\xA9"}, // the reader made UTF-16 UTF-8
      {"Caf\xC3\xA9", TextEncoding::UnicodeBigEndian, "Caf\xC3\xA9"},
      {"Caf\xE9", TextEncoding::Utf8WithoutBom, std::nullopt, "is not valid UTF-8"},
      {"Caf\xE9", TextEncoding::Utf8WithBom, std::nullopt, "is not valid UTF-8"},
      {"\xED\xA0\x80", TextEncoding::Utf8WithoutBom, std::nullopt, "is not valid UTF-8"}, // a surrogate
      {std::string("AI\0X", 4), TextEncoding::Ansi, std::nullopt, "holds a NUL character"},
      {std::string("AI\0X", 4), TextEncoding::Utf8WithoutBom, std::nullopt, "holds a NUL character"},
      {"", TextEncoding::Ansi, ""},
  };
  for (const auto& c : cases) {
    const auto label = std::string(gf_encodingName(c.origin)) + " " + c.text;
    try {
      const auto text = gf_fileTextToPathText(c.text, c.origin);
      ASSERT_TRUE(c.path) << label << " gave " << text;
      EXPECT_EQ(text, *c.path) << label;
      // Every text it gives makes a path on the platform, and the path gives the text back.
      EXPECT_EQ(gf_pathText(gf_pathFromText(text)), text) << label;
    } catch (const PathTextError& e) {
      EXPECT_FALSE(c.path) << label << ": " << e.what();
      EXPECT_EQ(std::string(e.what()), c.why) << label;
    }
  }
}

TEST(FileTextPaths, Windows1252TableAndThePlatformsAnsiCodePage) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  const auto table = gf_utf8ToUtf16(gf_windows1252ToUtf8(everyByte));
  ASSERT_EQ(table.size(), 256u);
  for (int b = 0; b < 256; ++b)
    if (b < 0x80 || b >= 0xA0) {
      EXPECT_EQ(table[static_cast<std::size_t>(b)], b) << b;
    }
  const std::pair<int, char16_t> high[] = {{0x80, 0x20AC}, {0x85, 0x2026}, {0x8C, 0x0152}, {0x8E, 0x017D},
                                           {0x93, 0x201C}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9F, 0x0178}};
  for (const auto& [byte, character] : high) EXPECT_EQ(table[static_cast<std::size_t>(byte)], character) << byte;
  for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(table[undefined], undefined);

  // Under Windows with a Western code page the system reads every byte as the table does.
  if (!lf_westernAnsi()) GTEST_SKIP() << "the ANSI code page is " << gf_ansiCodePage() << ", not 1252";
  EXPECT_EQ(gf_ansiToUtf8(everyByte), gf_windows1252ToUtf8(everyByte));
}

// A path handed to a program that opens files with the ANSI functions: every character of
// the code page comes back as its byte, and a character it lacks is no path at all.
TEST(FileTextPaths, AnsiTextOfUtf8TakesEveryCharacterOfTheCodePageAndNoOther) {
  if (!lf_westernAnsi()) GTEST_SKIP() << "the ANSI code page is " << gf_ansiCodePage() << ", not 1252";
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  EXPECT_EQ(gf_utf8ToAnsi(gf_windows1252ToUtf8(everyByte)), everyByte);
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"C:\\Users\\J\xC3\xBCrgen\\orig_dest\\7.pln", "C:\\Users\\J\xFCrgen\\orig_dest\\7.pln"},
      {"\xE2\x82\xAC", "\x80"},
      {"", ""},
      {"\xCE\xA9mega", std::nullopt}, // Greek capital omega
      {"\xE4\xB8\xAD", std::nullopt}, // a CJK character
      {"J\xFCrgen", std::nullopt},    // no UTF-8
  };
  for (const auto& [utf8, ansi] : cases) EXPECT_EQ(gf_utf8ToAnsi(utf8), ansi) << utf8;
}

TEST(FileTextPaths, ReadersTellTheEncodingOfTheirTexts) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string cfg;
    std::string xml;
    TextEncoding encoding;
    std::string text; // as the readers give it
  };
  const Case cases[] = {
      {"ansi", "P\xE8lerin", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Path>P\xE8lerin</Path>", TextEncoding::Ansi,
       "P\xE8lerin"},
      {"utf8", "\xEF\xBB\xBFP\xC3\xA8lerin", "\xEF\xBB\xBF<?xml version=\"1.0\"?><Path>P\xC3\xA8lerin</Path>",
       TextEncoding::Utf8WithBom, "P\xC3\xA8lerin"},
      // The parser by itself would believe the declaration and read each UTF-8 byte as a character.
      {"utf8nobom", "P\xC3\xA8lerin", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Path>P\xC3\xA8lerin</Path>",
       TextEncoding::Utf8WithoutBom, "P\xC3\xA8lerin"},
      {"utf16", utf16leBytes("P\xC3\xA8lerin"),
       utf16leBytes("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Path>P\xC3\xA8lerin</Path>"), TextEncoding::Unicode,
       "P\xC3\xA8lerin"},
  };
  for (const auto& c : cases) {
    const auto cfg = dir / (std::string(c.name) + ".cfg");
    writeFile(cfg, c.cfg);
    std::vector<std::string> lines;
    TextEncoding encoding{};
    EXPECT_TRUE(gf_readExtTextFileToStringVector(cfg, lines, encoding)) << c.name;
    EXPECT_EQ(encoding, c.encoding) << c.name;
    EXPECT_EQ(lines, std::vector<std::string>{c.text}) << c.name;

    const auto xml = dir / (std::string(c.name) + ".xml");
    writeFile(xml, c.xml);
    pugi::xml_document document;
    const auto loaded = gf_loadForeignXml(document, xml);
    ASSERT_TRUE(loaded.result) << c.name << ": " << loaded.result.description();
    EXPECT_EQ(loaded.encoding, c.encoding) << c.name;
    EXPECT_EQ(std::string(document.child_value("Path")), c.text) << c.name;
    if (lf_westernAnsi()) {
      EXPECT_EQ(gf_fileTextToPathText(document.child_value("Path"), loaded.encoding), "P\xC3\xA8lerin") << c.name;
    }
  }

  std::vector<std::string> lines;
  TextEncoding encoding = TextEncoding::Ansi;
  EXPECT_FALSE(gf_readExtTextFileToStringVector(dir / "missing.cfg", lines, encoding));
  EXPECT_EQ(encoding, TextEncoding::NoneFound);
  pugi::xml_document document;
  EXPECT_EQ(gf_loadForeignXml(document, dir / "missing.xml").result.status, pugi::status_file_not_found);
}
