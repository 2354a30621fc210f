#include "traffic/motion/ground_motion.h"

#include "airports/stands.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/settings/parameters.h"
#include "core/shell/requests.h"
#include "feeds/adding_stack.h"
#include "simlink/command_queues.h"
#include "traffic/aircraft_controls.h"
#include "traffic/motion/ground_pace.h"
#include "traffic/motion/position_stream.h"
#include "traffic/motion/stand_assignment.h"
#include "traffic/motion/stand_marks.h"
#include "traffic/parking/static_placement.h"
#include "traffic/removal.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double feetPerNm = 6076.11549;
constexpr double metresPerDegree = 111132.95;
constexpr double nmPerMetre = 0.0005399568034557236;
constexpr double samePlaceDeg = 1e-8;
constexpr double cornerSplitNm = 0.02699784017278618; // 50 m
constexpr double stopReachNm = 0.018898488120950324;  // 35 m
constexpr double curveSpeedMargin = 1.4;
// A turn onto the next leg up to this many degrees is made on the leg itself.
constexpr double arcMinTurnDeg = 10.0;
// A turn onto the next leg of more than this that no arc fits is made nearly on the spot.
constexpr double spotTurnMinDeg = 25.0;
// Faster than this the aircraft is on a runway and goes on as its reports say.
constexpr double spotTurnMaxKt = 40.0;
// How late, in ticks, the points after such a turn may fall due, besides the turn's own time.
constexpr std::int32_t lateAfterSpotTurn = 2000;
// The latest a curve run at taxi speed may end after its point's due tick.
constexpr std::int32_t maxCurveLate = 6000;
// Past this the arc onto the next leg would swing wide of it; the aircraft turns at the point.
constexpr double arcMaxTurn = 150.0 * degToRad;

// The pace an aircraft creeps at while it turns nearly on the spot.
constexpr double crawlKt = 1.0;
constexpr double minLeadMetres = 5.0;
constexpr double maxLeadMetres = 15.0;
// A stand turned farther from the nose is reached after a turn nearly on the spot.
constexpr double maxStandCurveTurn = 150.0 * degToRad;
// A curve that sets off farther than this from the nose would slide the aircraft sideways.
constexpr double curveSetOffMax = 30.0 * degToRad;
// The nose turns a little faster than a curve's direction at its sharpest, so as not to lag.
constexpr double curveRateMargin = 1.2;

struct Metres {
  double east = 0.0;
  double north = 0.0;
};

// A value a ground step cannot work with: the aircraft is taken out at once, so the same
// point is not tried again on every tick.
class UnusableValue : public std::range_error {
public:
  using std::range_error::range_error;
};

GeoPosition lf_at(const FeedPoint& p) { return {p.latitude, p.longitude}; }
GeoPosition lf_at(const LiveAircraft& ac) { return {ac.lat, ac.lon}; }

bool lf_samePlace(double latA, double lonA, double latB, double lonB) {
  return std::fabs(latA - latB) < samePlaceDeg && std::fabs(gf_longitudeDelta(lonA, lonB)) < samePlaceDeg;
}

std::int32_t lf_checkedTicks(double ticks) {
  if (!std::isfinite(ticks)) throw UnusableValue("travel time is not a number");
  const double rounded = std::round(ticks);
  if (rounded > std::numeric_limits<std::int32_t>::max() || rounded < std::numeric_limits<std::int32_t>::min())
    throw UnusableValue("travel time does not fit");
  return static_cast<std::int32_t>(rounded);
}

// Ticks a leg of `nm` takes at `kt`.
std::int32_t lf_legTicks(double nm, double kt) {
  if (!(kt > 0.0)) throw UnusableValue("no speed for the leg");
  return lf_checkedTicks(nm * 360000.0 / kt);
}

void lf_checkPoint(const FeedPoint& p) {
  if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude) || !std::isfinite(p.groundSpeed) ||
      std::fabs(p.latitude) > 90.0 || std::fabs(p.longitude) > 180.0)
    throw UnusableValue("point outside the earth");
}

void lf_giveUp(LiveAircraft& ac, std::string_view where, const std::exception& e) {
  gf_logWarning(fmt::format("{}: {} {}, sz:{}, fs:{}", where, e.what(), gf_acLogText(ac), ac.feedPoints.size(),
                            gf_phaseName(ac.phase)));
  removeAircraftFromSim(ac.aircraft);
}

double lf_normalised(double radians) {
  double r = std::fmod(radians, twoPi);
  return r < 0.0 ? r + twoPi : r;
}

// Degrees between two headings in radians, 0..180.
double lf_headingDifferenceDeg(double a, double b) {
  double d = std::fabs(std::fmod(a - b, twoPi)) * radToDeg;
  return d > 180.0 ? 360.0 - d : d;
}

std::int32_t lf_ticksOr25(std::int32_t ticks) { return ticks < 26 ? 25 : ticks; }

void lf_openWindow(LiveAircraft& ac) {
  ac.maxLateTicks = ac.takingOff ? 5000 : 3000;
  ac.maxEarlyTicks = 3000;
}

// The next point's due tick from a travel time, held to the re-timing window unless the
// stream is predicted.
void lf_retime(LiveAircraft& ac, std::int32_t ticks) {
  FeedPoint& second = ac.feedPoints[1];
  const std::int64_t now = gf_tickCounter();
  std::int64_t candidate = now + ticks;
  if (ac.extensionLeft <= 0)
    candidate = std::clamp(candidate, static_cast<std::int64_t>(second.dueTick) - ac.maxEarlyTicks,
                           static_cast<std::int64_t>(second.dueTick) + ac.maxLateTicks);
  if (!second.extraFlag) candidate = std::max(candidate, gf_earliestArrival(ticks));
  candidate = std::max(candidate, now);
  if (candidate > std::numeric_limits<std::int32_t>::max()) throw UnusableValue("due tick does not fit");
  second.dueTick = static_cast<std::int32_t>(candidate);
}

