// On its wheels an aircraft goes no faster than its size taxis, whatever its reports say: a
// report farther than any taxi could have come is not raced to, the aircraft leaves and comes
// back where its reports place it; one a taxi can reach after a pause is taxied to at a taxi's
// pace.
#include "airports/park_airport.h"
#include "core/refdata/lookups.h"
#include "motion_harness.h"
#include "traffic/motion/ground_pace.h"
#include "traffic_fixture.h"

#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <functional>
#include <limits>
#include <map>
#include <optional>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

// Builds a flight on the ground from Los Angeles's reference point: a report every 2 s while
// it taxis, places in metres east and north of it.
class GroundFlight {
public:
  explicit GroundFlight(const char* type, std::uint32_t hexid = firstHexid) {
    report_.type = type;
    report_.hexid = hexid;
  }

  // The reports from now on name the flight so: a callsign or a destination the feed gives
  // only once the aircraft is under way.
  void callIt(const char* callsign, const char* destination) {
    report_.callsign = callsign;
    report_.destination = destination;
  }

  // Taxis `seconds` along `trackDeg` at `kt`, reported every 2 s (`kt` 0: it stands, and its
  // reports repeat its place).
  void taxi(double seconds, double kt, double trackDeg) {
    for (double s = 0.0; s < seconds; s += 2.0) {
      add(kt, trackDeg);
      const double metres = kt * 1852.0 / 3600.0 * 2.0;
      north_ += std::cos(trackDeg * degToRad) * metres;
      east_ += std::sin(trackDeg * degToRad) * metres;
      at_ += 2.0;
    }
  }
  // No report for `seconds`, while it goes `nm` along `trackDeg`.
  void unreported(double seconds, double nm, double trackDeg) {
    north_ += std::cos(trackDeg * degToRad) * nm * 1852.0;
    east_ += std::sin(trackDeg * degToRad) * nm * 1852.0;
    at_ += seconds;
  }
  // One report where it is now.
  void add(double kt, double trackDeg) {
    report_.lat = laxLat + north_ / 1852.0 / 60.0;
    report_.lon = laxLon + east_ / 1852.0 / (60.0 * std::cos(laxLat * degToRad));
    report_.altitude = 0.0;
    report_.groundSpeed = kt;
    report_.track = trackDeg;
    report_.time = 1'700'000'000 + at_;
    reports_.push_back({at_, report_.data()});
  }
  GeoPosition here() const {
    return {laxLat + north_ / 1852.0 / 60.0, laxLon + east_ / 1852.0 / (60.0 * std::cos(laxLat * degToRad))};
  }
  const std::vector<FixtureReport>& reports() const { return reports_; }

private:
  Report report_;
  std::vector<FixtureReport> reports_;
  double north_ = 0.0;
  double east_ = 0.0;
  double at_ = 0.0;
};

// What a flight on the ground was shown doing.
struct Shown {
  std::size_t created = 0;
  double fastestKt = 0.0; // over any whole second on the ground
  std::int32_t fastestAt = 0;
  std::optional<GeoPosition> lastCreatedAt;                        // where its last object first stood
  double closestToLastM = std::numeric_limits<double>::infinity(); // to the place asked about
  std::string checks;
};

class GroundReach : public TrafficTest {
protected:
  GroundReach() {
    for (const char* t : {"C172", "B738", "A320", "B77W"}) dbaseTables.aircraftTypes.insert(t);
    for (const char* t : {"B738", "A320"}) dbaseTables.largeTypes.insert(t);
    dbaseTables.heavyTypes.insert("B77W");
    anyLiveryAndTheUserAway();
  }
  ~GroundReach() override { currentParkAirport = {}; }

