// Helicopters as a pilot watches them: they fly at the height their reports give, low over the
// ground where those lie below it, set down slowly and lift off climbing, change speed as a
// helicopter can, and never skate along the ground or stop dead in the air.
#include "airports/airport_list.h"
#include "airports/park_airport.h"
#include "feeds/qnh_reader.h"
#include "feeds/traffic_line.h"
#include "motion_harness.h"
#include "recording.h"
#include "traffic/ground_seen.h"
#include "traffic/motion/ground_pace.h"
#include "traffic_fixture.h"

#include <optional>

#include <cmath>
#include <fmt/format.h>
#include <fmt/ranges.h>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

// Helicopters sink this slowly at most in their last feet, as a pilot sets one down.
constexpr double setDownHeightFt = 30.0;
constexpr double setDownFpm = 800.0;
// No helicopter changes speed by more than this in a second, speeding up or slowing down: a
// helicopter's flare stops it at about 5 kt a second.
constexpr double speedChangeKtPerSec = 8.0;
constexpr double walkingKt = 3.0;
// A light helicopter climbs at about 2,000 ft/min at best; no pad sees one climb faster.
constexpr double bestClimbFpm = 2100.0;

// What a pilot saw of a helicopter's track, second by second.
struct Seen {
  double fastestKt = 0.0;
  double slowestFlyingKt = 1e9;       // more than 10 ft above the ground, once it first moved
  double hardestChangeKtPerSec = 0.0; // the largest change of speed from one second to the next
  double fastestOnGroundKt = 0.0;     // moving with its wheels or skids within a foot of the ground
  double fastestLowSinkFpm = 0.0;     // sinking below `setDownHeightFt`
  double lowestMovingFt = 1e9;        // the lowest height while moving faster than 40 kt
  double highestFt = -1e9;
  double lowestFt = 1e9; // over the seconds in the air, once it first flew
  std::int32_t liftOffs = 0;
  std::int32_t setDowns = 0;
  // The first second it moved faster than walking pace after each lift-off: how high it was.
  std::vector<double> heightWhenMoving;
  std::vector<double> climbAfterLiftOffFpm;  // over the 10 s after each lift-off
  double steepestClimbAfterLiftOffFpm = 0.0; // over any second of those
};

Seen lf_seen(const std::vector<Sample>& samples, double groundFt, double cgFt) {
  Seen seen;
  const auto height = [&](const Sample& s) { return s.position.altitude - groundFt - cgFt; };
  std::optional<double> lastKt;
  bool wasOnGround = false;
  bool lookingForMove = false;
  // Created moving, it sets off at its reports' speed from where the simulator held it while
  // creating it: the speed it set off at is no change of speed.
  std::optional<std::int32_t> firstMove;
  for (std::size_t i = 100; i < samples.size(); i += 100) {
    const Sample& a = samples[i - 100];
    const Sample& b = samples[i];
    if (b.tick - a.tick != 100) {
      lastKt.reset();
      continue;
    }
    const double kt =
        gf_distanceNm({a.position.latitude, a.position.longitude}, {b.position.latitude, b.position.longitude}) *
        3600.0;
    const double ha = height(a);
    const double hb = height(b);
    seen.fastestKt = std::max(seen.fastestKt, kt);
    if (!firstMove && kt > 0.0) firstMove = a.tick;
    if (lastKt && firstMove && a.tick >= *firstMove + 200)
      seen.hardestChangeKtPerSec = std::max(seen.hardestChangeKtPerSec, std::fabs(kt - *lastKt));
    if (firstMove && a.tick >= *firstMove + 200 && height(a) > 10.0 && height(b) > 10.0)
      seen.slowestFlyingKt = std::min(seen.slowestFlyingKt, kt);
    lastKt = kt;
    if (ha <= 1.0 && hb <= 1.0) seen.fastestOnGroundKt = std::max(seen.fastestOnGroundKt, kt);
    if (ha < setDownHeightFt && hb < ha) seen.fastestLowSinkFpm = std::max(seen.fastestLowSinkFpm, (ha - hb) * 60.0);
    if (kt > 40.0) seen.lowestMovingFt = std::min(seen.lowestMovingFt, hb);
    seen.highestFt = std::max(seen.highestFt, hb);
    if (hb > 1.0) seen.lowestFt = std::min(seen.lowestFt, hb);
    const bool onGround = hb <= 1.0;
    if (wasOnGround && !onGround) {
      ++seen.liftOffs;
      lookingForMove = true;
      if (i + 1000 < samples.size() && samples[i + 1000].tick == b.tick + 1000) {
        seen.climbAfterLiftOffFpm.push_back((height(samples[i + 1000]) - hb) * 6.0);
        for (std::size_t j = i; j + 100 <= i + 1000; j += 100)
          seen.steepestClimbAfterLiftOffFpm =
              std::max(seen.steepestClimbAfterLiftOffFpm, (height(samples[j + 100]) - height(samples[j])) * 60.0);
      }
    }
    if (!wasOnGround && onGround && i > 100) ++seen.setDowns;
    if (lookingForMove && kt > walkingKt) {
      seen.heightWhenMoving.push_back(ha);
      lookingForMove = false;
    }
    wasOnGround = onGround;
  }
  return seen;
}

