/*
 * Tests the stand file reader built on pugixml. gf_loadStandFile or gf_standFileOfText parses a
 * file, gf_readStandFileHead takes its status, meta info and parameters, gf_forEachParkpos visits
 * the stands of the first top-level parkpositions, and gf_unreadStandElements counts the elements
 * the readers pass over. readFile chains load, head and walk into strings, so every encoding and
 * every broken file is compared against one expected list. Header lookups are also made on a plain
 * pugi document, so both forms of each lookup must answer alike.
 */
#include "airports/airport_file.h"
#include "airports/stand_file_reader.h"
#include "core/settings/meta_block.h"
#include "support/test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

using testing_support::TempDir;

namespace {

// Each ASCII character becomes a two-byte unit whose other byte is zero; bigEndian decides which
// byte comes first. The byte order mark is optional, to test detection without it.
std::string utf16(std::string_view ascii, bool bigEndian, bool bom) {
  std::string out;
  if (bom) out += bigEndian ? "\xfe\xff" : "\xff\xfe";
  for (const char c : ascii) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

// No byte order mark: each character gets three zero bytes before it (big-endian) or after it
// (little-endian).
std::string utf32(std::string_view ascii, bool bigEndian) {
  std::string out;
  for (const char c : ascii) out += bigEndian ? std::string("\0\0\0", 3) + c : c + std::string("\0\0\0", 3);
  return out;
}

// What the readers hand over of a file: its author, then each stand as its attributes and
// those of its options.
std::vector<std::string> readFile(const std::filesystem::path& path, pugi::xml_parse_status& status) {
  auto standFile = gf_loadStandFile(path);
  const auto head = gf_readStandFileHead(standFile);
  status = head.status;
  std::vector<std::string> read;
  // The author line is added only when gf_readMetaInfo finds the entry, so a file without it adds
  // nothing.
  StringParameter author("author", "");
  if (gf_readMetaInfo(head, author)) read.push_back("author " + author.get());
  gf_forEachParkpos(standFile, [&](pugi::xml_node e) {
    std::string text = "parkpos";
    for (const auto a : e.attributes()) text += fmt::format(" {}=[{}]", a.name(), a.value());
    for (const auto opt : e.children("opt"))
      for (const auto a : opt.attributes()) text += fmt::format(" opt {}=[{}]", a.name(), a.value());
    read.push_back(std::move(text));
  });
  return read;
}

} // namespace

// A file reads alike in every encoding pugixml detects, its values decoded as pugixml
// decodes them: entities replaced, tabs and line ends made blanks, cut at a NUL (&#0;).
TEST(StandFileReader, ReadsEveryEncodingAndDecodesValues) {
  // &#0; ends the value there, so "after" is never seen. Tab, CR LF and LF each become one blank,
  // so "cr\r\nlf" gives "cr lf". &#x20AC; becomes its three UTF-8 bytes.
  const std::string stand = "<parkpos id=\"A&amp;1\" name=\"&lt;&#65;&#x20AC;&gt;\" note=\"tab\tcr\r\nlf\" "
                            "cut=\"before&#0;after\"><opt reg=\"PH-BXA\"/></parkpos>";
  const std::string ascii =
      R"(<meta><info name="author" value="Hivemoor"/></meta><parkpositions>)" + stand + "</parkpositions>";
  const std::vector<std::string> expected{
      "author Hivemoor", "parkpos id=[A&1] name=[<A\xe2\x82\xac>] note=[tab cr lf] cut=[before] opt reg=[PH-BXA]"};
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The Latin-1 case declares that encoding, but its content is ASCII, so it must read the same.
  const Case cases[] = {
      {"UTF-8", ascii},
      {"UTF-8 with a byte order mark", "\xef\xbb\xbf" + ascii},
      {"UTF-16 LE", utf16(ascii, false, true)},
      {"UTF-16 BE", utf16(ascii, true, true)},
      {"UTF-16 LE without a byte order mark", utf16(ascii, false, false)},
      {"UTF-32 LE", utf32(ascii, false)},
      {"UTF-32 BE", utf32(ascii, true)},
      {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + ascii},
  };
  TempDir dir;
  for (const auto& c : cases) {
    testing_support::writeFile(dir / "file.xml", c.bytes);
    pugi::xml_parse_status status{};
    EXPECT_EQ(readFile(dir / "file.xml", status), expected) << c.name;
    EXPECT_EQ(status, pugi::status_ok) << c.name;
  }
  // Latin-1 and UTF-8 characters in the file itself.
  testing_support::writeFile(dir / "latin1.xml",
                             "<?xml version='1.0' encoding='latin1'?><parkpositions><parkpos id=\"caf\xe9\"/>"
                             "</parkpositions>");
  testing_support::writeFile(dir / "utf8.xml", "<parkpositions><parkpos id=\"caf\xc3\xa9\"/></parkpositions>");
  for (const auto* name : {"latin1.xml", "utf8.xml"}) {
    pugi::xml_parse_status status{};
    EXPECT_EQ(readFile(dir / name, status), std::vector<std::string>{"parkpos id=[caf\xc3\xa9]"}) << name;
  }
}

// A file that does not load gives pugixml's status and nothing of what comes before the fault.
TEST(StandFileReader, RefusesABrokenFileWhole) {
  using namespace std::string_literals;
  // start is well formed up to the parkpositions it leaves open, so every case below fails after
  // valid meta, parameters and a stand. None of these is kept.
  const std::string start = R"(<meta><info name="author" value="A"/></meta>
<parameters><parameter name="altitude" value="12"/></parameters>
<parkpositions><parkpos id="A1"><opt reg="R1"/></parkpos>)";
  struct Case {
    std::string bytes;
    pugi::xml_parse_status status;
    const char* description;
  };
  const Case cases[] = {
      {start, pugi::status_end_element_mismatch, "Start-end tags mismatch"},
      {start + "<parkpos id=\"A2/></parkpositions>", pugi::status_bad_attribute, "Error parsing element attribute"},
      {start + "</parkpositions><", pugi::status_unrecognized_tag, "Could not determine tag type"},
      {start + "</parkpositions><!-- open", pugi::status_bad_comment, "Error parsing comment"},
      {start + "</parkpos>", pugi::status_end_element_mismatch, "Start-end tags mismatch"},
      {"", pugi::status_no_document_element, "No document element found"},
      {"<!-- only a comment -->", pugi::status_no_document_element, "No document element found"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    testing_support::writeFile(dir / "file.xml", c.bytes);
    auto standFile = gf_loadStandFile(dir / "file.xml");
    const auto head = gf_readStandFileHead(standFile);
    EXPECT_EQ(head.status, c.status) << c.bytes;
    EXPECT_EQ(head.description(), c.description) << c.bytes;
    // The head holds nothing from before the fault.
    EXPECT_TRUE(head.metaInfo.empty() && head.parameters.empty()) << c.bytes;
    std::size_t stands = 0;
    gf_forEachParkpos(standFile, [&](pugi::xml_node) { ++stands; });
    EXPECT_EQ(stands, 0u) << c.bytes;
  }
  // What follows a NUL in the file is not read.
  testing_support::writeFile(dir / "stop.xml", start + "</parkpositions>\0<broken"s);
  pugi::xml_parse_status status{};
  EXPECT_EQ(readFile(dir / "stop.xml", status), (std::vector<std::string>{"author A", "parkpos id=[A1] opt reg=[R1]"}));
  EXPECT_EQ(status, pugi::status_ok);
}

// The elements of a stand file the readers see: those of the first top-level parkpositions,
// with their opt children; header entries by name, the first one of each name. An entry that
// gives two names is found by its first, and read for its first value, as pugixml's XPath
// finds and reads it.
TEST(StandFileReader, StandFileElementsAndHeader) {
  // Where an attribute is given twice, the first name and the first value count. So "version" is
  // found and "P3D" is not, and the first parameter is "x" with 12. The second "altitude" entry
  // gives 99. Only the first parkpositions is read. The opt inside note is not an option of A1,
  // and "other" is not a stand.
  const auto text = R"(<meta><info name="author" value="A"/><info name="author" value="B"/>
<info name="date"/><info name="version" name="P3D" value="v5/v6"/></meta>
<parameters><parameter name="x" name="altitude" value="12" value="13"/><parameter name="altitude" value="99"/>
<parameter name="flag" value="yes"/><parameter name="hex" value=" 0x10"/><parameter name="big" value="99999999999"/>
</parameters>
<parkpositions>
  <parkpos id="A1"><opt reg="R1"/><note><opt reg="deeper"/></note><opt reg="R2"/></parkpos>
  <other id="not a stand"/>
  <parkpos id="A&amp;2"/>
</parkpositions>
<parkpositions><parkpos id="second list"/></parkpositions>)";
  auto standFile = gf_standFileOfText(text);
  const auto head = gf_readStandFileHead(standFile);
  ASSERT_TRUE(head.loaded());
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(text));
  const std::pair<const char*, std::optional<std::string>> metaCases[] = {
      {"author", "A"}, {"date", ""}, {"version", "v5/v6"}, {"P3D", std::nullopt}, {"copyright", std::nullopt}};
  for (const auto& [name, value] : metaCases) {
    // A miss gives false and leaves the key holding "", not its "?" default.
    StringParameter key(name, "?");
    EXPECT_EQ(gf_readMetaInfo(head, key), value.has_value()) << name;
    EXPECT_EQ(key.get(), value.value_or("")) << name;
    StringParameter looked(name, "?");
    EXPECT_EQ(gf_readMetaInfo(document, looked), value.has_value()) << name;
    EXPECT_EQ(looked.get(), key.get()) << name;
  }
  EXPECT_EQ(gf_getIntParameter(head, "altitude"), 99);
  EXPECT_EQ(gf_getIntParameter(head, "x"), 12);
  EXPECT_EQ(gf_getIntParameter(document, "altitude"), 99);
  EXPECT_EQ(gf_getIntParameter(document, "x"), 12);
  EXPECT_EQ(gf_getBoolParameter(head, "flag"), true);
  // " 0x10", with its leading blank, reads as 16. A value above the int32 range is clamped to its
  // maximum.
  EXPECT_EQ(gf_getIntParameter(head, "hex"), 16);
  EXPECT_EQ(gf_getIntParameter(head, "big"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(gf_getStringParameter(head, "missing"), std::nullopt);

  std::vector<std::string> read;
  gf_forEachParkpos(standFile, [&](pugi::xml_node e) {
    std::string text = e.attribute("id").value();
    for (const auto opt : e.children("opt")) text += fmt::format(" {}", opt.attribute("reg").value());
    read.push_back(std::move(text));
  });
  EXPECT_EQ(read, (std::vector<std::string>{"A1 R1 R2", "A&2"}));
}

TEST(StandFileReader, AMissingFileIsNotFound) {
  TempDir dir;
  auto standFile = gf_loadStandFile(dir / "missing.xml");
  // A missing file gives pugixml's not-found status and its description.
  EXPECT_EQ(standFile.status, pugi::status_file_not_found);
  EXPECT_EQ(gf_readStandFileHead(standFile).description(), "File was not found");
}

// Elements where stands or options could be that the readers pass over, and elements that give
// an attribute twice, counted, the first one named; what holds no stand (a second meta block
// or header, comments, text) is not.
TEST(StandFileReader, ElementsTheReadersPassOver) {
  struct Case {
    const char* text;
    std::size_t count;
    const char* first;
  };
  const Case cases[] = {
      {R"(<meta/><parameters/><parkpositions><parkpos id="A"><opt reg="R"/></parkpos></parkpositions>)", 0, ""},
      {R"(<meta/><meta/><parameters/><parameters/><!-- note --><parkpositions><!-- note -->
          <parkpos id="A">text<opt reg="R">text</opt></parkpos>text</parkpositions>)",
       0, ""},
      {"<parkpositions/><parkpositions/>", 1, "a second parkpositions"},
      {"<parkpositions/><parkpositons><parkpos/></parkpositons>", 1, "parkpositons beside parkpositions"},
      {R"(<parkpos id="A"/>)", 1, "parkpos beside parkpositions"},
      {R"(<parkpositions><parkpos id="A"/><Parkpos id="B"/></parkpositions>)", 1, "Parkpos in parkpositions"},
      {R"(<parkpositions><parkpos id="A"><opt/><Opt/></parkpos></parkpositions>)", 1, "Opt in parkpos A"},
      {R"(<parkpositions><parkpos id="A"><opt><opt/></opt></parkpos></parkpositions>)", 1,
       "opt in an opt of parkpos A"},
      {R"(<parkpositions><x/><parkpos id="A"><y/><opt><z/></opt></parkpos></parkpositions><parkpositions/>)", 4,
       "a second parkpositions"},
      {R"(<parkpositions><x/><parkpos id="A"><y/><opt><z/></opt></parkpos></parkpositions>)", 3, "x in parkpositions"},
      {R"(<meta><info name="author"/><parkpos id="A"/></meta><parkpositions/>)", 1, "parkpos in meta"},
      {R"(<parameters><parameter name="a"><opt/></parameter></parameters><parameters><parkpos/></parameters>)", 2,
       "opt in parameter a"},
      {R"(<meta><info name="version" name="P3D"/></meta>)", 1, "name given twice in info version"},
      {R"(<meta a="1" a="2"/><parameters><parameter name="x" value="1" value="2"/></parameters>)", 2,
       "a given twice in meta"},
      {R"(<parkpositions a="" a=""><parkpos id="A" id="B"><opt day="1" day="1" x="" x=""/></parkpos></parkpositions>)",
       3, "a given twice in parkpositions"},
      {R"(<parkpositions><parkpos id="A"><opt day="1" hh="2" hh="3"/></parkpos></parkpositions>)", 1,
       "hh given twice in an opt of parkpos A"},
  };
  // A head element counts ahead of the stand list. That is why "a second parkpositions" is named
  // first in the four-element case, though it comes last in the text. An element that repeats two
  // attributes counts once: the three counted in the "given twice in parkpositions" case are
  // parkpositions, parkpos and opt.
  for (const auto& c : cases) {
    const auto file = gf_standFileOfText(c.text);
    const auto unread = gf_unreadStandElements(file);
    EXPECT_EQ(unread.count, c.count) << c.text;
    EXPECT_EQ(unread.first, c.first) << c.text;
    // In parts, as a reader that walks the stands looks at them: the same.
    UnreadElements parts;
    // The head is noted first, then each element child of the stand list, in the same order as the
    // whole walk.
    gf_noteUnreadHead(file, parts);
    for (auto child = gf_standListElement(file).first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element) gf_noteUnreadListElement(child, parts);
    EXPECT_EQ(parts.count, c.count) << c.text;
    EXPECT_EQ(parts.first, c.first) << c.text;
  }
  // A file that does not load holds nothing to read.
  EXPECT_EQ(gf_unreadStandElements(gf_standFileOfText("<parkpositions><x/>")).count, 0u);
}
