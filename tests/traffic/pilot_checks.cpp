#include "pilot_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace motion_harness {

namespace {

// A tenth of a second is fine enough for what a viewer notices, and keeps the per-tick work
// of the checks to one comparison.
constexpr std::int32_t sampleTicks = 10;
constexpr std::size_t samplesPerSecond = 10;
constexpr double sampleHours = sampleTicks / 360000.0;
constexpr double metresPerNm = 1852.0;

// The wheels within a foot of the ground are on it, as the simulator's own rule has it;
// more than 10 ft above it the aircraft flies: a bump of a few feet, where the ground data of
// a sloping field come a second late, is no lift-off.
constexpr double onGroundFt = 1.0;
constexpr double flyingFt = 10.0;

// Wheels more than 3 ft into the ground, about the height of an airliner's main wheel, are
// sunk out of sight; less may be the ground data catching up with a sloping field.
constexpr double belowGroundFt = 3.0;

// Below 1 kt (half a metre a second) an aircraft stands: nothing a viewer sees moves.
constexpr double standingKt = 1.0;
// Below a walking pace no nose is judged: a creeping aircraft turns on the spot.
constexpr double walkingKt = 3.0;
// A tug pushes, and a marshaller waves an aircraft into its stand, at a walking pace of 3 to
// 5 kt; 6 leaves room for the pace varying along the turn that ends a pushback.
constexpr double standPaceKt = 6.0;
// On the ground the nose points the way the aircraft rolls: a nosewheel does not skid, and
// on a curve of a taxiway a second's turn leaves the nose a few degrees off its chord.
// Backward at no more than the pace of a tug is a pushback: the tug swings the nose as it
// pushes, so the aircraft moves backward and sideways at once. Only a tug moves an aircraft
// backward, and a tug pushes only from a stand: tail first anywhere else, however slowly,
// is an aircraft rolling backward by itself.
constexpr double noseOffTrackDeg = 30.0;
constexpr double pushbackDeg = 90.0;

// Helicopters fly sideways and backward only slowly: their manuals allow 17 to 35 kt through
// the air that way. Faster than 40 kt over the ground a helicopter flies nose into the
// relative wind; a crosswind as strong as 70 % of its airspeed, a gale, would crab it 45 deg.
constexpr double helicopterSidewaysKt = 40.0;
constexpr double helicopterNoseOffDeg = 45.0;

// An airliner's take-off run gains 3 to 5 kt a second (0.15 to 0.25 g), a light aircraft's
// at most about 5: more than 6 kt a second (0.3 g) is more than any engine gives. Full
// braking with reversers stops an airliner at about 0.4 g, 8 kt a second, and a rejected
// take-off at up to 0.5 g: more than 10 kt a second is harder than brakes hold. A helicopter
// speeds up by tilting its rotor, 10 to 15 deg nose down at most (0.2 to 0.3 g), and stops
// quickest by flaring nose up about as far: the same limits hold it, in the air as on the
// ground.
constexpr double speedingUpKtPerSecond = 6.0;
constexpr double brakingKtPerSecond = 10.0;

// From above 60 kt, runway speed, to below 5 kt, standing, takes even the hardest braking
// (10 kt a second) more than 5 s; a stop within 5 s of a second faster than 60 kt is a stop
// no aircraft makes.
constexpr double stopFromKt = 60.0;
constexpr double stoppedKt = 5.0;
constexpr std::int32_t stopTicks = 5 * 100;

// A take-off roll: before it lifts off an aircraft has gained at least 10 kt on the ground,
// along a straight run. Every take-off needs one: from a stop; and in a touch-and-go too,
// where the flare and the runway take 10 to 20 kt that full power must give back before the
// aircraft rotates (a light aircraft touches down near its stall speed and rotates 10 kt
// faster). An aircraft that leaves the ground at the speed it rolled at, or in a turn, has
// been lifted by its altitude data, not flown off: it lifts off without a take-off roll.
// The run is straight: within 15 deg of the heading it lifts off on, from the moment it was
// last 10 kt slower; a runway is straight.
constexpr double rollGainKt = 10.0;
constexpr double rollStraightDeg = 15.0;
constexpr std::int32_t runTicks = 60 * 100; // a minute covers any take-off run

// Nothing of a size lifts off slower than the slowest of its kind flies: a light single
// rotates at 45 to 55 kt (a Cub at 40), an aerobatic single at 55 or more; the smallest
// business jets and the slowest turboprop airliners (a Dash 8-100, an F27) rotate at about
// 90 kt; the lightest wide-bodies at about 120.
double lf_slowestLiftOffKt(SizeCategory category) {
  switch (category) {
  case SizeCategory::Light:
    return 40.0;
  case SizeCategory::HighPerf:
    return 50.0;
  case SizeCategory::Buzjets:
  case SizeCategory::Large:
    return 85.0;
  case SizeCategory::Heavy:
    return 110.0;
  case SizeCategory::Rotorcraft:
    return 0.0;
  }
  return 0.0;
}

// Above 40 kt on the ground an aircraft runs along a runway or turns off it onto a fast exit,
// built for 50 kt on a curve of about 550 m: under 3 deg a second. Its tyres' side grip on a
// wet runway holds little more than 0.25 g, less than 3 deg a second above 95 kt (2 at
// 140 kt). The track turns no faster than either allows: a roll that swings it more has left
// its runway or slides.
constexpr double turnCheckFromKt = 40.0;
constexpr double sideGripG = 0.25;
constexpr double fastTurnDegPerSecond = 3.0;
constexpr double gravity = 9.80665; // m/s2

// A landing roll keeps the line it touched down on while it is faster than a fast exit is
// taken (a 30 deg exit is built for 50 kt): more than 45 m to the side of it, wider than
// half of any runway, at over 60 kt is off the runway at speed. The line runs through the
// touchdown along the track of the last second before it, and ends 4.5 km on, past the end
// of any runway the traffic lands on.
constexpr double offLineFromKt = 60.0;
constexpr double runwayHalfWidthM = 45.0;
constexpr double runwayLengthM = 4500.0;
constexpr double behindTouchdownM = 100.0;

// A landed aircraft vacates its runway within a minute: the next arrival is two minutes
// behind it. Elsewhere an aircraft may wait while its reports pause, and a real feed pauses
// for up to six minutes; standing longer than that outside a stand, where no report has
// placed it since, it has been forgotten there. A report within 50 m of where it stands, a
// wing span, places it there.
constexpr std::int32_t runwayStandTicks = 60 * 100;
constexpr std::int32_t outsideStandTicks = 6 * 60 * 100;
constexpr double placedMetres = 50.0;

// Taxiing aircraft report every few seconds, and a taxi between two reports covers tens of
// metres; a gap of minutes is no taxi: the aircraft went its own way, round corners, between
// them. A straight leg of more than a mile between two reports on the ground crosses what
// lies between, grass, buildings and streets. The aircraft follows such a leg when it rolls
// within 200 m of it.
constexpr double longestTaxiLegNm = 1.0;
constexpr double onLegNm = 200.0 / metresPerNm;

// The motion may catch up a late aircraft at up to 1.4 times the speed its reports give; two
// knots more allow for the rounding of the reported speeds and of a second's measure.
constexpr double catchUpFactor = 1.4;
constexpr double roundingKt = 2.0;
// The leg an aircraft flies is the stretch of its reports it is nearest to, within half a
// mile, found onward from the one it was on: an aircraft a minute late flies the stretch its
// reports gave a minute ago. Onward it may be found among the reports due up to a minute
// ahead (the motion may be that early), and where it is on none the one it was last on says
// how fast its reports went. Where none has been found yet, the reports of the minute either
// side say it, their fastest.
constexpr std::int32_t reportSlackTicks = 60 * 100;
constexpr double reportedPathNm = 0.5;
constexpr std::size_t longestLegSearch = 400;
constexpr std::size_t nearLegSearch = 3;
// Where stretches meet, the aircraft is as near to one as to the next: within 20 m of the end
// of its stretch the next one's speed holds too.
constexpr double sameDistanceM = 20.0;
// What the reports say of the speed is also the pace of their positions: some feeds give a
// speed that is not the ground speed (in metres a second, or none), and their positions still
// say how fast the aircraft went. Over 10 s the error of two positions (tens of metres) is a
// few knots; over one second it would be tens.
constexpr double paceSeconds = 10.0;

double lf_flatNm(double latA, double lonA, double latB, double lonB) {
  const double north = (latB - latA) * 60.0;
  const double east = gf_longitudeDelta(lonA, lonB) * 60.0 * std::cos(latA * degToRad);
  return std::hypot(north, east);
}

double lf_bearing(double latA, double lonA, double latB, double lonB) {
  const double north = latB - latA;
  const double east = gf_longitudeDelta(lonA, lonB) * std::cos(latA * degToRad);
  return std::atan2(east, north);
}

// The angle between two directions, 0 to 180 deg.
double lf_offDeg(double a, double b) { return std::fabs(std::remainder(a - b, twoPi)) * radToDeg; }

// The mean of two directions.
double lf_meanHeading(double a, double b) { return std::atan2(std::sin(a) + std::sin(b), std::cos(a) + std::cos(b)); }

} // namespace

