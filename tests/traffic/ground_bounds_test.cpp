// On the ground an aircraft does what a real one of its size can, whatever its reports say:
// made-up flights of three sizes at fields at sea level and 2,200 ft up, whose reports pause
// or stop, flown whole through the harness and judged against fixed limits a pilot would
// accept.
#include "airports/park_airport.h"
#include "airports/stands.h"
#include "feeds/qnh_reader.h"
#include "motion_harness.h"
#include "report_stretches.h"
#include "traffic_fixture.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

// What a pilot accepts of an aircraft on the ground, in fixed numbers. Airliners taxi at up
// to 30 kt on long straight taxiways, light aircraft at 20; a few knots more are the measure
// of a second. On a runway at speed the nose wheel keeps the centreline: a few metres off it
// and the track turning a few degrees a second at most. Nothing is taken away rolling faster
// than a walk.
constexpr double taxiAllowanceKt = 3.0;
constexpr double onTheLineM = 15.0;
constexpr double fastKt = 40.0;
constexpr double gentlestTurnDegPerSec = 3.0;
constexpr double walkingKt = 3.0;
// A taxiway lies this far to the side of the runway's line, or farther.
constexpr double offTheRunwayM = 60.0;

struct SizeOf {
  const char* type;
  double taxiTopKt;
  double approachKt;
  double touchdownKt;
};
constexpr SizeOf light{"C172", 20.0, 75.0, 60.0};
constexpr SizeOf large{"A320", 30.0, 160.0, 140.0};
constexpr SizeOf heavy{"B77W", 30.0, 170.0, 150.0};

// A straight line through a place, to measure how far to the side of it the aircraft rolls.
struct Line {
  double lat = 0.0;
  double lon = 0.0;
  double track = 0.0; // radians
  double sideM(double pLat, double pLon) const {
    const double north = (pLat - lat) * 60.0 * 1852.0;
    const double east = gf_longitudeDelta(lon, pLon) * 60.0 * 1852.0 * std::cos(lat * degToRad);
    return east * std::cos(track) - north * std::sin(track);
  }
  double alongM(double pLat, double pLon) const {
    const double north = (pLat - lat) * 60.0 * 1852.0;
    const double east = gf_longitudeDelta(lon, pLon) * 60.0 * 1852.0 * std::cos(lat * degToRad);
    return north * std::cos(track) + east * std::sin(track);
  }
};

// One second of what the simulator showed: the speed and track over it, the nose halfway.
struct Second {
  std::int32_t tick = 0;
  double lat = 0.0;
  double lon = 0.0;
  double kt = 0.0;
  double track = 0.0; // radians
  bool onGround = false;
};

// How near the aircraft came to a report, metres.
double lf_closestM(const std::vector<Sample>& samples, const FixtureReport& r) {
  double closest = std::numeric_limits<double>::infinity();
  for (const Sample& s : samples)
    closest = std::min(closest, gf_distanceNm({s.position.latitude, s.position.longitude},
                                              {r.report.point.latitude, r.report.point.longitude}) *
                                    1852.0);
  return closest;
}

std::vector<Second> lf_seconds(const std::vector<Sample>& samples) {
  std::vector<Second> seconds;
  for (const auto& [a, middle, b] : gf_wholeSeconds(samples)) {
    const GeoPosition from{a.position.latitude, a.position.longitude};
    const GeoPosition to{b.position.latitude, b.position.longitude};
    seconds.push_back({b.tick, to.latitude, to.longitude, gf_distanceNm(from, to) * 3600.0, gf_initialBearing(from, to),
                       a.onGround && b.onGround});
  }
  return seconds;
}

// What a pilot watching one aircraft on the ground would have seen, measured, and where the
// worst of each was.
struct GroundView {
  double fastestTaxiKt = 0.0;      // on the ground off the runway
  double widestAtSpeedM = 0.0;     // off the runway's line above 40 kt on the ground
  double sharpestAtSpeedDeg = 0.0; // the track turning in a second above 40 kt on the ground
  std::vector<double> removedAtKt; // the speed of its last second, each time it was taken away
  std::size_t shown = 0;           // times it was created
  std::string taxiAt, widestAt, sharpestAt;
  std::string worst() const {
    return fmt::format("taxi: {}; off the line: {}; turning: {}", taxiAt, widestAt, sharpestAt);
  }
};

// Without a runway every second on the ground is a taxi's.
GroundView lf_view(const MotionHarness& h, const std::optional<Line>& runway, std::int32_t endTick) {
  GroundView v;
  const auto note = [](double value, double& worst, std::string& at, const Second& s) {
    if (value <= worst) return;
    worst = value;
    at = fmt::format("{:.1f} at {:.0f} kt at tick {}", value, s.kt, s.tick);
  };
  for (const auto& [id, samples] : h.track) {
    ++v.shown;
    const std::vector<Second> seconds = lf_seconds(samples);
    for (std::size_t i = 0; i < seconds.size(); ++i) {
      const Second& s = seconds[i];
      if (!s.onGround) continue;
      const double side = runway ? std::fabs(runway->sideM(s.lat, s.lon)) : offTheRunwayM + 1.0;
      if (side > offTheRunwayM) note(s.kt, v.fastestTaxiKt, v.taxiAt, s);
      if (s.kt <= fastKt || !runway) continue;
      note(side, v.widestAtSpeedM, v.widestAt, s);
      const Second* before = i >= 100 ? &seconds[i - 100] : nullptr;
      if (before && before->onGround && before->kt > fastKt && before->tick == s.tick - 100)
        note(std::fabs(std::remainder(s.track - before->track, twoPi)) * radToDeg, v.sharpestAtSpeedDeg, v.sharpestAt,
             s);
    }
    if (!seconds.empty() && samples.back().tick < endTick - 1) v.removedAtKt.push_back(seconds.back().kt);
  }
  return v;
}

