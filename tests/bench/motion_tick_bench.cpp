// The traffic tick's cost with 500 live aircraft all in motion and 500 static ones (and
// 1,000 of each): a quarter each flying, in the flare over the runway, taxiing round corners
// and pushing back, each taking a new point every few seconds, two reports merged into their
// streams per tick and the simulator's ground data for every object every 100 ticks. The goal
// at 500 + 500: p99 under 100 us of the thread's CPU (1 % of the 10 ms tick), no tick above
// 1 ms. Reported per tick as wall time and thread CPU time (tick_times.h).
#include "airports/park_airport.h"
#include "core/geodesy.h"
#include "core/refdata/dbase_tables.h"
#include "core/settings/parameters.h"
#include "feeds/adding_stack.h"
#include "simlink/command_queues.h"
#include "simlink/link_state.h"
#include "simlink/result_queue.h"
#include "simlink/sim_calls.h"
#include "traffic/livery_calls.h"
#include "traffic/motion/ground_pace.h"
#include "traffic/traffic_state.h"
#include "traffic/traffic_tick.h"

#include "tick_times.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The park airport's position: every path in lf_point starts from a grid around it, and motionTick
// sets currentParkAirport to it.
constexpr double laxLat = 33.9425;
constexpr double laxLon = -118.408;
// Live aircraft take hexids from here up, and static ones take 1 to count, so the two sets cannot
// collide at 500 or 1,000 aircraft.
constexpr std::uint32_t firstHexid = 10'600'000;
constexpr std::int32_t pointGap = 300; // ticks between two points of a stream

// Every simulator call the tick makes is replaced with one that returns 0, and the link is given a
// non-null handle, so the tick runs with no simulator attached.
void lf_acceptingSimulator() {
  simCalls.SimConnect_RequestDataOnSimObjectType = [](SimConnectClient*, std::uint32_t, std::uint32_t, std::uint32_t,
                                                      std::uint32_t) -> SimConnectResult { return 0; };
  simCalls.SimConnect_RequestDataOnSimObject = [](SimConnectClient*, std::uint32_t, std::uint32_t, std::uint32_t,
                                                  std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                  std::uint32_t) -> SimConnectResult { return 0; };
  simCalls.SimConnect_TransmitClientEvent = [](SimConnectClient*, std::uint32_t, std::uint32_t, std::uint32_t,
                                               std::uint32_t, std::uint32_t) -> SimConnectResult { return 0; };
  simCalls.SimConnect_SetDataOnSimObject = [](SimConnectClient*, std::uint32_t, std::uint32_t, std::uint32_t,
                                              std::uint32_t, std::uint32_t,
                                              const void*) -> SimConnectResult { return 0; };
  simLinkState.simConnectHandle.store(reinterpret_cast<SimConnectClient*>(&simLinkState));
}

const std::string benchTitle = "Airbus A320 Bench";

enum class Motion { Air, Flare, Taxi, Pushback };

// Consecutive aircraft cycle Air, Flare, Taxi, Pushback, so 500 aircraft give 125 of each.
Motion lf_motionOf(std::int32_t i) { return static_cast<Motion>(i % 4); }

