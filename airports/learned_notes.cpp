#include "airports/learned_notes.h"

#include "core/files.h"
#include "core/settings/parameters.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

namespace {

// Notes are read and put back with the stand file's parsing; one note may hold several
// nodes (a text beside a comment), and a text of its own stands at the top of no document.
constexpr unsigned noteParsing = standFileParsing | pugi::parse_fragment;

bool lf_isElement(pugi::xml_node node) { return node.type() == pugi::node_element; }

std::string lf_nodeText(pugi::xml_node node) {
  std::ostringstream text;
  node.print(text, "", pugi::format_raw);
  return text.str();
}

// An entry of the user's own as it goes back into the file: its attributes, the first of
// each name, and its comments and text; what it nests is read nowhere and is not written.
std::string lf_entryText(pugi::xml_node entry) {
  pugi::xml_document copy;
  auto element = copy.append_child(entry.name());
  for (const auto attribute : entry.attributes())
    if (!element.attribute(attribute.name())) element.append_copy(attribute);
  for (const auto child : entry.children())
    if (!lf_isElement(child)) element.append_copy(child);
  return lf_nodeText(element);
}

// The entries the program writes into a learned file of this airport: the meta block's and
// the header's, by name. The simulator's entry of the meta block is the program's whichever
// simulator it names.
struct ProgramEntries {
  std::vector<std::string> meta{P3D.name, MSFS.name};
  std::vector<std::string> header;
};

ProgramEntries lf_programEntries(const std::string& publisher, bool handmade) {
  AirportFileData data;
  data.publisher = publisher;
  data.handmade = handmade;
  data.settings = gf_learnedFileSettings();
  ProgramEntries entries;
  pugi::xml_document document;
  gf_makeLearnedFileDocument(document, data);
  for (const auto info : document.child("meta").children("info"))
    entries.meta.emplace_back(info.attribute("name").value());
  for (const auto parameter : document.child("parameters").children("parameter"))
    entries.header.emplace_back(parameter.attribute("name").value());
  return entries;
}

bool lf_contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The entries of a meta block or header: the first entry of each name the program writes is
// its own, and what stands before it and what it holds stay before it, its attributes beside
// the name and value with it; every other entry is the user's and goes at the end with what
// stood before it.
struct EntryReader {
  const char* entryName;
  const std::vector<std::string>& program;
  std::vector<NamedNote>& notes;
  std::vector<std::pair<std::string, AttributeList>>& attributes;
  std::vector<std::string> seen;

  void addAttributes(const std::string& name, pugi::xml_node element, bool entry) {
    AttributeList added;
    for (const auto attribute : element.attributes()) {
      const std::string_view attributeName = attribute.name();
      const bool own = entry && (attribute == element.attribute("name") || attribute == element.attribute("value"));
      if (!own) added.emplace_back(attributeName, attribute.value());
    }
    added = gf_firstAttributes(added);
    if (!added.empty()) attributes.emplace_back(name, std::move(added));
  }