FeedPoint lf_groundPoint(GeoPosition at, double speedKt, std::int32_t dueTick) {
  FeedPoint p;
  p.latitude = at.latitude;
  p.longitude = at.longitude;
  p.groundSpeed = speedKt;
  p.dueTick = dueTick;
  return p;
}

std::int32_t lf_dueIn(std::int32_t ticks) {
  const std::int64_t due = static_cast<std::int64_t>(gf_tickCounter()) + ticks;
  if (due > std::numeric_limits<std::int32_t>::max()) throw UnusableValue("due tick does not fit");
  return static_cast<std::int32_t>(due);
}

void lf_throttleIdle(AircraftData& head) {
  if (head.leverStep == 0) return;
  gf_queueClientEvent({head.objectId, SimEventId::THROTTLE_SET, 0});
  head.leverStep = 0;
}

// Engines started, idle, flaps for taxi: the aircraft is ready to move on its own.
void lf_readyToTaxi(AircraftData& head) {
  gf_queueClientEvent({head.objectId, SimEventId::ENGINE_AUTO_START, 0});
  lf_throttleIdle(head);
  gf_setFlaps(head, 1);
}

std::int32_t lf_afterTicks(std::int32_t due, std::int64_t ticks) {
  const std::int64_t after = static_cast<std::int64_t>(due) + ticks;
  if (after > std::numeric_limits<std::int32_t>::max()) throw UnusableValue("due tick does not fit");
  return static_cast<std::int32_t>(after);
}

// Nautical miles per unit of the curve's parameter where it runs fastest: twice its longer
// side, at its start or its end.
double lf_curveFastestNm(const CurveSegment& c) {
  const double first = std::hypot(c.controlNorth, c.controlEast);
  const double second = std::hypot(c.endNorth - c.controlNorth, c.endEast - c.controlEast);
  return 2.0 * std::max(first, second) * nmPerMetre;
}

// Metres east and north of an origin, flat over the few hundred metres of a ground path.
struct Flat {
  double originLat = 0.0;
  double originLon = 0.0;
  double eastScale() const { return std::cos(originLat * degToRad) * metresPerDegree; }
  Metres of(double lat, double lon) const {
    return {eastScale() * gf_longitudeDelta(originLon, lon), (lat - originLat) * metresPerDegree};
  }
  GeoPosition at(Metres m) const {
    return {originLat + m.north / metresPerDegree, gf_normalLongitude(originLon + m.east / eastScale())};
  }
};

Metres lf_along(double heading, double metres) { return {std::sin(heading) * metres, std::cos(heading) * metres}; }
Metres lf_plus(Metres a, Metres b) { return {a.east + b.east, a.north + b.north}; }
Metres lf_minus(Metres a, Metres b) { return {a.east - b.east, a.north - b.north}; }
double lf_length(Metres m) { return std::hypot(m.east, m.north); }
double lf_bearing(Metres m) { return lf_normalised(std::atan2(m.east, m.north)); }

// Signed turn from one heading to another, -pi..pi.
double lf_turnTo(double from, double to) {
  double d = std::fmod(to - from, twoPi);
  if (d > std::numbers::pi) d -= twoPi;
  if (d < -std::numbers::pi) d += twoPi;
  return d;
}

// The curve from the current position through `control` to `end`, both metres from it.
void lf_setCurve(LiveAircraft& ac, Metres control, Metres end) {
  CurveSegment& c = ac.curve;
  c.originLat = ac.lat;
  c.originLon = ac.lon;
  c.startParam = 0.0;
  c.endParam = 1.0;
  c.controlEast = control.east;
  c.controlNorth = control.north;
  c.endEast = end.east;
  c.endNorth = end.north;
}

FeedPoint lf_pathPoint(const FeedPoint& from, GeoPosition at, double speedKt, std::int32_t dueTick) {
  FeedPoint p = from;
  p.latitude = at.latitude;
  p.longitude = at.longitude;
  p.groundSpeed = speedKt;
  p.dueTick = dueTick;
  p.extraFlag = false;
  return p;
}

// The fastest the direction of a curve from the origin through `control` to `end` turns
// when it is run in `seconds`, radians per second.
double lf_curveTurnRate(Metres control, Metres end, double seconds) {
  const Metres a = control;
  const Metres b = lf_minus(end, control);
  const Metres ba = lf_minus(b, a);
  const double ba2 = ba.east * ba.east + ba.north * ba.north;
  const double x = ba2 > 0.0 ? std::clamp(-(a.east * ba.east + a.north * ba.north) / ba2, 0.0, 1.0) : 0.0;
  const double slowest = lf_length({a.east + x * ba.east, a.north + x * ba.north});
  const double cross = std::fabs(a.east * b.north - a.north * b.east);
  if (!(slowest > 1e-6) || !(seconds > 0.0)) return std::numeric_limits<double>::infinity();
  return cross / (slowest * slowest * seconds);
}

