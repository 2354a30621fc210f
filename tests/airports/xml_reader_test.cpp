/*
 * Checks the streaming XML reader against pugixml as a reference. Each input is written to a
 * temporary file, loaded through gf_loadXmlBytes and stepped through by XmlReader, while pugixml
 * loads the same file. Both sides are flattened into lines of depth, element name and bracketed
 * attributes, so the parse status and the lines can be compared directly. Further tests check
 * value decoding on its own, the stand-file helpers that read the header and walk parkpos
 * elements, and the status reported for a file that does not exist.
 */
#include "airports/stand_file_reader.h"
#include "airports/xml_reader.h"
#include "support/test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <string>
#include <vector>

using testing_support::TempDir;

namespace {

// The elements of a document in document order, each as its depth, name and attributes.
std::vector<std::string> readerElements(XmlBytes& bytes, pugi::xml_parse_status& status) {
  std::vector<std::string> elements;
  // Decoded values are asked for because they are compared with pugixml's attribute values, which
  // arrive with entities and line ends already resolved.
  XmlReader reader(bytes, XmlReader::Values::Decoded);
  for (;;) {
    const auto event = reader.next();
    // Refused ends the walk just as Done does. The refusal shows up only in the status read after
    // the loop, which readBoth then compares with pugixml's.
    if (event == XmlReader::Event::Done || event == XmlReader::Event::Refused) break;
    // Only start events produce lines. End tags, text and other events are skipped, so the depth
    // prefix alone records the nesting.
    if (event != XmlReader::Event::Start) continue;
    auto text = fmt::format("{} <{}>", reader.depth(), reader.name());
    // The square brackets keep empty values and leading or trailing spaces visible in a failure
    // message.
    for (const auto& a : reader.attributes()) text += fmt::format(" {}=[{}]", a.name, a.value);
    elements.push_back(std::move(text));
  }
  // The status is read once the loop has ended, so it reflects how the whole input went.
  status = reader.status();
  return elements;
}

// Walks pugixml's tree depth first, which is the same order in which the reader reports its start
// events. For <a><b x="1"/></a> at depth 0 this yields "0 <a>" and then "1 <b> x=[1]", the same
// text that readerElements formats.
void documentElements(pugi::xml_node node, std::size_t depth, std::vector<std::string>& elements) {
  for (const auto child : node.children()) {
    // Comments, processing instructions, text, CDATA and declarations are skipped so that only
    // elements are compared.
    if (child.type() != pugi::node_element) continue;
    auto text = fmt::format("{} <{}>", depth, child.name());
    for (const auto a : child.attributes()) text += fmt::format(" {}=[{}]", a.name(), a.value());
    elements.push_back(std::move(text));
    documentElements(child, depth + 1, elements);
  }
}

// One side's outcome: the parse status together with the flattened element lines.
struct Reading {
  pugi::xml_parse_status status;
  std::vector<std::string> elements; // only of a document that loads
};

// The same bytes in a file, read by the reader and loaded by pugixml.
std::pair<Reading, Reading> readBoth(const TempDir& dir, std::string_view bytes) {
  const auto path = dir / "file.xml";
  // Every case overwrites the same file in the one directory, so each case sees only its own
  // bytes.
  testing_support::writeFile(path, bytes);
  Reading reader;
  // The input goes through gf_loadXmlBytes, so the file loading itself is tested too, including
  // the page-sized cases at the end of the list.
  auto loaded = gf_loadXmlBytes(path);
  reader.elements = readerElements(loaded, reader.status);
  // Whatever the reader produced before refusing is dropped. pugixml yields no elements for a
  // failed load, so a refusal matches only when both sides give the same status.
  if (reader.status != pugi::status_ok) reader.elements.clear();
  Reading document;
  pugi::xml_document pugiDocument;
  // load_file uses pugixml's default options, and its status code must be matched exactly, not
  // merely as some kind of failure.
  document.status = pugiDocument.load_file(path.c_str()).status;
  if (document.status == pugi::status_ok) documentElements(pugiDocument, 0, document.elements);
  return {reader, document};
}

// Widens each ASCII character to two bytes, with the zero byte first for big endian and second for
// little endian. A byte order mark for the chosen order is prepended when bom is set; for example,
// "<a" in little endian becomes '<',0,'a',0.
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

std::string utf32(std::string_view ascii, bool bigEndian) {
  std::string out;
  // The three zero bytes are built with an explicit length because a plain literal would end at
  // its first NUL. No byte order mark is written for UTF-32.
  for (const char c : ascii) out += bigEndian ? std::string("\0\0\0", 3) + c : c + std::string("\0\0\0", 3);
  return out;
}

} // namespace

