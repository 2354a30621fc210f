#pragma once
// Whole recordings through the harness: the types the recordings report, by size, with their
// real wing spans, as the program reads them from its reference data; every aircraft given a
// livery; the ground at the real elevations of the fields the recordings' traffic visits; and
// a park airport on its real stands, or without stand data, when a test wants one.
// Each recording is flown on a fresh run: nothing one leaves behind (stands taken, removals
// queued, aircraft counted) changes what the other shows.
#include "airports/airport_list.h"
#include "airports/park_airport.h"
#include "core/settings/file_names.h"
#include "core/shell/requests.h"
#include "feeds/qnh_reader.h"
#include "flightgear_parking.h"
#include "motion_harness.h"
#include "recorded_offenders.h"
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

// The fields whose traffic the recordings of Los Angeles show low or on the ground, at their
// real reference points and elevations (feet), and the streets under the police heliport of
// downtown Los Angeles, where a helicopter hovers low. The airports file has some of these
// elevations wrong (KHHR 6948, KSMO 8972, KTOA 11464): they are written here.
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

// The fields and heliports whose traffic the recording of New York shows low or on the
// ground, within 100 nm of Kennedy, at their real reference points and elevations (feet).
// The airports file has many of these elevations wrong, some by thousands of feet (KMMU
// 19997, KTTN 17368, KABE 15232, KISP 17674, KLDJ 2854): they are written here. The
// Manhattan heliports stand on piers over the rivers.
inline const std::vector<motion_harness::Field>& newYorkFields() {
  static const std::vector<motion_harness::Field> fields{
      {"KJFK", {40.6398, -73.7789}, 13.0},  {"KLGA", {40.7772, -73.8726}, 21.0},  {"KEWR", {40.6925, -74.1687}, 18.0},
      {"KTEB", {40.8501, -74.0608}, 9.0},   {"KHPN", {41.0670, -73.7076}, 439.0}, {"KFRG", {40.7288, -73.4134}, 81.0},
      {"KISP", {40.7952, -73.1002}, 99.0},  {"KMMU", {40.7994, -74.4149}, 187.0}, {"KCDW", {40.8752, -74.2814}, 173.0},
      {"KLDJ", {40.6174, -74.2446}, 23.0},  {"KJRB", {40.7012, -74.0090}, 7.0},   {"KJRA", {40.7545, -74.0071}, 7.0},
      {"6N5", {40.7425, -73.9720}, 10.0},   {"KBDR", {41.1635, -73.1262}, 9.0},   {"KHVN", {41.2637, -72.8868}, 14.0},
      {"KHWV", {40.8219, -72.8694}, 81.0},  {"KJPX", {40.9596, -72.2518}, 55.0},  {"KGON", {41.3301, -72.0451}, 9.0},
      {"KWST", {41.3496, -71.8034}, 81.0},  {"KBDL", {41.9389, -72.6832}, 173.0}, {"KOXC", {41.4786, -73.1352}, 726.0},
      {"KDXR", {41.3715, -73.4822}, 458.0}, {"KPOU", {41.6266, -73.8842}, 165.0}, {"KSWF", {41.5041, -74.1048}, 491.0},
      {"KAVP", {41.3385, -75.7234}, 962.0}, {"KABE", {40.6521, -75.4408}, 393.0}, {"KN51", {40.5837, -74.7362}, 195.0},
      {"KTTN", {40.2767, -74.8135}, 213.0}, {"KDYL", {40.3330, -75.1223}, 394.0}, {"KLOM", {40.1375, -75.2651}, 302.0},
      {"KPNE", {40.0819, -75.0106}, 120.0}, {"KPHL", {39.8719, -75.2411}, 36.0},  {"KILG", {39.6787, -75.6065}, 80.0},
      {"KWRI", {40.0156, -74.5917}, 131.0}, {"KMJX", {39.9275, -74.2924}, 82.0},  {"KBLM", {40.1869, -74.1249}, 153.0},
      {"KACY", {39.4576, -74.5772}, 75.0},  {"KMIV", {39.3678, -75.0722}, 85.0},
  };
  return fields;
}

inline const motion_harness::Field& fieldOf(const std::vector<motion_harness::Field>& fields, const std::string& code) {
  for (const motion_harness::Field& field : fields)
    if (field.code == code) return field;
  throw std::invalid_argument("no field " + code);
}

// The ground of the Los Angeles basin at those fields, raised as a whole by `raisedByFt`.
inline motion_harness::GroundModel losAngelesGround(double raisedByFt = 0.0) {
  motion_harness::GroundModel ground;
  ground.terrain = motion_harness::Terrain(losAngelesFields()).raisedBy(raisedByFt);
  return ground;
}

// A recording and where it was made: its fields, the one whose traffic it was made for, and
// that field's stands when the tests have them.
struct Home {
  const char* file;
  const char* name; // short, for the tests' names
  const std::vector<motion_harness::Field>& (*fields)();
  const char* field;
  const char* stands; // a parking list in tests/data/stands, or none
};

inline const Home klax2020{"KLAX_20200617_2152.csv", "KLAX2020", losAngelesFields, "KLAX", "KLAX.parking.xml"};
inline const Home klax2021{"KLAX_20210125_Test.csv", "KLAX2021", losAngelesFields, "KLAX", "KLAX.parking.xml"};
inline const Home kjfk2019{"KJFK_20190305_2130Z.txt", "KJFK2019", newYorkFields, "KJFK", nullptr};

