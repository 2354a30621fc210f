#pragma once
// Whole recordings through the harness: the types the recordings report, by size, with their
// real wing spans as the program reads them from its reference data, every aircraft given a
// livery, and the park airport at Los Angeles on its real stands when a test wants one.
// Each recording is flown on a fresh run: nothing one leaves behind (stands taken, removals
// queued, aircraft counted) changes what the other shows.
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

#include <string>
#include <vector>

namespace traffic_testing {

class RecordedTrafficTest : public TrafficTest {
protected:
  RecordedTrafficTest() {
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
    // How near two aircraft may come to each other depends on their wing spans.
    pugi::xml_document reference;
    if (!reference.load_file(HVM_SOURCE_DIR "/data/dbase.xml")) ADD_FAILURE() << "no reference data";
    for (const auto node : reference.child("wingspans").children("wingspan")) {
      const std::string type = node.attribute("type").as_string();
      if (dbaseTables.aircraftTypes.contains(type))
        dbaseTables.halfSpans.try_emplace(type, node.attribute("meters").as_double() * 0.5 / 1852.0);
    }
    gf_setLiveryTables({[](AircraftInfoData& info) { info.liveryTitle = "Any Livery"; },
                        [](std::string_view) { return std::string_view("Any Livery"); }});
    placeUser(latNorth(20), laxLon, 0, true);
    COLLISION_USER_GND.set(false);
    rangeNm.store(100);
    setTick(1000);
  }
  ~RecordedTrafficTest() override {
    standList.clear();
    gf_standListReplaced();
    parkAirportLoaded.store(false);
    currentParkAirport = {};
    standUpdateCount = 0;
    trafficQnh.store(1013);
  }

  // Los Angeles the park airport at `elevationFt`, on its real stands, as the program has it
  // once it has read the airport's file.
  static void parkAtLosAngeles(double elevationFt) {
    currentParkAirport = {"KLAX", "LAX", laxLat, laxLon, elevationFt};
    const auto klax =
        archive_standin::standsFromParkingList(std::string(HVM_DATA_DIR) + "/stands/KLAX.parking.xml",
                                               {"KLAX", "Los Angeles Intl", static_cast<std::int32_t>(elevationFt)});
    standList = klax.stands;
    gf_numberAndLinkStands(standList);
    gf_standListReplaced();
    parkAirportLoaded.store(true);
  }

  static std::string recordingPath(const std::string& file) {
    return std::string(HVM_DATA_DIR) + "/realtraffic/" + file;
  }

  // Every report at its moment, until each has fallen due and the aircraft whose reports
  // ended have flown on.
  static void fly(motion_harness::MotionHarness& h, const motion_harness::Recording& recording) {
    const std::int32_t start = gf_tickCounter();
    h.scheduleFixture(recording.reports, start);
    h.runUntil(start + static_cast<std::int32_t>(recording.reports.back().offsetSeconds * 100) + 3000 + 6000);
  }

  // What the harness found, for the messages.
  static std::string found(const motion_harness::MotionHarness& h) {
    using namespace motion_harness;
    std::vector<std::string> vanished;
    for (const Vanish& v : h.vanishes)
      vanished.push_back(fmt::format("{} ({} s)", v.callsign, (v.createdTick - v.removedTick) / 100));
    std::vector<std::string> slid;
    for (const Slide& s : h.slides)
      slid.push_back(fmt::format("{} {:.0f} deg at {:.0f} kt for {} ticks ({}{})", s.callsign, s.largestDeg, s.speedKt,
                                 s.ticks, gf_phaseName(s.phase), s.onCurve ? ", curve" : ""));
    std::vector<std::string> off;
    for (const AltitudeOff& a : h.altitudeOffs)
      off.push_back(
          fmt::format("{} {:+.0f} ft at {:.0f} ft for {} s", a.callsign, a.largestFt, a.shownFt, a.ticks / 100));
    std::vector<std::string> brokenRules;
    for (const auto& [kind, count] : h.broken) brokenRules.push_back(fmt::format("{} {}", gf_brokenName(kind), count));
    return fmt::format(
        "vanished: {}\nslid: {}\nlargest {:.1f} deg, {} ticks below ground, {} created\naltitude off: {}\n"
        "fastest climb {:.0f} ft/min, sink {:.0f}, hardest touchdown {:.0f}\nbroken: {}\n{}\n{}",
        fmt::join(vanished, ", "), fmt::join(slid, "; "), h.largestSlideDeg, h.belowGroundTicks, h.created,
        fmt::join(off, "; "), h.fastestClimbFpm, h.fastestSinkFpm, h.hardestTouchdownFpm, fmt::join(brokenRules, ", "),
        fmt::join(h.violations, "\n"), h.pilotChecks.summary());
  }

  static std::vector<std::string> vanishedCallsigns(const motion_harness::MotionHarness& h) {
    std::vector<std::string> callsigns;
    for (const motion_harness::Vanish& v : h.vanishes) callsigns.push_back(v.callsign);
    return callsigns;
  }
};

} // namespace traffic_testing
