#include "traffic/motion/position_stream.h"

#include "core/geodesy.h"
#include "core/log.h"
#include "simlink/command_queues.h"
#include "traffic/motion/air_motion.h"
#include "traffic/motion/ground_motion.h"
#include "traffic/motion/ground_pace.h"
#include "traffic/motion/stand_arrival.h"
#include "traffic/removal.h"
#include "traffic/spawning.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fmt/format.h>
#include <gsl/narrow>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double metresPerDegree = 111132.95;
constexpr double stillTolerance = 1e-8; // degrees
constexpr double maxFlarePitch = -4.0 * degToRad;
constexpr double curveEnd = 0.999999;
// How much faster than its leg's speed an aircraft behind its reports may fly to make up
// time. More would show as a burst of speed, and a point whose time has long passed as a
// jump to it.
constexpr double catchUpFactor = 1.4;
// Below this, in the air, no more than this many knots faster than its leg's speed: an
// aircraft there is held close to the speeds it is given.
constexpr double lowCatchUpCeilingFt = 10000.0;
constexpr double lowCatchUpKt = 30.0;
// A helicopter near the ground sinks at most this many feet a minute, and this much more
// for every foot above it: 150 ft/min at the touch, 750 at 30 ft.
constexpr double setDownFpm = 150.0;
constexpr double setDownFpmPerFoot = 20.0;
constexpr double ticksPerHour = 360000.0;
// On its wheels the nose turns onto the way the aircraft rolls once the two differ by more
// than this; a smaller difference is left to the turns the ground steps plan.
constexpr double noseLeadsRad = 3.0 * degToRad;
// With the nose farther off its way than this, a rolling aircraft would slide sideways: it
// rolls no faster than walking pace until the nose has come round.
constexpr double noseHoldRad = 30.0 * degToRad;
// A point passed within this many seconds' taxi of where the aircraft now is, it has only just
// come abeam of.
constexpr double justPassedSeconds = 3.0;
// A helicopter whose nose is this near its leg's way flies along the leg itself: the last
// fraction of a degree its turn leaves is no corner a pilot sees.
constexpr double onWayRad = 1.0 * degToRad;
// A helicopter lifting off rises this far before it moves off faster than walking pace.
constexpr double liftOffClearFt = 5.0;
// An aeroplane lifting off turns toward a way off its nose only once its wheels are this far
// clear of the runway: rotating, it still runs along the runway.
constexpr double turnClearFt = 10.0;
// In the climb an aeroplane turns at half the rate its size turns at on the ground, as a
// pilot turns at low height.
constexpr double climbingTurnShare = 0.5;
// Up to this an aircraft slows at once for a curve sharper than its nose turns: a dab of the
// brakes, a few knots.
constexpr double sharpTurnKt = 8.0;
// Farther than this from the place it waits for its reports at, a taxi has stopped short of or
// past where they put it: it taxis there, at no more than this pace.
constexpr double offWaitingPlaceNm = 25.0 / 1852.0;
constexpr double toWaitingPlaceKt = 10.0;

bool lf_samePlace(const FeedPoint& a, const FeedPoint& b) {
  return std::fabs(a.latitude - b.latitude) < stillTolerance &&
         std::fabs(gf_longitudeDelta(a.longitude, b.longitude)) < stillTolerance;
}

GeoPosition lf_at(const FeedPoint& p) { return {p.latitude, p.longitude}; }

double lf_wrapTwoPi(double angle) { return gf_wrapTwoPi(angle); }

// The values an aircraft's position block may not lose; one that does is taken out.
bool lf_positionFinite(const LiveAircraft& ac) {
  return std::isfinite(ac.lat) && std::isfinite(ac.lon) && std::isfinite(ac.altitude) && std::isfinite(ac.pitch) &&
         std::isfinite(ac.bank) && std::isfinite(ac.heading) && std::isfinite(ac.verticalSpeed) &&
         std::isfinite(ac.trueAirspeed);
}

void lf_dropCurve(LiveAircraft& ac) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  ac.curve.startParam = nan;
  ac.curve.endParam = nan;
  ac.curve.controlEast = nan;
  ac.curve.controlNorth = nan;
}

void lf_normalisePosition(LiveAircraft& ac) {
  ac.lon = gf_normalLongitude(ac.lon);
  if (ac.lat > 90.0 || ac.lat < -90.0) {
    ac.lat = ac.lat > 90.0 ? 180.0 - ac.lat : -180.0 - ac.lat;
    ac.lon = gf_normalLongitude(ac.lon + 180.0);
  }
}

// Nautical miles north and east, flat over the short ways the motion takes in a tick or a
// leg.
struct Offset {
  double north = 0.0;
  double east = 0.0;

  double nm() const { return std::sqrt(north * north + east * east); }
  // How far along the direction `track` (radians clockwise from north) it goes.
  double along(double track) const { return north * std::cos(track) + east * std::sin(track); }
};

// `dLat` and `dLon` degrees from a latitude whose cosine is `cosLat`.
Offset lf_offsetOf(double cosLat, double dLat, double dLon) { return {dLat * 60.0, dLon * 60.0 * cosLat}; }

Offset lf_offsetNm(double fromLat, double fromLon, double toLat, double toLon) {
  return lf_offsetOf(std::cos(fromLat * degToRad), toLat - fromLat, gf_longitudeDelta(fromLon, toLon));
}

// From the aircraft's place.
Offset lf_offsetNm(const LiveAircraft& ac, double toLat, double toLon) {
  return lf_offsetOf(ac.placeCosine.of(ac.lat), toLat - ac.lat, gf_longitudeDelta(ac.lon, toLon));
}

// The simulator's ground under an aircraft on its wheels: its last ground data, and between
// them, a second apart, the slope they show along the way it rolls.
std::optional<double> lf_groundUnder(const LiveAircraft& ac) {
  if (!ac.onGround || !ac.lastGroundFix || ac.groundSlopeFtPerNm == 0.0) return ac.groundAltitude;
  const LiveAircraft::GroundFix& fix = *ac.lastGroundFix;
  const double along = lf_offsetNm(fix.lat, fix.lon, ac.lat, ac.lon).along(ac.groundSlopeTrack);
  return fix.groundFt + ac.groundSlopeFtPerNm * std::max(along, 0.0);
}

