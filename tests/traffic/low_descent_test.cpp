// Near the ground an aeroplane sinks no faster than a pilot would there, whatever its reports
// do: reports that fall steeply low down (altitudes rounded, a feed that jumps, a descent to
// a field it cannot see) are followed at a steep approach's rate, never dived at.
#include "motion_harness.h"
#include "traffic_fixture.h"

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

TEST_F(LowDescent, ReportsFallingSteeplyNearTheGroundAreFollowedNoFasterThanAPilotSinksThere) {
  // Flying east at `kt`, 20 nm from Los Angeles and far from any field the program knows,
  // reported every 5 s: level 900 ft above the ground for a minute, then falling at `fpm` to
  // 150 ft above it, then level there for a minute.
  struct Case {
    const char* type;
    double groundFt;
    double kt;
    double fpm;
  };
  const Case cases[] = {
      {"PC12", 125.0, 150.0, 3000.0},
      {"PC12", 5000.0, 150.0, 4500.0},
      {"B738", 1000.0, 180.0, 4000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {:.0f} kt, reports falling at {:.0f} ft/min over ground at {:.0f} ft", c.type, c.kt,
                             c.fpm, c.groundFt));
    traffic.liveList.clear();
    clearSent();
    std::vector<FixtureReport> flight;
    double east = 20.0;
    double height = 900.0;
    for (int i = 0; i < 40; ++i) {
      const double t = 5.0 * i;
      if (i >= 12) height = std::max(150.0, height - c.fpm / 12.0);
      Report r;
      r.callsign = "N900LD";
      r.type = c.type;
      r.lat = laxLat;
      r.lon = lonEast(east);
      r.altitude = c.groundFt + height;
      r.groundSpeed = c.kt;
      r.track = 90.0;
      r.verticalSpeed = i >= 12 && height > 150.0 ? -c.fpm : 0.0;
      r.time = 1'700'000'000 + t;
      flight.push_back({t, r.data()});
      east += c.kt / 3600.0 * 5.0;
    }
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
}

} // namespace
