// The position stream: taking points, the re-timing window, the per-tick integrator with
// its quadratic curve, and what happens to values no step can use.
#include "traffic/motion/position_stream.h"
#include "traffic_fixture.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace traffic_testing;

namespace {

using PositionStream = TrafficTest;

constexpr double deg = degToRad;

std::size_t lf_logCount(const testing_support::LogCapture& log, std::string_view text) {
  const auto lines = log.lines();
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [text](const std::string& l) { return l.find(text) != l.npos; }));
}

FeedPoint lf_point(double northNm, double eastNm, double altitude, double speed, std::int32_t due) {
  FeedPoint p;
  p.latitude = latNorth(northNm);
  p.longitude = lonEast(eastNm);
  p.altitude = altitude;
  p.groundSpeed = speed;
  p.trueAirspeed = speed;
  p.dueTick = due;
  p.airborne = altitude > 0;
  return p;
}

// An active aircraft in the air at the first point, with exactly these points.
LiveAircraft& lf_flying(std::vector<FeedPoint> points, std::uint32_t hexid = firstHexid) {
  LiveAircraft& ac = active(hexid, 200 + static_cast<std::int32_t>(hexid % 100), 0.0);
  ac.feedPoints.assign(points.begin(), points.end());
  ac.lat = points.front().latitude;
  ac.lon = points.front().longitude;
  ac.altitude = points.front().altitude;
  ac.phase = FlightPhase::Flying;
  ac.heading = 0.0;
  return ac;
}

TEST_F(PositionStream, TheRetimingWindowHoldsTheNextPointNearItsReportedTime) {
  struct Case {
    std::int32_t ticks;
    std::int32_t extensionLeft;
    std::int32_t expected;
  };
  // Window 1000 either way around tick 10000, taken at tick 8000.
  const Case cases[] = {
      {1200, 0, 9200},  // within the window: the speed decides
      {4000, 0, 11000}, // too slow: at most 1000 late
      {500, 0, 9000},   // too fast: at most 1000 early
      {7000, 0, 13000}, // far behind: made up at 1.4 times the leg's speed, not in a burst
      {4000, 3, 12000}, // a predicted stream is not held to the window
      {-5000, 3, 8000}, // never before now
  };
  for (const auto& c : cases) {
    setTick(8000);
    LiveAircraft ac;
    ac.feedPoints = {lf_point(0, 0, 3000, 200, 8000), lf_point(1, 0, 3000, 200, 10000)};
    ac.extensionLeft = c.extensionLeft;
    retimeNextPoint(ac, c.ticks);
    EXPECT_EQ(ac.feedPoints[1].dueTick, c.expected) << c.ticks << " ticks, extension " << c.extensionLeft;
  }
}

TEST_F(PositionStream, ALegFliesAtItsSpeedAndAPassedPointIsFlownToNotJumpedTo) {
  // 2 nm at 180 kt: 4000 ticks, but the feed wants it 3000 ticks after tick 1000; the window
  // of 1000 lets it come at 5000.
  setTick(1000);
  LiveAircraft& ac = lf_flying({lf_point(0, 0, 3000, 180, 1000), lf_point(2, 0, 3000, 180, 4000)});
  runTicks(1);
  ASSERT_EQ(ac.feedPoints.size(), 1u);
  EXPECT_EQ(ac.feedPoints[0].dueTick, 5000);
  EXPECT_NEAR(ac.latStep * 4000, 2.0 / 60.0, 1e-9);

  // The next point was due long ago: it is taken at once and reached faster than the leg's
  // speed, not in a jump: 0.1 nm at 180 kt in 200 ticks is made in 171 below 10,000 ft (30 kt
  // faster), in 143 above (1.4 times the speed).
  struct Case {
    double altitude;
    std::int32_t ticks;
  };
  for (const Case c : {Case{3000, 171}, Case{15000, 143}}) {
    SCOPED_TRACE(c.altitude);
    traffic.liveList.clear();
    setTick(1000);
    LiveAircraft& late =
        lf_flying({lf_point(0, 1, c.altitude, 180, 0), lf_point(0.1, 1, c.altitude, 180, 10)}, firstHexid + 1);
    const double startLat = late.lat;
    runTicks(1);
    EXPECT_NEAR((late.lat - startLat) / late.latStep, 1.0, 1e-9);
    EXPECT_EQ(late.feedPoints.front().dueTick, 1000 + c.ticks);
    EXPECT_NEAR(late.latStep * c.ticks, 0.1 / 60.0, 1e-9);
  }
}