// Reports may say an aircraft is lower than the simulator's ground there: it comes down on
// its wheels and no further. A helicopter, which no flare slows, sets down as its pilot does:
// the lower it gets, the slower it sinks.
void lf_climbOrSink(LiveAircraft& ac) {
  double step = ac.verticalStep;
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  if (ac.groundAltitude && step < 0.0 && info.category == SizeCategory::Rotorcraft) {
    const double height = std::max(ac.altitude - *ac.groundAltitude - info.cgHeightFt, 0.0);
    step = std::max(step, -(setDownFpm + setDownFpmPerFoot * height) / 6000.0);
  } else if (info.category != SizeCategory::Rotorcraft && step < 0.0) {
    // A leg steered from higher up, or one an approach follows down its reports, would carry
    // its steep descent on down to the ground: it is eased on the way as a pilot eases it.
    ac.verticalStep = gf_easedSinkStep(ac, ac.verticalStep);
    step = ac.verticalStep;
  }
  ac.altitude += step;
  if (const std::optional<double> ground = lf_groundUnder(ac))
    ac.altitude = std::max(ac.altitude, *ground + info.cgHeightFt);
}

// On its wheels the aircraft rides on the ground under it.
void lf_rollOnTheGround(LiveAircraft& ac) {
  if (const std::optional<double> ground = lf_groundUnder(ac); ground && ac.onGround)
    ac.altitude = *ground + ac.aircraft.aircraftInfo.cgHeightFt;
}

void lf_verticalMotion(LiveAircraft& ac) {
  if (ac.phase == FlightPhase::TakeOff) {
    takeOffTick(ac);
    return;
  }
  if (gf_flares(ac)) flareTick(ac);
  if (ac.derotating) {
    ac.pitch += ac.pitchRate;
    const double groundPitch = ac.aircraft.aircraftInfo.groundPitch;
    if (ac.pitch > groundPitch) {
      ac.pitch = groundPitch;
      ac.pitchRate = 0.0;
      ac.bank = 0.0;
      ac.bankRate = 0.0;
      ac.derotating = false;
      ac.flareStage = 0;
    }
    ac.bank += ac.bankRate;
    lf_rollOnTheGround(ac);
    return;
  }
  if (ac.flareStage == 0) {
    if (ac.onGround) {
      // The simulator's ground data keep the altitude, and between them the slope they show.
      ac.pitch = ac.aircraft.aircraftInfo.groundPitch;
      ac.bank = 0.0;
      lf_rollOnTheGround(ac);
    } else {
      ac.bank += ac.bankRate;
      ac.pitch += ac.pitchRate;
      lf_climbOrSink(ac);
    }
    return;
  }
  ac.bank = std::clamp(ac.bank + ac.bankRate, -pi, pi);
  ac.pitch = std::max(ac.pitch + ac.pitchRate, maxFlarePitch);
  lf_climbOrSink(ac);
}

// The faster of the speeds reported at the two ends of a leg and the pace their places and
// times give: reports of a creeping aircraft often say 0 kt.
double lf_legTopKt(const FeedPoint& from, const FeedPoint& to) {
  const double ticks = std::max(static_cast<double>(to.dueTick) - static_cast<double>(from.dueTick), 25.0);
  const double pace = gf_distanceNm(lf_at(from), lf_at(to)) * ticksPerHour / ticks;
  return std::max({from.groundSpeed, to.groundSpeed, pace});
}

// An aircraft on its wheels that is to go rolls out first: it is never taken away while it
// rolls faster than walking pace. It goes on to a stop where it is, due in a second.
bool lf_rollsOutFirst(LiveAircraft& ac) {
  if (!(ac.onGround || gf_groundPhase(ac.phase)) || ac.movedKt.value_or(0.0) <= walkingPaceKt ||
      ac.feedPoints.empty() || ac.aircraft.state != LiveState::Active)
    return false;
  FeedPoint stop = ac.feedPoints.front();
  stop.extraFlag = true;
  stop.groundSpeed = 0.0;
  stop.dueTick = gf_tickCounter() + 100;
  ac.feedPoints.push_back(stop);
  return true;
}

// The speed and direction of a move: knots, and radians clockwise from north. The direction
// of a move's offset is worked out when it is first asked: flying on, an aircraft needs only
// the speed of its steps.
struct Way {
  Way(double kt, double track) : kt(kt), direction(track) {}
  explicit Way(const Offset& offset)
      : kt(offset.nm() * ticksPerHour), direction(LazyTrack::of(offset.north, offset.east)) {}

  double track() const { return direction.radians(); }

  double kt = 0.0;
  LazyTrack direction;
};

// The way of a move by `dLat`, `dLon` degrees in one tick from a latitude whose cosine is
// `cosLat`, flat over so short a move.
Way lf_wayOf(double cosLat, double dLat, double dLon) { return Way(lf_offsetOf(cosLat, dLat, dLon)); }

// The angle between two directions, 0 to pi.
double lf_between(double a, double b) { return gf_angleBetween(a, b); }

void lf_turnBy(LiveAircraft& ac, double target, double rate);

bool lf_rotorcraft(const LiveAircraft& ac) { return ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft; }

// On its wheels, whatever its phase says: between its touchdown and its next point an
// aircraft is still "flying", and rolls as any aircraft on the ground does.
bool lf_onWheels(const LiveAircraft& ac) { return ac.onGround || gf_groundPhase(ac.phase); }

double lf_nmTo(const LiveAircraft& ac, const FeedPoint& p) { return lf_offsetNm(ac, p.latitude, p.longitude).nm(); }

void lf_moveAlong(LiveAircraft& ac, double track, double kt) {
  const double nm = kt / ticksPerHour;
  const DirectionCosine::Pair way = ac.moveCosine.of(track);
  ac.lat += way.cosine * nm / 60.0;
  ac.lon += way.sine * nm / (60.0 * ac.placeCosine.of(ac.lat));
}

// How fast the nose turns onto the way the aircraft rolls: at least at its size's ground turn
// rate, at most as tightly as it turns at walking pace.
double lf_noseRate(const AircraftInfoData& info) {
  const double rate = gf_groundTurnRate(info.category);
  return std::min(std::max(info.currentTurnRate, rate), rate * tightTurnFactor);
}

