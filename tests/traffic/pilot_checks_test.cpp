// The pilot checks on flights drawn by hand: each rule catches the sight it is made for, and
// lets pass what a real aircraft does just inside its limit.
#include "pilot_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace motion_harness;

namespace {

constexpr double startLat = 33.9425;
constexpr double startLon = -118.408;

// One stretch of a flight: the speed changing evenly, the track turning evenly, the nose a
// fixed angle off the track, the wheels' height above the ground changing evenly.
struct Leg {
  double seconds = 1.0;
  double fromKt = 0.0;
  double toKt = 0.0;
  double turnDegPerSecond = 0.0;
  double noseOffDeg = 0.0;
  double fromFt = 0.0;
  double toFt = 0.0;
};

struct Case {
  const char* what;
  SizeCategory category;
  std::vector<Leg> legs;
  Unaccepted kind;
  std::int64_t expected;
  std::optional<double> reportedKt = std::nullopt; // reports giving this speed
  double createdFt = 0.0;                          // the wheels' height at the creation
  // Where the reports put it: moving north from the start at this pace, or, without one,
  // where it is shown.
  std::optional<double> reportsMoveAtKt = std::nullopt;
  double reportEverySeconds = 1.0;
  bool removedAtEnd = false;
  bool startsAtStand = false; // a stand holds the place it starts from