// An arrival straight in along `trackDeg`: a 3 deg approach from 1,500 ft, a landing roll slowing to
// a taxi, a turn off the runway and a taxi. The line of the runway runs through its last
// report in the air.
struct Arrival {
  std::vector<FixtureReport> reports;
  double lastAirborneSeconds = 0.0;
  Line runway;
};

Arrival lf_arrival(const SizeOf& size, double fieldFt, double trackDeg, double taxiSeconds = 120.0) {
  constexpr double approachFt = 1500.0;
  constexpr double glideSlope = 0.0524; // tan 3 deg
  const double approachSeconds = approachFt / (size.approachKt * 6076.11549 / 3600.0 * glideSlope);
  // It touches down near the park airport's reference point.
  const double approachNm = (size.approachKt + size.touchdownKt) / 2.0 * approachSeconds / 3600.0;
  StretchSetting setting;
  setting.type = size.type;
  setting.raiseFt = fieldFt;
  setting.startNorthNm = -approachNm * std::cos(trackDeg * degToRad);
  setting.startEastNm = -approachNm * std::sin(trackDeg * degToRad);
  const std::vector<Stretch> stretches{
      {approachSeconds, size.approachKt, size.touchdownKt, trackDeg, approachFt, 1},
      {30, size.touchdownKt, 20, trackDeg},
      {taxiSeconds, 15, 15, trackDeg + 90},
  };
  Arrival a;
  a.reports = gf_stretchReports(stretches, setting);
  const auto lastAir = std::find_if(a.reports.rbegin(), a.reports.rend(),
                                    [](const FixtureReport& r) { return r.report.point.airborne; });
  a.lastAirborneSeconds = lastAir->offsetSeconds;
  a.runway = {lastAir->report.point.latitude, lastAir->report.point.longitude, trackDeg * degToRad};
  return a;
}

void lf_inOrder(std::vector<FixtureReport>& reports) {
  std::stable_sort(reports.begin(), reports.end(),
                   [](const FixtureReport& x, const FixtureReport& y) { return x.offsetSeconds < y.offsetSeconds; });
}

class GroundBounds : public TrafficTest {
protected:
  GroundBounds() {
    for (const SizeOf& s : {light, large, heavy}) dbaseTables.aircraftTypes.insert(s.type);
    dbaseTables.largeTypes.insert(large.type);
    dbaseTables.heavyTypes.insert(heavy.type);
    trafficQnh.store(1013);
    anyLiveryAndTheUserAway();
  }
  ~GroundBounds() override {
    currentParkAirport = {};
    trafficQnh.store(1013);
  }

  // Flies the reports over flat ground at `fieldFt`, the park airport there when `park`; the
  // harness kept for the measures, run until the last report has been due a minute.
  // The park airport's reference point at `parkAt`, else at Los Angeles.
  std::unique_ptr<MotionHarness> fly(const std::vector<FixtureReport>& reports, double fieldFt, bool park,
                                     GeoPosition parkAt = {laxLat, laxLon}) {
    traffic.liveList.clear();
    clearSent();
    currentParkAirport = park ? AirportData{"KLAX", "LAX", parkAt.latitude, parkAt.longitude, fieldFt} : AirportData{};
    GroundModel ground;
    ground.elevationFt = fieldFt;
    auto h = std::make_unique<MotionHarness>(fake, ground);
    setTick(1000);
    h->scheduleFixture(reports, 1000);
    h->runUntil(endTick(reports));
    return h;
  }
  static std::int32_t endTick(const std::vector<FixtureReport>& reports) {
    return 1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000 + 6000;
  }
  static std::string found(const MotionHarness& h, const GroundView& v) {
    return fmt::format("{}\nremoved at {} kt\n{}\n{}", v.worst(), fmt::join(v.removedAtKt, ", "),
                       fmt::join(h.violations, "\n"), h.pilotChecks.summary());
  }
  // No check a pilot would not accept, of those named.
  static void expectNone(const MotionHarness& h, std::initializer_list<Unaccepted> kinds, const std::string& why) {
    for (const Unaccepted kind : kinds) EXPECT_EQ(h.pilotChecks.count(kind), 0) << gf_unacceptedName(kind) << why;
  }
};