// This tick's nose and the knots to roll at, for an aircraft that the steps move `asked` and
// whose phase turns its nose to `phaseTarget`. Above walking pace on its wheels the nose turns
// onto the way first; the speed then follows what its size can do, slowing in time for a stop.
double lf_noseAndPace(LiveAircraft& ac, const Way& asked, std::optional<double> phaseTarget, bool onCurve) {
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  // No turn the ground steps plan is made faster than the size turns at walking pace.
  const double tightest = gf_groundTurnRate(info.category) * tightTurnFactor;
  double wanted = asked.kt;
  // On its take-off roll the nose keeps the line of the runway; a curve is a turn off any
  // such line, a fast taxi round a bend, and its nose follows the bend.
  const bool roll = !onCurve && lf_onWheels(ac) && gf_onTakeOffRoll(ac, asked.direction);
  if (roll) phaseTarget.reset();
  if (ac.phase != FlightPhase::PushingBack && asked.kt > 0.0 && lf_onWheels(ac) && !roll) {
    const double off = lf_between(asked.track(), ac.heading);
    // Onto its stand the nose settles on the stand's heading, whatever small difference the
    // last metres leave.
    const bool rolling =
        ac.phase != FlightPhase::Parking && (asked.kt > walkingPaceKt || ac.movedKt.value_or(0.0) > walkingPaceKt);
    if (off > noseLeadsRad && (rolling || off > noseHoldRad)) {
      // Far off, it turns as tightly as it does at walking pace; faster, a way of its own
      // runs straight on along the nose while it slows down to that.
      const bool slowingFirst = !onCurve && off > noseHoldRad && ac.movedKt.value_or(0.0) > walkingPaceKt;
      if (!slowingFirst) lf_turnBy(ac, asked.track(), off > noseHoldRad ? tightest : lf_noseRate(info));
      phaseTarget.reset();
    }
    if (lf_between(asked.track(), ac.heading) > noseHoldRad) wanted = std::min(wanted, walkingPaceKt);
  }
  if (phaseTarget) lf_turnBy(ac, *phaseTarget, std::min(info.currentTurnRate, tightest));
  if (!gf_paceHeld(ac)) return wanted;
  if (ac.feedPoints.empty()) return gf_pacedKt(ac, wanted);
  const FeedPoint& target = ac.feedPoints.front();
  wanted = std::min(wanted, gf_arrivalKt(ac, lf_nmTo(ac, target), target.dueTick - gf_tickCounter()));
  // Behind its reports, it makes up time no faster than it does in the air; behind reports
  // that creep or stand, no faster than it walks onto a stand.
  wanted = std::min(wanted, std::max(catchUpFactor * ac.legTopKt, info.standSpeedKt));
  // Off a take-off or a landing roll, nothing on its wheels is faster than its size taxis,
  // whatever pace its way would ask. One its reports have rolling faster, at a take-off run's
  // speed, goes on at their pace until they say whether it takes off; one that waited or
  // taxied does not race off at the speed of a far report.
  const SizeLimits& limits = gf_sizeLimits(info.category);
  const bool fastRoll = target.groundSpeed >= takeOffRunKt && (!ac.movedKt || *ac.movedKt > limits.taxiTopKt);
  const bool landingRollFast = ac.landingRoll && (!ac.runwayLine || ac.runwayLine->kept);
  if (lf_onWheels(ac) && !roll && !ac.takingOff && !landingRollFast && !fastRoll)
    wanted = std::min(wanted, limits.taxiTopKt);
  // On its take-off roll, once its reports say it flies next, it gathers speed at full power
  // until it rotates, whatever pace they give the runway: it lifts off at the speed its size
  // rotates at, and flies on no slower.
  if (ac.movedKt && ((roll && gf_reportsFlyNext(ac)) || (ac.phase == FlightPhase::TakeOff && !lf_rotorcraft(ac))))
    wanted = std::max(wanted, limits.rotationKt);
  // A touch-and-go slows on the runway before it opens up again.
  if (const std::optional<double> slowKt = gf_touchAndGoSlowKt(ac); slowKt && lf_onWheels(ac))
    wanted = std::min(wanted, *slowKt);
  return gf_pacedKt(ac, wanted);
}

// The target lies behind the aircraft on its way `track`.
bool lf_passed(const LiveAircraft& ac, double track) {
  if (ac.feedPoints.empty()) return false;
  const FeedPoint& target = ac.feedPoints.front();
  return lf_offsetNm(ac, target.latitude, target.longitude).along(track) <= 0.0;
}

// The aircraft has reached its target early, carrying more speed than its steps ask for: it
// goes on to the next point at once rather than wait there.
void lf_dueNow(LiveAircraft& ac) {
  if (ac.feedPoints.empty()) return;
  FeedPoint& target = ac.feedPoints.front();
  target.dueTick = std::min(target.dueTick, gf_tickCounter());
}

// Rolling on at `kt` along the steps' way, or, faster than walking pace with the nose far off
// that way, straight on along the nose while it slows. The knots it moved at.
double lf_rollOn(LiveAircraft& ac, const Way& asked, double kt) {
  const bool roll = gf_onTakeOffRoll(ac, asked.direction);
  const bool alongNose = ac.phase != FlightPhase::PushingBack && kt > walkingPaceKt && lf_onWheels(ac) &&
                         (roll || lf_between(asked.track(), ac.heading) > noseHoldRad);
  // Only a pushback moves an aircraft tail first: with its way behind it, it comes round
  // where it stands before it creeps on.
  const bool behindNose =
      ac.phase != FlightPhase::PushingBack && lf_onWheels(ac) && lf_between(asked.track(), ac.heading) > pi / 2.0;
  if (asked.kt > 0.0 && !alongNose && behindNose) return 0.0;
  if (asked.kt > 0.0 && !alongNose) {
    const double share = kt / asked.kt;
    ac.lat += ac.latStep * share;
    ac.lon += ac.lonStep * share;
    // Faster than its steps, it is at its point before the point falls due.
    if (share > 1.0 && lf_passed(ac, asked.track())) lf_dueNow(ac);
  } else if (kt > 0.0) {
    lf_moveAlong(ac, alongNose ? ac.heading : ac.movedTrack.radians(), kt);
    // Down the runway it passes abeam the points its reports give it.
    if (roll && lf_passed(ac, ac.heading)) lf_dueNow(ac);
  }
  return kt;
}

