// Departures as a pilot watches them: an aeroplane leaves the ground only at the end of a
// take-off roll, straight along its nose, at the speed its size rotates at, whatever its
// reports say of the runway; where no such roll reaches its reports in the air it leaves, to
// come back where they are, instead of rising off a taxiway.
#include "airports/park_airport.h"
#include "feeds/qnh_reader.h"
#include "motion_harness.h"
#include "traffic/motion/air_motion.h"
#include "traffic/motion/ground_pace.h"
#include "traffic_fixture.h"

#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

// A field of the world, its reference point and elevation (feet).
struct Airfield {
  const char* code;
  double lat;
  double lon;
  double elevationFt;
};
constexpr Airfield losAngeles{"KLAX", laxLat, laxLon, 125.0};
constexpr Airfield denver{"KDEN", 39.8617, -104.6731, 5431.0};
constexpr Airfield smallField{"KCMA", 34.2137, -119.0943, 1000.0};
constexpr Airfield trenton{"KTTN", 40.2767, -74.8135, 213.0};

// What a pilot saw of one lift-off: the speed over the last second on the wheels, and how far
// the heading swung over the run from 10 kt slower to the lift-off.
struct LiftOff {
  std::int32_t tick = 0;
  double kt = 0.0;
  double runTurnDeg = 0.0;
  bool fromRoll = false; // it was 10 kt slower on the ground within the minute before
};

double lf_secondKt(const Sample& a, const Sample& b) {
  return gf_distanceNm({a.position.latitude, a.position.longitude}, {b.position.latitude, b.position.longitude}) *
         3600.0;
}

// Degrees the nose at the end of a second points off the way moved in it.
double lf_noseOffTrackDeg(const Sample& a, const Sample& b) {
  const double way =
      gf_initialBearing({a.position.latitude, a.position.longitude}, {b.position.latitude, b.position.longitude});
  return std::fabs(std::remainder(way - b.position.heading, twoPi)) * radToDeg;
}

// Every lift-off of an object's track: a second on the ground followed by one that ends in the
// air, judged second by second.
std::vector<LiftOff> lf_liftOffs(const std::vector<Sample>& samples) {
  std::vector<LiftOff> found;
  struct OnGround {
    double kt;
    double heading;
  };
  std::vector<OnGround> run;
  for (std::size_t i = 100; i < samples.size(); i += 100) {
    const Sample& a = samples[i - 100];
    const Sample& b = samples[i];
    if (b.tick - a.tick != 100) {
      run.clear();
      continue;
    }
    const double kt = lf_secondKt(a, b);
    if (a.onGround && b.onGround) {
      run.push_back({kt, b.position.heading});
      continue;
    }
    if (a.onGround && !b.onGround && !run.empty()) {
      LiftOff off{b.tick, run.back().kt, 0.0, false};
      for (auto s = run.rbegin(); s != run.rend() && s - run.rbegin() < 60; ++s) {
        off.runTurnDeg =
            std::max(off.runTurnDeg, std::fabs(std::remainder(s->heading - b.position.heading, twoPi)) * radToDeg);
        if (s->kt <= off.kt - 10.0) {
          off.fromRoll = true;
          break;
        }
      }
      found.push_back(off);
    }
    run.clear();
  }
  return found;
}

std::string lf_describe(const std::vector<LiftOff>& offs) {
  std::vector<std::string> lines;
  for (const LiftOff& o : offs)
    lines.push_back(fmt::format("at tick {} at {:.0f} kt, run turning {:.0f} deg{}", o.tick, o.kt, o.runTurnDeg,
                                o.fromRoll ? "" : ", no roll"));
  return fmt::format("{}", fmt::join(lines, "; "));
}

class TakeOffRoll : public TrafficTest {
protected:
  TakeOffRoll() {
    dbaseTables.aircraftTypes.insert("B789");
    dbaseTables.heavyTypes.insert("B789");
    anyLiveryAndTheUserAway();
    trafficQnh.store(1013);
  }
  ~TakeOffRoll() override {
    currentParkAirport = {};
    trafficQnh.store(1013);
  }

  // A harness over the field's flat ground, the field the park airport, whose ground reports
  // the program keeps.
  MotionHarness atField(const Airfield& field) {
    traffic.liveList.clear();
    clearSent();
    setTick(1000);
    currentParkAirport = {field.code, field.code, field.lat, field.lon, field.elevationFt};
    GroundModel ground;
    ground.elevationFt = field.elevationFt;
    return MotionHarness(fake, ground);
  }

  // A report of the departure at `seconds`, `northNm` and `eastNm` from the field's reference
  // point, `heightFt` above the field (on the ground at 0).
  static FixtureReport report(const Airfield& field, const char* type, double seconds, double northNm, double eastNm,
                              double heightFt, double kt, double track, double fpm = 0.0) {
    Report r;
    r.callsign = "DEP101";
    r.type = type;
    r.lat = field.lat + northNm / 60.0;
    r.lon = field.lon + eastNm / (60.0 * std::cos(field.lat * degToRad));
    r.altitude = heightFt > 0.0 ? field.elevationFt + heightFt : 0.0;
    r.groundSpeed = kt;
    r.track = track;
    r.verticalSpeed = fpm;
    r.time = 1'700'000'000 + seconds;
    return {seconds, r.data()};
  }