// A corner that no curve rounds: an aircraft cannot swing its nose onto the next leg while
// it goes on at speed, so it turns at its size's ground turn rate along an arc that leaves
// in the direction of its nose and ends on a straight line to the next point.
bool lf_arcIntoLeg(LiveAircraft& ac) {
  auto& points = ac.feedPoints;
  const FeedPoint& first = points[0];
  const FeedPoint& next = points[1];
  const Flat flat{ac.lat, ac.lon};
  const Metres target = flat.of(next.latitude, next.longitude);
  const double rate = gf_groundTurnRate(ac.aircraft.aircraftInfo.category) * 100.0; // radians per second
  const double speed = legSpeed(ac) * metresPerNm / 3600.0;                         // metres per second
  if (!(rate > 0.0) || !(speed > 0.0)) return false;
  // At its size's own rate when the leg leaves room for it, else tighter.
  double radius = 0.0;
  double turn = 0.0;
  double ahead = 0.0;
  Metres corner;
  bool found = false;
  for (const double factor : {1.0, 2.0, tightTurnFactor}) {
    radius = speed / (rate * factor);
    // The arc's corner lies ahead of the nose; the turn it makes depends on how far ahead.
    turn = lf_turnTo(ac.heading, lf_bearing(target));
    for (int i = 0; i < 4 && std::fabs(turn) < arcMaxTurn; ++i) {
      ahead = radius * std::tan(std::fabs(turn) / 2.0);
      corner = lf_along(ac.heading, ahead);
      turn = lf_turnTo(ac.heading, lf_bearing(lf_minus(target, corner)));
    }
    if (std::fabs(turn) < arcMaxTurn && ahead >= 0.5 && lf_length(lf_minus(target, corner)) >= ahead * 1.05) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  const Metres rest = lf_minus(target, corner);
  const double restLength = lf_length(rest);
  const Metres end = lf_plus(corner, lf_along(lf_bearing(rest), ahead));
  const double arc = radius * std::fabs(turn);
  const double straight = restLength - ahead;
  const std::int64_t span = static_cast<std::int64_t>(next.dueTick) - first.dueTick;
  if (span < 2) return false;
  const auto due = static_cast<std::int32_t>(
      first.dueTick +
      std::clamp<std::int64_t>(std::llround(static_cast<double>(span) * arc / (arc + straight)), 1, span - 1));
  const FeedPoint arcEnd = lf_pathPoint(first, flat.at(end), (first.groundSpeed + next.groundSpeed) / 2.0, due);
  lf_checkPoint(arcEnd);
  points.insert(points.begin() + 1, arcEnd);
  lf_setCurve(ac, corner, end);
  ac.curveTurn = std::fabs(turn) * radToDeg;
  return true;
}

// Ticks the nose takes to turn `turnDeg` nearly on the spot.
std::int32_t lf_spotTurnTicks(const AircraftInfoData& info, double turnDeg) {
  const double rate = gf_groundTurnRate(info.category) * std::clamp(turnDeg / 30.0, 1.0, tightTurnFactor);
  return lf_checkedTicks(turnDeg * degToRad / rate) + 50;
}

// No arc fits before the next point: the aircraft turns onto its way at walking pace, nearly
// on the spot, and goes on from there at the next point's speed; the leg to the point where the
// turn ends is given the time of the turn.
bool lf_turnOnTheSpot(LiveAircraft& ac, double bearing, double turnDeg) {
  auto& points = ac.feedPoints;
  FeedPoint& first = points[0];
  const FeedPoint& next = points[1];
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  const std::int32_t ticks = lf_spotTurnTicks(info, turnDeg);
  const double nextMetres = gf_distanceNm(lf_at(ac), lf_at(next)) * metresPerNm;
  const double crawlMetres = std::min(crawlKt * metresPerNm / 360000.0 * ticks, nextMetres / 2.0);
  if (crawlMetres < 0.05) return false;
  const Flat flat{ac.lat, ac.lon};
  const std::int32_t start = std::max(first.dueTick, gf_tickCounter());
  const FeedPoint turned =
      lf_pathPoint(first, flat.at(lf_along(bearing, crawlMetres)), next.groundSpeed, lf_afterTicks(start, ticks));
  lf_checkPoint(turned);
  first.groundSpeed = 0.0;
  first.dueTick = start;
  points.insert(points.begin() + 1, turned);
  ac.groundTargetHeading = bearing;
  // The turn's time is made up over the legs after it, not all on the next one.
  ac.maxLateTicks = std::max(ac.maxLateTicks, lateAfterSpotTurn + ticks);
  return true;
}

// The nose points well away from the next point (the reports turned sharply, or the aircraft
// was pushed back): it turns onto its way before it goes on.
bool lf_turnOntoLeg(LiveAircraft& ac) {
  const FeedPoint& next = ac.feedPoints[1];
  if ((ac.phase != FlightPhase::Taxi && ac.phase != FlightPhase::Flying) || next.extraFlag) return false;
  // Still keeping its runway's line it turns for no leg: it rolls on along the line.
  if (ac.runwayLine && ac.runwayLine->kept) return false;
  const double bearing = gf_initialBearing(lf_at(ac), lf_at(next));
  const double turnDeg = std::fabs(lf_turnTo(ac.heading, bearing)) * radToDeg;
  if (turnDeg <= arcMinTurnDeg) return false;
  if (lf_arcIntoLeg(ac)) return true;
  // On its take-off roll, or on the runway at speed, it goes on as its reports say; a
  // helicopter turns on the spot before it lifts off.
  const bool rotorcraft = ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft;
  if (turnDeg <= spotTurnMinDeg || (ac.takingOff && !rotorcraft) || ac.feedPoints[0].groundSpeed > spotTurnMaxKt)
    return false;
  return lf_turnOnTheSpot(ac, bearing, turnDeg);
}

// The curve through the next point from where the aircraft is can be followed nose first at
// the speed the aircraft rolls at. One that sets off far from the nose, or turns faster than
// the aircraft can at that speed (it is behind or ahead of its reports, and the corner is
// near), is not made: the aircraft turns at the corner.
bool lf_curveFollowable(const LiveAircraft& ac) {
  if (!ac.movedKt || *ac.movedKt <= walkingPaceKt) return true;
  const Flat flat{ac.lat, ac.lon};
  const Metres control = flat.of(ac.feedPoints[1].latitude, ac.feedPoints[1].longitude);
  const Metres end = flat.of(ac.feedPoints[2].latitude, ac.feedPoints[2].longitude);
  if (std::fabs(lf_turnTo(ac.heading, lf_bearing(control))) > curveSetOffMax) return false;
  const double metres = lf_length(control) + lf_length(lf_minus(end, control));
  const double seconds = metres / (*ac.movedKt * metresPerNm / 3600.0);
  const double tightest =
      gf_groundTurnRate(ac.aircraft.aircraftInfo.category) * tightTurnFactor * 100.0; // radians per second
  return lf_curveTurnRate(control, end, seconds) <= tightest;
}

void lf_shapeTaxiLeg(LiveAircraft& ac) {
  auto& points = ac.feedPoints;
  const FeedPoint& first = points[0];
  const FeedPoint& second = points[1];
  if (lf_turnOntoLeg(ac)) {
    // The corner at the next point is shaped when that point is reached.
  } else if (points.size() >= 3) {
    if (points[2].extraFlag) {
      midpointOnSpeedChange(ac);
    } else {
      const double d = std::fabs(headingChangeAfterNext(ac)) * radToDeg;
      const std::int64_t reported =
          std::max<std::int64_t>(static_cast<std::int64_t>(second.dueTick) - first.dueTick, 25);
      if (d <= 3.0) {
        midpointOnSpeedChange(ac);
      } else if (d > 45.0 && gf_distanceNm(lf_at(first), lf_at(second)) > cornerSplitNm && first.groundSpeed <= 43.0 &&
                 reported > 599) {
        // The long slow leg before a sharp corner is split; the corner is curved from the
        // midpoint.
        insertMidpoint(ac);
      } else if (d <= 160.0 &&
                 !lf_samePlace(points[2].latitude, points[2].longitude, first.latitude, first.longitude) &&
                 lf_curveFollowable(ac)) {
        buildCurve(ac);
        ac.curveTurn = d;
      } else {
        midpointOnSpeedChange(ac);
      }
    }
  } else if (ac.extensionLeft <= 0) {
    midpointOnSpeedChange(ac);
  }
  if (!ac.curve.inUse()) {
    ac.groundTurn = lf_headingDifferenceDeg(ac.groundTargetHeading, ac.heading);
    ac.groundTurnPending = ac.groundTurn > 3.0;
  } else {
    ac.groundTurnPending = false;
  }
}

bool lf_looksForStand(const LiveAircraft& ac) {
  if (!ac.feedPoints.back().extraFlag || ac.phase != FlightPhase::Taxi || ac.leaving || !parkAirportLoaded.load())
    return false;
  // An aircraft that has just left its stand stops on its way out; only a towed one parks.
  const FlightPhase before = ac.previousPhase;
  return ac.towed ||
         (before != FlightPhase::Parked && before != FlightPhase::PushingBack && before != FlightPhase::PushedBack);
}

void lf_lookForStand(LiveAircraft& ac) {
  if (!lf_looksForStand(ac)) return;
  if (ac.extensionLeft > 0) {
    // The reports have stopped: an aircraft that landed may have stopped a little short. A
    // wait shorter than the feed's delay may only be a gap between two reports.
    if (!ac.holding || static_cast<std::int64_t>(gf_tickCounter()) - ac.holdStartTick >= reportDelayTicks)
      try2Park(ac, ac.arrivedByLanding);
    return;
  }
  if (ac.feedPoints[1].groundSpeed <= 5.0 && gf_distanceNm(lf_at(ac), lf_at(ac.feedPoints.back())) <= stopReachNm)
    try2Park(ac, false);
}

// The drive into a stand keeps its pace: a leg of it put later moves the rest of the drive
// with it, so that the last metres onto the stand are not rushed.
void lf_retimeDrive(LiveAircraft& ac, std::int32_t ticks) {
  auto& points = ac.feedPoints;
  const std::int32_t before = points[1].dueTick;
  lf_retime(ac, ticks);
  const std::int64_t later = static_cast<std::int64_t>(points[1].dueTick) - before;
  if (ac.phase != FlightPhase::Parking || later <= 0) return;
  for (std::size_t i = 2; i < points.size(); ++i) points[i].dueTick = lf_afterTicks(points[i].dueTick, later);
}

// Whatever pace the leg gets, the nose keeps up with the way the aircraft goes: along a curve
// with the curve's direction, at a corner that no curve rounds at no less than the size's
// ground turn rate; up to a tight turn at walking pace.
void lf_noseKeepsUp(LiveAircraft& ac, double turnDeg) {
  AircraftInfoData& info = ac.aircraft.aircraftInfo;
  const double rate = gf_groundTurnRate(info.category);
  const double tightest = std::max(rate * tightTurnFactor, info.currentTurnRate);
  if (ac.curve.inUse()) {
    const CurveSegment& c = ac.curve;
    const double ticks = std::max<double>(static_cast<double>(ac.feedPoints[1].dueTick) - gf_tickCounter(), 25.0);
    const double needed =
        lf_curveTurnRate({c.controlEast, c.controlNorth}, {c.endEast, c.endNorth}, ticks) * curveRateMargin;
    info.currentTurnRate = std::min(std::max(info.currentTurnRate, needed), tightest);
  } else if (ac.groundTurnPending && turnDeg > arcMinTurnDeg) {
    info.currentTurnRate = std::max(info.currentTurnRate, rate * std::clamp(turnDeg / 30.0, 1.0, tightTurnFactor));
  }
}

void lf_retimeGroundLeg(LiveAircraft& ac) {
  AircraftInfoData& info = ac.aircraft.aircraftInfo;
  const FeedPoint& first = ac.feedPoints[0];
  const FeedPoint& second = ac.feedPoints[1];
  if (second.extraFlag) {
    const std::int64_t dt = static_cast<std::int64_t>(second.dueTick) - first.dueTick;
    const std::int64_t c = first.dueTick + (dt < 26 ? 25 : dt) - gf_tickCounter();
    lf_retime(ac, c < 26 ? 25 : lf_checkedTicks(static_cast<double>(c)));
    return;
  }
  info.currentTurnRate = gf_groundTurnRate(info.category);
  const double d = gf_distanceNm(lf_at(first), lf_at(second));
  const double speed = legSpeed(ac);
  std::int32_t ticks = lf_ticksOr25(lf_legTicks(d, speed));
  // A curve runs fastest at its longer side: it takes long enough that it never moves much
  // faster than the speed it turns at, the slower of the leg's two.
  if (ac.curve.inUse()) {
    const double slower = std::min(first.groundSpeed, second.groundSpeed);
    const double turnSpeed = slower > 0.0 ? slower : speed;
    ticks = std::max(ticks, lf_legTicks(lf_curveFastestNm(ac.curve) / curveSpeedMargin, turnSpeed));
    // An aircraft running late at taxi speed does not rush a curve: it may fall that much
    // further behind. One starting from a stop keeps to the window.
    const std::int64_t behind = static_cast<std::int64_t>(gf_tickCounter()) + ticks - second.dueTick;
    if (slower > walkingPaceKt && behind > ac.maxLateTicks)
      ac.maxLateTicks = static_cast<std::int32_t>(std::min<std::int64_t>(behind, maxCurveLate));
  }
  // A turn too sharp for an arc takes the nose's time, however short the way.
  if (!ac.curve.inUse() && ac.groundTurnPending && ac.groundTurn > spotTurnMinDeg)
    ticks = std::max(ticks, lf_spotTurnTicks(info, ac.groundTurn));
  if (!ac.curve.inUse() && !ac.groundTurnPending) {
    lf_retimeDrive(ac, ticks);
    return;
  }
  const double h = ac.groundTurnPending ? ac.groundTurn : ac.curveTurn;
  if (!(info.currentTurnRate > 0.0)) throw UnusableValue("no turn rate");
  // The turn rate is held per tick in radians and h in degrees; the rate for the leg comes
  // from the two as they are.
  const std::int32_t m = std::max(lf_checkedTicks(h / info.currentTurnRate / 100.0), 1);
  if (h > 0.0 && d > 0.0) {
    double r = static_cast<double>(ticks) / m;
    if (h > 45.0) {
      info.currentTurnRate *= std::min(r, std::min(h, 90.0) / 30.0);
      if (h >= 90.0) {
        ac.maxEarlyTicks = std::max(ac.maxEarlyTicks, 2000);
        ac.maxLateTicks = std::max(ac.maxLateTicks, 2000);
      }
    } else {
      if (r >= 1.2) r = std::min({r, r * 10.0 / h, r * 30.0 * nmPerMetre / d});
      if (r > 0.0) info.currentTurnRate /= r;
    }
  }
  lf_retimeDrive(ac, ticks);
  lf_noseKeepsUp(ac, h);
}

void lf_nextPosGround(LiveAircraft& ac) {
  for (const auto& p : ac.feedPoints) lf_checkPoint(p);
  if (ac.phase == FlightPhase::PushingBack) {
    pushbackStep(ac);
  } else if (ac.phase == FlightPhase::Parked) {
    lf_openWindow(ac);
    if (ac.leavingStand) {
      const AircraftData& head = ac.aircraft;
      const double bearing =
          gf_initialBearing({head.standLat, head.standLon}, lf_at(ac.feedPoints.back())) - head.standHeading;
      double b = std::fmod(bearing * radToDeg, 360.0);
      if (b > 180.0) b -= 360.0;
      if (b < -180.0) b += 360.0;
      if (std::fabs(std::round(b)) < 90.0)
        pullOut(ac);
      else
        startPushback(ac);
    }
  } else {
    if (!ac.feedPoints[1].extraFlag) lf_shapeTaxiLeg(ac);
    lf_lookForStand(ac);
  }
  if (ac.aircraft.state == LiveState::Active && ac.feedPoints.size() >= 2) lf_retimeGroundLeg(ac);
}

// The first leg of a path just laid turns the nose to `target` on the way.
void lf_turnFirst(LiveAircraft& ac, double target) {
  ac.groundTargetHeading = target;
  ac.groundTurn = lf_headingDifferenceDeg(target, ac.heading);
  ac.groundTurnPending = ac.groundTurn > 3.0;
}

// The way into a stand, nose first: from where the aircraft stands a curve leaving along its
// nose and ending on the stand's line, then slowly along that line onto the stand, where the
// nose settles on the stand's heading. When the nose points nowhere near the stand's line
// the aircraft first turns almost on the spot toward it. The points have no ground speed of
// their own: their due ticks give each leg its pace. Empty when the aircraft is already at
// the stand.
std::vector<FeedPoint> lf_pathIntoStand(LiveAircraft& ac, const StandPosition& s) {
  const FeedPoint& from = ac.feedPoints.back();
  if (lf_samePlace(from.latitude, from.longitude, s.lat, s.lon)) return {};
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  const double speed = info.standSpeedKt;
  if (!(speed > 0.0)) throw UnusableValue("no speed for the leg");
  const double rate = gf_groundTurnRate(info.category); // radians per tick
  const bool here = ac.feedPoints.size() == 1;
  const Flat flat{from.latitude, from.longitude};
  const Metres stand = flat.of(s.lat, s.lon);
  const double distance = lf_length(stand);
  const double heading = ac.heading;
  const Metres standDir = lf_along(s.heading, 1.0);
  const double lead = std::clamp(distance / 3.0, minLeadMetres, maxLeadMetres);
  const Metres lineStart = lf_minus(stand, lf_along(s.heading, lead));
  std::vector<FeedPoint> path;
  std::int32_t due = from.dueTick;
  FeedPoint base = from;
  base.groundSpeed = 0.0;
  const auto legTo = [&](Metres at, Metres start, double kt, double metres = 0.0) {
    const double nm = std::max(metres, lf_length(lf_minus(at, start))) / metresPerNm;
    due = lf_afterTicks(due, std::max(lf_legTicks(nm, kt), 25));
    path.push_back(lf_pathPoint(base, flat.at(at), 0.0, due));
    lf_checkPoint(path.back());
  };
  const auto finalLeg = [&](Metres start) { legTo(stand, start, walkingPaceKt); };
  ac.groundTurnPending = false;
  // Near the stand: at walking pace onto the stand's line just behind it, then in along that
  // line, the nose settling on the stand's heading on the way.
  if (distance < 2.0 * minLeadMetres) {
    ac.feedPoints.back().groundSpeed = 0.0;
    const double toLine = lf_bearing(lineStart);
    lf_turnFirst(ac, toLine);
    const std::int32_t turnTicks = lf_spotTurnTicks(info, lf_headingDifferenceDeg(toLine, heading));
    due = lf_afterTicks(due, std::max({turnTicks, lf_legTicks(lf_length(lineStart) / metresPerNm, walkingPaceKt), 25}));
    path.push_back(lf_pathPoint(base, flat.at(lineStart), 0.0, due));
    lf_checkPoint(path.back());
    const std::int32_t alignTicks = lf_spotTurnTicks(info, lf_headingDifferenceDeg(s.heading, toLine));
    due = lf_afterTicks(due, std::max({alignTicks, lf_legTicks(lead / metresPerNm, walkingPaceKt), 25}));
    path.push_back(lf_pathPoint(base, flat.at(stand), 0.0, due));
    lf_checkPoint(path.back());
    return path;
  }
  // Where the nose's line meets the stand's line behind the stand.
  Metres start{0.0, 0.0};
  double nose = heading;
  const double det = std::sin(heading - s.heading);
  double ahead = -1.0;
  double behind = -1.0;
  if (std::fabs(det) > std::sin(5.0 * degToRad)) {
    ahead = (stand.east * standDir.north - standDir.east * stand.north) / det;
    behind = (std::sin(heading) * stand.north - stand.east * std::cos(heading)) / det;
  }
  const double reach = 3.0 * distance + 50.0;
  const bool direct = ahead > 1.0 && ahead < reach && behind > lead + 1.0 && behind < reach &&
                      std::fabs(lf_turnTo(heading, s.heading)) <= maxStandCurveTurn;
  Metres control = lf_plus(start, lf_along(heading, std::max(ahead, 0.0)));
  bool turnsFirst = false;
  if (!direct) {
    // Toward a point on the stand's line well behind the stand, turning nearly on the spot.
    control = lf_minus(stand, lf_along(s.heading, lead + std::max(distance / 2.0, 10.0)));
    nose = lf_bearing(control);
    const double turn = std::fabs(lf_turnTo(heading, nose));
    if (turn > 3.0 * degToRad) {
      const std::int32_t turnTicks = lf_spotTurnTicks(info, turn * radToDeg);
      start = lf_along(nose, std::max(crawlKt * metresPerNm / 360000.0 * turnTicks, 0.5));
      due = lf_afterTicks(due, turnTicks);
      path.push_back(lf_pathPoint(base, flat.at(start), 0.0, due));
      lf_checkPoint(path.back());
      turnsFirst = true;
    }
    lf_turnFirst(ac, nose);
  }
  ac.feedPoints.back().groundSpeed = 0.0;
  const double curveTurn = std::fabs(lf_turnTo(nose, s.heading));
  if (curveTurn <= 3.0 * degToRad) {
    // Already on the stand's line behind it.
    legTo(lineStart, start, speed);
    finalLeg(lineStart);
    return path;
  }
  // A curve the nose cannot keep up with at the stand speed is driven at walking pace.
  const Metres relControl = lf_minus(control, start);
  const Metres relEnd = lf_minus(lineStart, start);
  const double chordNm = lf_length(relEnd) / metresPerNm;
  const double seconds = chordNm * 3600.0 / speed;
  const double curveSpeed = lf_curveTurnRate(relControl, relEnd, seconds) <= rate * 100.0 ? speed : walkingPaceKt;
  const std::int32_t cornerDue = due;
  // Timed as a curve is: never much faster than its pace where it runs fastest.
  CurveSegment planned;
  planned.controlEast = relControl.east;
  planned.controlNorth = relControl.north;
  planned.endEast = relEnd.east;
  planned.endNorth = relEnd.north;
  legTo(lineStart, start, curveSpeed, lf_curveFastestNm(planned) * metresPerNm / curveSpeedMargin);
  // The corner point leads the curve; it falls due halfway.
  FeedPoint corner = lf_pathPoint(base, flat.at(control), 0.0, cornerDue + (due - cornerDue) / 2);
  lf_checkPoint(corner);
  path.insert(path.end() - 1, corner);
  if (!turnsFirst && here) {
    // The curve starts where the aircraft is: its corner point is not a point to reach.
    const Flat fromAircraft{ac.lat, ac.lon};
    const GeoPosition c = flat.at(control);
    const GeoPosition e = flat.at(lineStart);
    lf_setCurve(ac, fromAircraft.of(c.latitude, c.longitude), fromAircraft.of(e.latitude, e.longitude));
    path.erase(path.end() - 2);
    ac.curveTurn = curveTurn * radToDeg;
  }
  finalLeg(lineStart);
  return path;
}

} // namespace