// Near the park airport the feed keeps the reports of the ground, but they often come only a
// minute or three after the last report in the air, and the feed may send that last report
// again meanwhile. The aircraft lands, rolls out, waits for its reports as a paused taxi
// waits and taxis on after them: it never vanishes from the runway to come back on a taxiway.
TEST_F(GroundBounds, ALandingWhoseGroundReportsComeMinutesLaterWaitsForThemAndTaxisOn) {
  struct Case {
    const SizeOf& size;
    double fieldFt;
    double trackDeg;
    double pauseSeconds; // after the last report in the air
    bool staleRepeats;   // that report sent again every 2 s, until a minute after the first on the ground
  };
  const Case cases[] = {
      {large, 125, 0, 60, false},
      {heavy, 2200, 250, 170, true},
      {light, 125, 120, 120, true},
      {large, 2200, 70, 170, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} ft, first ground report {} s after the last in the air{}", c.size.type,
                             c.fieldFt, c.pauseSeconds, c.staleRepeats ? ", which is sent again" : ""));
    Arrival a = lf_arrival(c.size, c.fieldFt, c.trackDeg, 240.0);
    const FixtureReport lastAir = *std::find_if(a.reports.begin(), a.reports.end(), [&](const FixtureReport& r) {
      return r.offsetSeconds == a.lastAirborneSeconds;
    });
    std::erase_if(a.reports, [&](const FixtureReport& r) {
      return r.offsetSeconds > a.lastAirborneSeconds && r.offsetSeconds < a.lastAirborneSeconds + c.pauseSeconds;
    });
    for (double t = 2.0; c.staleRepeats && t < c.pauseSeconds + 60.0; t += 2.0) {
      FixtureReport stale = lastAir;
      stale.offsetSeconds += t + 0.5;
      stale.report.timestamp += t + 0.5;
      a.reports.push_back(stale);
    }
    lf_inOrder(a.reports);
    const auto h = fly(a.reports, c.fieldFt, true);
    const GroundView v = lf_view(*h, a.runway, endTick(a.reports));
    const std::string why = found(*h, v);
    EXPECT_EQ(v.shown, 1u) << "never taken away and shown again" << why;
    EXPECT_TRUE(h->vanishes.empty()) << why;
    EXPECT_TRUE(v.removedAtKt.empty()) << why;
    EXPECT_LE(v.fastestTaxiKt, c.size.taxiTopKt + taxiAllowanceKt) << why;
    EXPECT_LE(v.widestAtSpeedM, onTheLineM) << why;
    expectNone(*h, {Unaccepted::StopFromSpeed, Unaccepted::NoseOffTrack, Unaccepted::LiftOffWithoutRoll}, why);
  }
}

// Away from the park airport the feed drops every report on the ground: a landed aircraft has
// nothing to wait for. It rolls out along the runway to a walk, and only then goes.
TEST_F(GroundBounds, ALandingWithoutGroundReportsRollsOutToAWalkBeforeItGoes) {
  struct Case {
    const SizeOf& size;
    double fieldFt;
    double trackDeg;
  };
  const Case cases[] = {{light, 2200, 30}, {large, 125, 180}, {heavy, 125, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} ft", c.size.type, c.fieldFt));
    Arrival a = lf_arrival(c.size, c.fieldFt, c.trackDeg);
    std::erase_if(a.reports, [](const FixtureReport& r) { return !r.report.point.airborne; });
    const auto h = fly(a.reports, c.fieldFt, false);
    const GroundView v = lf_view(*h, a.runway, endTick(a.reports));
    const std::string why = found(*h, v);
    EXPECT_TRUE(h->firstEvent(h->track.begin()->first, SimEventId::SPOILERS_SET, 16383)) << "it landed" << why;
    ASSERT_EQ(v.removedAtKt.size(), 1u) << why;
    EXPECT_LE(v.removedAtKt.front(), walkingKt) << why;
    EXPECT_LE(v.widestAtSpeedM, onTheLineM) << why;
    expectNone(*h, {Unaccepted::StopFromSpeed, Unaccepted::NoseOffTrack, Unaccepted::Braking}, why);
  }
}

// Near the park airport a landed aircraft whose reports on the ground never come waits for
// them on its runway only as long as the feed takes to send the first, then goes from a
// standstill: it does not block the runway for the rest of the pilot's session.
TEST_F(GroundBounds, ALandingWhoseGroundReportsNeverComeLeavesItsRunwayFromAStandstill) {
  constexpr double longestWaitSeconds = 300.0; // the feed's three minutes, the flare and the roll-out
  for (const SizeOf& size : {large, light}) {
    SCOPED_TRACE(size.type);
    Arrival a = lf_arrival(size, 125, 200);
    std::erase_if(a.reports, [](const FixtureReport& r) { return !r.report.point.airborne; });
    const auto h = fly(a.reports, 125, true);
    const std::int32_t end = 1000 + static_cast<std::int32_t>((a.lastAirborneSeconds + 600.0) * 100);
    h->runUntil(end);
    const GroundView v = lf_view(*h, a.runway, end);
    const std::string why = found(*h, v);
    ASSERT_EQ(v.removedAtKt.size(), 1u) << why;
    EXPECT_LE(v.removedAtKt.front(), walkingKt) << why;
    const std::int32_t gone = h->track.begin()->second.back().tick;
    EXPECT_LE(gone, 1000 + (a.lastAirborneSeconds + longestWaitSeconds) * 100) << why;
  }
}

