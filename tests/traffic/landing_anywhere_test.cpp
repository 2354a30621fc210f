// A real arrival at Los Angeles flown where the park airport does not help: without one, so
// that the feed drops its reports on the ground; with altitudes that lack the local pressure;
// on a field two thousand feet up; with the last report in the air sent again after the
// touchdown. Wherever it is, an aircraft that comes down to the ground lands: it flares,
// touches down gently, rolls out along the runway braking as aircraft do, stays on the
// ground and, with no reports left to follow, leaves without standing on the runway.
#include "airports/park_airport.h"
#include "feeds/qnh_reader.h"
#include "feeds/traffic_line.h"
#include "motion_harness.h"
#include "recording.h"
#include "traffic_fixture.h"

#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <optional>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

constexpr std::uint32_t arrivalHexid = 11389159; // AAL1331, A321
constexpr double laxElevationFt = 125.0;

// What a pilot would accept of a landing, in fixed numbers. Gear is built for a sink of
// 10 ft/s; a firm landing is well below it.
constexpr double hardestTouchdownFpm = 600.0;
// Harder braking than about half a g (10 kt/s) is beyond an airliner's brakes.
constexpr double hardestBrakingKtPerSecond = 10.0;
// From faster than 60 kt to a walk in this time is no landing roll but a stop dead.
constexpr double stopFromKt = 60.0;
constexpr double stoppedKt = 5.0;
constexpr std::int32_t stopWithinTicks = 500;
// Standing this long on the runway after landing, with nothing to follow, is in the way of
// the next arrival.
constexpr std::int32_t longestStandTicks = 500;
// Above the ground by more than this after the touchdown, it took off again.
constexpr double liftOffFt = 20.0;
// The landing roll lasts until the aircraft slows to a taxi; it keeps to the runway's line.
constexpr double rollingKt = 40.0;
constexpr double largestRollTurnDeg = 15.0;

struct Setting {
  const char* name;
  bool parkAirport;          // Los Angeles is the park airport (its ground reports come)
  double groundFt;           // the simulator's ground
  double reportOffsetFt;     // added to every reported altitude
  bool staleRepeats;         // the last report in the air sent again after the touchdown
  bool leavesFromTheRunway;  // no reports on the ground: it rolls out and goes
  const char* type = "A321"; // the aircraft type the reports give
  // The park airport's reference point, nautical miles north of Los Angeles's: an airport's
  // reference point often lies well to the side of the line its arrivals fly in on.
  double parkNorthNm = 0.0;
  // When above 0, the stale repeat is not the last report in the air but the one this many
  // seconds older, sent again from just after the last one on: the feed sends what it heard
  // before.
  double staleOlderSeconds = 0.0;
};

// The park airport's reference point in the setting.
GeoPosition lf_parkAt(const Setting& s) { return {laxLat + s.parkNorthNm / 60.0, laxLon}; }

// The reports of the arrival as the Traffic Reader passes them on in the setting: the park
// airport's elevation decides what is on the ground, and without a park airport every report
// on the ground is dropped.
std::vector<FixtureReport> lf_arrival(const Setting& s) {
  TrafficLineContext context;
  context.reference = {laxLat, laxLon};
  context.rangeNm = 100.0;
  if (s.parkAirport) {
    context.parkAirport = lf_parkAt(s);
    context.parkElevation = s.groundFt;
  }
  const auto shifted = [&s](const std::string& line) {
    // The altitude is the fifth field.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t comma = line.find(','); comma != std::string::npos; comma = line.find(',', start)) {
      parts.push_back(line.substr(start, comma - start));
      start = comma + 1;
    }
    parts.push_back(line.substr(start));
    const double raw = std::stod(parts[4]);
    if (raw != 0.0 || s.reportOffsetFt > 0.0) parts[4] = fmt::format("{:.0f}", raw + s.reportOffsetFt);
    // The type is the eleventh.
    parts[10] = s.type;
    return fmt::format("{}", fmt::join(parts, ","));
  };
  std::vector<FixtureReport> result =
      gf_readFixture(std::string(HVM_DATA_DIR) + "/motion/AAL1331_arrival.csv", context, shifted);
  if (!s.staleRepeats) return result;
  // After the first report on the ground the feed sends the last one in the air again, about
  // once a second for a minute.
  std::vector<FixtureReport> repeated;
  std::optional<FixtureReport> lastInAir;
  std::optional<double> touchdown;
  for (const auto& r : result) {
    if (r.report.point.airborne) lastInAir = r;
    if (!r.report.point.airborne && !touchdown) touchdown = r.offsetSeconds;
    repeated.push_back(r);
  }
  if (!touchdown) touchdown = lastInAir->offsetSeconds + 20.0;
  FixtureReport source = *lastInAir;
  if (s.staleOlderSeconds > 0.0) {
    for (const auto& r : result)
      if (r.report.point.airborne && r.offsetSeconds <= lastInAir->offsetSeconds - s.staleOlderSeconds) source = r;
    touchdown = lastInAir->offsetSeconds;
  }
  for (double t = 1.1; t <= 60.0; t += 1.1) {
    FixtureReport stale = source;
    stale.offsetSeconds = *touchdown + t;
    stale.report.timestamp = source.report.timestamp + (*touchdown - source.offsetSeconds) + t;
    repeated.push_back(stale);
  }
  std::stable_sort(repeated.begin(), repeated.end(),
                   [](const FixtureReport& a, const FixtureReport& b) { return a.offsetSeconds < b.offsetSeconds; });
  return repeated;
}