  // Flies the reports whole through the harness until `after` seconds past the last; no rule of
  // the harness is broken.
  Shown flyWhole(const std::vector<FixtureReport>& flight, double after, GroundModel ground = {},
                 std::optional<GeoPosition> place = {}) {
    MotionHarness h(fake, std::move(ground));
    setTick(1000);
    h.scheduleFixture(flight, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>((flight.back().offsetSeconds + after) * 100) + 3000);
    EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
    Shown shown;
    shown.created = h.created;
    shown.checks = h.pilotChecks.summary();
    for (const auto& [id, samples] : h.track) {
      if (!samples.empty())
        shown.lastCreatedAt = GeoPosition{samples.front().position.latitude, samples.front().position.longitude};
      for (const Sample& s : samples)
        if (place)
          shown.closestToLastM = std::min(shown.closestToLastM,
                                          gf_distanceNm(*place, {s.position.latitude, s.position.longitude}) * 1852.0);
      const FastestSecond fastest = gf_fastestSecond(samples, true);
      if (fastest.kt > shown.fastestKt) {
        shown.fastestKt = fastest.kt;
        shown.fastestAt = fastest.tick;
      }
    }
    removedWhileRolling = h.pilotChecks.count(Unaccepted::RemovedWhileRolling);
    longGroundLegs = h.pilotChecks.count(Unaccepted::LongGroundLeg);
    fasterThanReported = h.pilotChecks.count(Unaccepted::FasterThanReported);
    standingOutsideStand = h.pilotChecks.count(Unaccepted::StandingOutsideStand);
    tailFirst = h.pilotChecks.count(Unaccepted::TailFirst);
    return shown;
  }

  // Flies the flight with Los Angeles the park airport and without, on a field `elevationFt`
  // high; `check` judges each.
  void flyInBothSettings(const std::string& name, const std::vector<FixtureReport>& flight, double after,
                         const std::function<void(const Shown&)>& check, double elevationFt = 125.0,
                         std::optional<GeoPosition> place = {}) {
    for (const bool parkAirport : {true, false}) {
      SCOPED_TRACE(name + (parkAirport ? "" : ", no park airport"));
      restartAtLosAngeles(parkAirport);
      if (parkAirport) currentParkAirport.alt = elevationFt;
      GroundModel ground;
      ground.elevationFt = elevationFt;
      check(flyWhole(flight, after, ground, place));
    }
  }

  std::int64_t removedWhileRolling = 0;
  std::int64_t longGroundLegs = 0;
  std::int64_t fasterThanReported = 0;
  std::int64_t standingOutsideStand = 0;
  std::int64_t tailFirst = 0;
};

// How near any two of the objects shown came to each other at the same tick, metres.
double lf_closestApartM(const MotionHarness& h) {
  double closestM = std::numeric_limits<double>::infinity();
  for (auto a = h.track.begin(); a != h.track.end(); ++a)
    for (auto b = std::next(a); b != h.track.end(); ++b) {
      std::map<std::int32_t, GeoPosition> at;
      for (const Sample& s : a->second) at[s.tick] = {s.position.latitude, s.position.longitude};
      for (const Sample& s : b->second)
        if (const auto found = at.find(s.tick); found != at.end())
          closestM =
              std::min(closestM, gf_distanceNm(found->second, {s.position.latitude, s.position.longitude}) * 1852.0);
    }
  return closestM;
}

// The size's taxi top speed, by the reference data's category of the type.
double lf_taxiTopKt(const char* type) { return gf_sizeLimits(gf_aircraftCategory(type)).taxiTopKt; }