// Where its reports on the ground may still come, a landed aircraft waits for them, but not on
// its runway, where the next arrival is two minutes behind it: it rolls out to a taxi's pace,
// turns off gently toward the terminal and stops clear of the runway. When its reports come it
// taxis on to them; when none come it goes from where it waits, standing.
TEST_F(GroundBounds, ALandingThatWaitsForItsGroundReportsTurnsOffItsRunwayToWait) {
  enum class Stands { None, Known, Unplaced };
  constexpr double runwayHalfWidthM = 45.0;
  constexpr double terminalAsideM = 1000.0;
  constexpr double longestWaitSeconds = 300.0; // the feed's three minutes, the flare and the roll-out
  constexpr double reachedM = 30.0;
  struct Case {
    const SizeOf& size;
    double halfSpanM;
    double fieldFt;
    double trackDeg;
    double terminalSide;                // +1: to the right of the runway, -1: to the left
    std::optional<double> pauseSeconds; // of the first ground report after the last in the air; none: never
    // None: the airport's reference point lies on the terminal's side. Known: its stands are
    // known, on the terminal's side, and its reference point lies on the other side of the
    // runway. Unplaced: its stands are listed without a position (0, 0, which lies to the other
    // side of the runway), and its reference point lies on the terminal's side.
    Stands stands = Stands::None;
  };
  const Case cases[] = {
      {large, 17.9, 125, 40, 1, 150},
      {heavy, 32.4, 2200, 250, -1, 170},
      {light, 5.5, 2200, 120, -1, 120},
      {heavy, 32.4, 125, 300, 1, {}},
      {light, 5.5, 125, 10, 1, {}},
      {large, 17.9, 2200, 190, -1, {}},
      {large, 17.9, 125, 130, -1, 150, Stands::Known},
      {light, 5.5, 2200, 330, 1, {}, Stands::Known},
      {large, 17.9, 2200, 130, 1, 150, Stands::Unplaced},
      {heavy, 32.4, 125, 330, -1, {}, Stands::Unplaced},
      {light, 5.5, 1000, 20, -1, 120, Stands::Unplaced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} ft along {} deg, terminal to the {}, first ground report {}{}", c.size.type,
                             c.fieldFt, c.trackDeg, c.terminalSide > 0 ? "right" : "left",
                             c.pauseSeconds ? fmt::format("{} s after the last in the air", *c.pauseSeconds) : "never",
                             c.stands == Stands::Known      ? ", stands known"
                             : c.stands == Stands::Unplaced ? ", stands without a position"
                                                            : ""));
    Arrival a = lf_arrival(c.size, c.fieldFt, c.trackDeg, 240.0);
    std::erase_if(a.reports, [&](const FixtureReport& r) {
      return r.offsetSeconds > a.lastAirborneSeconds &&
             (!c.pauseSeconds || r.offsetSeconds < a.lastAirborneSeconds + *c.pauseSeconds);
    });
    const GeoPosition terminal =
        gf_destinationPoint({a.runway.lat, a.runway.lon}, a.runway.track + c.terminalSide * std::numbers::pi / 2.0,
                            terminalAsideM / 1852.0 * 6076.11549);
    const FixtureReport last = a.reports.back();
    standList.clear();
    if (c.stands == Stands::Known) {
      StandData stand;
      stand.number = 1;
      stand.name = "GATE 1";
      stand.lat = terminal.latitude;
      stand.lon = terminal.longitude;
      standList.push_back(std::move(stand));
    }
    if (c.stands == Stands::Unplaced) {
      const double unplacedSide =
          std::sin(gf_initialBearing({a.runway.lat, a.runway.lon}, {0.0, 0.0}) - a.runway.track) >= 0.0 ? 1.0 : -1.0;
      ASSERT_EQ(unplacedSide, -c.terminalSide) << "the place of no position lies across the runway";
      for (const int number : {1, 2, 3}) {
        StandData stand;
        stand.number = number;
        stand.name = fmt::format("GATE {}", number);
        standList.push_back(std::move(stand));
      }
    }
    const GeoPosition parkAt = c.stands == Stands::Known
                                   ? gf_destinationPoint({a.runway.lat, a.runway.lon},
                                                         a.runway.track - c.terminalSide * std::numbers::pi / 2.0,
                                                         terminalAsideM / 1852.0 * 6076.11549)
                                   : terminal;
    const auto h = fly(a.reports, c.fieldFt, true, parkAt);
    // Late, it catches up with its reports no faster than a taxi: it is given four minutes more.
    const std::int32_t end = c.pauseSeconds ? endTick(a.reports) + 24000
                                            : 1000 + static_cast<std::int32_t>((a.lastAirborneSeconds + 600.0) * 100);
    h->runUntil(end);
    const GroundView v = lf_view(*h, a.runway, end);
    const std::string why = found(*h, v);
    ASSERT_EQ(v.shown, 1u) << "never taken away and shown again" << why;
    // Where it stood longest while it waited, and how long it stood at a time on its runway.
    const double waitedUntil = 1000 + (a.lastAirborneSeconds + c.pauseSeconds.value_or(600.0)) * 100;
    struct Stand {
      double seconds = 0.0;
      double sideM = 0.0;
    };
    Stand longest, onRunway, current;
    std::optional<std::int32_t> stoodFrom;
    for (const Second& s : lf_seconds(h->track.begin()->second)) {
      if (!s.onGround || s.kt >= 1.0) {
        stoodFrom.reset();
        continue;
      }
      if (!stoodFrom) stoodFrom = s.tick;
      current = {(s.tick - *stoodFrom) / 100.0, a.runway.sideM(s.lat, s.lon)};
      if (current.seconds > longest.seconds && s.tick <= waitedUntil) longest = current;
      if (std::fabs(current.sideM) <= runwayHalfWidthM && a.runway.alongM(s.lat, s.lon) >= -100.0 &&
          current.seconds > onRunway.seconds)
        onRunway = current;
    }
    EXPECT_LE(onRunway.seconds, 60.0) << "stood on its runway" << why;
    EXPECT_GE(longest.seconds, 30.0) << "waited" << why;
    EXPECT_GE(longest.sideM * c.terminalSide, runwayHalfWidthM + c.halfSpanM)
        << "waited clear of its runway, on the terminal's side" << why;
    EXPECT_LE(v.fastestTaxiKt, c.size.taxiTopKt + taxiAllowanceKt) << why;
    EXPECT_LE(v.widestAtSpeedM, onTheLineM) << why;
    EXPECT_LE(v.sharpestAtSpeedDeg, gentlestTurnDegPerSec) << why;
    expectNone(*h,
               {Unaccepted::StandingOnRunway, Unaccepted::StopFromSpeed, Unaccepted::NoseOffTrack,
                Unaccepted::TailFirst, Unaccepted::TurnAtSpeed, Unaccepted::LiftOffWithoutRoll},
               why);
    if (c.pauseSeconds) {
      EXPECT_TRUE(h->vanishes.empty()) << why;
      for (const double kt : v.removedAtKt) EXPECT_LE(kt, walkingKt) << why;
      EXPECT_LE(lf_closestM(h->track.begin()->second, last), reachedM) << "its last report reached" << why;
    } else {
      ASSERT_EQ(v.removedAtKt.size(), 1u) << why;
      EXPECT_LE(v.removedAtKt.front(), walkingKt) << why;
      const std::int32_t gone = h->track.begin()->second.back().tick;
      EXPECT_LE(gone, 1000 + (a.lastAirborneSeconds + longestWaitSeconds) * 100) << why;
    }
  }
  standList.clear();
}

