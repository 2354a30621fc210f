// A report of a known aircraft joining its stream: still points, holding, the pushed-back
// wait, the landing's judgement, and the take-off and go-around the reports start.
#include "core/refdata/lookups.h"
#include "core/settings/parameters.h"
#include "traffic/motion/stream_merge.h"
#include "traffic_fixture.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>

using namespace traffic_testing;

namespace {

constexpr double deg = degToRad;

class StreamMerge : public TrafficTest {
protected:
  ~StreamMerge() override {
    HOLDING_THRESHOLD_METERS.set(250);
    STRAIGHT_PBS_ONLY.set(false);
  }

  // A point `northM` metres north and `eastM` east of Los Angeles.
  static FeedPoint at(double northM, double eastM, double speed, std::int32_t due, double altitude = 0) {
    FeedPoint p;
    p.latitude = latNorth(northM / 1852.0);
    p.longitude = lonEast(eastM / 1852.0);
    p.groundSpeed = speed;
    p.trueAirspeed = speed;
    p.altitude = altitude;
    p.airborne = altitude > 0;
    p.dueTick = due;
    return p;
  }

  // Its last report the last of the points.
  LiveAircraft& taxiing(std::vector<FeedPoint> points) {
    setTick(1000);
    LiveAircraft& ac = active(firstHexid, 300, 0.0);
    ac.feedPoints.assign(points.begin(), points.end());
    ac.lastReport = points.back();
    ac.placeReportedSince = points.back().dueTick;
    ac.lat = points.front().latitude;
    ac.lon = points.front().longitude;
    ac.onGround = true;
    ac.phase = FlightPhase::Taxi;
    return ac;
  }
};

TEST_F(StreamMerge, RepeatedReportsOfATaxiingAircraftBecomeStillPoints) {
  LiveAircraft& ac = taxiing({at(0, 0, 15, 1000), at(100, 0, 15, 2000)});
  decodeExisting(ac, at(100, 0, 10, 3000));
  decodeExisting(ac, at(100, 0, 10, 4000));
  ASSERT_EQ(ac.feedPoints.size(), 4u);
  EXPECT_FALSE(ac.feedPoints[1].extraFlag);
  for (std::size_t i : {2u, 3u}) {
    EXPECT_TRUE(ac.feedPoints[i].extraFlag);
    EXPECT_EQ(ac.feedPoints[i].groundSpeed, 0.0);
  }
  // 2 m away: the feed's noise; the aircraft still stands, since this report.
  decodeExisting(ac, at(102, 0, 3, 5000));
  ASSERT_EQ(ac.feedPoints.size(), 5u);
  EXPECT_TRUE(ac.feedPoints[4].extraFlag);
  EXPECT_EQ(ac.feedPoints[4].latitude, ac.feedPoints[3].latitude);
  EXPECT_EQ(ac.feedPoints[4].groundSpeed, 0.0);
  EXPECT_EQ(ac.feedPoints[4].dueTick, 5000);
  // It moves on 30 m farther: the still points within 1500 ticks of the last moving one
  // would be cut; these stood longer, so they stay.
  decodeExisting(ac, at(130, 0, 10, 6000));
  EXPECT_EQ(ac.feedPoints.size(), 6u);
}

TEST_F(StreamMerge, StillPointsSoonAfterTheLastMoveAreCutWhenTheAircraftMovesOn) {
  LiveAircraft& ac = taxiing({at(0, 0, 15, 1000), at(100, 0, 15, 2000)});
  decodeExisting(ac, at(100, 0, 0, 2500));
  decodeExisting(ac, at(100, 0, 0, 3000));
  ASSERT_EQ(ac.feedPoints.size(), 4u);
  decodeExisting(ac, at(200, 0, 15, 4000));
  ASSERT_EQ(ac.feedPoints.size(), 3u);
  EXPECT_FALSE(ac.feedPoints[2].extraFlag);
  EXPECT_EQ(ac.feedPoints[2].dueTick, 4000);
}

TEST_F(StreamMerge, AHoldingAircraftResumesWhereItCouldHaveGotAndIsRemovedWhenItReappearsFarAway) {
  // Beyond the holding threshold a report continues the stream when the aircraft could have
  // got there since its reports stood there at 1.5 times the higher of the two reported
  // speeds, and at least at a taxi's 15 kt: the wait itself may have begun long after the
  // first report of that place, and the place may have been reported again and again.
  struct Case {
    double metres;
    std::int32_t pauseSeconds;     // from the last report's due tick to the report's
    std::int32_t holdAfterSeconds; // from the last report's due tick to the hold's start
    double reportKt, lastReportKt;
    bool removed;
    std::int32_t repeatedSeconds = 0; // the place reported for this long before the last report
  };
  const Case cases[] = {
      {200, 35, 0, 10, 0, false},     // within the threshold
      {300, 35, 0, 10, 0, false},     // a taxi's pace for 35 s reaches 405 m
      {600, 35, 0, 10, 0, true},      // but not 600 m
      {450, 60, 0, 20, 0, false},     // 20 kt for 60 s reach 926 m
      {1000, 60, 0, 20, 0, true},     // but not 1000 m
      {900, 60, 0, 0, 20, false},     // it stopped there after a report at 20 kt
      {900, 60, 0, 0, 0, true},       // never reported moving: a taxi's pace reaches 694 m
      {1389, 117, 80, 23, 23, false}, // 0.75 nm at 23 kt: reachable over the whole pause
      // The place reported for 47 s, then nothing for 40 s; the aircraft got there late: 0.75
      // nm at 23 kt is reachable over the 87 s since the first report there.
      {1389, 40, 60, 23, 0, false, 47},
      {1389, 40, 60, 23, 0, true}, // reported there once, 40 s before: it is not
  };
  for (const Case c : cases) {
    traffic.liveList.clear();
    LiveAircraft& ac = taxiing({at(0, 0, 0, 1000)});
    const std::int32_t lastDue = 20000 - c.pauseSeconds * 100;
    ac.lastReport = at(0, 0, c.lastReportKt, lastDue);
    ac.placeReportedSince = lastDue - c.repeatedSeconds * 100;
    ac.holding = true;
    ac.holdStartTick = lastDue + c.holdAfterSeconds * 100;
    ac.extensionLeft = 1;
    decodeExisting(ac, at(c.metres, 0, c.reportKt, 20000));
    EXPECT_FALSE(ac.holding) << c.metres;
    EXPECT_EQ(ac.aircraft.state == LiveState::RemovingFromSim, c.removed) << c.metres << " m, " << c.pauseSeconds;
    if (!c.removed) {
      EXPECT_EQ(ac.feedPoints.size(), 2u);
      EXPECT_EQ(ac.extensionLeft, 0);
      EXPECT_EQ(ac.feedPoints.front().dueTick, 1001) << "the aircraft goes on at once";
    }
  }
}

TEST_F(StreamMerge, APushedBackAircraftStartsToTaxiWhenTheReportsMoveAway) {
  struct Case {
    double previousNm; // distance of the report before
    double nm;
    bool taxi;
  };
  const Case cases[] = {
      {0.05, 0.06, true},  // farther than 2.75 half spans and than the report before
      {0.07, 0.06, false}, // nearer than the report before
      {900, 0.06, false},  // the first report after the pushback
      {900, 0.13, true},   // beyond 6 half spans: always
  };
  for (const auto& c : cases) {
    traffic.liveList.clear();
    LiveAircraft& ac = taxiing({at(0, 0, 0, 1000)});
    ac.phase = FlightPhase::PushedBack;
    ac.aircraft.aircraftInfo.halfSpanNm = 0.02;
    ac.aircraft.standNumber = 3;
    ac.pushedBackDistance = c.previousNm;
    decodeExisting(ac, at(c.nm * 1852, 0, 8, 4000));
    EXPECT_EQ(ac.phase == FlightPhase::Taxi, c.taxi) << c.previousNm << " " << c.nm;
    EXPECT_EQ(ac.feedPoints.size(), c.taxi ? 2u : 1u);
    if (c.taxi) {
      EXPECT_EQ(ac.aircraft.standNumber, 0);
      EXPECT_FALSE(ac.holding);
    } else {
      EXPECT_TRUE(ac.holding);
      EXPECT_NEAR(ac.pushedBackDistance, c.nm, 1e-4);
    }
  }
}

TEST_F(StreamMerge, AReportDuringThePushbackChoosesTheSideOfTheTurn) {
  struct Case {
    double offDeg;
    bool straightOnly;
    bool turn, otherSide;
  };
  const Case cases[] = {{-20, false, true, false}, {30, false, true, true}, {30, true, false, false}};
  for (const auto& c : cases) {
    traffic.liveList.clear();
    STRAIGHT_PBS_ONLY.set(c.straightOnly);
    LiveAircraft& ac = taxiing({at(0, 0, 3, 1000), at(-20, 0, 3, 2000)});
    ac.phase = FlightPhase::PushingBack;
    ac.pushbackLegs = 2;
    ac.heading = 90 * deg;
    FeedPoint r = at(-40, 0, 3, 4000);
    r.trueHeading = (90 + c.offDeg) * deg;
    decodeExisting(ac, r);
    EXPECT_EQ(ac.pushbackTurn, c.turn) << c.offDeg;
    EXPECT_EQ(ac.pushbackOtherSide, c.otherSide) << c.offDeg;
    EXPECT_EQ(ac.feedPoints.size(), 2u) << "reports do not enter the stream during a pushback";
  }
}

TEST_F(StreamMerge, OnApproachAReportBehindTheAircraftIsDropped) {
  struct Case {
    double bearingDeg;
    bool kept;
  };
  for (const Case c : {Case{120, false}, Case{60, true}, Case{-89, true}}) {
    traffic.liveList.clear();
    LiveAircraft& ac = taxiing({at(0, 0, 140, 1000, 800)});
    ac.onGround = false;
    ac.phase = FlightPhase::Flying;
    ac.onApproach = true;
    ac.heading = 0.0;
    const auto p =
        gf_destinationPoint({ac.feedPoints[0].latitude, ac.feedPoints[0].longitude}, c.bearingDeg * deg, 3000.0);
    FeedPoint r = at(0, 0, 140, 2000, 600);
    r.latitude = p.latitude;
    r.longitude = p.longitude;
    decodeExisting(ac, r);
    EXPECT_EQ(ac.feedPoints.size(), c.kept ? 2u : 1u) << c.bearingDeg;
  }
}

TEST_F(StreamMerge, OnTheLandingRollResumedReportsTakeOverFromThePrediction) {
  // The roll ran into a predicted point 300 m ahead; the reports resume short of it, turned
  // back along the runway, or turning off it before the predicted point, and the aircraft
  // goes on from where it is to the report, not first to the predicted point.
  struct Case {
    double northM, eastM;
  };
  for (const Case c : {Case{0, 150}, Case{0, -400}, Case{60, 220}}) {
    SCOPED_TRACE(c.eastM);
    traffic.liveList.clear();
    LiveAircraft& ac = taxiing({at(0, 300, 20, 2000)});
    ac.lon = lonEast(100.0 / 1852.0);
    ac.heading = 90 * deg;
    ac.landingRoll = true;
    ac.extensionLeft = 7;
    decodeExisting(ac, at(c.northM, c.eastM, 15, 4000));
    ASSERT_EQ(ac.feedPoints.size(), 2u);
    EXPECT_EQ(ac.extensionLeft, 0);
    EXPECT_EQ(ac.feedPoints[0].longitude, ac.lon) << "the predicted point is gone";
    EXPECT_EQ(ac.feedPoints[0].dueTick, 1001);
    EXPECT_NEAR(ac.feedPoints[1].longitude, lonEast(c.eastM / 1852.0), 1e-12);
    EXPECT_NEAR(ac.feedPoints[1].latitude, latNorth(c.northM / 1852.0), 1e-12);
  }
}

TEST_F(StreamMerge, ALandingAircraftDoesNotSpeedUp) {
  LiveAircraft& ac = taxiing({at(0, 0, 60, 1000), at(0, 300, 45, 2000)});
  ac.heading = 90 * deg;
  ac.landingRoll = true;
  decodeExisting(ac, at(0, 600, 60, 3000));
  ASSERT_EQ(ac.feedPoints.size(), 3u);
  EXPECT_EQ(ac.feedPoints[2].groundSpeed, 45.0);
  // Slow enough that it may: 38 kt after 45 stays.
  decodeExisting(ac, at(0, 700, 38, 4000));
  EXPECT_EQ(ac.feedPoints[3].groundSpeed, 38.0);
  // Reported in the air again, it is no longer landing: a touch-and-go speeds up as it
  // lifts off, before a second report in the air tells the merge it goes around.
  decodeExisting(ac, at(0, 1000, 66, 5000, 175));
  EXPECT_EQ(ac.feedPoints[4].groundSpeed, 66.0);
}

TEST_F(StreamMerge, ReportsResumingBehindAFlyingAircraftTakeOverWhereItCouldHaveGotThere) {
  // The reports stopped at Los Angeles, the aircraft flew on north in predicted points and is
  // 1 km north now; they resume 30 s after its last report behind it, a little east of its
  // way. An aeroplane takes them when it could have flown there at 1.5 times its speed and
  // turns back to them, to the right; one it could not have reached is dropped and the
  // prediction goes on. On an approach the same holds. A helicopter takes them wherever they
  // are, as it may turn on the spot.
  struct Case {
    const char* type;
    bool onApproach;
    double southM; // of the last report
    bool taken;
  };
  const Case cases[] = {
      {"B738", false, 1000, true}, // 1.5 x 180 kt for 30 s reach 4.2 km
      {"B738", false, 5000, false}, {"B738", true, 1000, true}, {"B738", true, 5000, false}, {"R44", false, 5000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} m south{}", c.type, c.southM, c.onApproach ? " on approach" : ""));
    traffic.liveList.clear();
    LiveAircraft& ac = taxiing({at(1000, 0, 171, 1000, 1500)});
    ac.lastReport = at(0, 0, 180, 1000, 1500);
    ac.lat = ac.feedPoints[0].latitude;
    ac.lon = ac.feedPoints[0].longitude;
    ac.altitude = 1500;
    ac.aircraft.aircraftInfo.category = gf_aircraftCategory(c.type);
    ac.onGround = false;
    ac.onApproach = c.onApproach;
    ac.phase = FlightPhase::Flying;
    ac.heading = 0.0;
    ac.extensionLeft = 7;
    const FeedPoint r = at(-c.southM, 200, 180, 4000, 1500);
    decodeExisting(ac, r);
    const auto& points = ac.feedPoints;
    EXPECT_EQ(ac.extensionLeft, c.taken ? 0 : 7);
    ASSERT_EQ(points.back().latitude == r.latitude, c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(points.front().dueTick, 1001) << "it goes on from where it is at once";
    const bool turns = gf_aircraftCategory(c.type) != SizeCategory::Rotorcraft;
    ASSERT_EQ(points.size() > 2, turns);
    if (!turns) continue;
    // The turn: its points lie right of the aircraft, each due later than the one before and
    // turned further clockwise, by no more than 15 degrees; from the last one the aircraft
    // heads straight for the report.
    double track = 0.0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
      const FeedPoint& p = points[i];
      EXPECT_GT(p.longitude, ac.lon);
      EXPECT_GT(p.dueTick, points[i - 1].dueTick);
      const double turned = std::fmod(p.track - track + 360.0, 360.0);
      EXPECT_GT(turned, 0.0);
      EXPECT_LE(turned, 15.0 + 1e-9);
      track = p.track;
      EXPECT_NEAR(p.altitude, 1500.0, 1e-6);
    }
    const FeedPoint& turned = points[points.size() - 2];
    const double toReport = gf_initialBearing({turned.latitude, turned.longitude}, {r.latitude, r.longitude}) / deg;
    EXPECT_NEAR(std::remainder(toReport - turned.track, 360.0), 0.0, 1.0);
    EXPECT_LE(turned.dueTick, points.back().dueTick);
  }
}

TEST_F(StreamMerge, ReportsOfATaxiingAircraftStartItsTakeOffOrAGoAroundFromTheRunway) {
  {
    LiveAircraft& ac = taxiing({at(0, 0, 20, 1000), at(100, 0, 30, 2000)});
    clearSent();
    decodeExisting(ac, at(400, 0, 150, 3000, 200));
    EXPECT_TRUE(ac.takingOff) << "airborne in the merge, before the point is reached";
    EXPECT_EQ(ac.maxLateTicks, 5000);
    const auto events = eventsSent();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const ClientEventData& e) {
      return e.eventId == SimEventId::FLAPS_SET && e.data == 3072;
    }));
  }
  traffic.liveList.clear();
  {
    LiveAircraft& ac = taxiing({at(0, 0, 120, 1000, 30), at(300, 0, 110, 2000, 20)});
    ac.landingRoll = true;
    ac.phase = FlightPhase::Flying;
    clearSent();
    decodeExisting(ac, at(700, 0, 130, 3000, 150));
    EXPECT_TRUE(ac.takingOff);
    EXPECT_EQ(ac.phase, FlightPhase::Taxi);
    const auto events = eventsSent();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const ClientEventData& e) {
      return e.eventId == SimEventId::THROTTLE_SET && e.data == 11468;
    }));
    // Going around it speeds up as its reports do, or it could never reach the speed it
    // rotates at and would roll on along the ground under its climbing reports.
    decodeExisting(ac, at(1100, 0, 150, 4000, 300));
    EXPECT_EQ(ac.feedPoints.back().groundSpeed, 150.0);
  }
}