class Helicopters : public TrafficTest {
protected:
  Helicopters() {
    for (const char* type : {"AS50", "R66", "B407"}) {
      dbaseTables.aircraftTypes.insert(type);
      dbaseTables.rotorcraftTypes.insert(type);
    }
    anyLiveryAndTheUserAway();
    trafficQnh.store(1013);
  }
  ~Helicopters() override {
    currentParkAirport = {};
    airportList.clear();
    trafficQnh.store(1013);
  }

  // A harness over flat ground at `groundFt`; the park airport at Los Angeles when asked, else
  // a field there the airports file holds.
  MotionHarness harness(double groundFt, bool parkAirport) {
    traffic.liveList.clear();
    clearSent();
    gf_forgetGroundSeen();
    setTick(1000);
    currentParkAirport = parkAirport ? AirportData{"KLAX", "LAX", laxLat, laxLon, groundFt} : AirportData{};
    airportList = {{"KHLO", "", laxLat, laxLon, groundFt}};
    GroundModel ground;
    ground.elevationFt = groundFt;
    return MotionHarness(fake, ground);
  }

  static std::string describe(const Seen& s) {
    return fmt::format("fastest {:.0f} kt, slowest flying {:.0f} kt, hardest change {:.1f} kt/s, on the ground at up "
                       "to {:.1f} kt, sinking low "
                       "at up to {:.0f} ft/min, moving fast as low as {:.0f} ft, between {:.0f} and {:.0f} ft, {} "
                       "lift-offs (moving at {} ft, climbing {} ft/min, at most {:.0f}), {} set-downs",
                       s.fastestKt, s.slowestFlyingKt, s.hardestChangeKtPerSec, s.fastestOnGroundKt,
                       s.fastestLowSinkFpm, s.lowestMovingFt, s.lowestFt, s.highestFt, s.liftOffs,
                       fmt::join(s.heightWhenMoving, " "), fmt::join(s.climbAfterLiftOffFpm, " "),
                       s.steepestClimbAfterLiftOffFpm, s.setDowns);
  }
};

// A helicopter's report as a line of the feed, `northNm` and `eastNm` from Los Angeles'
// reference point, `altitude` as reported (0 on the ground).
struct Line {
  double seconds;
  double northNm;
  double eastNm;
  double altitude;
  double kt;
  double track = 0.0;
  double fpm = 0.0;
};

// The lines as the Traffic Reader reads them, the park airport at Los Angeles at `parkFt`
// when there is one: what it drops is not reported.
std::vector<FixtureReport> lf_read(const char* type, const std::vector<Line>& lines, std::optional<double> parkFt) {
  TrafficLineContext context;
  context.reference = {laxLat, laxLon};
  context.rangeNm = 100.0;
  if (parkFt) {
    context.parkAirport = GeoPosition{laxLat, laxLon};
    context.parkElevation = parkFt;
  }
  context.rotorcraftTypes = &dbaseTables.rotorcraftTypes;
  std::vector<FixtureReport> reports;
  std::vector<std::string_view> fields;
  for (const Line& l : lines) {
    const double time = 1'700'000'000 + l.seconds;
    const std::string text =
        fmt::format("AITFC,11100001,{:.6f},{:.6f},{:.0f},{:.0f},1,{:.0f},{:.0f},N66HL,{},N66HL,,,{:.0f}",
                    latNorth(l.northNm), lonEast(l.eastNm), l.altitude, l.fpm, l.track, l.kt, type, time);
    const auto converted = rtstandin::convertShortLine(text, time);
    if (!converted) continue;
    const auto parsed = gf_parseTrafficLine(*converted, context, fields);
    if (parsed.outcome == LineOutcome::Accepted) reports.push_back({l.seconds, parsed.report});
  }
  return reports;
}

