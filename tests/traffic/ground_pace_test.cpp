// On the ground an aircraft gathers and loses speed no faster than an aircraft of its size
// can, and above walking pace it rolls only where its nose points: small scenarios of reports
// flown whole through the traffic tick and the harness's simulator, for aircraft of three
// sizes, and measured against fixed limits.
#include "motion_harness.h"
#include "report_stretches.h"
#include "traffic/motion/position_stream.h"
#include "traffic_fixture.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

// What a viewer would not believe of an aircraft on the ground, by the numbers a pilot would
// give: an airliner's take-off run gains 3 to 5 kt a second and nothing on wheels gains more
// than 6; full braking with reversers loses about 8 kt a second and nothing loses more than
// 10; no stop from runway speed (above 60 kt) to standing (below 5 kt) takes less than 5 s;
// faster than walking pace (3 kt) the nose points within 30 deg of the way it rolls.
constexpr double speedUpLimitKtPerSec = 6.0;
constexpr double brakingLimitKtPerSec = 10.0;
constexpr double walkingKt = 3.0;
constexpr double noseOffLimitDeg = 30.0;

// The measures are taken every tenth of a second, each speed over the second before it.
constexpr std::int32_t sampleTicks = 10;
constexpr std::size_t perSecond = 10;

struct Measures {
  double fastestSpeedUp = 0.0; // kt in a second, on the ground
  double hardestBraking = 0.0;
  double largestNoseOffDeg = 0.0; // on the ground above walking pace
  bool stopFromSpeed = false;
  double lastSecondKt = 0.0; // over the last second shown
  double lastHeadingDeg = 0.0;
  double highestFt = 0.0;
  std::string worst; // where the worst of each was, for the messages
};

double lf_kt(const Sample& a, const Sample& b) {
  return gf_distanceNm({a.position.latitude, a.position.longitude}, {b.position.latitude, b.position.longitude}) *
         360000.0 / (b.tick - a.tick);
}

Measures lf_measure(const std::vector<Sample>& all) {
  std::vector<Sample> samples;
  for (const Sample& s : all)
    if (s.tick % sampleTicks == 0) samples.push_back(s);
  Measures m;
  // When it was last above runway speed on the ground; none while it has not been.
  bool wasFast = false;
  std::int32_t fastTick = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const Sample& now = samples[i];
    m.highestFt = std::max(m.highestFt, now.position.altitude);
    const Sample& before = samples[i - 1];
    if (now.tick - before.tick != sampleTicks) continue;
    const double tenthKt = lf_kt(before, now);
    if (now.onGround && before.onGround && tenthKt > walkingKt) {
      const double track = gf_initialBearing({before.position.latitude, before.position.longitude},
                                             {now.position.latitude, now.position.longitude});
      const double off = std::fabs(std::remainder(now.position.heading - track, 2.0 * std::numbers::pi)) * radToDeg;
      if (off > m.largestNoseOffDeg) {
        m.largestNoseOffDeg = off;
        m.worst += fmt::format(" nose {:.0f} deg off at {:.0f} kt at tick {};", off, tenthKt, now.tick);
      }
    }
    if (i < 2 * perSecond) continue;
    const Sample& second = samples[i - perSecond];
    const Sample& first = samples[i - 2 * perSecond];
    if (now.tick - first.tick != 2 * perSecond * sampleTicks) continue;
    bool grounded = true;
    for (std::size_t k = i - 2 * perSecond; k <= i; ++k) grounded &= samples[k].onGround;
    const double kt = lf_kt(second, now);
    m.lastSecondKt = kt;
    m.lastHeadingDeg = now.position.heading * radToDeg;
    if (!grounded) {
      wasFast = false;
      continue;
    }
    const double change = kt - lf_kt(first, second);
    if (change > m.fastestSpeedUp) {
      m.fastestSpeedUp = change;
      m.worst += fmt::format(" up {:.1f} kt/s to {:.0f} kt at tick {};", change, kt, now.tick);
    }
    if (-change > m.hardestBraking) {
      m.hardestBraking = -change;
      m.worst += fmt::format(" braking {:.1f} kt/s to {:.0f} kt at tick {};", -change, kt, now.tick);
    }
    if (kt > 60.0) {
      wasFast = true;
      fastTick = now.tick;
    }
    if (kt < 5.0 && wasFast && now.tick - fastTick <= 500) m.stopFromSpeed = true;
  }
  return m;
}

struct Scenario {
  const char* name;
  std::vector<Stretch> stretches;
  // What it ends doing, for the scenario's own expectation.
  std::function<void(const Measures&)> ends;
  // Seconds from and to which no report comes.
  double quietFrom = 0.0;
  double quietTo = 0.0;
};

