// What the simulator reports, applied: created objects and their post-create wait, ground
// and CG data, touchdowns, removed objects and refused creations.
#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/refdata/lookups.h"
#include "traffic/ground_seen.h"
#include "traffic/live_limit.h"
#include "traffic/motion/position_stream.h"
#include "traffic/removal.h"
#include "traffic/sim_results.h"
#include "traffic/spawning.h"
#include "traffic_fixture.h"

#include <filesystem>
#include <fmt/format.h>

using namespace traffic_testing;

namespace {

using SimResults = TrafficTest;

// A live aircraft whose creation was handed to the simulator link.
LiveAircraft& lf_handedOn(std::uint32_t hexid, bool airborne, std::string origin = {}, std::string destination = {}) {
  Report r;
  r.hexid = hexid;
  r.callsign = "AAL" + std::to_string(hexid % 1000);
  r.altitude = airborne ? 3000 : 0;
  r.groundSpeed = airborne ? 180 : 10;
  r.dueTick = gf_tickCounter() + 100'000;
  r.origin = std::move(origin);
  r.destination = std::move(destination);
  LiveAircraft& ac = buffered(r);
  ac.aircraft.state = LiveState::Adding2Sim;
  ac.aircraft.aircraftInfo.liveryTitle = "Boeing 737-800 Test";
  ac.phase = airborne ? FlightPhase::Flying : FlightPhase::Taxi;
  ac.lat = r.lat;
  ac.lon = r.lon;
  ac.altitude = r.altitude;
  return ac;
}

std::size_t lf_count(const std::vector<ClientEventData>& events, SimEventId id) {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [id](const ClientEventData& e) { return e.eventId == id; }));
}

std::vector<std::uint32_t> lf_toggledObjects(FakeSimConnect& fake) {
  std::vector<std::uint32_t> objects;
  for (const auto& call : fake.callsOf("TransmitClientEvent"))
    if (call.values[1] == 214) objects.push_back(call.values[0]);
  return objects;
}

} // namespace

TEST_F(SimResults, ACreatedLiveAircraftTogglesItsLightsTwiceAndBecomesActiveAfterTwoHundredTicks) {
  lf_handedOn(firstHexid, true);
  result({1001, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 2800});
  gf_processSimResults();
  EXPECT_EQ(live()->aircraft.objectId, 1001);
  EXPECT_EQ(live()->agl, 2800);
  ASSERT_EQ(fake.callsOf("RequestDataOnSimObject").size(), 1u);
  EXPECT_EQ(fake.callsOf("RequestDataOnSimObject")[0].values,
            (std::vector<std::uint32_t>{102, 405, 1001, 1, 0, 0, 0, 0}));
  // The call that took the result made the first pass of the wait.
  const std::map<std::int32_t, std::size_t> togglesAfter{{49, 0}, {50, 1}, {99, 1}, {100, 2}, {200, 2}};
  for (std::int32_t pass = 2; pass <= 200; ++pass) {
    gf_processSimResults();
    if (const auto expected = togglesAfter.find(pass); expected != togglesAfter.end()) {
      EXPECT_EQ(lf_toggledObjects(fake).size(), expected->second) << pass;
    }
  }
  // Still waiting after 200 passes; active on the 201st.
  EXPECT_EQ(live()->aircraft.state, LiveState::Adding2Sim);
  EXPECT_TRUE(eventsSent().empty());
  gf_processSimResults();
  EXPECT_EQ(live()->aircraft.state, LiveState::Active);
  EXPECT_TRUE(traffic.postCreateList.empty());
  EXPECT_EQ(lf_toggledObjects(fake), (std::vector<std::uint32_t>{1001, 1001}));
  const auto events = eventsSent();
  const std::vector<ClientEventData> expected{
      {1001, SimEventId::ENGINE_AUTO_START, 0},  {1001, SimEventId::SPOILERS_SET, 0},
      {1001, SimEventId::NAV_LIGHTS_SET, 1},     {1001, SimEventId::BEACON_LIGHTS_SET, 1},
      {1001, SimEventId::LANDING_LIGHTS_SET, 1}, {1001, SimEventId::TAXI_LIGHTS_SET, 0},
      {1001, SimEventId::STROBES_SET, 1},        {1001, SimEventId::LOGO_LIGHTS_SET, 1},
      {1001, SimEventId::CABIN_LIGHTS_SET, 1}};
  EXPECT_EQ(events, expected);
}