// Flies the reports to their end and half a minute on: the helicopter is shown throughout and
// breaks no rule. What a pilot saw of it, or nothing where it was not one object.
std::optional<Seen> lf_fly(MotionHarness& h, const std::vector<FixtureReport>& reports, double groundFt) {
  h.scheduleFixture(reports, 1000);
  h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000);
  EXPECT_EQ(h.created, 1u) << "shown throughout";
  EXPECT_TRUE(h.broken.empty()) << fmt::format("{}", fmt::join(h.violations, "\n"));
  EXPECT_EQ(h.track.size(), 1u);
  if (h.track.size() != 1u) return std::nullopt;
  return lf_seen(h.track.begin()->second, groundFt, h.ground.cgHeightFt);
}

TEST_F(Helicopters, AHelicopterSetsDownSlowlyAndLiftsOffClimbing) {
  // It comes in at 80 kt, 500 ft up, slows and descends to a pad, stands there a minute and
  // lifts off climbing at 800 ft/min, gathering speed to 80 kt, reported again 340 ft up. At the park airport its
  // reports on the pad are taken for the ground; away from it the feed keeps a slow
  // helicopter's altitude, 10 ft over the pad; and 150 ft low, as the pressure of the day may
  // put them, they lie below the park airport's pad.
  struct Case {
    const char* name;
    double groundFt;
    bool parkAirport;
    double offsetFt; // of every reported altitude
  };
  const Case cases[] = {
      {"at the park airport", 125.0, true, 0.0},
      {"away at 1,000 ft", 1000.0, false, 0.0},
      {"150 ft low at the park airport at 2,200 ft", 2200.0, true, -150.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionHarness h = harness(c.groundFt, c.parkAirport);
    std::vector<Line> lines;
    double north = -3.0;
    double height = 500.0;
    double kt = 80.0;
    double t = 0.0;
    const auto line = [&](double fpm) {
      lines.push_back({t, north, 0.0, c.groundFt + height + c.offsetFt, kt, 0.0, fpm});
    };
    // In at 80 kt for 30 s, then slowing at 2 kt a second and descending at 500 ft/min.
    for (; t <= 100.0; t += 5.0) {
      line(t > 30.0 ? -500.0 : 0.0);
      const double slowing = t >= 30.0 ? std::min(kt, 10.0) : 0.0;
      north += (kt - slowing / 2.0) * 5.0 / 3600.0;
      kt -= slowing;
      if (t >= 30.0) height = std::max(height - 500.0 / 12.0, 10.0);
    }
    // On the pad for a minute.
    height = 10.0;
    kt = 0.0;
    for (; t <= 160.0; t += 5.0) line(0.0);
    // Up and away: 800 ft/min, gathering 2 kt a second; low over the pad it is not reported,
    // its first report in the air comes 25 s after its last one there.
    for (; t <= 250.0; t += 5.0) {
      height += 800.0 / 12.0;
      kt = std::min(kt + 10.0, 80.0);
      north += kt * 5.0 / 3600.0;
      if (t >= 185.0) line(800.0);
    }
    const auto reports = lf_read("AS50", lines, c.parkAirport ? std::optional<double>(c.groundFt) : std::nullopt);
    ASSERT_FALSE(reports.empty());
    const std::optional<Seen> flownSeen = lf_fly(h, reports, c.groundFt);
    ASSERT_TRUE(flownSeen);
    const Seen& seen = *flownSeen;
    EXPECT_EQ(seen.setDowns, 1) << describe(seen);
    EXPECT_EQ(seen.liftOffs, 1) << describe(seen);
    // It sets down slowly, never skates, and changes speed as a helicopter can.
    EXPECT_LE(seen.fastestLowSinkFpm, setDownFpm) << describe(seen);
    EXPECT_LE(seen.fastestOnGroundKt, walkingKt) << describe(seen);
    EXPECT_LE(seen.hardestChangeKtPerSec, speedChangeKtPerSec) << describe(seen);
    // It lifts off before it moves, and climbs away, no steeper than a helicopter climbs.
    ASSERT_EQ(seen.heightWhenMoving.size(), 1u) << describe(seen);
    EXPECT_GE(seen.heightWhenMoving.front(), 3.0) << describe(seen);
    ASSERT_EQ(seen.climbAfterLiftOffFpm.size(), 1u) << describe(seen);
    EXPECT_GE(seen.climbAfterLiftOffFpm.front(), 150.0) << describe(seen);
    EXPECT_LE(seen.steepestClimbAfterLiftOffFpm, bestClimbFpm) << describe(seen);
  }
}

TEST_F(Helicopters, AHelicopterFlyingFastReportedLowOrBelowTheGroundFliesOverItNeverSkates) {
  // It transits at 66 to 131 kt, its reports 75 ft above the ground, or 100 to 300 ft below it
  // (altitudes without the local pressure), read as the Traffic Reader reads them near the
  // park airport and away from it: it flies low over the ground, never touches it at speed,
  // never stops dead and never leaps off.
  struct Case {
    double groundFt;
    double reportedHeightFt;
    double kt;
  };
  const Case cases[] = {{125.0, 75.0, 74.0}, {400.0, -200.0, 131.0}, {1000.0, -100.0, 90.0}, {2200.0, -300.0, 66.0}};
  for (const bool parkAirport : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("{:.0f} ft over ground at {:.0f} ft at {:.0f} kt{}", c.reportedHeightFt, c.groundFt,
                               c.kt, parkAirport ? ", park airport" : ""));
      MotionHarness h = harness(c.groundFt, parkAirport);
      std::vector<Line> lines;
      // North past the park airport's reference point, weaving gently so that legs turn.
      for (int s = 0; s <= 180; s += 5)
        lines.push_back({static_cast<double>(s), -3.0 + c.kt * s / 3600.0, 0.1 * std::sin(s / 30.0),
                         c.groundFt + c.reportedHeightFt, c.kt});
      const auto reports = lf_read("B407", lines, parkAirport ? std::optional<double>(c.groundFt) : std::nullopt);
      ASSERT_FALSE(reports.empty());
      const std::optional<Seen> flownSeen = lf_fly(h, reports, c.groundFt);
      ASSERT_TRUE(flownSeen);
      const Seen& seen = *flownSeen;
      EXPECT_EQ(seen.setDowns, 0) << describe(seen);
      EXPECT_EQ(seen.fastestOnGroundKt, 0.0) << describe(seen);
      EXPECT_GE(seen.lowestMovingFt, 50.0) << describe(seen);
      EXPECT_LE(seen.hardestChangeKtPerSec, speedChangeKtPerSec) << describe(seen);
      // Where its reports lie above the ground it flies at their height or the least it
      // flies at.
      if (c.reportedHeightFt > 0.0) {
        EXPECT_LE(seen.highestFt, std::max(c.reportedHeightFt, 100.0) + 30.0);
      }
    }
  }
}

