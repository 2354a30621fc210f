/*
 * Loads a stand file into a pugixml document and reads it through small element walks rather than
 * XPath. gf_readStandFileHead gathers the meta and parameter entries as name views into the
 * document, so the document must stay alive while the head is used. The typed getters then look
 * names up in those lists. Stands are visited through the first top-level parkpositions. The
 * unread-element checks walk the same tree to count the elements and repeated attributes the
 * readers skip, putting only the first into words.
 */
#include "airports/stand_file_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <limits>

namespace {

// An entry of /meta/info or /parameters/parameter: pugixml's XPath [@name='..'] looks at the
// first `name` attribute of an element only, and the lookups read its first `value`.
void lf_addEntry(StandFileHead::Entries& entries, pugi::xml_node element) {
  // An element without a name attribute adds nothing. A name already held keeps its first element,
  // so a later duplicate is ignored. The name is a view into the document's memory.
  const auto nameAttribute = element.attribute("name");
  if (!nameAttribute) return;
  const std::string_view name = nameAttribute.value();
  if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; }))
    entries.emplace_back(name, element.attribute("value"));
}

// The element children of a node.
template <typename Take> void lf_forEachElement(pugi::xml_node node, Take take) {
  // Text, comment and other non-element nodes are passed over; comments are in the tree because
  // standFileParsing keeps them.
  for (auto child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) take(child);
}

// The element children of a node with the given name, as a path step names them.
template <typename Take> void lf_forEachElement(pugi::xml_node node, std::string_view name, Take take) {
  lf_forEachElement(node, [&](pugi::xml_node child) {
    // Compares the whole name exactly, letter case included: "Parkpos" is not "parkpos".
    if (child.name() == name) take(child);
  });
}

const pugi::xml_attribute* lf_entry(const StandFileHead::Entries& entries, std::string_view name) {
  // A linear search that takes the first match; lf_addEntry keeps names unique, so there is at
  // most one.
  for (const auto& [key, value] : entries)
    if (key == name) return &value;
  return nullptr;
}

} // namespace

std::string StandFileHead::description() const {
  // A parse result made only to borrow pugixml's text for the stored status.
  pugi::xml_parse_result result;
  result.status = status;
  return result.description();
}

StandFileDocument gf_loadStandFile(const std::filesystem::path& path) {
  StandFileDocument file;
  file.status = file.document.load_file(path.c_str(), standFileParsing).status;
  return file;
}

StandFileDocument gf_standFileOfText(std::string_view text) {
  StandFileDocument file;
  // The text is copied because a string_view need not end in a NUL. Everything from the first NUL
  // on is cut off and never parsed.
  file.status =
      file.document.load_string(std::string(text.substr(0, text.find('\0'))).c_str(), standFileParsing).status;
  return file;
}

StandFileHead gf_readStandFileHead(StandFileDocument& file) {
  StandFileHead head;
  head.status = file.status;
  // A file that did not load gives a head with its status and no entries.
  if (!head.loaded()) return head;
  // Every top-level meta and parameters element is walked, so entries from several of them merge,
  // with the first of a name winning.
  lf_forEachElement(file.document, "meta", [&](pugi::xml_node meta) {
    lf_forEachElement(meta, "info", [&](pugi::xml_node info) { lf_addEntry(head.metaInfo, info); });
  });
  lf_forEachElement(file.document, "parameters", [&](pugi::xml_node parameters) {
    lf_forEachElement(parameters, "parameter",
                      [&](pugi::xml_node parameter) { lf_addEntry(head.parameters, parameter); });
  });
  return head;
}

pugi::xml_node gf_standListElement(const StandFileDocument& file) {
  if (file.status != pugi::status_ok) return {};
  pugi::xml_node list;
  lf_forEachElement(file.document, "parkpositions", [&](pugi::xml_node found) {
    // Later top-level parkpositions are ignored here; gf_noteUnreadHead reports them.
    if (!list) list = found;
  });
  return list;
}

void gf_forEachParkpos(const StandFileDocument& file, const std::function<void(pugi::xml_node)>& take) {
  lf_forEachElement(gf_standListElement(file), "parkpos", take);
}

namespace {

// An attribute given twice reads as its first one; the file written again holds only that.
// A hundred thousand options are looked at: a name is compared with those before it only when
// one of them begins with a letter of the same 64 as its first (the low six bits of the byte).
template <typename Where> void lf_noteGivenTwice(pugi::xml_node element, UnreadElements& unread, Where where) {
  // Example: "id" sets bit 'i' & 63 = 41. A later attribute that begins with 'i', or with any byte
  // sharing those low six bits, is compared by strcmp with every earlier one. Only the first
  // duplicate per element is noted.
  std::uint64_t firstLetters = 0;
  for (auto a = element.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const auto letter = std::uint64_t{1} << (static_cast<unsigned char>(name[0]) & 63u);
    if ((firstLetters & letter) != 0)
      for (auto b = element.first_attribute(); b != a; b = b.next_attribute())
        if (std::strcmp(b.name(), name) == 0) {
          unread.note([&] { return fmt::format("{} given twice in {}", name, where()); });
          return;
        }
    firstLetters |= letter;
  }
}

} // namespace