// The steps toward the target from where the aircraft is now, due when it was: a way of its
// own has taken it off the path its steps were laid on.
void lf_aimAtTarget(LiveAircraft& ac) {
  lf_dropCurve(ac);
  if (ac.feedPoints.empty() || ac.feedPoints.front().extraFlag) return;
  const FeedPoint& target = ac.feedPoints.front();
  const std::int64_t left = static_cast<std::int64_t>(target.dueTick) - gf_tickCounter();
  const double ticks = static_cast<double>(std::max<std::int64_t>(left, 25));
  ac.latStep = (target.latitude - ac.lat) / ticks;
  ac.lonStep = gf_longitudeDelta(ac.lon, target.longitude) / ticks;
  ac.groundTargetHeading = gf_initialBearing({ac.lat, ac.lon}, lf_at(target));
  ac.groundTurn = lf_between(ac.groundTargetHeading, ac.heading) * radToDeg;
  ac.groundTurnPending = ac.groundTurn > 3.0;
}

// The aircraft has just come abeam its target on its runway's line, and the target is one it
// goes on from: a point the stream guessed, one from the air, one where it was still reported
// rolling, or one after which its reports go on down the runway. A stop it has passed, reports
// that lead off the line beside or behind it, or reports it left far behind, it comes back to
// once it has slowed.
bool lf_goesOnFromPassedPoint(const LiveAircraft& ac) {
  if (ac.feedPoints.empty()) return false;
  const double track = ac.runwayLine->track;
  const FeedPoint& target = ac.feedPoints.front();
  const double ahead = lf_offsetNm(ac, target.latitude, target.longitude).along(track);
  const double justPassedNm = gf_sizeLimits(ac.aircraft.aircraftInfo.category).taxiTopKt * justPassedSeconds / 3600.0;
  if (ahead > 0.0 || ahead < -justPassedNm) return false;
  if (target.airborne || ac.extensionLeft > 0) return true;
  if (ac.feedPoints.size() < 2 || ac.feedPoints[1].extraFlag) return target.groundSpeed > walkingPaceKt;
  const FeedPoint& next = ac.feedPoints[1];
  return lf_offsetNm(ac, next.latitude, next.longitude).along(track) > 0.0;
}

// From its flare, and on its landing roll until it has slowed to a taxi, the aircraft keeps to
// the line of its runway: a report beside the runway, or one it has already passed, is no way
// to swerve or roll back at speed. The line is the way it came in as it began to flare, so a
// crabbed approach touches down and rolls on straight down the runway, its nose brought onto
// it. Once it has slowed to a taxi it turns toward its reports as any taxi does.
bool lf_keepsRunwayLine(LiveAircraft& ac) {
  const bool flaring = ac.flareStage > 0 && !ac.onGround;
  if (!ac.landingRoll && !flaring) {
    ac.runwayLine.reset();
    return false;
  }
  // A touch-and-go keeps the line until it opens up again: it slows on the runway, not beside it.
  const bool touchAndGoSlowing = gf_touchAndGoSlowKt(ac).has_value();
  if ((ac.takingOff && !touchAndGoSlowing) || ac.phase == FlightPhase::TakeOff || lf_rotorcraft(ac)) return false;
  if (!ac.runwayLine) {
    double track = ac.movedKt && *ac.movedKt > 0.0 ? ac.movedTrack.radians() : ac.heading;
    // Steps far off the nose are no crab but reports that jumped aside: the nose shows the way
    // it comes down, and carried along the steps' way it would touch down sliding sideways.
    if (lf_between(track, ac.heading) > noseHoldRad) track = ac.heading;
    ac.runwayLine = LiveAircraft::RunwayLine{track, true};
  }
  if (!ac.runwayLine->kept) return false;
  // Its roll is judged against this line, not against where the nose pointed in the crab.
  if (ac.landingRoll) ac.landingHeading = ac.runwayLine->track;
  // Points the stream only guessed for a roll whose reports stopped lie on no taxiway: it rolls
  // out along its line toward them until a report comes or it is to turn off the runway.
  // Nor does it turn back for a point it has just come abeam of on the line and goes on from:
  // it lets the point go first.
  if (!lf_onWheels(ac) || (ac.extensionLeft > 0 && !ac.turnedOffToWait) ||
      ac.movedKt.value_or(0.0) > gf_sizeLimits(ac.aircraft.aircraftInfo.category).taxiTopKt ||
      lf_goesOnFromPassedPoint(ac))
    return true;
  ac.runwayLine->kept = false;
  lf_aimAtTarget(ac);
  return false;
}

// Flies on down to the runway, or rolls along it, on the runway's line, slowing on the ground
// in time for the speed its next report has where it comes abeam of it. A stop it has passed
// it brakes for along the line; any other point it has passed it lets go.
double lf_rollAlongLine(LiveAircraft& ac, const Way& asked) {
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  const double track = ac.runwayLine->track;
  lf_dropCurve(ac);
  // In the flare the nose comes round gently; on its wheels as tightly as it turns at walking
  // pace.
  const double rate = gf_groundTurnRate(info.category);
  lf_turnBy(ac, track, lf_onWheels(ac) ? rate * tightTurnFactor : rate * climbingTurnShare);
  double wanted = asked.kt;
  if (!ac.feedPoints.empty()) {
    const FeedPoint& target = ac.feedPoints.front();
    const double ahead = lf_offsetNm(ac, target.latitude, target.longitude).along(track);
    if (ahead > 0.0) {
      wanted = std::min(wanted, gf_arrivalKt(ac, ahead, target.dueTick - gf_tickCounter()));
    } else if (lf_goesOnFromPassedPoint(ac)) {
      // The stream goes on, or it rolls out along its line.
      lf_dueNow(ac);
    } else {
      wanted = 0.0;
    }
  }
  wanted = std::min(wanted, std::max(catchUpFactor * ac.legTopKt, info.standSpeedKt));
  if (const std::optional<double> slowKt = gf_touchAndGoSlowKt(ac); slowKt && lf_onWheels(ac))
    wanted = std::min(wanted, *slowKt);
  // Higher in the flare it flies on at the pace of its steps.
  const double kt = gf_paceHeld(ac) ? gf_pacedKt(ac, wanted) : asked.kt;
  lf_moveAlong(ac, track, kt);
  return kt;
}

// The knots moved at along the steps' way `asked`: held in place, 0.
double lf_moveOnGround(LiveAircraft& ac, const Way& asked) {
  const FlightPhase phase = ac.phase;
  if (phase == FlightPhase::PushedBack) {
    if (ac.groundTurnPending) turnToward(ac, ac.groundTargetHeading);
    return 0.0;
  }
  std::optional<double> phaseTarget;
  if (phase == FlightPhase::Parking ||
      ((phase == FlightPhase::Taxi || phase == FlightPhase::PushingBack) && ac.groundTurnPending))
    phaseTarget = ac.groundTargetHeading;
  return lf_rollOn(ac, asked, lf_noseAndPace(ac, asked, phaseTarget, false));
}

