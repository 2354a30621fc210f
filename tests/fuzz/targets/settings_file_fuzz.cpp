// parameters.xml under libFuzzer: whatever the file holds, loading it gives every setting
// a value, and loading it again reads the values the first load left, and then changes
// nothing more, not a byte of the file. A save that went nowhere (counted as saved while
// the file kept the old value) shows up as a second load that reads something else.
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"
#include "core/version.h"
#include "fuzz_support.h"

#include <fmt/format.h>
#include <set>
#include <string>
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
const std::vector<StringParameter*> texts = {
    &PROGRAM_VERSION, &SIM_INSTALL_PATH, &PORT_NUMBER, &lfolder0,      &lfolder1, &lfolder2,
    &lfolder3,        &lfolder4,         &lfolder5,    &lfolder6,      &lfolder7, &lfolder8,
    &lfolder9,        &afolder0,         &afolder1,    &afolder2,      &afolder3, &afolder4,
    &afolder5,        &afolder6,         &afolder7,    &afolder8,      &afolder9, &PROGRAM_INSTALL_PATH,
    &AIG_VERSION,     &DBASE_VERSION,    &DESTINATION, &BLOCK_CALLSIGN};

std::vector<std::string> lf_values() {
  std::vector<std::string> values;
  for (const auto* p : bools) values.push_back(fmt::format("{}={}", p->name, p->get()));
  for (const auto* p : ints) values.push_back(fmt::format("{}={}", p->name, p->get()));
  for (const auto* p : texts) values.push_back(fmt::format("{}=\"{}\"", p->name, p->get()));
  return values;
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
  // From then on a load changes nothing.
  gf_loadParameters();
  HVM_REQUIRE(lf_values() == second);
  HVM_REQUIRE(fuzz_support::readFile(gf_settingsFilePath()) == secondFile);
  // A stored text that reads as the running version (such as "1100.3") is kept as it stands.
  HVM_REQUIRE(VersionData(PROGRAM_VERSION.get()) == gf_runningVersion());
  for (const auto* p : ints) HVM_REQUIRE(p->get() >= p->min && p->get() <= p->max);

  // A later version's first start stores its version and asks for both scans; every other
  // setting keeps what the user had.
  const auto running = gf_runningVersion();
  const VersionData next(running.major, running.minor, running.patch + 1);
  gf_setRunningVersion(next);
  gf_loadParameters();
  gf_setRunningVersion(std::nullopt);
  HVM_REQUIRE(VersionData(PROGRAM_VERSION.get()) == next && SCAN_LIVERIES.get() && SCAN_AIRPORTS.get());
  const std::set<std::string> updated = {PROGRAM_VERSION.name, SCAN_LIVERIES.name, SCAN_AIRPORTS.name};
  const auto later = lf_values();
  for (std::size_t i = 0; i < later.size(); ++i)
    if (!updated.contains(later[i].substr(0, later[i].find('=')))) HVM_REQUIRE(later[i] == second[i]);
  return 0;
}
