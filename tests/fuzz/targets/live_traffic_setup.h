#pragma once
// Live traffic as a run sets it up, for the fuzzers that feed it: the reference data, the
// liveries of the fixed scanned-liveries file with the program's own matching, the settings
// in the working folder, and the world's airports.
#include "airports/airport_list.h"
#include "core/refdata/dbase_tables.h"
#include "core/settings/file_names.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"
#include "core/settings/settings_version.h"
#include "fuzz_support.h"
#include "liveries/livery_tables.h"
#include "liveries/matching.h"
#include "simlink/command_queues.h"
#include "simlink/link_state.h"
#include "simlink/result_queue.h"
#include "traffic/flight_plans.h"
#include "traffic/livery_calls.h"
#include "traffic/parking/static_plan.h"
#include "traffic/traffic_state.h"

namespace fuzz_support {

inline void setUpLiveTraffic(const std::filesystem::path& dataFolder) {
  copyReferenceData(dataFolder);
  gf_readDbase();
  std::filesystem::create_directories(outputFolder);
  std::filesystem::copy_file(dataFolder / "LiveriesScanned.xml", liveriesScannedFile);
  gf_processScannedLiveries();
  gf_setLiveryTables({[](AircraftInfoData& info) { gf_matchLiveAcLivery(info); }, gf_findLiveryTitle});
  std::filesystem::create_directories("settings");
  gf_setSettingsFolder(std::filesystem::current_path() / "settings");
  gf_createFlightPlanFolder();
  gf_reserveTraffic();
  gf_reserveStaticParking();
  gf_setRange(100);
  std::filesystem::copy_file(std::filesystem::path(HVM_SOURCE_DIR) / "input" / airportsFileName,
                             inputFolder / airportsFileName);
  gf_readAirports(airportsFileName);
}

// What the simulator link was asked for and answered, emptied between inputs.
inline void clearLinkQueues() {
  {
    std::lock_guard lock(simCommands.commandMutex);
    simCommands.createQueue.clear();
    simCommands.removeQueue.clear();
    simCommands.eventQueue.clear();
  }
  std::lock_guard lock(simResults.resultMutex);
  simResults.results.clear();
}

} // namespace fuzz_support