void nextPosGround(LiveAircraft& ac) {
  if (ac.feedPoints.size() < 2) {
    gf_logWarning(fmt::format("{} sz:{} {}", "nextPosGround", ac.feedPoints.size(), gf_acLogText(ac)));
    return;
  }
  try {
    lf_nextPosGround(ac);
  } catch (const UnusableValue& e) {
    lf_giveUp(ac, "nextPosGround", e);
  }
}

void retimeGroundLeg(LiveAircraft& ac) {
  if (ac.feedPoints.size() < 2) return;
  try {
    lf_retimeGroundLeg(ac);
  } catch (const UnusableValue& e) {
    lf_giveUp(ac, "retimeGroundLeg", e);
  }
}

void buildCurve(LiveAircraft& ac) {
  auto& points = ac.feedPoints;
  if (points.size() < 3) return;
  const FeedPoint& first = points[0];
  const FeedPoint& corner = points[1];
  FeedPoint& end = points[2];
  if (end.groundSpeed == 0.0) end.groundSpeed = (first.groundSpeed + corner.groundSpeed) / 2.0;
  CurveSegment& c = ac.curve;
  c.originLat = ac.lat;
  c.originLon = ac.lon;
  c.startParam = 0.0;
  c.endParam = 1.0;
  const double eastScale = std::cos(c.originLat * degToRad) * metresPerDegree;
  c.endNorth = (end.latitude - c.originLat) * metresPerDegree;
  c.endEast = eastScale * gf_longitudeDelta(c.originLon, end.longitude);
  if (std::isfinite(corner.latitude) && std::isfinite(corner.longitude)) {
    c.controlNorth = (corner.latitude - c.originLat) * metresPerDegree;
    c.controlEast = eastScale * gf_longitudeDelta(c.originLon, corner.longitude);
  } else {
    c.controlNorth = c.controlEast = std::numeric_limits<double>::quiet_NaN();
  }
  points.erase(points.begin() + 1);
}

