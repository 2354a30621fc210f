// The traffic tick's cost with a full simulator: 500 live aircraft in every state and 500
// static ones (and 1,000 of each), two reports merged per tick, a range reply for every
// aircraft every 100 ticks and buffered aircraft falling due. The goal at 500 + 500: p99
// under 100 us of the thread's CPU (1 % of the 10 ms tick), no tick above 1 ms. Reported per
// tick as wall time and thread CPU time (tick_times.h).
#include "core/refdata/dbase_tables.h"
#include "core/settings/parameters.h"
#include "feeds/adding_stack.h"
#include "simlink/command_queues.h"
#include "simlink/link_state.h"
#include "simlink/result_queue.h"
#include "simlink/sim_calls.h"
#include "traffic/livery_calls.h"
#include "traffic/traffic_state.h"
#include "traffic/traffic_tick.h"

#include "tick_times.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double laxLat = 33.9425;
constexpr double laxLon = -118.408;
constexpr std::uint32_t firstHexid = 10'500'000;

// The simulator accepts every request at once.
void lf_acceptingSimulator() {
  simCalls.SimConnect_RequestDataOnSimObjectType = [](SimConnectClient*, std::uint32_t, std::uint32_t, std::uint32_t,
                                                      std::uint32_t) -> SimConnectResult { return 0; };
  simCalls.SimConnect_RequestDataOnSimObject = [](SimConnectClient*, std::uint32_t, std::uint32_t, std::uint32_t,
                                                  std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                  std::uint32_t) -> SimConnectResult { return 0; };
  simCalls.SimConnect_TransmitClientEvent = [](SimConnectClient*, std::uint32_t, std::uint32_t, std::uint32_t,
                                               std::uint32_t, std::uint32_t) -> SimConnectResult { return 0; };
  simCalls.SimConnect_AISetAircraftFlightPlan = [](SimConnectClient*, std::uint32_t, const char*,
                                                   std::uint32_t) -> SimConnectResult { return 0; };
  simCalls.SimConnect_SetDataOnSimObject = [](SimConnectClient*, std::uint32_t, std::uint32_t, std::uint32_t,
                                              std::uint32_t, std::uint32_t,
                                              const void*) -> SimConnectResult { return 0; };
  // The handle only has to be non-null for the link to count as open; its address is that of the
  // link state itself, and none of the stubs above reads the client they are passed.
  simLinkState.simConnectHandle.store(reinterpret_cast<SimConnectClient*>(&simLinkState));
}

const std::string benchTitle = "Boeing 737-800 Bench";

// Spreads aircraft by distance: latitude goes north one arc-minute per nautical mile, and
// longitude goes east by fmod(northNm * 7, 20) / 50 degrees. For example, northNm 3.0 gives 21 mod
// 20 = 1, which is 0.02 degrees east, at altitude 3300.
TrafficData lf_report(std::uint32_t hexid, double northNm, double time, std::int32_t due) {
  TrafficData r;
  r.type = "B738";
  r.callsign = "BNC" + std::to_string(hexid % 100000);
  r.point.latitude = laxLat + northNm / 60.0;
  r.point.longitude = laxLon + std::fmod(northNm * 7.0, 20.0) / 50.0;
  r.point.altitude = 3000 + northNm * 100;
  r.point.groundSpeed = 200;
  r.point.track = 90;
  r.point.trueAirspeed = 200;
  r.point.airborne = true;
  r.point.dueTick = due;
  r.timestamp = time;
  r.hexId = hexid;
  return r;
}

// Every state of a live aircraft's life in the simulator, and full stands of statics.
void lf_fillTraffic(std::int32_t tick, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const auto hexid = firstHexid + static_cast<std::uint32_t>(i);
    const double north = 1.0 + i * 0.05;
    // The expression reads as (i * 37) % 3000, so due ticks run from 201 to 3200 past the start.
    // For example, i = 100 gives 3700 % 3000 = 700, due at tick 901. Most buffered aircraft thus
    // fall due within the 3000-tick run.
    TrafficData r = lf_report(hexid, north, 1.7e9, tick + 200 + i * 37 % 3000);
    AircraftInfoData info(r);
    info.hexid = hexid;
    traffic.liveList.emplace_back(r.point, std::move(info), r.timestamp);
    LiveAircraft& ac = traffic.liveList.back();
    // Nineteen further points queue ahead of each aircraft, each 0.002 degrees further north and
    // 300 ticks later than the one before.
    for (std::int32_t p = 1; p < 20; ++p) {
      FeedPoint next = r.point;
      next.latitude += p * 0.002;
      next.dueTick += p * 300;
      ac.feedPoints.push_back(next);
    }
    ac.lat = r.point.latitude;
    ac.lon = r.point.longitude;
    ac.altitude = r.point.altitude;
    AircraftData& head = ac.aircraft;
    head.aircraftInfo.liveryTitle = benchTitle;
    // The pattern repeats every ten aircraft: six active, two buffered, one adding, one removing.
    // At 500 aircraft that is 300, 100, 50 and 50.
    if (i % 10 < 6) { // active
      head.state = LiveState::Active;
      head.objectId = 1000 + i;
      ac.phase = FlightPhase::Flying;
    } else if (i % 10 < 8) { // buffered, falling due over the run
      head.state = LiveState::Buffer;
    } else if (i % 10 == 8) { // created, in its post-create wait
      head.state = LiveState::Adding2Sim;
      head.objectId = 1000 + i;
      // The third value varies from 0 to 199 across entries, so the entries do not all carry the
      // same one.
      traffic.postCreateList.push_back({1000 + i, static_cast<std::int32_t>(hexid), i % 200, 0, 0, 0});
    } else { // being removed
      head.state = LiveState::RemovingFromSim;
      head.objectId = 1000 + i;
    }
  }
  for (std::int32_t i = 0; i < count; ++i) {
    AircraftInfoData info;
    info.hexid = static_cast<std::uint32_t>(i + 1);
    info.callsign = "STA" + std::to_string(i) + "*";
    // Static hexids run from 1 to count, far below firstHexid. Their object ids start at 5000,
    // clear of the live ones (1000 to 1999 at 1000 aircraft).
    traffic.staticList.emplace_back(std::move(info), i + 1, laxLat, laxLon, 0.0, false);
    traffic.staticList.back().state = LiveState::Active;
    traffic.staticList.back().objectId = 5000 + i;
  }
}

