// An aircraft behind its reports makes up time, but is never shown faster than 1.4 times
// the speed its reports give, whichever way it came to be behind; below 10,000 ft no more than
// a few knots faster, and never faster than its size flies.
#include "airports/park_airport.h"
#include "motion_harness.h"
#include "recorded_traffic_fixture.h"
#include "traffic/motion/ground_pace.h"
#include "traffic_fixture.h"

#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

// The report `r` with its place `north` and `east` nm from Los Angeles, on `track` degrees at
// `kt`, `second` s into its flight.
FixtureReport lf_reportAt(Report r, double north, double east, double kt, double track, double second) {
  r.lat = latNorth(north);
  r.lon = lonEast(east);
  r.groundSpeed = kt;
  r.track = track;
  r.time = 1'700'000'000 + second;
  return {second, r.data()};
}

// How a flight was shown: its fastest over any whole second, the tick that second ended at,
// and what the pilot checks made of its speed against its reports.
struct Shown {
  double fastestKt = 0.0;
  std::int32_t fastestAt = 0;
  std::int64_t fasterThanReported = 0;
  std::string checks;
};

class CatchUp : public TrafficTest {
protected:
  CatchUp() {
    dbaseTables.aircraftTypes.insert("PC12");
    anyLiveryAndTheUserAway();
  }
  ~CatchUp() override { currentParkAirport = {}; }

  // Flies the reports whole through the harness until 30 s after the last; the aircraft is
  // shown throughout and breaks no rule of the harness.
  Shown flyWhole(const std::vector<FixtureReport>& flight) {
    MotionHarness h(fake);
    setTick(1000);
    h.scheduleFixture(flight, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(flight.back().offsetSeconds * 100) + 3000);
    EXPECT_EQ(h.created, 1u) << "shown throughout";
    EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
    Shown shown{0.0, 0, h.pilotChecks.count(Unaccepted::FasterThanReported), h.pilotChecks.summary()};
    EXPECT_EQ(h.track.size(), 1u);
    if (h.track.size() != 1u) return shown;
    const FastestSecond fastest = gf_fastestSecond(h.track.begin()->second);
    shown.fastestKt = fastest.kt;
    shown.fastestAt = fastest.tick;
    return shown;
  }
};

TEST_F(CatchUp, ALightAircraftWhoseReportsResumeFarAheadIsNeverShownFasterThanItsReportsAllow) {
  // A PC-12 flies east at 217 kt, 15 nm east of Los Angeles, reported every 5 s; its reports
  // stop, and resume far ahead where it has gone on at `resumedKt`, having turned `turnDeg`
  // at 3 degrees a second. Its prediction slowed it meanwhile: it is far behind them.
  struct Case {
    double gapSeconds;
    double turnDeg;
    double resumedKt;
    double slowingKtPerReport; // after the reports resume: an approach slowing down
  };
  std::vector<Case> cases;
  for (const double gap : {40.0, 70.0})
    for (const double turn : {0.0, 30.0})
      for (const double kt : {217.0, 150.0})
        for (const double slowing : {0.0, 8.0}) cases.push_back({gap, turn, kt, slowing});
  for (const bool parkAirport : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("{} s without reports, turning {} deg, on at {} kt slowing {} kt a report{}",
                               c.gapSeconds, c.turnDeg, c.resumedKt, c.slowingKtPerReport,
                               parkAirport ? "" : ", no park airport"));
      restartAtLosAngeles(parkAirport);
      std::vector<FixtureReport> flight;
      double north = 0.0;
      double east = 15.0;
      double track = 90.0;
      double speed = 217.0;
      double t = 0.0;
      Report pc12;
      pc12.callsign = "N217PC";
      pc12.type = "PC12";
      pc12.altitude = 5000;
      const auto report = [&] { flight.push_back(lf_reportAt(pc12, north, east, speed, track, t)); };
      const auto fly = [&](double seconds, bool unreported) {
        for (double s = 0.0; s < seconds; s += 1.0) {
          if (track < 90.0 + c.turnDeg) track += 3.0;
          if (unreported) speed += (c.resumedKt - speed) / 10.0;
          north += speed / 3600.0 * std::cos(track * degToRad);
          east += speed / 3600.0 * std::sin(track * degToRad);
        }
        t += seconds;
      };
      for (int i = 0; i < 12; ++i) {
        report();
        north += 5 * speed / 3600.0 * std::cos(track * degToRad);
        east += 5 * speed / 3600.0 * std::sin(track * degToRad);
        t += 5.0;
      }
      fly(c.gapSeconds, true);
      speed = c.resumedKt;
      for (int i = 0; i < 12; ++i) {
        report();
        fly(5.0, false);
        speed -= c.slowingKtPerReport;
      }
      const Shown shown = flyWhole(flight);
      EXPECT_EQ(shown.fasterThanReported, 0) << shown.checks;
      // Over each second, never faster than 1.4 times the fastest it was reported at.
      EXPECT_LE(shown.fastestKt / 217.0, 1.4 + 0.01) << "at tick " << shown.fastestAt;
    }
  }
}

