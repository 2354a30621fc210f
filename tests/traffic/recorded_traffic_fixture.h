#pragma once
// Whole recordings through the harness: the types the recordings report, by size, with their
// real wing spans as the program reads them from its reference data, every aircraft given a
// livery, and the park airport at Los Angeles on its real stands when a test wants one.
// Each recording is flown on a fresh run: nothing one leaves behind (stands taken, removals
// queued, aircraft counted) changes what the other shows.
#include "airports/airport_list.h"
#include "airports/park_airport.h"
#include "core/settings/file_names.h"
#include "core/shell/requests.h"
#include "feeds/qnh_reader.h"
#include "flightgear_parking.h"
#include "motion_harness.h"
#include "terrain.h"
#include "traffic/parking/stand_queries.h"
#include "traffic_fixture.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace traffic_testing {

// The aircraft a setting may show breaking a pilot check, by check, each for a reason its
// reports give, named where the setting is.
using Excused = std::map<motion_harness::Unaccepted, std::set<std::string>>;

// The fields whose traffic the recordings show low or on the ground, at their real reference
// points and elevations (feet), and the streets under the police heliport of downtown Los
// Angeles, where a helicopter hovers low. The airports file has some of these elevations
// wrong (KHHR 6948, KSMO 8972, KTOA 11464): they are written here.
inline const std::vector<motion_harness::Field>& losAngelesFields() {
  static const std::vector<motion_harness::Field> fields{
      {"KLAX", {33.9425, -118.4081}, 125.0},
      {"KLGB", {33.8177, -118.1516}, 60.0},
      {"KHHR", {33.9228, -118.3352}, 66.0},
      {"KSMO", {34.0158, -118.4513}, 177.0},
      {"KTOA", {33.8034, -118.3396}, 103.0},
      {"KVNY", {34.2098, -118.4900}, 802.0},
      {"KBUR", {34.2007, -118.3587}, 778.0},
      {"KSNA", {33.6757, -117.8682}, 56.0},
      {"KFUL", {33.8720, -117.9798}, 96.0},
      {"KCPM", {33.8900, -118.2437}, 97.0},
      {"KEMT", {34.0861, -118.0348}, 296.0},
      {"KONT", {34.0560, -117.6012}, 944.0},
      {"KCNO", {33.9747, -117.6366}, 650.0},
      {"KSLI", {33.7900, -118.0516}, 32.0},
      {"KWHP", {34.2593, -118.4134}, 1003.0},
      {"KPOC", {34.0916, -117.7818}, 1011.0},
      {"downtown heliport", {34.0525, -118.2320}, 270.0},
  };
  return fields;
}

// The ground of the Los Angeles basin at those fields, raised as a whole by `raisedByFt`.
inline motion_harness::GroundModel losAngelesGround(double raisedByFt = 0.0) {
  motion_harness::GroundModel ground;
  ground.terrain = motion_harness::Terrain(losAngelesFields()).raisedBy(raisedByFt);
  return ground;
}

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
    // The world's airports, as the program has read them before it runs: where no park
    // airport is set, they are what it knows of the ground, wrong elevations and all.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(HVM_SOURCE_DIR);
    gf_forgetAirports();
    gf_readAirports(airportsFileName);
    std::filesystem::current_path(here);
    anyLiveryAndTheUserAway();
  }
  ~RecordedTrafficTest() override {
    gf_forgetAirports();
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

  // Expects no aircraft to break a pilot check, or only those `excused` names for that check,
  // and none to move too fast for its leg but those `tooFast` names.
  static void expectOnlyExcused(const motion_harness::MotionHarness& h, const Excused& excused,
                                const std::set<std::string>& tooFast = {}) {
    using namespace motion_harness;
    const std::string what = found(h);
    for (const Unaccepted kind : allUnaccepted) {
      const auto named = excused.find(kind);
      if (named == excused.end())
        EXPECT_EQ(h.pilotChecks.count(kind), 0) << gf_unacceptedName(kind) << "\n" << what;
      else
        EXPECT_THAT(h.pilotChecks.offenders(kind), testing::IsSubsetOf(named->second))
            << gf_unacceptedName(kind) << "\n"
            << what;
    }
    for (const Broken kind : {Broken::NotFinite, Broken::Misaimed, Broken::TooFast, Broken::Jump, Broken::GroundTurn,
                              Broken::AirTurn, Broken::Climb, Broken::Sink, Broken::HardTouchdown}) {
      if (kind == Broken::TooFast && !tooFast.empty())
        EXPECT_THAT(h.tooFast, testing::IsSubsetOf(tooFast)) << gf_brokenName(kind) << "\n" << what;
      else
        EXPECT_EQ(h.brokenCount(kind), 0) << gf_brokenName(kind) << "\n" << what;
    }
  }

  static std::vector<std::string> vanishedCallsigns(const motion_harness::MotionHarness& h) {
    std::vector<std::string> callsigns;
    for (const motion_harness::Vanish& v : h.vanishes) callsigns.push_back(v.callsign);
    return callsigns;
  }
};

} // namespace traffic_testing