  // Climbing away from `fromNorth`, `fromEast` along `track` at `kt`, 1,500 ft/min from
  // `heightFt`, a report every 5 s for a minute from `seconds` on.
  static void climbOut(std::vector<FixtureReport>& reports, const Airfield& field, const char* type, double seconds,
                       double fromNorth, double fromEast, double heightFt, double kt, double track) {
    for (int i = 0; i <= 12; ++i) {
      const double nm = kt / 3600.0 * 5.0 * i;
      reports.push_back(report(field, type, seconds + 5.0 * i, fromNorth + nm * std::cos(track * degToRad),
                               fromEast + nm * std::sin(track * degToRad), heightFt + 125.0 * i, kt, track, 1500));
    }
  }

  static std::string violations(const MotionHarness& h) { return fmt::format("{}", fmt::join(h.violations, "\n")); }
};

TEST_F(TakeOffRoll, ADepartureStandingOnATaxiwayWhoseNextReportIsInTheAirLiftsOffOnlyFromARoll) {
  // It stands a minute, or taxis east for it, heading east; its next report is 475 ft up, 0.8
  // to 1.5 nm away, climbing away. Behind it, no roll it could line up for reaches it: it
  // leaves, and comes back in the air where its reports are; taxiing, it rolls out before it
  // goes. Ahead, or to the side where it lines up first, it rolls and lifts off at its size's
  // rotation speed, and climbs after its reports, late as it is.
  struct Case {
    const char* type;
    SizeCategory size;
    Airfield field;
    double bearingDeg; // of the report in the air from where it last was on the ground
    double nm;
    double kt; // climbing away
    bool rolls;
    double taxiKt = 0.0; // its reports on the ground before: standing, or taxiing east
  };
  const Case cases[] = {
      {"B738", SizeCategory::Large, losAngeles, 270.0, 1.3, 160.0, false},
      {"B789", SizeCategory::Heavy, denver, 320.0, 1.5, 170.0, false},
      {"C172", SizeCategory::Light, smallField, 200.0, 0.8, 70.0, false},
      {"B738", SizeCategory::Large, denver, 90.0, 1.3, 160.0, true},
      {"B789", SizeCategory::Heavy, losAngeles, 85.0, 1.5, 170.0, true},
      // Holding short at right angles to the runway: it lines up, then rolls.
      {"C172", SizeCategory::Light, smallField, 170.0, 0.8, 70.0, true},
      // Taxiing at its size's taxi speed, or slower, away from where its reports climb.
      {"B738", SizeCategory::Large, losAngeles, 250.0, 1.3, 160.0, false, 30.0},
      {"B789", SizeCategory::Heavy, denver, 300.0, 1.5, 170.0, false, 14.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}, taxiing at {:.0f} kt, the report in the air {:.1f} nm away on {:.0f} deg",
                             c.type, c.field.code, c.taxiKt, c.nm, c.bearingDeg));
    MotionHarness h = atField(c.field);
    std::vector<FixtureReport> reports;
    double east = 0.0;
    for (int s = 0; s <= 60; s += 5, east += c.taxiKt / 3600.0 * 5.0)
      reports.push_back(report(c.field, c.type, s, 0.0, east, 0.0, c.taxiKt, 90.0));
    east -= c.taxiKt / 3600.0 * 5.0;
    const double north = c.nm * std::cos(c.bearingDeg * degToRad);
    east += c.nm * std::sin(c.bearingDeg * degToRad);
    climbOut(reports, c.field, c.type, 66.0, north, east, 475.0, c.kt, c.bearingDeg);
    h.scheduleFixture(reports, 1000);
    const std::int32_t lastDue = 1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000;
    h.runUntil(lastDue);

    EXPECT_TRUE(h.broken.empty()) << violations(h);
    EXPECT_EQ(h.pilotChecks.count(Unaccepted::RemovedWhileRolling), 0) << h.pilotChecks.summary();
    std::vector<LiftOff> offs;
    for (const auto& [id, samples] : h.track) {
      const auto seen = lf_liftOffs(samples);
      offs.insert(offs.end(), seen.begin(), seen.end());
    }
    const double rotationKt = gf_sizeLimits(c.size).rotationKt;
    for (const LiftOff& o : offs) {
      EXPECT_GE(o.kt, rotationKt - 5.0) << lf_describe(offs);
      EXPECT_TRUE(o.fromRoll) << lf_describe(offs);
      EXPECT_LE(o.runTurnDeg, 15.0) << lf_describe(offs);
    }
    ASSERT_FALSE(h.track.empty());
    const Sample& last = std::prev(h.track.end())->second.back();
    EXPECT_FALSE(last.onGround) << "in the air at the end";
    // In the air it is where its reports put it, or, late, at the altitude they give there.
    EXPECT_TRUE(h.altitudeOffs.empty()) << h.altitudeOffs.size() << " stretches off its reports' altitude";
    if (c.rolls) {
      EXPECT_EQ(offs.size(), 1u) << lf_describe(offs);
      EXPECT_EQ(h.created, 1u) << "shown throughout";
    } else {
      EXPECT_TRUE(offs.empty()) << lf_describe(offs);
      EXPECT_EQ(h.created, 2u) << "it left and came back";
      const TrafficData& lastReport = reports.back().report;
      EXPECT_LT(gf_distanceNm({last.position.latitude, last.position.longitude},
                              {lastReport.point.latitude, lastReport.point.longitude}),
                0.5);
      EXPECT_NEAR(last.position.altitude, lastReport.point.altitude, 300.0);
    }
  }
}

