#include "airports/learned_file.h"

#include "airports/learned_notes.h"
#include "airports/stand_file_reader.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"
#include "core/settings/control_port.h"
#include "core/settings/meta_block.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_version.h"
#include "core/shell/auto_range.h"
#include "core/shell/control_refresh.h"
#include "core/shell/requests.h"
#include "core/shell/status_line.h"
#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

constexpr double maxStandRadiusMetres = 1000.0;

void lf_logSetting(std::string_view name, const std::string& value) {
  gf_logIndented(fmt::format("{:24}: {}", name, value));
}

std::string lf_boolText(bool value) { return value ? "true" : "false"; }

void lf_applyCheckBox(const StandFileHead& head, CheckBoxParameter& box) {
  const auto value = gf_getBoolParameter(head, box.name);
  if (!value) return;
  box.set(*value);
  gf_setControlCheck(box.controlId, *value);
  lf_logSetting(box.name, lf_boolText(*value));
}

void lf_applyMaxLive(const StandFileHead& head) {
  const auto value = gf_getIntParameter(head, MAX_LIVE.name);
  // Without an entry the user's own choice holds, not one an earlier airport brought.
  MAX_LIVE_SEL.set(value ? MAX_LIVE_SEL.clamp(gf_quantizeMaxLive(*value)) : userMaxLive.load());
  gf_refreshIntControl(MAX_LIVE_SEL);
  if (value) lf_logSetting(MAX_LIVE.name, fmt::format("{}", MAX_LIVE_SEL.get()));
}

void lf_applyRange(const StandFileHead& head) {
  const auto value = gf_getIntParameter(head, LATERAL_RANGE.name);
  if (!value) return;
  const auto range = gf_quantizeRange(*value);
  gf_setRange(range);
  gf_refreshIntControl(RANGE);
  gf_enableControl(RANGE.controlId, true);
  lf_logSetting(LATERAL_RANGE.name, fmt::format("{}", range));
}

void lf_applyAutoRange(const StandFileHead& head) {
  const auto value = gf_getBoolParameter(head, AUTO_RANGE.name);
  if (!value) return;
  AUTO_RANGE.set(*value);
  gf_setControlCheck(AUTO_RANGE.controlId, *value);
  gf_enableControl(RANGE.controlId, false);
  if (*value) {
    savedManualRange.store(RANGE.get());
    gf_applyAutoRange();
  } else {
    gf_enableControl(RANGE.controlId, true);
    gf_setRange(savedManualRange.load());
    gf_clearMessage();
  }
  gf_refreshIntControl(RANGE);
  lf_logSetting(AUTO_RANGE.name, lf_boolText(*value));
}

void lf_applyParkingPercentage(const StandFileHead& head) {
  const auto value = gf_getIntParameter(head, parking_percentage.name);
  parking_percentage.set(value ? parking_percentage.clamp(*value) : 30);
  gf_refreshIntControl(parking_percentage);
  gf_enableControl(parking_percentage.controlId, true);
  if (value) lf_logSetting(parking_percentage.name, fmt::format("{}", parking_percentage.get()));
}

void lf_applyMaxFit(const StandFileHead& head) {
  const auto value = gf_getIntParameter(head, MAX_FIT.name);
  if (!value) return;
  MAX_FIT.set(MAX_FIT.clamp(*value));
  MAX_FIT_FL.set(static_cast<float>(MAX_FIT.get()) * 0.5f + 0.5f);
  gf_refreshFloatControl(MAX_FIT_FL);
  gf_logIndented(fmt::format("{:24}: {} (max number of half hours, is {} hrs decimal)", MAX_FIT.name, MAX_FIT.get(),
                             gf_numberText(MAX_FIT_FL.get())));
}

void lf_applySettings(const StandFileHead& head) {
  lf_applyCheckBox(head, LEARN_SOFT);
  lf_applyMaxLive(head);
  lf_applyRange(head);
  lf_applyAutoRange(head);
  lf_applyCheckBox(head, PARK_FAKE);
  lf_applyCheckBox(head, WEEK);
  lf_applyCheckBox(head, PARK_SOFT);
  lf_applyParkingPercentage(head);
  lf_applyCheckBox(head, INITIAL_LOAD_ONLY);
  lf_applyMaxFit(head);
}