TEST_F(GroundReach, AReportFartherThanATaxiCouldComeIsNotTaxiedToTheAircraftLeavesAndComesBackThere) {
  // It taxis east, reported every 2 s; then one report lies farther off than its size could
  // taxi in the time since the last (a light aircraft's feed once gave one 3.8 nm away, and the
  // aircraft taxied there through streets at 35 kt); nothing comes for minutes, and then its
  // reports go on from that place. Rolling or standing when that report comes, it goes without
  // racing there, never at speed, and comes back where its reports resume.
  struct Case {
    const char* type;
    double kt; // its taxi before; 0: it stands
    double gapSeconds;
    double farNm;
    double quietSeconds;
  };
  const Case cases[] = {
      {"C172", 12.0, 2.0, 3.8, 350.0},
      {"A320", 18.0, 20.0, 1.5, 200.0},
      {"B77W", 0.0, 30.0, 1.2, 120.0},
  };
  for (const Case& c : cases) {
    GroundFlight flight(c.type);
    flight.taxi(60.0, c.kt, 90.0);
    flight.unreported(c.gapSeconds, c.farNm, 30.0);
    const GeoPosition far = flight.here();
    flight.add(10.0, 30.0);
    flight.unreported(c.quietSeconds, 0.0, 30.0);
    flight.taxi(40.0, 10.0, 30.0);
    flyInBothSettings(fmt::format("{} at {} kt, {} nm off {} s later, {} s quiet", c.type, c.kt, c.farNm, c.gapSeconds,
                                  c.quietSeconds),
                      flight.reports(), 60.0, [&](const Shown& shown) {
                        EXPECT_EQ(shown.created, 2u) << "left and came back";
                        ASSERT_TRUE(shown.lastCreatedAt);
                        EXPECT_LE(gf_distanceNm(*shown.lastCreatedAt, far), 0.1)
                            << "came back where its reports resumed";
                        EXPECT_LE(shown.fastestKt, lf_taxiTopKt(c.type) + 1.0) << "at tick " << shown.fastestAt;
                        EXPECT_EQ(removedWhileRolling, 0) << shown.checks;
                        EXPECT_EQ(longGroundLegs, 0) << shown.checks;
                      });
  }
}

TEST_F(GroundReach, ATaxiWhoseReportsPauseAndResumeFarOnGoesThereNoFasterThanItsSizeTaxis) {
  // Its ground reports pause for minutes and resume far on, where a taxi of its size could
  // have got meanwhile, the first of them at `resumedKt` (an airliner whose reports paused
  // 379 s and resumed 1.47 nm on at a take-off's speed was once taxied there at 147 kt). It
  // waits, then taxis there and on along its reports: never faster than its size taxis, nor
  // than the reports of the leg it is on allow.
  struct Case {
    const char* type;
    double kt;
    double pauseSeconds;
    double onNm;
    double resumedKt;
  };
  const Case cases[] = {
      {"B738", 15.0, 379.0, 1.47, 147.0},
      {"A320", 20.0, 300.0, 1.2, 40.0},
      {"B77W", 25.0, 250.0, 1.0, 60.0},
      {"C172", 10.0, 200.0, 0.8, 35.0},
  };
  for (const Case& c : cases) {
    GroundFlight flight(c.type);
    flight.taxi(60.0, c.kt, 90.0);
    flight.unreported(c.pauseSeconds, c.onNm, 0.0);
    flight.add(c.resumedKt, 0.0);
    flight.unreported(2.0, c.kt * 2.0 / 3600.0, 0.0);
    flight.taxi(120.0, c.kt, 0.0);
    flyInBothSettings(
        fmt::format("{} at {} kt, {} s pause, {} nm on at {} kt", c.type, c.kt, c.pauseSeconds, c.onNm, c.resumedKt),
        flight.reports(), 240.0, [&](const Shown& shown) {
          EXPECT_EQ(shown.created, 1u) << "taxied on";
          EXPECT_LE(shown.fastestKt, lf_taxiTopKt(c.type) + 1.0) << "at tick " << shown.fastestAt;
          EXPECT_EQ(fasterThanReported, 0) << shown.checks;
          EXPECT_EQ(removedWhileRolling, 0) << shown.checks;
        });
  }
}