TEST_F(TakeOffRoll, ReportsThatPauseOnTheRunwayAndResumeInTheAirLeaveTheRunwayAtTheEndOfARoll) {
  // Lined up, standing on the runway; its reports pause and resume 0.8 to 1.8 nm down the
  // runway's line, 300 to 500 ft up, where the aircraft came in as long as the real one took
  // to roll and climb there. It rolls at full power, lifts off at its size's rotation speed
  // before the place its first report in the air gives, and climbs after them.
  struct Case {
    const char* type;
    SizeCategory size;
    Airfield field;
    double pauseSeconds;
    double nm;
    double heightFt;
    double kt;
  };
  const Case cases[] = {
      {"B789", SizeCategory::Heavy, losAngeles, 60.0, 1.8, 500.0, 170.0},
      {"B738", SizeCategory::Large, denver, 50.0, 1.45, 500.0, 155.0},
      {"C172", SizeCategory::Light, smallField, 50.0, 0.8, 300.0, 70.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", c.type, c.field.code));
    MotionHarness h = atField(c.field);
    std::vector<FixtureReport> reports;
    for (int s = 0; s <= 60; s += 5) reports.push_back(report(c.field, c.type, s, 0.0, 0.0, 0.0, 0.0, 270.0));
    climbOut(reports, c.field, c.type, 60.0 + c.pauseSeconds, 0.0, -c.nm, c.heightFt, c.kt, 270.0);
    h.scheduleFixture(reports, 1000);
    const std::int32_t lastDue = 1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000;
    h.runUntil(lastDue);

    EXPECT_EQ(h.created, 1u) << "shown throughout";
    ASSERT_EQ(h.track.size(), 1u);
    const auto& samples = h.track.begin()->second;
    const auto offs = lf_liftOffs(samples);
    ASSERT_EQ(offs.size(), 1u) << lf_describe(offs);
    EXPECT_GE(offs.front().kt, gf_sizeLimits(c.size).rotationKt - 5.0) << lf_describe(offs);
    EXPECT_TRUE(offs.front().fromRoll) << lf_describe(offs);
    EXPECT_LE(offs.front().runTurnDeg, 15.0) << lf_describe(offs);
    // Where the reports first put it in the air, it is in the air.
    const auto inAir = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return !s.onGround; });
    ASSERT_NE(inAir, samples.end());
    EXPECT_LT(gf_distanceNm({c.field.lat, c.field.lon}, {inAir->position.latitude, inAir->position.longitude}), c.nm);
    EXPECT_TRUE(h.broken.empty()) << violations(h);
    EXPECT_TRUE(h.altitudeOffs.empty()) << h.altitudeOffs.size() << " stretches off its reports' altitude";
  }
}

TEST_F(TakeOffRoll, ADepartureFirstShownJustOffItsRunwayClimbsOnThroughItsReportsWobbleNearTheGround) {
  // Its reports on the ground never came (no park airport keeps them, or they were too few);
  // the first is of it just off the runway, and the feed's altitudes, without the local
  // pressure, wobble: the next lies lower, nearly on the runway, though it says it climbs, and
  // then it is well up. It climbs on from where it is first shown: it never settles back onto
  // the runway at its lift-off speed to roll and lift off again.
  struct Case {
    const char* type;
    Airfield field;
    bool parkAirport;
    double firstFt; // above the field
    double lowerFt;
    double kt;
  };
  const Case cases[] = {
      {"B738", losAngeles, false, 37.0, 12.0, 145.0},
      {"B789", denver, true, 45.0, 10.0, 160.0},
      {"C172", smallField, false, 30.0, 8.0, 65.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}{}", c.type, c.field.code, c.parkAirport ? "" : ", no park airport"));
    MotionHarness h = atField(c.field);
    if (!c.parkAirport) currentParkAirport = {};
    std::vector<FixtureReport> reports;
    const double legNm = c.kt / 3600.0 * 10.0;
    reports.push_back(report(c.field, c.type, 0.0, 0.0, 0.0, c.firstFt, c.kt, 270.0, 64.0));
    reports.push_back(report(c.field, c.type, 10.0, 0.0, -legNm, c.lowerFt, c.kt + 15.0, 270.0, 704.0));
    climbOut(reports, c.field, c.type, 20.0, 0.0, -2.0 * legNm - 0.05, 400.0, c.kt + 15.0, 270.0);
    h.scheduleFixture(reports, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000);

    EXPECT_EQ(h.created, 1u) << "shown throughout";
    ASSERT_EQ(h.track.size(), 1u);
    const auto& samples = h.track.begin()->second;
    const auto down = std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.onGround; });
    EXPECT_EQ(down, samples.end()) << "back on the runway at tick " << down->tick;
    EXPECT_EQ(h.pilotChecks.count(Unaccepted::LiftOffWithoutRoll), 0) << h.pilotChecks.summary();
    EXPECT_FALSE(samples.back().onGround) << "in the air at the end";
    EXPECT_TRUE(h.broken.empty()) << violations(h);
  }
}