void insertMidpoint(LiveAircraft& ac) {
  auto& points = ac.feedPoints;
  if (points.size() < 2) return;
  const FeedPoint& first = points[0];
  const FeedPoint& second = points[1];
  FeedPoint mid = first;
  mid.latitude = (first.latitude + second.latitude) / 2.0;
  mid.longitude = gf_normalLongitude(first.longitude + gf_longitudeDelta(first.longitude, second.longitude) / 2.0);
  mid.groundSpeed = (first.groundSpeed + second.groundSpeed) / 2.0;
  mid.altitude = (first.altitude + second.altitude) / 2.0;
  mid.dueTick = static_cast<std::int32_t>(
      std::llround((static_cast<double>(first.dueTick) + static_cast<double>(second.dueTick)) / 2.0));
  mid.airborne = mid.altitude > 0.0;
  if (!mid.airborne) mid.altitude = 0.0;
  mid.extraFlag = false;
  points.insert(points.begin() + 1, mid);
}

void midpointOnSpeedChange(LiveAircraft& ac) {
  if (ac.feedPoints.size() < 2) return;
  const FeedPoint& first = ac.feedPoints[0];
  const FeedPoint& second = ac.feedPoints[1];
  if ((first.groundSpeed > 0.0 || second.groundSpeed > 0.0) &&
      std::fabs(first.groundSpeed - second.groundSpeed) > 5.0 &&
      gf_distanceNm(lf_at(first), lf_at(second)) * metresPerNm >= 100.0)
    insertMidpoint(ac);
}