// Near the park airport the feed may send an old report of the landing roll again, fast, while
// the landed aircraft waits for its next reports clear of the runway it turned off: that is
// no place it was just reported at, and it does not taxi back up its runway toward it.
TEST_F(GroundBounds, ALandedAircraftWaitingOffItsRunwayDoesNotDriveBackUpItToAnOldReportSentAgain) {
  struct Case {
    const SizeOf& size;
    double fieldFt;
    double trackDeg;
    double pauseSeconds;  // of the ground reports after the first on the ground
    double repeatSeconds; // from the last report in the air on, the first on the ground is sent again every 10 s
  };
  const Case cases[] = {
      {large, 125, 70, 170, 90},
      {heavy, 2200, 250, 170, 100},
      {light, 1000, 160, 150, 80},
  };
  // A few metres of a stop's settling; a taxi back up the runway is hundreds.
  constexpr double settlingM = 10.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} ft along {} deg, ground reports pause {} s, the first sent again from {} s on",
                             c.size.type, c.fieldFt, c.trackDeg, c.pauseSeconds, c.repeatSeconds));
    Arrival a = lf_arrival(c.size, c.fieldFt, c.trackDeg, 240.0);
    const FixtureReport touchdown = *std::find_if(a.reports.begin(), a.reports.end(),
                                                  [](const FixtureReport& r) { return !r.report.point.airborne; });
    std::erase_if(a.reports, [&](const FixtureReport& r) {
      return r.offsetSeconds > touchdown.offsetSeconds && r.offsetSeconds < a.lastAirborneSeconds + c.pauseSeconds;
    });
    const double resumed = a.lastAirborneSeconds + c.pauseSeconds;
    for (double t = c.repeatSeconds; t < c.pauseSeconds; t += 10.0) {
      FixtureReport old = touchdown;
      old.offsetSeconds = a.lastAirborneSeconds + t + 0.5;
      old.report.timestamp += old.offsetSeconds - touchdown.offsetSeconds;
      a.reports.push_back(old);
    }
    lf_inOrder(a.reports);
    const auto h = fly(a.reports, c.fieldFt, true);
    const GroundView v = lf_view(*h, a.runway, endTick(a.reports));
    const std::string why = found(*h, v);
    ASSERT_EQ(v.shown, 1u) << why;
    // Until its reports resume: how far back along its runway it came from the farthest it had
    // rolled, once the first old report had come.
    const auto arrival = [](double offsetSeconds) { return 1000 + static_cast<std::int32_t>(offsetSeconds * 100); };
    const std::int32_t from = arrival(a.lastAirborneSeconds + c.repeatSeconds);
    const std::int32_t to = arrival(resumed);
    double farthestM = -std::numeric_limits<double>::infinity();
    double backM = 0.0;
    for (const Sample& s : h->track.begin()->second) {
      if (s.tick >= to) break;
      const double alongM = a.runway.alongM(s.position.latitude, s.position.longitude);
      farthestM = std::max(farthestM, alongM);
      if (s.tick >= from) backM = std::max(backM, farthestM - alongM);
    }
    EXPECT_LE(backM, settlingM) << fmt::format("drove back {:.0f} m up its runway", backM) << why;
    EXPECT_TRUE(h->vanishes.empty()) << why;
    EXPECT_LE(v.fastestTaxiKt, c.size.taxiTopKt + taxiAllowanceKt) << why;
    expectNone(*h, {Unaccepted::StopFromSpeed, Unaccepted::TailFirst, Unaccepted::TurnAtSpeed}, why);
  }
}

// A landing whose reports on the ground pause and resume where it has already rolled past: its
// way lies behind it once it has slowed. Only a pushback moves tail first; it turns round
// where it stands and taxis back to its reports.
TEST_F(GroundBounds, ALandingThatRolledPastItsGroundReportsTurnsRoundRatherThanCreepBackTailFirst) {
  constexpr double reachedM = 30.0;
  struct Case {
    const SizeOf& size;
    double fieldFt;
    double trackDeg;
    double pauseSeconds; // after the last report in the air; the reports resume just past it
  };
  const Case cases[] = {{heavy, 2200, 70, 12}, {light, 125, 200, 4}, {large, 125, 340, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} ft along {} deg", c.size.type, c.fieldFt, c.trackDeg));
    Arrival a = lf_arrival(c.size, c.fieldFt, c.trackDeg);
    const double resume = a.lastAirborneSeconds + c.pauseSeconds;
    std::erase_if(a.reports, [&](const FixtureReport& r) {
      return r.offsetSeconds > a.lastAirborneSeconds && r.offsetSeconds < resume;
    });
    // The reports after the pause are moved back down the runway, the first of them to 60 m
    // past the last report in the air, behind an aircraft still rolling fast.
    const auto first = std::find_if(a.reports.begin(), a.reports.end(),
                                    [&](const FixtureReport& r) { return r.offsetSeconds >= resume; });
    const double backNm =
        (a.runway.alongM(first->report.point.latitude, first->report.point.longitude) - 60.0) / 1852.0;
    for (FixtureReport& r : a.reports) {
      if (r.offsetSeconds < resume) continue;
      const GeoPosition p = gf_destinationPoint({r.report.point.latitude, r.report.point.longitude},
                                                a.runway.track + std::numbers::pi, backNm * 6076.11549);
      r.report.point.latitude = p.latitude;
      r.report.point.longitude = p.longitude;
    }
    const FixtureReport last = a.reports.back();
    const auto h = fly(a.reports, c.fieldFt, true);
    const GroundView v = lf_view(*h, a.runway, endTick(a.reports));
    const std::string why = found(*h, v);
    ASSERT_EQ(v.shown, 1u) << why;
    expectNone(*h, {Unaccepted::TailFirst}, why);
    EXPECT_LE(lf_closestM(h->track.begin()->second, last), reachedM) << "its last report reached" << why;
  }
}

