// parameters.xml under libFuzzer: whatever the file holds, loading it gives every setting
// a value, and loading it again reads the values the first load left, and then changes
// nothing more, not a byte of the file. A save that went nowhere (counted as saved while
// the file kept the old value) shows up as a second load that reads something else. The
// file stays about as long as it was, an entry is found by its name alike by the lookup and
// by a walk over the entries, and a value that says nothing of its setting's kind gives the
// default.
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"
#include "core/version.h"
#include "fuzz_support.h"

#include <algorithm>
#include <fmt/format.h>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<BoolParameter*> bools = {&RANDOM,
                                           &AEROWINX,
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
                                           &GUID_CHANGES};
const std::vector<IntParameter*> ints = {&CUSTOM_PARKING_PERCENTAGE,
                                         &MAIN_WINDOW_X,
                                         &MAIN_WINDOW_Y,
                                         &LATERAL_RANGE,
                                         &AIRPORT_RANGE,
                                         &AUTO_RANGE_ABOVE_HEIGHT,
                                         &AIRPORT_HEIGHT,
                                         &LAST_EPOCH_TIME,
                                         &HOLDING_THRESHOLD_METERS,
                                         &MAX_HOLDING_MINUTES,
                                         &CUSTOM_MAX_PARK,
                                         &MAX_LIVE,
                                         &P3D_VERSION,
                                         &MATCHING_DEPTH,
                                         &RANGE,
                                         &MAX_FIT,
                                         &AR_ABOVE_HEIGHT,
                                         &MAX_PARK_SEL,
                                         &MAX_LIVE_SEL,
                                         &AIRP_RANGE,
                                         &AIRP_HEIGHT};
const std::vector<StringParameter*> texts = {&PROGRAM_VERSION,
                                             &SIM_INSTALL_PATH,
                                             &PORT_NUMBER,
                                             &lfolder0,
                                             &lfolder1,
                                             &lfolder2,
                                             &lfolder3,
                                             &lfolder4,
                                             &lfolder5,
                                             &lfolder6,
                                             &lfolder7,
                                             &lfolder8,
                                             &lfolder9,
                                             &afolder0,
                                             &afolder1,
                                             &afolder2,
                                             &afolder3,
                                             &afolder4,
                                             &afolder5,
                                             &afolder6,
                                             &afolder7,
                                             &afolder8,
                                             &afolder9,
                                             &PROGRAM_INSTALL_PATH,
                                             &AIG_VERSION,
                                             &DBASE_VERSION,
                                             &DESTINATION,
                                             &BLOCK_CALLSIGN,
                                             &NEWEST_PROGRAM_VERSION};

std::vector<std::string> lf_values() {
  std::vector<std::string> values;
  for (const auto* p : bools) values.push_back(fmt::format("{}={}", p->name, p->get()));
  for (const auto* p : ints) values.push_back(fmt::format("{}={}", p->name, p->get()));
  for (const auto* p : texts) values.push_back(fmt::format("{}=\"{}\"", p->name, p->get()));
  return values;
}

// Every save may add the settings the file lacked (a few KB) to what it held; beyond that,
// pugixml's escapes (a quote in an attribute becomes &quot;) and a tab for each of the few
// levels it indents make a file at most six times as long as it was read.
bool lf_aboutAsLong(std::size_t saved, std::size_t read) { return saved <= 6 * read + 8192; }