TEST_F(StreamMerge, ReportsNearTheGroundThatCannotBeFlyingAreOnTheGround) {
  // The simulator's ground under the aircraft is at 62 ft; the feed calls these reports
  // airborne by its own test of altitude and speed.
  struct Case {
    const char* name;
    bool landed; // on its landing roll after a touchdown
    double altitude, speed, verticalSpeed;
    bool onTheGround;      // the report joins the stream as a ground report
    double beforeFt = 400; // the report before it, in the air
  };
  const Case cases[] = {
      {"after the touchdown, level just above the field", true, 125, 130, 0, true},
      {"after the touchdown, speeding up past its rotation speed", true, 125, 150, 0, false},
      {"after the touchdown, below the field", true, 30, 150, 0, true},
      {"after the touchdown, climbing away", true, 250, 140, 1200, false},
      {"after the touchdown, far above the field", true, 800, 150, 0, false},
      {"in the air, too slow to fly", false, 300, 60, -300, true, 350},
      {"in the air, too slow to fly, level", false, 300, 60, 0, true, 300},
      {"in the air, slow into a strong wind and still coming down", false, 300, 60, -600, false, 400},
      {"in the air, flying", false, 300, 140, -700, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    LiveAircraft& ac =
        taxiing({at(0, 0, 140, 1000, c.landed ? 0 : 500), at(400, 0, 135, 2000, c.landed ? 0 : c.beforeFt)});
    ac.groundAltitude = 62.0;
    ac.onGround = c.landed;
    ac.landingRoll = c.landed;
    ac.arrivedByLanding = c.landed;
    ac.phase = c.landed ? FlightPhase::Taxi : FlightPhase::Flying;
    FeedPoint r = at(800, 0, c.speed, 3000, c.altitude);
    r.verticalSpeed = c.verticalSpeed;
    decodeExisting(ac, r);
    ASSERT_EQ(ac.feedPoints.size(), 3u);
    EXPECT_EQ(!ac.feedPoints.back().airborne, c.onTheGround);
    EXPECT_FALSE(ac.takingOff);
  }
}

TEST_F(StreamMerge, TheLastReportInTheAirSentAgainOrBehindARollingAircraftIsDropped) {
  LiveAircraft& ac = taxiing({at(0, 0, 120, 1000), at(400, 0, 110, 2000)});
  ac.groundAltitude = 125.0;
  ac.landingRoll = true;
  ac.arrivedByLanding = true;
  ac.heading = 0.0; // rolling north
  ac.lastAirborneReport = at(-600, 0, 135, 500, 150);
  ac.lastAirborneReport.verticalSpeed = -700;
  // The feed sends the last report in the air again, long after the touchdown: no news; a
  // report in the air elsewhere is.
  FeedPoint stale = ac.lastAirborneReport;
  stale.dueTick = 3000;
  EXPECT_TRUE(gf_staleRepeat(ac, stale));
  EXPECT_FALSE(gf_staleRepeat(ac, at(-500, 0, 135, 3000, 150)));
  // Behind the rolling aircraft at speed: an old report; at a taxi's pace it turned back.
  decodeExisting(ac, at(-200, 0, 100, 3100));
  EXPECT_EQ(ac.feedPoints.size(), 2u);
  decodeExisting(ac, at(-200, 0, 15, 3200));
  EXPECT_EQ(ac.feedPoints.size(), 2u);
  EXPECT_EQ(ac.feedPoints.back().groundSpeed, 15.0);
  EXPECT_EQ(ac.feedPoints.back().latitude, at(-200, 0, 15, 3200).latitude);
}

TEST_F(StreamMerge, AReportNoStepCanUseIsDroppedAndALongStreamEndsTheAircraft) {
  LiveAircraft& ac = taxiing({at(0, 0, 15, 1000), at(100, 0, 15, 2000)});
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    FeedPoint r = at(200, 0, 15, 3000);
    r.latitude = bad;
    decodeExisting(ac, r);
    FeedPoint s = at(200, 0, 15, 3000);
    s.groundSpeed = bad;
    decodeExisting(ac, s);
  }
  FeedPoint negative = at(200, 0, -5, 3000);
  decodeExisting(ac, negative);
  EXPECT_EQ(ac.feedPoints.size(), 2u);
  EXPECT_EQ(ac.aircraft.state, LiveState::Active);

  for (std::int32_t i = 0; i < 199; ++i) ac.feedPoints.push_back(at(300 + i * 10.0, 0, 15, 3000 + i * 100));
  ASSERT_EQ(ac.feedPoints.size(), 201u);
  decodeExisting(ac, at(3000, 0, 15, 30000));
  EXPECT_EQ(ac.aircraft.state, LiveState::RemovingFromSim);
}

} // namespace
