// Spawning: when a buffered aircraft is looked at, what holds it back or drops it, and how it
// enters the simulator.
#include "airports/airport_list.h"
#include "airports/park_airport.h"
#include "core/errors.h"
#include "traffic/ground_seen.h"
#include "traffic/spawning.h"
#include "traffic_fixture.h"

using namespace traffic_testing;

namespace {

using Spawning = TrafficTest;

} // namespace

// Exercises lf_bufferStep, the step that decides each tick whether a buffered LiveAircraft waits,
// is erased or moves to Adding2Sim, along with helpers it works with such as gf_titleForHexid and
// gf_reportCreateFailure. Each test builds reports through the TrafficTest fixture, sets the
// global tick and checks the aircraft's state, flags and derived fields. The tests share global
// state: the traffic lists, the park airport and airports file, ground seen, and the
// BLOCK_CALLSIGN and MAX_LIVE_SEL settings. That is why loops clear traffic.liveList per case and
// tests restore settings and airports at their end. Ticks are chosen relative to a first point due
// at 5000, so the lead time sets when the step acts.
TEST_F(Spawning, ActsAHundredTicksAheadAndThreeHundredForATaxiingAircraft) {
  struct Case {
    const char* name;
    double altitude, groundSpeed;
    std::int32_t firstTick;
  };
  // The first tick is the due tick minus the lead: 5000 - 100 = 4900 when airborne or standing,
  // and 5000 - 300 = 4700 when taxiing with a nonzero ground speed.
  for (const Case& c :
       {Case{"airborne", 3000, 180, 4900}, Case{"taxiing", 0, 12, 4700}, Case{"standing", 0, 0, 4900}}) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    Report r;
    r.altitude = c.altitude;
    r.groundSpeed = c.groundSpeed;
    r.dueTick = 5000;
    TrafficData single = r.data();
    // The entry is built directly from one report, so it holds a single feed point, and a lone
    // point is never created.
    traffic.liveList.emplace_back(single.point, AircraftInfoData(single), r.time);
    live(0)->aircraft.aircraftInfo.hexid = firstHexid;
    // One report only: erased once it falls within reach.
    setTick(c.firstTick - 1);
    lf_bufferStep(*live());
    EXPECT_FALSE(live()->aircraft.eraseNow);
    setTick(c.firstTick);
    lf_bufferStep(*live());
    EXPECT_TRUE(live()->aircraft.eraseNow);
  }
}

TEST_F(Spawning, WaitsUntilItsPointsAgreeOnBeingAirborne) {
  Report r;
  r.dueTick = 5000;
  LiveAircraft& ac = buffered(r);
  Report ground = r;
  ground.altitude = 0;
  ground.groundSpeed = 20;
  Report third = r;
  third.dueTick = 6000;
  ac.feedPoints.push_back(third.data().point);
  ground.dueTick = 6500;
  ac.feedPoints.push_back(ground.data().point);
  // At 4900 the first point is within reach, but the later points disagree about being airborne,
  // so all three are kept and the aircraft stays buffered.
  setTick(4900);
  lf_bufferStep(ac);
  EXPECT_EQ(ac.feedPoints.size(), 3u);
  EXPECT_EQ(ac.aircraft.state, LiveState::Buffer);
  // Stepping at 5400 and 5900 uses up the two airborne points as they come due, leaving the ground
  // point alone.
  setTick(5400);
  lf_bufferStep(ac);
  setTick(5900);
  lf_bufferStep(ac);
  // Only the ground point is left: one point is never created.
  ASSERT_EQ(ac.feedPoints.size(), 1u);
  EXPECT_FALSE(ac.feedPoints.front().airborne);
  // The ground point is due at 6500 and taxies at 20 kt, so 6200 = 6500 - 300 falls within its
  // 300-tick lead, and the lone point is erased.
  setTick(6200);
  lf_bufferStep(ac);
  EXPECT_TRUE(ac.aircraft.eraseNow);
}