// Altitudes a few hundred feet high (a day without the local pressure) bring an arrival to its
// first report on the ground still flaring, and the reports after it have it turning off the
// runway at a taxi's pace, beside or behind the aircraft by the time it gets there. It touches
// down straight ahead and turns to them on its wheels: nothing moves sideways or tail first,
// in the air as on the ground.
TEST_F(GroundBounds, AnArrivalStillFlaringAtItsTouchdownReportLandsAheadRatherThanFlySidewaysToTheTurnOff) {
  struct Case {
    const SizeOf& size;
    double fieldFt;
    double trackDeg;
    double highFt; // added to every report in the air
    double side;   // the turn-off to the right (1) or left (-1)
  };
  const Case cases[] = {
      {large, 125, 210, 300, 1}, {heavy, 2200, 40, 300, -1}, {large, 2200, 120, 150, -1}, {light, 125, 300, 300, 1}};
  // After the touchdown report: seconds, metres on along the runway and to the side, knots,
  // and the track off the runway's; then a straight taxi away from it.
  struct TurnOff {
    double seconds, alongM, sideM, kt, turnDeg;
  };
  constexpr TurnOff turnOff[] = {{10, 120, 30, 17, 40}, {20, 140, 100, 16, 100}, {30, 110, 140, 26, 145}};
  constexpr double taxiKt = 25.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(
        fmt::format("{} at {} ft along {} deg, reports {} ft high", c.size.type, c.fieldFt, c.trackDeg, c.highFt));
    Arrival a = lf_arrival(c.size, c.fieldFt, c.trackDeg);
    const FixtureReport touchdown = *std::find_if(a.reports.begin(), a.reports.end(),
                                                  [](const FixtureReport& r) { return !r.report.point.airborne; });
    std::erase_if(a.reports, [&](const FixtureReport& r) { return r.offsetSeconds > touchdown.offsetSeconds; });
    for (FixtureReport& r : a.reports)
      if (r.report.point.airborne) r.report.point.altitude += c.highFt;
    const double track = c.trackDeg * degToRad;
    const GeoPosition at{touchdown.report.point.latitude, touchdown.report.point.longitude};
    const auto report = [&](double seconds, GeoPosition p, double kt, double trackDeg) {
      FixtureReport r = touchdown;
      r.offsetSeconds += seconds;
      r.report.timestamp += seconds;
      r.report.point.latitude = p.latitude;
      r.report.point.longitude = p.longitude;
      r.report.point.groundSpeed = kt;
      r.report.point.trueAirspeed = kt;
      r.report.point.track = std::fmod(trackDeg + 360.0, 360.0);
      a.reports.push_back(r);
    };
    constexpr double feetPerMetre = 3.28084;
    GeoPosition last = at;
    for (const TurnOff& t : turnOff) {
      const GeoPosition along = gf_destinationPoint(at, track, t.alongM * feetPerMetre);
      last = gf_destinationPoint(along, track + c.side * std::numbers::pi / 2.0, t.sideM * feetPerMetre);
      report(t.seconds, last, t.kt, c.trackDeg + c.side * t.turnDeg);
    }
    const double awayDeg = c.trackDeg + c.side * 160.0;
    for (int k = 1; k <= 8; ++k) {
      last = gf_destinationPoint(last, awayDeg * degToRad, taxiKt * 10.0 / 3600.0 * 6076.11549);
      report(30.0 + 10.0 * k, last, taxiKt, awayDeg);
    }
    const auto h = fly(a.reports, c.fieldFt, true);
    const GroundView v = lf_view(*h, a.runway, endTick(a.reports));
    const std::string why = found(*h, v);
    ASSERT_EQ(v.shown, 1u) << why;
    EXPECT_TRUE(h->firstEvent(h->track.begin()->first, SimEventId::SPOILERS_SET, 16383)) << "it landed" << why;
    std::vector<std::string> slid;
    for (const Slide& s : h->slides)
      slid.push_back(fmt::format("{:.0f} deg at {:.0f} kt ({})", s.largestDeg, s.speedKt, gf_phaseName(s.phase)));
    EXPECT_TRUE(slid.empty()) << fmt::format("slid {}", fmt::join(slid, "; ")) << why;
    expectNone(*h, {Unaccepted::NoseOffTrack, Unaccepted::TailFirst, Unaccepted::StopFromSpeed}, why);
  }
}