class GroundPace : public TrafficTest, public testing::WithParamInterface<const char*> {
protected:
  GroundPace() {
    for (const char* t : {"C172", "A320", "B77W"}) dbaseTables.aircraftTypes.insert(t);
    dbaseTables.largeTypes.insert("A320");
    dbaseTables.heavyTypes.insert("B77W");
    // No park airport: no stand to drive to, no approach; the user far away.
    anyLiveryAndTheUserAway();
  }
};

TEST_P(GroundPace, OnTheGroundSpeedChangesAsTheSizeCanAndTheNoseLeadsAboveWalkingPace) {
  const auto standing = [](const Measures& m) { EXPECT_LT(m.lastSecondKt, 1.0) << "stands at its stop"; };
  const auto headingFor = [](double deg) {
    return [deg](const Measures& m) {
      EXPECT_LE(std::fabs(std::remainder(m.lastHeadingDeg - deg, 360.0)), noseOffLimitDeg) << "nose on its way";
    };
  };
  const auto airborne = [](const Measures& m) { EXPECT_GT(m.highestFt, 1000.0) << "it flew"; };
  const Scenario scenarios[] = {
      {"a start from standing", {{20, 0, 0, 0}, {8, 0, 16, 0}, {40, 16, 16, 0}}, headingFor(0)},
      {"a reversal of its reports",
       {{10, 0, 0, 0}, {8, 0, 16, 0}, {30, 16, 16, 0}, {40, 16, 16, 180}},
       headingFor(180)},
      {"a stop from taxi speed", {{10, 0, 0, 0}, {10, 0, 25, 0}, {30, 25, 25, 0}, {40, 0, 0, 0}}, standing},
      // Standing with its nose south, then reported rolling north to take off.
      {"a take-off roll from standing with the nose the wrong way",
       {{20, 0, 0, 180}, {36, 0, 150, 0}, {40, 150, 170, 0, 125, 2500}},
       airborne},
      // From a low approach onto the runway heading north, slowing to taxi speed, and turning
      // off to the east.
      {"a landing roll slowing to taxi speed",
       {{60, 160, 140, 0, 1500, 125}, {2, 140, 135, 0}, {24, 135, 20, 0}, {40, 15, 15, 90}},
       headingFor(90)},
      // The reports of a roll stop at 70 kt and come again 14 s later from the air far down
      // the runway.
      {"a roll whose reports stop and resume in the air",
       {{10, 0, 0, 0}, {18, 0, 70, 0}, {16, 72, 150, 0, 0, 600}, {30, 150, 170, 0, 600, 3000}},
       airborne,
       30.0,
       44.0},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    traffic.liveList.clear();
    clearSent();
    setTick(1000);
    auto reports = gf_stretchReports(s.stretches, {GetParam()});
    std::erase_if(reports,
                  [&](const FixtureReport& r) { return r.offsetSeconds > s.quietFrom && r.offsetSeconds < s.quietTo; });
    MotionHarness h(fake);
    h.scheduleFixture(reports, 1000);
    h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000 + 1000);
    ASSERT_EQ(h.track.size(), 1u) << "shown once, never removed and shown again";
    const Measures m = lf_measure(h.track.begin()->second);
    EXPECT_LE(m.fastestSpeedUp, speedUpLimitKtPerSec) << m.worst;
    EXPECT_LE(m.hardestBraking, brakingLimitKtPerSec) << m.worst;
    EXPECT_LE(m.largestNoseOffDeg, noseOffLimitDeg) << m.worst;
    EXPECT_FALSE(m.stopFromSpeed) << m.worst;
    // Nor does it jump, rush or spin on the way, by the harness's own rules.
    for (const Broken kind : {Broken::NotFinite, Broken::TooFast, Broken::Jump, Broken::GroundTurn})
      EXPECT_EQ(h.brokenCount(kind), 0) << gf_brokenName(kind) << "\n"
                                        << fmt::format("{}", fmt::join(h.violations, "\n"));
    s.ends(m);
  }
}

// One aircraft moved tick by tick toward a target far ahead, the way its steps give; the way
// differs from its nose, and its phase is not one of rolling on the ground.
using GroundPaceTick = TrafficTest;