// An element as it goes back into the file when nothing takes it: as the format has it, each
// attribute given once. Given twice, it reads as its first one, and so it is written.
std::string lf_keptText(pugi::xml_node element) {
  pugi::xml_document copy;
  const auto copyAttributes = [](pugi::xml_node from, pugi::xml_node to) {
    for (const auto attribute : from.attributes())
      if (!to.attribute(attribute.name())) to.append_copy(attribute);
  };
  auto kept = copy.append_child(element.name());
  copyAttributes(element, kept);
  for (const auto opt : element.children("opt")) copyAttributes(opt, kept.append_child("opt"));
  return gf_elementText(kept);
}

// The notes of one stand's element, each before the option it preceded as the options find
// their places; those of an option that is not written go before the next.
class StandNoteTaker {
public:
  StandNoteTaker(std::vector<StandNote>& notes, pugi::xml_node element) : notes_(notes), element_(element) {
    for (auto& text : gf_notesBefore(element)) notes_.push_back({StandNote::Place::BeforeStand, 0, std::move(text)});
  }
  void beforeOption(pugi::xml_node opt, std::int32_t number) { lf_take(opt, StandNote::Place::BeforeOption, number); }
  void beforeKeptOption(pugi::xml_node opt, std::int32_t index) {
    lf_take(opt, StandNote::Place::BeforeKeptOption, index);
  }
  void carry(pugi::xml_node opt) {
    for (auto& text : gf_notesBefore(opt)) carried_.push_back(std::move(text));
  }
  void end() {
    for (auto& text : gf_notesAtEnd(element_)) carried_.push_back(std::move(text));
    for (auto& text : carried_) notes_.push_back({StandNote::Place::End, 0, std::move(text)});
    carried_.clear();
  }

private:
  void lf_take(pugi::xml_node opt, StandNote::Place place, std::int32_t index) {
    carry(opt);
    for (auto& text : carried_) notes_.push_back({place, index, std::move(text)});
    carried_.clear();
  }

  std::vector<StandNote>& notes_;
  pugi::xml_node element_;
  std::vector<std::string> carried_;
};

// A stand element that no stand takes goes back into the file as it was, with its notes.
void lf_keepStand(pugi::xml_node element, ParkLearnedFile& learned) {
  const auto place = learned.keptParkpos.size();
  learned.keptParkpos.push_back(lf_keptText(element));
  std::vector<StandNote> notes;
  StandNoteTaker taker(notes, element);
  std::int32_t ordinal = 0;
  for (const auto opt : element.children("opt")) taker.beforeOption(opt, ++ordinal);
  taker.end();
  if (!notes.empty()) learned.notes.keptStands[place] = std::move(notes);
}

// A stand's place and radius as the file keeps them: the writer writes them with 6 and 1
// decimals, and a stand must read back as it read, or it would be lost at the second save.
struct WrittenPlace {
  double lat = 0.0;
  double lon = 0.0;
  double radius = 0.0;
};

WrittenPlace lf_writtenPlace(pugi::xml_node element) {
  const auto written = [&](const char* name, int decimals) {
    return std::strtod(fmt::format("{:.{}f}", element.attribute(name).as_double(), decimals).c_str(), nullptr);
  };
  return {written("latitude", 6), written("longitude", 6), written("radius", 1)};
}