namespace {

// Each rule's short name, as the offender tables write it, and what it measures, in the order
// of `Unaccepted`.
struct RuleNames {
  std::string_view key;
  std::string_view name;
};
constexpr std::array<RuleNames, allUnaccepted.size()> ruleNames{{
    {"speeding-up", "speeding up on the ground (kt/s)"},
    {"braking", "braking on the ground (kt/s)"},
    {"stop-from-speed", "stop from speed on the ground (kt before)"},
    {"heli-speeding-up", "helicopter speeding up (kt/s)"},
    {"heli-braking", "helicopter braking (kt/s)"},
    {"heli-stop", "helicopter stop from speed (kt before)"},
    {"lift-off-without-roll", "lift-off without a take-off roll (kt at lift-off)"},
    {"below-ground", "below the ground (ft)"},
    {"nose-off-track", "nose against track on the ground (deg)"},
    {"tail-first", "tail first on the ground outside a pushback (kt)"},
    {"heli-nose-off-track", "helicopter nose off its track in the air (deg)"},
    {"turn-at-speed", "track turning on the ground above 40 kt (deg/s)"},
    {"off-landing-line", "off the line it landed on at runway speed (m)"},
    {"faster-than-reported", "faster than its reports (kt over the limit)"},
    {"long-ground-leg", "taxiing a leg longer than a taxi between reports (nm)"},
    {"removed-while-rolling", "removed while rolling (kt)"},
    {"standing-on-runway", "standing on the runway it landed on (s)"},
    {"standing-outside-stand", "standing outside a stand (s)"},
}};

} // namespace

