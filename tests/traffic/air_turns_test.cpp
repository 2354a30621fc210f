// Turns in the air as a pilot flies them: real turning flights from both recordings, their
// turn measured from their own reports, flown whole through the harness; and helicopters,
// whose nose follows their way while they move and stays put while they hover.
#include "airports/park_airport.h"
#include "feeds/qnh_reader.h"
#include "motion_harness.h"
#include "traffic_fixture.h"

#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <numbers>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

constexpr double gravity = 9.80665; // metres per second squared
constexpr double metresPerSecondPerKt = 1852.0 / 3600.0;

// Degrees from a to b, -180..180.
double lf_turnDeg(double a, double b) { return std::remainder(b - a, 360.0); }

class AirTurns : public TrafficTest {
protected:
  AirTurns() {
    for (const char* type : {"B738", "B737", "A320"}) {
      dbaseTables.aircraftTypes.insert(type);
      dbaseTables.largeTypes.insert(type);
    }
    for (const char* type : {"E135", "GLF4", "E75L"}) {
      dbaseTables.aircraftTypes.insert(type);
      dbaseTables.buzjetTypes.insert(type);
    }
    for (const char* type : {"AS50", "R44"}) {
      dbaseTables.aircraftTypes.insert(type);
      dbaseTables.rotorcraftTypes.insert(type);
    }
    anyLiveryAndTheUserAway();
  }
  ~AirTurns() override {
    currentParkAirport = {};
    trafficQnh.store(1013);
  }

  // The reports of one flight of a recording, from its first.
  static std::vector<FixtureReport> flight(const std::string& file, const std::string& callsign) {
    const Recording recording = gf_readRecording(std::string(HVM_DATA_DIR) + "/realtraffic/" + file, 125.0);
    std::vector<FixtureReport> result;
    for (const auto& entry : recording.reports)
      if (entry.report.callsign == callsign) result.push_back(entry);
    if (!result.empty()) {
      const double start = result.front().offsetSeconds;
      for (auto& entry : result) entry.offsetSeconds -= start;
    }
    return result;
  }
};

// What the reports of a flight show of its turns, from one report in the air to the next: the
// fastest turn (degrees a second), and the steepest bank a coordinated turn at that rate and
// the reported speed asks (tan(bank) = v x rate / g).
struct ReportedTurns {
  double fastestDegPerSec = 0.0;
  double steepestBankDeg = 0.0;
};
ReportedTurns lf_reportedTurns(const std::vector<FixtureReport>& reports) {
  ReportedTurns turns;
  for (std::size_t i = 1; i < reports.size(); ++i) {
    const TrafficData& a = reports[i - 1].report;
    const TrafficData& b = reports[i].report;
    const double seconds = b.timestamp - a.timestamp;
    if (!a.point.airborne || !b.point.airborne || seconds < 1.0) continue;
    const double rate = std::fabs(lf_turnDeg(a.point.track, b.point.track)) / seconds;
    const double speed = (a.point.groundSpeed + b.point.groundSpeed) / 2.0 * metresPerSecondPerKt;
    turns.fastestDegPerSec = std::max(turns.fastestDegPerSec, rate);
    turns.steepestBankDeg = std::max(turns.steepestBankDeg, std::atan(speed * rate * degToRad / gravity) * radToDeg);
  }
  return turns;
}

