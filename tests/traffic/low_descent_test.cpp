// Near the ground an aeroplane sinks no faster than a pilot would there, whatever its reports
// do: reports that fall steeply low down (altitudes rounded, a feed that jumps, a descent to
// a field it cannot see) are followed at a steep approach's rate, never dived at. Higher up,
// it comes down as its reports do, whatever the program guessed of the ground below it.
#include "motion_harness.h"
#include "traffic_fixture.h"

#include "airports/airport_list.h"
#include "airports/park_airport.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

class LowDescent : public TrafficTest {
protected:
  LowDescent() {
    dbaseTables.aircraftTypes.insert("PC12");
    dbaseTables.aircraftTypes.insert("B738");
    dbaseTables.largeTypes.insert("B738");
    anyLiveryAndTheUserAway();
  }
};

// A report of N900LD flying east along Los Angeles' latitude, `t` seconds into the flight.
FixtureReport lf_eastbound(const char* type, double t, double eastNm, double altitude, double kt, double fpm) {
  Report r;
  r.callsign = "N900LD";
  r.type = type;
  r.lat = laxLat;
  r.lon = lonEast(eastNm);
  r.altitude = altitude;
  r.groundSpeed = kt;
  r.track = 90.0;
  r.verticalSpeed = fpm;
  r.time = 1'700'000'000 + t;
  return {t, r.data()};
}

TEST_F(LowDescent, ReportsFallingSteeplyNearTheGroundAreFollowedNoFasterThanAPilotSinksThere) {
  // Flying east at `kt`, 20 nm from Los Angeles, reported every `everySeconds`: level 900 ft
  // above the ground for a minute, then falling at `fpm` to 150 ft above it, then level there
  // for a minute. Reports far apart begin a leg well above the height a pilot eases his
  // descent at and end it far below; one on an approach to the park airport ahead follows
  // its reports down.
  struct Case {
    const char* type;
    double groundFt;
    double kt;
    double fpm;
    int everySeconds;
    bool parkAhead;
  };
  const Case cases[] = {
      {"PC12", 125.0, 150.0, 3000.0, 5, false},   {"PC12", 5000.0, 150.0, 4500.0, 5, false},
      {"B738", 1000.0, 180.0, 4000.0, 5, false},  {"B738", 40.0, 180.0, 2700.0, 10, false},
      {"PC12", 2200.0, 140.0, 2900.0, 15, false}, {"B738", 20.0, 170.0, 3200.0, 10, true},
      {"PC12", 600.0, 120.0, 2500.0, 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {:.0f} kt, reports falling at {:.0f} ft/min every {} s over ground at {:.0f} ft{}",
                             c.type, c.kt, c.fpm, c.everySeconds, c.groundFt,
                             c.parkAhead ? ", park airport ahead" : ""));
    traffic.liveList.clear();
    clearSent();
    std::vector<FixtureReport> flight;
    double east = 20.0;
    double height = 900.0;
    const int count = 200 / c.everySeconds;
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(c.everySeconds) * i;
      if (t >= 60.0) height = std::max(150.0, height - c.fpm * c.everySeconds / 60.0);
      flight.push_back(
          lf_eastbound(c.type, t, east, c.groundFt + height, c.kt, t >= 60.0 && height > 150.0 ? -c.fpm : 0.0));
      east += c.kt / 3600.0 * c.everySeconds;
    }
    currentParkAirport = c.parkAhead ? AirportData{"KTST", "", laxLat, lonEast(east + 3.0), c.groundFt} : AirportData{};
    GroundModel ground;
    ground.elevationFt = c.groundFt;
    MotionHarness h(fake, ground);
    h.keepTrack = false;
    setTick(1000);
    h.scheduleFixture(flight, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(flight.back().offsetSeconds * 100) + 1000);
    EXPECT_EQ(h.created, 1u) << "shown throughout";
    EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
  }
  currentParkAirport = {};
}

TEST_F(LowDescent, AnAircraftCreatedOnAFieldElevationTheFileHasWrongComesDownAsItsReportsDo) {
  // Created level `reportedFt` up, thousands of feet above the ground, near a field the
  // airports file puts a little above that (as some of its fields are, thousands of feet off):
  // kept above that field until the simulator says where its ground is, it must not stay
  // there. It flies east at `kt` reported every 10 s, level for a minute, then descends at
  // 1,500 ft/min to 1,500 ft above the ground and flies level there for two minutes.
  struct Case {
    const char* type;
    double groundFt;
    double reportedFt;
    double fileFieldFt;
    double kt;
  };
  const Case cases[] = {
      {"B738", 380.0, 3025.0, 3039.0, 250.0},
      {"PC12", 1200.0, 5000.0, 5300.0, 180.0},
      {"B738", 20.0, 5675.0, 5694.0, 290.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {:.0f} ft over ground at {:.0f} ft, the file's field at {:.0f} ft", c.type,
                             c.reportedFt, c.groundFt, c.fileFieldFt));
    traffic.liveList.clear();
    clearSent();
    gf_forgetAirports();
    airportList.push_back({"KTST", "", laxLat, lonEast(22.0), c.fileFieldFt});
    std::vector<FixtureReport> flight;
    double east = 20.0;
    double altitude = c.reportedFt;
    const double lowFt = c.groundFt + 1500.0;
    for (int i = 0; i < 40; ++i) {
      const double t = 10.0 * i;
      const bool descending = t >= 60.0 && altitude > lowFt;
      if (descending) altitude = std::max(lowFt, altitude - 250.0);
      flight.push_back(lf_eastbound(c.type, t, east, altitude, c.kt, descending ? -1500.0 : 0.0));
      east += c.kt / 3600.0 * 10.0;
    }
    GroundModel ground;
    ground.elevationFt = c.groundFt;
    MotionHarness h(fake, ground);
    h.keepTrack = false;
    setTick(1000);
    h.scheduleFixture(flight, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(flight.back().offsetSeconds * 100) + 500);
    EXPECT_EQ(h.created, 1u) << "shown throughout";
    std::vector<std::string> off;
    for (const AltitudeOff& a : h.altitudeOffs)
      off.push_back(fmt::format("{:+.0f} ft at {:.0f} ft for {} s", a.largestFt, a.shownFt, a.ticks / 100));
    EXPECT_TRUE(off.empty()) << fmt::format("{}", fmt::join(off, "; "));
    ASSERT_EQ(traffic.liveList.size(), 1u);
    EXPECT_NEAR(traffic.liveList.front().altitude, lowFt, 100.0) << "level at its reports' height at the end";
    EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
  }
  gf_forgetAirports();
}

} // namespace
