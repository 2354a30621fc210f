// Whole flights from real recordings through the harness: an arrival from an 8 nm final
// to its rollout and turn-off, a departure from its take-off roll into the climb, and the
// feed's disturbances on the way, with the harness's invariants checked on every tick.
#include "airports/park_airport.h"
#include "feeds/qnh_reader.h"
#include "motion_harness.h"
#include "traffic_fixture.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <functional>
#include <map>
#include <numbers>
#include <optional>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

constexpr std::uint32_t arrivalHexid = 11389159;   // AAL1331, A321
constexpr std::uint32_t departureHexid = 11378291; // JBU424, A321

class MotionScenario : public TrafficTest {
protected:
  MotionScenario() {
    dbaseTables.aircraftTypes.insert("A321");
    dbaseTables.largeTypes.insert("A321");
    currentParkAirport = {"KLAX", "LAX", laxLat, laxLon, 125.0};
    trafficQnh.store(1013);
    // The user stands on the ground well away from the runways.
    anyLiveryAndTheUserAway();
  }
  ~MotionScenario() override {
    currentParkAirport = {};
    trafficQnh.store(1013);
  }

  static std::vector<FixtureReport> fixture(const std::string& name) {
    return gf_readFixture(std::string(HVM_DATA_DIR) + "/motion/" + name, 125.0);
  }

  // Runs until the aircraft has an object; its id.
  static std::int32_t created(MotionHarness& h, std::uint32_t hexid) {
    h.runWhile([&] { return h.objectOf(hexid) == 0; }, 20000);
    return h.objectOf(hexid);
  }

  static std::string violations(const MotionHarness& h) { return fmt::format("{}", fmt::join(h.violations, "\n")); }

  // Gear, spoilers, flaps, throttle and the AI control values sent to the object again with
  // the value it already has; each line names the setting, the value and the tick.
  static std::vector<std::string> repeatedSettings(const MotionHarness& h, std::int32_t id) {
    std::vector<std::string> repeats;
    std::map<SimEventId, std::int32_t> last;
    for (const auto& e : h.eventsFor(id)) {
      if (e.eventId != SimEventId::GEAR_SET && e.eventId != SimEventId::SPOILERS_SET &&
          e.eventId != SimEventId::FLAPS_SET && e.eventId != SimEventId::THROTTLE_SET)
        continue;
      const auto before = last.find(e.eventId);
      if (before != last.end() && before->second == e.data)
        repeats.push_back(fmt::format("event {} {} at {}", static_cast<int>(e.eventId), e.data, e.tick));
      last[e.eventId] = e.data;
    }
    std::optional<std::vector<double>> lastControls;
    for (const auto& c : h.controls) {
      if (c.objectId != id) continue;
      if (lastControls == c.values)
        repeats.push_back(fmt::format("controls {} at {}", fmt::join(c.values, " "), c.tick));
      lastControls = c.values;
    }
    return repeats;
  }
};