TEST_F(GroundReach, ANewIdentityWhileItRollsWaitsUntilItStandsForTheAircraftToComeBackWithIt) {
  // Under way on its wheels, its reports bring a destination or a callsign they lacked (the
  // feed often names a departure's route only as it taxis out). Coming back with the livery
  // they call for takes the aircraft out of the simulator: it does so once it stands, where it
  // stands, never from a roll.
  struct Case {
    const char* type;
    double kt;
    const char* callsign;
    const char* destination;
    double elevationFt;
  };
  const Case cases[] = {
      {"A320", 16.0, "AAL123", "KMCO", 125.0},
      {"B77W", 22.0, "UAL90", "", 5400.0},
      {"C172", 9.0, "AAL123", "KSMO", 1000.0},
  };
  for (const Case& c : cases) {
    GroundFlight flight(c.type);
    flight.taxi(40.0, c.kt, 90.0);
    flight.callIt(c.callsign, c.destination);
    flight.taxi(60.0, c.kt, 90.0);
    const GeoPosition stop = flight.here();
    flight.taxi(60.0, 0.0, 90.0);
    flyInBothSettings(
        fmt::format("{} at {} kt becomes {} to '{}' on a field {} ft high", c.type, c.kt, c.callsign, c.destination,
                    c.elevationFt),
        flight.reports(), 30.0,
        [&](const Shown& shown) {
          EXPECT_EQ(removedWhileRolling, 0) << shown.checks;
          EXPECT_EQ(shown.created, 2u) << "came back with its new identity";
          ASSERT_TRUE(shown.lastCreatedAt);
          EXPECT_LE(gf_distanceNm(*shown.lastCreatedAt, stop) * 1852.0, 30.0) << "came back where it stood";
        },
        c.elevationFt);
  }
}

TEST_F(GroundReach, ATaxiWhoseReportsStandThenStepOnAndStopTaxisToTheirLastPlace) {
  // Its reports stand a minute, then one lies a little way on, standing, and then the feed
  // repeats one a few metres beyond that at a creep until it stops (an airliner in a queue
  // for the runway stood 95 m short of its last reports for ten minutes). It taxis on to
  // where they left it, nose first and gently, rather than stand where none placed it.
  struct Case {
    const char* type;
    double trackDeg;
    double onMetres;
    double creepKt;
  };
  const Case cases[] = {
      {"B77W", 0.0, 90.0, 10.0},
      {"A320", 135.0, 70.0, 8.0},
      {"C172", 250.0, 60.0, 6.0},
  };
  // Its reports place it within a wingspan or so; the feed scatters them about as much.
  constexpr double atItsPlaceM = 50.0;
  for (const Case& c : cases) {
    GroundFlight flight(c.type);
    flight.taxi(60.0, 0.0, c.trackDeg + 160.0);
    flight.unreported(10.0, 7.0 / 1852.0, c.trackDeg);
    flight.add(0.0, c.trackDeg + 160.0);
    flight.unreported(10.0, c.onMetres / 1852.0, c.trackDeg);
    flight.add(0.0, c.trackDeg + 240.0);
    flight.unreported(10.0, 10.0 / 1852.0, c.trackDeg);
    for (int repeat = 0; repeat < 8; ++repeat) {
      flight.add(c.creepKt, c.trackDeg);
      flight.unreported(10.0, 0.0, c.trackDeg);
    }
    const GeoPosition last = flight.here();
    flyInBothSettings(
        fmt::format("{} stepping {} m on along {} deg", c.type, c.onMetres, c.trackDeg), flight.reports(), 480.0,
        [&](const Shown& shown) {
          EXPECT_EQ(shown.created, 1u);
          EXPECT_LE(shown.closestToLastM, atItsPlaceM) << "taxied to its last reported place";
          EXPECT_LE(shown.fastestKt, lf_taxiTopKt(c.type) + 1.0) << "at tick " << shown.fastestAt;
          EXPECT_EQ(standingOutsideStand, 0) << shown.checks;
          EXPECT_EQ(tailFirst, 0) << shown.checks;
          EXPECT_EQ(removedWhileRolling, 0) << shown.checks;
        },
        125.0, last);
  }
}

