// The pilot checks on flights drawn by hand: each rule catches the sight it is made for, and
// lets pass what a real aircraft does just inside its limit.
#include "pilot_checks.h"

#include <gtest/gtest.h>

#include <cmath>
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
  std::optional<double> reportedKt = std::nullopt; // reports every second giving this speed
  double createdFt = 0.0;                          // the wheels' height at the creation
  // Where the reports put it: moving north from the start at this pace, or, without one,
  // where it is shown.
  std::optional<double> reportsMoveAtKt = std::nullopt;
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
  };
  std::vector<Shown> shown;
  std::vector<Reported> reports;
  std::int32_t tick = 1000;
  double lat = startLat;
  double lon = startLon;
  double track = 0.0;
  for (const Leg& leg : c.legs) {
    const auto ticks = static_cast<std::int32_t>(leg.seconds * 100);
    for (std::int32_t i = 0; i < ticks; ++i, ++tick) {
      const double part = (i + 1.0) / ticks;
      const double speedKt = leg.fromKt + (leg.toKt - leg.fromKt) * part;
      track += leg.turnDegPerSecond / 100.0 * degToRad;
      lat += speedKt / 360000.0 / 60.0 * std::cos(track);
      lon += speedKt / 360000.0 / 60.0 * std::sin(track) / std::cos(lat * degToRad);
      if (tick % 100 == 0) {
        if (c.reportsMoveAtKt)
          reports.push_back({tick, startLat + *c.reportsMoveAtKt * (tick - 1000) / 360000.0 / 60.0, startLon});
        else
          reports.push_back({tick, lat, lon});
      }
      AcPositionData position;
      position.latitude = lat;
      position.longitude = lon;
      position.heading = std::fmod(track + leg.noseOffDeg * degToRad + 2 * twoPi, twoPi);
      position.objectId = 7;
      shown.push_back({tick, position, leg.fromFt + (leg.toFt - leg.fromFt) * part});
    }
  }
  PilotChecks checks([](double, double) { return std::string("here"); });
  const ShownAircraft who{10'500'000, "TEST1", c.category, "test"};
  checks.created(1000, 7, who, startLat, startLon, c.createdFt);
  std::size_t arrived = 0;
  for (const Shown& s : shown) {
    for (; c.reportedKt && arrived < reports.size() && reports[arrived].dueTick <= s.tick + 3000; ++arrived)
      checks.reported(who.hexid, reports[arrived].dueTick, reports[arrived].lat, reports[arrived].lon, *c.reportedKt,
                      reports[arrived].dueTick / 100.0);
    checks.shown(s.tick, 7, who, s.position, s.heightFt);
  }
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
  }
}

const SizeCategory large = SizeCategory::Large;
const SizeCategory helicopter = SizeCategory::Rotorcraft;

INSTANTIATE_TEST_SUITE_P(
    Flights, PilotChecksTest,
    testing::Values(
        // Landing roll: dead stop within a second, and the hardest braking an airliner does.
        Case{"stops dead from 145 kt", large, {{5, 145, 145}, {1, 145, 0}, {10, 0, 0}}, Unaccepted::StopFromSpeed, 1},
        Case{
            "stops dead from 145 kt, braking", large, {{5, 145, 145}, {1, 145, 0}, {10, 0, 0}}, Unaccepted::Braking, 1},
        Case{"brakes at 8 kt/s", large, {{5, 145, 145}, {18, 145, 1}, {10, 0, 0}}, Unaccepted::StopFromSpeed, 0},
        Case{"brakes at 8 kt/s, braking", large, {{5, 145, 145}, {18, 145, 1}, {10, 0, 0}}, Unaccepted::Braking, 0},
        // Take-off run: 4 kt/s is an airliner's, 0 to 181 kt in a second none.
        Case{"accelerates at 4 kt/s", large, {{3, 0, 0}, {36, 0, 145}}, Unaccepted::SpeedingUp, 0},
        Case{"0 to 181 kt in a second", large, {{3, 0, 0}, {1, 0, 181}, {3, 181, 181}}, Unaccepted::SpeedingUp, 1},
        // A helicopter may set down hard: no rule of speed on the ground for it.
        Case{"helicopter 0 to 60 kt in a second",
             helicopter,
             {{3, 0, 0}, {1, 0, 60}, {3, 60, 60}},
             Unaccepted::SpeedingUp,
             0},
        // The nose on the ground.
        Case{"taxis 90 deg off its nose", large, {{10, 15, 15, 0, 90}}, Unaccepted::NoseOffTrack, 1},
        Case{"taxis tail first at 40 kt", large, {{10, 40, 40, 0, 180}}, Unaccepted::NoseOffTrack, 1},
        Case{"pushed back tail first at 4 kt", large, {{20, 4, 4, 0, 180}}, Unaccepted::NoseOffTrack, 0},
        Case{"pushed back round the tug's turn at 4 kt", large, {{20, 4, 4, 4, 120}}, Unaccepted::NoseOffTrack, 0},
        Case{"slides sideways at 5 kt", large, {{10, 5, 5, 0, 70}}, Unaccepted::NoseOffTrack, 1},
        Case{"taxis round a corner at 15 kt", large, {{10, 15, 15, 9, 0}}, Unaccepted::NoseOffTrack, 0},
        Case{"creeps sideways at walking pace", large, {{10, 2, 2, 0, 90}}, Unaccepted::NoseOffTrack, 0},
        // A helicopter in the air: backward fast, or slowly.
        Case{"helicopter backward at 60 kt",
             helicopter,
             {{10, 60, 60, 0, 180, 300, 300}},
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
        // Below the ground.
        Case{"dips 30 ft into the ground",
             large,
             {{5, 150, 150, 0, 0, 0, -30}, {5, 150, 150, 0, 0, -30, 0}},
             Unaccepted::BelowGround,
             1},
        Case{"the ground data a second late on a slope", large, {{5, 20, 20, 0, 0, 0, -2}}, Unaccepted::BelowGround, 0},
        Case{"created 200 ft below the ground", large, {}, Unaccepted::BelowGround, 1, std::nullopt, -200.0},
        // Lift-offs after a landing.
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
        Case{"a helicopter lifts off again",
             helicopter,
             {{5, 40, 40, 0, 0, 100, 0}, {5, 40, 40}, {3, 40, 40, 0, 0, 0, 60}},
             Unaccepted::LiftOffWithoutRoll,
             0},
        // Against its reports: catching up at 1.4 times, or flying twice as fast.
        Case{"flies at 1.4 times its reported 217 kt",
             large,
             {{20, 300, 300, 0, 0, 3000, 3000}},
             Unaccepted::FasterThanReported,
             0,
             217.0,
             0.0,
             217.0},
        Case{"flies at twice its reported 217 kt",
             large,
             {{20, 440, 440, 0, 0, 3000, 3000}},
             Unaccepted::FasterThanReported,
             1,
             217.0,
             0.0,
             217.0},
        Case{"drives into its stand at 5 kt, reported standing",
             large,
             {{20, 5, 5}},
             Unaccepted::FasterThanReported,
             0,
             0.0,
             0.0,
             0.0},
        Case{"taxis at 15 kt, reported standing",
             large,
             {{20, 15, 15}},
             Unaccepted::FasterThanReported,
             1,
             0.0,
             0.0,
             0.0},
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
             124.0}),
    [](const testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// A stretch of offending samples is one offence however long it lasts, and two stretches are
// two; the worst of them is kept with the callsign.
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
}

} // namespace