  void read(pugi::xml_node block) {
    addAttributes("", block, false);
    std::vector<std::string> pending;
    for (const auto node : block.children()) {
      if (!lf_isElement(node)) {
        pending.push_back(lf_nodeText(node));
        continue;
      }
      // Any other element is read nowhere: the file is kept aside.
      if (std::string_view(node.name()) != entryName) continue;
      const auto nameAttribute = node.attribute("name");
      const std::string name = nameAttribute.value();
      if (nameAttribute && lf_contains(program, name) && !lf_contains(seen, name)) {
        seen.push_back(name);
        for (const auto child : node.children())
          if (!lf_isElement(child)) pending.push_back(lf_nodeText(child));
        for (auto& text : pending) notes.push_back({name, std::move(text)});
        addAttributes(name, node, true);
      } else {
        for (auto& text : pending) notes.push_back({"", std::move(text)});
        notes.push_back({"", lf_entryText(node)});
      }
      pending.clear();
    }
    for (auto& text : pending) notes.push_back({"", std::move(text)});
  }
};

std::vector<std::string> lf_notesBetween(pugi::xml_node from, pugi::xml_node to) {
  std::vector<std::string> notes;
  for (auto node = from; node && node != to; node = node.next_sibling())
    if (!lf_isElement(node)) notes.push_back(lf_nodeText(node));
  return notes;
}

const char* lf_childName(pugi::xml_node element) {
  return std::string_view(element.name()) == "parkpositions" ? "parkpos" : "opt";
}

void lf_insert(pugi::xml_node parent, pugi::xml_node before, const std::string& text) {
  pugi::xml_document nodes;
  nodes.load_string(text.c_str(), noteParsing);
  for (const auto node : nodes.children()) {
    if (before)
      parent.insert_copy_before(node, before);
    else
      parent.append_copy(node);
  }
}

// The program's element of the block with this name: its entry, or the block itself for the
// empty name.
pugi::xml_node lf_entry(pugi::xml_node block, const std::string& name) {
  if (name.empty()) return block;
  for (const auto entry : block.children())
    if (lf_isElement(entry) && entry.attribute("name").value() == name) return entry;
  return {};
}

void lf_insertEntryNotes(pugi::xml_node block, const std::vector<NamedNote>& notes,
                         const std::vector<std::pair<std::string, AttributeList>>& attributes) {
  // The attributes first: the user's entries at the end may bear the names of the program's.
  for (const auto& [name, list] : attributes) {
    auto element = lf_entry(block, name);
    // An entry the program no longer writes takes them nowhere; no file it writes lacks one.
    if (!element) continue;
    for (const auto& [attributeName, value] : list)
      if (!element.attribute(attributeName.c_str()))
        element.append_attribute(attributeName.c_str()).set_value(value.c_str());
  }
  for (const auto& note : notes)
    lf_insert(block, note.before.empty() ? pugi::xml_node() : lf_entry(block, note.before), note.text);
}

// Puts the notes of one stand into its element as written, whose `opt` elements are counted
// from 1 by `optionPlace` (0: none such written).
template <typename OptionPlace>
void lf_insertStandNotes(pugi::xml_node list, pugi::xml_node parkpos, const std::vector<StandNote>& notes,
                         OptionPlace optionPlace) {
  std::vector<pugi::xml_node> opts;
  for (const auto opt : parkpos.children("opt")) opts.push_back(opt);
  for (const auto& note : notes) {
    if (note.place == StandNote::Place::BeforeStand) {
      lf_insert(list, parkpos, note.text);
      continue;
    }
    const auto place = note.place == StandNote::Place::End ? 0 : optionPlace(note);
    lf_insert(parkpos, place >= 1 && place <= opts.size() ? opts[place - 1] : pugi::xml_node(), note.text);
  }
}

// The stands as the writer lays them out: first the kept stands that are not manual, then
// the data's stands, then the kept manual stands.
void lf_insertListNotes(pugi::xml_node list, const AirportFileData& data, const LearnedNotes& notes) {
  std::vector<pugi::xml_node> elements;
  for (const auto parkpos : list.children("parkpos")) elements.push_back(parkpos);
  std::vector<std::size_t> keptBefore;
  std::vector<std::size_t> keptAfter;
  for (std::size_t k = 0; k < data.keptParkpos.size(); ++k)
    (gf_keptManual(data.keptParkpos[k]) ? keptAfter : keptBefore).push_back(k);
  const bool laidOut = elements.size() == keptBefore.size() + data.stands.size() + keptAfter.size();
  const auto kept = [&](std::size_t k, std::size_t place) {
    const auto found = notes.keptStands.find(k);
    if (found == notes.keptStands.end()) return;
    if (!laidOut) {
      for (const auto& note : found->second) lf_insert(list, {}, note.text);
      return;
    }
    lf_insertStandNotes(list, elements[place], found->second,
                        [](const StandNote& note) { return static_cast<std::size_t>(note.index); });
  };
  for (std::size_t i = 0; i < keptBefore.size(); ++i) kept(keptBefore[i], i);
  for (std::size_t s = 0; s < data.stands.size(); ++s) {
    const auto& stand = data.stands[s];
    const auto found = notes.stands.find(stand.name);
    if (found == notes.stands.end()) continue;
    if (!laidOut) {
      for (const auto& note : found->second) lf_insert(list, {}, note.text);
      continue;
    }
    // The options written, in order, then the kept options.
    std::vector<std::int32_t> written;
    for (const auto& option : stand.options)
      if (option.number != 0) written.push_back(option.number);
    lf_insertStandNotes(list, elements[keptBefore.size() + s], found->second, [&](const StandNote& note) {
      if (note.place == StandNote::Place::BeforeKeptOption) return written.size() + note.index + 1;
      const auto at = std::find(written.begin(), written.end(), note.index);
      return at == written.end() ? std::size_t{0} : static_cast<std::size_t>(at - written.begin()) + 1;
    });
  }
  for (std::size_t i = 0; i < keptAfter.size(); ++i) kept(keptAfter[i], keptBefore.size() + data.stands.size() + i);
  for (const auto& text : notes.listEnd) lf_insert(list, {}, text);
}

} // namespace

