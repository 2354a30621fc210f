/*
 * Tests the writing of the meta block of info entries and the reading of one entry back into a
 * string parameter. A written block is checked entry by entry, its date against a date this file
 * works out itself. Reading is checked after a save and reload, then on hand-written snippets with
 * missing, repeated or nested entries. The tests change global parameters such as simulatorName,
 * so the first test sets it back.
 */
#include "settings_fixture.h"

#include "core/settings/meta_block.h"
#include "core/settings/parameters.h"

#include <chrono>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

using testing_support::LogCapture;

namespace {

// Defaulted equality lets whole vectors of entries be compared in one EXPECT_EQ.
struct Info {
  std::string name;
  std::string value;
  bool operator==(const Info&) const = default;
};

// Also checks that each child is an info element whose only two attributes are name, then value.
std::vector<Info> infos(pugi::xml_node meta) {
  std::vector<Info> result;
  for (const auto& info : meta.children()) {
    EXPECT_STREQ(info.name(), "info");
    EXPECT_EQ(std::distance(info.attributes_begin(), info.attributes_end()), 2);
    EXPECT_STREQ(info.first_attribute().name(), "name");
    EXPECT_STREQ(info.last_attribute().name(), "value");
    result.push_back({info.attribute("name").value(), info.attribute("value").value()});
  }
  return result;
}

// Today's UTC date as the block writes it, e.g. "Okt 05, 2026", worked out here on its own.
std::string todayText() {
  using namespace std::chrono;
  // Indexed by month number minus one, so October reads months[9].
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
  // Flooring system_clock to days gives the UTC date.
  const year_month_day today{floor<days>(system_clock::now())};
  return fmt::format("{} {:02}, {}", months[static_cast<unsigned>(today.month()) - 1],
                     static_cast<unsigned>(today.day()), static_cast<int>(today.year()));
}

} // namespace

TEST(SettingsMetaBlock, WrittenForEachSimulatorName) {
  const std::pair<const char*, Info> cases[] = {
      {"P3D", {"P3D", "v5/v6"}}, {"MSFS", {"MSFS", "2020"}}, {"", {"MSFS", "2024"}}, {"p3d", {"MSFS", "2024"}}};
  for (const auto& [simulator, last] : cases) {
    simulatorName.set(simulator);
    pugi::xml_document document;
    document.append_child("first");
    // The date is taken before and after the write, so a write that crosses midnight still matches
    // one of them.
    const auto before = todayText();
    ASSERT_TRUE(gf_writeMetaBlock(document));
    const auto after = todayText();
    // The block is appended after the existing "first" child, so it is the last child.
    const auto meta = document.last_child();
    ASSERT_STREQ(meta.name(), "meta");
    auto entries = infos(meta);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(entries[2].value == before || entries[2].value == after) << entries[2].value;
    // The checked date is replaced so the rest compares exactly.
    entries[2].value = "DATE";
    EXPECT_EQ(
        entries,
        (std::vector<Info>{
            {"author", "Hivemoor"}, {"version", "11.0.3"}, {"date", "DATE"}, {"copyright", copyright.get()}, last}))
        << simulator;
  }
  // Restores the shared global for later tests.
  simulatorName.set("MSFS");
  EXPECT_FALSE(copyright.get().empty());
}

TEST(SettingsMetaBlock, NodesThatTakeNoBlock) {
  pugi::xml_document document;
  auto element = document.append_child("airport");
  EXPECT_TRUE(gf_writeMetaBlock(element));
  // The element had no children, so the block is its first one.
  EXPECT_STREQ(element.first_child().name(), "meta");
  // A text node and a null node take no block and return false.
  EXPECT_FALSE(gf_writeMetaBlock(element.append_child(pugi::node_pcdata)));
  EXPECT_FALSE(gf_writeMetaBlock(pugi::xml_node()));
}

TEST(SettingsMetaBlock, ReadBack) {
  LogCapture log;
  pugi::xml_document written;
  ASSERT_TRUE(gf_writeMetaBlock(written));
  written.append_child("parameters");
  // A save and reload makes the read go through parsed XML.
  std::stringstream stream;
  written.save(stream);
  pugi::xml_document document;
  ASSERT_TRUE(document.load(stream));
  // "stale" shows whether a read overwrote the value.
  for (StringParameter* key : {&author, &version, &date}) key->set("stale");
  EXPECT_TRUE(gf_readMetaInfo(document, author));
  EXPECT_TRUE(gf_readMetaInfo(document, version));
  EXPECT_TRUE(gf_readMetaInfo(document, date));
  EXPECT_EQ(author.get(), "Hivemoor");
  EXPECT_EQ(version.get(), "11.0.3");
  EXPECT_FALSE(date.get().empty());

  struct Case {
    const char* xml;
    StringParameter& key;
    bool found;
    const char* value;
  };
  // Missing key: false and emptied; no value attribute: found, empty; repeats: the first counts; a
  // meta under another element or an empty document: not found.
  const Case cases[] = {
      {"<meta><info name='author' value='X'/></meta>", date, false, ""},
      {"<meta><info name='author'/></meta>", author, true, ""},
      {"<meta><info name='version' value='1'/></meta><meta><info name='version' value='2'/></meta>", version, true,
       "1"},
      {"<meta><info name='version' value='3'/><info name='version' value='4'/></meta>", version, true, "3"},
      {"<file><meta><info name='author' value='X'/></meta></file>", author, false, ""},
      // An attribute given twice reads as in the settings file: the first name and the first
      // value count.
      {"<meta><info name='version' name='date' value='5' value='6'/></meta>", version, true, "5"},
      {"<meta><info name='version' name='date' value='5' value='6'/></meta>", date, false, ""},
      {"", author, false, ""},
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    doc.load_string(c.xml);
    c.key.set("stale");
    EXPECT_EQ(gf_readMetaInfo(doc, c.key), c.found) << c.xml;
    EXPECT_EQ(c.key.get(), c.value) << c.xml;
  }

  // A key the query cannot be built from: the query's error is logged.
  StringParameter quoted{"it's", "x"};
  // The apostrophe breaks the query: false, value emptied, and the one error line is the log's
  // only line.
  EXPECT_FALSE(gf_readMetaInfo(document, quoted));
  EXPECT_EQ(quoted.get(), "");
  EXPECT_EQ(log.lines().size(), 1u);
}