TEST_F(Helicopters, AHelicopterOrbitingSlowlyStaysAtTheHeightItIsReportedAt) {
  // A police helicopter circles at 20 to 35 kt, 475 ft (or 300 ft) above the ground: the feed
  // takes 35 kt or slower for the ground only near it. Near the park airport and away from
  // any.
  struct Case {
    double heightFt;
    bool nearParkAirport;
  };
  const Case cases[] = {{475.0, true}, {475.0, false}, {300.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:.0f} ft up{}", c.heightFt, c.nearParkAirport ? ", near the park airport" : ""));
    const double groundFt = 125.0;
    MotionHarness h = harness(groundFt, c.nearParkAirport);
    // The circle's centre: 2 nm from the park airport, or 30 nm out where none is.
    const double centreNorth = c.nearParkAirport ? 2.0 : 30.0;
    const double radiusNm = 0.15;
    std::vector<Line> lines;
    for (int s = 0; s <= 240; s += 5) {
      const double angle = s * 6.0 * degToRad; // a circle a minute
      lines.push_back({static_cast<double>(s), centreNorth + radiusNm * std::cos(angle), radiusNm * std::sin(angle),
                       groundFt + c.heightFt, 20.0 + 15.0 * (s % 2), std::fmod(s * 6.0 + 90.0, 360.0)});
    }
    const auto reports = lf_read("AS50", lines, c.nearParkAirport ? std::optional<double>(groundFt) : std::nullopt);
    ASSERT_EQ(reports.size(), lines.size()) << "every report is taken";
    for (const FixtureReport& r : reports) EXPECT_TRUE(r.report.point.airborne) << "at " << r.offsetSeconds << " s";
    const std::optional<Seen> flownSeen = lf_fly(h, reports, groundFt);
    ASSERT_TRUE(flownSeen);
    const Seen& seen = *flownSeen;
    EXPECT_EQ(seen.setDowns, 0) << describe(seen);
    EXPECT_GE(seen.lowestFt, c.heightFt - 60.0) << describe(seen);
    EXPECT_LE(seen.highestFt, c.heightFt + 60.0) << describe(seen);
  }
}