// Reads the element of a stand of the learned file's own (manual, or of a handmade file) into
// a stand appended to the list, with what goes back into the file with it; false when it
// holds no stand (gf_readParkpos).
bool lf_readStand(pugi::xml_node element, const std::string& id, std::int32_t base, StandList& stands,
                  ParkLearnedFile& learned) {
  const auto place = lf_writtenPlace(element);
  if (place.lat == 0.0 && place.lon == 0.0) return false;
  std::vector<std::string> kept;
  if (!gf_readParkpos(element, id, base, stands, &kept)) return false;
  auto& stand = stands.back();
  stand.extraAttributes = gf_firstAttributes(stand.extraAttributes);
  for (auto& [number, attributes] : stand.optionAttributes) attributes = gf_firstAttributes(attributes);
  // The options it kept are those that read as their text; the others are its options, in order.
  std::vector<StandNote> notes;
  StandNoteTaker taker(notes, element);
  std::size_t next = 0;
  std::int32_t number = 0;
  for (const auto opt : element.children("opt")) {
    if (next < kept.size() && kept[next] == gf_elementText(opt)) {
      kept[next] = lf_keptText(opt);
      taker.beforeKeptOption(opt, static_cast<std::int32_t>(next++));
    } else {
      taker.beforeOption(opt, ++number);
    }
  }
  taker.end();
  if (!kept.empty()) learned.keptOptions[id] = std::move(kept);
  if (!notes.empty()) learned.notes.stands[id] = std::move(notes);
  return true;
}

// The uses of one stand's options (day, reality, registration, airline and type), each
// with the half-hours of all its options: a new option is the same use as one recorded when
// it meets their union. A use is kept by the place in the list of the first option that
// records it, with its hash, in a table of open addressing: no text and no allocation per
// option. The options are looked up in the stand list as it is at each call, which may have
// grown. One table serves stand after stand, its room kept.
class UseTable {
public:
  explicit UseTable(const StandList& stands) : stands_(&stands) {}

  // Starts over with the uses of the stand's options, with room for `more` options besides.
  void reset(std::size_t stand, std::size_t more) {
    stand_ = stand;
    const auto& options = (*stands_)[stand].options;
    std::size_t size = 16;
    while (size < 2 * (options.size() + more + 1)) size *= 2;
    slots_.assign(size, Slot{});
    used_ = 0;
    for (std::size_t k = 0; k < options.size(); ++k) hoursOf(k) |= options[k].hours;
  }

  // The half-hours of the use of option k, entered with none when the use is new.
  std::uint64_t& hoursOf(std::size_t k) {
    if (2 * (used_ + 1) > slots_.size()) lf_grow();
    const auto hash = lf_hash(k);
    auto& slot = lf_find(k, hash);
    if (slot.option == empty) {
      slot.option = static_cast<std::uint32_t>(k);
      slot.hash = hash;
      ++used_;
    }
    return slot.hours;
  }

private:
  static constexpr std::uint32_t empty = 0xFFFFFFFF;
  struct Slot {
    std::uint32_t option = empty;
    std::uint32_t hash = 0;
    std::uint64_t hours = 0;
  };

  const StandOptionData& lf_option(std::size_t k) const { return (*stands_)[stand_].options[k]; }

  // The texts' bytes gathered into words, eight at a time, each word and each text's length
  // mixed in with a multiplication: the texts are short, and a multiplication per byte made
  // the hash the slowest part of merging an option.
  static std::uint64_t lf_mix(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0x9E3779B97F4A7C15u;
    return h ^ h >> 29;
  }