std::string_view gf_unacceptedName(Unaccepted kind) { return ruleNames.at(static_cast<std::size_t>(kind)).name; }

std::string_view gf_unacceptedKey(Unaccepted kind) { return ruleNames.at(static_cast<std::size_t>(kind)).key; }

PilotChecks::PilotChecks(Places places) : places_(std::move(places)) {}

std::string PilotChecks::lf_where(double lat, double lon) const {
  return fmt::format("{:.5f},{:.5f} ({})", lat, lon, places_.name ? places_.name(lat, lon) : std::string("?"));
}

void PilotChecks::reported(std::uint32_t hexid, std::int32_t dueTick, double lat, double lon, double groundSpeedKt,
                           double reportTime, bool airborne) {
  std::vector<Report>& reports = reports_[hexid];
  Report report{dueTick, lat, lon, groundSpeedKt, reportTime, airborne, -1.0, -1.0};
  for (auto earlier = reports.rbegin(); earlier != reports.rend(); ++earlier) {
    const double seconds = reportTime - earlier->time;
    if (seconds < paceSeconds) continue;
    const double paceKt = lf_flatNm(earlier->lat, earlier->lon, lat, lon) / (seconds / 3600.0);
    if (report.paceBehindKt < 0.0) report.paceBehindKt = paceKt;
    // The earlier reports this one is the first to lie far enough ahead of: once one has its
    // pace ahead, those before it have theirs.
    if (earlier->paceAheadKt >= 0.0) break;
    earlier->paceAheadKt = paceKt;
  }
  reports.push_back(report);
}

void PilotChecks::created(std::int32_t tick, std::int32_t objectId, const ShownAircraft& who, double lat, double lon,
                          double heightFt) {
  Watch& w = watches_[objectId];
  w = Watch{};
  w.hexid = who.hexid;
  w.callsign = std::string(who.callsign);
  w.category = who.category;
  w.phase = who.phase;
  if (const auto reports = reports_.find(who.hexid); reports != reports_.end()) {
    const auto due = std::upper_bound(reports->second.begin(), reports->second.end(), tick,
                                      [](std::int32_t t, const Report& r) { return t < r.dueTick; });
    w.nextDue = static_cast<std::size_t>(due - reports->second.begin());
  }
  if (heightFt < -belowGroundFt)
    lf_event(w, Unaccepted::BelowGround, tick, -heightFt,
             [&] { return fmt::format("created {:.0f} ft below the ground at {}", -heightFt, lf_where(lat, lon)); });
}

void PilotChecks::removed(std::int32_t tick, std::int32_t objectId, bool toComeBack) {
  const auto found = watches_.find(objectId);
  if (found == watches_.end()) return;
  Watch& w = found->second;
  // The last second it was shown, if it was shown until now.
  if (w.fixesSeen > samplesPerSecond && lf_fix(w, 0).tick >= tick - 2 * sampleTicks) {
    const Fix& last = lf_fix(w, 0);
    const Fix& before = lf_fix(w, samplesPerSecond);
    const double speedKt = lf_flatNm(before.lat, before.lon, last.lat, last.lon) / (samplesPerSecond * sampleHours);
    if (last.heightFt <= onGroundFt && before.heightFt <= onGroundFt && speedKt > walkingKt)
      lf_event(w, Unaccepted::RemovedWhileRolling, tick, speedKt, [&] {
        return fmt::format("removed rolling at {:.0f} kt{} at {} ({})", speedKt,
                           toComeBack ? ", to come back with another livery," : "", lf_where(last.lat, last.lon),
                           w.phase);
      });
  }
  watches_.erase(found);
}

void PilotChecks::lf_offend(Watch& w, Unaccepted kind, std::int32_t tick, double size,
                            const std::function<std::string()>& detail) {
  Episode& e = w.episodes[lf_index(kind)];
  Tally& t = tallies_[lf_index(kind)];
  OffenderTally& offender = t.offenders[w.callsign];
  if (!e.open) {
    e = {true, tick, -std::numeric_limits<double>::infinity(), -1};
    ++t.count;
    if (offender.count++ == 0) offender.worst = size;
    if (t.first.size() < keptOffences) {
      e.kept = static_cast<std::ptrdiff_t>(t.first.size());
      t.first.push_back({w.callsign, tick, 0, 0.0, {}});
    }
  }
  offender.worst = std::max(offender.worst, size);
  const bool worse = size > e.worst;
  if (worse) e.worst = size;
  if (e.kept >= 0) {
    Offence& kept = t.first[static_cast<std::size_t>(e.kept)];
    kept.ticks = tick - e.start;
    if (worse) {
      kept.worst = size;
      kept.detail = detail();
    }
  }
  if (worse && (!t.worst || size > t.worst->worst))
    t.worst = Offence{w.callsign, e.start, tick - e.start, size, detail()};
}

