// The demo's run through the harness: the 2020 recording of Los Angeles from its 600th second
// for 660 s, the pilot parked at gate B3, Los Angeles the park airport on its real stands.
#include "recorded_traffic_fixture.h"

#include <gmock/gmock.h>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

class DemoWindow : public RecordedTrafficTest {
protected:
  DemoWindow() { parkAtLosAngeles(125.0); }
};

// The traffic range is the 10 nm of a pilot on the ground. One aircraft still goes and comes
// back: FJI1810 flies its downwind out of the range, where its reports no longer come and no
// prediction is made, and is shown again when its base turn brings it back in.
TEST_F(DemoWindow, OnlyAnAircraftThatLeavesTheRangeAndComesBackVanishes) {
  const GeoPosition gateB3{latNorth(0.216), laxLon};
  constexpr double groundRangeNm = 10.0;
  const Recording recording = gf_readRecording(recordingPath(klax2020.file), 125.0, groundRangeNm, gateB3);
  trafficQnh.store(recording.qnh.value_or(1013));
  placeUser(gateB3.latitude, gateB3.longitude, 125, true);
  COLLISION_USER_GND.set(true);
  rangeNm.store(groundRangeNm);
  MotionHarness h(fake);
  h.keepTrack = false;
  const std::int32_t start = gf_tickCounter();
  h.scheduleFixture(recording.reports, start, 600.0, 600.0 + 660.0);
  h.runUntil(start + 660 * 100);
  EXPECT_EQ(vanishedCallsigns(h), std::vector<std::string>{"FJI1810"});
  EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
}

} // namespace