TEST_F(TakeOffRoll, AClimbWhoseReportsStepDownIsShownWhereTheyAreNotHeldAtTheHeightItHadReached) {
  // A departure climbing away; from some height on the feed's altitudes come from another
  // source (the pressure altitude without the local pressure, or the other way round) and lie
  // a few hundred feet lower, while the reports go on saying it climbs. A step a wobble never
  // makes, or one higher up than the runway's wobble, says where the climb is: the aircraft
  // comes down to its reports and climbs on with them, rather than level off hundreds of feet
  // above them until they climb past it.
  struct Case {
    const char* type;
    Airfield field;
    bool parkAirport;
    double kt;
    double fpm;
    double stepAtFt; // above the field, of the report before the step
    double stepFt;
  };
  const Case cases[] = {
      {"B738", losAngeles, true, 170.0, 1500.0, 2000.0, 400.0},
      {"C172", smallField, false, 75.0, 700.0, 600.0, 300.0},
      {"B789", denver, true, 180.0, 2000.0, 3000.0, 600.0},
      {"B738", smallField, false, 160.0, 1000.0, 380.0, 300.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}{}, climbing {} ft/min, {} ft lower from {} ft on", c.type, c.field.code,
                             c.parkAirport ? "" : ", no park airport", c.fpm, c.stepFt, c.stepAtFt));
    MotionHarness h = atField(c.field);
    if (!c.parkAirport) currentParkAirport = {};
    std::vector<FixtureReport> reports;
    constexpr double stepSeconds = 5.0;
    const double stepAtSeconds = std::ceil(c.stepAtFt / c.fpm * 60.0 / stepSeconds) * stepSeconds;
    for (double t = 0.0; t <= stepAtSeconds + 90.0; t += stepSeconds) {
      const double nm = c.kt / 3600.0 * t;
      const double ft = 50.0 + c.fpm / 60.0 * t - (t > stepAtSeconds ? c.stepFt : 0.0);
      reports.push_back(report(c.field, c.type, t, 0.0, -nm, ft, c.kt, 270.0, c.fpm));
    }
    h.scheduleFixture(reports, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000);
    EXPECT_EQ(h.created, 1u) << "shown throughout";
    ASSERT_EQ(h.track.size(), 1u);
    const auto& samples = h.track.begin()->second;
    // Passing each report from the second after the step on: how far above it the aircraft was
    // shown. A leg it takes to come down to them.
    constexpr double heldFt = 100.0;
    for (const FixtureReport& r : reports) {
      if (r.offsetSeconds < stepAtSeconds + 2.0 * stepSeconds) continue;
      const GeoPosition at{r.report.point.latitude, r.report.point.longitude};
      const auto nearest = std::min_element(samples.begin(), samples.end(), [&](const Sample& x, const Sample& y) {
        return gf_distanceNm(at, {x.position.latitude, x.position.longitude}) <
               gf_distanceNm(at, {y.position.latitude, y.position.longitude});
      });
      ASSERT_NE(nearest, samples.end());
      EXPECT_LE(nearest->position.altitude - r.report.point.altitude, heldFt)
          << "held above its report " << r.offsetSeconds - stepAtSeconds << " s after the step";
    }
    EXPECT_TRUE(h.broken.empty()) << violations(h);
  }
}

} // namespace