void PilotChecks::lf_event(Watch& w, Unaccepted kind, std::int32_t tick, double size,
                           const std::function<std::string()>& detail) {
  lf_offend(w, kind, tick, size, detail);
  lf_close(w, kind);
}

void PilotChecks::shown(std::int32_t tick, std::int32_t objectId, const ShownAircraft& who,
                        const AcPositionData& position, double heightFt) {
  auto found = watches_.find(objectId);
  if (found == watches_.end()) {
    // Created before the checks watched it: known from now on.
    created(tick, objectId, who, position.latitude, position.longitude, 0.0);
    found = watches_.find(objectId);
  }
  Watch& w = found->second;
  w.phase = who.phase;
  if (heightFt < -belowGroundFt)
    lf_offend(w, Unaccepted::BelowGround, tick, -heightFt, [&] {
      return fmt::format("{:.0f} ft below the ground at {} ({})", -heightFt,
                         lf_where(position.latitude, position.longitude), w.phase);
    });
  else
    lf_close(w, Unaccepted::BelowGround);
  if (tick % sampleTicks != 0) return;
  if (w.fixesSeen > 0 && lf_fix(w, 0).tick != tick - sampleTicks) w.fixesSeen = 0; // a gap: start afresh
  if (!w.firstMoveTick && w.fixesSeen > 0 &&
      (lf_fix(w, 0).lat != position.latitude || lf_fix(w, 0).lon != position.longitude))
    w.firstMoveTick = tick;
  w.fixes[w.fixesSeen % fixCount] = {tick, position.latitude, position.longitude, position.heading, heightFt};
  ++w.fixesSeen;
  lf_sampled(tick, w);
}

void PilotChecks::lf_sampled(std::int32_t tick, Watch& w) {
  if (w.fixesSeen >= 2) {
    const Fix& now = lf_fix(w, 0);
    const Fix& before = lf_fix(w, 1);
    // Moving off from where it stood: judged as it stood up to now, by the reports due now
    // (the motion sets off as a report falls due). From a stand, only a pushback may move it
    // backward.
    if (w.standing &&
        (now.heightFt > onGroundFt || lf_flatNm(before.lat, before.lon, now.lat, now.lon) / sampleHours > standingKt)) {
      lf_judgeStanding(tick, w);
      lf_close(w, Unaccepted::StandingOnRunway);
      lf_close(w, Unaccepted::StandingOutsideStand);
      w.pushback = w.standing->atStand;
      w.standing.reset();
    }
    lf_checkNose(tick, w);
  }
  std::optional<double> speedKt; // over the last second
  if (w.fixesSeen > samplesPerSecond) {
    const Fix& now = lf_fix(w, 0);
    const Fix& before = lf_fix(w, samplesPerSecond);
    speedKt = lf_flatNm(before.lat, before.lon, now.lat, now.lon) / (samplesPerSecond * sampleHours);
    lf_checkHelicopterNose(tick, w, *speedKt);
    lf_checkSpeedChanges(tick, w, *speedKt);
    lf_checkTurnAtSpeed(tick, w);
    lf_checkLandingLine(tick, w, *speedKt);
    lf_checkStanding(tick, w, *speedKt);
    lf_checkAgainstReports(tick, w, *speedKt);
  }
  lf_followLiftOffs(tick, w, speedKt);
}

void PilotChecks::lf_checkNose(std::int32_t tick, Watch& w) {
  const Fix& now = lf_fix(w, 0);
  const Fix& before = lf_fix(w, 1);
  const double speedKt = lf_flatNm(before.lat, before.lon, now.lat, now.lon) / sampleHours;
  if (now.heightFt > onGroundFt || before.heightFt > onGroundFt || speedKt <= standingKt) {
    lf_close(w, Unaccepted::NoseOffTrack);
    lf_close(w, Unaccepted::TailFirst);
    return;
  }
  const double off =
      lf_offDeg(lf_meanHeading(before.heading, now.heading), lf_bearing(before.lat, before.lon, now.lat, now.lon));
  const bool backward = off > pushbackDeg;
  if (!backward && speedKt > walkingKt) w.pushback = false;
  const bool pushPace = backward && speedKt <= standPaceKt;
  if (speedKt <= walkingKt || off <= noseOffTrackDeg || pushPace)
    lf_close(w, Unaccepted::NoseOffTrack);
  else
    lf_offend(w, Unaccepted::NoseOffTrack, tick, off, [&] {
      return fmt::format("nose {:.0f} deg off its track at {:.0f} kt at {} ({})", off, speedKt,
                         lf_where(now.lat, now.lon), w.phase);
    });
  if (!pushPace || w.pushback)
    lf_close(w, Unaccepted::TailFirst);
  else
    lf_offend(w, Unaccepted::TailFirst, tick, speedKt, [&] {
      return fmt::format("rolled tail first at {:.1f} kt, nose {:.0f} deg off its track, where no pushback from a "
                         "stand began, at {} ({})",
                         speedKt, off, lf_where(now.lat, now.lon), w.phase);
    });
}