TEST_F(SimResults, AnAircraftCreatedOnTheGroundTaxisWithItsLightsLeverAndFlaps) {
  LiveAircraft& ac = lf_handedOn(firstHexid, false);
  result({1001, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
  for (int pass = 0; pass <= 200; ++pass) gf_processSimResults();
  EXPECT_TRUE(ac.onGround);
  EXPECT_EQ(ac.aircraft.state, LiveState::Active);
  EXPECT_EQ(ac.aircraft.leverStep, 0);
  EXPECT_EQ(ac.aircraft.flapsStep, 1);
  const std::vector<ClientEventData> expected{
      {1001, SimEventId::SPOILERS_SET, 0},       {1001, SimEventId::ENGINE_AUTO_START, 0},
      {1001, SimEventId::NAV_LIGHTS_SET, 1},     {1001, SimEventId::BEACON_LIGHTS_SET, 1},
      {1001, SimEventId::LANDING_LIGHTS_SET, 0}, {1001, SimEventId::TAXI_LIGHTS_SET, 1},
      {1001, SimEventId::STROBES_SET, 0},        {1001, SimEventId::LOGO_LIGHTS_SET, 1},
      {1001, SimEventId::CABIN_LIGHTS_SET, 1},   {1001, SimEventId::THROTTLE_SET, 0},
      {1001, SimEventId::FLAPS_SET, 3072}};
  EXPECT_EQ(eventsSent(), expected);
}

TEST_F(SimResults, TheSimulatorsHeightAtACreationInTheAirLowersAWrongGuessOfTheGroundOnly) {
  // The guess of the ground under a creation may be a field's elevation the airports file has
  // thousands of feet wrong; the simulator's height of the new object above its own ground
  // says better, but never raises the guess, and says nothing of an aircraft created on the
  // ground, which stands at its report's altitude until its ground data comes.
  struct Case {
    bool airborne;
    double altitudeFt;
    double guessFt;
    double answeredAglFt;
    double groundFt; // the guess after the creation
  };
  const Case cases[] = {
      {true, 3047.0, 3039.0, 2667.0, 380.0},
      {true, 5694.0, 5694.0, 5400.0, 294.0},
      {true, 3000.0, 200.0, 2790.0, 200.0},
      {false, 0.0, 5431.0, 10.0, 5431.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} ft, ground guessed at {} ft, {} ft above it in the simulator",
                             c.airborne ? "in the air" : "on the ground", c.altitudeFt, c.guessFt, c.answeredAglFt));
    traffic.liveList.clear();
    LiveAircraft& ac = lf_handedOn(firstHexid, c.airborne);
    ac.altitude = c.altitudeFt;
    ac.groundAltitude = c.guessFt;
    result({1001, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, c.answeredAglFt});
    gf_processSimResults();
    ASSERT_EQ(ac.aircraft.objectId, 1001);
    ASSERT_TRUE(ac.groundAltitude);
    EXPECT_NEAR(*ac.groundAltitude, c.groundFt, 0.5);
  }
}

TEST_F(SimResults, AnObjectOfTheUserOrNoObjectIsNeverTaken) {
  lf_handedOn(firstHexid, true);
  result({2, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
  gf_processSimResults();
  EXPECT_EQ(live()->aircraft.objectId, 0);
  EXPECT_EQ(live()->aircraft.state, LiveState::Adding2Sim);
  EXPECT_TRUE(traffic.postCreateList.empty());
  EXPECT_TRUE(traffic.removeBacklog.empty());
}

TEST_F(SimResults, StaticCgDataTunesHeightAndPitchWithinLimits) {
  struct Case {
    double height, pitchDegrees, heightAfter, pitchAfterDegrees;
  };
  for (const Case& c : {Case{0.5, 3, 0, 0.7}, Case{36, -1, 0, 0.7}, Case{12, 2.5, 12, 2.5}, Case{1, -0.9, 1, -0.9}}) {
    SCOPED_TRACE(c.height);
    traffic.liveList.clear();
    active(firstHexid, 1001, 1);
    result({1001, 0, 0, simResultStaticCg, c.height, c.pitchDegrees * degToRad});
    gf_processSimResults();
    EXPECT_EQ(live()->aircraft.aircraftInfo.cgHeightFt, c.heightAfter);
    EXPECT_NEAR(live()->aircraft.aircraftInfo.groundPitch * radToDeg, c.pitchAfterDegrees, 1e-12);
  }
}

TEST_F(SimResults, GroundDataKeepsAircraftOnTheGroundAndMarksTouchdowns) {
  // In its rotation: no touchdown, the altitude follows the ground.
  LiveAircraft& rotating = active(firstHexid, 1001, 1);
  rotating.aircraft.aircraftInfo.cgHeightFt = 8;
  rotating.takeOffCountdown = 5;
  rotating.phase = FlightPhase::Taxi;
  result({1001, 1, 0, simResultGroundData, 120, 7});
  gf_processSimResults();
  EXPECT_FALSE(rotating.onGround);
  EXPECT_FALSE(rotating.landingRoll);
  EXPECT_EQ(rotating.altitude, 128);
  EXPECT_EQ(rotating.agl, 7);

  // In the flare: the touchdown.
  traffic.liveList.clear();
  LiveAircraft& landing = active(firstHexid, 1001, 1);
  landing.flareStage = 3;
  landing.pitch = -0.05;
  landing.bank = 0.02;
  landing.heading = 1.2;
  landing.aircraft.aircraftInfo.groundPitch = 0.01;
  landing.aircraft.aircraftInfo.cgHeightFt = 6;
  result({1001, 1, 0, simResultGroundData, 100, 6});
  gf_processSimResults();
  EXPECT_TRUE(landing.onGround && landing.landingRoll && landing.derotating && landing.arrivedByLanding);
  EXPECT_EQ(landing.landingHeading, 1.2);
  EXPECT_EQ(landing.altitude, 106);
  EXPECT_EQ(landing.takeOffCountdown, 1);
  EXPECT_NEAR(landing.pitchRate, (0.01 + 0.05) / 350, 1e-15);
  EXPECT_NEAR(landing.bankRate, -0.02 / 350, 1e-15);
  EXPECT_EQ(eventsSent(), (std::vector<ClientEventData>{{1001, SimEventId::SPOILERS_SET, 16383}}));
  const auto data = fake.callsOf("SetDataOnSimObject");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].values, (std::vector<std::uint32_t>{401, 1001, 0, 0, 24}));
  EXPECT_EQ(data[0].doubles, (std::vector<double>{100, 100, 100}));
  EXPECT_EQ(traffic.twinCheckQueue.back(), firstHexid);

  // An FSLTL livery reverses with negative levers; no touchdown ticks is logged.
  traffic.liveList.clear();
  clearSent();
  fake.clearCalls();
  LiveAircraft& fsltl = active(firstHexid, 1001, 1);
  fsltl.onApproach = true;
  fsltl.aircraft.aircraftInfo.fsltlLivery = true;
  fsltl.aircraft.aircraftInfo.touchdownTicks = 0;
  fsltl.aircraft.aircraftInfo.groundPitch = 0.01;
  result({1001, 1, 0, simResultGroundData, 100, 6});
  gf_processSimResults();
  EXPECT_EQ(fake.callsOf("SetDataOnSimObject")[0].doubles, (std::vector<double>{100, -100, -100}));
  EXPECT_EQ(fsltl.pitchRate, 0.01);
  EXPECT_TRUE(log.contains("ACT0 ! onGround slots 0.0"));
}