// Into a strong wind an approach is flown far slower over the ground than the aircraft flies,
// an airliner at 55 to 65 kt, coming down at the rate it always does, 500 to 700 ft a minute.
// Its reports, 10 to 20 s apart as a feed sends them, still come down steadily a few hundred
// feet over the ground, too slow for its size to fly in still air. It flies down its approach
// to the runway: it is not put on the ground a mile short of it at the first such report.
TEST_F(GroundBounds, AnApproachIntoAStrongWindIsFlownDownToTheRunwayNotLandedShort) {
  struct Case {
    const SizeOf& size;
    double fieldFt;
    double trackDeg;
    double approachKt; // over the ground
    double sinkFpm;
    double stepSeconds;
  };
  const Case cases[] = {
      {large, 125, 250, 60, 650, 10}, {heavy, 2200, 70, 65, 700, 20}, {large, 2200, 160, 55, 500, 15}};
  constexpr double approachFt = 1500.0;
  // A touchdown may lie this far before the place where the reports reach the runway.
  constexpr double shortestNm = 0.3;
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} ft, {} kt over the ground at {} ft/min, reports {} s apart", c.size.type,
                             c.fieldFt, c.approachKt, c.sinkFpm, c.stepSeconds));
    const double seconds = approachFt / c.sinkFpm * 60.0;
    const double approachNm = c.approachKt * seconds / 3600.0;
    StretchSetting setting;
    setting.type = c.size.type;
    setting.raiseFt = c.fieldFt;
    setting.stepSeconds = c.stepSeconds;
    setting.startNorthNm = -approachNm * std::cos(c.trackDeg * degToRad);
    setting.startEastNm = -approachNm * std::sin(c.trackDeg * degToRad);
    std::vector<FixtureReport> reports = gf_stretchReports(
        {{seconds, c.approachKt, c.approachKt, c.trackDeg, approachFt, 1}, {30, c.approachKt, 10, c.trackDeg}},
        setting);
    // Away from the park airport the feed drops the reports on the ground.
    std::erase_if(reports, [](const FixtureReport& r) { return !r.report.point.airborne; });
    const auto h = fly(reports, c.fieldFt, false);
    const Line runway{laxLat, laxLon, c.trackDeg * degToRad};
    std::optional<double> touchdownNm;
    for (const Sample& sample : h->track.begin()->second)
      if (sample.onGround && !touchdownNm)
        touchdownNm = runway.alongM(sample.position.latitude, sample.position.longitude) / 1852.0;
    ASSERT_TRUE(touchdownNm) << "it landed" << fmt::format("{}", fmt::join(h->violations, "\n"));
    EXPECT_GE(*touchdownNm, -shortestNm) << "touched down " << -*touchdownNm << " nm before the runway";
    for (const AltitudeOff& off : h->altitudeOffs)
      ADD_FAILURE() << off.largestFt << " ft off its reports at " << off.shownFt << " ft";
  }
}

// On its landing roll an aircraft keeps the line it touched down on, its nose on it, until it
// has slowed to a taxi, whatever its reports on the ground say: one beside the runway is no way
// to swerve at speed, one it has passed no way to roll back. It turns toward its reports only
// once it taxis, never moves tail first, and still gets to where they take it.
TEST_F(GroundBounds, ALandingRollKeepsItsRunwayUntilItHasSlowedToATaxi) {
  constexpr double fewMetres = 5.0;
  constexpr double noseOnLineDeg = 3.0;
  constexpr double reachedM = 30.0;
  enum class Ground { Aside, Behind };
  struct Case {
    const SizeOf& size;
    double fieldFt;
    double trackDeg;
    Ground ground;
    // Aside: the second to fourth reports on the ground lie this far to the right of the
    // runway's line. Behind: the reports on the ground pause this long after the last one in
    // the air and resume just past it, so that the aircraft, still rolling fast, has passed
    // the first of them when it touches down.
    double metresOrSeconds;
  };
  const Case cases[] = {
      {heavy, 125, 250, Ground::Aside, 111},  {light, 2200, 30, Ground::Aside, 110},
      {large, 2200, 120, Ground::Aside, 130}, {heavy, 2200, 70, Ground::Behind, 12},
      {large, 125, 340, Ground::Behind, 9},   {light, 125, 200, Ground::Behind, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {} ft along {} deg, reports on the ground {}", c.size.type, c.fieldFt, c.trackDeg,
                             c.ground == Ground::Aside ? "aside" : "behind"));
    Arrival a = lf_arrival(c.size, c.fieldFt, c.trackDeg);
    const double track = c.trackDeg * degToRad;
    const auto shift = [](FixtureReport& r, double bearing, double metres) {
      const GeoPosition p = gf_destinationPoint({r.report.point.latitude, r.report.point.longitude}, bearing,
                                                metres / 1852.0 * 6076.11549);
      r.report.point.latitude = p.latitude;
      r.report.point.longitude = p.longitude;
    };
    if (c.ground == Ground::Aside) {
      int onGround = 0;
      for (FixtureReport& r : a.reports)
        if (!r.report.point.airborne && ++onGround >= 2 && onGround <= 4)
          shift(r, track + std::numbers::pi / 2.0, c.metresOrSeconds);
    } else {
      const double resume = a.lastAirborneSeconds + c.metresOrSeconds;
      std::erase_if(a.reports, [&](const FixtureReport& r) {
        return r.offsetSeconds > a.lastAirborneSeconds && r.offsetSeconds < resume;
      });
      const auto first = std::find_if(a.reports.begin(), a.reports.end(),
                                      [&](const FixtureReport& r) { return r.offsetSeconds >= resume; });
      const double back = a.runway.alongM(first->report.point.latitude, first->report.point.longitude) - 60.0;
      for (FixtureReport& r : a.reports)
        if (r.offsetSeconds >= resume) shift(r, track + std::numbers::pi, back);
    }
    const FixtureReport last = a.reports.back();
    const auto h = fly(a.reports, c.fieldFt, true);
    const GroundView v = lf_view(*h, a.runway, endTick(a.reports));
    const std::string why = found(*h, v);
    ASSERT_EQ(v.shown, 1u) << why;
    const std::vector<Sample>& samples = h->track.begin()->second;
    const auto touchdown =
        std::find_if(samples.begin() + 100, samples.end(), [](const Sample& s) { return s.onGround; });
    ASSERT_NE(touchdown, samples.end()) << why;
    const Sample& before = *(touchdown - 100);
    const Line line{touchdown->position.latitude, touchdown->position.longitude,
                    gf_initialBearing({before.position.latitude, before.position.longitude},
                                      {touchdown->position.latitude, touchdown->position.longitude})};
    double widestM = 0.0;
    double noseOffDeg = 0.0;
    for (const Second& s : lf_seconds(samples)) {
      if (!s.onGround || s.tick < touchdown->tick || s.kt <= c.size.taxiTopKt + taxiAllowanceKt) continue;
      widestM = std::max(widestM, std::fabs(line.sideM(s.lat, s.lon)));
      if (s.tick < touchdown->tick + 300) continue;
      const auto at = std::find_if(samples.begin(), samples.end(), [&](const Sample& x) { return x.tick == s.tick; });
      noseOffDeg = std::max(noseOffDeg, std::fabs(std::remainder(at->position.heading - line.track, twoPi)) * radToDeg);
    }
    EXPECT_LE(widestM, fewMetres) << "off the line it touched down on at speed" << why;
    EXPECT_LE(noseOffDeg, noseOnLineDeg) << "the nose off that line at speed" << why;
    expectNone(*h,
               {Unaccepted::TailFirst, Unaccepted::NoseOffTrack, Unaccepted::TurnAtSpeed, Unaccepted::OffLandingLine,
                Unaccepted::StopFromSpeed},
               why);
    EXPECT_LE(lf_closestM(samples, last), reachedM) << "its last report reached" << why;
  }
}