// Point p of aircraft i's path: straight on in the air, a zigzag of corners on the ground.
FeedPoint lf_point(std::int32_t i, std::int32_t p, std::int32_t due) {
  const Motion motion = lf_motionOf(i);
  // Aircraft are spread on a 0.01-degree grid of 50 rows, so 500 aircraft fill 50 by 10 spots and
  // no two share a start.
  const double baseLat = laxLat + (i % 50) * 0.01;
  const double baseLon = laxLon + (i / 50) * 0.01;
  FeedPoint point;
  point.dueTick = due;
  switch (motion) {
  case Motion::Air:
    point.latitude = baseLat + p * 0.008;
    point.longitude = baseLon;
    point.altitude = 5000 + p * 20;
    point.groundSpeed = 250;
    point.verticalSpeed = 400;
    point.airborne = true;
    break;
  case Motion::Flare:
    point.latitude = baseLat;
    point.longitude = baseLon - p * 0.004;
    // The height drops 30 per point and stops at 10: p 0 gives 200, p 6 gives 20, and p 7 and
    // later give 10.
    point.altitude = std::max(200.0 - p * 30.0, 10.0);
    point.groundSpeed = 140;
    point.verticalSpeed = -700;
    point.airborne = true;
    break;
  case Motion::Taxi:
  case Motion::Pushback:
    // Legs of about 30 m at 12 kt, turning 90 degrees at every other point.
    point.latitude = baseLat + ((p + 1) / 2) * 0.0003;
    point.longitude = baseLon + (p / 2) * 0.00035;
    point.groundSpeed = 12;
    point.airborne = false;
    break;
  }
  point.trueAirspeed = point.groundSpeed;
  point.track = 90;
  return point;
}

// Fills the traffic lists with count live aircraft, each holding twelve points, and count static
// aircraft, all already active with simulator object ids.
void lf_fillTraffic(std::int32_t tick, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const auto hexid = firstHexid + static_cast<std::uint32_t>(i);
    TrafficData r;
    r.type = "A320";
    r.callsign = "MOV" + std::to_string(i);
    r.point = lf_point(i, 0, tick);
    r.hexId = hexid;
    AircraftInfoData info(r);
    info.hexid = hexid;
    info.currentTurnRate = gf_groundTurnRate(info.category);
    info.verticalStepFt = 0.6;
    info.standSpeedKt = 4;
    info.cgHeightFt = 8;
    info.liveryTitle = benchTitle;
    traffic.liveList.emplace_back(r.point, std::move(info), 1.7e9);
    LiveAircraft& ac = traffic.liveList.back();
    // Staggered, so that a few aircraft take a point on every tick.
    const std::int32_t offset = (i * 7) % pointGap;
    ac.feedPoints.front().dueTick = tick + offset;
    // Points 1 to 11 follow 300 ticks apart, so a stream covers 3,300 ticks past its offset, more
    // than the 3,000 ticks of a run.
    for (std::int32_t p = 1; p < 12; ++p) ac.feedPoints.push_back(lf_point(i, p, tick + offset + p * pointGap));
    ac.lat = ac.feedPoints.front().latitude;
    ac.lon = ac.feedPoints.front().longitude;
    // 125 is the park airport's altitude. lf_simulatorFrame subtracts it again to get the height
    // above ground.
    ac.altitude = ac.feedPoints.front().altitude + 125;
    AircraftData& head = ac.aircraft;
    head.state = LiveState::Active;
    // Live ids start at 1000 and static ids at 5000, so with 1,000 aircraft they stay apart (1000
    // to 1999 and 5000 to 5999).
    head.objectId = 1000 + i;
    switch (lf_motionOf(i)) {
    case Motion::Air:
      ac.phase = FlightPhase::Flying;
      ac.agl = 5000;
      break;
    case Motion::Flare:
      ac.phase = FlightPhase::Flying;
      ac.onApproach = true;
      ac.agl = 60;
      break;
    case Motion::Taxi:
      ac.phase = FlightPhase::Taxi;
      ac.onGround = true;
      break;
    case Motion::Pushback:
      ac.phase = FlightPhase::PushingBack;
      ac.onGround = true;
      ac.pushbackLegs = 2;
      break;
    }
  }
  for (std::int32_t i = 0; i < count; ++i) {
    AircraftInfoData info;
    info.hexid = static_cast<std::uint32_t>(i + 1);
    info.callsign = "STA" + std::to_string(i) + "*";
    traffic.staticList.emplace_back(std::move(info), i + 1, laxLat, laxLon, 0.0, false);
    traffic.staticList.back().state = LiveState::Active;
    traffic.staticList.back().objectId = 5000 + i;
  }
}

