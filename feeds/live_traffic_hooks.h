#pragma once
// What the feeds need of live traffic: its tick counter (reports fall due by it), taking the
// live aircraft out of the simulator when RealTraffic is gone, and keeping them going out
// while the worker waits for RealTraffic to come back. Live traffic installs its functions;
// without them the tick reads 0 and nothing is taken out.
#include <cstdint>

struct LiveTrafficHooks {
  std::int32_t (*trafficTick)() = nullptr;
  void (*takeLiveAircraftOut)() = nullptr;
  // Called about every 10 ms while the worker waits; `turn` counts from 0 in each wait.
  void (*whileRealTrafficAway)(std::int32_t turn) = nullptr;
};

void gf_setLiveTrafficHooks(const LiveTrafficHooks& hooks);
std::int32_t gf_currentTrafficTick();
void gf_takeLiveAircraftOut();
void gf_whileRealTrafficAway(std::int32_t turn);