TEST_F(AirTurns, RealTurningFlightsTurnAsTheirReportsTurnAndBankAsSuchATurnAsks) {
  struct Case {
    const char* file;
    const char* callsign;
    double fastestAllowedDegPerSec; // the fastest any aircraft of its size turns in the air
  };
  // Large aircraft turn at 6 degrees a second at most, business jets at 8.
  const Case cases[] = {
      {"KLAX_20200617_2152.csv", "SWA215", 6.0},  // B738 climbing out, 210 degrees round to the left
      {"KLAX_20200617_2152.csv", "SWA240", 6.0},  // B738 climbing out, a left turn over the sea
      {"KLAX_20200617_2152.csv", "SWA225", 6.0},  // B737 descending, turning onto its base leg
      {"KLAX_20200617_2152.csv", "UAL1693", 6.0}, // A320 climbing out
      {"KLAX_20210125_Test.csv", "ASA447", 6.0},  // B738, reports 20 s apart
      {"KLAX_20210125_Test.csv", "JSX776", 8.0},  // E135 turning onto its approach
      {"KLAX_20210125_Test.csv", "N370RS", 8.0},  // GLF4
      {"KLAX_20210125_Test.csv", "SKW192P", 8.0}, // E75L climbing out
  };
  for (const bool parkAirport : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("{}{}", c.callsign, parkAirport ? "" : ", no park airport"));
      traffic.liveList.clear();
      clearSent();
      currentParkAirport = parkAirport ? AirportData{"KLAX", "LAX", laxLat, laxLon, 125.0} : AirportData{};
      const auto reports = flight(c.file, c.callsign);
      ASSERT_GE(reports.size(), 5u);
      const ReportedTurns reported = lf_reportedTurns(reports);
      ASSERT_GT(reported.fastestDegPerSec, 1.0) << "a turning flight";
      MotionHarness h(fake);
      setTick(1000);
      h.scheduleFixture(reports, 1000);
      h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000);
      EXPECT_EQ(h.brokenCount(Broken::AirTurn), 0) << fmt::format("{}", fmt::join(h.violations, "\n"));
      ASSERT_FALSE(h.track.empty());

      double fastestShown = 0.0; // degrees in one second, in the air
      double steepestBank = 0.0;
      for (const auto& [id, samples] : h.track)
        for (const auto& [a, middle, b] : gf_wholeSeconds(samples)) {
          if (a.onGround || b.onGround) continue;
          fastestShown = std::max(fastestShown,
                                  std::fabs(lf_turnDeg(a.position.heading * radToDeg, b.position.heading * radToDeg)));
          steepestBank = std::max(steepestBank, std::fabs(b.position.bank) * radToDeg);
        }
      EXPECT_LE(fastestShown, c.fastestAllowedDegPerSec);
      // Behind its reports an aircraft makes up time at up to 1.4 times their speed, and its
      // turns with it; never faster.
      EXPECT_LE(fastestShown, 1.4 * reported.fastestDegPerSec + 0.1)
          << "the reports turn at " << reported.fastestDegPerSec << " deg/s at most";
      // Banked as a coordinated turn that fast at that speed, not the steepest its size may.
      EXPECT_LE(steepestBank, reported.steepestBankDeg + 5.0);

      // Where it passes a report, its nose points the way the report went.
      double worstDeg = 0.0;
      double worstAt = 0.0;
      for (const FixtureReport& r : reports) {
        if (!r.report.point.airborne) continue;
        double nearestNm = 0.2;
        std::optional<double> heading;
        for (const auto& [id, samples] : h.track)
          for (const Sample& s : samples) {
            const double d = gf_distanceNm({s.position.latitude, s.position.longitude},
                                           {r.report.point.latitude, r.report.point.longitude});
            if (d < nearestNm && !s.onGround) {
              nearestNm = d;
              heading = s.position.heading * radToDeg;
            }
          }
        if (!heading) continue;
        const double off = std::fabs(lf_turnDeg(*heading, r.report.point.track));
        if (off > worstDeg) {
          worstDeg = off;
          worstAt = r.offsetSeconds;
        }
      }
      EXPECT_LE(worstDeg, 10.0) << "at the report " << worstAt << " s in";
      traffic.liveList.clear();
    }
  }
}