TEST_F(PositionStream, ALegRunsFromWhereTheAircraftIsWhenItsPointWasMadeDueAtOnce) {
  // Reports that take over from a prediction make the predicted point due at the next tick
  // while the aircraft is still 1 nm short of it; the next report lies 0.05 nm beyond. The
  // aircraft flies the 1.05 nm it has to go at no more than 30 kt over its 180 kt below
  // 10,000 ft, 1.4 times them above.
  struct Case {
    double altitude;
    double fastestKt;
    std::int32_t ticks;
  };
  for (const Case c : {Case{3000, 210.0, 1800}, Case{15000, 252.0, 1500}}) {
    SCOPED_TRACE(c.altitude);
    traffic.liveList.clear();
    setTick(1000);
    LiveAircraft& ac = lf_flying({lf_point(1, 0, c.altitude, 180, 1000), lf_point(1.05, 0, c.altitude, 180, 1100)});
    ac.lat = latNorth(0);
    runTicks(1);
    ASSERT_EQ(ac.feedPoints.size(), 1u);
    const double nmPerTick = ac.latStep * 60.0;
    EXPECT_LE(nmPerTick * 360000.0, c.fastestKt + 0.5);
    EXPECT_EQ(ac.feedPoints.front().dueTick, 1000 + c.ticks);
  }
}

TEST_F(PositionStream, AnAircraftInTheAirDropsARepeatedPointAndAHelicopterHovers) {
  for (const std::string type : {"B738", "R44"}) {
    setTick(1000);
    traffic.liveList.clear();
    // 1 nm at 120 kt: 3000 ticks a leg. The repeat carries the mark the merge gives it.
    auto repeated = lf_point(1, 0, 3000, 0, 4500);
    repeated.extraFlag = true;
    LiveAircraft& ac = lf_flying(
        {lf_point(0, 0, 3000, 120, 1000), lf_point(1, 0, 3000, 120, 4000), repeated, lf_point(2, 0, 3000, 120, 7500)});
    ac.aircraft.aircraftInfo.type = type;
    ac.aircraft.aircraftInfo.category = type == "R44" ? SizeCategory::Rotorcraft : SizeCategory::Large;
    runUntil(4002);
    ASSERT_FALSE(ac.feedPoints.empty());
    if (type == "R44") {
      EXPECT_TRUE(ac.feedPoints.front().extraFlag) << "the helicopter hovers at the point";
      EXPECT_EQ(ac.trueAirspeed, 0.0);
    } else {
      EXPECT_FALSE(ac.feedPoints.front().extraFlag);
      EXPECT_NEAR(ac.feedPoints.front().latitude, latNorth(2), 1e-12) << "the repeat was dropped";
    }
  }
}

TEST_F(PositionStream, PositionsWrapAroundTheAntimeridianAndOverThePole) {
  struct Case {
    double lat, lon, latStep, lonStep;
    double expectedLat, expectedLon;
  };
  const Case cases[] = {
      {10.0, 179.99999, 0.0, 0.00002, 10.0, -179.99999},
      {10.0, -179.99999, 0.0, -0.00002, 10.0, 179.99999},
      {89.99999, 20.0, 0.00002, 0.0, 89.99999, -160.0},
      {-89.99999, -170.0, -0.00002, 0.0, -89.99999, 10.0},
  };
  for (const auto& c : cases) {
    LiveAircraft ac;
    ac.phase = FlightPhase::Flying;
    ac.lat = c.lat;
    ac.lon = c.lon;
    ac.latStep = c.latStep;
    ac.lonStep = c.lonStep;
    moveOneTick(ac);
    EXPECT_NEAR(ac.lat, c.expectedLat, 1e-9) << c.lat << "," << c.lon;
    EXPECT_NEAR(ac.lon, c.expectedLon, 1e-9) << c.lat << "," << c.lon;
  }
}