// Flies on nose first at `kt`: the nose turns onto the way at `rate`, and with the way far
// off the nose the aircraft flies on along its nose while it turns, never tail first.
void lf_flyNoseFirst(LiveAircraft& ac, const Way& asked, double kt, double rate) {
  const bool farOff = lf_between(asked.track(), ac.heading) > noseHoldRad;
  lf_turnBy(ac, asked.track(), rate);
  if (farOff) {
    lf_moveAlong(ac, ac.heading, kt);
    return;
  }
  const double share = asked.kt > 0.0 ? kt / asked.kt : 1.0;
  ac.lat += ac.latStep * share;
  ac.lon += ac.lonStep * share;
}

// A helicopter anywhere but on its way into a stand or out of it: it flies or air-taxis.
bool lf_helicopterFlies(const LiveAircraft& ac) {
  const FlightPhase phase = ac.phase;
  return lf_rotorcraft(ac) && phase != FlightPhase::Parking && phase != FlightPhase::PushingBack &&
         phase != FlightPhase::PushedBack;
}

// A helicopter changes speed as its size can, in the air as near the ground, and slows in
// time for a hover or a stop: no report stops it dead or flings it off. Moving, its nose
// follows its way; hovering, it keeps its heading. The knots it moved at.
double lf_flyHelicopter(LiveAircraft& ac, const Way& asked) {
  double wanted = asked.kt;
  // Lifting off, it rises clear of the ground before it moves off.
  if (ac.phase == FlightPhase::TakeOff && ac.groundAltitude &&
      ac.altitude < *ac.groundAltitude + ac.aircraft.aircraftInfo.cgHeightFt + liftOffClearFt)
    wanted = std::min(wanted, walkingPaceKt);
  if (!ac.feedPoints.empty()) {
    const FeedPoint& target = ac.feedPoints.front();
    wanted = std::min(wanted, gf_arrivalKt(ac, lf_nmTo(ac, target), target.dueTick - gf_tickCounter()));
  }
  const double kt = gf_pacedKt(ac, wanted);
  if (kt > walkingPaceKt) {
    // Its way turns with its nose, as a flown path does: the corner between two legs is
    // flown round, never cut at once, and a leg with no way of its own (a report sent again)
    // is flown on along the nose while it slows, never stopped on.
    const double rate = gf_groundTurnRate(ac.aircraft.aircraftInfo.category);
    if (asked.kt > 0.0) lf_turnBy(ac, asked.track(), rate);
    if (asked.kt > 0.0 && lf_between(asked.track(), ac.heading) <= onWayRad) {
      const double share = kt / asked.kt;
      ac.lat += ac.latStep * share;
      ac.lon += ac.lonStep * share;
    } else {
      lf_moveAlong(ac, ac.heading, kt);
    }
    return kt;
  }
  ac.heading = lf_wrapTwoPi(ac.heading + ac.headingRate);
  const double share = asked.kt > 0.0 ? kt / asked.kt : 0.0;
  ac.lat += ac.latStep * share;
  ac.lon += ac.lonStep * share;
  return kt;
}

void lf_moveInAir(LiveAircraft& ac, const Way& asked) {
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  // Through the rotation the speed goes on from the take-off roll's, and about to touch down
  // the aircraft is already slowing to the speed it is reported at on the ground.
  const double kt = gf_paceHeld(ac) && asked.kt > 0.0 ? lf_noseAndPace(ac, asked, std::nullopt, false) : asked.kt;
  // Just off the ground, its way far off the nose, an aeroplane turns onto it as it climbs;
  // nearer, it goes on along its nose, turning as its steps have it turn, off the runway's
  // line without a kink.
  const bool takingOff = ac.phase == FlightPhase::TakeOff && asked.kt > 0.0;
  if (takingOff && info.category != SizeCategory::Rotorcraft && gf_heightFt(ac) < turnClearFt) {
    lf_moveAlong(ac, ac.heading, kt);
  } else if (takingOff && lf_between(asked.track(), ac.heading) > noseHoldRad) {
    lf_flyNoseFirst(ac, asked, kt, gf_groundTurnRate(info.category) * climbingTurnShare);
  } else if (takingOff && info.category != SizeCategory::Rotorcraft) {
    ac.heading = lf_wrapTwoPi(ac.heading + ac.headingRate);
    lf_moveAlong(ac, ac.heading, kt);
  } else {
    ac.heading = lf_wrapTwoPi(ac.heading + ac.headingRate);
    const double share = asked.kt > 0.0 ? kt / asked.kt : 1.0;
    ac.lat += ac.latStep * share;
    ac.lon += ac.lonStep * share;
  }
  // Climbing out faster than its steps, it is at its point before the point falls due.
  if (ac.phase == FlightPhase::TakeOff && kt > asked.kt && lf_passed(ac, asked.track())) lf_dueNow(ac);
}

std::optional<CurvePoint> lf_markedCurvePoint(const LiveAircraft& ac, double param) {
  const auto& mark = ac.curveMark;
  if (mark && mark->param == param && mark->curve.sameAs(ac.curve)) return mark->point;
  return gf_curvePoint(ac.curve, param);
}