void PilotChecks::lf_checkHelicopterNose(std::int32_t tick, Watch& w, double speedKt) {
  const Fix& now = lf_fix(w, 0);
  const Fix& before = lf_fix(w, samplesPerSecond);
  if (w.category != SizeCategory::Rotorcraft || now.heightFt <= onGroundFt || before.heightFt <= onGroundFt ||
      speedKt <= helicopterSidewaysKt)
    return lf_close(w, Unaccepted::HelicopterNoseOffTrack);
  // The nose halfway through the second, against the way it moved in that second.
  const double nose = lf_fix(w, samplesPerSecond / 2).heading;
  const double off = lf_offDeg(nose, lf_bearing(before.lat, before.lon, now.lat, now.lon));
  if (off <= helicopterNoseOffDeg) return lf_close(w, Unaccepted::HelicopterNoseOffTrack);
  lf_offend(w, Unaccepted::HelicopterNoseOffTrack, tick, off, [&] {
    return fmt::format("nose {:.0f} deg off its track at {:.0f} kt, {:.0f} ft above the ground at {} ({})", off,
                       speedKt, now.heightFt, lf_where(now.lat, now.lon), w.phase);
  });
}

void PilotChecks::lf_checkSpeedChanges(std::int32_t tick, Watch& w, double speedKt) {
  const auto onGroundFor = [&w](std::size_t samples) {
    for (std::size_t back = 0; back <= samples; ++back)
      if (lf_fix(w, back).heightFt > onGroundFt) return false;
    return true;
  };
  const bool helicopter = w.category == SizeCategory::Rotorcraft;
  const Fix& now = lf_fix(w, 0);
  const auto where = [&] {
    return fmt::format("{:.0f} ft above the ground at {}", now.heightFt, lf_where(now.lat, now.lon));
  };
  if (!helicopter && !onGroundFor(samplesPerSecond)) {
    w.fastTick.reset();
  } else if (speedKt > stopFromKt) {
    w.fastTick = tick;
    w.fastKt = speedKt;
  } else if (speedKt < stoppedKt && w.fastTick && tick - *w.fastTick <= stopTicks) {
    const double seconds = (tick - *w.fastTick) / 100.0;
    lf_event(w, helicopter ? Unaccepted::HelicopterStop : Unaccepted::StopFromSpeed, tick, w.fastKt, [&] {
      return fmt::format("stopped from {:.0f} kt to {:.0f} kt in {:.1f} s, {} ({})", w.fastKt, speedKt, seconds,
                         where(), w.phase);
    });
    w.fastTick.reset();
  }

  const Unaccepted speedingUp = helicopter ? Unaccepted::HelicopterSpeedingUp : Unaccepted::SpeedingUp;
  const Unaccepted braking = helicopter ? Unaccepted::HelicopterBraking : Unaccepted::Braking;
  const bool settingOff =
      !w.firstMoveTick || tick - *w.firstMoveTick < static_cast<std::int32_t>(2 * samplesPerSecond) * sampleTicks;
  if (w.fixesSeen < fixCount || (!helicopter && !onGroundFor(fixCount - 1)) || settingOff) {
    lf_close(w, speedingUp);
    lf_close(w, braking);
    return;
  }
  const Fix& middle = lf_fix(w, samplesPerSecond);
  const Fix& first = lf_fix(w, 2 * samplesPerSecond);
  const double before = lf_flatNm(first.lat, first.lon, middle.lat, middle.lon) / (samplesPerSecond * sampleHours);
  const double change = speedKt - before; // kt in a second
  const auto detail = [&] {
    return fmt::format("from {:.0f} to {:.0f} kt in a second, {} ({})", before, speedKt, where(), w.phase);
  };
  if (change > speedingUpKtPerSecond)
    lf_offend(w, speedingUp, tick, change, detail);
  else
    lf_close(w, speedingUp);
  if (-change > brakingKtPerSecond)
    lf_offend(w, braking, tick, -change, detail);
  else
    lf_close(w, braking);
}

void PilotChecks::lf_checkTurnAtSpeed(std::int32_t tick, Watch& w) {
  const auto closed = [&] { lf_close(w, Unaccepted::TurnAtSpeed); };
  if (w.fixesSeen < fixCount) return closed();
  for (std::size_t back = 0; back < fixCount; ++back)
    if (lf_fix(w, back).heightFt > onGroundFt) return closed();
  const Fix& first = lf_fix(w, 2 * samplesPerSecond);
  const Fix& middle = lf_fix(w, samplesPerSecond);
  const Fix& now = lf_fix(w, 0);
  const double seconds = samplesPerSecond * sampleHours;
  const double beforeKt = lf_flatNm(first.lat, first.lon, middle.lat, middle.lon) / seconds;
  const double afterKt = lf_flatNm(middle.lat, middle.lon, now.lat, now.lon) / seconds;
  if (std::min(beforeKt, afterKt) <= turnCheckFromKt) return closed();
  const double turned = lf_offDeg(lf_bearing(first.lat, first.lon, middle.lat, middle.lon),
                                  lf_bearing(middle.lat, middle.lon, now.lat, now.lon)); // in a second
  const double metresPerSecond = (beforeKt + afterKt) / 2.0 * metresPerNm / 3600.0;
  const double limit = std::min(fastTurnDegPerSecond, sideGripG * gravity / metresPerSecond * radToDeg);
  if (turned <= limit) return closed();
  lf_offend(w, Unaccepted::TurnAtSpeed, tick, turned, [&] {
    return fmt::format("track turned {:.1f} deg in a second at {:.0f} kt, {:.1f} allowed, at {} ({})", turned, afterKt,
                       limit, lf_where(now.lat, now.lon), w.phase);
  });
}