TEST_F(MotionScenario, AnArrivalFromAnEightMileFinalLandsRollsOutAndTurnsOff) {
  MotionHarness h(fake);
  h.scheduleFixture(fixture("AAL1331_arrival.csv"), 1000);
  const std::int32_t id = created(h, arrivalHexid);
  ASSERT_NE(id, 0);
  h.runWhile([&] { return h.inSimulator(id); }, 70000);

  const auto approachThrottle = h.firstEvent(id, SimEventId::THROTTLE_SET, 4914);
  const auto approachFlaps = h.firstEvent(id, SimEventId::FLAPS_SET, 16383);
  const auto gearDown = h.firstEvent(id, SimEventId::GEAR_SET, 1);
  const auto flare = h.firstEvent(id, SimEventId::THROTTLE_SET, 0);
  const auto touchdown = h.firstEvent(id, SimEventId::SPOILERS_SET, 16383);
  ASSERT_TRUE(approachThrottle && approachFlaps && gearDown && flare && touchdown);
  EXPECT_LT(approachThrottle->tick, flare->tick);
  EXPECT_LT(approachFlaps->tick, flare->tick);
  EXPECT_LT(gearDown->tick, flare->tick);
  EXPECT_LE(flare->tick, touchdown->tick);
  // The touchdown's data go straight to the object: spoilers handle and both levers.
  const auto controls = std::find_if(h.controls.begin(), h.controls.end(), [&](const SentControls& c) {
    return c.objectId == id && c.tick == touchdown->tick;
  });
  ASSERT_NE(controls, h.controls.end());
  EXPECT_EQ(controls->values, (std::vector<double>{100, 100, 100}));

  // Slowed to 90 kt: spoilers in, flaps back to 1, controls released.
  const auto spoilersIn = h.firstEvent(id, SimEventId::SPOILERS_SET, 0, touchdown->tick);
  const auto flapsBack = h.firstEvent(id, SimEventId::FLAPS_SET, 3072, touchdown->tick);
  ASSERT_TRUE(spoilersIn && flapsBack);
  EXPECT_TRUE(std::any_of(h.controls.begin(), h.controls.end(), [&](const SentControls& c) {
    return c.objectId == id && c.tick > touchdown->tick && c.values == std::vector<double>{0, 0, 0};
  }));
  // Off the runway: the taxi lights on, the landing lights and strobes off.
  const auto taxiLights = h.firstEvent(id, SimEventId::TAXI_LIGHTS_SET, 1, touchdown->tick);
  ASSERT_TRUE(taxiLights);
  EXPECT_TRUE(h.firstEvent(id, SimEventId::LANDING_LIGHTS_SET, 0, taxiLights->tick));
  EXPECT_TRUE(h.firstEvent(id, SimEventId::STROBES_SET, 0, taxiLights->tick));
  EXPECT_TRUE(h.firstEvent(id, SimEventId::FLAPS_SET, 0, taxiLights->tick));

  EXPECT_TRUE(h.violations.empty()) << violations(h);
  // Each setting is sent when it changes, not again at every point of the roll.
  EXPECT_EQ(repeatedSettings(h, id), std::vector<std::string>{});
  // It came down on the ground and stayed there.
  const auto& samples = h.track[id];
  ASSERT_FALSE(samples.empty());
  EXPECT_TRUE(samples.back().onGround);
}

TEST_F(MotionScenario, ADepartureRollsRotatesRaisesTheGearAndClimbsOut) {
  MotionHarness h(fake);
  // From where it waits short of the runway.
  const auto reports = fixture("JBU424_departure.csv");
  h.scheduleFixture(reports, 1000, 405.0);
  const std::int32_t id = created(h, departureHexid);
  ASSERT_NE(id, 0);
  std::int32_t rotation = 0;
  std::int32_t climbed = 0;
  std::int32_t predicted = 0; // points predicted in the climb once the reports stopped
  h.runWhile(
      [&] {
        const LiveAircraft* ac = live(departureHexid);
        if (ac && ac->phase == FlightPhase::TakeOff && rotation == 0) rotation = gf_tickCounter() - 1;
        if (ac && rotation != 0 && ac->phase == FlightPhase::Flying && climbed == 0) climbed = gf_tickCounter() - 1;
        if (ac && ac->phase == FlightPhase::Flying && ac->extensionLeft > 0)
          predicted = std::max(predicted, ac->extensionLeft);
        return h.inSimulator(id);
      },
      60000);
  const std::int32_t lastDue = 1000 + static_cast<std::int32_t>((reports.back().offsetSeconds - 405.0) * 100) + 3000;
  ASSERT_NE(rotation, 0) << "it rotated";
  ASSERT_NE(climbed, 0) << "it ended its take-off";

  // The take-off roll: from idle the throttle steps up with the speed, to full power before
  // rotation.
  const auto rollStart = h.firstEvent(id, SimEventId::LANDING_LIGHTS_SET, 1);
  ASSERT_TRUE(rollStart);
  std::vector<std::int32_t> throttle;
  for (const auto& e : h.eventsFor(id))
    if (e.eventId == SimEventId::THROTTLE_SET && e.tick >= rollStart->tick && e.tick <= rotation)
      throttle.push_back(e.data);
  ASSERT_FALSE(throttle.empty());
  EXPECT_TRUE(std::is_sorted(throttle.begin(), throttle.end())) << fmt::format("{}", fmt::join(throttle, " "));
  EXPECT_EQ(throttle.back(), 16383);

  // The gear comes up 300 ticks after the rotation ended (`rotation` is the tick at whose end
  // it began, once the aircraft had rolled to its rotation speed), or sooner when the
  // climb-out raises it, and stays up.
  const std::int32_t rotationEnd = rotation + gf_categoryRow(SizeCategory::Large).rotationTicks;
  const auto gearUp = h.firstEvent(id, SimEventId::GEAR_SET, 0, rotation);
  ASSERT_TRUE(gearUp);
  EXPECT_LE(gearUp->tick, rotationEnd + 300) << "rotation ended at " << rotationEnd;
  EXPECT_FALSE(h.firstEvent(id, SimEventId::GEAR_SET, 1, gearUp->tick));

  // Lever step 3 once the climb pitch is reached at 800 ft above the ground.
  const auto climbPower = h.firstEvent(id, SimEventId::THROTTLE_SET, 11468, rotation);
  ASSERT_TRUE(climbPower);
  EXPECT_EQ(climbPower->tick, climbed);
  const auto& samples = h.track[id];
  const auto atClimb = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.tick >= climbed; });
  ASSERT_NE(atClimb, samples.end());
  EXPECT_GE(atClimb->position.altitude - h.ground.elevationFt, 800.0);

  // When the reports stop it flies on along 8 predicted points, 8 s apart, then leaves.
  EXPECT_EQ(predicted, 8);
  ASSERT_FALSE(samples.empty());
  // Its last report may have been reached up to the re-timing window's 3000 ticks early.
  EXPECT_GE(samples.back().tick, lastDue - 3000 + 7 * 800);
  EXPECT_FALSE(h.inSimulator(id));
  EXPECT_TRUE(h.violations.empty()) << violations(h);
  // Each setting is sent when it changes: the gear not again at every point of the climb.
  EXPECT_EQ(repeatedSettings(h, id), std::vector<std::string>{});
}

} // namespace