// What the SimClient thread does between two ticks: sends the queues and reports back.
void lf_simulatorFrame(std::int32_t tick) {
  {
    // The queues are emptied as if they had been sent. Without this, they would grow over 3000
    // ticks and skew later ticks.
    std::lock_guard lock(simCommands.commandMutex);
    simCommands.createQueue.clear();
    simCommands.eventQueue.clear();
    simCommands.removeQueue.clear();
    simCommands.sendBuffer->clear();
  }
  // Replies come at ticks 1, 101, 201 and so on, which is thirty per run. Only live aircraft that
  // already have an object get one; every static does.
  if (tick % 100 == 1) {
    std::lock_guard lock(simResults.resultMutex);
    for (const auto& ac : traffic.liveList)
      if (ac.aircraft.objectId != 0) simResults.results.push_back({ac.aircraft.objectId, 0, 0, 3, 120, 2800});
    for (const auto& ac : traffic.staticList) simResults.results.push_back({ac.objectId, 1, 0, 3, 120, 0});
  }
}

// Two reports go in per tick, cycling through the hexids. For example, tick 5 at 500 aircraft
// feeds indices 10 and 11. Their due ticks are 3000 ahead.
void lf_feedReports(std::int32_t tick, double time, std::int32_t count) {
  std::lock_guard lock(addingStack.mutex);
  for (std::int32_t k = 0; k < 2; ++k) {
    const auto i = static_cast<std::uint32_t>((tick * 2 + k) % count);
    addingStack.queue.push_back(lf_report(firstHexid + i, 1.0 + i * 0.05, time, tick + 3000));
  }
}

void trafficTick(benchmark::State& state) {
  lf_acceptingSimulator();
  // Only B738 is listed, as both a known and a large type, to match every report's type.
  dbaseTables = {};
  dbaseTables.aircraftTypes = {"B738"};
  dbaseTables.largeTypes = {"B738"};
  gf_setLiveryTables({[](AircraftInfoData& info) { info.liveryTitle = benchTitle; },
                      [](std::string_view) { return std::string_view(benchTitle); }});
  const auto count = static_cast<std::int32_t>(state.range(0));
  MAX_LIVE_SEL.set(count);
  LOG.set(false);
  gf_reserveTraffic();
  gf_setAcceptingTraffic(true);

  bench_ticks::TickTimes times;
  for (auto _ : state) {
    // Rebuilding the traffic is left out of the benchmark's own time. It is never inside a
    // TickTimes sample either.
    state.PauseTiming();
    gf_resetTraffic();
    // The counter restarts at 1 so that the due ticks lf_fillTraffic computes from 1 line up with
    // the run.
    traffic.tickCounter.store(1);
    lf_fillTraffic(1, count);
    double time = 1.7e9;
    state.ResumeTiming();
    // Each report's time advances 5 s per tick. Five iterations of 3000 ticks give 15,000 samples
    // per argument.
    for (std::int32_t n = 0; n < 3000; ++n) {
      const std::int32_t tick = gf_tickCounter();
      lf_simulatorFrame(tick);
      time += 5.0;
      lf_feedReports(tick, time, count);
      // Only the tick itself is timed. The simulator frame and the feeding happen outside each
      // sample.
      times.time(lf_handleAddingStack);
    }
  }
  // The percentiles are taken over the samples of all iterations together.
  times.report(state);
  gf_setAcceptingTraffic(false);
  gf_resetTraffic();
  gf_setLiveryTables({});
}

} // namespace

BENCHMARK(trafficTick)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