  std::uint32_t lf_hash(std::size_t k) const {
    const auto& o = lf_option(k);
    auto h = lf_mix(0, static_cast<std::uint64_t>(o.day) * 2 + (o.real ? 1 : 0));
    for (const std::string_view s :
         {std::string_view(o.registration), std::string_view(o.airline), std::string_view(o.type)}) {
      std::uint64_t word = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
        word = word << 8 | static_cast<unsigned char>(s[i]);
        if (i % 8 == 7) {
          h = lf_mix(h, word);
          word = 0;
        }
      }
      h = lf_mix(lf_mix(h, word), s.size());
    }
    return static_cast<std::uint32_t>(h);
  }

  bool lf_sameUse(std::size_t a, std::size_t b) const {
    const auto& x = lf_option(a);
    const auto& y = lf_option(b);
    return x.day == y.day && x.real == y.real && x.registration == y.registration && x.airline == y.airline &&
           x.type == y.type;
  }

  // The slot of option k's use, or the empty slot where it goes.
  Slot& lf_find(std::size_t k, std::uint32_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask)
      if (slots_[i].option == empty || (slots_[i].hash == hash && lf_sameUse(slots_[i].option, k))) return slots_[i];
  }

  void lf_grow() {
    auto old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(16, 2 * old.size()), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const auto& slot : old) {
      if (slot.option == empty) continue;
      auto i = slot.hash & mask;
      while (slots_[i].option != empty) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  const StandList* stands_;
  std::size_t stand_ = 0;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

struct Merge {
  StandList& stands;
  const fs::path& path;
  ParkLearnedFile& learned;
  // Elements the reader passes over, as the stands' elements are looked at one by one; with
  // what the stands could not take and is not kept either (`conflicts`) the file is not read
  // whole. The conflicts count after the elements passed over.
  UnreadElements& unread;
  UnreadElements conflicts;
  std::unordered_map<std::string, std::size_t> byName;
  // Of the stand being merged: made again from its options when a stand comes again.
  UseTable uses;

  void keep(pugi::xml_node element) { lf_keepStand(element, learned); }

  // Only the radius change stays behind: the rest of the element is merged and goes back
  // into the file with its stand. Kept apart, it reads back as itself, whatever the stand's
  // own radius becomes.
  void keepRadiusChange(pugi::xml_node element) {
    pugi::xml_document change;
    auto parkpos = change.append_child("parkpos");
    for (const auto attribute : element.attributes()) {
      const std::string_view name = attribute.name();
      if ((name == "id" || name == "radius_change" || name == "radius") && !parkpos.attribute(attribute.name()))
        parkpos.append_copy(attribute);
    }
    learned.keptParkpos.push_back(gf_elementText(parkpos));
  }

  // The place among the stand's kept options that the option takes.
  std::int32_t keepOption(const std::string& name, pugi::xml_node opt) {
    gf_logWarning(fmt::format("learned stand {}: option of {} kept as it is, unused: day '{}', hh '{}'", name,
                              opt.attribute("reg").value(), opt.attribute("day").value(), opt.attribute("hh").value()));
    auto& kept = learned.keptOptions[name];
    kept.push_back(lf_keptText(opt));
    return static_cast<std::int32_t>(kept.size() - 1);
  }

  // Attributes of the user's own go back with the stand. Another element of the same stand
  // that gives one of them another value is not read whole.
  void addAttributes(StandData& stand, pugi::xml_node element) {
    for (auto& attribute : gf_firstAttributes(gf_unknownAttributes(element))) {
      const auto same = std::find_if(stand.extraAttributes.begin(), stand.extraAttributes.end(),
                                     [&](const auto& a) { return a.first == attribute.first; });
      if (same == stand.extraAttributes.end())
        stand.extraAttributes.push_back(std::move(attribute));
      else if (same->second != attribute.second)
        conflicts.note([&] {
          return fmt::format("{} of parkpos {} given again, as {}", attribute.first, stand.name, attribute.second);
        });
    }
  }

  void manualStand(const std::string& id, pugi::xml_node element) {
    if (byName.contains(id)) {
      gf_logWarning(fmt::format("manually created standid {} already exists in {}", id, gf_pathText(path)));
      keep(element);
      return;
    }
    const auto place = lf_writtenPlace(element);
    if ((std::abs(place.lat) <= 0.0001 && std::abs(place.lon) <= 0.0001) || place.radius == 0.0 ||
        !lf_readStand(element, id, 0, stands, learned)) {
      gf_logWarning(fmt::format("manually created standid {} misses correct attributes in {}", id, gf_pathText(path)));
      keep(element);
      return;
    }
    stands.back().manual = true;
    byName.emplace(id, stands.size() - 1);
  }

  void mergeStand(std::size_t index, pugi::xml_node element) {
    auto& stand = stands[index];
    // A manual stand is written in full: what changes it becomes its own value, and a radius
    // the file keeps as none would leave no stand at the next read.
    if (element.attribute("radius_change").as_bool()) {
      const double metres = element.attribute("radius").as_double();
      if (std::isfinite(metres) && metres >= 0.0 && metres <= maxStandRadiusMetres &&
          !(stand.manual && lf_writtenPlace(element).radius == 0.0)) {
        stand.radius = metres / metresPerNm;
        stand.radius_change = !stand.manual;
      } else {
        gf_logWarning(fmt::format("learned stand {} in {}: radius out of range", stand.name, gf_pathText(path)));
        keepRadiusChange(element);
      }
    }
    if (element.attribute("cargo_change").as_bool()) {
      stand.cargo = element.attribute("cargo").as_bool();
      stand.cargo_change = !stand.manual;
    }
    addAttributes(stand, element);
    auto number = gf_nextOptionNumber(stand.options);
    // Room for all at once (its children are its options, but for what a damaged file holds),
    // or twice as much when the stand comes again.
    const auto children = static_cast<std::size_t>(std::distance(element.begin(), element.end()));
    const auto needed = stand.options.size() + children;
    if (needed > stand.options.capacity()) stand.options.reserve(std::max(needed, 2 * stand.options.capacity()));
    uses.reset(index, children);
    StandNoteTaker notes(learned.notes.stands[stand.name], element);
    AttributeList unknown;
    // Its `opt` children as children("opt") gives them, without the iterator's own calls.
    for (auto opt = element.child("opt"); opt; opt = opt.next_sibling("opt")) {
      if (!gf_appendOption(stand.options, opt, number, 0, &unknown)) {
        notes.beforeKeptOption(opt, keepOption(stand.name, opt));
        continue;
      }
      const auto added = stand.options.size() - 1;
      auto& hours = uses.hoursOf(added);
      if ((hours & stand.options[added].hours) != 0) {
        // A use recorded already: one that carries attributes of the user's own stays in
        // the file as it is; what stood before one that does not goes with the next.
        if (!unknown.empty()) {
          auto& kept = learned.keptOptions[stand.name];
          kept.push_back(lf_keptText(opt));
          notes.beforeKeptOption(opt, static_cast<std::int32_t>(kept.size() - 1));
        } else {
          notes.carry(opt);
        }
        stand.options.pop_back();
        continue;
      }
      notes.beforeOption(opt, number);
      if (!unknown.empty()) stand.optionAttributes.emplace_back(number, gf_firstAttributes(unknown));
      hours |= stand.options[added].hours;
      ++number;
    }
    notes.end();
    if (learned.notes.stands[stand.name].empty()) learned.notes.stands.erase(stand.name);
  }

  void take(pugi::xml_node element) {
    const std::string id = element.attribute("id").value();
    if (element.attribute("manual").as_bool()) {
      manualStand(id, element);
      return;
    }
    const auto found = byName.find(id);
    if (found == byName.end()) {
      gf_log(fmt::format("learned stand {} in {} not found?", id, gf_pathText(path)));
      keep(element);
      return;
    }
    mergeStand(found->second, element);
  }

  // The element children of the first top-level `parkpositions`, each looked at and, a
  // `parkpos`, taken. Each stand's element goes from the document once it is taken, with
  // what stood before it: the document is read once, and the memory of what was merged takes
  // the options merged from what follows, so that the read needs little more room than the
  // document.
  void run(StandFileDocument& standFile) {
    byName.reserve(stands.size() * 2);
    for (std::size_t k = 0; k < stands.size(); ++k) byName.try_emplace(stands[k].name, k);
    auto list = gf_standListElement(standFile);
    for (auto child = list.first_child(); child;) {
      const auto next = child.next_sibling();
      if (child.type() == pugi::node_element) {
        gf_noteUnreadListElement(child, unread);
        if (std::string_view(child.name()) == "parkpos") {
          take(child);
          while (list.first_child() != next) list.remove_child(list.first_child());
        }
      }
      child = next;
    }
    if (conflicts.count > 0) {
      if (unread.count == 0) unread.first = conflicts.first;
      unread.count += conflicts.count;
    }
  }
};

void lf_readHandmade(const StandFileDocument& standFile, StandList& stands, ParkLearnedFile& learned) {
  stands.clear();
  std::unordered_set<std::string> ids;
  ids.reserve(512);
  gf_forEachParkpos(standFile, [&](pugi::xml_node element) {
    std::string id = element.attribute("id").value();
    if (!ids.insert(id).second)
      throw hvm::UserErrorException(94, fmt::format("Parking position {} appears more than once?", id));
    // A stand without a place or with values out of range is no stand to park on, but it
    // stays in the file for the user to mend.
    if (!lf_readStand(element, id, 1, stands, learned)) lf_keepStand(element, learned);
  });
}

// Applies and merges a learned file whose head has loaded; `path` names it in the log.
void lf_readLearned(const fs::path& path, StandFileDocument& standFile, const StandFileHead& head,
                    const ParkAirportFileInfo& info, StandList& stands, ParkLearnedFile& learned) {
  if (!gf_readMetaInfo(head, author) || !gf_readMetaInfo(head, date) || !gf_readMetaInfo(head, version)) {
    gf_log(fmt::format("'{}' not read: its meta block lacks author, date or version", gf_pathText(path)));
    return;
  }
  const auto name = gf_getStringParameter(head, "airport_name").value_or("");
  if (name != info.airport_name)
    gf_showMessage(fmt::format("Warning: learned file airport name: '{}' differs from archived file airport name: '{}'",
                               name, info.airport_name),
                   true);
  lf_applySettings(head);
  const auto handmade = gf_getStringParameter(head, "handmade");
  // Elements the reader passes over would be gone after the next save: the file is then not
  // read whole, and kept aside with them. The merge looks at the stands' elements as it reads
  // them.
  UnreadElements unread;
  if (handmade)
    unread = gf_unreadStandElements(standFile);
  else
    gf_noteUnreadHead(standFile, unread);
  for (const auto attribute : gf_standListElement(standFile).attributes())
    learned.parkpositionsAttributes.emplace_back(attribute.name(), attribute.value());
  learned.parkpositionsAttributes = gf_firstAttributes(learned.parkpositionsAttributes);
  gf_readHeadNotes(standFile, info.publisher, handmade.has_value(), learned.notes);
  learned.notes.listEnd = gf_notesAtEnd(gf_standListElement(standFile));
  if (handmade) {
    parkFileHandmade = true;
    lf_readHandmade(standFile, stands, learned);
    gf_logIndented(fmt::format("{:24}: {}", "handmade", *handmade));
  } else {
    parkFileHandmade = false;
    Merge{stands, path, learned, unread, {}, {}, UseTable(stands)}.run(standFile);
  }
  if (unread.count > 0) {
    gf_logWarning(fmt::format("'{}': {} part{} of its stands not read, the first: {}", gf_pathText(path), unread.count,
                              gf_plural(unread.count), unread.first));
    return;
  }
  learned.state = LearnedFileState::Merged;
}

void lf_readLearnedFile(const fs::path& path, const ParkAirportFileInfo& info, StandList& stands,
                        ParkLearnedFile& learned) {
  auto standFile = gf_loadStandFile(path);
  const auto head = gf_readStandFileHead(standFile);
  if (!head.loaded()) {
    gf_log(
        fmt::format("{} found, but could not be loaded, saved as *.0.xml: {}", gf_pathText(path), head.description()));
    return;
  }
  gf_log(fmt::format("Read from learned airport file: '{}'", gf_pathText(path)));
  lf_readLearned(path, standFile, head, info, stands, learned);
}

// The bytes of a file; none when it cannot be read.
std::optional<std::string> lf_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (file.bad() || !file.is_open()) return std::nullopt;
  return bytes;
}