TEST_F(TakeOffRoll, AFastTaxiRoundABendKeepsItsNoseOnItsTrack) {
  // Its reports taxi it at 45 kt, fast enough to count as the start of a take-off, round a
  // bend onto another line before it climbs away. Round the bend the nose turns with the way
  // it rolls: it does not keep the line it rolled on before and slide sideways.
  struct Case {
    const char* type;
    Airfield field;
    double bendDeg;
  };
  const Case cases[] = {{"B738", losAngeles, 40.0}, {"B789", denver, -60.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}, bending {:.0f} deg", c.type, c.field.code, c.bendDeg));
    MotionHarness h = atField(c.field);
    std::vector<FixtureReport> reports;
    const double kt = 45.0;
    const double legNm = kt / 3600.0 * 5.0;
    double north = 0.0;
    double east = 0.0;
    for (int i = 0; i <= 16; ++i) {
      const double track = i <= 2 ? 90.0 : 90.0 + c.bendDeg;
      reports.push_back(report(c.field, c.type, 5.0 * i, north, east, 0.0, kt, track));
      north += legNm * std::cos(track * degToRad);
      east += legNm * std::sin(track * degToRad);
    }
    h.scheduleFixture(reports, 1000);
    h.runUntil(1000 + 85 * 100);

    ASSERT_EQ(h.track.size(), 1u);
    const auto& samples = h.track.begin()->second;
    double worstDeg = 0.0;
    for (std::size_t i = 100; i < samples.size(); i += 100) {
      const Sample& a = samples[i - 100];
      const Sample& b = samples[i];
      if (!a.onGround || !b.onGround || lf_secondKt(a, b) < 20.0) continue;
      worstDeg = std::max(worstDeg, lf_noseOffTrackDeg(a, b));
    }
    EXPECT_LE(worstDeg, 10.0) << "the nose off the way it rolled";
  }
}

TEST_F(TakeOffRoll, AFastTaxiItsReportsNeverTakeOffStaysAtItsReportsPace) {
  // Its reports taxi it fast down a long straight, fast enough to count as the start of a
  // take-off, for well over a minute and well past where a roll would have lifted off, and
  // never in the air. No take-off roll runs away from them: it rolls at their pace, on the
  // ground, and is where they are.
  struct Case {
    const char* type;
    Airfield field;
    double kt;
  };
  const Case cases[] = {{"B738", losAngeles, 45.0}, {"B789", denver, 55.0}, {"C172", smallField, 45.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} at {:.0f} kt", c.type, c.field.code, c.kt));
    MotionHarness h = atField(c.field);
    std::vector<FixtureReport> reports;
    const double legNm = c.kt / 3600.0 * 5.0;
    for (int i = 0; i <= 18; ++i) reports.push_back(report(c.field, c.type, 5.0 * i, 0.0, legNm * i, 0.0, c.kt, 90.0));
    h.scheduleFixture(reports, 1000);
    // Its last report falls due 30 s after it arrives.
    h.runUntil(1000 + 90 * 100 + 3000);

    ASSERT_EQ(h.track.size(), 1u);
    const auto& samples = h.track.begin()->second;
    double fastestKt = 0.0;
    for (std::size_t i = 100; i < samples.size(); i += 100) {
      EXPECT_TRUE(samples[i].onGround) << "in the air at tick " << samples[i].tick;
      fastestKt = std::max(fastestKt, lf_secondKt(samples[i - 100], samples[i]));
    }
    EXPECT_LE(fastestKt, c.kt * 1.15) << "racing ahead of its reports";
    const Sample& last = samples.back();
    const TrafficData& lastReport = reports.back().report;
    EXPECT_LT(gf_distanceNm({last.position.latitude, last.position.longitude},
                            {lastReport.point.latitude, lastReport.point.longitude}) *
                  metresPerNm,
              150.0)
        << "where its last report is";
  }
}