namespace {

// The feed's disturbances on the arrival: each case changes the recorded reports.
TEST_F(MotionScenario, AnArrivalRidesOutTheFeedsDisturbances) {
  struct Case {
    const char* name;
    std::function<void(std::vector<FixtureReport>&)> disturb;
  };
  const auto firstOnGround = [](const std::vector<FixtureReport>& reports) {
    return std::find_if(reports.begin(), reports.end(),
                        [](const FixtureReport& r) { return !r.report.point.airborne; }) -
           reports.begin();
  };
  const Case cases[] = {
      {"a 40 s gap on the rollout",
       [&](std::vector<FixtureReport>& reports) {
         const auto start = reports[static_cast<std::size_t>(firstOnGround(reports))].offsetSeconds;
         std::erase_if(reports, [&](const FixtureReport& r) {
           return r.offsetSeconds > start && r.offsetSeconds <= start + 40.0;
         });
       }},
      {"repeats less than 1 s apart and a report out of order",
       [&](std::vector<FixtureReport>& reports) {
         std::vector<FixtureReport> disturbed;
         for (std::size_t i = 0; i < reports.size(); ++i) {
           disturbed.push_back(reports[i]);
           FixtureReport repeat = reports[i];
           repeat.offsetSeconds += 0.4;
           repeat.report.timestamp += 0.4;
           repeat.report.point.latitude += 0.0005;
           disturbed.push_back(repeat);
           if (i == reports.size() / 2) {
             FixtureReport old = reports[i - 3];
             old.offsetSeconds = reports[i].offsetSeconds + 1.0;
             disturbed.push_back(old);
           }
         }
         reports = disturbed;
       }},
      {"a jump from 6 to 60 kt while taxiing",
       [&](std::vector<FixtureReport>& reports) {
         const auto i = static_cast<std::size_t>(firstOnGround(reports)) + 6;
         reports[i].report.point.groundSpeed = 6;
         reports[i + 1].report.point.groundSpeed = 60;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    auto reports = fixture("AAL1331_arrival.csv");
    c.disturb(reports);
    MotionHarness h(fake);
    setTick(1000);
    h.scheduleFixture(reports, 1000);
    const std::int32_t id = created(h, arrivalHexid);
    ASSERT_NE(id, 0);
    const std::int32_t lastDue = 1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000;
    bool tookOff = false;
    bool ordered = true;
    h.runWhile(
        [&] {
          if (const LiveAircraft* ac = live(arrivalHexid)) {
            tookOff |= ac->takingOff;
            // The next point may be re-timed past the one after it; behind it the reports
            // keep their order.
            for (std::size_t i = 2; i < ac->feedPoints.size(); ++i)
              ordered &= ac->feedPoints[i].dueTick > ac->feedPoints[i - 1].dueTick;
          }
          return h.inSimulator(id) && gf_tickCounter() < lastDue;
        },
        70000);
    EXPECT_TRUE(h.inSimulator(id)) << "still there when its last report falls due";
    EXPECT_TRUE(h.firstEvent(id, SimEventId::SPOILERS_SET, 16383)) << "it landed";
    EXPECT_FALSE(tookOff);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(h.violations.empty()) << violations(h);
    h.runWhile([&] { return h.inSimulator(id); }, 20000);
    traffic.liveList.clear();
    clearSent();
  }
}

} // namespace

namespace {

// Flights of the recording played whole. Real feeds pause for 30-60 s now and then; on the
// ground, on the landing roll and in the climb the aircraft stays shown through the pause
// and goes on from where the next report finds it.
TEST_F(MotionScenario, WholeFlightsOfTheRecordingStayShownThroughPausesInTheirReports) {
  dbaseTables.aircraftTypes.insert("A320");
  dbaseTables.largeTypes.insert("A320");
  dbaseTables.aircraftTypes.insert("B77L");
  dbaseTables.heavyTypes.insert("B77L");
  static const auto recording =
      gf_readFixture(std::string(HVM_DATA_DIR) + "/realtraffic/KLAX_20200617_2152.csv", 125.0);
  struct Case {
    const char* callsign;
    bool takesOff; // its take-off roll is shown
    bool lands;
  };
  const Case cases[] = {
      {"UAL1616", false, true}, // lands and taxis with pauses
      {"EVA620", false, true},  // a heavy whose reports pause on the landing roll and turn back
      {"JBU424", true, false},  // taxis out with pauses and takes off
      {"AAL612", true, false},  // waits, taxis, takes off and climbs past its last report
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callsign);
    traffic.liveList.clear();
    clearSent();
    std::vector<FixtureReport> flight;
    for (const auto& entry : recording)
      if (entry.report.callsign == c.callsign) flight.push_back(entry);
    ASSERT_FALSE(flight.empty());
    const double start = flight.front().offsetSeconds;
    for (auto& entry : flight) entry.offsetSeconds -= start;
    const std::uint32_t hexid = flight.front().report.hexId;
    MotionHarness h(fake);
    setTick(1000);
    h.scheduleFixture(flight, 1000);
    const std::int32_t lastDue = 1000 + static_cast<std::int32_t>(flight.back().offsetSeconds * 100) + 3000;
    bool rolled = false; // rotated from the ground while shown
    std::optional<double> altitudeAtLastReport;
    h.runWhile(
        [&] {
          if (const LiveAircraft* ac = live(hexid)) {
            rolled |= ac->phase == FlightPhase::TakeOff && h.objectOf(hexid) != 0;
            if (gf_tickCounter() == lastDue) altitudeAtLastReport = ac->altitude;
          }
          return gf_tickCounter() < lastDue || (h.objectOf(hexid) != 0 && gf_tickCounter() < lastDue + 10000);
        },
        200000);
    EXPECT_EQ(h.created, 1u) << "created once, never removed and created again";
    ASSERT_FALSE(h.track.empty());
    const auto& samples = h.track.begin()->second;
    ASSERT_FALSE(samples.empty());
    EXPECT_GE(samples.back().tick, lastDue - 1) << "shown until its last report";
    EXPECT_EQ(rolled, c.takesOff);
    const std::int32_t id = h.track.begin()->first;
    EXPECT_EQ(h.firstEvent(id, SimEventId::SPOILERS_SET, 16383).has_value(), c.lands);
    if (c.takesOff) {
      // Climbing at its last report, it goes on climbing, nose up, until it leaves.
      ASSERT_TRUE(altitudeAtLastReport);
      EXPECT_GT(samples.back().position.altitude, *altitudeAtLastReport + 1000.0);
      EXPECT_LT(samples.back().position.pitch, -5.0 * degToRad);
    }
    EXPECT_TRUE(h.violations.empty()) << violations(h);
    // Its nose follows its way on the ground, at corners too that its reports give no curve.
    EXPECT_LT(h.largestSlideDeg, 30.0) << h.slides.size() << " slides";
    traffic.liveList.clear();
  }
}

// The largest difference of nose and track in the air, over each second in which the
// object moved faster than 30 kt.
double largestNoseOffTrackInAirDeg(const std::vector<Sample>& samples) {
  double largest = 0.0;
  for (const auto& [a, middle, b] : gf_wholeSeconds(samples)) {
    if (a.onGround || b.onGround) continue;
    const GeoPosition from{a.position.latitude, a.position.longitude};
    const GeoPosition to{b.position.latitude, b.position.longitude};
    if (gf_distanceNm(from, to) * 3600.0 < 30.0) continue;
    const double off = std::remainder(middle.position.heading - gf_initialBearing(from, to), 2.0 * std::numbers::pi);
    largest = std::max(largest, std::fabs(off) / degToRad);
  }
  return largest;
}

TEST_F(MotionScenario, AnAeroplaneWhoseReportsResumeBehindItTurnsBackToThem) {
  // A Cessna flies east at 90 kt, 15 nm east of Los Angeles; its reports pause for 50 s, in
  // which it turns round to the north onto a westward leg half a mile north of its way, where
  // the reports resume. Its prediction has carried it on east by then: the reports lie behind
  // it, 0.5 nm from its last one, which it could well have flown in 50 s.
  std::vector<FixtureReport> flight;
  const auto report = [&](double seconds, double northNm, double eastNm, double track) {
    Report r;
    r.hexid = firstHexid;
    r.callsign = "N1234C";
    r.type = "C172";
    r.lat = latNorth(northNm);
    r.lon = lonEast(eastNm);
    r.altitude = 1500;
    r.groundSpeed = 90;
    r.track = track;
    r.time = 1'700'000'000 + seconds;
    flight.push_back({seconds, r.data()});
  };
  constexpr double nmPerSecond = 90.0 / 3600.0;
  for (int s = 0; s <= 60; s += 10) report(s, 0.0, 15.0 + s * nmPerSecond, 90);
  for (int s = 110; s <= 200; s += 10) report(s, 0.477, 16.5 - (s - 110) * nmPerSecond, 270);
  MotionHarness h(fake);
  h.scheduleFixture(flight, 1000);
  h.runUntil(1000 + 200 * 100 + 3000);
  EXPECT_EQ(h.created, 1u) << "it is never removed and created again";
  EXPECT_TRUE(h.vanishes.empty());
  EXPECT_TRUE(h.violations.empty()) << violations(h);
  ASSERT_EQ(h.track.size(), 1u);
  const auto& samples = h.track.begin()->second;
  ASSERT_FALSE(samples.empty());
  EXPECT_GE(samples.back().tick, 1000 + 200 * 100 + 3000 - 1) << "still shown at its last report";
  // It turns round as an aeroplane does, its nose ahead of its way, not flying backwards or
  // sideways to the reports.
  EXPECT_LE(largestNoseOffTrackInAirDeg(samples), 30.0);
}

} // namespace

namespace {

// Most airports have no stand file, so often no park airport is set: an arrival still comes
// down with its reports, on the simulator's ground wherever that lies against the reports'
// altitudes, and never below it.
TEST_F(MotionScenario, AnArrivalWithoutAParkAirportDescendsWithItsReportsOntoTheGround) {
  for (const double groundFt : {125.0, 220.0, 40.0}) {
    SCOPED_TRACE(groundFt);
    traffic.liveList.clear();
    clearSent();
    currentParkAirport = {};
    GroundModel ground;
    ground.elevationFt = groundFt;
    MotionHarness h(fake, ground);
    setTick(1000);
    const auto reports = fixture("AAL1331_arrival.csv");
    h.scheduleFixture(reports, 1000);
    const std::int32_t id = created(h, arrivalHexid);
    ASSERT_NE(id, 0);
    const std::int32_t lastDue = 1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000;
    h.runUntil(lastDue);
    const auto& samples = h.track[id];
    ASSERT_FALSE(samples.empty());
    const double lowest = groundFt + h.ground.cgHeightFt - 1.0;
    double below = 0.0;   // feet below the ground at most
    double climbed = 0.0; // feet climbed back at most, once within 1000 ft of the ground
    double low = 1e9;
    double fastestSink = 0.0; // feet in one second
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double altitude = samples[i].position.altitude;
      below = std::max(below, lowest - altitude);
      if (altitude - groundFt <= 1000.0) low = std::min(low, altitude);
      climbed = std::max(climbed, altitude - low);
      if (i >= 100 && samples[i].tick == samples[i - 100].tick + 100)
        fastestSink = std::max(fastestSink, samples[i - 100].position.altitude - altitude);
    }
    EXPECT_LE(below, 0.0);
    EXPECT_LE(climbed, 5.0);
    // It comes down as an airliner does, not dropping onto the runway.
    EXPECT_LE(fastestSink, 30.0);
    EXPECT_TRUE(samples.back().onGround) << "it landed and taxied";
    EXPECT_TRUE(h.inSimulator(id));
    traffic.liveList.clear();
  }
}

} // namespace