// A copy kept before of the same bytes (EHAM0.xml, EHAM0-2.xml, ...): the program stopped
// before it could save what it read of the file, and reads the same file again.
std::optional<fs::path> lf_sameCopy(const fs::path& path, const fs::path& first) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return std::nullopt;
  const auto stem = first.stem().native();
  const auto extension = first.extension().native();
  std::optional<std::string> bytes;
  for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
    const auto& name = entry.path();
    if (name.extension().native() != extension) continue;
    const auto nameStem = name.stem().native();
    // The first name, or the first name with "-" and a number before its extension.
    const bool copyName =
        nameStem == stem ||
        (nameStem.size() > stem.size() + 1 && nameStem.starts_with(stem) && nameStem[stem.size()] == '-' &&
         std::all_of(nameStem.begin() + static_cast<std::ptrdiff_t>(stem.size()) + 1, nameStem.end(),
                     [](auto c) { return c >= '0' && c <= '9'; }));
    if (!copyName || !entry.is_regular_file(error) || entry.file_size(error) != size || error) continue;
    if (!bytes) bytes = lf_bytes(path);
    if (bytes && bytes == lf_bytes(name)) return name;
  }
  return std::nullopt;
}

// A learned file that could not be read whole is kept for the user to mend as the copy with
// "0" before its extension (EHAM0.xml), so that learning goes on in the file itself: the
// next save replaces it with what was read of it and what is learned now. A copy kept
// before may hold what exists nowhere else: a later one goes beside it (EHAM0-2.xml, ...),
// unless one holds the same bytes already.
void lf_keepAside(const fs::path& path, ParkLearnedFile& learned) {
  if (learned.state == LearnedFileState::Merged || !fs::exists(path)) return;
  auto first = path;
  first.replace_filename(path.stem().concat("0").concat(path.extension().native()));
  if (const auto same = lf_sameCopy(path, first)) {
    learned.state = LearnedFileState::KeptAside;
    gf_log(fmt::format("'{}' could not be read whole and is kept already as '{}', what is learned goes on in '{}'",
                       gf_pathText(path), gf_pathText(*same), gf_pathText(path)));
    return;
  }
  const auto copy = gf_freeNameBeside(first);
  try {
    gf_copyFileOver(path, copy);
  } catch (const std::exception& e) {
    gf_log(fmt::format("'{}' could not be read whole nor kept aside, it is not replaced: {}", gf_pathText(path),
                       e.what()));
    return;
  }
  learned.state = LearnedFileState::KeptAside;
  gf_log(fmt::format("'{}' could not be read whole and is kept as '{}', what is learned goes on in '{}'",
                     gf_pathText(path), gf_pathText(copy), gf_pathText(path)));
}

} // namespace