// Every input reads as pugixml reads it: the same elements and values, or the same refusal.
TEST(XmlReader, ReadsWhatPugixmlReadsAndRefusesWhatItRefuses) {
  using namespace std::string_literals;
  TempDir dir;
  // The s suffix keeps the embedded NULs in the cases that carry them; without it, conversion to
  // std::string would stop at the first NUL.
  const std::string cases[] = {
      // What the program writes, and what users write.
      R"(<?xml version="1.0"?>
<meta><info name="author" value="Hivemoor" /></meta>
<parkpositions><parkpos id="A1" latitude="52.3"><opt reg="PH-BXA" day="3" hh="14,15"/></parkpos></parkpositions>)",
      "<a b='single' c=\"double\" d='it\"s' e=\"it's\"/>",
      "<a  b = \"1\"\t\nc\n=\n'2' ></a >",
      "<a><!-- a comment -- with dashes --><b/><![CDATA[ <c/> ]]><?pi stuff?></a>",
      "<!DOCTYPE a [ <!ELEMENT a ANY> <!-- c --> <?p?> <![IGNORE[ x <![ y ]]> ]]> ]><a/>",
      "\xef\xbb\xbf<a x=\"bom\"/>",
      "text before<a/>text after",
      "<a>text &amp; more</a>",
      // Entities and line ends in values.
      R"(<a v="&amp;&lt;&gt;&quot;&apos;"/>)",
      R"(<a v="&#65;&#x42;&#x63;&#233;&#x20AC;&#x1F600;"/>)",
      R"(<a v="&unknown; &am &amp &#; &#x; &#12a; &#xZ; & alone"/>)",
      R"(<a v="cut&#0;after" w="&#4294967361;" x="&#x110000;"/>)",
      "<a v=\"tab\there\r\nline\rcr\nlf\"/>",
      "<a v=\"&#13;&#10;&#9;\"/>",
      // Encodings.
      utf16("<a v=\"x\"/>", false, true),
      utf16("<a v=\"x\"/>", true, true),
      utf16("<?xml version=\"1.0\"?><a/>", false, false),
      utf16("<a/>", true, false),
      "\xff\xfe\x3d\xd8<\0a\0/\0>\0"s, // a lone surrogate is dropped
      utf32("<a/>", false),
      utf32("<a/>", true),
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"caf\xe9\"/>",
      "<?xml version='1.0' encoding='latin1'?><a/>",
      "<?xml version='1.0' encoding='LATIN1'?><a",
      "<?xml version='1.0' encoding='latin1'?><a><",
      "<?xml version='1.0' encoding='latin1'?><a></a",
      "<?xml version='1.0' encoding='latin1'?><a/><!--x--",
      "<?xml version='1.0' encoding='latin1'?><a/><!",
      "<?xml version='1.0' encoding='latin1'?><a/><!-",
      "<?xml version='1.0' encoding='latin1'?><a/><![",
      "<?xml version='1.0' encoding='latin1'?><a/><?",
      "<?xml version='1.0' encoding='latin1'?><!DOCTYPE a [<!x>]><a/>",
      "<?xml version='1.0' encoding='latin1'?><a/><",
      "<?xml version='1.0' encoding='latin1'?><a b='1'/",
      "<?xml version='1.0' encoding='latin1'?><a b='1'",
      "<?xml version='1.0' encoding='utf-8'?><a v=\"\xc3\xa9\"/>",
      // Faults.
      "",
      "   ",
      "just text",
      "<!-- only a comment -->",
      "<a>",
      "<a></b>",
      "<a></ab>",
      "<a><b></a></b>",
      "</a>",
      "<a b=1/>",
      "<a b/>",
      "<a b=\"1\"c=\"2\"/>",
      "<a b=\"1/>",
      "<a b='1\"/>",
      "<a / >",
      "<a#/>",
      "<1a/>",
      "<a><!-x--></a>",
      "<a><!--x</a>",
      "<a><![CDATX[x]]></a>",
      "<a><![CDATA[x</a>",
      "<a><!DOCTYPE a></a>",
      "<!DOCTYPE a [<!x>",
      "<!DOCTYPE a \"unclosed><a/>",
      "<!DOCTYPE a [<a>]><a/>",
      "<?1pi?><a/>",
      "<?pi unclosed<a/>",
      "<a/><!x>",
      "<a/>\0<b>"s,
      "<a>\0</a>"s,
      "<a/><",
      "<a/> <",
      "<a b=\"x\0y\"/>"s,
      "<a>x<\0>"s,
      "<a> <\0>"s,
      "x<\0>"s,
      // A file of whole pages is read from a copy, which adds the NUL.
      "<a/>" + std::string(4092, ' '),
      "<a>" + std::string(4092, ' '),
      "<a/>" + std::string(65532, ' '),
  };
  for (const auto& input : cases) {
    const auto [reader, document] = readBoth(dir, input);
    // Streaming the input into the failure message names the case that differs.
    EXPECT_EQ(reader.status, document.status) << input;
    EXPECT_EQ(reader.elements, document.elements) << input;
  }
}