// A helicopter's flight made up of stretches flown at a speed and a turn rate, reported every
// `everySeconds` from 2 nm north-west of Los Angeles, 500 ft up. Speeds of 35 kt and less the
// Traffic Reader reports on the ground, as it does here.
struct Stretch {
  double seconds;
  double speedKt;
  double turnDegPerSec; // positive to the right
  double reportedTrack; // for a hover: the track its reports give; -1 for the way it flies
  bool reported = true; // false: a pause in its reports
};
std::vector<FixtureReport> lf_helicopterFlight(const std::vector<Stretch>& stretches, double everySeconds,
                                               double jitterNm = 0.0) {
  std::vector<FixtureReport> reports;
  double north = 2.0;
  double east = -2.0;
  double track = 90.0;
  double t = 0.0;
  double nextReport = 0.0;
  int count = 0;
  for (const Stretch& s : stretches) {
    for (double end = t + s.seconds; t < end - 1e-9; t += 0.1) {
      if (t >= nextReport - 1e-9 && s.reported) {
        Report r;
        r.callsign = "N123HV";
        r.type = "AS50";
        // A hover's reported position wanders by a few metres.
        const double wander = s.speedKt > 0.0 ? 0.0 : (count % 2 ? jitterNm : -jitterNm);
        r.lat = latNorth(north + wander);
        r.lon = lonEast(east);
        r.groundSpeed = s.speedKt;
        r.altitude = s.speedKt > 35.0 ? 500 : 0;
        r.track = s.reportedTrack >= 0.0 ? s.reportedTrack : track;
        r.time = 1'700'000'000 + t;
        reports.push_back({t, r.data()});
        ++count;
      }
      if (t >= nextReport - 1e-9) nextReport += everySeconds;
      track = std::fmod(track + s.turnDegPerSec * 0.1 + 360.0, 360.0);
      const double nm = s.speedKt / 36000.0;
      north += nm * std::cos(track * degToRad);
      east += nm * std::sin(track * degToRad);
    }
  }
  return reports;
}

// The largest difference of nose and way over each second the helicopter moved at 30 kt or
// more: its nose in the middle of the second against the way it went in that second.
double lf_largestNoseOffWayDeg(const std::vector<Sample>& samples, std::int32_t* worstTick = nullptr) {
  double largest = 0.0;
  for (const auto& [a, middle, b] : gf_wholeSeconds(samples)) {
    const GeoPosition from{a.position.latitude, a.position.longitude};
    const GeoPosition to{b.position.latitude, b.position.longitude};
    if (gf_distanceNm(from, to) * 3600.0 < 30.0) continue;
    const double off =
        std::fabs(lf_turnDeg(middle.position.heading * radToDeg, gf_initialBearing(from, to) * radToDeg));
    if (off > largest) {
      largest = off;
      if (worstTick) *worstTick = b.tick;
    }
  }
  return largest;
}

TEST_F(AirTurns, AHelicopterMovingAtFortyToEightyKnotsPointsItsNoseAlongItsTrack) {
  // East at 60 kt, 90 degrees round to the left at 6 degrees a second, north at 40 kt, a half
  // circle to the right at 6 degrees a second at 80 kt, and south at 80 kt.
  const std::vector<Stretch> stretches = {
      {60, 60, 0, -1}, {15, 60, -6, -1}, {40, 40, 0, -1}, {30, 80, 6, -1}, {60, 80, 0, -1},
  };
  for (const double every : {3.0, 5.0, 8.0}) {
    for (const bool parkAirport : {true, false}) {
      SCOPED_TRACE(fmt::format("reports every {} s{}", every, parkAirport ? "" : ", no park airport"));
      traffic.liveList.clear();
      clearSent();
      currentParkAirport = parkAirport ? AirportData{"KLAX", "LAX", laxLat, laxLon, 125.0} : AirportData{};
      const auto reports = lf_helicopterFlight(stretches, every);
      MotionHarness h(fake);
      setTick(1000);
      h.scheduleFixture(reports, 1000);
      h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000);
      EXPECT_EQ(h.created, 1u);
      EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
      ASSERT_EQ(h.track.size(), 1u);
      // Over each second it moves at 30 kt or more, its nose in the middle of that second
      // points within 30 degrees of the way it went: never sideways, never tail first.
      std::int32_t worstTick = 0;
      EXPECT_LE(lf_largestNoseOffWayDeg(h.track.begin()->second, &worstTick), 30.0) << "at tick " << worstTick;
    }
  }
}