TEST_F(Spawning, TakesAirlineAndTypeFromTheRegistrationAndMakesUpPrivateOnes) {
  Report r;
  r.callsign = "ABC";
  r.registration = "PH-BFA";
  r.type = "B738";
  r.dueTick = 5000;
  LiveAircraft& ac = buffered(r);
  setTick(4900);
  lf_bufferStep(ac);
  // Airline, type and cargo come from what the registration PH-BFA resolves to, so the reported
  // type B738 gives way to B744. The reported callsign is kept.
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  EXPECT_EQ(info.airline, "MPH"); // the operator before the owner
  EXPECT_EQ(info.type, "B744");
  EXPECT_TRUE(info.cargo);
  EXPECT_EQ(info.callsign, "ABC");
  EXPECT_EQ(ac.aircraft.state, LiveState::Adding2Sim);

  Report p;
  p.hexid = firstHexid + 1;
  // A callsign with no airline prefix is expected to get the made-up airline PVT. The point lies 5
  // nm north of the first aircraft.
  p.callsign = "N1234";
  p.lat = latNorth(5);
  p.dueTick = 5000;
  LiveAircraft& private1 = buffered(p);
  lf_bufferStep(private1);
  EXPECT_EQ(private1.aircraft.aircraftInfo.airline, "PVT");
  EXPECT_EQ(private1.aircraft.state, LiveState::Adding2Sim);
}