// Checks gf_decodeXmlValue on raw attribute text. Numeric references become UTF-8 of two to four
// bytes, as with &#233; and &#x1F600;. References it does not recognize stay verbatim, tab, CR LF,
// CR and LF each become one space, and &#0; cuts the value at that point.
TEST(XmlReader, DecodesValues) {
  struct Case {
    const char* raw;
    const char* value;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a&amp;b&lt;c&gt;d&quot;e&apos;f", "a&b<c>d\"e'f"},
      {"&#65;&#x42;&#x6a;", "ABj"},
      {"&#233;", "\xc3\xa9"},
      {"&#x20AC;", "\xe2\x82\xac"},
      {"&#x1F600;", "\xf0\x9f\x98\x80"},
      {"&nbsp;&am;&#;&#x;&#1x;", "&nbsp;&am;&#;&#x;&#1x;"},
      {"tab\there\r\nand\rcr\nlf", "tab here and cr lf"},
      {"cut&#0;here", "cut"},
  };
  for (const auto& c : cases) EXPECT_EQ(gf_decodeXmlValue(c.raw), c.value) << c.raw;
}

// The elements of a stand file the readers see: those of the first top-level parkpositions,
// with their opt children; header entries by name, the first one of each name.
TEST(XmlReader, StandFileElementsAndHeader) {
  // The header repeats names and attributes, the first list holds an opt nested one level deeper
  // and an element that is not a parkpos, and a second top-level list follows.
  auto bytes = gf_xmlBytesOfText(R"(<meta><info name="author" value="A"/><info name="author" value="B"/>
<info name="date"/></meta>
<parameters><parameter name="x" name="altitude" value="12" value="13"/><parameter name="altitude" value="99"/>
<parameter name="flag" value="yes"/><parameter name="hex" value=" 0x10"/><parameter name="big" value="99999999999"/>
</parameters>
<parkpositions>
  <parkpos id="A1"><opt reg="R1"/><note><opt reg="deeper"/></note><opt reg="R2"/></parkpos>
  <other id="not a stand"/>
  <parkpos id="A&amp;2"/>
</parkpositions>
<parkpositions><parkpos id="second list"/></parkpositions>)");
  const auto head = gf_readStandFileHead(bytes);
  ASSERT_TRUE(head.loaded());
  StringParameter key("author", "");
  // The first of two author entries wins, so the value is A and not B.
  EXPECT_TRUE(gf_readMetaInfo(head, key));
  EXPECT_EQ(key.get(), "A");
  StringParameter date("date", "");
  // An entry that is present but has no value attribute is still found, and it reads as empty.
  EXPECT_TRUE(gf_readMetaInfo(head, date));
  EXPECT_EQ(date.get(), "");
  StringParameter version("version", "");
  EXPECT_FALSE(gf_readMetaInfo(head, version));
  // 12 shows that the first parameter element, with its extra name x and second value 13, is the
  // one used, ahead of the later altitude element with 99.
  EXPECT_EQ(gf_getIntParameter(head, "altitude"), 12);
  EXPECT_EQ(gf_getBoolParameter(head, "flag"), true);
  // The leading space is skipped and the 0x prefix is read as hexadecimal, giving 16.
  EXPECT_EQ(gf_getIntParameter(head, "hex"), 16);
  // A value too large for 32 bits is clamped to the int32 maximum rather than wrapped.
  EXPECT_EQ(gf_getIntParameter(head, "big"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(gf_getStringParameter(head, "missing"), std::nullopt);

  std::vector<std::string> read;
  // The callback runs for each parkpos of the first list only. Only its direct opt children are
  // counted, so "deeper" and "other" are left out, and &amp; in the id is decoded to &.
  gf_forEachParkpos(bytes, [&](const ParkposElement& e) {
    auto text = std::string(gf_attributeText(e.attributes, "id"));
    for (std::size_t i = 0; i < e.optCount(); ++i) text += " " + std::string(gf_attributeText(e.opt(i), "reg"));
    read.push_back(std::move(text));
  });
  EXPECT_EQ(read, (std::vector<std::string>{"A1 R1 R2", "A&2"}));
}

TEST(XmlReader, AMissingFileIsNotFound) {
  TempDir dir;
  auto bytes = gf_loadXmlBytes(dir / "missing.xml");
  EXPECT_EQ(bytes.status, pugi::status_file_not_found);
  // The head of an unloaded file carries a readable description of its status.
  EXPECT_EQ(gf_readStandFileHead(bytes).description(), "File was not found");
}