TEST_F(AirTurns, AHoveringHelicopterKeepsItsHeadingAndLevelsItsWings) {
  // East at 60 kt, round to the left onto 45 degrees, on for 20 s, then a hover of a minute
  // reported at 0 kt where it stands, and on again.
  currentParkAirport = {"KLAX", "LAX", laxLat, laxLon, 125.0};
  for (const double hoverTrack : {0.0, 270.0}) {
    SCOPED_TRACE(fmt::format("the hover reported with track {}", hoverTrack));
    traffic.liveList.clear();
    clearSent();
    const std::vector<Stretch> stretches = {
        {60, 60, 0, -1}, {10, 60, -4.5, -1}, {20, 60, 0, -1}, {60, 0, 0, hoverTrack}, {30, 60, 0, -1}};
    const auto reports = lf_helicopterFlight(stretches, 5.0);
    MotionHarness h(fake);
    setTick(1000);
    h.scheduleFixture(reports, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000);
    EXPECT_EQ(h.created, 1u);
    ASSERT_EQ(h.track.size(), 1u);
    const auto& samples = h.track.begin()->second;
    // From its last report on the way in (90 s) to the hover's last (145 s), the nose stays at
    // 45 degrees, and it levels its wings on the way.
    const std::int32_t from = 1000 + 3000 + 85 * 100;
    const std::int32_t to = 1000 + 3000 + 145 * 100;
    double headingFrom = 1e9;
    double headingTo = -1e9;
    double steepestBank = 0.0;
    for (const Sample& s : samples) {
      if (s.tick < from || s.tick > to) continue;
      headingFrom = std::min(headingFrom, s.position.heading * radToDeg);
      headingTo = std::max(headingTo, s.position.heading * radToDeg);
      if (s.tick > from + 500) steepestBank = std::max(steepestBank, std::fabs(s.position.bank) * radToDeg);
    }
    ASSERT_LE(headingFrom, headingTo) << "shown through the hover";
    EXPECT_NEAR(headingFrom, 45.0, 1.0);
    EXPECT_NEAR(headingTo, 45.0, 1.0);
    EXPECT_LE(steepestBank, 1.0);
  }
}

TEST_F(AirTurns, AHelicopterTurnedRoundWhileItsReportsPausedTurnsBackNoseFirst) {
  // East at 60 kt; its reports stop for 40 s, in which it turns round to the west at 4.5 degrees
  // a second; they resume behind its prediction, which flew on east.
  for (const double turn : {4.5, -4.5}) {
    for (const bool parkAirport : {true, false}) {
      SCOPED_TRACE(fmt::format("turning {} deg/s{}", turn, parkAirport ? "" : ", no park airport"));
      traffic.liveList.clear();
      clearSent();
      currentParkAirport = parkAirport ? AirportData{"KLAX", "LAX", laxLat, laxLon, 125.0} : AirportData{};
      const auto reports = lf_helicopterFlight({{60, 60, 0, -1}, {40, 60, turn, -1, false}, {60, 60, 0, -1}}, 5.0);
      MotionHarness h(fake);
      setTick(1000);
      h.scheduleFixture(reports, 1000);
      h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000);
      EXPECT_EQ(h.created, 1u) << "shown throughout";
      EXPECT_EQ(h.pilotChecks.count(Unaccepted::HelicopterNoseOffTrack), 0) << h.pilotChecks.summary();
      // Round the turn its nose leads the way, never sideways.
      ASSERT_EQ(h.track.size(), 1u);
      std::int32_t worst = 0;
      EXPECT_LE(lf_largestNoseOffWayDeg(h.track.begin()->second, &worst), 45.0) << "at tick " << worst;
    }
  }
}

TEST_F(AirTurns, AHelicopterCirclingTighterThanItsReportsShowIsNeverFlownTailFirst) {
  // Circling at 55 kt, 12 degrees a second: between reports 15 s apart it goes round half a
  // circle, and the way from one report to the next leads back behind its nose.
  for (const double every : {12.0, 15.0}) {
    SCOPED_TRACE(fmt::format("reports every {} s", every));
    traffic.liveList.clear();
    clearSent();
    const auto reports = lf_helicopterFlight({{30, 60, 0, -1}, {90, 55, 12, -1}, {45, 60, 0, -1}}, every);
    MotionHarness h(fake);
    setTick(1000);
    h.scheduleFixture(reports, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000);
    EXPECT_EQ(h.pilotChecks.count(Unaccepted::HelicopterNoseOffTrack), 0) << h.pilotChecks.summary();
    EXPECT_EQ(h.pilotChecks.count(Unaccepted::FasterThanReported), 0) << h.pilotChecks.summary();
    EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
  }
}

} // namespace