bool LearnedNotes::empty() const {
  return top.empty() && meta.empty() && header.empty() && metaAttributes.empty() && headerAttributes.empty() &&
         stands.empty() && keptStands.empty() && listEnd.empty();
}

void gf_readHeadNotes(const StandFileDocument& file, const std::string& publisher, bool handmade, LearnedNotes& notes) {
  if (file.status != pugi::status_ok) return;
  const auto program = lf_programEntries(publisher, handmade);
  EntryReader meta{"info", program.meta, notes.meta, notes.metaAttributes, {}};
  EntryReader header{"parameter", program.header, notes.header, notes.headerAttributes, {}};
  // Before the first element of each name the program writes; what stands before another
  // goes with the next of those.
  std::vector<std::string> written;
  std::vector<std::string> pending;
  for (const auto node : file.document.children()) {
    if (!lf_isElement(node)) {
      pending.push_back(lf_nodeText(node));
      continue;
    }
    const std::string name = node.name();
    if (name == "meta") meta.read(node);
    if (name == "parameters") header.read(node);
    if ((name != "meta" && name != "parameters" && name != "parkpositions") || lf_contains(written, name)) continue;
    written.push_back(name);
    for (auto& text : pending) notes.top.push_back({name, std::move(text)});
    pending.clear();
  }
  for (auto& text : pending) notes.top.push_back({"", std::move(text)});
}

std::vector<std::string> gf_notesBefore(pugi::xml_node element) {
  // Asked of each of a hundred thousand options, which mostly follow one another bare.
  const char* name = element.name();
  auto from = element;
  for (auto before = element.previous_sibling(); before && std::strcmp(before.name(), name) != 0;
       before = before.previous_sibling())
    from = before;
  std::vector<std::string> notes;
  if (from != element) notes = lf_notesBetween(from, element);
  if (element.first_child() && std::string_view(name) == "opt")
    for (auto& text : lf_notesBetween(element.first_child(), {})) notes.push_back(std::move(text));
  return notes;
}

std::vector<std::string> gf_notesAtEnd(pugi::xml_node element) {
  const auto last = element.last_child();
  auto from = last;
  while (from && std::string_view(from.name()) != lf_childName(element)) from = from.previous_sibling();
  return lf_notesBetween(from ? from.next_sibling() : element.first_child(), {});
}

AttributeList gf_firstAttributes(const AttributeList& attributes) {
  AttributeList first;
  for (const auto& attribute : attributes)
    if (std::none_of(first.begin(), first.end(), [&](const auto& a) { return a.first == attribute.first; }))
      first.push_back(attribute);
  return first;
}

std::optional<std::string> gf_learnedFileText(const AirportFileData& data, const LearnedNotes& notes) {
  if (notes.empty()) return gf_airportFileText(data, AirportFileMode::Learned);
  pugi::xml_document document;
  if (!gf_makeLearnedFileDocument(document, data)) return std::nullopt;
  lf_insertEntryNotes(document.child("meta"), notes.meta, notes.metaAttributes);
  lf_insertEntryNotes(document.child("parameters"), notes.header, notes.headerAttributes);
  lf_insertListNotes(document.child("parkpositions"), data, notes);
  for (const auto& note : notes.top)
    lf_insert(document, note.before.empty() ? pugi::xml_node() : document.child(note.before.c_str()), note.text);
  return gf_xmlDocumentText(document);
}