TEST_F(TakeOffRoll, ATouchAndGoLiftsOffWithinTheRunwayAtItsRotationSpeedNoseOnItsTrack) {
  // Down the final at its approach speed, reports on the runway for a few seconds after the
  // touchdown, then away from further down, speeding up, low at first and turning off the
  // runway's line onto the circuit. Where the feed gives no climb rate, those low reports
  // look like ground reports. The roll after the touchdown runs straight down the runway and
  // lifts off within its length, at the size's rotation speed, the nose on its track.
  struct Case {
    const char* type;
    SizeCategory size;
    Airfield field;
    double approachKt;
    double groundSeconds;  // reported on the runway
    double climbFpm;       // reported climbing away; 0: the feed gives none
    double runwayNm;       // the length of the runway
    double climbFt = 40.0; // from one report to the next, 5 s apart
  };
  const Case cases[] = {
      {"C172", SizeCategory::Light, smallField, 57.0, 10.0, 0.0, 0.6},
      {"C172", SizeCategory::Light, losAngeles, 62.0, 15.0, 500.0, 0.6},
      {"B738", SizeCategory::Large, denver, 140.0, 10.0, 0.0, 1.6},
      {"B738", SizeCategory::Large, losAngeles, 135.0, 15.0, 0.0, 1.6, 20.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}, climbing at {:.0f} ft/min", c.type, c.field.code, c.climbFpm));
    MotionHarness h = atField(c.field);
    std::vector<FixtureReport> reports;
    // Westward along the runway's line through the reference point.
    double north = 0.0;
    double east = c.approachKt / 3600.0 * 60.0;
    double seconds = 0.0;
    for (int i = 0; i < 12; ++i, seconds += 5.0, east -= c.approachKt / 3600.0 * 5.0)
      reports.push_back(report(c.field, c.type, seconds, 0.0, east, 550.0 - 50.0 * i, c.approachKt, 270.0, -600.0));
    const double touchdownEast = east;
    double kt = c.approachKt - 2.0;
    for (double s = 0.0; s < c.groundSeconds; s += 5.0, seconds += 5.0, east -= kt / 3600.0 * 5.0)
      reports.push_back(report(c.field, c.type, seconds, 0.0, east, 0.0, kt, 270.0));
    // Speeding up at 0.7 kt a second, turning left after 30 s.
    double track = 270.0;
    for (int i = 1; i <= 16; ++i, seconds += 5.0) {
      kt += 3.5;
      if (i > 6) track = std::max(track - 15.0, 180.0);
      north += kt / 3600.0 * 5.0 * std::cos(track * degToRad);
      east += kt / 3600.0 * 5.0 * std::sin(track * degToRad);
      reports.push_back(report(c.field, c.type, seconds, north, east, c.climbFt * i, kt, track, c.climbFpm));
    }
    h.scheduleFixture(reports, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(seconds * 100) + 3000);

    EXPECT_EQ(h.created, 1u) << "shown throughout";
    ASSERT_EQ(h.track.size(), 1u);
    const auto& samples = h.track.begin()->second;
    const auto offs = lf_liftOffs(samples);
    if (offs.size() != 1u) {
      ADD_FAILURE() << "not one lift-off: " << lf_describe(offs);
      continue;
    }
    const double rotationKt = gf_sizeLimits(c.size).rotationKt;
    EXPECT_GE(offs.front().kt, rotationKt - 5.0) << lf_describe(offs);
    EXPECT_LE(offs.front().kt, rotationKt + 10.0) << lf_describe(offs);
    // Every second on the wheels: where, how fast, the nose against the track.
    double firstEastNm = 1e9;
    double lastEastNm = 1e9;
    double worstOffDeg = 0.0;
    for (std::size_t i = 100; i < samples.size(); i += 100) {
      const Sample& a = samples[i - 100];
      const Sample& b = samples[i];
      if (!a.onGround || !b.onGround) continue;
      const double eastNm = (b.position.longitude - c.field.lon) * 60.0 * std::cos(c.field.lat * degToRad);
      if (firstEastNm == 1e9) firstEastNm = eastNm;
      lastEastNm = eastNm;
      if (lf_secondKt(a, b) < 20.0) continue;
      worstOffDeg = std::max(worstOffDeg, lf_noseOffTrackDeg(a, b));
    }
    ASSERT_NE(firstEastNm, 1e9) << "never on the runway";
    EXPECT_NEAR(firstEastNm, touchdownEast, c.runwayNm / 2.0) << "touched down near the reports' touchdown";
    EXPECT_LE(firstEastNm - lastEastNm, c.runwayNm) << "rolled past the runway's end";
    EXPECT_LE(worstOffDeg, 10.0) << "the nose off its track on the wheels";
    EXPECT_TRUE(h.broken.empty()) << violations(h);
  }
}