TEST_F(GroundPaceTick, AnAircraftOnItsWheelsOrJustOffThemNeverMovesTailFirst) {
  struct Case {
    const char* name;
    SizeCategory category;
    FlightPhase phase;
    bool onGround;
    double headingDeg;  // the nose at the start
    double wayDeg;      // the way the steps move it
    double kt;          // the speed of the steps, and of the last tick's move
    double headingRate; // degrees per tick, from a leg in the air
    double aboveKt;     // faster than this the nose is judged
    double maxOffDeg;   // the most the way may differ from the nose
  };
  const Case cases[] = {
      // Touched down, its phase still "flying" until it takes its next point: no air turn
      // swings the nose off the runway.
      {"touched down", SizeCategory::Large, FlightPhase::Flying, true, 0, 0, 120, 0.3, walkingKt, noseOffLimitDeg},
      // A taxiing aircraft whose reports turn back on it.
      {"reports turning back", SizeCategory::Heavy, FlightPhase::Taxi, true, 0, 180, 20, 0, walkingKt, noseOffLimitDeg},
      // Rotated with its nose away from its way.
      {"rotated the wrong way", SizeCategory::Large, FlightPhase::TakeOff, false, 180, 0, 60, 0, walkingKt,
       noseOffLimitDeg},
      // A helicopter whose reports turn back on it flies round nose first; its manual allows
      // it sideways and backward only slowly.
      {"helicopter turned back", SizeCategory::Rotorcraft, FlightPhase::Flying, false, 180, 0, 60, 0, 40.0, 90.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setTick(1000);
    LiveAircraft ac;
    AircraftInfoData& info = ac.aircraft.aircraftInfo;
    info.category = c.category;
    info.currentTurnRate = gf_groundTurnRate(c.category);
    // Climbing out toward a point high above: the take-off goes on through the ticks run.
    info.rotationPitch = -6.0 * degToRad;
    info.climbPitch = -16.0 * degToRad;
    info.climbTicks = 300;
    ac.phase = c.phase;
    ac.onGround = c.onGround;
    ac.agl = c.onGround ? 0.0 : 300.0;
    ac.takeOffCountdown = c.phase == FlightPhase::TakeOff ? -500 : 1;
    ac.lat = laxLat;
    ac.lon = laxLon;
    ac.altitude = c.onGround ? 133.0 : 433.0;
    ac.heading = c.headingDeg * degToRad;
    ac.headingRate = c.headingRate * degToRad;
    ac.movedKt = c.kt;
    ac.movedTrack = ac.heading;
    const double wayNm = 100.0 * c.kt / 3600.0; // 100 s ahead
    FeedPoint target;
    target.latitude = laxLat + std::cos(c.wayDeg * degToRad) * wayNm / 60.0;
    target.longitude = laxLon + std::sin(c.wayDeg * degToRad) * wayNm / (60.0 * std::cos(laxLat * degToRad));
    target.groundSpeed = c.kt;
    target.airborne = !c.onGround;
    target.altitude = c.onGround ? 0.0 : 5000.0;
    target.dueTick = 1000 + 10000;
    ac.feedPoints.push_back(target);
    ac.legTopKt = c.kt;
    ac.latStep = (target.latitude - ac.lat) / 10000.0;
    ac.lonStep = (target.longitude - ac.lon) / 10000.0;
    std::vector<Sample> samples;
    double largestOffDeg = 0.0;
    for (std::int32_t tick = 1000; tick < 1000 + 6000; ++tick) {
      setTick(tick);
      const double lat = ac.lat;
      const double lon = ac.lon;
      moveOneTick(ac);
      const double kt = gf_distanceNm({lat, lon}, {ac.lat, ac.lon}) * 360000.0;
      if (kt > c.aboveKt) {
        const double way = gf_initialBearing({lat, lon}, {ac.lat, ac.lon});
        largestOffDeg =
            std::max(largestOffDeg, std::fabs(std::remainder(ac.heading - way, 2.0 * std::numbers::pi)) * radToDeg);
      }
      AcPositionData p{};
      p.latitude = ac.lat;
      p.longitude = ac.lon;
      p.heading = ac.heading;
      p.altitude = ac.altitude;
      samples.push_back({tick, p, c.onGround});
    }
    EXPECT_LE(largestOffDeg, c.maxOffDeg);
    // In the end it goes its way nose first.
    EXPECT_LE(std::fabs(std::remainder(ac.heading * radToDeg - c.wayDeg, 360.0)), noseOffLimitDeg);
    if (c.onGround) {
      const Measures m = lf_measure(samples);
      EXPECT_LE(m.hardestBraking, brakingLimitKtPerSec) << m.worst;
      EXPECT_LE(m.fastestSpeedUp, speedUpLimitKtPerSec) << m.worst;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ThreeSizes, GroundPace, testing::Values("C172", "A320", "B77W"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
