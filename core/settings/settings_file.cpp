#include "core/settings/settings_file.h"

#include "core/files.h"
#include "core/log.h"
#include "core/readable_text.h"
#include "core/settings/control_port.h"
#include "core/settings/file_names.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_version.h"
#include "core/shell/appdata.h"
#include "core/text.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <functional>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Taken around every load-change-save of the settings file and around the folder.
std::mutex settingsMutex;
fs::path settingsFolder;
bool settingsFolderKnown = false;

fs::path lf_folderLocked() {
  if (!settingsFolderKnown) {
    settingsFolder = gf_getAppDataPath() / "Hivemoor";
    settingsFolderKnown = true;
  }
  return settingsFolder;
}

fs::path lf_filePathLocked() { return lf_folderLocked() / settingsFileName; }

// The six ways of reading, in the order of reading, logging and appending; a new file
// holds the entries in this order. Built on first use: the settings are globals of
// another file.
struct SettingsLists {
  std::vector<BoolParameter*> plainBools;
  std::vector<CheckBoxParameter*> checkBoxes;
  std::vector<IntParameter*> plainInts;
  std::vector<std::pair<IntParameter*, const ParameterControl*>> shownInts;
  std::vector<StringParameter*> plainTexts;
  std::vector<TextEditParameter*> shownTexts;
};

const SettingsLists& lf_lists() {
  static const SettingsLists lists{
      {&RANDOM},
      {&AEROWINX,
       &AFG_AUTOMATIC,
       &COLLISION_USER_AIR,
       &COLLISION_USER_GND,
       &COLLISION_LIVE_PARKED_GND,
       &SUPPRESS_STUB,
       &LOG,
       &ALWAYS_ON_TOP,
       &SCAN_LIVERIES,
       &LIG_AUTOMATIC,
       &LIG_PRIORITIZE,
       &SCAN_AIRPORTS,
       &LIGHT_AIRCRAFT,
       &HELICOPTERS,
       &HIGH_PERF_AIRCRAFT,
       &NAV_LIGHTS_WHILE_PARKED,
       &AUTO_RANGE,
       &LEARN_SOFT,
       &STRAIGHT_PBS_ONLY,
       &PARK_SOFT,
       &PARK_FAKE,
       &WEEK,
       &INITIAL_LOAD_ONLY,
       &GUID_CHANGES},
      {&CUSTOM_PARKING_PERCENTAGE, &MAIN_WINDOW_X, &MAIN_WINDOW_Y, &LATERAL_RANGE, &AIRPORT_RANGE,
       &AUTO_RANGE_ABOVE_HEIGHT, &AIRPORT_HEIGHT, &LAST_EPOCH_TIME, &HOLDING_THRESHOLD_METERS, &MAX_HOLDING_MINUTES,
       &CUSTOM_MAX_PARK, &MAX_LIVE, &P3D_VERSION},
      {{&MATCHING_DEPTH, &MATCHING_DEPTH},
       {&RANGE, &RANGE},
       {&MAX_FIT, &MAX_FIT},
       {&AR_ABOVE_HEIGHT, &AR_ABOVE_HEIGHT},
       {&MAX_PARK_SEL, &MAX_PARK_SEL},
       {&MAX_LIVE_SEL, &MAX_LIVE_SEL},
       {&AIRP_RANGE, &AIRP_RANGE},
       {&AIRP_HEIGHT, &AIRP_HEIGHT}},
      {&PROGRAM_VERSION, &SIM_INSTALL_PATH, &PORT_NUMBER, &lfolder0, &lfolder1, &lfolder2,
       &lfolder3,        &lfolder4,         &lfolder5,    &lfolder6, &lfolder7, &lfolder8,
       &lfolder9,        &afolder0,         &afolder1,    &afolder2, &afolder3, &afolder4,
       &afolder5,        &afolder6,         &afolder7,    &afolder8, &afolder9, &PROGRAM_INSTALL_PATH,
       &AIG_VERSION,     &DBASE_VERSION,    &DESTINATION},
      {&BLOCK_CALLSIGN}};
  return lists;
}

// unreadable: the file is there but could not be opened or read, so nothing is known to be
// wrong with what it holds.
enum class FileState { loaded, missing, unreadable, damaged };

