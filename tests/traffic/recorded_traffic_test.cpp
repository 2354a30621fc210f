// Every flight of each recording at Los Angeles, all at once, on the airport's real
// stands with the types' real wing spans, through the harness: what a viewer would see of
// the whole traffic is counted.
#include "airports/park_airport.h"
#include "core/shell/requests.h"
#include "feeds/qnh_reader.h"
#include "flightgear_parking.h"
#include "motion_harness.h"
#include "traffic/parking/stand_queries.h"
#include "traffic_fixture.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pugixml.hpp>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

// What the harness finds in one whole recording.
struct Counts {
  std::size_t vanishes = 0;
  std::size_t slides = 0; // of more than 30 deg
  double largestSlideDeg = 0.0;
  std::int64_t belowGroundTicks = 0;
  std::vector<std::string> altitudeOff; // the aircraft, in the order it happens
};

struct Case {
  const char* file;
  Counts expected;
};

// Each recording is flown on a fresh run: nothing one leaves behind (stands taken, removals
// queued, aircraft counted) changes what the other shows.
class RecordedTraffic : public TrafficTest, public testing::WithParamInterface<Case> {
protected:
  RecordedTraffic() {
    // The types the recordings report, by size.
    const std::pair<TypeSet*, std::vector<const char*>> sizes[] = {
        {&dbaseTables.heavyTypes, {"B77W", "B77L", "B772", "B789", "A359", "MD11", "B763"}},
        {&dbaseTables.largeTypes, {"A321", "A21N", "B738", "B737", "B739", "A320", "A20N", "B752", "B753"}},
        {&dbaseTables.buzjetTypes,
         {"E75L", "CRJ2", "CRJ7", "CRJ9", "E135", "E55P", "C560", "C680", "C750", "C510", "CL30", "CL35", "GLF4",
          "GLF5", "GX", "BE40", "C25B", "F2TH", "F900"}},
        {&dbaseTables.rotorcraftTypes, {"AS50", "R66", "R44", "R22", "H60", "B06"}},
    };
    for (const auto& [set, types] : sizes)
      for (const char* type : types) set->insert(type);
    for (const char* type : {"C172", "P28A", "PC12", "S22T", "C152", "BT36", "DA40", "P210", "T210", "BE9L", "PA46",
                             "M20P", "B350", "PA44", "SLG2", "C82S", "P28R", "U21",  "C310", "B190", "EVOT"})
      dbaseTables.aircraftTypes.insert(type);
    for (const auto& [set, types] : sizes)
      for (const char* type : types) dbaseTables.aircraftTypes.insert(type);
    // Their real wing spans, as the program reads them from its reference data: how near two
    // aircraft may come to each other depends on them.
    pugi::xml_document reference;
    if (!reference.load_file(HVM_SOURCE_DIR "/data/dbase.xml")) ADD_FAILURE() << "no reference data";
    for (const auto node : reference.child("wingspans").children("wingspan")) {
      const std::string type = node.attribute("type").as_string();
      if (dbaseTables.aircraftTypes.contains(type))
        dbaseTables.halfSpans.try_emplace(type, node.attribute("meters").as_double() * 0.5 / 1852.0);
    }
    gf_setLiveryTables({[](AircraftInfoData& info) { info.liveryTitle = "Any Livery"; },
                        [](std::string_view) { return std::string_view("Any Livery"); }});
    currentParkAirport = {"KLAX", "LAX", laxLat, laxLon, 125.0};
    placeUser(latNorth(20), laxLon, 0, true);
    COLLISION_USER_GND.set(false);
    rangeNm.store(100);
    setTick(1000);
    const auto klax = archive_standin::standsFromParkingList(std::string(HVM_DATA_DIR) + "/stands/KLAX.parking.xml",
                                                             {"KLAX", "Los Angeles Intl", 125});
    standList = klax.stands;
    gf_numberAndLinkStands(standList);
    gf_standListReplaced();
    parkAirportLoaded.store(true);
  }
  ~RecordedTraffic() override {
    standList.clear();
    gf_standListReplaced();
    parkAirportLoaded.store(false);
    currentParkAirport = {};
    standUpdateCount = 0;
    trafficQnh.store(1013);
  }
};