TEST_F(SimResults, AnAeroplaneComingDownOnTheGroundAnywhereLands) {
  // No approach to the park airport, no flare begun: one that descends onto the simulator's
  // ground lands; one that has not begun to descend (just created, or climbing off a ground
  // its reports lie below) does not, nor does a helicopter setting down.
  struct Case {
    const char* name;
    double verticalStep;
    const char* type;
    bool lands;
  };
  for (const Case& c : {Case{"descending", -0.1, "B738", true}, Case{"level", 0.0, "B738", false},
                        Case{"climbing", 0.2, "B738", false}, Case{"a helicopter", -0.1, "R44", false}}) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    clearSent();
    LiveAircraft& ac = active(firstHexid, 1001, 1);
    ac.aircraft.aircraftInfo.category = gf_aircraftCategory(c.type);
    ac.phase = FlightPhase::Flying;
    ac.verticalStep = c.verticalStep;
    ac.extensionLeft = 3; // its reports had stopped
    result({1001, 1, 0, simResultGroundData, 100, 6});
    gf_processSimResults();
    EXPECT_TRUE(ac.onGround);
    EXPECT_EQ(ac.landingRoll, c.lands);
    EXPECT_EQ(ac.arrivedByLanding, c.lands);
    // The roll-out still has its full prediction ahead: from the 180 kt of its last report,
    // braking at three quarters of an airliner's 6 kt a second, 14 points 3 s apart, and the
    // one it takes next.
    EXPECT_EQ(ac.extensionLeft, c.lands ? 15 : 3);
  }
}

TEST_F(SimResults, BetweenGroundDataAnAircraftOnItsWheelsRollsOnAlongTheSlopeTheyShow) {
  // Ground data a second apart, 0.1 nm apart along a runway rising 2 ft: half a tenth on,
  // the wheels are 1 ft higher. A difference steeper than any runway is the ground's edge and
  // shows no slope; nor do data too close together to tell one.
  struct Case {
    const char* name;
    double secondNm;
    double secondFt;
    double shownFt; // 0.05 nm past the second data, above the cg height
  };
  for (const Case& c :
       {Case{"rising", 0.1, 102.0, 103.0}, Case{"falling", 0.1, 98.0, 97.0}, Case{"a cliff", 0.1, 160.0, 160.0},
        Case{"too close", 0.005, 102.0, 102.0}, Case{"just short of 20 m", 19.9 / 1852.0, 100.2, 100.2},
        Case{"just past 20 m", 20.1 / 1852.0, 100.2, 100.2 + 0.05 * 0.2 / (20.1 / 1852.0)}}) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    LiveAircraft& ac = active(firstHexid, 1001, 1);
    ac.aircraft.aircraftInfo.cgHeightFt = 6;
    ac.phase = FlightPhase::Taxi;
    ac.onGround = true;
    ac.feedPoints.clear();
    result({1001, 1, 0, simResultGroundData, 100, 6});
    gf_processSimResults();
    ac.lat = latNorth(1 + c.secondNm);
    result({1001, 1, 0, simResultGroundData, c.secondFt, 6});
    gf_processSimResults();
    ac.lat = latNorth(1 + c.secondNm + 0.05);
    ac.latStep = 0.0;
    ac.lonStep = 0.0;
    moveOneTick(ac);
    EXPECT_NEAR(ac.altitude, c.shownFt + 6, 0.01);
  }
}