TEST_F(CatchUp, BehindItsReportsAnAircraftKeepsCloseToTheirSpeedLowDownAndUnderItsSizesTopSpeed) {
  // Reported every 5 s flying east, then not for 60 s while it turns onto north, then on
  // again: its prediction, straight on and slowing as it goes, leaves it far behind. It makes up time, but
  // below 10,000 ft no more than a few knots faster than its reports say (a 737 at 280 kt was
  // once shown at 304 to 382 kt at 5,000 ft), and never faster than its size flies: a
  // helicopter (an R66 reported at 140 kt was shown at 170).
  struct Case {
    const char* type;
    double altitude;
    double kt;
    double fastestKt; // shown over any second in the air
  };
  const Case cases[] = {
      {"B738", 4000, 280, 280 + 30},
      {"B744", 8000, 250, 250 + 30},
      {"C172", 2500, 110, 110 + 30},
      {"R44", 1500, 140, gf_sizeLimits(SizeCategory::Rotorcraft).topKt},
  };
  for (const bool parkAirport : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(
          fmt::format("{} at {} ft, {} kt{}", c.type, c.altitude, c.kt, parkAirport ? "" : ", no park airport"));
      restartAtLosAngeles(parkAirport);
      std::vector<FixtureReport> flight;
      double north = 0.0;
      double east = 15.0;
      double track = 90.0;
      for (int s = 0; s <= 230; ++s) {
        if (s % 5 == 0 && (s <= 55 || s >= 115)) {
          Report r;
          r.callsign = "N140CU";
          r.type = c.type;
          r.altitude = c.altitude;
          flight.push_back(lf_reportAt(r, north, east, c.kt, track, s));
        }
        // Unreported, it turns left onto north at 3 degrees a second.
        if (s > 55 && s < 115 && track > 0.0) track -= 3.0;
        north += c.kt / 3600.0 * std::cos(track * degToRad);
        east += c.kt / 3600.0 * std::sin(track * degToRad);
      }
      const Shown shown = flyWhole(flight);
      // It did fall behind and make up time: faster than its reports at some second.
      EXPECT_GT(shown.fastestKt, c.kt + 5.0) << "never behind";
      EXPECT_LE(shown.fastestKt, c.fastestKt + 1.0) << "at tick " << shown.fastestAt;
    }
  }
}

// A DA40 of the 2021 recording descends toward El Monte, slowing from 75 to 43 kt over its
// last reports in the air, 20 s apart. Among the whole recording's traffic, without a park
// airport, it is created late and runs behind its reports, making up time. Where it passes
// its slower reports it is no faster than 1.4 times their speed, nor is any other aircraft.
class CatchUpAmongTraffic : public RecordedTrafficTest {};

TEST_F(CatchUpAmongTraffic, ALightAircraftSlowingToLandIsNeverShownFasterThanItsReportsAllow) {
  // Read as a program without a park airport reads it: reports on the ground are dropped.
  ReaderSetting setting;
  setting.reference = {laxLat, laxLon};
  const Recording recording =
      gf_readRecording(std::string(HVM_DATA_DIR) + "/realtraffic/KLAX_20210125_Test.csv", setting);
  ASSERT_FALSE(recording.reports.empty());
  for (const double groundFt : {125.0, 296.0}) {
    SCOPED_TRACE(fmt::format("the ground at {} ft", groundFt));
    traffic.liveList.clear();
    clearSent();
    GroundModel ground;
    ground.elevationFt = groundFt;
    MotionHarness h(fake, ground);
    h.keepTrack = false;
    setTick(1000);
    fly(h, recording);
    EXPECT_EQ(h.pilotChecks.count(Unaccepted::FasterThanReported), 0) << h.pilotChecks.summary();
    traffic.liveList.clear();
  }
}

} // namespace