// The knots the curve is run at; none when it gives no point.
std::optional<double> lf_followCurve(LiveAircraft& ac) {
  const double from = ac.curveParam;
  ac.curveParam = std::clamp(from + ac.curveParamStep, 0.0, curveEnd);
  auto point = gf_curvePoint(ac.curve, ac.curveParam);
  std::optional<double> kt;
  if (point) {
    const bool pushing = ac.phase == FlightPhase::PushingBack;
    const Way way{lf_wayOf(ac.placeCosine.of(ac.lat), point->lat - ac.lat, gf_longitudeDelta(ac.lon, point->lon)).kt,
                  point->heading};
    // Pushed back, the aircraft moves tail first.
    kt = lf_noseAndPace(ac, way, pushing ? lf_wrapTwoPi(point->heading + pi) : point->heading, true);
    if (way.kt > 0.0 && *kt != way.kt) {
      ac.curveParam = std::clamp(from + (ac.curveParam - from) * *kt / way.kt, 0.0, curveEnd);
      point = gf_curvePoint(ac.curve, ac.curveParam);
      if (*kt > way.kt && ac.curveParam >= curveEnd) lf_dueNow(ac);
    }
    // The curve is not run faster than the nose can follow its direction.
    const auto before = lf_markedCurvePoint(ac, from);
    const double rate = gf_groundTurnRate(ac.aircraft.aircraftInfo.category) * tightTurnFactor;
    if (point && before && rate > 0.0 && lf_onWheels(ac)) {
      const double turn = lf_between(point->heading, before->heading);
      if (turn > rate && *kt > 0.0) {
        // Slowed for it no harder than the brakes allow, but from a few knots at once.
        const double slowest = *kt > sharpTurnKt ? gf_rollingOutKt(ac) : 0.0;
        const double share = std::max(rate / turn, slowest / *kt);
        if (share < 1.0) {
          ac.curveParam = from + (ac.curveParam - from) * share;
          point = gf_curvePoint(ac.curve, ac.curveParam);
          kt = *kt * share;
        }
      }
    }
  }
  if (!point) {
    gf_log(fmt::format("{} error in curve at index: {:.2F}", ac.aircraft.aircraftInfo.callsign, ac.curveParam));
    return std::nullopt;
  }
  ac.lat = point->lat;
  ac.lon = point->lon;
  ac.curveMark = {ac.curve, ac.curveParam, *point};
  return kt;
}

// A taxi waiting for its reports stands where they put it, not where it rolled out short of or
// past that place: rolling on toward it, it keeps going; past it, it slows first, then comes
// round nose first and taxis back. The steps are aimed there from where it is.
bool lf_taxisToWaitingPlace(LiveAircraft& ac) {
  if (!ac.holding || !ac.onGround || ac.phase != FlightPhase::Taxi || ac.leaving || ac.landingRoll || ac.takingOff ||
      lf_rotorcraft(ac))
    return false;
  const FeedPoint& place = ac.feedPoints.front();
  const Offset off = lf_offsetNm(ac, place.latitude, place.longitude);
  const double nm = off.nm();
  if (nm <= offWaitingPlaceNm) return false;
  if (ac.movedKt.value_or(0.0) > walkingPaceKt && off.along(ac.movedTrack.radians()) <= 0.0) return false;
  lf_dropCurve(ac);
  const double ticks = nm * ticksPerHour / toWaitingPlaceKt;
  ac.latStep = (place.latitude - ac.lat) / ticks;
  ac.lonStep = gf_longitudeDelta(ac.lon, place.longitude) / ticks;
  ac.groundTurnPending = false;
  return true;
}

// The target is still: an aircraft that was rolling slows to a stop along its way at its
// size's braking rate rather than standing at once.
void lf_rollOut(LiveAircraft& ac) {
  // Created standing, it sets off from a standstill.
  if (!ac.movedKt) ac.movedKt = 0.0;
  if (*ac.movedKt <= 0.0) return;
  const double kt = gf_paceHeld(ac) || lf_rotorcraft(ac) ? gf_rollingOutKt(ac) : 0.0;
  // The nose settles on the way it rolls.
  const double track = ac.movedTrack.radians();
  if (kt > 0.0 && ac.phase != FlightPhase::PushingBack && lf_between(track, ac.heading) <= noseHoldRad)
    lf_turnBy(ac, track, lf_noseRate(ac.aircraft.aircraftInfo));
  lf_moveAlong(ac, track, kt);
  lf_normalisePosition(ac);
  ac.movedKt = kt;
}

void lf_moveActive(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  if (ac.feedPoints.empty()) {
    gf_logWarning(fmt::format("{} stream empty ? {}, hexid:{}, objectid:{}, alt:{:.0f} ft, lalo:{}, TAS:{:.0f}",
                              "updateLiveAc", gf_acLogText(ac), head.aircraftInfo.hexid, head.objectId, ac.altitude,
                              fmt::format("{:.6f},{:.6f}", ac.lat, ac.lon), ac.trueAirspeed));
    removeAircraftFromSim(head);
    return;
  }
  if (gf_tickCounter() >= ac.feedPoints.front().dueTick) {
    nextPosMain(ac);
    if (head.state != LiveState::Active || ac.feedPoints.empty()) return;
    ac.verticalSpeed = ac.reportedVs / 60.0;
    ac.trueAirspeed = ac.feedPoints.front().extraFlag ? 0.0 : ac.reportedTas;
  }
  if (!ac.feedPoints.front().extraFlag || lf_taxisToWaitingPlace(ac)) {
    moveOneTick(ac);
  } else {
    lf_rollOut(ac);
    // A helicopter hovering toward a stop still climbs or sets down.
    if (lf_rotorcraft(ac) && !ac.onGround) lf_verticalMotion(ac);
  }
  if (!lf_positionFinite(ac)) {
    gf_logWarning(fmt::format("{} position lost: {}, lalo:{:.6f},{:.6f}, alt:{:.0f} ft", "updateLiveAc",
                              gf_acLogText(ac), ac.lat, ac.lon, ac.altitude));
    removeAircraftFromSim(head);
    return;
  }
  if (head.objectId == 0) {
    gf_logWarning(fmt::format("{} objectid=0? hexid: {},cs:{}, reg:{}, aimo:{} sz:{}", "updateLiveAc",
                              head.aircraftInfo.hexid, head.aircraftInfo.callsign, head.aircraftInfo.registration,
                              gf_airlineTypeText(head.aircraftInfo), ac.feedPoints.size()));
    removeAircraftFromSim(head);
    return;
  }
  simCommands.fillBuffer->push_back(
      {ac.lat, ac.lon, ac.pitch, ac.bank, ac.heading, ac.altitude, ac.verticalSpeed, ac.trueAirspeed, head.objectId});
}

} // namespace

bool updateLiveAc(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  try {
    if (head.state == LiveState::Active)
      lf_moveActive(ac);
    else if (head.state == LiveState::Buffer)
      lf_bufferStep(ac);
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("{}: {} {}, sz:{}, fs:{}, st:{}", "updateLiveAc", e.what(), gf_acLogText(ac),
                              ac.feedPoints.size(), gf_phaseName(ac.phase), gf_stateName(head.state)));
    // The point that could not be taken goes: taking it again on every tick would fail the
    // same way for good. With fewer than two points left the next tick extends the stream
    // or lets the aircraft go.
    if (head.state == LiveState::Active && ac.feedPoints.size() >= 2)
      ac.feedPoints.erase(ac.feedPoints.begin() + 1);
    else if (head.state == LiveState::Active)
      removeAircraftFromSim(head);
  }
  return head.eraseNow || head.creationCancelled;
}