namespace {

// Flights of light aircraft and helicopters low over the city, whole: what they do in the
// vertical keeps to their reports.
class LowFlights : public MotionScenario {
protected:
  LowFlights() {
    dbaseTables.aircraftTypes.insert("P28A");
    dbaseTables.aircraftTypes.insert("AS50");
    dbaseTables.rotorcraftTypes.insert("AS50");
  }

  // The reports of one flight of the recording, from its first.
  static std::vector<FixtureReport> flight(const std::string& callsign) {
    static const auto recording =
        gf_readFixture(std::string(HVM_DATA_DIR) + "/realtraffic/KLAX_20200617_2152.csv", 125.0);
    std::vector<FixtureReport> result;
    for (const auto& entry : recording)
      if (entry.report.callsign == callsign) result.push_back(entry);
    if (!result.empty()) {
      const double start = result.front().offsetSeconds;
      for (auto& entry : result) entry.offsetSeconds -= start;
    }
    return result;
  }

  static std::string altitudeOffs(const MotionHarness& h) {
    std::vector<std::string> lines;
    for (const AltitudeOff& a : h.altitudeOffs)
      lines.push_back(fmt::format("{:+.0f} ft at {:.0f} ft for {} s", a.largestFt, a.shownFt, a.ticks / 100));
    return fmt::format("{}", fmt::join(lines, "; "));
  }
};

TEST_F(LowFlights, APiperFlyingTouchAndGoesLeavesTheRunwayEachTimeItsReportsClimbAway) {
  // N2092L takes off from Santa Monica and flies circuits with touch-and-goes; its reports
  // give 41 to 74 kt near the runway, far below what a light aircraft's size says it takes
  // off at.
  const auto reports = flight("N2092L");
  ASSERT_FALSE(reports.empty());
  std::int32_t liftOffs = 0; // reported on the ground, then in the air
  for (std::size_t i = 1; i < reports.size(); ++i)
    liftOffs += !reports[i - 1].report.point.airborne && reports[i].report.point.airborne;
  ASSERT_GE(liftOffs, 3);
  const std::uint32_t hexid = reports.front().report.hexId;
  MotionHarness h(fake);
  h.keepTrack = false;
  h.scheduleFixture(reports, 1000);
  const std::int32_t lastDue = 1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000;
  std::int32_t rotations = 0;
  bool rotating = false;
  h.runWhile(
      [&] {
        const LiveAircraft* ac = live(hexid);
        const bool now = ac && ac->phase == FlightPhase::TakeOff;
        rotations += now && !rotating;
        rotating = now;
        return gf_tickCounter() < lastDue;
      },
      200000);
  EXPECT_EQ(rotations, liftOffs);
  EXPECT_TRUE(h.violations.empty()) << violations(h);
  EXPECT_TRUE(h.altitudeOffs.empty()) << altitudeOffs(h);
  EXPECT_LT(h.largestSlideDeg, 30.0) << "no turn of the circuit flown on the runway";
}

TEST_F(LowFlights, AHelicopterCirclingLowOverTheCityStaysAtTheHeightOfItsReports) {
  // N223LA circles at 400 to 800 ft, its reports pausing now and then, one of them so slow
  // that the Traffic Reader takes it for a report on the ground.
  const auto reports = flight("N223LA");
  ASSERT_FALSE(reports.empty());
  MotionHarness h(fake);
  h.keepTrack = false;
  h.scheduleFixture(reports, 1000);
  h.runUntil(1000 + static_cast<std::int32_t>(reports.back().offsetSeconds * 100) + 3000);
  EXPECT_EQ(h.created, 1u) << "shown throughout";
  EXPECT_TRUE(h.violations.empty()) << violations(h);
  EXPECT_TRUE(h.altitudeOffs.empty()) << altitudeOffs(h);
  EXPECT_LT(h.fastestClimbFpm, 3000.0);
}

} // namespace