void startPushback(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  const AircraftInfoData& info = head.aircraftInfo;
  ac.extensionLeft = 0;
  const double back = lf_normalised(head.standHeading + std::numbers::pi);
  const StandData* stand = gf_standByNumber(head.standNumber);
  if (!stand) return;
  try {
    const double speed = info.standSpeedKt;
    const GeoPosition p = gf_destinationPoint(lf_at(ac), back, 2.5 * stand->radius * feetPerNm);
    lf_checkPoint(lf_groundPoint(p, speed, 0));
    const std::int32_t t1 = lf_legTicks(gf_distanceNm(lf_at(ac), p), speed);
    auto& points = ac.feedPoints;
    points.front().groundSpeed = speed;
    ac.groundTargetHeading = ac.heading;
    // A turn left over from the drive in would swing the nose while it goes straight back.
    ac.groundTurnPending = false;
    points.resize(1);
    points.push_back(lf_groundPoint(p, speed, lf_dueIn(t1)));
    insertMidpoint(ac);
    const double side = info.halfSpanNm * feetPerNm;
    const GeoPosition left = gf_destinationPoint(p, back + std::numbers::pi / 2.0, side);
    const GeoPosition right = gf_destinationPoint(p, back - std::numbers::pi / 2.0, side);
    const std::int32_t t2 = lf_legTicks(gf_distanceNm(lf_at(points[1]), left), speed);
    const std::int32_t sideDue = lf_dueIn(t1 / 2 + t2);
    ac.pushbackSidePoint = lf_groundPoint(left, speed, sideDue);
    points.push_back(lf_groundPoint(right, speed, sideDue));
  } catch (const UnusableValue& e) {
    lf_giveUp(ac, "startPushback", e);
    return;
  }
  gf_setLights(head, {1, 1, 0, 1, 0, 1, 0});
  gf_changePhase(ac, FlightPhase::PushingBack);
  ac.pushbackLegs = 2;
}