TEST_F(PositionStream, ALegAcrossTheAntimeridianFliesTheShortWayRound) {
  // At 10 N a tenth of a degree of longitude is 5.9 nm, 71 s at 300 kt. The predicted case
  // reaches its last report short of the antimeridian and flies on east into predicted points.
  struct Case {
    const char* name;
    double fromLon, toLon;
    double heading; // degrees
  };
  const Case cases[] = {
      {"east to a report", 179.95, -179.95, 90.0},
      {"west to a report", -179.95, 179.95, 270.0},
      {"east into predicted points", 179.98, 179.99, 90.0},
  };
  constexpr double speed = 300.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    setTick(1000);
    LiveAircraft& ac = active(firstHexid, 300, 0.0);
    FeedPoint from;
    from.latitude = 10.0;
    from.longitude = c.fromLon;
    from.altitude = 9000.0;
    from.groundSpeed = speed;
    from.trueAirspeed = speed;
    from.airborne = true;
    from.dueTick = 1000;
    FeedPoint to = from;
    to.longitude = c.toLon;
    const double legNm = gf_distanceNm({from.latitude, from.longitude}, {to.latitude, to.longitude});
    to.dueTick = 1000 + static_cast<std::int32_t>(legNm * 360000.0 / speed);
    ac.feedPoints = {from, to};
    ac.lat = from.latitude;
    ac.lon = from.longitude;
    ac.altitude = from.altitude;
    ac.heading = c.heading * deg;
    ac.phase = FlightPhase::Flying;
    double farthest = 0.0; // nm in one tick
    double lastLon = ac.lon;
    for (std::int32_t i = 0; i < 20000 && live() != nullptr; ++i) {
      const GeoPosition before{ac.lat, ac.lon};
      runTicks(1);
      if (live() == nullptr) break;
      farthest = std::max(farthest, gf_distanceNm(before, {ac.lat, ac.lon}));
      lastLon = ac.lon;
    }
    EXPECT_LE(farthest, 1.01 * speed / 360000.0);
    // It crossed and came out on the other side, a few miles from the antimeridian.
    EXPECT_GT(std::fabs(lastLon), 179.8);
    EXPECT_EQ(lastLon > 0, c.heading > 180.0) << lastLon;
  }
}

// A quadratic curve from a place at Los Angeles: `metres` north, then `metres` east, a right
// turn.
CurveSegment lf_rightTurn(double metres) {
  CurveSegment curve;
  curve.originLat = 34.0;
  curve.originLon = -118.0;
  curve.startParam = 0.0;
  curve.endParam = 1.0;
  curve.controlNorth = metres;
  curve.controlEast = 0.0;
  curve.endNorth = metres;
  curve.endEast = metres;
  return curve;
}