class RecordedTrafficTest : public TrafficTest {
protected:
  RecordedTrafficTest() {
    // The sizes of the types, and how near two aircraft may come to each other by their wing
    // spans, from the program's own reference data.
    pugi::xml_document reference;
    if (!reference.load_file(HVM_SOURCE_DIR "/data/dbase.xml")) ADD_FAILURE() << "no reference data";
    const auto typesOf = [&reference](const char* table, const char* row, TypeSet& into) {
      for (const auto node : reference.child(table).children(row)) {
        const std::string types = node.attribute("types").as_string();
        for (std::size_t start = 0; start < types.size();) {
          const auto comma = std::min(types.find(',', start), types.size());
          into.insert(types.substr(start, comma - start));
          start = comma + 1;
        }
      }
    };
    typesOf("aircrafts", "aircraft", dbaseTables.aircraftTypes);
    typesOf("heavy", "hvy", dbaseTables.heavyTypes);
    typesOf("large", "lar", dbaseTables.largeTypes);
    typesOf("buzjet", "bzj", dbaseTables.buzjetTypes);
    typesOf("rotorcraft", "rot", dbaseTables.rotorcraftTypes);
    typesOf("high_performance", "hpf", dbaseTables.highPerfTypes);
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

  // The user on the ground 20 nm north of a field, out of every aircraft's way.
  static void userAwayFrom(const motion_harness::Field& field) {
    placeUser(field.position.latitude + 20.0 / 60.0, field.position.longitude, 0, true);
  }

  // A park airport at `elevationFt`, on its real stands when a parking list is named, else
  // without stand data, as the program has it once it has read the airport's files.
  static void parkAt(const motion_harness::Field& field, double elevationFt, const char* stands) {
    currentParkAirport = {field.code, field.code.substr(1), field.position.latitude, field.position.longitude,
                          elevationFt};
    standList.clear();
    if (stands) {
      const auto parking =
          archive_standin::standsFromParkingList(std::string(HVM_DATA_DIR) + "/stands/" + stands,
                                                 {field.code, field.code, static_cast<std::int32_t>(elevationFt)});
      standList = parking.stands;
      gf_numberAndLinkStands(standList);
    }
    gf_standListReplaced();
    parkAirportLoaded.store(true);
  }

  // Los Angeles the park airport at `elevationFt`, on its real stands.
  static void parkAtLosAngeles(double elevationFt) {
    parkAt(fieldOf(losAngelesFields(), "KLAX"), elevationFt, "KLAX.parking.xml");
  }

  static std::string recordingPath(const std::string& file) {
    return std::string(HVM_DATA_DIR) + "/realtraffic/" + file;
  }

  // Every report at its moment, until each has fallen due and the aircraft whose reports
  // ended have flown on.
  static void fly(motion_harness::MotionHarness& h, const motion_harness::Recording& recording) {
    h.sharedCallsigns = motion_harness::gf_sharedCallsigns(recording.reports);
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

  // Nothing aimed at an object that is not live traffic's, nothing not finite, whatever the
  // setting; and every offender the harness and the pilot checks found is one the setting's
  // table names, no more often and no worse than it says; none it names is missing.
  static void expectOnlyKnownOffenders(const std::string& setting, const motion_harness::MotionHarness& h) {
    using namespace motion_harness;
    const std::string what = found(h);
    EXPECT_EQ(h.brokenCount(Broken::NotFinite), 0) << what;
    EXPECT_EQ(h.brokenCount(Broken::Misaimed), 0) << what;
    const std::vector<Offender> offenders = gf_offenders(h);
    if (gf_offendersShownOnly(setting, offenders)) {
      // With HVM_OFFENDERS=detail, what each rule's first offences and worst were.
      if (std::string_view(std::getenv("HVM_OFFENDERS")) == "detail") std::cout << what << std::endl;
      return;
    }
    const std::vector<Offender>& known = gf_knownOffenders(setting);
    for (const Offender& o : offenders) {
      const auto named = std::find_if(known.begin(), known.end(), [&o](const Offender& k) {
        return k.check == o.check && k.aircraft == o.aircraft;
      });
      if (named == known.end()) {
        ADD_FAILURE() << setting << ": " << o.aircraft << " breaks " << o.check << " " << o.count << " times, worst "
                      << o.worst << ", and the table does not name it\n"
                      << what;
        continue;
      }
      EXPECT_LE(o.count, named->count) << setting << ": " << o.aircraft << " " << o.check << "\n" << what;
      EXPECT_LE(o.worst, named->worst) << setting << ": " << o.aircraft << " " << o.check << "\n" << what;
    }
    for (const Offender& k : known)
      EXPECT_TRUE(std::any_of(offenders.begin(), offenders.end(),
                              [&k](const Offender& o) { return o.check == k.check && o.aircraft == k.aircraft; }))
          << setting << ": " << k.aircraft << " no longer breaks " << k.check << ": take it out of the table";
  }

  static std::vector<std::string> vanishedCallsigns(const motion_harness::MotionHarness& h) {
    std::vector<std::string> callsigns;
    for (const motion_harness::Vanish& v : h.vanishes) callsigns.push_back(v.callsign);
    return callsigns;
  }
};

} // namespace traffic_testing