  Case startingAtStand() const {
    Case c = *this;
    c.startsAtStand = true;
    return c;
  }
  Case removedAtTheEnd() const {
    Case c = *this;
    c.removedAtEnd = true;
    return c;
  }
  // Reports giving `kt`, one every `everySeconds`, where it is shown.
  Case reportedAt(double kt, double everySeconds) const {
    Case c = *this;
    c.reportedKt = kt;
    c.reportEverySeconds = everySeconds;
    return c;
  }
  // Reports giving `kt` and moving north at it, one a second.
  Case reportedMovingAt(double kt) const {
    Case c = *this;
    c.reportedKt = kt;
    c.reportsMoveAtKt = kt;
    return c;
  }
};

// Flies the legs tick by tick through the checks, as the harness shows a flight; each report
// arrives 30 s before it falls due, as the feed's do.
PilotChecks lf_fly(const Case& c) {
  struct Shown {
    std::int32_t tick;
    AcPositionData position;
    double heightFt;
  };
  struct Reported {
    std::int32_t dueTick;
    double lat;
    double lon;
    bool airborne;
  };
  std::vector<Shown> shown;
  std::vector<Reported> reports;
  std::int32_t tick = 1000;
  double lat = startLat;
  double lon = startLon;
  double track = 0.0;
  const auto reportTicks = static_cast<std::int32_t>(c.reportEverySeconds * 100);
  for (const Leg& leg : c.legs) {
    const auto ticks = static_cast<std::int32_t>(leg.seconds * 100);
    for (std::int32_t i = 0; i < ticks; ++i, ++tick) {
      const double part = (i + 1.0) / ticks;
      const double speedKt = leg.fromKt + (leg.toKt - leg.fromKt) * part;
      const double heightFt = leg.fromFt + (leg.toFt - leg.fromFt) * part;
      track += leg.turnDegPerSecond / 100.0 * degToRad;
      lat += speedKt / 360000.0 / 60.0 * std::cos(track);
      lon += speedKt / 360000.0 / 60.0 * std::sin(track) / std::cos(lat * degToRad);
      if ((tick - 1000) % reportTicks == 0) {
        if (c.reportsMoveAtKt)
          reports.push_back(
              {tick, startLat + *c.reportsMoveAtKt * (tick - 1000) / 360000.0 / 60.0, startLon, heightFt > 0.0});
        else
          reports.push_back({tick, lat, lon, heightFt > 0.0});
      }
      AcPositionData position;
      position.latitude = lat;
      position.longitude = lon;
      position.heading = std::fmod(track + leg.noseOffDeg * degToRad + 2 * twoPi, twoPi);
      position.objectId = 7;
      shown.push_back({tick, position, heightFt});
    }
  }
  const bool startsAtStand = c.startsAtStand;
  PilotChecks checks(Places{[](double, double) { return std::string("here"); },
                            [startsAtStand](double lat, double lon) {
                              return startsAtStand && std::hypot(lat - startLat, lon - startLon) < 1e-4;
                            }});
  const ShownAircraft who{10'500'000, "TEST1", c.category, "test"};
  checks.created(1000, 7, who, startLat, startLon, c.createdFt);
  std::size_t arrived = 0;
  for (const Shown& s : shown) {
    for (; c.reportedKt && arrived < reports.size() && reports[arrived].dueTick <= s.tick + 3000; ++arrived)
      checks.reported(who.hexid, reports[arrived].dueTick, reports[arrived].lat, reports[arrived].lon, *c.reportedKt,
                      reports[arrived].dueTick / 100.0, reports[arrived].airborne);
    checks.shown(s.tick, 7, who, s.position, s.heightFt);
  }
  if (c.removedAtEnd) checks.removed(tick, 7);
  return checks;
}

class PilotChecksTest : public testing::TestWithParam<Case> {};

TEST_P(PilotChecksTest, CountsTheSightItIsMadeForAndNothingInsideItsLimit) {
  const Case& c = GetParam();
  const PilotChecks checks = lf_fly(c);
  EXPECT_EQ(checks.count(c.kind), c.expected) << c.what << "\n" << checks.summary();
  if (c.expected > 0) {
    ASSERT_FALSE(checks.first(c.kind).empty());
    EXPECT_EQ(checks.first(c.kind).front().callsign, "TEST1");
    EXPECT_FALSE(checks.first(c.kind).front().detail.empty());
    ASSERT_TRUE(checks.worst(c.kind).has_value());
    ASSERT_EQ(checks.offenders(c.kind).size(), 1u);
    EXPECT_EQ(checks.offenders(c.kind).begin()->second.count, c.expected);
  } else {
    EXPECT_TRUE(checks.offenders(c.kind).empty());
  }
}

const SizeCategory light = SizeCategory::Light;
const SizeCategory large = SizeCategory::Large;
const SizeCategory heavy = SizeCategory::Heavy;
const SizeCategory helicopter = SizeCategory::Rotorcraft;

// Flights that two rules look at: a stop and the braking it takes.
const std::vector<Leg> stopsDead{{5, 145, 145}, {1, 145, 0}, {10, 0, 0}};
const std::vector<Leg> brakesAt8{{5, 145, 145}, {18, 145, 1}, {10, 0, 0}};
const std::vector<Leg> helicopterStopsDead{
    {5, 149, 149, 0, 0, 500, 500}, {1, 149, 0, 0, 0, 500, 500}, {10, 0, 0, 0, 0, 500, 500}};
const std::vector<Leg> helicopterFlares{
    {5, 100, 100, 0, 0, 300, 300}, {17, 100, 0, 0, 0, 300, 200}, {10, 0, 0, 0, 0, 200, 200}};

INSTANTIATE_TEST_SUITE_P(
    Flights, PilotChecksTest,
    testing::Values(
        // Landing roll: dead stop within a second, and the hardest braking an airliner does.
        Case{"stops dead from 145 kt", large, stopsDead, Unaccepted::StopFromSpeed, 1},
        Case{"stops dead from 145 kt, braking", large, stopsDead, Unaccepted::Braking, 1},
        Case{"brakes at 8 kt/s", large, brakesAt8, Unaccepted::StopFromSpeed, 0},
        Case{"brakes at 8 kt/s, braking", large, brakesAt8, Unaccepted::Braking, 0},
        // Take-off run: 4 kt/s is an airliner's, 0 to 181 kt in a second none.
        Case{"accelerates at 4 kt/s", large, {{3, 0, 0}, {36, 0, 145}}, Unaccepted::SpeedingUp, 0},
        Case{"0 to 181 kt in a second", large, {{3, 0, 0}, {1, 0, 181}, {3, 181, 181}}, Unaccepted::SpeedingUp, 1},
        // A helicopter speeds up and stops as its rotor's tilt allows, on the ground and in
        // the air alike; a stop from speed in the air is a stop all the same.
        Case{"helicopter 0 to 60 kt in a second on the ground",
             helicopter,
             {{3, 0, 0}, {1, 0, 60}, {3, 60, 60}},
             Unaccepted::HelicopterSpeedingUp,
             1},
        Case{"helicopter 0 to 60 kt in a second at 300 ft",
             helicopter,
             {{3, 0, 0, 0, 0, 300, 300}, {1, 0, 60, 0, 0, 300, 300}, {3, 60, 60, 0, 0, 300, 300}},
             Unaccepted::HelicopterSpeedingUp,
             1},
        Case{"helicopter speeds up at 4 kt/s at 300 ft",
             helicopter,
             {{3, 0, 0, 0, 0, 300, 300}, {20, 0, 80, 0, 0, 300, 300}},
             Unaccepted::HelicopterSpeedingUp,
             0},
        Case{"helicopter stops dead from 149 kt at 500 ft", helicopter, helicopterStopsDead, Unaccepted::HelicopterStop,
             1},
        Case{"helicopter stops dead from 149 kt at 500 ft, braking", helicopter, helicopterStopsDead,
             Unaccepted::HelicopterBraking, 1},
        Case{"helicopter flares to a hover at 6 kt/s", helicopter, helicopterFlares, Unaccepted::HelicopterStop, 0},
        Case{"helicopter flares to a hover at 6 kt/s, braking", helicopter, helicopterFlares,
             Unaccepted::HelicopterBraking, 0},
        // The nose on the ground.
        Case{"taxis 90 deg off its nose", large, {{10, 15, 15, 0, 90}}, Unaccepted::NoseOffTrack, 1},
        Case{"taxis tail first at 40 kt", large, {{10, 40, 40, 0, 180}}, Unaccepted::NoseOffTrack, 1},
        Case{"pushed back tail first at 4 kt", large, {{20, 4, 4, 0, 180}}, Unaccepted::NoseOffTrack, 0},
        Case{"pushed back round the tug's turn at 4 kt", large, {{20, 4, 4, 4, 120}}, Unaccepted::NoseOffTrack, 0},
        Case{"slides sideways at 5 kt", large, {{10, 5, 5, 0, 70}}, Unaccepted::NoseOffTrack, 1},
        Case{"taxis round a corner at 15 kt", large, {{10, 15, 15, 9, 0}}, Unaccepted::NoseOffTrack, 0},
        Case{"creeps sideways at walking pace", large, {{10, 2, 2, 0, 90}}, Unaccepted::NoseOffTrack, 0},
        // Tail first: only a tug pushing from a stand moves an aircraft backward.
        Case{"pushed back from its stand at 4 kt, round the tug's turn",
             large,
             {{5, 0, 0}, {20, 4, 4, 0, 180}, {10, 4, 4, 4, 160}, {3, 0, 0}},
             Unaccepted::TailFirst,
             0}
            .startingAtStand(),
        Case{"rolls back tail first at 3 kt on a taxiway",
             large,
             {{5, 0, 0}, {10, 3, 3, 0, 180}},
             Unaccepted::TailFirst,
             1},
        Case{"taxis out from its stand, then rolls back at 2 kt",
             large,
             {{5, 0, 0}, {20, 10, 10}, {3, 10, 0}, {10, 2, 2, 0, 180}},
             Unaccepted::TailFirst,
             1}
            .startingAtStand(),
        // A helicopter in the air: backward or sideways fast, or slowly, or crabbing.
        Case{"helicopter backward at 60 kt",
             helicopter,
             {{10, 60, 60, 0, 180, 300, 300}},
             Unaccepted::HelicopterNoseOffTrack,
             1},
        Case{"helicopter sideways at 84 kt",
             helicopter,
             {{10, 84, 84, 0, 90, 300, 300}},
             Unaccepted::HelicopterNoseOffTrack,
             1},
        Case{"helicopter sideways at 20 kt",
             helicopter,
             {{10, 20, 20, 0, 90, 300, 300}},
             Unaccepted::HelicopterNoseOffTrack,
             0},
        Case{"helicopter crabbing 40 deg at 80 kt",
             helicopter,
             {{10, 80, 80, 0, 40, 300, 300}},
             Unaccepted::HelicopterNoseOffTrack,
             0},
        // The track at speed on the ground: a swerve off the runway, a fast exit, a corner.
        Case{"turns 11 deg/s at 144 kt on the ground",
             heavy,
             {{5, 144, 144}, {4, 144, 140, 11}},
             Unaccepted::TurnAtSpeed,
             1},
        Case{"S-turns at 4 deg/s at 110 kt on the ground",
             large,
             {{5, 110, 110}, {3, 110, 110, 4}, {3, 110, 110, -4}},
             Unaccepted::TurnAtSpeed,
             2},
        Case{"keeps its runway at 140 kt, its track swinging 1 deg/s",
             large,
             {{5, 140, 140}, {3, 140, 135, 1}, {3, 135, 130, -1}},
             Unaccepted::TurnAtSpeed,
             0},
        Case{"takes a fast exit at 50 kt", large, {{5, 50, 50}, {10, 50, 45, 2.7}}, Unaccepted::TurnAtSpeed, 0},
        Case{"taxis round a corner at 20 kt, 9 deg/s",
             large,
             {{5, 20, 20}, {10, 20, 20, 9}},
             Unaccepted::TurnAtSpeed,
             0},
        // The landing roll keeps the line it touched down on until it is slow.
        Case{"lands and drifts off its runway at 140 kt",
             heavy,
             {{5, 144, 144, 0, 0, 100, 0}, {2, 144, 140}, {15, 140, 120, 1.8}},
             Unaccepted::OffLandingLine,
             1},
        Case{"lands and rolls out along its runway",
             heavy,
             {{5, 144, 144, 0, 0, 100, 0}, {20, 144, 30}, {10, 30, 15, 9}},
             Unaccepted::OffLandingLine,
             0},
        // Below the ground.
        Case{"dips 30 ft into the ground",
             large,
             {{5, 150, 150, 0, 0, 0, -30}, {5, 150, 150, 0, 0, -30, 0}},
             Unaccepted::BelowGround,
             1},
        Case{"the ground data a second late on a slope", large, {{5, 20, 20, 0, 0, 0, -2}}, Unaccepted::BelowGround, 0},
        Case{"created 200 ft below the ground", large, {}, Unaccepted::BelowGround, 1, std::nullopt, -200.0},
        // Lift-offs, after a landing or from a standstill.
        Case{"lands and lifts off again at its landing speed",
             large,
             {{5, 140, 140, 0, 0, 100, 0}, {20, 140, 140}, {3, 140, 140, 0, 0, 0, 60}},
             Unaccepted::LiftOffWithoutRoll,
             1},
        Case{"circles on the ground at 156 kt and lifts off",
             large,
             {{5, 156, 156, 0, 0, 100, 0}, {20, 156, 156, 12}, {3, 156, 156, 0, 0, 0, 60}},
             Unaccepted::LiftOffWithoutRoll,
             1},
        Case{"touches and goes, rebuilding its speed",
             large,
             {{5, 140, 140, 0, 0, 100, 0}, {5, 140, 120}, {6, 120, 145}, {3, 145, 145, 0, 0, 0, 60}},
             Unaccepted::LiftOffWithoutRoll,
             0},
        Case{"lands, taxis round, lines up and takes off",
             large,
             {{5, 140, 140, 0, 0, 100, 0}, {15, 140, 15}, {10, 15, 15, 9}, {35, 10, 150}, {3, 150, 150, 0, 0, 0, 60}},
             Unaccepted::LiftOffWithoutRoll,
             0},
        Case{"stands on a taxiway and rises off it at 15 kt within 6 s",
             large,
             {{10, 0, 0}, {6, 0, 15}, {3, 15, 15, 0, 0, 0, 60}},
             Unaccepted::LiftOffWithoutRoll,
             1},
        Case{"takes off from a standstill at 4 kt/s",
             heavy,
             {{10, 0, 0}, {38, 0, 150}, {3, 150, 150, 0, 0, 0, 60}},
             Unaccepted::LiftOffWithoutRoll,
             0},
        Case{"a light aircraft touches and goes from 48 to 60 kt",
             light,
             {{5, 55, 55, 0, 0, 50, 0}, {4, 55, 48}, {5, 48, 60}, {3, 60, 60, 0, 0, 0, 60}},
             Unaccepted::LiftOffWithoutRoll,
             0},
        Case{"a helicopter lifts off again",
             helicopter,
             {{5, 40, 40, 0, 0, 100, 0}, {5, 40, 40}, {3, 40, 40, 0, 0, 0, 60}},
             Unaccepted::LiftOffWithoutRoll,
             0},
        // Removed on the ground: while it rolls, or once it has stopped.
        Case{"removed rolling out at 116 kt",
             heavy,
             {{5, 140, 140, 0, 0, 100, 0}, {5, 140, 116}},
             Unaccepted::RemovedWhileRolling,
             1}
            .removedAtTheEnd(),
        Case{"removed at 15 kt on a taxiway", large, {{10, 15, 15}}, Unaccepted::RemovedWhileRolling, 1}
            .removedAtTheEnd(),
        Case{"removed once it has rolled out to a stop",
             heavy,
             {{5, 140, 140, 0, 0, 100, 0}, {18, 140, 0}, {5, 0, 0}},
             Unaccepted::RemovedWhileRolling,
             0}
            .removedAtTheEnd(),
        Case{"removed in the air", large, {{10, 150, 150, 0, 0, 800, 800}}, Unaccepted::RemovedWhileRolling, 0}
            .removedAtTheEnd(),
        // Standing where no report places it: on its runway, or outside a stand.
        Case{"stands on the runway it landed on for 544 s",
             large,
             {{5, 140, 140, 0, 0, 100, 0}, {18, 140, 0}, {544, 0, 0}},
             Unaccepted::StandingOnRunway,
             1},
        Case{"stands on the runway it landed on for 45 s",
             large,
             {{5, 140, 140, 0, 0, 100, 0}, {18, 140, 0}, {45, 0, 0}, {10, 0, 15, 30}},
             Unaccepted::StandingOnRunway,
             0},
        Case{"stands on a taxiway for 19 minutes",
             SizeCategory::Buzjets,
             {{10, 15, 15}, {3, 15, 0}, {1140, 0, 0}},
             Unaccepted::StandingOutsideStand,
             1},
        Case{"waits on a taxiway for 5 minutes",
             large,
             {{10, 15, 15}, {3, 15, 0}, {300, 0, 0}, {10, 0, 15}},
             Unaccepted::StandingOutsideStand,
             0},
        Case{"stands at its stand for 19 minutes", large, {{1140, 0, 0}}, Unaccepted::StandingOutsideStand, 0}
            .startingAtStand(),
        // Against its reports: catching up at 1.4 times, or flying twice as fast.
        Case{"flies at 1.4 times its reported 217 kt",
             large,
             {{20, 300, 300, 0, 0, 3000, 3000}},
             Unaccepted::FasterThanReported,
             0}
            .reportedMovingAt(217.0),
        Case{"flies at twice its reported 217 kt",
             large,
             {{20, 440, 440, 0, 0, 3000, 3000}},
             Unaccepted::FasterThanReported,
             1}
            .reportedMovingAt(217.0),
        Case{"drives into its stand at 5 kt, reported standing", large, {{20, 5, 5}}, Unaccepted::FasterThanReported, 0}
            .reportedMovingAt(0.0),
        Case{"taxis at 15 kt, reported standing", large, {{20, 15, 15}}, Unaccepted::FasterThanReported, 1}
            .reportedMovingAt(0.0),
        // Reports whose speed is not the ground speed: their positions say how fast it went.
        Case{"taxis at 15 kt, reported at 0 kt while moving at 15",
             large,
             {{20, 15, 15}},
             Unaccepted::FasterThanReported,
             0,
             0.0},
        Case{"flies at 240 kt, reported at 124 while moving at 240",
             large,
             {{30, 240, 240, 0, 0, 3000, 3000}},
             Unaccepted::FasterThanReported,
             0,
             124.0},
        // A leg between two reports on the ground longer than a taxi between reports is.
        Case{"taxis two legs of 1.25 nm between reports 150 s apart",
             large,
             {{310, 30, 30}},
             Unaccepted::LongGroundLeg,
             2}
            .reportedAt(30.0, 150.0),
        Case{"taxis at 30 kt reported every 5 s", large, {{310, 30, 30}}, Unaccepted::LongGroundLeg, 0}.reportedAt(30.0,
                                                                                                                   5.0),
        Case{"flies a leg of 4 nm between reports 60 s apart",
             large,
             {{130, 240, 240, 0, 0, 3000, 3000}},
             Unaccepted::LongGroundLeg,
             0}
            .reportedAt(240.0, 60.0)),
    [](const testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// A stretch of offending samples is one offence however long it lasts, and two stretches are
// two; the worst of them is kept with the callsign, and each offender's count and worst.
TEST(PilotChecksCounting, CountsStretchesNotSamplesAndKeepsTheWorst) {
  Case c{"two dips",
         large,
         {{3, 20, 20, 0, 0, 0, -10}, {3, 20, 20, 0, 0, -10, 0}, {3, 20, 20, 0, 0, 0, -40}, {3, 20, 20, 0, 0, -40, 0}},
         Unaccepted::BelowGround,
         2};
  const PilotChecks checks = lf_fly(c);
  EXPECT_EQ(checks.count(Unaccepted::BelowGround), 2) << checks.summary();
  ASSERT_TRUE(checks.worst(Unaccepted::BelowGround).has_value());
  EXPECT_NEAR(checks.worst(Unaccepted::BelowGround)->worst, 40.0, 0.5);
  ASSERT_EQ(checks.first(Unaccepted::BelowGround).size(), 2u);
  EXPECT_NEAR(checks.first(Unaccepted::BelowGround)[0].worst, 10.0, 0.5);
  const auto& offenders = checks.offenders(Unaccepted::BelowGround);
  ASSERT_EQ(offenders.size(), 1u);
  EXPECT_EQ(offenders.at("TEST1").count, 2);
  EXPECT_NEAR(offenders.at("TEST1").worst, 40.0, 0.5);
}

// Shows an aircraft flying due north from the start: `shownKt(second)` its speed in each
// second; its reports, one every `everySeconds` while `sent(second)`, move north at
// `reportedKt(second)` from the start, and arrive 30 s before they fall due.
PilotChecks lf_flyNorth(
    double seconds, const std::function<double(double)>& shownKt, const std::function<double(double)>& reportedKt,
    double everySeconds, double heightFt, const std::function<bool(double)>& sent = [](double) { return true; }) {
  PilotChecks checks(Places{[](double, double) { return std::string("here"); }, {}});
  const ShownAircraft who{10'500'001, "TEST2", SizeCategory::Large, "test"};
  constexpr std::int32_t start = 1000;
  checks.created(start, 7, who, startLat, startLon, heightFt);
  double reportedNm = 0.0;
  double shownNm = 0.0;
  std::int32_t nextReport = start;
  for (std::int32_t tick = start; tick < start + static_cast<std::int32_t>(seconds * 100); ++tick) {
    // The reports 30 s ahead of the tick.
    for (; nextReport <= tick + 3000; nextReport += static_cast<std::int32_t>(everySeconds * 100)) {
      const double at = (nextReport - start) / 100.0;
      if (sent(at))
        checks.reported(who.hexid, nextReport, startLat + reportedNm / 60.0, startLon, reportedKt(at), at,
                        heightFt > 0);
      for (std::int32_t i = 0; i < static_cast<std::int32_t>(everySeconds * 100); ++i)
        reportedNm += reportedKt((nextReport - start + i) / 100.0) / 360000.0;
    }
    shownNm += shownKt((tick - start) / 100.0) / 360000.0;
    AcPositionData position;
    position.latitude = startLat + shownNm / 60.0;
    position.longitude = startLon;
    position.objectId = 7;
    checks.shown(tick, 7, who, position, heightFt);
  }
  return checks;
}

// Reports of 120 kt for 200 s, then of 300 kt. Shown late on the slow stretch, an aircraft is
// judged by that stretch, whatever the reports around the moment say.
TEST(PilotChecksLegs, JudgeALateAircraftByTheStretchOfReportsItIsOn) {
  const auto reported = [](double s) { return s < 200.0 ? 120.0 : 300.0; };
  // In step with its reports: nothing.
  EXPECT_EQ(lf_flyNorth(380, reported, reported, 2.0, 3000).count(Unaccepted::FasterThanReported), 0);
  // Creeping at 5 kt for 170 s, it is miles behind them, on the slow stretch, when the fast
  // reports have arrived: catching up there at 160 kt is within 1.4 times, at 250 kt it is
  // not, though the reports of the minute around it give 300 kt.
  const auto late = [](double fastKt) {
    return [fastKt](double s) { return s < 170.0 ? 5.0 : s < 190.0 ? fastKt : 0.0; };
  };
  EXPECT_EQ(lf_flyNorth(290, late(160.0), reported, 2.0, 3000).count(Unaccepted::FasterThanReported), 0);
  const PilotChecks racing = lf_flyNorth(290, late(250.0), reported, 2.0, 3000);
  EXPECT_EQ(racing.count(Unaccepted::FasterThanReported), 1) << racing.summary();
}

// An aircraft that taxied 10 s and stands on a taxiway for the rest of 800 s: its reports place
// it there while they come, and where they end saying it stands, it stands as the real one
// did; a feed's pause of up to six minutes is waited out, a longer one, or reports that went
// on without it, leave it forgotten there.
TEST(PilotChecksStanding, CountsOnlyTheTimeNoReportPlacesItWhereItStands) {
  const auto taxiThenStand = [](double s) { return s < 10.0 ? 15.0 : 0.0; };
  // Moving on at 15 kt from `s`.
  const auto movingFrom = [](double from) { return [from](double s) { return s < 10.0 || s >= from ? 15.0 : 0.0; }; };
  const auto sentUntilAndFrom = [](double until, double from) {
    return [until, from](double s) { return s < until || s >= from; };
  };
  struct Standing {
    const char* what;
    std::function<double(double)> shownKt;
    std::function<double(double)> reportedKt;
    std::function<bool(double)> sent;
    std::int64_t expected;
  };
  const std::vector<Standing> cases{
      {"reported standing throughout", taxiThenStand, taxiThenStand, sentUntilAndFrom(1e9, 1e9), 0},
      {"reports end standing at 200 s", taxiThenStand, taxiThenStand, sentUntilAndFrom(200, 1e9), 0},
      {"reports pause 8 min and resume where it stands", movingFrom(680), movingFrom(680), sentUntilAndFrom(200, 680),
       0},
      {"reports pause 5 min and resume 1.2 nm on", movingFrom(500), movingFrom(200), sentUntilAndFrom(200, 500), 0},
      {"reports pause 8 min and resume 1.5 nm on", movingFrom(680), movingFrom(330), sentUntilAndFrom(200, 680), 1},
      {"reports taxi on without it and end", taxiThenStand, [](double) { return 15.0; }, sentUntilAndFrom(100, 1e9), 1},
  };
  for (const Standing& c : cases) {
    const PilotChecks checks = lf_flyNorth(800, c.shownKt, c.reportedKt, 5.0, 0.0, c.sent);
    EXPECT_EQ(checks.count(Unaccepted::StandingOutsideStand), c.expected) << c.what << "\n" << checks.summary();
    EXPECT_EQ(checks.count(Unaccepted::StandingOnRunway), 0) << c.what;
  }
}

} // namespace