std::int32_t gf_quantizeMaxLive(std::int32_t value) {
  if (value == 0) return 0;
  if (value < 0 || value >= 300) return 500;
  if (value <= 17) return 10;
  if (value <= 37) return 25;
  if (value <= 62) return 50;
  if (value <= 87) return 75;
  return 100;
}

void gf_readLearned(const fs::path& path, const ParkAirportFileInfo& info, StandList& stands,
                    ParkLearnedFile& learned) {
  // Nothing of an earlier read stays: what is kept comes from this one.
  learned = {learned.path, LearnedFileState::NotMerged, {}};
  try {
    lf_readLearnedFile(path, info, stands, learned);
  } catch (const std::exception& e) {
    learned.state = LearnedFileState::NotMerged;
    gf_log(fmt::format("{}: {}", "lf_readLearned", e.what()));
  }
  try {
    lf_keepAside(path, learned);
  } catch (const std::exception& e) {
    gf_log(fmt::format("{}: {}", "lf_readLearned", e.what()));
  }
}

void gf_readUnsavedLearned(const fs::path& path, std::string_view text, bool fileNotKept,
                           const ParkAirportFileInfo& info, StandList& stands, ParkLearnedFile& learned) {
  // Nothing of an earlier read stays: what is kept comes from this one.
  learned = {learned.path, LearnedFileState::NotMerged, {}};
  gf_log(fmt::format("what was learned for '{}' could not be saved yet: it is read instead of the file",
                     gf_pathText(path)));
  // Made by the program's own writer, it reads whole; should it not, the file is not replaced.
  try {
    auto standFile = gf_standFileOfText(text);
    const auto head = gf_readStandFileHead(standFile);
    if (!head.loaded()) {
      gf_log(fmt::format("what was learned for '{}' could not be read: {}", gf_pathText(path), head.description()));
      return;
    }
    lf_readLearned(path, standFile, head, info, stands, learned);
    // The file itself, not read whole, still waits to be kept aside before a save may
    // replace it.
    if (fileNotKept && learned.state == LearnedFileState::Merged && fs::exists(path)) {
      learned.state = LearnedFileState::NotMerged;
      lf_keepAside(path, learned);
    }
  } catch (const std::exception& e) {
    learned.state = LearnedFileState::NotMerged;
    gf_log(fmt::format("{}: {}", "lf_readLearned", e.what()));
  }
}
