// RealTraffic goes away: the tick that finds it gone takes the live aircraft out and then
// waits inside it until RealTraffic is back, with the stand-in RealTraffic on the real link.
// No other tick runs meanwhile, yet the aircraft must leave the simulator during the wait,
// and each of them once.
#include "core/shell/main_window.h"
#include "feeds/realtraffic_link.h"
#include "standin.h"
#include "traffic/live_limit.h"
#include "traffic_fixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace traffic_testing;
using namespace std::chrono_literals;

namespace {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

bool lf_sent(std::int32_t objectId) {
  const auto removals = removalsSent();
  return std::count(removals.begin(), removals.end(), objectId) > 0;
}

class RealTrafficAway : public TrafficTest {
protected:
  RealTrafficAway() {
    realTrafficLink.detected = true;
    gf_startRealTrafficServer("0");
    rtstandin::Options options;
    options.link = true;
    options.linkPort = gf_localPort(realTrafficLink.listenSocket);
    options.reply = rtstandin::ReplyVariant::Level1;
    options.reconnectMs = 100;
    standIn = std::make_unique<rtstandin::StandIn>(options);
    standIn->start();
    gf_waitForRealTraffic();
  }
  ~RealTrafficAway() override {
    standIn.reset();
    gf_closeRealTrafficLink();
    realTrafficLink.detected = false;
  }

  // The main loop's ticks on a thread of their own, each one that is a multiple of 100 (and
  // sends the user's position); the one that finds RealTraffic gone returns only when it is
  // back, and no other tick runs meanwhile.
  std::jthread mainLoop() {
    return std::jthread([this] {
      for (int i = 0; i < 50 && !log.contains("RealTraffic re-connected"); ++i) {
        setTick((gf_tickCounter() / 100 + 1) * 100);
        lf_handleAddingStack();
        std::this_thread::sleep_for(20ms);
      }
    });
  }

  std::unique_ptr<rtstandin::StandIn> standIn;
};

} // namespace

TEST_F(RealTrafficAway, TheLiveAircraftLeaveTheSimulatorWhileTheWorkerWaits) {
  ASSERT_TRUE(realTrafficLink.connected.load());
  placeUser(laxLat, laxLon, 3000, false);
  active(firstHexid, 1001, 1);
  active(firstHexid + 1, 1002, 2);
  Report sent; // its creation is with the link: the simulator makes it during the wait
  sent.hexid = firstHexid + 2;
  sent.callsign = "SENT1";
  LiveAircraft& handedOn = buffered(sent);
  handedOn.aircraft.state = LiveState::Adding2Sim;
  handedOn.aircraft.aircraftInfo.liveryTitle = "Boeing 737-800 Test";
  Report waiting;
  waiting.hexid = firstHexid + 3;
  waiting.callsign = "BUF1";
  waiting.dueTick = 1'000'000;
  buffered(waiting);
  ASSERT_EQ(gf_liveInSimCount(), 3);

  standIn->dropConnection(6s);
  std::jthread worker = mainLoop();

  ASSERT_TRUE(waitUntil([this] { return log.contains("RealTraffic gone?"); }, 5s));
  const auto rangeRequests = fake.callsOf("RequestDataOnSimObjectType").size();
  EXPECT_TRUE(waitUntil([] { return lf_sent(1001) && lf_sent(1002); }, 1s)) << "the removals wait for a tick";
  // The simulator confirms them and makes the creation it was sent, which the link identifies;
  // the aircraft in range are still asked for.
  result({1001, 0, 0, simResultRemoved, 0, 0});
  result({1002, 0, 0, simResultRemoved, 0, 0});
  EXPECT_TRUE(waitUntil([&] { return fake.callsOf("RequestDataOnSimObjectType").size() > rangeRequests; }, 2s));
  result({1003, static_cast<std::int32_t>(sent.hexid), 0, simResultLiveCreated, 0, 3000});
  // Removed at the end of its wait after creation, about two seconds.
  EXPECT_TRUE(waitUntil([] { return lf_sent(1003); }, 4s));
  EXPECT_FALSE(log.contains("RealTraffic re-connected")) << "all of it while RealTraffic is away";
  result({1003, 0, 0, simResultRemoved, 0, 0});

  ASSERT_TRUE(waitUntil([this] { return log.contains("RealTraffic re-connected"); }, 10s));
  worker.join();

  // RealTraffic is back and the ticks run again: every aircraft was removed once, counted
  // out once, and none is taken for stuck.
  runTicks(1100);
  EXPECT_EQ(live(firstHexid), nullptr);
  EXPECT_EQ(live(firstHexid + 1), nullptr);
  EXPECT_EQ(live(firstHexid + 2), nullptr);
  EXPECT_EQ(live(firstHexid + 3)->aircraft.state, LiveState::Buffer) << "a buffered aircraft waits for its reports";
  EXPECT_EQ(removalsSent(), (std::vector<std::int32_t>{1001, 1002, 1003}));
  EXPECT_EQ(gf_liveInSimCount(), 0);
  EXPECT_FALSE(log.contains("for good"));
}

TEST_F(RealTrafficAway, TheParkBandCountsOnlyTheParkedLiveAircraftStillInTheSimulator) {
  ASSERT_TRUE(realTrafficLink.connected.load());
  placeUser(laxLat, laxLon, 0, true);
  currentWeekTime.store(WeekTime{3, 20});
  const auto parkedAt = [](std::uint32_t hexid, std::int32_t objectId, WeekTime since) {
    LiveAircraft& ac = active(hexid, objectId, 0.2 * (hexid - firstHexid + 1));
    ac.phase = FlightPhase::Parked;
    ac.altitude = 0;
    ac.aircraft.parkedSince = since;
  };
  parkedAt(firstHexid, 1001, {3, 14});     // 6 half-hours
  parkedAt(firstHexid + 1, 1002, {3, 18}); // 2 half-hours
  parkedAt(firstHexid + 2, 1003, {3, 19}); // 1 half-hour
  active(firstHexid + 3, 1004, 3).phase = FlightPhase::Taxi;
  // As the per-second step shows them before RealTraffic goes.
  ASSERT_EQ(gf_countLiveParked(true), 3);
  mainWindow.update(parkBandRect, [](DisplayState& d) { d.liveParkedCount = 3; });
  ASSERT_FLOAT_EQ(mainWindow.snapshot().liveParkedHours, 9.0f / 6.0f + 0.5f);

  standIn->dropConnection(4s);
  std::jthread worker = mainLoop();
  ASSERT_TRUE(waitUntil([this] { return log.contains("RealTraffic gone?"); }, 5s));
  // Their removals are on their way before the simulator has confirmed any: none of them is
  // parked in the simulator any more, and no per-second step runs until RealTraffic is back.
  EXPECT_TRUE(waitUntil([] { return mainWindow.snapshot().liveParkedCount == 0; }, 2s))
      << mainWindow.snapshot().liveParkedCount << " shown";
  EXPECT_FLOAT_EQ(mainWindow.snapshot().liveParkedHours, 0.0f) << "no average of aircraft that are not there";
  EXPECT_FALSE(log.contains("RealTraffic re-connected")) << "shown while RealTraffic is away";
  ASSERT_TRUE(waitUntil([this] { return log.contains("RealTraffic re-connected"); }, 10s));
}