TEST_P(RecordedTraffic,
       EveryFlightBreaksNoMotionRuleAndShowsNoMoreVanishingSlidingSinkingOrFlyingOffItsReportsThanCountedHere) {
  const Case& c = GetParam();
  const Recording recording = gf_readRecording(std::string(HVM_DATA_DIR) + "/realtraffic/" + c.file, 125.0);
  ASSERT_FALSE(recording.reports.empty());
  trafficQnh.store(recording.qnh.value_or(1013));
  MotionHarness h(fake);
  h.keepTrack = false;
  const std::int32_t start = gf_tickCounter();
  h.scheduleFixture(recording.reports, start);
  // Until every report has fallen due and the aircraft whose reports ended have flown on.
  const auto end = start + static_cast<std::int32_t>(recording.reports.back().offsetSeconds * 100) + 3000 + 6000;
  h.runUntil(end);

  std::vector<std::string> vanished;
  for (const Vanish& v : h.vanishes)
    vanished.push_back(fmt::format("{} ({} s)", v.callsign, (v.createdTick - v.removedTick) / 100));
  std::vector<std::string> slid;
  for (const Slide& s : h.slides)
    slid.push_back(fmt::format("{} {:.0f} deg at {:.0f} kt for {} ticks ({}{})", s.callsign, s.largestDeg, s.speedKt,
                               s.ticks, gf_phaseName(s.phase), s.onCurve ? ", curve" : ""));
  std::vector<std::string> off;
  std::vector<std::string> offAircraft;
  for (const AltitudeOff& a : h.altitudeOffs) {
    off.push_back(
        fmt::format("{} {:+.0f} ft at {:.0f} ft for {} s", a.callsign, a.largestFt, a.shownFt, a.ticks / 100));
    offAircraft.push_back(a.callsign);
  }
  std::vector<std::string> brokenRules;
  for (const auto& [kind, count] : h.broken) brokenRules.push_back(fmt::format("{} {}", gf_brokenName(kind), count));
  const std::string found =
      fmt::format("vanished: {}\nslid: {}\nlargest {:.1f} deg, {} ticks below ground, {} created\naltitude off: {}\n"
                  "fastest climb {:.0f} ft/min, sink {:.0f}, hardest touchdown {:.0f}\nbroken: {}\n{}",
                  fmt::join(vanished, ", "), fmt::join(slid, "; "), h.largestSlideDeg, h.belowGroundTicks, h.created,
                  fmt::join(off, "; "), h.fastestClimbFpm, h.fastestSinkFpm, h.hardestTouchdownFpm,
                  fmt::join(brokenRules, ", "), fmt::join(h.violations, "\n"));
  // No aircraft jumps, rushes, spins, turns, climbs or sinks faster than its size allows, or
  // meets the ground harder than its gear is built for, whatever its reports do; nothing is
  // aimed at an object that is not live traffic's.
  for (const Broken kind : {Broken::NotFinite, Broken::Misaimed, Broken::TooFast, Broken::Jump, Broken::GroundTurn,
                            Broken::AirTurn, Broken::Climb, Broken::Sink, Broken::HardTouchdown})
    EXPECT_EQ(h.brokenCount(kind), 0) << gf_brokenName(kind) << "\n" << found;
  EXPECT_EQ(offAircraft, c.expected.altitudeOff) << found;
  EXPECT_EQ(h.vanishes.size(), c.expected.vanishes) << found;
  EXPECT_EQ(h.slides.size(), c.expected.slides) << found;
  EXPECT_NEAR(h.largestSlideDeg, c.expected.largestSlideDeg, 0.5) << found;
  EXPECT_EQ(h.belowGroundTicks, c.expected.belowGroundTicks) << found;
}

// Vanished still, as their reports have them: the light aircraft flying circuits at Long
// Beach (N3307E, N24CV twice, N672CG) are reported below the height the Traffic
// Reader takes for the ground there, 15 nm from the park airport, so those reports never
// come; the aircraft flies out its prediction, goes, and comes back on its climb-out. N6137Q,
// N24512 and N65831 are not reported for 116 s to 308 s in the air, longer than a prediction
// lasts. SWA648 goes from its stand when SWA169 parks at the stand beside it, near enough to
// touch, and comes back once it has pushed back and taxis.
// Off their reports' altitude still: AAL9735 rolls on to its first point in the air, which a
// corner merged into its take-off roll; JBU132's reports in the air give 95 kt, below the
// speed an airliner of its size rotates at; N822LA01 hovers at under 35 kt, which the
// Traffic Reader takes for a report on the ground.
INSTANTIATE_TEST_SUITE_P(BothRecordings, RecordedTraffic,
                         testing::Values(Case{"KLAX_20200617_2152.csv", {8, 0, 24.5, 0, {"AAL9735"}}},
                                         Case{"KLAX_20210125_Test.csv", {0, 0, 17.8, 0, {"N822LA01", "JBU132"}}}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.file).substr(5, 8);
                         });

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