// Rolling east over the 180th meridian, on Taveuni in Fiji, the two ground data lie a tenth
// of a mile apart, not most of the way round the earth: the runway's slope still shows.
TEST_F(SimResults, TheSlopeBetweenGroundDataShowsAcrossTheDateLine) {
  constexpr double lat = -16.69;
  const double nmPerDegree = 60.0 * std::cos(lat * degToRad);
  const auto lonEastOf = [&](double eastNm) {
    const double lon = 179.999 + eastNm / nmPerDegree;
    return lon >= 180.0 ? lon - 360.0 : lon;
  };
  LiveAircraft& ac = active(firstHexid, 1001, 0);
  ac.aircraft.aircraftInfo.cgHeightFt = 6;
  ac.phase = FlightPhase::Taxi;
  ac.onGround = true;
  ac.feedPoints.clear();
  ac.lat = lat;
  ac.lon = lonEastOf(0.0);
  result({1001, 1, 0, simResultGroundData, 100, 6});
  gf_processSimResults();
  ac.lon = lonEastOf(0.1);
  ASSERT_LT(ac.lon, 0.0);
  result({1001, 1, 0, simResultGroundData, 102, 6});
  gf_processSimResults();
  ac.lon = lonEastOf(0.15);
  ac.latStep = 0.0;
  ac.lonStep = 0.0;
  moveOneTick(ac);
  EXPECT_NEAR(ac.altitude, 103.0 + 6, 0.01);
}

TEST_F(SimResults, TheGroundSeenUnderAircraftKeepsTheLowestOfTheirDataUntilForgotten) {
  LiveAircraft& ac = active(firstHexid, 1001, 1);
  active(firstHexid + 1, 1002, 1.01);
  struct Step {
    const char* name;
    bool forgetFirst;
    std::int32_t objectId;
    double groundFt;
    double seenFt;
  };
  for (const Step& s :
       {Step{"first data", false, 1001, 100, 100}, Step{"higher, same cell", false, 1001, 120, 100},
        Step{"lower", false, 1001, 90, 90}, Step{"the same after forgetting", true, 1001, 120, 120},
        Step{"lower under another aircraft", false, 1002, 80, 80}, Step{"higher again", false, 1001, 110, 80}}) {
    SCOPED_TRACE(s.name);
    if (s.forgetFirst) gf_forgetGroundSeen();
    result({s.objectId, 0, 0, simResultGroundData, s.groundFt, 500});
    gf_processSimResults();
    EXPECT_EQ(gf_groundSeenAt(ac.lat, ac.lon), std::optional<double>(s.seenFt));
  }
}

TEST_F(SimResults, FlightPlansOnlyForAircraftWithARoute) {
  lf_handedOn(firstHexid, true);
  lf_handedOn(firstHexid + 1, true, "KJFK", "KLAX").aircraft.aircraftInfo.category = SizeCategory::Heavy;
  result({1001, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
  result({1002, static_cast<std::int32_t>(firstHexid + 1), 0, simResultLiveCreated, 0, 0});
  gf_processSimResults();
  const auto plans = fake.callsOf("AISetAircraftFlightPlan");
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].values, (std::vector<std::uint32_t>{1002, 110}));
  const auto file = flightPlanFolder / "1002.pln";
  EXPECT_EQ(std::filesystem::path(plans[0].texts[0]), file);
  EXPECT_TRUE(live(firstHexid + 1)->flightPlanGiven);
  EXPECT_FALSE(live(firstHexid)->flightPlanGiven);
  EXPECT_FALSE(std::filesystem::exists(flightPlanFolder / "1001.pln"));
  EXPECT_FALSE(log.contains("creating a flight plan failed"));
  EXPECT_NE(testing_support::readFile(file).find("<DestinationID>KLAX</DestinationID>"), std::string::npos);

  // Its file goes with its object.
  result({1002, 0, 0, simResultRemoved, 0, 0});
  gf_processSimResults();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(live(firstHexid + 1), nullptr);

  // A refused plan is a warning and no more.
  fake.setResult("AISetAircraftFlightPlan", -1);
  lf_handedOn(firstHexid + 2, true, "KJFK", "KLAX");
  result({1003, static_cast<std::int32_t>(firstHexid + 2), 0, simResultLiveCreated, 0, 0});
  gf_processSimResults();
  EXPECT_FALSE(live(firstHexid + 2)->flightPlanGiven);
  EXPECT_TRUE(log.contains("creating a flight plan failed"));
  EXPECT_FALSE(simLinkState.simConnectError.load());
}