TEST_F(Spawning, DropsBlockedGhostAndNamelessAircraft) {
  struct Case {
    const char* name;
    std::function<void(Report&)> make;
  };
  // Each case changes one input or global so that the aircraft must be dropped. The loop resets
  // both settings after every case so the changes do not leak into the next one.
  const std::vector<Case> cases{
      {"blocked callsign", [](Report&) { BLOCK_CALLSIGN.set("AAL123"); }},
      {"ghost of a removed ghost",
       [](Report& r) {
         r.callsign = "AAL123_";
         // A callsign ending in an underscore that is already in ghostList counts as a ghost of a
         // removed ghost.
         traffic.ghostList.insert("AAL123_");
       }},
      {"ghost of a live aircraft",
       [](Report& r) {
         r.callsign = "AAL9_";
         // A live aircraft with callsign AAL9 makes AAL9_ its ghost.
         active(firstHexid + 50, 1001, 20).aircraft.aircraftInfo.callsign = "AAL9";
       }},
      {"callsign too long", [](Report& r) { r.callsign = "ABCDEFGHIJ"; }},
      {"live limit 0", [](Report&) { MAX_LIVE_SEL.set(0); }},
      {"no livery", [](Report& r) { r.type = "F16"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    Report r;
    r.dueTick = 5000;
    c.make(r);
    buffered(r);
    setTick(4900);
    lf_bufferStep(*live());
    EXPECT_TRUE(live()->aircraft.eraseNow);
    // A dropped aircraft is only marked for erasing; its state never leaves Buffer.
    EXPECT_EQ(live()->aircraft.state, LiveState::Buffer);
    BLOCK_CALLSIGN.set("");
    MAX_LIVE_SEL.set(500);
  }
}

TEST_F(Spawning, AnAircraftNoLiveryFitsIsNotMatchedAgain) {
  Report r;
  r.type = "F16";
  r.registration = "N16FF";
  r.callsign = "VIPER1";
  r.dueTick = 5000;
  buffered(r);
  setTick(4900);
  lf_bufferStep(*live());
  EXPECT_TRUE(live()->aircraft.eraseNow);
  // The no-match key joins airline, type and registration as "PVT F16  N16FF", using the made-up
  // private airline.
  EXPECT_TRUE(gf_inNoMatchSet("PVT F16  N16FF"));
  traffic.liveList.clear();
  // After clearing matchedFor, a second identical aircraft is still dropped, and matchedFor stays
  // empty. This shows that the no-match set stops it before any livery matching.
  matchedFor.clear();
  buffered(r);
  lf_bufferStep(*live());
  EXPECT_TRUE(live()->aircraft.eraseNow);
  EXPECT_TRUE(matchedFor.empty());
}

TEST_F(Spawning, GivesTheNewAircraftItsAttitude) {
  struct Case {
    const char* name;
    double altitude, verticalSpeed, pitchDegrees;
  };
  // Expected pitches are 0.6 on the ground and 3 minus a descent term scaled by 2.2/600. For -1000
  // fpm the term is 500, giving about -1.167. For -5000 fpm it is 1500, giving +2.5. Climbing at
  // 3000 fpm is expected at -11.8.
  for (const Case& c : {Case{"on the ground", 0, 0, 0.6}, Case{"descending", 3000, -1000, -(3 - 500.0 / 600 * 2.2)},
                        Case{"descending steeply", 3000, -5000, -(3 - 1500.0 / 600 * 2.2)},
                        Case{"climbing steeply", 3000, 3000, -11.8}}) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    Report r;
    r.altitude = c.altitude;
    // 15 kt on the ground makes the aircraft taxi, so its phase is Taxi rather than Flying.
    r.groundSpeed = c.altitude > 0 ? 180 : 15;
    r.verticalSpeed = c.verticalSpeed;
    r.dueTick = 5000;
    LiveAircraft& ac = buffered(r, 0.0);
    // The second point is moved 1 nm due east of the first, so the heading taken between them is
    // 90 degrees.
    ac.feedPoints[1].longitude = lonEast(1.0); // due east
    setTick(4900);
    lf_bufferStep(ac);
    ASSERT_EQ(ac.aircraft.state, LiveState::Adding2Sim);
    EXPECT_NEAR(ac.pitch * radToDeg, c.pitchDegrees, 1e-9);
    EXPECT_NEAR(ac.heading * radToDeg, 90.0, 0.01);
    EXPECT_EQ(ac.phase, c.altitude > 0 ? FlightPhase::Flying : FlightPhase::Taxi);
    EXPECT_EQ(ac.aircraft.aircraftInfo.liveryTitle, "Boeing 737-800 Test");
    // A created aircraft is expected at the back of both the twin-check queue and the pending
    // hexids.
    EXPECT_EQ(traffic.twinCheckQueue.back(), firstHexid);
    EXPECT_EQ(traffic.pendingHexids.back(), firstHexid);
  }

  // A second point that repeats the first: the track gives the heading, both stand still.
  traffic.liveList.clear();
  Report s;
  s.altitude = 0;
  s.groundSpeed = 3;
  s.track = 270;
  s.dueTick = 5000;
  LiveAircraft& still = buffered(s, 0.0);
  // Both points coincide, so the heading comes from the 270 track. The second point's extraFlag
  // ends up on the first, and the first's ground speed becomes 0. 3 kt is a nonzero speed on the
  // ground, so the 300-tick lead applies and the step acts at 4700.
  still.feedPoints[1].extraFlag = true;
  setTick(4700);
  lf_bufferStep(still);
  EXPECT_NEAR(still.heading * radToDeg, 270.0, 1e-9);
  EXPECT_TRUE(still.feedPoints[0].extraFlag);
  EXPECT_EQ(still.feedPoints[0].groundSpeed, 0.0);
}

TEST_F(Spawning, AnAircraftCreatedInTheAirIsNeverBelowTheGroundKnownThere) {
  // Reports without the local pressure may lie below the ground; the simulator says where its
  // ground is only once the aircraft exists. The best ground known there is the higher of the
  // park airport's elevation near it and the nearest field's of the airports file, unless
  // that lies so far above the report that the file must be wrong, or the ground the
  // simulator gave before a respawn.
  struct Case {
    const char* name;
    bool parkNear;                     // Los Angeles, 125 ft, is the park airport
    std::optional<double> fieldFt;     // a field of the airports file 2 nm east
    std::optional<double> simulatorFt; // the simulator's ground, from before a respawn
    double reportedFt, createdFt;
  };
  const Case cases[] = {
      {"below the park airport", true, std::nullopt, std::nullopt, 40, 125 + 15},
      {"below a higher field nearby", true, 802, std::nullopt, 700, 802 + 15},
      {"above the ground", true, 60, std::nullopt, 900, 900},
      {"a field thousands of feet off in the file", false, 6948, std::nullopt, 300, 300},
      {"a field a thousand feet off in the file", false, 2196, std::nullopt, 1200, 1200},
      {"nothing known", false, std::nullopt, std::nullopt, 50, 50},
      {"the simulator's ground before a respawn", true, std::nullopt, 180.0, 100, 180 + 8},
  };
  // The simulator's ground seen under another aircraft there beats every file.
  traffic.liveList.clear();
  gf_forgetAirports();
  currentParkAirport = AirportData{"KLAX", "LAX", laxLat, laxLon, 125.0};
  // Ground seen at 96 ft just north of LAX beats the park airport's 125 ft. The 60 ft report is
  // lifted to 96 + 15 = 111 ft.
  gf_noteGroundSeen(laxLat + 0.001, laxLon, 96.0);
  {
    Report r;
    r.altitude = 60;
    r.dueTick = 5000;
    LiveAircraft& ac = buffered(r, 0.0);
    ac.feedPoints[1].longitude = lonEast(1.0);
    setTick(4900);
    lf_bufferStep(ac);
    ASSERT_EQ(ac.aircraft.state, LiveState::Adding2Sim);
    EXPECT_NEAR(ac.altitude, 96 + 15, 1e-9);
  }
  // Ground seen is forgotten so that it cannot raise the cases below.
  gf_forgetGroundSeen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    gf_forgetAirports();
    // Cases with parkNear false clear the park airport, leaving only the airports file field to
    // consider.
    currentParkAirport = c.parkNear ? AirportData{"KLAX", "LAX", laxLat, laxLon, 125.0} : AirportData{};
    if (c.fieldFt) airportList.push_back({"KTST", "", laxLat, lonEast(2.0), *c.fieldFt});
    Report r;
    r.altitude = c.reportedFt;
    r.dueTick = 5000;
    LiveAircraft& ac = buffered(r, 0.0);
    ac.feedPoints[1].longitude = lonEast(1.0);
    if (c.simulatorFt) {
      // With a simulator ground from before a respawn, the floor becomes that ground plus
      // cgHeightFt: 180 + 8 = 188 instead of the usual 15 ft margin.
      ac.groundAltitude = c.simulatorFt;
      ac.aircraft.aircraftInfo.cgHeightFt = 8.0;
    }
    setTick(4900);
    lf_bufferStep(ac);
    ASSERT_EQ(ac.aircraft.state, LiveState::Adding2Sim);
    EXPECT_NEAR(ac.altitude, c.createdFt, 1e-9);
  }
  // The airports and park airport are restored so that later tests start with none known.
  gf_forgetAirports();
  currentParkAirport = {};
}

