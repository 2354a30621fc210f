// Air motion: the approach's vertical speed, pitch and bank toward the next point, the
// lights and bands by height, the take-off throttle, rotation and climb-out, the flare and
// the landing roll.
#include "airports/park_airport.h"
#include "core/refdata/lookups.h"
#include "feeds/qnh_reader.h"
#include "traffic/motion/air_motion.h"
#include "traffic/motion/ground_pace.h"
#include "traffic/motion/position_stream.h"
#include "traffic_fixture.h"

#include <cmath>
#include <fmt/format.h>

using namespace traffic_testing;

namespace {

constexpr double deg = degToRad;

class AirMotion : public TrafficTest {
protected:
  AirMotion() {
    trafficQnh.store(1013);
    currentParkAirport = {};
  }
  ~AirMotion() override {
    trafficQnh.store(1013);
    currentParkAirport = {};
  }

  static FeedPoint point(double northNm, double altitude, double speed, double vs, std::int32_t due) {
    FeedPoint p;
    p.latitude = latNorth(northNm);
    p.longitude = laxLon;
    p.altitude = altitude;
    p.groundSpeed = speed;
    p.trueAirspeed = speed;
    p.verticalSpeed = vs;
    p.dueTick = due;
    p.airborne = altitude > 0;
    return p;
  }

  // A live aircraft at its first point about to take the second (the tick counter at 1000).
  LiveAircraft& aircraft(const std::string& type, std::vector<FeedPoint> points) {
    setTick(1000);
    LiveAircraft& ac = active(firstHexid, 300, 0.0);
    AircraftInfoData& info = ac.aircraft.aircraftInfo;
    info.type = type;
    info.category = gf_aircraftCategory(type);
    const CategoryRow& row = gf_categoryRow(info.category);
    info.verticalStepFt = row.verticalStepFt;
    info.currentTurnRate = gf_groundTurnRate(info.category);
    info.rotationTicks = row.rotationTicks;
    info.climbTicks = row.climbTicks;
    info.flareTicks = row.flareTicks;
    info.rotationPitch = row.rotationPitch;
    info.climbPitch = row.climbPitch;
    info.cgHeightFt = 8.0;
    info.groundPitch = 0.7 * deg;
    ac.feedPoints.assign(points.begin(), points.end());
    ac.lat = points.front().latitude;
    ac.lon = points.front().longitude;
    ac.altitude = points.front().altitude;
    ac.phase = FlightPhase::Flying;
    ac.onGround = !points.front().airborne;
    return ac;
  }