// Empties the command queues each tick, as if a simulator had taken them. On ticks 1, 101, 201 and
// so on, it posts ground data for every object that has an id.
void lf_simulatorFrame(std::int32_t tick) {
  {
    std::lock_guard lock(simCommands.commandMutex);
    simCommands.createQueue.clear();
    simCommands.eventQueue.clear();
    simCommands.removeQueue.clear();
    simCommands.sendBuffer->clear();
  }
  if (tick % 100 == 1) {
    std::lock_guard lock(simResults.resultMutex);
    for (const auto& ac : traffic.liveList) {
      if (ac.aircraft.objectId == 0) continue;
      // The height is floored at 8. The second field is 1 only when that height is 9 or less.
      const double agl = std::max(ac.altitude - 125.0, 8.0);
      simResults.results.push_back({ac.aircraft.objectId, agl <= 9.0 ? 1 : 0, 0, 3, 125, agl});
    }
    for (const auto& ac : traffic.staticList) simResults.results.push_back({ac.objectId, 1, 0, 3, 125, 8});
  }
}

// The reports continue each aircraft's path twelve points ahead.
void lf_feedReports(std::int32_t tick, double time, std::int32_t count) {
  std::lock_guard lock(addingStack.mutex);
  for (std::int32_t k = 0; k < 2; ++k) {
    // Two consecutive aircraft are reported per tick. At tick 10 with 500 aircraft, these are 20
    // and 21, so every aircraft is reported once in 250 ticks.
    const std::int32_t i = (tick * 2 + k) % count;
    TrafficData r;
    r.type = "A320";
    r.callsign = "MOV" + std::to_string(i);
    r.hexId = firstHexid + static_cast<std::uint32_t>(i);
    // The point is due 3,000 ticks ahead. At tick 1, p is 12 + 3001 / 300 = 22.
    const std::int32_t p = 12 + (tick + 3000) / pointGap;
    r.point = lf_point(i, p, tick + 3000);
    r.timestamp = time;
    addingStack.queue.push_back(r);
  }
}

// Sets the shared tables and settings once. Each iteration refills the traffic outside the timing
// and then runs 3,000 ticks, each one timed by TickTimes.
void motionTick(benchmark::State& state) {
  lf_acceptingSimulator();
  dbaseTables = {};
  dbaseTables.aircraftTypes = {"A320"};
  dbaseTables.largeTypes = {"A320"};
  // Both livery calls give benchTitle for every aircraft.
  gf_setLiveryTables({[](AircraftInfoData& info) { info.liveryTitle = benchTitle; },
                      [](std::string_view) { return std::string_view(benchTitle); }});
  currentParkAirport = {"KLAX", "LAX", laxLat, laxLon, 125.0};
  const auto count = static_cast<std::int32_t>(state.range(0));
  MAX_LIVE_SEL.set(count);
  LOG.set(false);
  gf_reserveTraffic();
  gf_setAcceptingTraffic(true);

  bench_ticks::TickTimes times;
  for (auto _ : state) {
    state.PauseTiming();
    gf_resetTraffic();
    // Starts the counter at 1, the same tick lf_fillTraffic uses as the first point's base, so the
    // staggered due ticks count from the first tick run.
    traffic.tickCounter.store(1);
    lf_fillTraffic(1, count);
    double time = 1.7e9;
    state.ResumeTiming();
    for (std::int32_t n = 0; n < 3000; ++n) {
      const std::int32_t tick = gf_tickCounter();
      lf_simulatorFrame(tick);
      time += 3.0;
      lf_feedReports(tick, time, count);
      times.time(lf_handleAddingStack);
    }
    // Shows how many live aircraft are still listed after the 3,000 ticks.
    state.counters["live_left"] = static_cast<double>(traffic.liveList.size());
  }
  times.report(state);
  // Clears the traffic, livery tables and park airport, so later benchmarks start without them.
  gf_setAcceptingTraffic(false);
  gf_resetTraffic();
  gf_setLiveryTables({});
  currentParkAirport = {};
}

} // namespace

// Five iterations of 3,000 ticks give 15,000 timed ticks for each aircraft count.
BENCHMARK(motionTick)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
