// Ground motion: corners rounded into curves, long legs split, the turn rate and timing of a
// ground leg, the pushback and the pull-out from a stand, the drive into a stand, and when a
// taxiing aircraft looks for a stand.
#include "ground_fixture.h"
#include "traffic/motion/ground_motion.h"
#include "traffic/motion/position_stream.h"
#include "traffic/motion/stream_merge.h"

#include <cmath>

namespace traffic_testing {
namespace {

using GroundMotion = GroundTest;

constexpr std::uint32_t hexA = firstHexid + 1;

// A point `metres` from (north, east) along a bearing in degrees.
std::pair<double, double> along(double north, double east, double bearingDeg, double metres) {
  return {north + metres * std::cos(bearingDeg * degToRad), east + metres * std::sin(bearingDeg * degToRad)};
}

TEST_F(GroundMotion, CornersBecomeCurvesOnlyWhenTheyAreNeitherSlightNorAlmostReversed) {
  struct Case {
    const char* name;
    double legMetres;
    std::int32_t legTicks;
    double cornerDeg; // bearing of the leg after the corner
    bool curve;
    std::size_t points; // stream length afterwards
  };
  const Case cases[] = {
      {"90 deg after 40 m", 40, 600, 90, true, 2},
      {"90 deg after a slow 80 m leg: split first", 80, 1000, 90, false, 4},
      {"170 deg", 40, 600, 170, false, 3},
      {"2 deg", 40, 600, 2, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    const std::int32_t now = gf_tickCounter();
    const auto [n3, e3] = along(c.legMetres, 0, c.cornerDeg, 40);
    LiveAircraft& ac = taxiing(hexA, 0, 0,
                               {groundPoint(0, 0, 15, now), groundPoint(c.legMetres, 0, 15, now + c.legTicks),
                                groundPoint(n3, e3, 15, now + c.legTicks + 600)});
    const FeedPoint after = ac.feedPoints[2];
    nextPosGround(ac);
    EXPECT_EQ(ac.curve.inUse(), c.curve);
    ASSERT_EQ(ac.feedPoints.size(), c.points);
    if (c.curve) {
      // The corner point is gone; the curve ends at the point after it, through the corner.
      EXPECT_EQ(ac.feedPoints[1].latitude, after.latitude);
      EXPECT_NEAR(ac.curveTurn, c.cornerDeg, 0.1);
      EXPECT_NEAR(ac.curve.controlNorth, c.legMetres, 0.5);
      EXPECT_NEAR(ac.curve.endEast, e3, 0.5);
      EXPECT_FALSE(ac.groundTurnPending);
    }
    if (c.points == 4) {
      EXPECT_NEAR(northOf(ac.feedPoints[1].latitude), c.legMetres / 2, 0.1);
    }
  }
}

TEST_F(GroundMotion, ACurveTakesLongEnoughThatItsFastestPartStaysNearTheSpeedItTurnsAt) {
  // 40 m to the corner, then 300 m on to the right, slowing from 20 to 10 kt: the curve runs
  // fastest along its long side.
  const std::int32_t now = gf_tickCounter();
  LiveAircraft& ac =
      taxiing(hexA, 0, 0,
              {groundPoint(0, 0, 20, now), groundPoint(40, 0, 15, now + 400), groundPoint(40, 300, 10, now + 8400)});
  nextPosGround(ac);
  ASSERT_TRUE(ac.curve.inUse());
  const double ticks = ac.feedPoints[1].dueTick - now;
  const double fastestMetresPerTick = 2.0 * 300.0 / ticks;
  const double tenKnotsPerTick = 10.0 * 1852.0 / 360000.0;
  EXPECT_LE(fastestMetresPerTick, 1.4 * tenKnotsPerTick * (1 + 1e-3));
  EXPECT_GT(fastestMetresPerTick, 1.3 * tenKnotsPerTick); // not slower than it needs to be
}

TEST_F(GroundMotion, ALandedAircraftWaitingWithoutReportsLooksWiderOnlyAfterTheFeedsDelay) {
  setStands({standAt("43", 40, 0, 0, 40)});
  const std::int32_t start = gf_tickCounter();
  struct Case {
    std::int32_t waited;
    bool parks;
  };
  for (const Case c : {Case{300, false}, Case{2700, false}, Case{3000, true}}) {
    SCOPED_TRACE(c.waited);
    traffic.liveList.clear();
    standList[0].takenByLive = false;
    setTick(start + c.waited);
    LiveAircraft& ac = taxiing(
        hexA, 0, 0, {groundPoint(0, 0, 0, gf_tickCounter(), true), groundPoint(0, 0, 0, gf_tickCounter() + 300, true)});
    ac.arrivedByLanding = true;
    ac.holding = true;
    ac.holdStartTick = start;
    ac.extensionLeft = 1;
    nextPosGround(ac);
    EXPECT_EQ(ac.phase, c.parks ? FlightPhase::Parking : FlightPhase::Taxi);
  }
}

TEST_F(GroundMotion, ALongLegThatChangesSpeedGetsAMidpoint) {
  struct Case {
    double metres, fromKt, toKt;
    bool midpoint;
  };
  const Case cases[] = {{150, 10, 20, true}, {90, 10, 20, false}, {150, 10, 15, false}, {150, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.metres << " m from " << c.fromKt << " to " << c.toKt << " kt");
    traffic.liveList.clear();
    const std::int32_t now = gf_tickCounter();
    LiveAircraft& ac =
        taxiing(hexA, 0, 0, {groundPoint(0, 0, c.fromKt, now), groundPoint(c.metres, 0, c.toKt, now + 1001)});
    midpointOnSpeedChange(ac);
    ASSERT_EQ(ac.feedPoints.size(), c.midpoint ? 3u : 2u);
    if (!c.midpoint) continue;
    const FeedPoint& mid = ac.feedPoints[1];
    EXPECT_DOUBLE_EQ(mid.groundSpeed, 15.0);
    EXPECT_EQ(mid.dueTick, now + 501); // the mean of the two due ticks, rounded
    EXPECT_NEAR(northOf(mid.latitude), c.metres / 2, 0.01);
    EXPECT_FALSE(mid.extraFlag);
    EXPECT_FALSE(mid.airborne);
  }
}

TEST_F(GroundMotion, ALegIsTimedByItsSpeedWithinTheWindowUnlessPredicted) {
  const std::int32_t now = gf_tickCounter();
  // 100 m at 10 kt take 1944 ticks.
  struct Case {
    const char* name;
    std::int32_t feedDue; // after now
    std::int32_t extensionLeft;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"reported 5000: at most 1000 early", 5000, 0, 4000},
      {"predicted: the speed alone", 5000, 3, 1944},
      {"reported long ago: made up at 1.4 times the speed", -500, 0, 1389},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    LiveAircraft& ac = taxiing(hexA, 0, 0, {groundPoint(0, 0, 10, now), groundPoint(100, 0, 10, now + c.feedDue)});
    ac.extensionLeft = c.extensionLeft;
    retimeGroundLeg(ac);
    EXPECT_EQ(ac.feedPoints[1].dueTick, now + c.expected);
  }

  // A sharp turn on the ground opens the window to 2000 either way and turns faster.
  traffic.liveList.clear();
  LiveAircraft& ac = taxiing(hexA, 0, 0, {groundPoint(0, 0, 10, now), groundPoint(100, 0, 10, now + 1944)});
  ac.groundTurn = 120;
  ac.groundTurnPending = true;
  retimeGroundLeg(ac);
  EXPECT_EQ(ac.maxEarlyTicks, 2000);
  EXPECT_EQ(ac.maxLateTicks, 2000);
  const double rate = gf_groundTurnRate(SizeCategory::Large);
  // m = round(120 / rate / 100) = 982 ticks; r = 1944 / 982 would make it 1.98 times the
  // size's rate; a turn this sharp without a curve is made at the tightest, 2.5 times.
  EXPECT_NEAR(ac.aircraft.aircraftInfo.currentTurnRate, rate * 2.5, 1e-12);
}

TEST_F(GroundMotion, AStopIsKeptAtTheTimeTheFeedGaveIt) {
  const std::int32_t now = gf_tickCounter();
  LiveAircraft& ac = taxiing(hexA, 0, 0, {groundPoint(0, 0, 5, now - 100), groundPoint(0, 0, 0, now + 700, true)});
  nextPosGround(ac);
  EXPECT_EQ(ac.feedPoints[1].dueTick, now + 700);
}

TEST_F(GroundMotion, PushbackGoesTwoAndAHalfStandRadiiBackThenStraightOrToTheSideTheReportsShow) {
  setStands({standAt("40", 0, 0, 0, 20)});
  struct Case {
    const char* name;
    bool turn, otherSide;
    double endEast; // metres: + is to the right of the nose
  };
  const Case cases[] = {
      {"straight", false, false, 0.0},
      {"ends to the right of the stand axis", true, false, 37.04},
      {"reported heading right: ends to the left", true, true, -37.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    clearSent();
    const std::int32_t now = gf_tickCounter();
    LiveAircraft& ac = taxiing(hexA, 0, 0, {groundPoint(0, 0, 0, now, true), groundPoint(-80, 0, 5, now + 3000)});
    AircraftData& head = ac.aircraft;
    head.standNumber = 1;
    head.standLat = standList[0].lat;
    head.standLon = standList[0].lon;
    ac.phase = FlightPhase::Parked;
    ac.leavingStand = true;
    nextPosGround(ac);
    ASSERT_EQ(ac.phase, FlightPhase::PushingBack);
    EXPECT_EQ(ac.pushbackLegs, 2);
    ASSERT_EQ(ac.feedPoints.size(), 4u);
    EXPECT_NEAR(northOf(ac.feedPoints[1].latitude), -25.0, 0.05); // halfway
    EXPECT_NEAR(northOf(ac.feedPoints[2].latitude), -50.0, 0.05); // 2.5 radii back
    EXPECT_NEAR(eastOf(ac.feedPoints[3].longitude), 37.04, 0.05); // right
    EXPECT_NEAR(eastOf(ac.pushbackSidePoint.longitude), -37.04, 0.05);
    EXPECT_EQ(countEvents(SimEventId::TAXI_LIGHTS_SET), 1u);

    // The halfway point is reached.
    ac.feedPoints.pop_front();
    ac.pushbackTurn = c.turn;
    ac.pushbackOtherSide = c.otherSide;
    nextPosGround(ac);
    EXPECT_EQ(ac.pushbackLegs, 1);
    ASSERT_EQ(ac.feedPoints.size(), 2u);
    EXPECT_NEAR(eastOf(ac.feedPoints[1].longitude), c.endEast, 0.05);
    EXPECT_NEAR(northOf(ac.feedPoints[1].latitude), -50.0, 0.05);
    EXPECT_EQ(ac.curve.inUse(), c.turn);
    if (c.turn) {
      EXPECT_DOUBLE_EQ(ac.curveTurn, 90.0);
    }

    // The end is reached: engines start and the aircraft waits pushed back.
    ac.feedPoints.pop_front();
    ac.feedPoints.push_back(groundPoint(-50, c.endEast, 0, gf_tickCounter() + 300, true));
    nextPosGround(ac);
    EXPECT_EQ(ac.phase, FlightPhase::PushedBack);
    EXPECT_EQ(ac.previousPhase, FlightPhase::PushingBack);
    EXPECT_EQ(ac.pushbackLegs, 1);
    EXPECT_DOUBLE_EQ(ac.pushedBackDistance, 900.0);
    EXPECT_FALSE(ac.leavingStand);
    EXPECT_EQ(countEvents(SimEventId::ENGINE_AUTO_START), 1u);
  }
}

TEST_F(GroundMotion, AStraightPushbackKeepsItsNoseOnTheStandAxisWhateverTheTaxiInLeftBehind) {
  setStands({standAt("40", 0, 0, 0, 20)});
  struct Case {
    const char* name;
    bool straightOnly;
    bool reportedHeading; // the report during the pushback gives a heading
  };
  const Case cases[] = {{"straight pushbacks only", true, true}, {"a report without a heading", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    STRAIGHT_PBS_ONLY.set(c.straightOnly);
    traffic.liveList.clear();
    const std::int32_t now = gf_tickCounter();
    LiveAircraft& ac = taxiing(hexA, 0, 0, {groundPoint(0, 0, 0, now, true), groundPoint(-80, 0, 5, now + 3000)});
    AircraftData& head = ac.aircraft;
    head.standNumber = 1;
    head.standLat = standList[0].lat;
    head.standLon = standList[0].lon;
    ac.heading = 0.0;
    ac.phase = FlightPhase::Parked;
    ac.leavingStand = true;
    // The last turn of the drive in was never finished.
    ac.groundTurnPending = true;
    ac.groundTurn = 85.0;
    ac.groundTargetHeading = 85.0 * degToRad;
    updateLiveAc(ac);
    ASSERT_EQ(ac.phase, FlightPhase::PushingBack);
    FeedPoint report = groundPoint(-60, -5, 3, now + 3100);
    report.track = c.reportedHeading ? 340.0 : 0.0;
    decodeExisting(ac, report);
    ASSERT_FALSE(ac.pushbackTurn);

    double furthestOffDeg = 0.0;
    for (std::int32_t tick = now + 1; tick < now + 20000 && ac.phase == FlightPhase::PushingBack; ++tick) {
      setTick(tick);
      updateLiveAc(ac);
      furthestOffDeg = std::max(furthestOffDeg, std::fabs(std::remainder(ac.heading, twoPi)) * radToDeg);
    }
    ASSERT_EQ(ac.phase, FlightPhase::PushedBack);
    EXPECT_NEAR(northOf(ac.lat), -50.0, 0.5);
    EXPECT_NEAR(eastOf(ac.lon), 0.0, 0.5);
    EXPECT_LE(furthestOffDeg, 0.5);
  }
  STRAIGHT_PBS_ONLY.set(false);
}

TEST_F(GroundMotion, AParkedAircraftLeavesForwardWhenItsReportsLieAheadElseItPushesBack) {
  setStands({standAt("41", 0, 0, 90, 20)});
  struct Case {
    double offAxisDeg; // of the last report, seen from the stand against its heading
    bool pullsOut;
  };
  const Case cases[] = {{0, true}, {89, true}, {-89, true}, {90, false}, {-135, false}, {180, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offAxisDeg << " deg");
    traffic.liveList.clear();
    const std::int32_t now = gf_tickCounter();
    const auto [n, e] = along(0, 0, 90 + c.offAxisDeg, 60);
    LiveAircraft& ac = taxiing(hexA, 0, 0, {groundPoint(0, 0, 0, now, true), groundPoint(n, e, 5, now + 3000)});
    ac.heading = 90 * degToRad;
    ac.aircraft.standNumber = 1;
    ac.aircraft.standLat = standList[0].lat;
    ac.aircraft.standLon = standList[0].lon;
    ac.aircraft.standHeading = 90 * degToRad;
    ac.phase = FlightPhase::Parked;
    ac.leavingStand = true;
    nextPosGround(ac);
    EXPECT_EQ(ac.phase, c.pullsOut ? FlightPhase::Taxi : FlightPhase::PushingBack);
    EXPECT_FALSE(ac.leavingStand && c.pullsOut);
    if (c.pullsOut) {
      // Two half spans straight ahead of the stand.
      ASSERT_EQ(ac.feedPoints.size(), 2u);
      EXPECT_NEAR(eastOf(ac.feedPoints[1].longitude), 74.08, 0.05);
      EXPECT_NEAR(northOf(ac.feedPoints[1].latitude), 0.0, 0.05);
    }
  }
  EXPECT_TRUE(log.contains("41      : TAX1     pulling out"));
}

// Drives `ac` along its stream, taking each point as it falls due, until it stands or
// `limit` ticks have passed; the largest difference of nose and track above walking pace.
double driveAlong(LiveAircraft& ac, std::int32_t limit) {
  double largest = 0.0;
  for (std::int32_t i = 0; i < limit && ac.feedPoints.size() >= 2; ++i) {
    setTick(gf_tickCounter() + 1);
    if (gf_tickCounter() >= ac.feedPoints.front().dueTick) takeNextPoint(ac);
    if (ac.feedPoints.front().extraFlag) continue;
    const double lat = ac.lat;
    const double lon = ac.lon;
    moveOneTick(ac);
    const double metres = gf_distanceNm({lat, lon}, {ac.lat, ac.lon}) * 1852.0;
    if (metres * 100.0 / 0.5144 <= 3.0) continue;
    double off = std::fabs(std::fmod(gf_initialBearing({lat, lon}, {ac.lat, ac.lon}) - ac.heading, twoPi)) * radToDeg;
    if (off > 180.0) off = 360.0 - off;
    largest = std::max(largest, off);
  }
  return largest;
}

TEST_F(GroundMotion, TheDriveIntoTheStandFollowsTheNoseAndEndsOnTheStandsHeading) {
  // Stopped facing 111 deg, a stand 43 m away at 304 deg facing 72 deg (a gate behind it),
  // one ahead and to the right that its nose's line meets behind the stand, and one 6 m
  // away.
  struct Case {
    const char* name;
    GeoPosition stand;
    double standHeadingDeg;
  };
  const Case cases[] = {
      {"behind", gf_destinationPoint(metresAt(0, 0), 304 * degToRad, 43 / 0.3048), 72},
      {"ahead", metresAt(-40, 60), 180},
      {"close", metresAt(-2, 6), 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    const std::int32_t now = gf_tickCounter();
    LiveAircraft& ac = taxiing(hexA, 0, 0, {groundPoint(0, 0, 0, now, true)});
    ac.heading = 111 * degToRad;
    ac.phase = FlightPhase::Parking;
    ac.extensionLeft = 4;
    drive2Stand(ac, {c.stand.latitude, c.stand.longitude, c.standHeadingDeg * degToRad});
    EXPECT_EQ(ac.extensionLeft, 0); // reports are awaited again
    // The stand, then the stop half a second later.
    ASSERT_GE(ac.feedPoints.size(), 3u);
    const FeedPoint& in = ac.feedPoints[ac.feedPoints.size() - 2];
    const FeedPoint& stop = ac.feedPoints.back();
    EXPECT_EQ(in.latitude, c.stand.latitude);
    EXPECT_FALSE(in.extraFlag);
    EXPECT_DOUBLE_EQ(in.track, c.standHeadingDeg);
    EXPECT_TRUE(stop.extraFlag);
    EXPECT_EQ(stop.dueTick, in.dueTick + 50);
    EXPECT_LE(driveAlong(ac, 30000), 30.0);
    ASSERT_EQ(ac.feedPoints.size(), 1u);
    EXPECT_LE(gf_distanceNm({ac.lat, ac.lon}, c.stand) * 1852.0, 0.5);
    double off = std::fabs(ac.heading * radToDeg - c.standHeadingDeg);
    EXPECT_LE(std::min(off, 360.0 - off), 0.5);
  }

  // Already at the stand: it stands there at once.
  traffic.liveList.clear();
  const std::int32_t now = gf_tickCounter();
  LiveAircraft& there = taxiing(hexA, 30, 0, {groundPoint(30, 0, 0, now, true)});
  drive2Stand(there, {there.feedPoints[0].latitude, there.feedPoints[0].longitude, 0.0});
  ASSERT_EQ(there.feedPoints.size(), 3u);
  EXPECT_TRUE(there.feedPoints[1].extraFlag);
  EXPECT_EQ(there.feedPoints[1].dueTick, now + 100);

  there.feedPoints.clear();
  const GeoPosition s = metresAt(30, 0);
  drive2Stand(there, {s.latitude, s.longitude, 0.0});
  EXPECT_TRUE(there.feedPoints.empty());
  EXPECT_TRUE(log.contains("===> drive2Stand empty sz?"));
}

TEST_F(GroundMotion, AValueTheStepCannotUseTakesTheAircraftOutOnce) {
  const std::int32_t now = gf_tickCounter();
  struct Case {
    const char* name;
    FeedPoint second;
    double standSpeedKt;
  };
  FeedPoint nanSpeed = groundPoint(100, 0, 10, now + 2000);
  nanSpeed.groundSpeed = std::nan("");
  FeedPoint offEarth = groundPoint(100, 0, 10, now + 2000);
  offEarth.latitude = 95.0;
  FeedPoint farAway = groundPoint(100, 0, 0, now + 2000);
  farAway.longitude += 170.0; // thousands of miles at a walking pace: no int32 travel time
  const Case cases[] = {{"speed not a number", nanSpeed, 4}, {"latitude beyond the pole", offEarth, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    traffic.removeBacklog.clear();
    LiveAircraft& ac = taxiing(hexA, 0, 0, {groundPoint(0, 0, 10, now), c.second});
    nextPosGround(ac);
    EXPECT_EQ(ac.aircraft.state, LiveState::RemovingFromSim);
    EXPECT_EQ(traffic.removeBacklog.size(), 1u);
    nextPosGround(ac); // nothing more is queued
    EXPECT_EQ(traffic.removeBacklog.size(), 1u);
  }

  traffic.liveList.clear();
  traffic.removeBacklog.clear();
  LiveAircraft& slow = taxiing(hexA, 0, 0, {groundPoint(0, 0, 0.0001, now), farAway});
  retimeGroundLeg(slow);
  EXPECT_EQ(slow.aircraft.state, LiveState::RemovingFromSim);

  traffic.liveList.clear();
  LiveAircraft& noSpeed = taxiing(hexA, 0, 0, {groundPoint(0, 0, 3, now)});
  noSpeed.aircraft.aircraftInfo.standSpeedKt = 0.0;
  const GeoPosition s = metresAt(30, 0);
  drive2Stand(noSpeed, {s.latitude, s.longitude, 0.0});
  EXPECT_EQ(noSpeed.aircraft.state, LiveState::RemovingFromSim);
  EXPECT_EQ(noSpeed.feedPoints.size(), 1u);
  EXPECT_TRUE(log.contains("===> nextPosGround: "));
}

TEST_F(GroundMotion, ATaxiingAircraftThatStopsAtAStandParksUnlessItJustLeftOne) {
  setStands({standAt("42", 30, 0, 0, 40)});
  struct Case {
    FlightPhase before;
    bool towed, parks;
  };
  const Case cases[] = {{FlightPhase::Flying, false, true},
                        {FlightPhase::PushedBack, false, false},
                        {FlightPhase::PushedBack, true, true},
                        {FlightPhase::Parked, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << gf_phaseName(c.before) << (c.towed ? " towed" : ""));
    traffic.liveList.clear();
    standList[0].takenByLive = false;
    const std::int32_t now = gf_tickCounter();
    LiveAircraft& ac = taxiing(hexA, 28, 0, {groundPoint(28, 0, 3, now), groundPoint(30, 0, 0, now + 300, true)});
    ac.previousPhase = c.before;
    ac.towed = c.towed;
    nextPosGround(ac);
    EXPECT_EQ(ac.phase, c.parks ? FlightPhase::Parking : FlightPhase::Taxi);
    EXPECT_EQ(ac.aircraft.standNumber, c.parks ? 1 : 0);
    EXPECT_EQ(standList[0].takenByLive, c.parks);
  }
}

TEST_F(GroundMotion, AStandFoundJustAfterACornerIsReachedAlongTheDriveNotAlongTheCorner) {
  // 20 m north, then right to (20, 20) and a stop 5 m further north at a stand: the corner
  // becomes a curve, and the stop is near enough that the stand is taken at once.
  setStands({standAt("44", 25, 20, 0, 40)});
  const std::int32_t now = gf_tickCounter();
  LiveAircraft& ac = taxiing(hexA, 0, 0,
                             {groundPoint(0, 0, 4, now), groundPoint(20, 0, 4, now + 600),
                              groundPoint(20, 20, 4, now + 1200), groundPoint(25, 20, 0, now + 1500, true)});
  takeNextPoint(ac);
  ASSERT_EQ(ac.phase, FlightPhase::Parking);
  driveAlong(ac, 30000);
  EXPECT_NEAR(northOf(ac.lat), 25.0, 0.5);
  EXPECT_NEAR(eastOf(ac.lon), 20.0, 0.5);
}

} // namespace
} // namespace traffic_testing