void pushbackStep(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  const std::int32_t n = --ac.pushbackLegs;
  if (n == 1) {
    if (ac.pushbackTurn) {
      if (ac.pushbackOtherSide && !ac.feedPoints.empty()) ac.feedPoints.back() = ac.pushbackSidePoint;
      buildCurve(ac);
      ac.groundTurnPending = false;
      const double rate = head.aircraftInfo.currentTurnRate;
      const double quarterTicks = rate > 0.0 ? std::round(90.0 / rate / 100.0) : 0.0;
      ac.curveParamStep = quarterTicks >= 1.0 ? 1.0 / quarterTicks : 1.0;
      ac.curveTurn = 90.0;
    } else if (ac.feedPoints.size() > 2) {
      ac.feedPoints.pop_back();
    }
  } else if (n < 1) {
    ac.groundTargetHeading = ac.heading;
    lf_readyToTaxi(head);
    gf_changePhase(ac, FlightPhase::PushedBack);
    ac.pushbackLegs = 1;
    ac.pushedBackDistance = 900.0;
    ac.extensionLeft = 0;
    ac.leavingStand = false;
  }
}

void pullOut(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  const double speed = head.aircraftInfo.standSpeedKt;
  ac.leavingStand = false;
  ac.extensionLeft = 0;
  try {
    const GeoPosition p = gf_destinationPoint({head.standLat, head.standLon}, head.standHeading,
                                              2.0 * head.aircraftInfo.halfSpanNm * feetPerNm);
    lf_checkPoint(lf_groundPoint(p, speed, 0));
    const std::int32_t due = lf_dueIn(lf_legTicks(gf_distanceNm(lf_at(ac), p), speed));
    ac.feedPoints.front().groundSpeed = speed;
    ac.feedPoints.resize(1);
    ac.feedPoints.push_back(lf_groundPoint(p, speed, due));
  } catch (const UnusableValue& e) {
    lf_giveUp(ac, "pullOut", e);
    return;
  }
  gf_changePhase(ac, FlightPhase::Taxi);
  ac.groundTargetHeading = ac.heading;
  gf_setLights(head, {1, 1, 0, 1, 0, 1, 0});
  lf_readyToTaxi(head);
  if (LOG.get())
    gf_log(fmt::format("{:8}: {:8} pulling out", gf_standName(head.standNumber), head.aircraftInfo.callsign));
}