// A touch-and-go as a pilot flies it: it touches down, slows on its roll, then opens up and
// lifts off at its size's rotation speed within the runway, nose on its track, never
// stopping. Touched down faster than it rotates, it brakes first: it never skims off the
// runway at the speed it came in at, however fast its approach was flown.
TEST_F(TakeOffRoll, ATouchAndGoSlowsOnItsRollBeforeItRotatesWhateverSpeedItTouchedDownAt) {
  struct Case {
    const char* type;
    SizeCategory size;
    Airfield field;
    double approachKt;            // reported down the final
    double groundKt;              // reported on the runway, for 10 s
    double climbTrackDeg = 270.0; // the reports' way off the runway, straight on or into the circuit
  };
  const Case cases[] = {
      // A circuit flown faster than the light size rotates at, and one at its reports.
      {"C172", SizeCategory::Light, trenton, 85.0, 78.0},
      {"C172", SizeCategory::Light, smallField, 60.0, 57.0},
      {"C172", SizeCategory::Light, trenton, 62.0, 60.0, 225.0},
      {"B738", SizeCategory::Large, trenton, 140.0, 138.0},
      {"B738", SizeCategory::Large, smallField, 165.0, 158.0},
      // Climbing out straight into a turn well off the runway, as a circuit's crosswind leg.
      {"C172", SizeCategory::Light, trenton, 85.0, 78.0, 200.0},
      {"B738", SizeCategory::Large, smallField, 140.0, 138.0, 340.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} ({:.0f} ft), down the final at {:.0f} kt, climbing out along {:.0f} deg", c.type,
                             c.field.code, c.field.elevationFt, c.approachKt, c.climbTrackDeg));
    MotionHarness h = atField(c.field);
    std::vector<FixtureReport> reports;
    // Westward along the runway's line through the reference point.
    double east = c.approachKt / 3600.0 * 60.0;
    double seconds = 0.0;
    for (int i = 0; i < 12; ++i, seconds += 5.0, east -= c.approachKt / 3600.0 * 5.0)
      reports.push_back(report(c.field, c.type, seconds, 0.0, east, 550.0 - 50.0 * i, c.approachKt, 270.0, -600.0));
    for (int i = 0; i < 2; ++i, seconds += 5.0, east -= c.groundKt / 3600.0 * 5.0)
      reports.push_back(report(c.field, c.type, seconds, 0.0, east, 0.0, c.groundKt, 270.0));
    // Away from the runway, climbing, a little faster each time.
    double kt = c.groundKt;
    double north = 0.0;
    for (int i = 1; i <= 12; ++i, seconds += 5.0) {
      kt += 2.0;
      north += kt / 3600.0 * 5.0 * std::cos(c.climbTrackDeg * degToRad);
      east += kt / 3600.0 * 5.0 * std::sin(c.climbTrackDeg * degToRad);
      reports.push_back(report(c.field, c.type, seconds, north, east, 60.0 * i, kt, c.climbTrackDeg, 700.0));
    }
    h.scheduleFixture(reports, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(seconds * 100) + 3000);

    EXPECT_EQ(h.created, 1u) << "shown throughout";
    ASSERT_EQ(h.track.size(), 1u);
    const auto& samples = h.track.begin()->second;
    const auto offs = lf_liftOffs(samples);
    if (offs.size() != 1u) {
      ADD_FAILURE() << "not one lift-off: " << lf_describe(offs);
      continue;
    }
    const double rotationKt = gf_sizeLimits(c.size).rotationKt;
    // It rotates at that speed and leaves the ground a second or so later, still speeding up.
    EXPECT_GE(offs.front().kt, rotationKt - 5.0) << lf_describe(offs);
    EXPECT_LE(offs.front().kt, rotationKt + 10.0) << lf_describe(offs);
    // Every second on the wheels from the touchdown to the lift-off.
    std::optional<GeoPosition> touchdown;
    GeoPosition liftOff{};
    double slowestKt = 1e9;
    double worstOffDeg = 0.0;
    double widestM = 0.0; // off the runway's line, along the field's latitude
    for (std::size_t i = 100; i < samples.size() && samples[i].tick <= offs.front().tick; i += 100) {
      const Sample& a = samples[i - 100];
      const Sample& b = samples[i];
      if (!b.onGround) continue;
      if (!touchdown) touchdown = GeoPosition{b.position.latitude, b.position.longitude};
      liftOff = {b.position.latitude, b.position.longitude};
      widestM = std::max(widestM, std::fabs(b.position.latitude - c.field.lat) * 60.0 * metresPerNm);
      if (!a.onGround) continue;
      const double secondKt = lf_secondKt(a, b);
      slowestKt = std::min(slowestKt, secondKt);
      if (secondKt < 20.0) continue;
      worstOffDeg = std::max(worstOffDeg, lf_noseOffTrackDeg(a, b));
    }
    ASSERT_TRUE(touchdown) << "never on the runway";
    EXPECT_LE(slowestKt, offs.front().kt - 10.0) << "no roll: " << lf_describe(offs);
    EXPECT_GT(slowestKt, 10.0) << "stopped on the runway";
    EXPECT_TRUE(offs.front().fromRoll) << lf_describe(offs);
    EXPECT_LE(worstOffDeg, 10.0) << "the nose off its track on the wheels";
    EXPECT_LE(widestM, 15.0) << "off the runway on the wheels";
    EXPECT_LE(offs.front().runTurnDeg, 10.0) << lf_describe(offs);
    EXPECT_LE(gf_distanceNm(*touchdown, liftOff) * metresPerNm, 1500.0) << "lifted off beyond the runway";
    EXPECT_TRUE(h.broken.empty()) << violations(h);
  }
}

// The way a roll asks for, as a move north and east whose direction is worked out only when
// the roll needs it: the roll keeps to it when it lies along the nose, in any quarter of the
// compass and across north, and not when it lies to one side, nor once it is a taxi at pace.
TEST_F(TakeOffRoll, ARollIsJudgedOnTheDirectionOfTheMoveItIsAsked) {
  const SizeLimits& limits = gf_sizeLimits(SizeCategory::Large);
  struct Case {
    double headingDeg;
    double moveDeg;
    double movedKt;
    bool roll;
  };
  const double slow = limits.taxiTopKt - 5.0;
  const double fast = limits.taxiTopKt + 20.0;
  const Case cases[] = {
      {0.0, 0.0, slow, true},     {60.0, 60.0, slow, true},   {60.0, 30.0, slow, false},  {30.0, 60.0, slow, false},
      {135.0, 140.0, slow, true}, {200.0, 195.0, slow, true}, {290.0, 300.0, fast, true}, {355.0, 5.0, slow, true},
      {5.0, 355.0, slow, true},   {0.0, 90.0, slow, false},   {0.0, 180.0, fast, false},  {90.0, 270.0, fast, false},
      {0.0, 25.0, fast, true},    {0.0, 25.0, slow, false},   {250.0, 225.0, fast, true}, {250.0, 225.0, slow, false},
  };
  for (const Case& c : cases) {
    LiveAircraft ac;
    ac.aircraft.aircraftInfo.category = SizeCategory::Large;
    ac.phase = FlightPhase::Taxi;
    ac.onGround = true;
    ac.takingOff = true;
    ac.movedKt = c.movedKt;
    ac.heading = c.headingDeg * degToRad;
    FeedPoint ahead;
    ahead.airborne = true;
    ac.feedPoints.push_back(ahead);
    // A move of a few metres, as one tick's is.
    const double nm = 0.0012;
    const LazyTrack move = LazyTrack::of(nm * std::cos(c.moveDeg * degToRad), nm * std::sin(c.moveDeg * degToRad));
    EXPECT_EQ(gf_onTakeOffRoll(ac, move), c.roll) << c.headingDeg << " deg nose, move to " << c.moveDeg;
    EXPECT_NEAR(std::remainder(move.radians() - c.moveDeg * degToRad, twoPi), 0.0, 1e-9);
    EXPECT_GE(move.radians(), 0.0);
    EXPECT_LT(move.radians(), twoPi);
  }
}