bool PilotChecks::lf_onLandingLine(const Watch& w, double lat, double lon) const {
  if (!w.landingLine) return false;
  const Line& line = *w.landingLine;
  const double east = gf_longitudeDelta(line.lon, lon) * line.cosLat * 60.0 * metresPerNm;
  const double north = (lat - line.lat) * 60.0 * metresPerNm;
  const double along = east * line.east + north * line.north;
  const double aside = std::fabs(north * line.east - east * line.north);
  return aside <= runwayHalfWidthM && along >= -behindTouchdownM && along <= runwayLengthM;
}

void PilotChecks::lf_checkLandingLine(std::int32_t tick, Watch& w, double speedKt) {
  const Fix& now = lf_fix(w, 0);
  if (!w.landingLine || now.heightFt > onGroundFt || speedKt <= offLineFromKt)
    return lf_close(w, Unaccepted::OffLandingLine);
  const Line& line = *w.landingLine;
  const double east = gf_longitudeDelta(line.lon, now.lon) * line.cosLat * 60.0 * metresPerNm;
  const double north = (now.lat - line.lat) * 60.0 * metresPerNm;
  const double aside = std::fabs(north * line.east - east * line.north);
  if (aside <= runwayHalfWidthM) return lf_close(w, Unaccepted::OffLandingLine);
  lf_offend(w, Unaccepted::OffLandingLine, tick, aside, [&] {
    return fmt::format("{:.0f} m to the side of the line it touched down on at {:.0f} kt at {} ({})", aside, speedKt,
                       lf_where(now.lat, now.lon), w.phase);
  });
}

void PilotChecks::lf_passDue(std::int32_t tick, Watch& w) {
  const auto reports = reports_.find(w.hexid);
  if (reports == reports_.end()) return;
  for (; w.nextDue < reports->second.size() && reports->second[w.nextDue].dueTick <= tick; ++w.nextDue) {
    const Report& r = reports->second[w.nextDue];
    if (w.standing && lf_flatNm(w.standing->lat, w.standing->lon, r.lat, r.lon) * metresPerNm <= placedMetres)
      w.standing->coveredUntil = r.dueTick;
  }
}

void PilotChecks::lf_checkStanding(std::int32_t tick, Watch& w, double speedKt) {
  const Fix& now = lf_fix(w, 0);
  if (now.heightFt > onGroundFt || speedKt >= standingKt) {
    lf_passDue(tick, w);
    lf_close(w, Unaccepted::StandingOnRunway);
    lf_close(w, Unaccepted::StandingOutsideStand);
    return;
  }
  if (!w.standing)
    w.standing = Standing{tick, tick, now.lat, now.lon, places_.atStand && places_.atStand(now.lat, now.lon)};
  lf_judgeStanding(tick, w);
}

void PilotChecks::lf_judgeStanding(std::int32_t tick, Watch& w) {
  lf_passDue(tick, w);
  const Standing& s = *w.standing;
  if (s.atStand) return;
  const bool onRunway = lf_onLandingLine(w, s.lat, s.lon);
  const Unaccepted kind = onRunway ? Unaccepted::StandingOnRunway : Unaccepted::StandingOutsideStand;
  lf_close(w, onRunway ? Unaccepted::StandingOutsideStand : Unaccepted::StandingOnRunway);
  // Off a runway, where the last of its reports so far left it standing, it stands as the real
  // one did (at a gate of an airport without stand data, its transponder off), for as long as
  // they say nothing else.
  const auto reports = reports_.find(w.hexid);
  if (!onRunway && reports != reports_.end() && w.nextDue > 0) {
    const Report& last = reports->second[w.nextDue - 1];
    if (!last.airborne && last.groundSpeedKt <= walkingKt &&
        lf_flatNm(s.lat, s.lon, last.lat, last.lon) * metresPerNm <= placedMetres)
      return lf_close(w, kind);
  }
  const std::int32_t unplaced = tick - std::max(s.since, s.coveredUntil);
  if (unplaced <= (onRunway ? runwayStandTicks : outsideStandTicks)) return lf_close(w, kind);
  lf_offend(w, kind, tick, unplaced / 100.0, [&] {
    return fmt::format("stood {:.0f} s{} where no report placed it, at {} ({})", unplaced / 100.0,
                       onRunway ? " on the runway it landed on" : " outside a stand", lf_where(s.lat, s.lon), w.phase);
  });
}