  std::vector<std::int32_t> sent(SimEventId id) const {
    std::vector<std::int32_t> values;
    for (const auto& e : eventsSent())
      if (e.eventId == id) values.push_back(e.data);
    return values;
  }
};

TEST_F(AirMotion, TheApproachDescendsAtTheReportedRateCorrectedForTheQnh) {
  struct Case {
    std::int32_t qnh;
    double vs1, vs2, agl;
    double expected;
  };
  const Case cases[] = {
      {1020, -700, -900, 1500, -842}, // -800 - 7 x 6
      {1020, -300, -500, 1500, -601}, // never shallower than -601
      {1030, -700, -900, 90, -600},   // near the ground the QNH does not count
      {1005, -1000, -1200, 1500, -1052},
  };
  for (const auto& c : cases) {
    traffic.liveList.clear();
    trafficQnh.store(c.qnh);
    LiveAircraft& ac = aircraft("B738", {point(0, 1500, 150, c.vs1, 1000), point(1, 1200, 150, c.vs2, 3000)});
    ac.agl = c.agl;
    EXPECT_DOUBLE_EQ(approachVerticalSpeed(ac), c.expected) << c.qnh << " hPa, " << c.agl << " ft";
  }
}

TEST_F(AirMotion, ALandingAheadDescendsToTheParkAirportOnlyWhenItLandsThere) {
  currentParkAirport = {"KLAX", "LAX", laxLat, laxLon, 125.0};
  struct Case {
    std::int32_t qnh;
    double landingNorthNm; // where the point on the ground lies
    double expectedStep;   // feet per tick
  };
  // Taken at 1300 ft, the point on the ground 0.8056 nm ahead at 145 kt: 2000 ticks.
  const Case cases[] = {
      {1005, 1.0, (125.0 - 1300.0) / 2000.0}, // at the park airport: down to its elevation
      {1005, 60.0, -601.0 / 6000.0},          // 60 nm away: its elevation says nothing there
      {1020, 1.0, -842.0 / 6000.0},           // a high QNH: the corrected approach rate
  };
  for (const auto& c : cases) {
    traffic.liveList.clear();
    clearSent();
    trafficQnh.store(c.qnh);
    LiveAircraft& ac = aircraft("B738", {point(c.landingNorthNm - 145.0 * 2000 / 360000, 1300, 150, -700, 1000),
                                         point(c.landingNorthNm, 0, 140, -900, 3000)});
    ac.agl = 1500;
    runTicks(1);
    EXPECT_NEAR(ac.verticalStep, c.expectedStep, 1e-4) << c.qnh << " hPa, " << c.landingNorthNm << " nm";
    ASSERT_FALSE(sent(SimEventId::GEAR_SET).empty());
    EXPECT_EQ(sent(SimEventId::GEAR_SET).front(), 1);
  }
}

TEST_F(AirMotion, NoDescentInTheAirIsSteeperThanTheClimbItsSizeMayShow) {
  currentParkAirport = {"KLAX", "LAX", laxLat, laxLon, 125.0};
  // A B738 climbs and sinks at most 0.6 ft a tick. Each leg is flown at 150 kt in `ticks`.
  struct Case {
    const char* what;
    double altitude, agl, nextAltitude;
    std::int32_t ticks;
    double expectedStep;
  };
  const Case cases[] = {
      {"a report far below", 5000, 4875, 2000, 1000, -0.6},
      {"a gentle descent", 5000, 4875, 4000, 3000, -1000.0 / 3000},
      {"an arrival low down", 900, 775, 300, 200, -0.6},
      {"a landing at the park airport", 1500, 1375, 0, 2000, -0.6},
  };
  for (const auto& c : cases) {
    traffic.liveList.clear();
    const double north = 150.0 * c.ticks / 360000;
    LiveAircraft& ac = aircraft(
        "B738", {point(0, c.altitude, 150, -1000, 1000), point(north, c.nextAltitude, 150, -1000, 1000 + c.ticks)});
    ac.agl = c.agl;
    runTicks(1);
    EXPECT_NEAR(ac.verticalStep, c.expectedStep, 1e-9) << c.what;
  }
}

TEST_F(AirMotion, NearTheGroundAnAircraftFliesLevelWithLevelReportsAndFollowsThemUpAndDown) {
  // A C172 in the circuit, 775 ft above the ground; its next point 1000 ticks away.
  struct Case {
    const char* what;
    double altitude, nextAltitude, nextVs;
    double expectedStep;
  };
  const Case cases[] = {
      {"level reports", 900, 900, 0, 0.0},
      {"a little above level reports that say it climbs", 950, 900, 128, 0.0},
      {"reports lower, their vertical speed stale", 900, 500, 0, -0.4},
      {"reports higher", 900, 1000, 0, 0.1},
  };
  for (const auto& c : cases) {
    traffic.liveList.clear();
    const double north = 90.0 * 1000 / 360000;
    LiveAircraft& ac = aircraft("C172", {point(0, 900, 90, 0, 1000), point(north, c.nextAltitude, 90, c.nextVs, 2000)});
    ac.altitude = c.altitude;
    ac.agl = c.altitude - 125;
    runTicks(1);
    EXPECT_NEAR(ac.verticalStep, c.expectedStep, 1e-9) << c.what;
  }
}

TEST_F(AirMotion, ThePitchFollowsTheReportedVerticalSpeedWithinItsLimits) {
  struct Case {
    double vs;
    double targetDeg;
  };
  const Case cases[] = {{3000, -11.8}, {-900, -1.35}, {0, -3.0}, {-6000, -3.0 + 1500.0 / 600.0 * 2.2}};
  for (const auto& c : cases) {
    traffic.liveList.clear();
    // 57600 ticks to the point: every target is reached within the pitch rate limit.
    LiveAircraft& ac = aircraft("B738", {point(0, 5000, 250, c.vs, 1000), point(40, 5000, 250, c.vs, 58600)});
    ac.agl = 5000;
    ac.pitch = 0.0;
    runTicks(1);
    const std::int32_t t = ac.feedPoints.front().dueTick - 1000;
    EXPECT_NEAR(ac.pitchRate * t * radToDeg, c.targetDeg, 1e-6) << c.vs;
  }
  // A short leg: the rate is held to the category's limit.
  traffic.liveList.clear();
  LiveAircraft& heavy = aircraft("B744", {point(0, 5000, 250, 3000, 1000), point(1, 5000, 250, 3000, 1100)});
  heavy.agl = 5000;
  runTicks(1);
  EXPECT_NEAR(heavy.pitchRate, -0.005 * deg, 1e-12);
}

TEST_F(AirMotion, TheBankIsThatOfACoordinatedTurnAtItsRateAndSpeedWithinItsSize) {
  // tan(bank) = v x rate / g; a turn to the right banks to negative values.
  struct Case {
    std::string type;
    double rateDegPerSec;
    double speedKt;
    std::int32_t ticks;
    double rateDegPerTick;
  };
  const Case cases[] = {
      {"B738", 60.0 / 43.2, 250, 4320, -17.6359 / 4320}, // 60 degrees over a 3 nm leg: 17.6 degrees, not 30
      {"B738", -60.0 / 43.2, 250, 4320, 17.6359 / 4320}, // a left turn banks the other way
      {"B738", 60.0 / 43.2, 250, 500, -0.02},            // rolled at most 0.02 degrees a tick
      {"B738", 3.0, 250, 4320, -30.0 / 4320},            // 34.5 degrees asked: a Large banks 30 at most
      {"B744", 2.0, 250, 4000, -20.0 / 4000},            // 24.6 asked: a Heavy banks 20 at most
      {"C172", 3.0, 90, 1000, -13.8855 / 1000},
      {"R44", 10.0, 60, 2000, -28.7820 / 2000},
      {"B738", 0.0, 250, 1000, 0.0}, // no turn, wings level
  };
  for (const auto& c : cases) {
    LiveAircraft ac;
    ac.aircraft.aircraftInfo.category = gf_aircraftCategory(c.type);
    steerBank(ac, c.rateDegPerSec / 100.0 * deg, c.speedKt, c.ticks);
    EXPECT_NEAR(ac.bankRate * radToDeg, c.rateDegPerTick, 1e-6) << c.type << " " << c.rateDegPerSec << " " << c.ticks;
  }

  // Flown: a turn from north onto 060, the next point reported heading 060, 3 nm ahead at
  // 250 kt (4320 ticks) along the chord of that turn: the nose comes round over the leg,
  // banked as that turn asks.
  FeedPoint second = point(0, 5000, 250, 0, 5320);
  const auto chord = gf_destinationPoint({second.latitude, second.longitude}, 30 * deg, 3 * 6076.12);
  second.latitude = chord.latitude;
  second.longitude = chord.longitude;
  second.track = 60;
  FeedPoint third = second;
  const auto turned = gf_destinationPoint({second.latitude, second.longitude}, 60 * deg, 6076.0);
  third.latitude = turned.latitude;
  third.longitude = turned.longitude;
  third.dueTick = 6760;
  LiveAircraft& ac = aircraft("B738", {point(0, 5000, 250, 0, 1000), second, third});
  ac.agl = 5000;
  runUntil(5320);
  EXPECT_NEAR(ac.bank * radToDeg, -17.64, 0.05);
  EXPECT_NEAR(ac.heading * radToDeg, 60.0, 0.5) << "the turn is spread over the leg";
}

TEST_F(AirMotion, TheNoseTurnsOntoItsReportedTrackNoFasterThanItsSizeTurnsAtItsSpeed) {
  struct Case {
    const char* type;
    double legBearingDeg;
    double legFeet;
    double speedKt;
    std::int32_t ticks;
    double headingAfterDeg; // at the point
  };
  const Case cases[] = {
      // 3 nm east at 250 kt: the nose comes round over the leg instead of flying it sideways.
      {"B738", 90, 3 * 6076.12, 250, 4320, 90},
      // 0.39 nm east at 140 kt: banked 30 degrees at most, a Large turns 4.5 degrees a second
      // at that speed, not the 7 its size turns at walking pace.
      {"B738", 90, 0.3889 * 6076.12, 140, 1000, 45.04},
      // 14 m at 74 degrees in half a second: a helicopter turns at most 0.2 degrees a tick.
      {"R44", 74, 46, 50, 54, 54 * 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    traffic.liveList.clear();
    FeedPoint second = point(0, 1500, c.speedKt, 0, 1000 + c.ticks);
    const auto at = gf_destinationPoint({second.latitude, second.longitude}, c.legBearingDeg * deg, c.legFeet);
    second.latitude = at.latitude;
    second.longitude = at.longitude;
    second.track = c.legBearingDeg;
    LiveAircraft& ac = aircraft(c.type, {point(0, 1500, c.speedKt, 0, 1000), second});
    ac.agl = 1500;
    ac.heading = 0.0;
    runUntil(1000 + c.ticks);
    EXPECT_NEAR(ac.heading * radToDeg, c.headingAfterDeg, 0.5);
  }
}

TEST_F(AirMotion, AHalfCircleBetweenTwoReportsGoesRoundTheWayItsLegGoes) {
  // Heading 082, the next report 1 nm on with track 265: near a half circle either way. The leg
  // to it says which way the aircraft went round; the nose ends the leg no more than 30 degrees
  // past its way toward the reported track, not flying it sideways.
  struct Case {
    double legBearingDeg;
    bool right;
    double headingAtPointDeg;
  };
  for (const Case c : {Case{120, true, 150}, Case{44, false, 14}}) {
    traffic.liveList.clear();
    FeedPoint second = point(0, 2600, 90, 0, 1000 + 4000);
    const auto at = gf_destinationPoint({second.latitude, second.longitude}, c.legBearingDeg * deg, 6076.12);
    second.latitude = at.latitude;
    second.longitude = at.longitude;
    second.track = 265;
    LiveAircraft& ac = aircraft("P28A", {point(0, 2600, 90, 0, 1000), second});
    ac.agl = 2500;
    ac.heading = 82 * deg;
    runTicks(1);
    EXPECT_EQ(ac.headingRate > 0.0, c.right) << c.legBearingDeg;
    // 1 nm at 90 kt: 4000 ticks.
    runUntil(1000 + 4000);
    EXPECT_NEAR(std::remainder(ac.heading * radToDeg - c.headingAtPointDeg, 360.0), 0.0, 0.5) << c.legBearingDeg;
  }
}

TEST_F(AirMotion, ALegWellOffTheNoseIsNotFlownSidewaysTheNoseComesRoundOntoItFirst) {
  // Reports resuming off to the side, or doubling back: the leg to the next one leaves far off
  // the nose. It turns onto the leg as fast as it turns at that speed, then flies the leg.
  struct Case {
    const char* type;
    double speedKt, legNm, offDeg;
    double byTick; // after the leg's start, well before its end
  };
  const Case cases[] = {
      {"C172", 100, 2, 90, 1500},  // a 72 s leg
      {"C172", 100, 2, -80, 1500}, // to the left
      {"B738", 250, 5, 60, 3500},  // a 72 s leg
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    traffic.liveList.clear();
    const std::int32_t legTicks = static_cast<std::int32_t>(c.legNm * 360000 / c.speedKt);
    FeedPoint second = point(0, 3000, c.speedKt, 0, 1000 + legTicks);
    const double course = 90 + c.offDeg;
    const auto at = gf_destinationPoint({second.latitude, second.longitude}, course * deg, c.legNm * 6076.12);
    second.latitude = at.latitude;
    second.longitude = at.longitude;
    second.track = course;
    LiveAircraft& ac = aircraft(c.type, {point(0, 3000, c.speedKt, 0, 1000), second});
    ac.agl = 2875;
    ac.heading = 90 * deg;
    runUntil(1000 + static_cast<std::int32_t>(c.byTick));
    EXPECT_NEAR(std::remainder(ac.heading * radToDeg - course, 360.0), 0.0, 0.5);
    runUntil(1000 + legTicks);
    EXPECT_NEAR(std::remainder(ac.heading * radToDeg - course, 360.0), 0.0, 0.5) << "along the leg to its end";
    EXPECT_NEAR(ac.lat, second.latitude, 1e-6);
    EXPECT_NEAR(ac.lon, second.longitude, 1e-6);
  }
}

TEST_F(AirMotion, AHeavyAboveTenThousandFeetGetsItsHighSettingsOnce) {
  // 300 kt: 1/12 nm every 100 ticks.
  LiveAircraft& ac = aircraft("B744", {point(0, 15000, 300, 0, 1000), point(1.0 / 12, 15000, 300, 0, 1100),
                                       point(2.0 / 12, 15000, 300, 0, 1200), point(3.0 / 12, 15000, 300, 0, 1300)});
  ac.agl = 15000;
  ac.aircraft.flapsStep = 2;
  runTicks(1);
  EXPECT_EQ(sent(SimEventId::THROTTLE_SET), std::vector<std::int32_t>{11468});
  EXPECT_EQ(sent(SimEventId::GEAR_SET), std::vector<std::int32_t>{0});
  EXPECT_EQ(sent(SimEventId::FLAPS_SET), std::vector<std::int32_t>{0});
  EXPECT_EQ(sent(SimEventId::LANDING_LIGHTS_SET), std::vector<std::int32_t>{0});
  EXPECT_EQ(sent(SimEventId::CABIN_LIGHTS_SET), std::vector<std::int32_t>{1});
  clearSent();
  runUntil(1301);
  EXPECT_TRUE(eventsSent().empty()) << "later points at 15000 ft send nothing";
}

TEST_F(AirMotion, TheFinalApproachBeginsOnlyNearTheParkAirport) {
  currentParkAirport = {"KLAX", "LAX", laxLat, laxLon, 125.0};
  // A helicopter descending low near the airport is not on a final approach to its runway.
  struct Case {
    const char* type;
    double northNm;
    bool approach;
  };
  for (const Case c : {Case{"B738", 5.0, true}, Case{"B738", 15.0, false}, Case{"R44", 5.0, false}}) {
    traffic.liveList.clear();
    clearSent();
    LiveAircraft& ac =
        aircraft(c.type, {point(c.northNm, 600, 160, -800, 1000), point(c.northNm - 0.5, 550, 160, -800, 2000)});
    ac.agl = 475;
    ac.aircraft.standNumber = 4;
    runTicks(1);
    EXPECT_EQ(ac.onApproach, c.approach) << c.type << " " << c.northNm;
    if (c.approach) {
      EXPECT_EQ(sent(SimEventId::THROTTLE_SET), std::vector<std::int32_t>{4914});
      EXPECT_EQ(sent(SimEventId::FLAPS_SET), std::vector<std::int32_t>{16383});
      EXPECT_EQ(sent(SimEventId::GEAR_SET), std::vector<std::int32_t>{1});
      EXPECT_EQ(ac.aircraft.standNumber, 0) << "the stand is forgotten";
      EXPECT_EQ(traffic.twinCheckQueue.back(), ac.aircraft.aircraftInfo.hexid);
    } else {
      EXPECT_TRUE(sent(SimEventId::GEAR_SET).empty());
      EXPECT_EQ(ac.flareStage, 0);
    }
  }
}

TEST_F(AirMotion, TheTakeOffThrottleFollowsTheSpeed) {
  struct Case {
    double first, second;
    std::int32_t throttle;
  };
  const Case cases[] = {{10, 10, 0},    {15, 10, 4914},  {10, 20, 4914}, {20, 10, 8191},
                        {10, 25, 8191}, {25, 10, 16383}, {10, 30, 16383}};
  for (const auto& c : cases) {
    traffic.liveList.clear();
    clearSent();
    LiveAircraft& ac = aircraft("B738", {point(0, 0, c.first, 0, 1000), point(0.05, 0, c.second, 0, 2000)});
    ac.phase = FlightPhase::Taxi;
    ac.takingOff = true;
    ac.aircraft.leverStep = 5;
    runTicks(1);
    EXPECT_EQ(sent(SimEventId::THROTTLE_SET), std::vector<std::int32_t>{c.throttle}) << c.first << "/" << c.second;
  }
}

TEST_F(AirMotion, RotationNeedsAirbornePointsAheadAndTheGearComesUpThreeSecondsAfterIt) {
  // At 150 kt on the roll, the points ahead still on the ground and reported slower than it
  // rotates at: no rotation.
  LiveAircraft& ground =
      aircraft("B738", {point(0, 0, 120, 0, 1000), point(0.1, 0, 130, 0, 1300), point(0.2, 0, 140, 0, 1600)});
  ground.phase = FlightPhase::Taxi;
  ground.takingOff = true;
  ground.movedKt = 150.0;
  runTicks(100);
  EXPECT_NE(ground.phase, FlightPhase::TakeOff);

  traffic.liveList.clear();
  clearSent();
  // Rolling at 135 kt toward a point in the air reported at 150 kt: it rotates once its own
  // speed, gaining 5 kt a second, reaches the 145 kt its size rotates at, two seconds on.
  LiveAircraft& ac = aircraft(
      "B738", {point(0, 0, 150, 0, 1000), point(0.6, 300, 150, 1500, 2400), point(1.8, 1500, 170, 2000, 3900)});
  ac.phase = FlightPhase::Taxi;
  ac.takingOff = true;
  ac.aircraft.leverStep = 4;
  ac.movedKt = 135.0;
  std::int32_t rolled = 0;
  while (ac.phase != FlightPhase::TakeOff && rolled < 300) {
    runTicks(1);
    ++rolled;
  }
  ASSERT_EQ(ac.phase, FlightPhase::TakeOff);
  EXPECT_NEAR(rolled, 200, 2);
  EXPECT_GE(*ac.movedKt, gf_sizeLimits(SizeCategory::Large).rotationKt);
  const std::int32_t rotationTicks = ac.aircraft.aircraftInfo.rotationTicks;
  EXPECT_EQ(ac.takeOffCountdown, rotationTicks);
  const std::int32_t rotationEnd = gf_tickCounter() + rotationTicks - 1;
  runUntil(rotationEnd + 1);
  EXPECT_EQ(ac.takeOffCountdown, 0);
  EXPECT_NEAR(ac.pitch, ac.aircraft.aircraftInfo.rotationPitch, 0.1 * deg);
  EXPECT_FALSE(ac.onGround);
  // The climb builds up: a tenth, a fifth, then half the vertical step, then all of it.
  const double step = ac.verticalStep;
  struct Band {
    std::int32_t ticks;
    double share;
  };
  for (const Band b : {Band{99, 0.1}, Band{100, 0.2}, Band{100, 0.5}}) {
    const double before = ac.altitude;
    runTicks(b.ticks);
    EXPECT_NEAR(ac.altitude - before, b.ticks * step * b.share, 1e-6) << b.share;
  }
  EXPECT_TRUE(sent(SimEventId::GEAR_SET).empty());
  runTicks(1);
  const auto gear = sent(SimEventId::GEAR_SET);
  EXPECT_EQ(gear, std::vector<std::int32_t>{0});
  EXPECT_EQ(ac.takeOffCountdown, -300) << "GEAR_SET 0 exactly 300 ticks after the rotation";
}

TEST_F(AirMotion, TheClimbOutEndsTheTakeOffAtEightHundredFeetWithLeverStepThree) {
  LiveAircraft& ac = aircraft("B738", {point(0, 500, 160, 2000, 1000), point(2, 2500, 170, 2000, 30000)});
  AircraftInfoData& info = ac.aircraft.aircraftInfo;
  ac.phase = FlightPhase::TakeOff;
  ac.takeOffCountdown = -400;
  ac.pitch = info.climbPitch - 0.001;
  ac.aircraft.leverStep = 4;
  ac.agl = 700;
  ac.verticalStep = 0.3;
  ac.feedPoints.erase(ac.feedPoints.begin());
  ac.feedPoints.front().dueTick = 30000;
  runTicks(5);
  EXPECT_EQ(ac.phase, FlightPhase::TakeOff) << "below 800 ft above the ground";
  ac.agl = 800;
  runTicks(1);
  EXPECT_EQ(ac.phase, FlightPhase::Flying);
  EXPECT_EQ(ac.takeOffCountdown, 1);
  EXPECT_EQ(sent(SimEventId::THROTTLE_SET), std::vector<std::int32_t>{11468});
}

TEST_F(AirMotion, TheTakeOffClimbLevelsOffAtItsReportsAndEndsThere) {
  // A helicopter climbing away at its full step towards a point reported at 425 ft, 30 s
  // ahead: it levels off at 425 ft, low as that is, and flies on.
  LiveAircraft& ac = aircraft("R44", {point(0, 400, 60, 300, 1000), point(0.5, 425, 60, 0, 31000)});
  AircraftInfoData& info = ac.aircraft.aircraftInfo;
  ac.feedPoints.erase(ac.feedPoints.begin());
  ac.phase = FlightPhase::TakeOff;
  ac.takeOffCountdown = -400;
  ac.pitch = info.climbPitch - 0.001;
  ac.agl = 275;
  ac.verticalStep = info.verticalStepFt;
  double highest = 0.0;
  for (int i = 0; i < 200; ++i) {
    runTicks(1);
    highest = std::max(highest, ac.altitude);
  }
  EXPECT_DOUBLE_EQ(highest, 425.0);
  EXPECT_EQ(ac.phase, FlightPhase::Flying);
  EXPECT_EQ(ac.takeOffCountdown, 1);
}

TEST_F(AirMotion, ATouchAndGoLiftsOffAtItsSizesRotationSpeedAHelicopterAtOnce) {
  // A touch-and-go: rolling after the touchdown, the reports climb away at 66 to 90 kt (120
  // to 150 kt for the airliner). A helicopter lifts off at once; a C172 at 41 kt and a B738
  // at 130 kt roll on at full power and lift off once their own speed reaches the speed their
  // size rotates at, whatever the reports say.
  struct Case {
    const char* type;
    double rollingKt;
    double secondAltitude, secondVs;
    std::int32_t liftOffWithinTicks;
  };
  const Case cases[] = {
      {"R44", 41, 175, 384, 1},
      {"C172", 41, 175, 384, 500},
      {"B738", 130, 175, 384, 350},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} toward {} ft", c.type, c.secondAltitude));
    traffic.liveList.clear();
    const double speeds = c.rollingKt / 41.0;
    LiveAircraft& ac = aircraft(c.type, {point(0, 0, c.rollingKt, 0, 1000),
                                         point(0.1 * speeds, c.secondAltitude, 66 * speeds, c.secondVs, 1700),
                                         point(0.2 * speeds, 300, 70 * speeds, 256, 2200),
                                         point(0.5 * speeds, 1400, 90 * speeds, -256, 3400)});
    ac.phase = FlightPhase::Taxi;
    ac.landingRoll = true;
    ac.takingOff = true;
    ac.movedKt = c.rollingKt;
    std::int32_t ticks = 0;
    double liftOffKt = 0.0;
    while (ac.phase != FlightPhase::TakeOff && ticks < 1000) {
      liftOffKt = ac.movedKt.value_or(0.0);
      runTicks(1);
      ++ticks;
    }
    ASSERT_EQ(ac.phase, FlightPhase::TakeOff);
    EXPECT_LE(ticks, c.liftOffWithinTicks);
    const SizeLimits& limits = gf_sizeLimits(ac.aircraft.aircraftInfo.category);
    EXPECT_GE(ac.movedKt.value_or(0.0), limits.rotationKt);
    // Gaining speed as its size can on the way, no faster.
    EXPECT_LE(ac.movedKt.value_or(0.0) - liftOffKt, limits.speedUpKtPerSec / 100.0 + 1e-9);
  }
}

TEST_F(AirMotion, TheFlareStepsDownInFourStagesAndClosesTheThrottle) {
  currentParkAirport = {"KLAX", "LAX", laxLat, laxLon, 125.0};
  LiveAircraft& ac = aircraft("B738", {point(0, 300, 140, -700, 1000), point(1, 0, 130, 0, 100000)});
  ac.feedPoints.erase(ac.feedPoints.begin());
  ac.onApproach = true;
  ac.aircraft.leverStep = 1;
  ac.pitch = -2 * deg;
  struct Stage {
    double agl;
    std::int32_t stage;
    double step;
    double targetVs;
  };
  // The CG is 8 ft above the ground.
  const Stage stages[] = {{38, 1, -0.1, -601}, {28, 2, -0.075, -450}, {18, 3, -0.05, -300}, {11, 4, -0.025, -150}};
  ac.agl = 60;
  ac.altitude = 185;
  runTicks(1);
  EXPECT_EQ(ac.flareStage, 0);
  for (const auto& s : stages) {
    ac.agl = s.agl;
    ac.altitude = 125 + s.agl;
    runTicks(1);
    EXPECT_EQ(ac.flareStage, s.stage);
    EXPECT_DOUBLE_EQ(ac.verticalStep, s.step);
    EXPECT_DOUBLE_EQ(ac.feedPoints.front().verticalSpeed, s.targetVs);
  }
  EXPECT_EQ(sent(SimEventId::THROTTLE_SET), std::vector<std::int32_t>{0});
  EXPECT_GE(ac.pitch, -4 * deg - 1e-12) << "never more than 4 degrees nose up";
}

TEST_F(AirMotion, TheLandingRollRetractsAtNinetyKnotsAndEndsOffTheRunway) {
  // Each leg at the mean of its speeds in 500 ticks.
  LiveAircraft& ac =
      aircraft("B738", {point(0, 0, 120, 0, 1000), point(0.1493, 0, 95, 0, 1500), point(0.2743, 0, 85, 0, 2000),
                        point(0.3542, 0, 30, 0, 2500), point(0.3889, 0, 20, 0, 3000)});
  ac.phase = FlightPhase::Taxi;
  ac.landingRoll = true;
  ac.landingHeading = 0.0;
  ac.aircraft.flapsStep = 3;
  runUntil(1501);
  EXPECT_TRUE(eventsSent().empty()) << "above 90 kt";
  runUntil(2001);
  EXPECT_EQ(sent(SimEventId::SPOILERS_SET), std::vector<std::int32_t>{0});
  EXPECT_EQ(sent(SimEventId::FLAPS_SET), std::vector<std::int32_t>{3072});
  ASSERT_FALSE(fake.callsOf("SetDataOnSimObject").empty());
  EXPECT_EQ(fake.callsOf("SetDataOnSimObject").back().doubles, (std::vector<double>{0, 0, 0}));
  // Turned off the runway.
  clearSent();
  ac.heading = 20 * deg;
  runUntil(2501);
  EXPECT_FALSE(ac.landingRoll);
  EXPECT_EQ(sent(SimEventId::FLAPS_SET), std::vector<std::int32_t>{0});
  EXPECT_EQ(sent(SimEventId::TAXI_LIGHTS_SET), std::vector<std::int32_t>{1});
  EXPECT_EQ(sent(SimEventId::LANDING_LIGHTS_SET), std::vector<std::int32_t>{0});
  EXPECT_EQ(sent(SimEventId::STROBES_SET), std::vector<std::int32_t>{0});
}

TEST_F(AirMotion, ATouchAndGoRotatesFromTheLandingRollWithFullThrottle) {
  LiveAircraft& ac = aircraft(
      "B738", {point(0, 0, 140, 0, 1000), point(0.4, 300, 150, 1500, 2000), point(1.5, 1500, 170, 2000, 3500)});
  ac.phase = FlightPhase::Taxi;
  ac.landingRoll = true;
  ac.takingOff = true;
  ac.movedKt = 140.0;
  ac.aircraft.leverStep = 0;
  ac.aircraft.flapsStep = 3;
  // Touched down faster than it rotates, it first slows on the runway, then opens up.
  for (std::int32_t ticks = 0; ac.phase != FlightPhase::TakeOff && ticks < 1000; ++ticks) runTicks(1);
  ASSERT_EQ(ac.phase, FlightPhase::TakeOff);
  EXPECT_FALSE(ac.landingRoll);
  EXPECT_EQ(sent(SimEventId::THROTTLE_SET).back(), 16383);
  EXPECT_EQ(sent(SimEventId::SPOILERS_SET).back(), 16383);
  EXPECT_EQ(sent(SimEventId::FLAPS_SET).back(), 3072);
}

} // namespace