void nextPosMain(LiveAircraft& ac) {
  try {
    const SizeCategory category = ac.aircraft.aircraftInfo.category;
    for (;;) {
      while (ac.feedPoints.size() < 2) {
        if (!extendStream(ac) || ac.feedPoints.size() < 2) {
          if (lf_rollsOutFirst(ac)) continue;
          if (ac.phase != FlightPhase::Parked) learnStandOnDeparture(ac, ac.phase != FlightPhase::Flying);
          removeAircraftFromSim(ac.aircraft);
          return;
        }
      }
      // An aircraft in the air never stands still; a helicopter may hover.
      if (!ac.onGround && ac.feedPoints[1].extraFlag && category != SizeCategory::Rotorcraft) {
        ac.feedPoints.erase(ac.feedPoints.begin() + 1);
        continue;
      }
      break;
    }
    takeNextPoint(ac);
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("{}: {} {}, sz:{}, fs:{}, st:{}", "nextPosMain", e.what(), gf_acLogText(ac),
                              ac.feedPoints.size(), gf_phaseName(ac.phase), gf_stateName(ac.aircraft.state)));
    throw;
  }
}

void takeNextPoint(LiveAircraft& ac) {
  lf_dropCurve(ac);
  ac.curveParam = 0.0;
  {
    const FeedPoint& first = ac.feedPoints[0];
    FeedPoint& second = ac.feedPoints[1];
    if (!second.extraFlag && lf_samePlace(first, second)) second.extraFlag = true;
    if (!second.extraFlag) ac.groundTargetHeading = gf_initialBearing(lf_at(first), lf_at(second));
  }
  if (ac.onGround && gf_leftForTheAir(ac)) return;
  // A helicopter on the ground lifts off to move: its leg is flown, never taxied. Nor is an
  // aeroplane's leg into the air shaped as a taxi's: its take-off roll runs straight along
  // its nose.
  const FeedPoint& next = ac.feedPoints[1];
  const bool liftsOff = ac.onGround && !next.extraFlag &&
                        (lf_rotorcraft(ac) ? ac.phase == FlightPhase::Taxi || ac.phase == FlightPhase::Flying
                                           : next.airborne && ac.takingOff);
  if (ac.onGround && !liftsOff)
    nextPosGround(ac);
  else
    retimeAirLeg(ac);
  if (ac.feedPoints.size() < 2) throw std::logic_error("stream cut below two points while taking a point");
  gf_holdToCatchUp(ac);
  const FeedPoint& second = ac.feedPoints[1];
  if (second.extraFlag) {
    ac.latStep = 0.0;
    ac.lonStep = 0.0;
    if (!ac.landingRoll && !ac.takingOff) relaxWindow(ac);
    if (lf_rotorcraft(ac) && !ac.onGround) gf_hoverStep(ac);
  } else {
    const std::int32_t t = gf_ticksToNext(ac);
    ac.latStep = (second.latitude - ac.lat) / t;
    ac.lonStep = gf_longitudeDelta(ac.lon, second.longitude) / t;
    if (ac.onGround)
      groundStep(ac);
    else
      airStep(ac);
  }
  ac.legTopKt = lf_legTopKt(ac.feedPoints[0], ac.feedPoints[1]);
  ac.feedPoints.pop_front();
}

void relaxWindow(LiveAircraft& ac) {
  if (ac.maxEarlyTicks > 1000) ac.maxEarlyTicks = std::max(ac.maxEarlyTicks - 100, 1000);
  if (ac.maxLateTicks > 1000) ac.maxLateTicks = std::max(ac.maxLateTicks - 100, 1000);
}

void retimeNextPoint(LiveAircraft& ac, std::int32_t ticks) {
  const std::int32_t now = gf_tickCounter();
  FeedPoint& second = ac.feedPoints.at(1);
  std::int64_t candidate = static_cast<std::int64_t>(now) + ticks;
  if (ac.extensionLeft <= 0)
    candidate = std::clamp<std::int64_t>(candidate, static_cast<std::int64_t>(second.dueTick) - ac.maxEarlyTicks,
                                         static_cast<std::int64_t>(second.dueTick) + ac.maxLateTicks);
  if (!second.extraFlag) candidate = std::max(candidate, gf_earliestArrival(ticks));
  second.dueTick = gsl::narrow<std::int32_t>(std::max<std::int64_t>(candidate, now));
}

void gf_holdToCatchUp(LiveAircraft& ac) {
  const FeedPoint& first = ac.feedPoints.at(0);
  FeedPoint& second = ac.feedPoints.at(1);
  if (second.extraFlag || ac.curve.inUse()) return;
  // In the air, flying on or coming down to land, nowhere on the leg is it faster than the
  // report at either end allows, the one it leaves and the one it reaches. Only a leg from
  // the ground into the air gathers speed from its slow end.
  double speed = legSpeed(ac);
  const bool liftingOff = !first.airborne && second.airborne;
  if (!ac.onGround && !liftingOff && first.groundSpeed > 0.0 && second.groundSpeed > 0.0)
    speed = std::min(first.groundSpeed, second.groundSpeed);
  const double distance = gf_distanceNm({ac.lat, ac.lon}, lf_at(second));
  std::int64_t earliest = gf_earliestArrival(gf_legTicks(distance, speed));
  if (!ac.onGround) {
    // Below 10,000 ft traffic keeps close to the speeds it is given, and nothing flies faster
    // than its size can, whatever its reports say.
    double faster = (catchUpFactor - 1.0) * speed;
    if (ac.altitude < lowCatchUpCeilingFt) faster = std::min(faster, lowCatchUpKt);
    const double fastest = std::min(speed + faster, gf_sizeLimits(ac.aircraft.aircraftInfo.category).topKt);
    earliest = std::max<std::int64_t>(earliest, static_cast<std::int64_t>(gf_tickCounter()) +
                                                    std::max(gf_legTicks(distance, fastest), 0));
  }
  if (second.dueTick < earliest) second.dueTick = gsl::narrow<std::int32_t>(earliest);
}