TEST_F(GroundReach, AGhostsReportsAreNotTakenByAnotherAircraftRollingOrWaiting) {
  // A taxi rolls along its taxiway beside another on a parallel one; for a few seconds the
  // feed's reports of the first carry the callsign of the other with the ghost mark and lie
  // where the other is, a few metres off: the feed's double of the other aircraft. Then its own
  // go on. Rolling, or waiting for its own, it refuses the ghost's: it does not swerve over to
  // the other and back.
  struct Case {
    const char* type;
    double kt;
    double trackDeg;
    double apartM; // the taxiways, the other to the left
    double rolledSeconds;
    double ghostSeconds; // of reports that are the other's ghost
    double elevationFt;
  };
  const Case cases[] = {
      {"B738", 15.0, 90.0, 150.0, 40.0, 8.0, 125.0},
      {"B77W", 20.0, 200.0, 180.0, 60.0, 12.0, 2200.0},
      {"C172", 10.0, 320.0, 90.0, 30.0, 6.0, 1000.0},
      // Long enough for it to have rolled out and to wait for its own reports meanwhile.
      {"B738", 15.0, 45.0, 150.0, 40.0, 60.0, 430.0},
      {"C172", 10.0, 320.0, 90.0, 30.0, 45.0, 1000.0},
  };
  // Its own reports keep it on its taxiway; the turns of a swerve come this far off it.
  constexpr double swerveM = 20.0;
  for (const Case& c : cases) {
    GroundFlight twin(c.type);
    twin.callIt("DAL9", "");
    twin.taxi(200.0, c.kt, c.trackDeg);
    GroundFlight rolling(c.type, firstHexid + 1);
    rolling.callIt("SWA21", "");
    rolling.unreported(0.0, c.apartM / 1852.0, c.trackDeg + 90.0);
    rolling.taxi(c.rolledSeconds, c.kt, c.trackDeg);
    // Its own reports after the ghost's few, on along its taxiway.
    rolling.unreported(c.ghostSeconds, c.kt * c.ghostSeconds / 3600.0, c.trackDeg);
    rolling.taxi(120.0, c.kt, c.trackDeg);
    std::vector<FixtureReport> reports = twin.reports();
    for (const FixtureReport& r : rolling.reports()) reports.push_back(r);
    for (const FixtureReport& r : twin.reports()) {
      if (r.offsetSeconds < c.rolledSeconds || r.offsetSeconds >= c.rolledSeconds + c.ghostSeconds) continue;
      FixtureReport ghost = r;
      ghost.offsetSeconds += 0.5;
      ghost.report.timestamp += 0.5;
      ghost.report.hexId = firstHexid + 1;
      ghost.report.callsign = "DAL9_";
      const GeoPosition p = gf_destinationPoint({r.report.point.latitude, r.report.point.longitude},
                                                c.trackDeg * degToRad, 8.0 * 3.28084);
      ghost.report.point.latitude = p.latitude;
      ghost.report.point.longitude = p.longitude;
      reports.push_back(ghost);
    }
    std::stable_sort(reports.begin(), reports.end(),
                     [](const FixtureReport& x, const FixtureReport& y) { return x.offsetSeconds < y.offsetSeconds; });
    for (const bool parkAirport : {true, false}) {
      SCOPED_TRACE(fmt::format("{} at {} kt along {} deg, {} m apart, {} s rolled, {} s a ghost, field {} ft{}", c.type,
                               c.kt, c.trackDeg, c.apartM, c.rolledSeconds, c.ghostSeconds, c.elevationFt,
                               parkAirport ? "" : ", no park airport"));
      restartAtLosAngeles(parkAirport);
      if (parkAirport) currentParkAirport.alt = c.elevationFt;
      GroundModel ground;
      ground.elevationFt = c.elevationFt;
      MotionHarness h(fake, ground);
      setTick(1000);
      h.scheduleFixture(reports, 1000);
      h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000 + 3000);
      EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
      const double closestM = lf_closestApartM(h);
      EXPECT_GE(h.track.size(), 2u) << "both shown";
      EXPECT_GE(closestM, c.apartM - swerveM) << "the rolling aircraft left its taxiway for the other's";
      EXPECT_EQ(h.pilotChecks.count(Unaccepted::RemovedWhileRolling), 0) << h.pilotChecks.summary();
    }
  }
}

} // namespace