PilotChecks::OnStretch PilotChecks::lf_onStretch(const std::vector<Report>& reports, std::size_t index, double lat,
                                                 double lon) {
  const Report& a = reports[index];
  const Report& b = index + 1 < reports.size() ? reports[index + 1] : a;
  // In a flat frame around the aircraft, nautical miles east and north.
  const double cosLat = std::cos(lat * degToRad);
  const double ax = gf_longitudeDelta(lon, a.lon) * cosLat * 60.0;
  const double ay = (a.lat - lat) * 60.0;
  const double dx = gf_longitudeDelta(a.lon, b.lon) * cosLat * 60.0;
  const double dy = (b.lat - a.lat) * 60.0;
  const double length2 = dx * dx + dy * dy;
  const double x = length2 > 0.0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0, 1.0) : 0.0;
  const double lengthM = std::sqrt(length2) * metresPerNm;
  return {std::hypot(ax + x * dx, ay + x * dy), x * lengthM, (1.0 - x) * lengthM};
}

std::optional<std::size_t> PilotChecks::lf_followLeg(Watch& w, const std::vector<Report>& reports,
                                                     std::int32_t tick) const {
  const Fix& now = lf_fix(w, 0);
  // Once a second, and until one is found, the whole stretch of reports it may be on; between,
  // only the next few onward.
  const bool whole = !w.leg || tick % 100 == 0;
  std::size_t from = 0;
  if (w.leg)
    from = *w.leg;
  else
    from = static_cast<std::size_t>(std::lower_bound(reports.begin(), reports.end(), tick - reportSlackTicks,
                                                     [](const Report& r, std::int32_t t) { return r.dueTick < t; }) -
                                    reports.begin());
  if (from >= reports.size()) from = reports.size() - 1;
  const std::size_t last = std::min(reports.size() - 1, from + (whole ? longestLegSearch : nearLegSearch));
  double nearestNm = reportedPathNm;
  for (std::size_t j = from; j <= last; ++j) {
    if (j > from && reports[j].dueTick > tick + reportSlackTicks) break;
    const double nm = lf_onStretch(reports, j, now.lat, now.lon).nm;
    if (nm < nearestNm) {
      nearestNm = nm;
      w.leg = j;
    }
  }
  return w.leg;
}

double PilotChecks::lf_reportedKt(Watch& w, std::int32_t tick) {
  const auto found = reports_.find(w.hexid);
  if (found == reports_.end() || found->second.empty()) return -1.0;
  const std::vector<Report>& reports = found->second;
  // A stretch's speed is the fastest its ends say, by their speeds or their pace.
  const auto stretchKt = [&reports](std::size_t index) {
    const Report& a = reports[index];
    const Report& b = index + 1 < reports.size() ? reports[index + 1] : a;
    return std::max({a.groundSpeedKt, b.groundSpeedKt, a.paceBehindKt, a.paceAheadKt, b.paceBehindKt, b.paceAheadKt});
  };
  if (const auto leg = lf_followLeg(w, reports, tick)) {
    const Fix& now = lf_fix(w, 0);
    const OnStretch on = lf_onStretch(reports, *leg, now.lat, now.lon);
    double kt = stretchKt(*leg);
    if (on.fromStartM <= sameDistanceM && *leg > 0) kt = std::max(kt, stretchKt(*leg - 1));
    if (on.toEndM <= sameDistanceM && *leg + 1 < reports.size()) kt = std::max(kt, stretchKt(*leg + 1));
    return kt;
  }
  // Not yet on any stretch of them: the fastest of the reports of the minute either side, or
  // of the last two when they stopped before that.
  auto first = std::lower_bound(reports.begin(), reports.end(), tick - reportSlackTicks,
                                [](const Report& r, std::int32_t t) { return r.dueTick < t; });
  auto last = std::upper_bound(reports.begin(), reports.end(), tick + reportSlackTicks,
                               [](std::int32_t t, const Report& r) { return t < r.dueTick; });
  if (first == last) {
    if (first == reports.begin()) return -1.0;
    last = first;
    first = first - 1 == reports.begin() ? first - 1 : first - 2;
  }
  double fastest = 0.0;
  for (auto a = first; a != last; ++a)
    fastest = std::max(fastest, stretchKt(static_cast<std::size_t>(a - reports.begin())));
  return fastest;
}