void drive2Stand(LiveAircraft& ac, const StandPosition& s) {
  auto& points = ac.feedPoints;
  if (points.empty()) {
    gf_logWarning(fmt::format("{} empty sz?", "drive2Stand"));
    return;
  }
  const FeedPoint& last = points.back();
  std::vector<FeedPoint> path;
  try {
    path = lf_pathIntoStand(ac, s);
  } catch (const UnusableValue& e) {
    lf_giveUp(ac, "drive2Stand", e);
    return;
  }
  const bool atStand = lf_samePlace(last.latitude, last.longitude, s.lat, s.lon);
  FeedPoint stop = last;
  stop.latitude = s.lat;
  stop.longitude = s.lon;
  stop.altitude = ac.altitude;
  stop.groundSpeed = 0.0;
  stop.track = s.heading * radToDeg;
  stop.verticalSpeed = 0.0;
  stop.trueAirspeed = 0.0;
  stop.airborne = false;
  stop.hasAdsbHeading = points.front().hasAdsbHeading;
  stop.roll = ac.bank;
  stop.trueHeading.reset();
  stop.extraFlag = atStand;
  for (FeedPoint& p : path) {
    p.altitude = ac.altitude;
    p.verticalSpeed = 0.0;
    p.trueAirspeed = p.groundSpeed;
    p.airborne = false;
    p.track = s.heading * radToDeg;
    p.hasAdsbHeading = stop.hasAdsbHeading;
    p.roll = ac.bank;
    p.trueHeading.reset();
  }
  const std::int32_t arrival = path.empty() ? lf_afterTicks(last.dueTick, 100) : path.back().dueTick;
  stop.dueTick = arrival;
  FeedPoint parked = stop;
  parked.extraFlag = true;
  parked.dueTick = lf_afterTicks(arrival, 50);
  if (path.empty()) {
    // Already there: it stands.
    stop.extraFlag = true;
    points.push_back(stop);
  } else {
    path.back().extraFlag = false;
    points.insert(points.end(), path.begin(), path.end());
  }
  points.push_back(parked);
  if (ac.curve.inUse()) ac.groundTurnPending = false;
  if (ac.extensionLeft > 0) {
    ac.extensionLeft = 0;
    lf_openWindow(ac);
  }
}