TEST_F(PositionStream, AQuadraticCurveRunsFromItsOriginPastItsControlPointToItsEnd) {
  const CurveSegment curve = lf_rightTurn(100.0);
  const double metresPerLonDegree = std::cos(34.0 * deg) * 111132.95;
  struct Case {
    double param, north, east, headingDeg;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0, 0.0},
      {0.5, 75.0, 25.0, 45.0},
      {1.0, 100.0, 100.0, 90.0},
  };
  for (const auto& c : cases) {
    const auto p = gf_curvePoint(curve, c.param);
    ASSERT_TRUE(p) << c.param;
    EXPECT_NEAR((p->lat - 34.0) * 111132.95, c.north, 1e-6) << c.param;
    EXPECT_NEAR((p->lon + 118.0) * metresPerLonDegree, c.east, 1e-6) << c.param;
    EXPECT_NEAR(p->heading * radToDeg, c.headingDeg, 1e-9) << c.param;
  }
  // A left turn's direction stays in [0, 2 pi).
  CurveSegment left = curve;
  left.controlEast = 0.0;
  left.endEast = -100.0;
  EXPECT_NEAR(gf_curvePoint(left, 1.0)->heading * radToDeg, 270.0, 1e-9);

  EXPECT_FALSE(gf_curvePoint(curve, 1.000001));
  EXPECT_FALSE(gf_curvePoint(curve, -0.1));
  CurveSegment unused;
  EXPECT_FALSE(gf_curvePoint(unused, 0.5));
}

TEST_F(PositionStream, AlongACurveTheAircraftStopsShortOfItsEndAndPushesBackTailFirst) {
  for (const FlightPhase phase : {FlightPhase::Taxi, FlightPhase::PushingBack}) {
    LiveAircraft ac;
    ac.phase = phase;
    ac.onGround = true;
    ac.aircraft.aircraftInfo.currentTurnRate = 0.07 * deg;
    // A short curve, run at a taxi's pace.
    ac.curve = lf_rightTurn(0.02);
    ac.curveParamStep = 0.3;
    ac.heading = phase == FlightPhase::PushingBack ? std::numbers::pi : 0.0;
    ac.lat = 34.0;
    ac.lon = -118.0;
    moveOneTick(ac);
    const double firstHeading = gf_curvePoint(ac.curve, 0.3)->heading;
    const double expected = phase == FlightPhase::PushingBack ? firstHeading + std::numbers::pi : firstHeading;
    // The aircraft turns toward the curve's direction at its turn rate.
    EXPECT_NEAR(ac.heading, std::fmod(ac.heading, twoPi), 1e-12);
    EXPECT_LT(std::fabs(std::remainder(ac.heading - expected, twoPi)),
              std::fabs(std::remainder(ac.heading - ac.aircraft.aircraftInfo.currentTurnRate - expected, twoPi)) +
                  1e-12);
    for (int i = 0; i < 2000 && ac.curveParam < 0.999999; ++i) moveOneTick(ac);
    EXPECT_DOUBLE_EQ(ac.curveParam, 0.999999);
    const auto end = gf_curvePoint(ac.curve, 0.999999);
    EXPECT_DOUBLE_EQ(ac.lat, end->lat);
    EXPECT_DOUBLE_EQ(ac.lon, end->lon);
  }
}

// A tick along a curve starts from the point the tick before ended at, kept rather than worked
// out again; it is the same point only while the curve and the place on it are the same. Once
// either changed between two ticks, the tick goes on exactly as it would with nothing kept.
TEST_F(PositionStream, ACurveTickStartsFromThePointWhereTheLastEndedOnlyOnTheSameCurveAndPlace) {
  const CurveSegment right = lf_rightTurn(20.0);
  CurveSegment left = right;
  left.endEast = -20.0;
  CurveSegment later = right; // the same turn, its way on begun further along
  later.startParam = 0.2;
  struct Case {
    const char* what;
    CurveSegment next;
    double paramNext; // the place on the curve the next tick starts from; NaN: where it ended
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"the same curve on", right, nan},
      {"another curve", left, nan},
      {"the same curve begun further along", later, nan},
      {"the same curve from another place", right, 0.1},
  };
  for (const Case& c : cases) {
    for (const FlightPhase phase : {FlightPhase::Taxi, FlightPhase::PushingBack}) {
      LiveAircraft ac;
      ac.phase = phase;
      ac.onGround = true;
      ac.curve = right;
      ac.curveParam = 0.5;
      // About 4 kt along 30 m of curve.
      ac.curveParamStep = 0.0007;
      const auto start = gf_curvePoint(right, 0.5);
      ac.lat = start->lat;
      ac.lon = start->lon;
      ac.heading = phase == FlightPhase::PushingBack ? start->heading + std::numbers::pi : start->heading;
      moveOneTick(ac);
      ASSERT_TRUE(ac.curveMark) << c.what;
      ac.curve = c.next;
      if (!std::isnan(c.paramNext)) ac.curveParam = c.paramNext;
      LiveAircraft unmarked = ac;
      unmarked.curveMark.reset();
      moveOneTick(ac);
      moveOneTick(unmarked);
      EXPECT_EQ(ac.lat, unmarked.lat) << c.what;
      EXPECT_EQ(ac.lon, unmarked.lon) << c.what;
      EXPECT_EQ(ac.heading, unmarked.heading) << c.what;
      EXPECT_EQ(ac.curveParam, unmarked.curveParam) << c.what;
      EXPECT_EQ(ac.movedKt, unmarked.movedKt) << c.what;
    }
  }
}