void gf_noteUnreadHead(const StandFileDocument& file, UnreadElements& unread) {
  if (file.status != pugi::status_ok) return;
  const auto list = gf_standListElement(file);
  lf_forEachElement(file.document, [&](pugi::xml_node top) {
    const std::string_view name = top.name();
    const bool head = name == "meta" || name == "parameters";
    // Every top-level element other than the head blocks and the first parkpositions is noted
    // once, and its content is not walked.
    if (!head && top != list) {
      unread.note([&] {
        return name == "parkpositions" ? std::string("a second parkpositions")
                                       : fmt::format("{} beside parkpositions", name);
      });
      return;
    }
    lf_noteGivenTwice(top, unread, [&] { return std::string(name); });
    // The first parkpositions returns here: only its own attributes are checked, and its children
    // are left to gf_noteUnreadListElement.
    if (!head) return;
    const std::string_view entryName = name == "meta" ? "info" : "parameter";
    lf_forEachElement(top, [&](pugi::xml_node entry) {
      if (entry.name() != entryName) {
        unread.note([&] { return fmt::format("{} in {}", entry.name(), name); });
        return;
      }
      const auto where = [&] { return fmt::format("{} {}", entryName, entry.attribute("name").value()); };
      lf_noteGivenTwice(entry, unread, where);
      // Any element inside an info or parameter entry is noted, one note per element.
      lf_forEachElement(entry, [&](pugi::xml_node inner) {
        unread.note([&] { return fmt::format("{} in {}", inner.name(), where()); });
      });
    });
  });
}

void gf_noteUnreadListElement(pugi::xml_node element, UnreadElements& unread) {
  if (std::string_view(element.name()) != "parkpos") {
    unread.note([&] { return fmt::format("{} in parkpositions", element.name()); });
    return;
  }
  // The id is read only when a note is put into words.
  const auto id = [&] { return element.attribute("id").value(); };
  lf_noteGivenTwice(element, unread, [&] { return fmt::format("parkpos {}", id()); });
  lf_forEachElement(element, [&](pugi::xml_node opt) {
    if (std::string_view(opt.name()) != "opt") {
      unread.note([&] { return fmt::format("{} in parkpos {}", opt.name(), id()); });
      return;
    }
    lf_noteGivenTwice(opt, unread, [&] { return fmt::format("an opt of parkpos {}", id()); });
    lf_forEachElement(opt, [&](pugi::xml_node inner) {
      unread.note([&] { return fmt::format("{} in an opt of parkpos {}", inner.name(), id()); });
    });
  });
}

UnreadElements gf_unreadStandElements(const StandFileDocument& file) {
  UnreadElements unread;
  if (file.status != pugi::status_ok) return unread;
  gf_noteUnreadHead(file, unread);
  // Head first, then each element child of the first parkpositions, in the order the split
  // functions require.
  lf_forEachElement(gf_standListElement(file),
                    [&](pugi::xml_node element) { gf_noteUnreadListElement(element, unread); });
  return unread;
}

bool gf_readMetaInfo(const StandFileHead& head, StringParameter& key) {
  if (const auto* value = lf_entry(head.metaInfo, key.name)) {
    // An entry whose element had no value attribute sets the empty text.
    key.set(value->value());
    return true;
  }
  // Not found empties the key, so no earlier value remains in it.
  key.set({});
  return false;
}

std::optional<bool> gf_getBoolParameter(const StandFileHead& head, std::string_view name) {
  const auto* value = lf_entry(head.parameters, name);
  // An absent parameter gives nullopt, which keeps it apart from a present false.
  if (!value) return std::nullopt;
  return value->as_bool();
}

std::optional<std::int32_t> gf_getIntParameter(const StandFileHead& head, std::string_view name) {
  const auto* value = lf_entry(head.parameters, name);
  if (!value) return std::nullopt;
  // Example: "5000000000" clamps to 2147483647, and "-5000000000" clamps to -2147483648.
  return static_cast<std::int32_t>(std::clamp<long long>(value->as_llong(), std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::string> gf_getStringParameter(const StandFileHead& head, std::string_view name) {
  const auto* value = lf_entry(head.parameters, name);
  if (!value) return std::nullopt;
  return std::string(value->value());
}
