// The harness's simulator over a terrain: the ground under each aircraft is the ground at its
// place, and its ground data reach live traffic as the simulator link passes them on.
#include "airports/park_airport.h"
#include "motion_harness.h"
#include "traffic_fixture.h"

using namespace traffic_testing;
using namespace motion_harness;

namespace {

class HarnessGround : public TrafficTest {
protected:
  HarnessGround() {
    currentParkAirport = {};
    setTick(1000);
  }
  // A field at Los Angeles at 125 ft and one 20 nm north of it at 2,000 ft.
  static GroundModel lf_twoFields() {
    GroundModel ground;
    ground.terrain = Terrain({{"LOW", {laxLat, laxLon}, 125.0}, {"HIGH", {latNorth(20), laxLon}, 2000.0}});
    return ground;
  }
  // Reports every 10 s flying north at 240 kt, at `altitude(second)`.
  static void lf_flyNorth(MotionHarness& h, std::int32_t seconds, const std::function<double(double)>& altitude) {
    for (std::int32_t s = 0; s <= seconds; s += 10) {
      Report r;
      r.lat = latNorth(240.0 * s / 3600.0);
      r.altitude = altitude(s);
      r.groundSpeed = 240;
      r.track = 0;
      r.time = 1'700'000'000 + s;
      h.schedule(r.data(), 1000 + s * 100);
    }
  }
};

// The link passes on no ground data of an aircraft more than 2500 ft above the ground: level
// at 5,000 ft from the low field toward the high one, its height above the ground stays what
// its creation gave, though the ground rises under it; once it has come down to 3,500 ft over
// the high field the ground data come, from the ground at its place.
TEST_F(HarnessGround, PassesGroundDataOnlyBelow2500FtAndFromTheGroundUnderTheAircraft) {
  MotionHarness h(fake, lf_twoFields());
  lf_flyNorth(h, 330, [](double s) { return s < 270 ? 5000.0 : 3500.0; });
  // Level at 17 nm north, the ground risen near the high field's: created 4,875 ft above the
  // ground at the low field, and so it stays.
  h.runUntil(1000 + 255 * 100 + 3000);
  ASSERT_NE(live(), nullptr);
  ASSERT_NE(h.objectOf(firstHexid), 0);
  EXPECT_NEAR(live()->agl, 5000.0 - 125.0, 1.0);
  EXPECT_GT(live()->altitude - h.ground.elevationAt(live()->lat, live()->lon), 2500.0);
  h.runUntil(1000 + 330 * 100 + 3000);
  ASSERT_NE(live(), nullptr);
  EXPECT_LT(live()->altitude - 2000.0, 2500.0);
  EXPECT_NEAR(live()->agl, live()->altitude - h.ground.elevationAt(live()->lat, live()->lon), 60.0);
}

// An aircraft created on the ground at the high field stands on the ground there, not on the
// low field's.
TEST_F(HarnessGround, AnAircraftOnTheGroundRidesOnTheGroundAtItsPlace) {
  MotionHarness h(fake, lf_twoFields());
  for (std::int32_t s = 0; s <= 60; s += 5) {
    Report r;
    r.lat = latNorth(20.0 + 15.0 * s / 3600.0);
    r.altitude = 0;
    r.groundSpeed = 15;
    r.track = 0;
    r.time = 1'700'000'000 + s;
    h.schedule(r.data(), 1000 + s * 100);
  }
  h.runUntil(1000 + 60 * 100 + 3000);
  const std::int32_t id = h.objectOf(firstHexid);
  ASSERT_NE(id, 0);
  ASSERT_FALSE(h.track[id].empty());
  for (const Sample& s : h.track[id]) {
    EXPECT_NEAR(s.position.altitude, 2000.0 + h.ground.cgHeightFt, 0.5) << s.tick;
    EXPECT_TRUE(s.onGround) << s.tick;
  }
  EXPECT_EQ(h.pilotChecks.count(Unaccepted::BelowGround), 0) << h.pilotChecks.summary();
}

} // namespace