std::int64_t gf_earliestArrival(std::int32_t ticks) {
  return static_cast<std::int64_t>(gf_tickCounter()) + std::llround(std::max(ticks, 0) / catchUpFactor);
}

std::int32_t gf_legTicks(double distanceNm, double speedKt) {
  const double ticks = std::round(distanceNm * 360000.0 / speedKt);
  if (!(ticks >= std::numeric_limits<std::int32_t>::min() && ticks <= std::numeric_limits<std::int32_t>::max()))
    throw std::range_error(fmt::format("leg of {} nm at {} kt does not fit a tick count", distanceNm, speedKt));
  return static_cast<std::int32_t>(ticks);
}

std::int32_t gf_ticksToNext(const LiveAircraft& ac) {
  const std::int64_t t = static_cast<std::int64_t>(ac.feedPoints.at(1).dueTick) - gf_tickCounter();
  return t < 25 ? 25 : static_cast<std::int32_t>(t);
}

void retimeAirLeg(LiveAircraft& ac) {
  const FeedPoint& first = ac.feedPoints[0];
  const FeedPoint& second = ac.feedPoints[1];
  if (second.extraFlag) {
    if (ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft) retimeGroundLeg(ac);
    return;
  }
  // The leg runs from where the aircraft is: reports that take over from a prediction make
  // the point it was flying to due at once, wherever it has got to.
  const double distance = gf_distanceNm({ac.lat, ac.lon}, lf_at(second));
  double speed = 0.0;
  if (!ac.onApproach || second.airborne)
    speed = legSpeed(ac);
  else
    speed = first.groundSpeed > 0 ? first.groundSpeed : 100.0;
  std::int32_t ticks = gf_legTicks(distance, speed);
  if (ticks < 26) ticks = 25;
  retimeNextPoint(ac, ticks);
}

double legSpeed(const LiveAircraft& ac) {
  const FeedPoint& first = ac.feedPoints.at(0);
  const FeedPoint& second = ac.feedPoints.at(1);
  if (first.groundSpeed == 0 && second.groundSpeed == 0) {
    const std::int64_t gap = static_cast<std::int64_t>(second.dueTick) - first.dueTick;
    const double dt = gap < 26 ? 25.0 : static_cast<double>(gap);
    return std::max(gf_distanceNm(lf_at(first), lf_at(second)) * 360000.0 / dt, 1.0);
  }
  return (first.groundSpeed + second.groundSpeed) / 2.0;
}

double headingChangeAfterNext(const LiveAircraft& ac) {
  if (ac.feedPoints.size() < 3) return 0.0;
  double change = gf_initialBearing(lf_at(ac.feedPoints[1]), lf_at(ac.feedPoints[2])) - ac.heading;
  if (change > pi)
    change -= twoPi;
  else if (change < -pi)
    change += twoPi;
  return change;
}

void turnToward(LiveAircraft& ac, double target) { lf_turnBy(ac, target, ac.aircraft.aircraftInfo.currentTurnRate); }

namespace {

void lf_turnBy(LiveAircraft& ac, double target, double rate) {
  const double h = lf_wrapTwoPi(ac.heading) * radToDeg;
  const double t = lf_wrapTwoPi(target) * radToDeg;
  if (std::fabs(h - t) <= 0.5) return;
  double direction = 1.0;
  if (h > 180.0)
    direction = (h - 180.0 < t && t < h) ? -1.0 : 1.0;
  else
    direction = (h < t && t < h + 180.0) ? 1.0 : -1.0;
  ac.heading = lf_wrapTwoPi(ac.heading + direction * rate);
}

} // namespace

void moveOneTick(LiveAircraft& ac) {
  const double fromLat = ac.lat;
  const double fromLon = ac.lon;
  // On the ground the speed the move was held to: where a curve ends before the tick does,
  // the aircraft keeps its speed onto the next leg.
  std::optional<double> paced;
  const double cosFrom = ac.placeCosine.of(fromLat);
  // Letting go of its runway's line re-aims the steps from where it is: the way asked is the
  // new one.
  const bool alongLine = lf_keepsRunwayLine(ac);
  const Way asked = lf_wayOf(cosFrom, ac.latStep, ac.lonStep);
  if (alongLine)
    paced = lf_rollAlongLine(ac, asked);
  else if (ac.curve.inUse())
    paced = lf_followCurve(ac);
  else if (lf_helicopterFlies(ac))
    paced = lf_flyHelicopter(ac, asked);
  else if (lf_onWheels(ac))
    paced = lf_moveOnGround(ac, asked);
  else
    lf_moveInAir(ac, asked);
  lf_verticalMotion(ac);
  lf_normalisePosition(ac);
  const Offset moved = lf_offsetOf(cosFrom, ac.lat - fromLat, gf_longitudeDelta(fromLon, ac.lon));
  // The speed of the move itself only where the move was not paced: most aircraft do not
  // need its root.
  const bool moving = moved.north * moved.north + moved.east * moved.east > 0.0;
  // Waiting at its first point a new aircraft has not moved yet: it sets off at its own speed.
  if (ac.movedKt || moving) ac.movedKt = paced ? *paced : Way(moved).kt;
  if (moving) ac.movedTrack = LazyTrack::of(moved.north, moved.east);
  if (lf_onWheels(ac)) gf_liftOffAtRotationSpeed(ac);
}

std::optional<CurvePoint> gf_curvePoint(const CurveSegment& c, double s) {
  if (!c.inUse() || !(s >= c.startParam) || !(s <= c.endParam)) return std::nullopt;
  const double x = (s - c.startParam) / (c.endParam - c.startParam);
  if (!(x >= 0.0 && x <= 1.0)) return std::nullopt;
  const double u = 1.0 - x;
  const double east = 2.0 * u * x * c.controlEast + x * x * c.endEast;
  const double north = 2.0 * u * x * c.controlNorth + x * x * c.endNorth;
  double direction = std::atan2(2.0 * u * c.controlEast + 2.0 * x * (c.endEast - c.controlEast),
                                2.0 * u * c.controlNorth + 2.0 * x * (c.endNorth - c.controlNorth));
  if (direction < 0)
    direction += twoPi;
  else if (direction > twoPi)
    direction -= twoPi;
  CurvePoint point;
  point.lat = c.originLat + north / metresPerDegree;
  point.lon = gf_normalLongitude(c.originLon + east / (c.originCosine.of(c.originLat) * metresPerDegree));
  point.heading = direction;
  return point;
}