TEST_F(Spawning, KeepsTheTitleOfAHexidUnlessTheSimulatorRefusedIt) {
  // A title already stored for the hexid is reused, so matchedFor stays empty because no matching
  // runs.
  traffic.hexidTitleMap[firstHexid] = "Airbus A320 Test";
  Report r;
  r.dueTick = 5000;
  buffered(r);
  setTick(4900);
  lf_bufferStep(*live());
  EXPECT_EQ(live()->aircraft.aircraftInfo.liveryTitle, "Airbus A320 Test");
  EXPECT_TRUE(matchedFor.empty());

  // Once the stored title is refused, gf_titleForHexid returns nothing and removes the map entry.
  traffic.uncreatableTitles.insert("Airbus A320 Test");
  EXPECT_FALSE(gf_titleForHexid(firstHexid));
  EXPECT_FALSE(traffic.hexidTitleMap.contains(firstHexid));
  // A title that is not installed also yields nothing.
  traffic.hexidTitleMap[firstHexid] = "An uninstalled title";
  EXPECT_FALSE(gf_titleForHexid(firstHexid));
}

TEST_F(Spawning, HoldsAircraftBackNearTheUserOnTheGround) {
  placeUser(laxLat, laxLon, 100, true);
  Report r;
  r.altitude = 0;
  r.groundSpeed = 0;
  // 111132.95 m per degree of latitude places the aircraft 100 m north of the user standing on the
  // ground.
  r.lat = laxLat + 100.0 / 111132.95; // 100 m north
  r.dueTick = 5000;
  LiveAircraft& ac = buffered(r, 0.0);
  ac.feedPoints.push_back(ac.feedPoints.back());
  ac.feedPoints.back().dueTick = 6000;
  setTick(4900);
  lf_bufferStep(ac);
  EXPECT_EQ(ac.aircraft.state, LiveState::Buffer);
  // Held near the ground user, the aircraft keeps both points, but the flag for the flying user's
  // hold stays false.
  EXPECT_EQ(ac.feedPoints.size(), 2u);
  EXPECT_FALSE(ac.userProximityHold);
  // 200 m away it is created.
  for (auto& p : ac.feedPoints) p.latitude = laxLat + 200.0 / 111132.95;
  setTick(5400);
  lf_bufferStep(ac);
  EXPECT_EQ(ac.aircraft.state, LiveState::Adding2Sim);
}