// A taxi whose reports stop while they still have it rolling has taxied on where the feed no
// longer sees it. It waits for them as long as the feed pauses a taxi's reports, then goes,
// from a standstill: it does not stand for many minutes where no report has it. Reports that
// resume within that pause find it still there.
TEST_F(GroundBounds, ATaxiWhoseReportsStopWhileItRollsGoesRatherThanStandForMinutes) {
  struct Case {
    const SizeOf& size;
    double fieldFt;
    bool park;
    double lastKt;
    double trackDeg;
    double resumeAfterSeconds; // 0: its reports never come again
  };
  const Case cases[] = {
      {light, 125, true, 15, 40, 0},   {large, 2200, false, 23, 300, 0},  {heavy, 125, false, 20, 180, 0},
      {large, 125, true, 18, 90, 300}, {heavy, 2200, true, 24, 210, 240},
  };
  for (const Case& c : cases) {
    const std::string name = fmt::format("{} at {} ft{}, last report at {} kt, resumed after {} s", c.size.type,
                                         c.fieldFt, c.park ? " (park airport)" : "", c.lastKt, c.resumeAfterSeconds);
    SCOPED_TRACE(name);
    StretchSetting setting;
    setting.type = c.size.type;
    std::vector<FixtureReport> reports = gf_stretchReports(
        {{20, 0, 0, c.trackDeg}, {30, 5, c.lastKt, c.trackDeg}, {60, c.lastKt, c.lastKt, c.trackDeg}}, setting);
    const double lastSeconds = reports.back().offsetSeconds;
    if (c.resumeAfterSeconds > 0.0) {
      // On from where a taxi at its last speed would have come meanwhile, to a stop: it waits
      // there as long as a taxi may hold.
      setting.startSeconds = lastSeconds + c.resumeAfterSeconds;
      const double onNm = c.lastKt * c.resumeAfterSeconds / 3600.0 / 2.0;
      const FixtureReport& last = reports.back();
      setting.startNorthNm = (last.report.point.latitude - laxLat) * 60.0 + onNm * std::cos(c.trackDeg * degToRad);
      setting.startEastNm =
          gf_longitudeDelta(laxLon, last.report.point.longitude) * 60.0 * std::cos(laxLat * degToRad) +
          onNm * std::sin(c.trackDeg * degToRad);
      for (const FixtureReport& r :
           gf_stretchReports({{50, 10, 10, c.trackDeg}, {6, 10, 0, c.trackDeg}, {20, 0, 0, c.trackDeg}}, setting))
        reports.push_back(r);
    }
    const auto h = fly(reports, c.fieldFt, c.park);
    // Well past the pause a pilot accepts, and inside the longest a taxi may hold.
    const std::int32_t end = endTick(reports) + 12 * 60 * 100;
    h->runUntil(end);
    const GroundView v = lf_view(*h, std::nullopt, end);
    const std::string why = found(*h, v);
    EXPECT_EQ(v.shown, 1u) << why;
    EXPECT_TRUE(h->vanishes.empty()) << why;
    expectNone(*h, {Unaccepted::StandingOutsideStand, Unaccepted::RemovedWhileRolling, Unaccepted::TailFirst}, why);
    if (c.resumeAfterSeconds > 0.0) {
      EXPECT_TRUE(v.removedAtKt.empty()) << "taken away while its reports were to come" << why;
    } else {
      ASSERT_EQ(v.removedAtKt.size(), 1u) << "taken away once its reports had stopped" << why;
      EXPECT_LE(v.removedAtKt.front(), walkingKt) << why;
    }
  }
}

} // namespace