// A jet flying a low circuit (never above 2,050 ft over the field) and landing
// to a full stop, turning off 100 m aside.
TEST_F(TakeOffRoll, AFullStopAfterALowCircuitIsNoTouchAndGo) {
  for (const double circuitFt : {1500.0, 3000.0}) {
    SCOPED_TRACE(fmt::format("circuit at {} ft", circuitFt));
    MotionHarness h = atField(losAngeles);
    std::vector<FixtureReport> reports;
    const char* type = "B738";
    double t = 0.0;
    double east = -1.5;
    double north = 0.0;
    double kt = 0.0;
    double ft = 0.0;
    const auto add = [&](double track, double fpm) {
      reports.push_back(report(losAngeles, type, t, north, east, ft, kt, track, fpm));
    };
    for (; kt < 150.0; t += 5.0) {
      add(90.0, 0.0);
      kt += 20.0;
      east += kt / 3600.0 * 5.0;
    }
    const auto leg = [&](double track, double seconds, double toFt, double legKt) {
      for (double s = 0.0; s < seconds; s += 5.0, t += 5.0) {
        const double fpm = (toFt - ft) / (seconds - s) * 60.0;
        ft = std::max(ft + fpm / 12.0, 1.0);
        kt = legKt;
        add(track, fpm);
        north += kt / 3600.0 * 5.0 * std::cos(track * degToRad);
        east += kt / 3600.0 * 5.0 * std::sin(track * degToRad);
      }
    };
    ft = 1.0;
    leg(90.0, 60.0, circuitFt, 170.0);
    leg(0.0, 40.0, circuitFt, 180.0);
    const double downwindNorth = north;
    leg(270.0, (east + 6.0) / 180.0 * 3600.0, circuitFt, 180.0);
    leg(180.0, downwindNorth / 160.0 * 3600.0, 1500.0, 160.0);
    north = 0.0;
    // Final, 3 degrees to the touchdown at -1.5 nm.
    const double finalNm = -1.5 - east;
    leg(90.0, finalNm / 140.0 * 3600.0, 1.0, 140.0);
    ft = 0.0;
    const double touchdownTick = 1000 + t * 100;
    for (kt = 140.0; kt > 30.0; kt -= 15.0, t += 5.0) {
      add(90.0, 0.0);
      east += kt / 3600.0 * 5.0;
    }
    kt = 25.0;
    for (int i = 0; i < 8; ++i, t += 5.0) {
      add(i < 2 ? 45.0 : 90.0, 0.0);
      if (i < 2) north += 100.0 / 1852.0 / 2.0;
      east += kt / 3600.0 * 5.0;
    }
    kt = 0.0;
    for (int i = 0; i < 6; ++i, t += 5.0) add(90.0, 0.0);
    h.scheduleFixture(reports, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(t * 100) + 2000);
    ASSERT_FALSE(h.track.empty());
    std::string path;
    double widestM = 0.0;
    for (const auto& [id, samples] : h.track)
      for (std::size_t i = 100; i < samples.size(); i += 100) {
        const Sample& a = samples[i - 100];
        const Sample& s = samples[i];
        if (s.tick < touchdownTick - 3000 || !s.onGround) continue;
        const double kts = lf_secondKt(a, s);
        const double nM = (s.position.latitude - losAngeles.lat) * 60.0 * metresPerNm;
        if (kts > 35.0) widestM = std::max(widestM, std::fabs(nM));
        path += fmt::format("\n t{} {:.0f}kt hdg{:.0f} n{:.0f}m", s.tick, kts, s.position.heading * radToDeg, nM);
      }
    // Landed to a stop: no take-off is under way, and no touch-and-go opened it up on its roll.
    for (auto& ac : traffic.liveList) EXPECT_FALSE(ac.takingOff) << path;
    EXPECT_LE(widestM, 30.0) << path;
    EXPECT_TRUE(h.broken.empty()) << violations(h) << path;
    EXPECT_EQ(h.pilotChecks.count(Unaccepted::TurnAtSpeed), 0) << h.pilotChecks.summary() << path;
  }
}