// pugixml takes an attribute given twice, which an XML reader should refuse. Every lookup
// here reads the first (pugixml's XPath @name and attribute() alike); written back as it
// stood, the entry would keep the other for the next reader (an editor, the user) to take
// instead. Only the first of each is kept, and the log says what was left out.
void lf_dropRepeatedAttributes(pugi::xml_document& document) {
  for (auto parameters : document.children("parameters"))
    for (auto entry : parameters.children("parameter"))
      for (const std::string_view which : {"name", "value"}) {
        const auto first = entry.attribute(which.data());
        for (auto attribute = first.next_attribute(); attribute;) {
          const auto next = attribute.next_attribute();
          if (attribute.name() == which) {
            gf_logWhileRunning(fmt::format("Parameter '{}' gives its {} twice: \"{}\" is read, \"{}\" left out",
                                           gf_settingText(entry.attribute("name").value()), which,
                                           gf_settingText(first.value()), gf_settingText(attribute.value())));
            entry.remove_attribute(attribute);
          }
          attribute = next;
        }
      }
}

// pugixml reports a file it cannot open as not found, so whether it exists is asked apart.
// Only a regular file is handed to the parser: a folder or a pipe of that name would have
// it ask for an absurd buffer or wait for ever.
FileState lf_loadFile(pugi::xml_document& document, const fs::path& path, std::string& problem) {
  std::error_code ignored;
  const auto type = fs::status(path, ignored).type();
  if (type != fs::file_type::none && type != fs::file_type::not_found && type != fs::file_type::regular) {
    problem = "not a file";
    return FileState::damaged;
  }
  // Another program reading the file for a moment (a virus scanner, a backup, an editor)
  // may hold it open to nobody else: try for a second before giving up on it.
  constexpr int attempts = 100;
  for (int attempt = 1;; ++attempt) {
    const auto result = document.load_file(path.c_str());
    if (result) {
      lf_dropRepeatedAttributes(document);
      return FileState::loaded;
    }
    document.reset(); // a failed parse leaves what it read so far
    if (fs::status(path, ignored).type() == fs::file_type::not_found) return FileState::missing;
    if (result.status != pugi::status_file_not_found && result.status != pugi::status_io_error) {
      problem = result.description();
      return FileState::damaged;
    }
    if (attempt == attempts) {
      problem = result.status == pugi::status_file_not_found ? "it cannot be opened" : result.description();
      return FileState::unreadable;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void lf_logLeftAsItIs(const fs::path& path, const std::string& problem) {
  gf_logWarning(fmt::format("'{}' could not be read ({}); it is left as it is", gf_pathText(path), problem));
}

// A file that does not load may still hold the user's settings: it goes aside before a
// new file takes its place, and when it cannot go aside nothing is written over it.
bool lf_keepDamagedFile(const fs::path& path, const std::string& problem) {
  // A file kept before may be the only copy of the user's settings: a later one takes the
  // next free name (parameters.xml.bad2, .bad3, ...) rather than its place.
  auto kept = path;
  kept += ".bad";
  std::error_code ignored;
  // A name whose state cannot be learnt ends the search rather than looping for ever.
  for (int number = 2; fs::exists(fs::symlink_status(kept, ignored)); ++number) {
    kept = path;
    kept += ".bad" + std::to_string(number);
  }
  return gf_keepDamagedFile(path, kept, problem);
}

std::string lf_entryQuery(const std::string& name) { return fmt::format("/parameters/parameter[@name='{}']", name); }

pugi::xml_node lf_findEntry(const pugi::xml_document& document, const std::string& name) {
  try {
    return document.select_node(lf_entryQuery(name).c_str()).node();
  } catch (const pugi::xpath_exception& e) {
    gf_log(e.what());
    return {};
  }
}

// Every entry of the name, in document order.
pugi::xpath_node_set lf_findEntries(const pugi::xml_document& document, const std::string& name) {
  try {
    return document.select_nodes(lf_entryQuery(name).c_str());
  } catch (const pugi::xpath_exception& e) {
    gf_log(e.what());
    return {};
  }
}

// An entry that lost its value attribute gets one: a save that left it out would count as
// done while the setting kept reading its default, and a version update would then remove
// the old setting whose value it was meant to carry over.
void lf_setXmlValue(pugi::xml_node entry, const std::string& text) {
  auto value = entry.attribute("value");
  if (!value) value = entry.append_attribute("value");
  value.set_value(text.c_str());
}

std::string lf_valueText(bool value) { return value ? "true" : "false"; }
std::string lf_valueText(std::int32_t value) { return fmt::format("{}", value); }
std::string lf_valueText(const std::string& value) { return value; }

void lf_logAppendFailed(const std::string& name, const std::string& value) {
  gf_logWhileRunning(fmt::format("{}Adding Init XML parameter '{}' with value '{}' failed!", "===> ", name, value));
}

// --- reading a value ---
//
// A value that says nothing of the setting's kind is no choice of the user's: no value
// attribute, a blank text, no number where a number belongs. Read leniently, such a value
// would set a drop-down to its lowest choice (no live aircraft at all) without a word; it
// gives the default instead, and the log names the setting and what the file held.

bool lf_isBlank(std::string_view text) { return text.find_first_not_of(whiteSpace) == std::string_view::npos; }

std::optional<bool> lf_entryValue(pugi::xml_attribute value, const BoolParameter&) {
  if (!value || lf_isBlank(value.value())) return std::nullopt;
  return value.as_bool();
}

// pugixml's integer rule: leading blanks, sign, decimal or 0x hexadecimal, saturating at
// the int32 limits; what follows the number is left aside. Then clamped to the limits.
std::optional<std::int32_t> lf_entryValue(pugi::xml_attribute value, const IntParameter& parameter) {
  if (!value) return std::nullopt;
  std::string_view text = value.value();
  text.remove_prefix(std::min(text.find_first_not_of(whiteSpace), text.size()));
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  return parameter.clamp(value.as_int());
}

// A text is taken as it stands, unless it is blank where the default is not: the empty
// text is a value only of the settings that are empty by default.
std::optional<std::string> lf_entryValue(pugi::xml_attribute value, const StringParameter& parameter) {
  std::string text = value.as_string();
  if (lf_isBlank(text) && text != parameter.defaultValue) return std::nullopt;
  return text;
}

std::string_view lf_lacking(const IntParameter&) { return "no number"; }
std::string_view lf_lacking(const ParameterBase&) { return "blank"; }

// The setting takes its entry's value, or its default when there is no entry or the value
// says nothing (logged). True when the value came from the file.
template <typename Parameter> bool lf_readEntry(pugi::xml_node entry, Parameter& parameter) {
  if (!entry) {
    parameter.set(parameter.defaultValue);
    return false;
  }
  const auto attribute = entry.attribute("value");
  auto value = lf_entryValue(attribute, parameter);
  if (value) {
    parameter.set(std::move(*value));
    return true;
  }
  parameter.set(parameter.defaultValue);
  if (attribute)
    gf_logWhileRunning(fmt::format("Parameter '{}' has the value \"{}\", which is {}: the default is taken",
                                   parameter.name, gf_settingText(attribute.value()), lf_lacking(parameter)));
  else
    gf_logWhileRunning(fmt::format("Parameter '{}' has no value: the default is taken", parameter.name));
  return false;
}

// --- a new document ---

template <typename Parameter> void lf_appendDefault(pugi::xml_node root, Parameter& parameter) {
  const auto text = lf_valueText(parameter.defaultValue);
  if (!gf_appendXmlParameter(root, parameter.name, text)) lf_logAppendFailed(parameter.name, text);
  parameter.set(parameter.defaultValue);
  parameter.logValue();
}

void lf_writeNewDocument(pugi::xml_document& document) {
  const auto& [plainBools, checkBoxes, plainInts, shownInts, plainTexts, shownTexts] = lf_lists();
  auto root = document.append_child("parameters");
  for (auto* p : plainBools) lf_appendDefault(root, *p);
  for (auto* p : checkBoxes) lf_appendDefault(root, *p);
  for (auto* p : plainInts) lf_appendDefault(root, *p);
  for (const auto& [p, control] : shownInts) lf_appendDefault(root, *p);
  for (auto* p : plainTexts)
    if (!gf_isFolderParameter(p->name)) lf_appendDefault(root, *p);
  for (auto* p : shownTexts) lf_appendDefault(root, *p);
  NEWEST_PROGRAM_VERSION.set(NEWEST_PROGRAM_VERSION.defaultValue);
}

// --- a loaded document ---

// Reads the setting, appends it with its default when the file lacks it, and logs it.
// True when the value came from the file.
template <typename Parameter> bool lf_readOrAppend(pugi::xml_document& document, Parameter& parameter) {
  const auto entry = lf_findEntry(document, parameter.name);
  const bool read = lf_readEntry(entry, parameter);
  if (auto parameters = document.child("parameters"); !entry && parameters)
    gf_appendXmlParameter(parameters, parameter.name, lf_valueText(parameter.defaultValue));
  parameter.logValue();
  return read;
}

// The folder entries and the newest version are in the file only while they hold something.
// One that holds nothing goes, every entry of its name: with only the first gone, the next
// load would read the one after it.
bool lf_readOptionalEntry(pugi::xml_document& document, StringParameter& parameter) {
  const bool read = lf_readEntry(lf_findEntry(document, parameter.name), parameter);
  if (!parameter.get().empty()) {
    parameter.logValue();
    return read;
  }
  const auto entries = lf_findEntries(document, parameter.name);
  if (entries.empty()) return read;
  for (const auto& entry : entries) entry.parent().remove_child(entry.node());
  gf_logWhileRunning(fmt::format("Parameter '{}' removed", parameter.name));
  return read;
}

void lf_readDocument(pugi::xml_document& document, std::set<std::string>& namesRead) {
  const auto& [plainBools, checkBoxes, plainInts, shownInts, plainTexts, shownTexts] = lf_lists();
  const auto note = [&](bool read, const std::string& name) {
    if (read) namesRead.insert(name);
  };
  for (auto* p : plainBools) note(lf_readOrAppend(document, *p), p->name);
  for (auto* p : checkBoxes) note(lf_readOrAppend(document, *p), p->name);
  for (auto* p : plainInts) note(lf_readOrAppend(document, *p), p->name);
  for (const auto& [p, control] : shownInts) note(lf_readOrAppend(document, *p), p->name);
  for (auto* p : plainTexts)
    note(gf_isFolderParameter(p->name) ? lf_readOptionalEntry(document, *p) : lf_readOrAppend(document, *p), p->name);
  for (auto* p : shownTexts) note(lf_readOrAppend(document, *p), p->name);
  note(lf_readOptionalEntry(document, NEWEST_PROGRAM_VERSION), NEWEST_PROGRAM_VERSION.name);
}

void lf_readParameterFile(std::set<std::string>& namesRead) {
  std::lock_guard lock(settingsMutex);
  const auto path = lf_filePathLocked();
  gf_log(gf_makeBanner(70, 0, true, false, "parameters"));
  pugi::xml_document document;
  std::string problem;
  const auto state = lf_loadFile(document, path, problem);
  if (state == FileState::loaded) {
    gf_log(fmt::format("from '{}'", gf_pathText(path)));
    if (!document.child("parameters"))
      gf_logWarning(fmt::format("'{}' holds no <parameters>: default values taken", gf_pathText(path)));
    lf_readDocument(document, namesRead);
    gf_saveXmlDocument(document, path);
  } else {
    // A file that could not be read may well be whole: it is neither put aside nor written over.
    if (state == FileState::unreadable) lf_logLeftAsItIs(path, problem);
    const bool mayWrite =
        state == FileState::missing || (state == FileState::damaged && lf_keepDamagedFile(path, problem));
    gf_log(fmt::format("{} not found, default values taken:", gf_pathText(path)));
    lf_writeNewDocument(document);
    if (mayWrite) gf_saveXmlDocument(document, path);
  }
  gf_log(gf_makeBanner(70, 10, false, true, ""));
}

// Controls are told outside the settings lock: the window may act on them at once.
void lf_refreshControls() {
  const auto& lists = lf_lists();
  for (auto* p : lists.checkBoxes) gf_setControlCheck(p->controlId, p->get());
  for (const auto& [p, control] : lists.shownInts) gf_setControlText(control->controlId, lf_valueText(p->get()));
  for (auto* p : lists.shownTexts) gf_setControlText(p->controlId, p->get());
}

// The one procedure of the three single-setting saves.
bool lf_saveParameter(const ParameterBase& parameter, const std::function<std::string()>& valueText,
                      const std::function<void()>& logValue) {
  std::lock_guard lock(settingsMutex);
  const auto path = lf_filePathLocked();
  const auto text = valueText();
  pugi::xml_document document;
  std::string problem;
  const auto state = lf_loadFile(document, path, problem);
  bool mayWrite = true;
  if (state == FileState::loaded) {
    auto parameters = document.child("parameters");
    if (!parameters) parameters = document.append_child("parameters");
    if (auto entry = lf_findEntry(document, parameter.name))
      lf_setXmlValue(entry, text);
    else
      gf_appendXmlParameter(parameters, parameter.name, text);
  } else {
    // The file then holds this setting alone; the next start adds the others.
    if (state == FileState::damaged) mayWrite = lf_keepDamagedFile(path, problem);
    if (state == FileState::unreadable) {
      lf_logLeftAsItIs(path, problem);
      mayWrite = false;
    }
    gf_appendXmlParameter(document.append_child("parameters"), parameter.name, text);
  }
  logValue();
  const bool saved = mayWrite && gf_writeXmlDocument(document, path);
  if (!saved) gf_logWhileRunning(fmt::format("Saving '{}' failed", gf_pathText(path)));
  return saved;
}

} // namespace

fs::path gf_settingsFolder() {
  std::lock_guard lock(settingsMutex);
  return lf_folderLocked();
}

fs::path gf_settingsFilePath() {
  std::lock_guard lock(settingsMutex);
  return lf_filePathLocked();
}

void gf_setSettingsFolder(const fs::path& folder) {
  std::lock_guard lock(settingsMutex);
  settingsFolder = folder;
  settingsFolderKnown = !folder.empty();
}

void gf_loadParameters() {
  std::set<std::string> namesRead;
  lf_readParameterFile(namesRead);
  lf_refreshControls();
  gf_updateSettingsVersion(namesRead);
  gf_setRange(RANGE.get());
}

bool gf_loadSettingsDocument(pugi::xml_document& document) {
  std::lock_guard lock(settingsMutex);
  std::string problem;
  return lf_loadFile(document, lf_filePathLocked(), problem) == FileState::loaded;
}

bool gf_readIntParameter(const pugi::xml_document& document, IntParameter& parameter, bool log) {
  const auto entry = lf_findEntry(document, parameter.name);
  lf_readEntry(entry, parameter);
  if (log) parameter.logValue();
  return static_cast<bool>(entry);
}

bool gf_appendXmlParameter(pugi::xml_node node, std::string_view name, std::string_view value) {
  if (node.type() != pugi::node_document && node.type() != pugi::node_element) return false;
  auto entry = node.append_child("parameter");
  if (!entry) return false;
  auto nameAttribute = entry.append_attribute("name");
  auto valueAttribute = entry.append_attribute("value");
  return nameAttribute && valueAttribute && nameAttribute.set_value(std::string(name).c_str()) &&
         valueAttribute.set_value(std::string(value).c_str());
}

bool gf_saveBoolParameter(BoolParameter& parameter) {
  return lf_saveParameter(
      parameter, [&] { return lf_valueText(parameter.get()); }, [&] { parameter.logValue(); });
}

bool gf_saveIntParameter(IntParameter& parameter) {
  return lf_saveParameter(
      parameter, [&] { return lf_valueText(parameter.get()); }, [&] { parameter.logValue(); });
}

bool gf_saveStringParameter(StringParameter& parameter) {
  return lf_saveParameter(
      parameter, [&] { return parameter.get(); }, [&] { parameter.logValue(); });
}

bool gf_setStringParameter(StringParameter& parameter, std::string text) {
  parameter.set(std::move(text));
  return gf_saveStringParameter(parameter);
}

bool gf_removeParameter(const ParameterBase& parameter) {
  std::lock_guard lock(settingsMutex);
  const auto path = lf_filePathLocked();
  pugi::xml_document document;
  std::string problem;
  if (lf_loadFile(document, path, problem) != FileState::loaded) return false;
  if (!document.child("parameters")) return false;
  // Every entry of the name goes: with only the first gone, the next load would read the
  // one after it.
  const auto entries = lf_findEntries(document, parameter.name);
  if (entries.empty()) return false;
  for (const auto& entry : entries) entry.parent().remove_child(entry.node());
  gf_logWhileRunning(fmt::format("Parameter '{}' removed", parameter.name));
  if (!gf_writeXmlDocument(document, path)) gf_logWhileRunning(fmt::format("Saving '{}' failed", gf_pathText(path)));
  return true;
}

std::string gf_settingText(std::string_view text) {
  constexpr std::size_t shown = 60;
  if (text.size() <= shown) return gf_readableText(text);
  // Cut between characters, not inside one.
  auto cut = shown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return gf_readableText(text.substr(0, cut)) + "...";
}

bool gf_isFolderParameter(std::string_view name) {
  return name.find("lfolder") != std::string_view::npos || name.find("afolder") != std::string_view::npos;
}