// What the landing looked like, measured on the simulator's samples.
struct Landing {
  std::optional<std::int32_t> touchdownTick;
  GeoPosition touchdownAt;
  double touchdownSinkFpm = 0.0;
  double touchdownKt = 0.0; // over the second before it
  double hardestBrakingKtPerSecond = 0.0;
  std::int32_t stopsFromSpeed = 0;
  std::int32_t longestStandTicks = 0; // standing on the ground after the touchdown
  bool liftedOff = false;
  double lowestBelowGroundFt = 0.0; // below ground + CG
  double rolledNm = 0.0;
  double largestTurnDeg = 0.0; // nose away from its heading at touchdown on the landing roll
};

Landing lf_measure(const std::vector<Sample>& samples, const GroundModel& ground) {
  Landing m;
  const double restFt = ground.elevationFt + ground.cgHeightFt;
  std::vector<double> speeds(samples.size(), -1.0); // knots over the second before
  for (std::size_t i = 100; i < samples.size(); ++i) {
    const auto& a = samples[i - 100].position;
    const auto& b = samples[i].position;
    if (samples[i].tick - samples[i - 100].tick == 100)
      speeds[i] = gf_distanceNm({a.latitude, a.longitude}, {b.latitude, b.longitude}) * 3600.0;
  }
  bool inAir = false;
  double touchdownHeading = 0.0;
  std::int32_t standing = 0;
  bool rolledOut = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const AcPositionData& p = samples[i].position;
    m.lowestBelowGroundFt = std::max(m.lowestBelowGroundFt, restFt - p.altitude);
    const bool onGround = samples[i].onGround;
    if (!onGround && p.altitude - restFt > 1.0) inAir = true;
    if (onGround && inAir && !m.touchdownTick) {
      m.touchdownTick = samples[i].tick;
      m.touchdownAt = {p.latitude, p.longitude};
      touchdownHeading = p.heading;
      if (i >= 100) m.touchdownSinkFpm = (samples[i - 100].position.altitude - p.altitude) * 60.0;
      m.touchdownKt = std::max(speeds[i], 0.0);
    }
    if (!m.touchdownTick) continue;
    if (p.altitude - restFt > liftOffFt) m.liftedOff = true;
    if (i > 0) {
      const auto& q = samples[i - 1].position;
      m.rolledNm += gf_distanceNm({q.latitude, q.longitude}, {p.latitude, p.longitude});
    }
    if (i >= 200 && speeds[i] >= 0.0 && speeds[i - 100] >= 0.0 && samples[i - 100].tick >= *m.touchdownTick)
      m.hardestBrakingKtPerSecond = std::max(m.hardestBrakingKtPerSecond, speeds[i - 100] - speeds[i]);
    if (speeds[i] >= 0.0 && speeds[i] < stoppedKt) {
      for (std::size_t j = i >= static_cast<std::size_t>(stopWithinTicks) ? i - stopWithinTicks : 0; j < i; ++j)
        if (speeds[j] > stopFromKt && samples[j].tick >= *m.touchdownTick) {
          ++m.stopsFromSpeed;
          break;
        }
    }
    if (speeds[i] >= 0.0 && speeds[i] < rollingKt && samples[i].tick > *m.touchdownTick + 100) rolledOut = true;
    standing = speeds[i] >= 0.0 && speeds[i] < 1.0 ? standing + 1 : 0;
    m.longestStandTicks = std::max(m.longestStandTicks, standing);
    if (speeds[i] > rollingKt && !rolledOut) {
      double turn = std::fabs(std::remainder(p.heading - touchdownHeading, twoPi)) * radToDeg;
      m.largestTurnDeg = std::max(m.largestTurnDeg, turn);
    }
  }
  return m;
}