void PilotChecks::lf_checkAgainstReports(std::int32_t tick, Watch& w, double speedKt) {
  const Fix& now = lf_fix(w, 0);
  const double reportedKt = lf_reportedKt(w, tick);
  if (reportedKt < 0.0) {
    lf_close(w, Unaccepted::FasterThanReported);
    lf_close(w, Unaccepted::LongGroundLeg);
    return;
  }
  double limit = catchUpFactor * reportedKt + roundingKt;
  if (now.heightFt <= onGroundFt) limit = std::max(limit, standPaceKt);
  if (speedKt <= limit)
    lf_close(w, Unaccepted::FasterThanReported);
  else
    lf_offend(w, Unaccepted::FasterThanReported, tick, speedKt - limit, [&] {
      return fmt::format("{:.0f} kt where its reports give {:.0f} kt, {:.0f} ft above the ground at {} ({})", speedKt,
                         reportedKt, now.heightFt, lf_where(now.lat, now.lon), w.phase);
    });

  const std::vector<Report>& reports = reports_.find(w.hexid)->second;
  const bool taxiing = now.heightFt <= onGroundFt && speedKt > walkingKt;
  if (!taxiing || !w.leg || *w.leg + 1 >= reports.size() || reports[*w.leg].airborne || reports[*w.leg + 1].airborne)
    return lf_close(w, Unaccepted::LongGroundLeg);
  const Report& a = reports[*w.leg];
  const Report& b = reports[*w.leg + 1];
  const double legNm = lf_flatNm(a.lat, a.lon, b.lat, b.lon);
  if (legNm <= longestTaxiLegNm || lf_onStretch(reports, *w.leg, now.lat, now.lon).nm > onLegNm)
    return lf_close(w, Unaccepted::LongGroundLeg);
  lf_offend(w, Unaccepted::LongGroundLeg, tick, legNm, [&] {
    return fmt::format("rolled at {:.0f} kt along a leg of {:.2f} nm between reports {:.0f} s apart at {} ({})",
                       speedKt, legNm, b.time - a.time, lf_where(now.lat, now.lon), w.phase);
  });
}

void PilotChecks::lf_followLiftOffs(std::int32_t tick, Watch& w, std::optional<double> speedKt) {
  const Fix& now = lf_fix(w, 0);
  if (now.heightFt > flyingFt) {
    if (w.air == Air::Ground && w.category != SizeCategory::Rotorcraft) {
      // Back from the lift-off to the last moment it was a roll's gain slower: from there on
      // it must have run straight. An aircraft created rolling, and never slower since, began
      // its roll before it was shown: its run is judged from its creation.
      const double liftOffKt = w.run.empty() ? 0.0 : w.run.back().speedKt;
      const auto slower = std::find_if(w.run.rbegin(), w.run.rend(),
                                       [&](const Second& s) { return s.speedKt <= liftOffKt - rollGainKt; });
      const bool createdRolling = w.createdOnGround && w.runFromStart && slower == w.run.rend() && !w.run.empty();
      double turned = 0.0;
      for (auto s = w.run.rbegin(); s != slower; ++s) turned = std::max(turned, lf_offDeg(s->heading, now.heading));
      const double slowestKt = lf_slowestLiftOffKt(w.category);
      const bool noRoll = w.run.empty() || (slower == w.run.rend() && !createdRolling);
      if (noRoll || turned > rollStraightDeg || liftOffKt < slowestKt) {
        double slowest = liftOffKt;
        for (const Second& s : w.run) slowest = std::min(slowest, s.speedKt);
        const double onGroundSeconds = w.run.empty() ? 0.0 : (tick - w.run.front().tick) / 100.0;
        lf_event(w, Unaccepted::LiftOffWithoutRoll, tick, liftOffKt, [&] {
          return fmt::format("lifted off at {:.0f} kt (its size flies from {:.0f}) after {:.0f} s on the ground, "
                             "never slower than {:.0f} kt, turning {:.0f} deg on its run, at {} ({})",
                             liftOffKt, slowestKt, onGroundSeconds, slowest, turned, lf_where(now.lat, now.lon),
                             w.phase);
        });
      }
    }
    w.air = Air::Flying;
    w.run.clear();
    w.landingLine.reset();
    w.createdOnGround = false;
    return;
  }
  if (now.heightFt <= onGroundFt) {
    if (w.air == Air::Flying) {
      w.run.clear();
      // The line it touched down on: along its track over the last second in the air.
      const Fix& back = lf_fix(w, std::min<std::size_t>(w.fixesSeen - 1, samplesPerSecond));
      const double cosLat = std::cos(now.lat * degToRad);
      const double east = gf_longitudeDelta(back.lon, now.lon) * cosLat * 60.0 * metresPerNm;
      const double north = (now.lat - back.lat) * 60.0 * metresPerNm;
      const double length = std::hypot(east, north);
      if (w.category != SizeCategory::Rotorcraft && length > 5.0)
        w.landingLine = Line{now.lat, now.lon, cosLat, east / length, north / length};
    }
    if (w.air != Air::Ground) w.runFromStart = true;
    if (w.air == Air::Unknown) w.createdOnGround = true;
    w.air = Air::Ground;
  }
  if (w.air != Air::Ground || !speedKt) return;
  w.run.push_back({tick, *speedKt, now.heading});
  while (!w.run.empty() && w.run.front().tick < tick - runTicks) {
    w.run.pop_front();
    w.runFromStart = false;
  }
}

std::string PilotChecks::summary() const {
  std::string text;
  for (const Unaccepted kind : allUnaccepted) {
    const Tally& t = tallies_[lf_index(kind)];
    if (t.count == 0) continue;
    text += fmt::format("{}: {}\n", gf_unacceptedName(kind), t.count);
    const auto line = [&text](const char* label, const Offence& o) {
      text += fmt::format("  {} {} {:.0f}: {} (tick {}, {:.1f} s)\n", label, o.callsign, o.worst, o.detail, o.startTick,
                          o.ticks / 100.0);
    };
    for (const Offence& o : t.first) line("first", o);
    if (t.worst) line("worst", *t.worst);
  }
  return text;
}

} // namespace motion_harness