bool lf_isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The entries as a walk over every top-level <parameters> finds them: the first <parameter>
// whose name attribute is the name. None has an attribute twice, and the lookup by XPath
// finds the same one.
void lf_checkEntries(const std::string& text) {
  pugi::xml_document document;
  if (!document.load_string(text.c_str())) return;
  for (const auto parameters : document.children("parameters"))
    for (const auto entry : parameters.children("parameter")) {
      std::set<std::string> names;
      for (const auto attribute : entry.attributes())
        if (std::string_view(attribute.name()) == "name" || std::string_view(attribute.name()) == "value")
          HVM_REQUIRE(names.insert(attribute.name()).second);
    }
  const auto walk = [&](const std::string& name) {
    for (const auto parameters : document.children("parameters"))
      for (const auto entry : parameters.children("parameter"))
        if (name == entry.attribute("name").value()) return entry;
    return pugi::xml_node();
  };
  const auto lookup = [&](const std::string& name) {
    return document.select_node(fmt::format("/parameters/parameter[@name='{}']", name).c_str()).node();
  };
  // Whatever the file holds for a setting, a value of no use gives the default.
  for (const auto* p : bools) {
    const auto entry = walk(p->name);
    HVM_REQUIRE(entry == lookup(p->name));
    if (entry && lf_isBlank(entry.attribute("value").value())) HVM_REQUIRE(p->get() == p->defaultValue);
  }
  for (const auto* p : ints) {
    const auto entry = walk(p->name);
    HVM_REQUIRE(entry == lookup(p->name));
    std::string_view value = entry.attribute("value").value();
    value.remove_prefix(std::min(value.find_first_not_of(" \t\r\n+-"), value.size()));
    if (entry && (value.empty() || value.front() < '0' || value.front() > '9'))
      HVM_REQUIRE(p->get() == p->defaultValue);
  }
  for (const auto* p : texts) {
    const auto entry = walk(p->name);
    HVM_REQUIRE(entry == lookup(p->name));
    if (entry && lf_isBlank(entry.attribute("value").value())) HVM_REQUIRE(p->get() == p->defaultValue);
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Removed with what the loads wrote when the fuzzer ends.
  static fuzz_support::WorkFolder folder;
  gf_setSettingsFolder(folder.path() / "Hivemoor");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto folder = gf_settingsFolder();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  fuzz_support::writeFile(gf_settingsFilePath(), std::string_view(reinterpret_cast<const char*>(data), size));
  // The folder entries keep what they had when the file does not load.
  for (auto* p : texts) p->set("");

  // The first load may be a version update, which converts the settings of older
  // versions and removes them from the file: the second load reads every setting as the
  // first left it, the old ones included.
  gf_loadParameters();
  const auto first = lf_values();
  gf_loadParameters();
  const auto second = lf_values();
  const auto secondFile = fuzz_support::readFile(gf_settingsFilePath());
  HVM_REQUIRE(second == first);
  HVM_REQUIRE(lf_aboutAsLong(secondFile.size(), size));
  lf_checkEntries(secondFile);
  // From then on a load changes nothing.
  gf_loadParameters();
  HVM_REQUIRE(lf_values() == second);
  HVM_REQUIRE(fuzz_support::readFile(gf_settingsFilePath()) == secondFile);
  // A stored text that reads as the running version (such as "1100.3") is kept as it stands.
  HVM_REQUIRE(VersionData(PROGRAM_VERSION.get()) == gf_runningVersion());
  for (const auto* p : ints) HVM_REQUIRE(p->get() >= p->min && p->get() <= p->max);
  // A single save changes the one entry: the file stays as long as it was.
  HVM_REQUIRE(gf_saveIntParameter(MAIN_WINDOW_X) == std::filesystem::is_regular_file(gf_settingsFilePath()));
  HVM_REQUIRE(lf_aboutAsLong(fuzz_support::readFile(gf_settingsFilePath()).size(), secondFile.size()));

  // A later version's first start stores its version and asks for both scans, unless that
  // version or a later one wrote the file before; every other setting keeps what the user had.
  const auto running = gf_runningVersion();
  const VersionData next(running.major, running.minor, running.patch + 1);
  const auto newest = gf_readVersion(NEWEST_PROGRAM_VERSION.get());
  gf_setRunningVersion(next);
  gf_loadParameters();
  gf_setRunningVersion(std::nullopt);
  HVM_REQUIRE(VersionData(PROGRAM_VERSION.get()) == next);
  if (!newest || *newest < next) HVM_REQUIRE(SCAN_LIVERIES.get() && SCAN_AIRPORTS.get());
  const std::set<std::string> updated = {PROGRAM_VERSION.name, SCAN_LIVERIES.name, SCAN_AIRPORTS.name};
  const auto later = lf_values();
  for (std::size_t i = 0; i < later.size(); ++i)
    if (!updated.contains(later[i].substr(0, later[i].find('=')))) HVM_REQUIRE(later[i] == second[i]);
  return 0;
}