class LandingAnywhereBase : public TrafficTest {
protected:
  LandingAnywhereBase() {
    dbaseTables.aircraftTypes.insert("A321");
    dbaseTables.largeTypes.insert("A321");
    dbaseTables.aircraftTypes.insert("C56X");
    dbaseTables.buzjetTypes.insert("C56X");
    // No QNH: every altitude is as the feed gives it.
    trafficQnh.store(1013);
    anyLiveryAndTheUserAway();
  }
  ~LandingAnywhereBase() override {
    currentParkAirport = {};
    trafficQnh.store(1013);
  }
};

class LandingAnywhere : public LandingAnywhereBase, public testing::WithParamInterface<Setting> {};

TEST_P(LandingAnywhere, TheArrivalFlaresTouchesDownGentlyRollsOutAndNeitherStopsDeadNorTakesOffAgain) {
  const Setting& s = GetParam();
  if (s.parkAirport) currentParkAirport = {"KLAX", "LAX", lf_parkAt(s).latitude, lf_parkAt(s).longitude, s.groundFt};
  GroundModel ground;
  ground.elevationFt = s.groundFt;
  MotionHarness h(fake, ground);
  h.scheduleFixture(lf_arrival(s), 1000);
  h.runWhile([&] { return h.objectOf(arrivalHexid) == 0; }, 20000);
  const std::int32_t id = h.objectOf(arrivalHexid);
  ASSERT_NE(id, 0);
  h.runWhile([&] { return h.inSimulator(id); }, 90000);

  const Landing m = lf_measure(h.track[id], h.ground);
  const std::string found = fmt::format(
      "touchdown at {} at {:.0f} kt, sink {:.0f} ft/min, braking {:.1f} kt/s, {} stops from speed, stood {} ticks, "
      "lifted off {}, {:.1f} ft below the ground, rolled {:.2f} nm, turned {:.0f} deg\n{}",
      m.touchdownTick.value_or(-1), m.touchdownKt, m.touchdownSinkFpm, m.hardestBrakingKtPerSecond, m.stopsFromSpeed,
      m.longestStandTicks, m.liftedOff, m.lowestBelowGroundFt, m.rolledNm, m.largestTurnDeg,
      fmt::join(h.violations, "\n"));
  ASSERT_TRUE(m.touchdownTick) << found;
  EXPECT_TRUE(h.firstEvent(id, SimEventId::SPOILERS_SET, 16383)) << "it landed\n" << found;
  EXPECT_LE(m.touchdownSinkFpm, hardestTouchdownFpm) << found;
  EXPECT_LE(m.hardestBrakingKtPerSecond, hardestBrakingKtPerSecond) << found;
  EXPECT_EQ(m.stopsFromSpeed, 0) << found;
  EXPECT_FALSE(m.liftedOff) << found;
  EXPECT_LE(m.lowestBelowGroundFt, 1.0) << found;
  // It rolls out along the runway, not stopped where it touched down: no shorter than the
  // hardest braking a pilot accepts would stop it from its touchdown speed.
  const double shortestStopNm = m.touchdownKt * m.touchdownKt / (2.0 * hardestBrakingKtPerSecond) / 3600.0;
  EXPECT_GT(m.rolledNm, shortestStopNm) << found;
  EXPECT_LT(m.largestTurnDeg, largestRollTurnDeg) << found;
  if (s.leavesFromTheRunway) {
    EXPECT_LE(m.longestStandTicks, longestStandTicks) << found;
  }
  if (s.staleOlderSeconds > 0.0) {
    // Sent an older place after newer ones, it neither turns back to it before it lands nor
    // slides toward it once down: it touches down at a landing's speed and stays on its
    // runway, no longer than 11,100 ft.
    constexpr double slowestTouchdownKt = 90.0;
    constexpr double runwayNm = 1.83;
    EXPECT_GE(m.touchdownKt, slowestTouchdownKt) << found;
    EXPECT_LE(m.rolledNm, runwayNm) << found;
    EXPECT_TRUE(h.slides.empty()) << h.slides.size() << " slides\n" << found;
    EXPECT_TRUE(h.broken.empty()) << found;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LandingAnywhere,
    testing::Values(
        Setting{"NoParkAirport", false, laxElevationFt, 0.0, false, true},
        Setting{"NoParkAirportAltitudes300FtLow", false, laxElevationFt, -300.0, false, true},
        Setting{"NoParkAirportAltitudes300FtHigh", false, laxElevationFt, 300.0, false, true},
        Setting{"NoParkAirportField2200Ft", false, 2200.0, 2200.0 - laxElevationFt, false, true},
        Setting{"NoParkAirportStaleRepeats", false, laxElevationFt, 0.0, true, true},
        Setting{"ParkAirportAltitudes300FtLow", true, laxElevationFt, -300.0, false, false},
        Setting{"ParkAirportAltitudes300FtHigh", true, laxElevationFt, 300.0, false, false},
        Setting{"ParkAirportStaleRepeats", true, laxElevationFt, 0.0, true, false},
        Setting{"NoParkAirportStaleOlderRepeats", false, laxElevationFt, 0.0, true, true, "A321", 0.0, 30.0},
        Setting{"NoParkAirportStaleOlderRepeatsBusinessJet", false, laxElevationFt, 0.0, true, true, "C56X", 0.0, 50.0},
        Setting{"ParkAirportStaleOlderRepeats", true, laxElevationFt, 0.0, true, false, "A321", 0.0, 30.0}),
    [](const testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

// Its reports 150 to 500 ft low, the altitudes of a day without the local pressure, the
// arrival's final approach reads as below the park airport 1 to 2 nm out, where the Traffic
// Reader takes its reports for the ground at approach speed. It keeps flying down its descent
// to the runway, an airliner as a business jet, at Los Angeles as at a field 2,200 ft up,
// whether the QNH is known or not, and wherever the airport's reference point lies beside its
// line: it touches down near the threshold, neither short of it (an airliner once landed
// 2.2 nm short, sliding onto the runway at 139 to 182 kt) nor so far along that the runway
// is left behind.
TEST_F(LandingAnywhereBase, AnApproachWhoseReportsLieBelowTheFieldFliesDownToTheRunway) {
  struct Case {
    double groundFt;
    double offsetFt;
    std::int32_t qnh;
    const char* type = "A321";
    double parkNorthNm = 0.0;
  };
  const Case cases[] = {{laxElevationFt, -300.0, 1013},
                        {laxElevationFt, -500.0, 1013},
                        {2200.0, -300.0, 1013},
                        {laxElevationFt, -300.0, 1024},
                        {laxElevationFt, -150.0, 1013},
                        {laxElevationFt, -300.0, 1013, "C56X"},
                        {2200.0, -150.0, 1013, "C56X"},
                        {laxElevationFt, -300.0, 1013, "A321", 1.5},
                        {laxElevationFt, -150.0, 1013, "C56X", -1.5},
                        {2200.0, -300.0, 1013, "C56X", 1.5},
                        {2200.0, -150.0, 1013, "A321", -1.5}};
  // The threshold of the runway: where the unshifted reports are 75 ft over it, 1.24 nm east of
  // the airport's reference point; a touchdown may lie up to 0.3 nm before it.
  constexpr double thresholdEastNm = 1.24;
  constexpr double shortestNm = 0.3;
  // Half of the shorter of its runways.
  constexpr double longestNm = 0.75;
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {:.0f} ft low at a field at {:.0f} ft, QNH {}, reference point {:.1f} nm north",
                             c.type, -c.offsetFt, c.groundFt, c.qnh, c.parkNorthNm));
    traffic.liveList.clear();
    clearSent();
    setTick(1000);
    trafficQnh.store(c.qnh);
    const Setting s{"low", true,  c.groundFt, c.groundFt - laxElevationFt + c.offsetFt,
                    false, false, c.type,     c.parkNorthNm};
    currentParkAirport = {"KLAX", "LAX", lf_parkAt(s).latitude, lf_parkAt(s).longitude, c.groundFt};
    GroundModel ground;
    ground.elevationFt = c.groundFt;
    MotionHarness h(fake, ground);
    h.scheduleFixture(lf_arrival(s), 1000);
    h.runWhile([&] { return h.objectOf(arrivalHexid) == 0; }, 20000);
    const std::int32_t id = h.objectOf(arrivalHexid);
    ASSERT_NE(id, 0);
    h.runWhile([&] { return h.inSimulator(id) && gf_tickCounter() < 1000 + 60000; }, 90000);
    const Landing m = lf_measure(h.track[id], h.ground);
    ASSERT_TRUE(m.touchdownTick);
    const double eastNm = (m.touchdownAt.longitude - laxLon) * 60.0 * std::cos(laxLat * degToRad);
    EXPECT_LE(eastNm, thresholdEastNm + shortestNm) << "touched down " << eastNm << " nm east of the airport";
    EXPECT_GE(eastNm, thresholdEastNm - longestNm) << "touched down " << eastNm << " nm east of the airport";
    EXPECT_LE(m.touchdownSinkFpm, hardestTouchdownFpm);
    EXPECT_EQ(m.stopsFromSpeed, 0);
    EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
    EXPECT_TRUE(h.slides.empty()) << h.slides.size() << " slides";
  }
}

} // namespace