TEST_F(Helicopters, ReportsOfAFlyingHelicopterSentAgainUnchangedNeitherStopItNorRaceIt) {
  // A tour helicopter at 64 to 120 kt whose every report comes again, unchanged, 2 and 4 s
  // later, or whose every third report is the one before sent again in its place: the repeat
  // is no hover. Straight on, circling a sight and weaving, turning at each report. It neither stops
  // dead in the air nor races to catch up, and flies its corners round, changing speed as a
  // helicopter can over every second a pilot watches.
  struct Case {
    double kt;
    double turnDeg; // at each report; weaving, one way and back again
    bool staleInstead;
    bool weaving = false;
  };
  const Case cases[] = {{64.0, 0.0, false}, {120.0, 0.0, false},        {64.0, 45.0, false},      {90.0, 30.0, true},
                        {140.0, 0.0, true}, {120.0, 50.0, false, true}, {100.0, 60.0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{:.0f} kt turning {:.0f} deg a report{}{}", c.kt, c.turnDeg, c.weaving ? ", weaving" : "",
                             c.staleInstead ? ", every third report stale" : ""));
    MotionHarness h = harness(125.0, false);
    std::vector<Line> lines;
    double north = -8.0;
    double east = 0.0;
    double track = 0.0;
    for (int s = 0; s <= 180; s += 6) {
      lines.push_back({static_cast<double>(s), north, east, 1125.0, c.kt, std::fmod(track + 360.0, 360.0)});
      north += c.kt * 6.0 / 3600.0 * std::cos(track * degToRad);
      east += c.kt * 6.0 / 3600.0 * std::sin(track * degToRad);
      track = c.weaving ? (track > 0.0 ? -c.turnDeg : c.turnDeg) / 2.0 : track + c.turnDeg;
    }
    auto reports = lf_read("R66", lines, std::nullopt);
    ASSERT_FALSE(reports.empty());
    std::vector<FixtureReport> repeated;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      if (c.staleInstead) {
        FixtureReport r = i % 3 == 2 ? reports[i - 1] : reports[i];
        r.offsetSeconds = reports[i].offsetSeconds;
        r.report.timestamp = reports[i].report.timestamp;
        repeated.push_back(r);
        continue;
      }
      repeated.push_back(reports[i]);
      for (const double again : {2.0, 4.0}) {
        FixtureReport repeat = reports[i];
        repeat.offsetSeconds += again;
        repeat.report.timestamp += again;
        repeated.push_back(repeat);
      }
    }
    const std::optional<Seen> flownSeen = lf_fly(h, repeated, 125.0);
    ASSERT_TRUE(flownSeen);
    const Seen& seen = *flownSeen;
    EXPECT_LE(seen.hardestChangeKtPerSec, speedChangeKtPerSec) << describe(seen);
    // Where a stale report stands in for a fresh one, the pace its place gives dips for a leg.
    EXPECT_GE(seen.slowestFlyingKt, c.kt - (c.staleInstead ? 15.0 : 10.0)) << describe(seen);
    EXPECT_LE(seen.fastestKt, std::min(c.kt + 30.0, gf_sizeLimits(SizeCategory::Rotorcraft).topKt) + 1.0)
        << describe(seen);
    for (const Unaccepted kind : {Unaccepted::HelicopterSpeedingUp, Unaccepted::HelicopterBraking,
                                  Unaccepted::HelicopterStop, Unaccepted::FasterThanReported})
      EXPECT_EQ(h.pilotChecks.count(kind), 0) << h.pilotChecks.summary();
  }
}

} // namespace