// The simulator opens the plan with the ANSI file functions: a user folder with a letter
// beyond ASCII is handed over in the code page, and one the code page lacks gives no plan.
TEST_F(SimResults, TheSimulatorIsHandedThePlanPathInTheAnsiCodePage) {
  if (gf_ansiCodePage() != 1252) GTEST_SKIP() << "the ANSI cases are Windows-1252 text";
  const auto lf_bytes = [](const std::filesystem::path& p) {
    const auto u8 = p.u8string();
    return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
  };
  gf_setSettingsFolder(settings.path() / std::filesystem::path(u8"J\u00FCrgen"));
  ASSERT_TRUE(gf_createFlightPlanFolder());
  lf_handedOn(firstHexid, true, "KJFK", "KLAX");
  result({1001, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
  gf_processSimResults();
  auto plans = fake.callsOf("AISetAircraftFlightPlan");
  ASSERT_EQ(plans.size(), 1u);
  std::string expected = lf_bytes(flightPlanFolder / "1001.pln");
  const std::string_view utf8Name = "J\xC3\xBCrgen";
  const auto at = expected.find(utf8Name);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, utf8Name.size(), "J\xFCrgen");
  EXPECT_EQ(plans[0].texts[0], expected);
  EXPECT_TRUE(live()->flightPlanGiven);

  gf_setSettingsFolder(settings.path() / std::filesystem::path(u8"\u03A9mega"));
  ASSERT_TRUE(gf_createFlightPlanFolder());
  lf_handedOn(firstHexid + 1, true, "KJFK", "KLAX");
  result({1002, static_cast<std::int32_t>(firstHexid + 1), 0, simResultLiveCreated, 0, 0});
  gf_processSimResults();
  EXPECT_EQ(fake.callsOf("AISetAircraftFlightPlan").size(), 1u);
  EXPECT_FALSE(live(firstHexid + 1)->flightPlanGiven);
  EXPECT_TRUE(log.contains("creating a flight plan failed"));
}

// A plan file left behind would stay until the run closes down, one more for every such
// object: it goes with its object however the aircraft fared meanwhile.
TEST_F(SimResults, AFlightPlanFileGoesWithItsObjectWhateverBecameOfItsAircraft) {
  struct Case {
    const char* name;
    bool planRefused;
    void (*then)(LiveAircraft&);
  };
  const Case cases[] = {
      {"livery respawn", false, [](LiveAircraft& ac) { ac.aircraft.state = LiveState::LiveryRespawn; }},
      {"plan refused by the simulator", true, [](LiveAircraft&) {}},
      {"aircraft given up before the removal came", false, [](LiveAircraft&) { traffic.liveList.clear(); }},
  };
  std::int32_t object = 1001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    traffic.postCreateList.clear();
    if (c.planRefused) fake.setResult("AISetAircraftFlightPlan", -1, 1);
    lf_handedOn(firstHexid, true, "KJFK", "KLAX");
    result({object, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
    gf_processSimResults();
    const auto file = flightPlanFolder / gf_flightPlanFileName(object);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(live()->flightPlanGiven, !c.planRefused);
    c.then(*live());
    result({object, 0, 0, simResultRemoved, 0, 0});
    gf_processSimResults();
    EXPECT_FALSE(std::filesystem::exists(file));
    ++object;
  }
  // The respawned aircraft is back in the buffer, without a plan until its new object has one.
  traffic.liveList.clear();
  lf_handedOn(firstHexid, true, "KJFK", "KLAX");
  result({object, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
  gf_processSimResults();
  live()->aircraft.state = LiveState::LiveryRespawn;
  result({object, 0, 0, simResultRemoved, 0, 0});
  gf_processSimResults();
  EXPECT_EQ(live()->aircraft.state, LiveState::Buffer);
  EXPECT_FALSE(live()->flightPlanGiven);
}

TEST_F(SimResults, AnObjectRemovedDuringALiveryRespawnBringsTheAircraftBackToTheBuffer) {
  LiveAircraft& ac = active(firstHexid, 1001, 1);
  ac.aircraft.state = LiveState::LiveryRespawn;
  ac.aircraft.leverStep = 2;
  ac.aircraft.flapsStep = 1;
  result({1001, 0, 0, simResultRemoved, 0, 0});
  gf_processSimResults();
  ASSERT_NE(live(), nullptr);
  EXPECT_EQ(live()->aircraft.state, LiveState::Buffer);
  EXPECT_EQ(live()->aircraft.leverStep, 5);
  EXPECT_EQ(live()->aircraft.flapsStep, 4);
  EXPECT_EQ(live()->aircraft.objectId, 0);
}

TEST_F(SimResults, RefusedCreationsAreAllReportedAndTheirAircraftErased) {
  lf_handedOn(firstHexid, true).aircraft.aircraftInfo.liveryTitle = "Title A";
  lf_handedOn(firstHexid + 1, true).aircraft.aircraftInfo.liveryTitle = "Title B";
  AircraftData s(AircraftInfoData{}, 3, laxLat, laxLon, 0, false);
  s.aircraftInfo.hexid = 17;
  s.aircraftInfo.liveryTitle = "Title C";
  s.state = LiveState::Adding2Sim;
  traffic.staticList.push_back(s);
  result({0, static_cast<std::int32_t>(firstHexid), 0, simResultCreateFailed, 0, 0});
  result({0, static_cast<std::int32_t>(firstHexid + 1), 0, simResultCreateFailed, 0, 0});
  result({0, 17, 0, simResultCreateFailed, 0, 0});
  gf_processSimResults();
  EXPECT_TRUE(traffic.liveList.empty());
  EXPECT_TRUE(traffic.staticList.empty());
  EXPECT_EQ(traffic.uncreatableTitles, (UncreatableTitles{"Title A", "Title B", "Title C"}));
  EXPECT_TRUE(log.contains("AAL0 'Title A' could not be created by your Sim!"));
  EXPECT_TRUE(log.contains("AAL1 'Title B' could not be created by your Sim!"));

  // The twentieth: error 81 leaves the tick, and the results are not applied twice.
  for (int i = 0; i < 16; ++i) traffic.uncreatableTitles.insert("Other " + std::to_string(i));
  lf_handedOn(firstHexid + 2, true).aircraft.aircraftInfo.liveryTitle = "Title D";
  result({0, static_cast<std::int32_t>(firstHexid + 2), 0, simResultCreateFailed, 0, 0});
  EXPECT_THROW(gf_processSimResults(), hvm::UserErrorException);
  EXPECT_TRUE(simResults.results.empty());
  EXPECT_EQ(live(firstHexid + 2), nullptr);
}

// Error 81 ends the run, and closing down takes out what the run created: also the objects
// the simulator made in the batch that carried the twentieth refusal.
TEST_F(SimResults, TheRefusalThatEndsTheRunComesAfterTheWholeBatch) {
  for (int i = 0; i < 19; ++i) traffic.uncreatableTitles.insert("Other " + std::to_string(i));
  lf_handedOn(firstHexid, true).aircraft.aircraftInfo.liveryTitle = "Title A";
  lf_handedOn(firstHexid + 1, true);
  lf_handedOn(firstHexid + 2, true).aircraft.aircraftInfo.liveryTitle = "Title B";
  LiveAircraft& leaving = active(firstHexid + 3, 1004, 1);
  leaving.aircraft.state = LiveState::RemovingFromSim;
  AircraftData s(AircraftInfoData{}, 3, laxLat, laxLon, 0, false);
  s.aircraftInfo.hexid = 17;
  s.state = LiveState::Adding2Sim;
  traffic.staticList.push_back(s);
  result({0, static_cast<std::int32_t>(firstHexid), 0, simResultCreateFailed, 0, 0});
  result({1002, static_cast<std::int32_t>(firstHexid + 1), 0, simResultLiveCreated, 0, 3000});
  result({0, static_cast<std::int32_t>(firstHexid + 2), 0, simResultCreateFailed, 0, 0});
  result({1003, 17, 0, simResultStaticCreated, 0, 0});
  result({1004, 0, 0, simResultRemoved, 0, 0});
  try {
    gf_processSimResults();
    ADD_FAILURE() << "the twentieth refused title ends the run";
  } catch (const hvm::UserErrorException& e) {
    EXPECT_STREQ(e.what(), "81: There are too many liveries that could not be created by P3D!, see Log.txt");
  }
  EXPECT_EQ(live(firstHexid + 1)->aircraft.objectId, 1002);
  EXPECT_EQ(live(firstHexid + 2), nullptr) << "the second refusal is applied too";
  EXPECT_TRUE(log.contains("AAL2 'Title B' could not be created by your Sim!"));
  EXPECT_EQ(live(firstHexid + 3), nullptr) << "the confirmed removal is applied";
  EXPECT_EQ(traffic.postCreateList.size(), 2u);

  // Closing down, as the stopped run does it: the new objects are removed once created.
  runState.stopRequested.store(true);
  gf_removeLiveAircraft();
  gf_flushStatics();
  for (int pass = 0; pass < 210; ++pass) gf_processSimResults();
  gf_sendQueuedRemovals();
  const auto removed = removalsSent();
  EXPECT_EQ(std::set<std::int32_t>(removed.begin(), removed.end()), (std::set<std::int32_t>{1002, 1003}));
}

TEST_F(SimResults, CreationsGivenUpForOtherReasonsDoNotCountTheirTitle) {
  for (int i = 0; i < 19; ++i) traffic.uncreatableTitles.insert("Other " + std::to_string(i));
  lf_handedOn(firstHexid, true).aircraft.aircraftInfo.liveryTitle = "Title A";
  lf_handedOn(firstHexid + 1, true).aircraft.aircraftInfo.liveryTitle = "Title B";
  result(gf_createFailedResult(static_cast<std::int32_t>(firstHexid), CreateFailure::notIdentified));
  result(gf_createFailedResult(static_cast<std::int32_t>(firstHexid + 1), CreateFailure::noCallsign));
  EXPECT_NO_THROW(gf_processSimResults());
  EXPECT_TRUE(traffic.liveList.empty());
  EXPECT_EQ(traffic.uncreatableTitles.size(), 19u);
  EXPECT_FALSE(log.contains("could not be created by your Sim!"));
  EXPECT_TRUE(log.contains("creation given up: not identified by the sim"));
  EXPECT_TRUE(log.contains("creation given up: no callsign"));

  // A title the simulator cannot take still counts.
  lf_handedOn(firstHexid + 2, true).aircraft.aircraftInfo.liveryTitle = "Title C";
  result(gf_createFailedResult(static_cast<std::int32_t>(firstHexid + 2), CreateFailure::titleNotSendable));
  EXPECT_THROW(gf_processSimResults(), hvm::UserErrorException);
}

TEST_F(SimResults, AStaticAircraftBecomesActiveAndParkedAfterItsWait) {
  AircraftData s(AircraftInfoData{}, 3, laxLat, laxLon, 0, true);
  s.aircraftInfo.hexid = 17;
  s.aircraftInfo.callsign = "KLM42*";
  s.state = LiveState::Adding2Sim;
  traffic.staticList.push_back(s);
  result({2001, 17, 0, simResultStaticCreated, 0, 0});
  for (int pass = 1; pass <= 200; ++pass) gf_processSimResults();
  EXPECT_EQ(traffic.staticList[0].state, LiveState::Adding2Sim);
  gf_processSimResults();
  EXPECT_EQ(traffic.staticList[0].state, LiveState::Active);
  EXPECT_EQ(traffic.staticList[0].objectId, 2001);
  const auto events = eventsSent();
  EXPECT_EQ(lf_count(events, SimEventId::ENGINE_AUTO_SHUTDOWN), 1u);
  EXPECT_EQ(events.back(), (ClientEventData{2001, SimEventId::CABIN_LIGHTS_SET, 0})); // a cargo stand
  EXPECT_TRUE(log.contains("unknown : KLM42*   parked"));

  // Removed by the simulator: gone from the list.
  result({2001, 0, 0, simResultRemoved, 0, 0});
  gf_processSimResults();
  EXPECT_TRUE(traffic.staticList.empty());
}

TEST_F(SimResults, AnAircraftRemovedInItsWaitIsRemovedOnceCreatedAndNotAgain) {
  LiveAircraft& ac = lf_handedOn(firstHexid, true);
  removeAircraftFromSim(ac.aircraft);
  EXPECT_TRUE(ac.aircraft.removalPending);
  result({1001, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
  setTick(11);
  runTicks(203);
  ASSERT_NE(live(), nullptr);
  EXPECT_EQ(live()->aircraft.state, LiveState::RemovingFromSim);
  EXPECT_FALSE(live()->aircraft.removalPending);
  runTicks(20);
  EXPECT_EQ(removalsSent(), (std::vector<std::int32_t>{1001}));
  EXPECT_FALSE(log.contains("stream empty"));
  result({1001, 0, 0, simResultRemoved, 0, 0});
  runTicks(1);
  EXPECT_TRUE(traffic.liveList.empty());
}

// The count of live aircraft in the simulator is kept within a tick, and while the worker
// waits for RealTraffic the results are applied again and again within one: an aircraft whose
// removal waited for its object is counted out once, not again when it is removed.
TEST_F(SimResults, ACreationRemovedInItsWaitIsCountedOutOnce) {
  active(firstHexid, 1000, 1);
  LiveAircraft& ac = lf_handedOn(firstHexid + 1, true);
  ASSERT_EQ(gf_liveInSimCount(), 2);
  removeAircraftFromSim(ac.aircraft);
  EXPECT_EQ(gf_liveInSimCount(), 1);
  result({1001, static_cast<std::int32_t>(firstHexid + 1), 0, simResultLiveCreated, 0, 0});
  for (int pass = 0; pass <= 201; ++pass) gf_processSimResults();
  ASSERT_EQ(live(firstHexid + 1)->aircraft.state, LiveState::RemovingFromSim);
  EXPECT_EQ(gf_liveInSimCount(), 1);
}

TEST_F(SimResults, CreatedObjectsWithoutTheirAircraftAreRemoved) {
  // The aircraft went during the wait; the same hexid comes back as a new buffered record.
  lf_handedOn(firstHexid, true);
  result({1001, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
  gf_processSimResults();
  traffic.liveList.clear();
  Report back;
  back.dueTick = gf_tickCounter() + 100'000;
  buffered(back);
  for (int pass = 0; pass < 210; ++pass) gf_processSimResults();
  EXPECT_EQ(live()->aircraft.state, LiveState::Buffer);
  EXPECT_EQ(live()->aircraft.objectId, 0);
  EXPECT_TRUE(traffic.postCreateList.empty());
  EXPECT_EQ(traffic.removeBacklog, (RemoveBacklog{1001}));
  EXPECT_TRUE(eventsSent().empty());

  // Results naming aircraft that are not there, or not waiting for their creation.
  traffic.removeBacklog.clear();
  result({1002, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
  result({1003, 4242, 0, simResultStaticCreated, 0, 0});
  result({1004, static_cast<std::int32_t>(firstHexid + 9), 0, simResultLiveCreated, 0, 0});
  gf_processSimResults();
  EXPECT_EQ(traffic.removeBacklog, (RemoveBacklog{1002, 1003, 1004}));
  EXPECT_EQ(live()->aircraft.objectId, 0);
}

TEST_F(SimResults, RemovalsOfObjectsThatAreNotOursChangeNothing) {
  active(firstHexid, 1001, 1);
  AircraftData waiting(AircraftInfoData{}, 3, laxLat, laxLon, 0, false);
  waiting.aircraftInfo.hexid = 17;
  waiting.state = LiveState::Adding2Sim; // no object yet
  traffic.staticList.push_back(waiting);
  for (const std::int32_t id : {0, -1, 1, 4242}) result({id, 0, 0, simResultRemoved, 0, 0});
  gf_processSimResults();
  ASSERT_EQ(traffic.staticList.size(), 1u);
  EXPECT_EQ(traffic.staticList[0].state, LiveState::Adding2Sim);
  ASSERT_NE(live(), nullptr);
  EXPECT_EQ(live()->aircraft.state, LiveState::Active);
  EXPECT_TRUE(traffic.removeBacklog.empty());
}

TEST_F(SimResults, AnObjectTheSimulatorRemovesInItsWaitIsForgottenNotRemovedAgain) {
  lf_handedOn(firstHexid, true);
  lf_handedOn(firstHexid + 1, true);
  AircraftData s(AircraftInfoData{}, 3, laxLat, laxLon, 0, false);
  s.aircraftInfo.hexid = 17;
  s.state = LiveState::Adding2Sim;
  traffic.staticList.push_back(s);
  result({1001, static_cast<std::int32_t>(firstHexid), 0, simResultLiveCreated, 0, 0});
  result({1002, static_cast<std::int32_t>(firstHexid + 1), 0, simResultLiveCreated, 0, 0});
  result({2001, 17, 0, simResultStaticCreated, 0, 0});
  for (int pass = 0; pass < 60; ++pass) gf_processSimResults();
  result({1001, 0, 0, simResultRemoved, 0, 0});
  result({2001, 0, 0, simResultRemoved, 0, 0});
  fake.clearCalls();
  for (int pass = 0; pass < 200; ++pass) gf_processSimResults();
  EXPECT_EQ(live(firstHexid), nullptr);
  EXPECT_TRUE(traffic.staticList.empty());
  EXPECT_TRUE(traffic.postCreateList.empty());
  EXPECT_TRUE(traffic.removeBacklog.empty());
  // Only the one left got its second light toggle and became active.
  const auto toggles = fake.callsOf("TransmitClientEvent");
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_EQ(toggles[0].values[0], 1002u);
  EXPECT_EQ(live(firstHexid + 1)->aircraft.state, LiveState::Active);
}

TEST_F(SimResults, RangeDataFindsEveryAircraftAfterRemovalsInTheSamePass) {
  for (std::int32_t i = 0; i < 5; ++i) active(firstHexid + i, 1001 + i, 1.0 + i);
  result({1001, 0, 0, simResultGroundData, 0, 100});
  result({1002, 0, 0, simResultRemoved, 0, 0}); // the last aircraft takes its place
  result({1005, 0, 0, simResultGroundData, 0, 500});
  result({1003, 0, 0, simResultRemoved, 0, 0});
  result({1004, 0, 0, simResultGroundData, 0, 400});
  result({1002, 0, 0, simResultGroundData, 0, 200}); // gone: no effect
  gf_processSimResults();
  ASSERT_EQ(traffic.liveList.size(), 3u);
  EXPECT_EQ(live(firstHexid)->agl, 100);
  EXPECT_EQ(live(firstHexid + 3)->agl, 400);
  EXPECT_EQ(live(firstHexid + 4)->agl, 500);
}

// Among hundreds of aircraft and as many objects that are none of them, every range reply
// reaches its aircraft while others leave the list in the same batch, the last one moving into
// each gap; of two aircraft that hold one object id, the first in the list takes the data.
TEST_F(SimResults, RangeDataAmongHundredsReachTheirAircraftWhileOthersLeave) {
  constexpr std::int32_t count = 300;
  const auto idOf = [](std::int32_t i) { return 1000 + 7 * i; };
  for (std::int32_t i = 0; i < count; ++i) active(firstHexid + i, idOf(i), 0.01 * i);
  for (std::int32_t i = 0; i < count; ++i) {
    result({idOf(i) + 3, 0, 0, simResultGroundData, 0, 1.0}); // no aircraft of ours
    if (i % 3 == 1)
      result({idOf(i), 0, 0, simResultRemoved, 0, 0});
    else
      result({idOf(i), 0, 0, simResultGroundData, 0, 10.0 + i});
  }
  gf_processSimResults();
  ASSERT_EQ(traffic.liveList.size(), static_cast<std::size_t>(count - count / 3));
  for (std::int32_t i = 0; i < count; ++i) {
    if (i % 3 == 1) {
      EXPECT_EQ(live(firstHexid + i), nullptr) << i;
      continue;
    }
    ASSERT_NE(live(firstHexid + i), nullptr) << i;
    EXPECT_EQ(live(firstHexid + i)->agl, 10.0 + i) << i;
  }

  active(firstHexid + count, idOf(0), 0.0);
  result({idOf(0), 0, 0, simResultGroundData, 0, 77.0});
  gf_processSimResults();
  EXPECT_EQ(live(firstHexid)->agl, 77.0);
  EXPECT_EQ(live(firstHexid + count)->agl, 2500.0);
}
