// Every flight of each recording at Los Angeles, all at once, on the airport's real
// stands with the types' real wing spans, through the harness: what a viewer would see of
// the whole traffic is counted.
#include "recorded_traffic_fixture.h"

#include <gmock/gmock.h>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

// The aircraft that vanish and those that fly off their reports' altitude (in the order it
// happens), each for a reason its reports give (see below).
struct Case {
  const char* file;
  std::vector<std::string> vanished;
  std::vector<std::string> altitudeOff;
};

class RecordedTraffic : public RecordedTrafficTest, public testing::WithParamInterface<Case> {
protected:
  RecordedTraffic() { parkAtLosAngeles(125.0); }
};

TEST_P(RecordedTraffic,
       EveryFlightBreaksNoMotionRuleAndOnlyTheAircraftItsReportsExplainVanishOrFlyOffTheirReportsAltitude) {
  const Case& c = GetParam();
  const Recording recording = gf_readRecording(recordingPath(c.file), 125.0);
  ASSERT_FALSE(recording.reports.empty());
  trafficQnh.store(recording.qnh.value_or(1013));
  MotionHarness h(fake, losAngelesGround());
  h.keepTrack = false;
  fly(h, recording);
  const std::string what = found(h);
  EXPECT_THAT(vanishedCallsigns(h), testing::UnorderedElementsAreArray(c.vanished)) << what;
  std::vector<std::string> offAircraft;
  for (const AltitudeOff& a : h.altitudeOffs) offAircraft.push_back(a.callsign);
  EXPECT_EQ(offAircraft, c.altitudeOff) << what;
  // No aircraft jumps, rushes, spins, turns, climbs or sinks faster than its size allows, or
  // meets the ground harder than its gear is built for, whatever its reports do; nothing is
  // aimed at an object that is not live traffic's; nothing a pilot would not accept is shown
  // but what the recorded settings name: N2092L's touch-and-goes, ASA1007's creep after its
  // pushback, DAL40's roll-out behind reports that brake harder than it can.
  expectOnlyExcused(
      h, {{Unaccepted::LiftOffWithoutRoll, {"N2092L"}}, {Unaccepted::FasterThanReported, {"ASA1007", "DAL40"}}});
  // On the ground the nose points the way the aircraft rolls: no slide beyond the slide
  // threshold, whatever the corner.
  EXPECT_TRUE(h.slides.empty()) << what;
  EXPECT_LE(h.largestSlideDeg, MotionHarness::slideDeg) << what;
  // Over flat ground every aircraft on it rides on the simulator's ground data, and every
  // landing ends on it: not a tick below it.
  EXPECT_EQ(h.belowGroundTicks, 0) << what;
}

// Vanished still, as their reports have them: N6137Q, N24512 and N65831 are not reported
// for 116 s to 308 s in the air, longer than a prediction lasts. SWA648 goes from its stand
// when SWA169 parks at the stand beside it, near enough to touch, and comes back once it has
// pushed back and taxis.
// Off its reports' altitude still: JAL061 is reported slow on the runway and next at 162 kt,
// 29 s later: its roll gathers speed as a jet can and it lifts off at the speed its size
// rotates at, behind its reports, and is still behind them, lower, in its climb through
// 9,500 ft.
INSTANTIATE_TEST_SUITE_P(
    BothRecordings, RecordedTraffic,
    testing::Values(Case{"KLAX_20200617_2152.csv", {"N6137Q", "N24512", "N65831", "SWA648"}, {"JAL061"}},
                    Case{"KLAX_20210125_Test.csv", {}, {}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.file).substr(5, 8); });

} // namespace

namespace {

class DemoWindow : public RecordedTraffic {};

// The demo's run: the 2020 recording from its 600th second for 660 s, the pilot parked at gate
// B3, so the traffic range is the 10 nm of a pilot on the ground. One aircraft still goes and
// comes back: FJI1810 flies its downwind out of the range, where its reports no longer come
// and no prediction is made, and is shown again when its base turn brings it back in.
TEST_F(DemoWindow, OnlyAnAircraftThatLeavesTheRangeAndComesBackVanishes) {
  const GeoPosition gateB3{latNorth(0.216), laxLon};
  constexpr double groundRangeNm = 10.0;
  const Recording recording =
      gf_readRecording(std::string(HVM_DATA_DIR) + "/realtraffic/KLAX_20200617_2152.csv", 125.0, groundRangeNm, gateB3);
  trafficQnh.store(recording.qnh.value_or(1013));
  placeUser(gateB3.latitude, gateB3.longitude, 125, true);
  COLLISION_USER_GND.set(true);
  rangeNm.store(groundRangeNm);
  MotionHarness h(fake);
  h.keepTrack = false;
  const std::int32_t start = gf_tickCounter();
  h.scheduleFixture(recording.reports, start, 600.0, 600.0 + 660.0);
  h.runUntil(start + 660 * 100);
  std::vector<std::string> vanished;
  for (const Vanish& v : h.vanishes) vanished.push_back(v.callsign);
  EXPECT_EQ(vanished, std::vector<std::string>{"FJI1810"});
  EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
}

} // namespace