TEST_F(Spawning, HoldsAircraftBackNearTheFlyingUserWhileTheyAreClose) {
  struct Case {
    const char* name;
    double userAltitude, northNm, eastNm, altitude, track;
    bool held;
  };
  // An aircraft is held only when it is within the distance and height of the flying user and on a
  // track that passes close. 3000 ft below, 4 nm abeam or 7 nm away each lets it be created.
  const Case cases[] = {
      {"5 nm away, heading for the user", 5000, 5, 0, 4000, 180, true},
      {"5 nm away, 3000 ft below", 5000, 5, 0, 2000, 180, false},
      {"5 nm away, crossing 4 nm east of the user", 5000, 5, 4, 4000, 180, false},
      {"3 nm away, passing 0.1 nm abeam", 5000, 3, 0.1, 4000, 180, true},
      {"7 nm away", 5000, 7, 0, 4000, 180, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    placeUser(laxLat, laxLon, c.userAltitude, false);
    Report r;
    r.lat = latNorth(c.northNm);
    r.lon = lonEast(c.eastNm);
    r.altitude = c.altitude;
    r.track = c.track;
    r.dueTick = 5000;
    LiveAircraft& ac = buffered(r, 0.1);
    ac.feedPoints.push_back(ac.feedPoints.back());
    ac.feedPoints.back().dueTick = 6000;
    setTick(4900);
    lf_bufferStep(ac);
    EXPECT_EQ(ac.aircraft.state, c.held ? LiveState::Buffer : LiveState::Adding2Sim);
    EXPECT_EQ(ac.userProximityHold, c.held);
  }

  // The hold ends when the user has flown away.
  traffic.liveList.clear();
  placeUser(laxLat, laxLon, 5000, false);
  Report r;
  r.lat = latNorth(3);
  r.altitude = 4000;
  r.track = 180;
  r.dueTick = 5000;
  LiveAircraft& ac = buffered(r, 0.1);
  // Two extra points, each 500 ticks later, keep points left to wait on after the first step.
  for (std::int32_t i = 0; i < 2; ++i) {
    ac.feedPoints.push_back(ac.feedPoints.back());
    ac.feedPoints.back().dueTick += 500;
  }
  setTick(4900);
  lf_bufferStep(ac);
  ASSERT_TRUE(ac.userProximityHold);
  // Moving the user 30 nm south ends the hold at the next step, and the aircraft is created.
  placeUser(latNorth(-30), laxLon, 5000, false);
  setTick(5400);
  lf_bufferStep(ac);
  EXPECT_FALSE(ac.userProximityHold);
  EXPECT_EQ(ac.aircraft.state, LiveState::Adding2Sim);
}

TEST_F(Spawning, ErrorEightyOneAfterTwentyDifferentRefusedTitles) {
  AircraftData ac;
  ac.aircraftInfo.callsign = "AAL1";
  ac.aircraftInfo.type = "B738";
  ac.aircraftInfo.airline = "AAL";
  std::vector<std::string> titles;
  for (int i = 0; i < 20; ++i) titles.push_back("Title " + std::to_string(i));
  // Titles 0 to 18, each refused twice, count as 19 distinct titles. The status line shows the
  // last one, and only the single model "B738 AAL" is recorded as uncreatable.
  for (int i = 0; i < 19; ++i) {
    ac.aircraftInfo.liveryTitle = titles[static_cast<std::size_t>(i)];
    // The same refused title counts once, however often it is refused.
    EXPECT_NO_THROW(gf_reportCreateFailure(ac));
    EXPECT_NO_THROW(gf_reportCreateFailure(ac));
  }
  EXPECT_EQ(gf_statusLineSnapshot().message, "AAL1 'Title 18' could not be created by your Sim!");
  EXPECT_EQ(traffic.uncreatableModels, (UncreatableModels{"B738 AAL"}));
  // The twentieth distinct refused title is expected to throw UserErrorException with error 81.
  ac.aircraftInfo.liveryTitle = titles[19];
  try {
    gf_reportCreateFailure(ac);
    FAIL() << "no error 81";
  } catch (const hvm::UserErrorException& e) {
    EXPECT_STREQ(e.what(), "81: There are too many liveries that could not be created by P3D!, see Log.txt");
  }
  const auto lines = log.lines();
  const auto at = std::find(lines.begin(), lines.end(),
                            "===> Error 81, There are too many liveries that could not be created by P3D!");
  ASSERT_NE(at, lines.end());
  // The error 81 line in the log is expected to sit between two empty lines.
  EXPECT_EQ(*(at - 1), "");
  EXPECT_EQ(*(at + 1), "");
}

TEST_F(Spawning, ALongCreationBacklogHoldsNewAircraftButNotRespawns) {
  // Eleven waiting create requests form a backlog long enough to hold a new aircraft, so it stays
  // buffered with both its points.
  for (std::int32_t i = 0; i < 11; ++i) {
    CreateAcData c;
    c.hexId = static_cast<std::int32_t>(firstHexid + 100 + i);
    traffic.liveCreateBacklog.push_back(c);
  }
  Report r;
  r.dueTick = 5000;
  LiveAircraft& ac = buffered(r);
  ac.feedPoints.push_back(ac.feedPoints.back());
  ac.feedPoints.back().dueTick = 6000;
  setTick(4900);
  lf_bufferStep(ac);
  EXPECT_EQ(ac.aircraft.state, LiveState::Buffer);
  EXPECT_EQ(ac.feedPoints.size(), 2u);
  // An aircraft back from a livery respawn keeps its phase and is created at once.
  ac.phase = FlightPhase::Flying;
  setTick(5400);
  lf_bufferStep(ac);
  EXPECT_EQ(ac.aircraft.state, LiveState::Adding2Sim);
  // Ten waiting requests are no reason to wait.
  traffic.liveCreateBacklog.pop_back();
  Report next;
  next.hexid = firstHexid + 1;
  next.callsign = "AAL124";
  next.lat = latNorth(4);
  next.dueTick = 5500;
  LiveAircraft& second = buffered(next);
  lf_bufferStep(second);
  EXPECT_EQ(second.aircraft.state, LiveState::Adding2Sim);
}
