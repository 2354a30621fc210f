#pragma once
// Schiphol as the learned-file tests use it: its learned file under publisher P, read as live
// traffic reads the park airport's file, and the range settings a learned file may change put
// back after the test.
#include "airport_world.h"

#include "airports/airport_files.h"
#include "airports/park_airport.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_version.h"
#include "core/shell/requests.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace airports_testing {

// Made when asked: the folder names are globals of another file.
inline std::filesystem::path learnedPath() { return learnedThirdpartyFolder / "P" / "EHAM.xml"; }

inline std::string readEham() {
  setParkAirport("EHAM");
  standList.clear();
  parkAirportFileInfo = {};
  return gf_readApf(gf_findAirportFile("EHAM"), parkAirportFileInfo, qualityFactors, standList);
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(gf_pathText(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

inline const StandData& stand(const std::string& name) {
  for (const auto& s : standList)
    if (s.name == name) return s;
  throw std::out_of_range(name);
}

struct RangeGuard {
  std::int32_t manual = savedManualRange.load();
  std::int32_t userLive = userMaxLive.load();
  ~RangeGuard() {
    savedManualRange.store(manual);
    userMaxLive.store(userLive);
    gf_setRange(RANGE.get());
  }
};

// What a learned-file test runs in: the airport world, and the settings and ranges a learned
// file changes put back after it.
struct LearnedFileWorld {
  AirportWorld world;
  AirportSettingsGuard settings;
  RangeGuard range;
};

} // namespace airports_testing