TEST_F(PositionStream, OnTheGroundTheAircraftKeepsItsGroundPitchAndLevelWings) {
  LiveAircraft ac;
  ac.phase = FlightPhase::Taxi;
  ac.onGround = true;
  ac.aircraft.aircraftInfo.groundPitch = 0.7 * deg;
  ac.pitch = -5 * deg;
  ac.bank = 3 * deg;
  ac.pitchRate = -0.01;
  ac.bankRate = 0.01;
  ac.verticalStep = 5.0;
  ac.altitude = 133.0;
  moveOneTick(ac);
  EXPECT_DOUBLE_EQ(ac.pitch, 0.7 * deg);
  EXPECT_DOUBLE_EQ(ac.bank, 0.0);
  EXPECT_DOUBLE_EQ(ac.altitude, 133.0) << "only the simulator's ground data move it up or down";
}

TEST_F(PositionStream, ALegThatCannotBeTimedDropsItsPointOnceInsteadOfFailingEveryTick) {
  setTick(1000);
  // The second point is reported moving at 1e-300 kt: its leg takes longer than any tick count.
  FeedPoint unusable = lf_point(1, 0, 3000, 1e-300, 1300);
  unusable.trueAirspeed = 200;
  FeedPoint before = lf_point(0, 0, 3000, 0, 1000);
  LiveAircraft& ac = lf_flying({before, unusable, lf_point(2, 0, 3000, 200, 4000)});
  runTicks(1);
  EXPECT_EQ(lf_logCount(log, "nextPosMain"), 1u);
  EXPECT_EQ(lf_logCount(log, "updateLiveAc"), 1u);
  ASSERT_EQ(ac.feedPoints.size(), 2u);
  EXPECT_NEAR(ac.feedPoints[1].latitude, latNorth(2), 1e-12) << "the point that could not be timed is gone";
  runTicks(3);
  EXPECT_EQ(lf_logCount(log, "nextPosMain"), 1u) << "the failure is not repeated";
  EXPECT_EQ(ac.aircraft.state, LiveState::Active);
  EXPECT_EQ(ac.feedPoints.size(), 1u) << "the aircraft now flies toward the following point";
}

TEST_F(PositionStream, AnAircraftWhosePositionIsLostLeavesInsteadOfSendingIt) {
  setTick(1000);
  LiveAircraft& ac = lf_flying({lf_point(0, 0, 3000, 200, 900), lf_point(1, 0, 3000, 200, 2000)});
  runTicks(1);
  ac.verticalStep = std::numeric_limits<double>::infinity();
  clearSent();
  runTicks(1);
  EXPECT_EQ(ac.aircraft.state, LiveState::RemovingFromSim);
  EXPECT_TRUE(log.contains("position lost"));
  std::lock_guard lock(simCommands.commandMutex);
  for (const auto& p : *simCommands.sendBuffer) EXPECT_TRUE(std::isfinite(p.altitude));
}

} // namespace
