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

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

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
  std::filesystem::copy_file(dataFolder / airportsFileName, inputFolder / airportsFileName);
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

// The simulator as the link hands it live traffic's commands at a Frame, over flat ground at
// Los Angeles's elevation: each creation becomes the next object, its static CG reported;
// each removal is done; every second each object's height above the ground is reported, as
// the answers to the requests for the aircraft in range bring it. Every position sent must
// be a finite place on the earth and be aimed at an object the simulator has.
class SimulatorStandIn {
public:
  void frame() {
    std::vector<CreateAcData> creations;
    std::vector<std::int32_t> removals;
    {
      std::lock_guard lock(simCommands.commandMutex);
      creations.swap(simCommands.createQueue);
      removals.swap(simCommands.removeQueue);
      simCommands.eventQueue.clear();
      for (const auto& p : *simCommands.sendBuffer) {
        HVM_REQUIRE(std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::isfinite(p.altitude));
        HVM_REQUIRE(std::abs(p.latitude) <= 90 && std::abs(p.longitude) <= 360);
        HVM_REQUIRE(std::isfinite(p.pitch) && std::isfinite(p.bank) && std::isfinite(p.heading));
        const auto object = objects_.find(p.objectId);
        HVM_REQUIRE(object != objects_.end());
        object->second = p.altitude;
      }
      simCommands.sendBuffer->clear();
    }
    for (const auto& creation : creations) {
      const std::int32_t id = nextObject_++;
      const bool live = creation.hexId > 10000;
      const double altitude =
          creation.position.onGround != 0 ? groundFt + cgHeightFt : std::max(creation.position.altitude, groundFt);
      objects_[id] = altitude;
      gf_pushSimResult(
          {id, creation.hexId, 0, live ? simResultLiveCreated : simResultStaticCreated, 0, altitude - groundFt});
      gf_pushSimResult({id, 0, 0, simResultStaticCg, cgHeightFt, 0.0122});
    }
    for (const auto id : removals)
      if (objects_.erase(id) > 0) gf_pushSimResult({id, 0, 0, simResultRemoved, 0, 0});
    if (++frames_ % 100 == 0)
      for (const auto& [id, altitude] : objects_) {
        const double aboveGround = std::max(altitude - groundFt, 0.0);
        gf_pushSimResult({id, aboveGround <= cgHeightFt + 1 ? 1 : 0, 0, simResultGroundData, groundFt, aboveGround});
      }
  }
  std::size_t objectCount() const { return objects_.size(); }
  void clear() { objects_.clear(); }

private:
  static constexpr double groundFt = 125.0;
  static constexpr double cgHeightFt = 8.0;
  std::map<std::int32_t, double> objects_; // altitude in feet
  std::int32_t nextObject_ = 100;
  std::int64_t frames_ = 0;
};

} // namespace fuzz_support
