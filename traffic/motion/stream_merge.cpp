#include "traffic/motion/stream_merge.h"

#include "airports/stands.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/settings/parameters.h"
#include "simlink/command_queues.h"
#include "traffic/aircraft_controls.h"
#include "traffic/motion/air_motion.h"
#include "traffic/motion/ground_pace.h"
#include "traffic/motion/stand_arrival.h"
#include "traffic/motion/stand_marks.h"
#include "traffic/removal.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fmt/format.h>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double stillTolerance = 1e-8;                // degrees
constexpr double nearbyTolerance = 1.5e-4;             // degrees, a few metres
constexpr double cutDistanceNm = 0.011879049676025918; // 22 m
constexpr double metresPerNm = 1852.0;
// How much faster than its reported speed an aircraft may seem to have moved over a pause in
// its reports: the speeds are rounded and it may have sped up in between.
constexpr double reachMargin = 1.5;
// A report this near the simulator's ground may be of an aircraft on it: altitudes without
// the local pressure are a few hundred feet off.
constexpr double nearTheGroundFt = 400.0;
// A report climbing at least this fast, or this much above the report before it in the air,
// is of an aircraft leaving the ground. The feed gives vertical speeds in steps of 64 ft/min:
// a level aircraft shows a step or two either way.
constexpr double climbingFpm = 200.0;
constexpr double climbedFt = 50.0;
// A report this much below the report before it in the air is of an aircraft still on its
// approach: the last report of a flare lies less than this above the runway.
constexpr double approachStepFt = 100.0;
// After a touchdown a report at least this much faster than the roll's slowest report, and at
// a speed the size rotates at, is of a touch-and-go under way: no landing roll speeds up.
constexpr double touchAndGoGainKt = 5.0;
// The feed's own rule for the ground: 35 kt or slower; for a helicopter, which hovers and
// air-taxis that slowly, only this near the simulator's ground (or below it).
constexpr double helicopterOnGroundKt = 35.0;
constexpr double helicopterNearGroundFt = 50.0;
// A helicopter reported faster than this where it was reported before is not hovering: the
// report is a repeat of the one before, no stop in the air.
constexpr double hoverKt = 10.0;
// A landing aircraft that turns back on its runway does so at a taxi's pace, not faster.
constexpr double backtrackKt = 40.0;
// A taxi's usual pace: an aircraft on the ground may have covered the way at it, whatever its
// reports said at either end of a pause.
constexpr double taxiPaceKt = 15.0;
// The latest places in the air a report is compared with: a couple of minutes of reports.
constexpr std::size_t airbornePlacesKept = 64;

GeoPosition lf_at(const FeedPoint& p) { return {p.latitude, p.longitude}; }

bool lf_within(const FeedPoint& a, const FeedPoint& b, double tolerance) {
  return std::fabs(a.latitude - b.latitude) < tolerance &&
         std::fabs(gf_longitudeDelta(a.longitude, b.longitude)) < tolerance;
}

// Degrees from the aircraft's heading to the bearing, in [-180, 180].
double lf_offHeading(const LiveAircraft& ac, const FeedPoint& from, const FeedPoint& to) {
  double d = std::fmod((gf_initialBearing(lf_at(from), lf_at(to)) - ac.heading) * radToDeg, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

// Whether that far is covered in that many ticks at the speed, with the margin.
bool lf_reachable(double distanceNm, double speedKt, std::int64_t ticks) {
  return distanceNm <= reachMargin * speedKt * static_cast<double>(std::max<std::int64_t>(ticks, 0)) / 360000.0;
}

// Whether a waiting aircraft could have got to the report's place since its reports paused:
// from its last report, at the higher of the two reported speeds and at least at a taxi's
// pace: a waiting aircraft's own speed is 0, and a report's speed is a moment's. The pause
// runs from the first report of the place its reports stood at, however long they repeated
// it, or from the start of its wait, when it stood there sooner.
bool lf_reachableAfterPause(const LiveAircraft& ac, const FeedPoint& r, double distanceNm) {
  const FeedPoint& last = ac.lastReport;
  const std::int64_t since = std::min<std::int64_t>(ac.placeReportedSince, ac.holdStartTick);
  return lf_reachable(distanceNm, std::max({r.groundSpeed, last.groundSpeed, taxiPaceKt}),
                      static_cast<std::int64_t>(r.dueTick) - since);
}

// Whether the aircraft could have got to the report's place from its last report, at the
// speed of either.
bool lf_reachableSinceLastReport(const LiveAircraft& ac, const FeedPoint& r) {
  const FeedPoint& last = ac.lastReport;
  return lf_reachable(gf_distanceNm(lf_at(last), lf_at(r)), std::max(r.groundSpeed, last.groundSpeed),
                      static_cast<std::int64_t>(r.dueTick) - last.dueTick);
}

// Whether a taxi could have got to the report's place since the reports placed the aircraft
// where they last did, at its size's taxi top speed with the margin of the feed's timing, over
// the longer of the spans their due ticks and their own times give, and the holding threshold
// farther, for the feed's positions jitter. A report at a take-off run's speed is of no taxi:
// the run is judged as it goes on. Called with the report's own time as the last one.
bool lf_taxiable(const LiveAircraft& ac, const FeedPoint& r) {
  if (r.groundSpeed >= takeOffRunKt) return true;
  const double jitterNm = HOLDING_THRESHOLD_METERS.get() / metresPerNm;
  const double distance = gf_distanceNm(lf_at(ac.lastReport), lf_at(r));
  const std::int64_t byDue = static_cast<std::int64_t>(r.dueTick) - ac.placeReportedSince;
  const double seconds = ac.lastReportTime - ac.placeReportedTime;
  const std::int64_t byTime = std::isfinite(seconds) ? std::llround(std::clamp(seconds, 0.0, 1e7) * 100.0) : 0;
  return lf_reachable(distance - jitterNm, gf_sizeLimits(ac.aircraft.aircraftInfo.category).taxiTopKt,
                      std::max(byDue, byTime));
}

// The report places the aircraft where it cannot have got to on its wheels: a waiting
// aircraft far from where it waits, or a taxiing one farther than any taxi of its size
// could have come. Take-off and landing rolls, and helicopters, which fly their legs, go on.
bool lf_outOfReach(const LiveAircraft& ac, const FeedPoint& r) {
  const auto& points = ac.feedPoints;
  if (points.empty()) return false;
  if (ac.holding) {
    const double distance = gf_distanceNm(lf_at(r), lf_at(points.front()));
    return distance * metresPerNm > HOLDING_THRESHOLD_METERS.get() && !lf_reachableAfterPause(ac, r, distance);
  }
  return !r.airborne && ac.onGround && ac.phase == FlightPhase::Taxi && !ac.takingOff && !ac.landingRoll &&
         ac.aircraft.state == LiveState::Active && ac.aircraft.aircraftInfo.category != SizeCategory::Rotorcraft &&
         !lf_taxiable(ac, r);
}

} // namespace

// Rolling, it never vanishes at speed: it stops first, where it is.
void gf_leave(LiveAircraft& ac) {
  ac.holding = false;
  ac.holdStartTick = 0;
  const double kt = ac.movedKt.value_or(0.0);
  if (kt <= walkingPaceKt) {
    removeAircraftFromSim(ac.aircraft);
    return;
  }
  ac.leaving = true;
  FeedPoint here = ac.feedPoints.front();
  here.latitude = ac.lat;
  here.longitude = ac.lon;
  here.dueTick = gf_tickCounter();
  FeedPoint stop = here;
  stop.groundSpeed = 0.0;
  stop.extraFlag = true;
  const double braking = gf_sizeLimits(ac.aircraft.aircraftInfo.category).brakingKtPerSec;
  stop.dueTick = gf_tickCounter() + static_cast<std::int32_t>(std::ceil(kt / braking * 100.0)) + 100;
  ac.feedPoints.assign({here, stop});
  ac.extensionLeft = 0;
}

namespace {

void lf_resetWindow(LiveAircraft& ac) {
  ac.maxLateTicks = ac.takingOff ? 5000 : 3000;
  ac.maxEarlyTicks = 3000;
}

// A value no motion step can use: the point is dropped before it enters the stream.
bool lf_usable(const FeedPoint& p) {
  const auto finite = [](double v) { return std::isfinite(v); };
  return finite(p.latitude) && finite(p.longitude) && std::fabs(p.latitude) <= 90.0 &&
         std::fabs(p.longitude) <= 180.0 && finite(p.altitude) && finite(p.groundSpeed) && p.groundSpeed >= 0.0 &&
         finite(p.track) && finite(p.verticalSpeed) && finite(p.trueAirspeed) && (!p.roll || finite(*p.roll)) &&
         (!p.trueHeading || finite(*p.trueHeading));
}

// Reports of an aircraft standing where its last point is: the still points at the end of
// the stream are cut back once it moves again.
void lf_trimStillTail(LiveAircraft& ac, const FeedPoint& r) {
  auto& points = ac.feedPoints;
  if (r.extraFlag) {
    if (points.size() > 1 && std::all_of(points.begin(), points.end(), [](const FeedPoint& p) { return p.extraFlag; }))
      points.resize(1);
    return;
  }
  if (points.size() <= 2) return;
  const auto count = static_cast<std::int64_t>(points.size());
  for (std::int64_t i = count - 2; i >= count - 6 && i > 0; --i) {
    const FeedPoint& p = points[static_cast<std::size_t>(i)];
    if (p.extraFlag) continue;
    if (static_cast<std::int64_t>(points.back().dueTick) - p.dueTick < 1500 ||
        gf_distanceNm(lf_at(p), lf_at(r)) <= cutDistanceNm)
      points.resize(static_cast<std::size_t>(i + 1));
    return;
  }
}

// Slower than this an aircraft of the size cannot fly: a report near the ground at such a
// speed is of an aircraft on its wheels, whatever its altitude says.
double lf_slowestFlightKt(SizeCategory category) {
  switch (category) {
  case SizeCategory::Light:
    return 45.0;
  case SizeCategory::Buzjets:
    return 70.0;
  case SizeCategory::Large:
    return 90.0;
  case SizeCategory::Heavy:
    return 100.0;
  default:
    return 60.0;
  }
}

// The feed tells the ground from the air by an altitude test bound to the park airport's
// elevation and the speed: an altitude without the local pressure, another field's
// elevation or a fast roll-out make an aircraft on the runway look airborne. Near the
// simulator's ground under the aircraft, a report is taken for one on the ground when it is
// too slow to fly; for an aircraft on the ground, when it lies at or below that ground, or,
// after a touchdown, when it does not climb: only a take-off roll or a climb lifts it off
// again.
void lf_groundNearTheGround(const LiveAircraft& ac, FeedPoint& r) {
  const SizeCategory category = ac.aircraft.aircraftInfo.category;
  if (!r.airborne || !ac.groundAltitude) return;
  if (category == SizeCategory::Rotorcraft) {
    // A helicopter flies slowly too: only slow right over the ground, or below it, is it on it.
    if (r.groundSpeed > helicopterOnGroundKt || r.altitude > *ac.groundAltitude + helicopterNearGroundFt) return;
  } else if (r.altitude > *ac.groundAltitude + nearTheGroundFt) {
    return;
  } else {
    // Into a strong wind an approach is flown slower over the ground than the size flies: a
    // report still coming down steadily from the one before is of one in the air.
    const bool descends = ac.lastReport.airborne && r.altitude <= ac.lastReport.altitude - approachStepFt;
    const bool tooSlowToFly = r.groundSpeed < lf_slowestFlightKt(category) && !descends;
    const bool belowTheGround = ac.onGround && r.altitude <= *ac.groundAltitude;
    const bool climbs =
        r.verticalSpeed >= climbingFpm || (ac.lastReport.airborne && r.altitude >= ac.lastReport.altitude + climbedFt);
    // A landing roll's reports never speed up: the last one kept is its slowest so far.
    const bool speedsUp = !ac.feedPoints.empty() && r.groundSpeed >= gf_sizeLimits(category).rotationKt &&
                          r.groundSpeed >= ac.feedPoints.back().groundSpeed + touchAndGoGainKt;
    const bool staysDown = ac.onGround && ac.arrivedByLanding && !ac.takingOff && !climbs && !speedsUp;
    if (!tooSlowToFly && !belowTheGround && !staysDown) return;
  }
  r.airborne = false;
  r.altitude = 0.0;
  r.roll.reset();
}

// Just off its runway a departure's altitudes without the local pressure wobble by a step or
// two: a report that says it climbs but lies lower than the report the aircraft climbs toward
// is of one still climbing, not one coming back down onto its runway at its lift-off speed.
// A predicted point is no report: after a pause the reports say where the climb really got.
void lf_holdTheClimb(const LiveAircraft& ac, FeedPoint& r) {
  const auto& points = ac.feedPoints;
  if (!r.airborne || points.empty() || !points.back().airborne || ac.extensionLeft > 0 || ac.onApproach ||
      ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft)
    return;
  // Only near the ground, and only by the step such altitudes wobble: a report further below
  // says where the climb really is.
  const double below = points.back().altitude - r.altitude;
  if (ac.groundAltitude && r.altitude > *ac.groundAltitude + nearTheGroundFt) return;
  if (r.verticalSpeed >= climbingFpm && below > 0.0 && below <= climbedFt) r.altitude = points.back().altitude;
}

void lf_goAround(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  ac.previousPhase = ac.phase;
  ac.phase = FlightPhase::Taxi;
  ac.takingOff = true;
  gf_setLever(head, 3);
  gf_setSpoilers(head, 16383);
  gf_setFlaps(head, 1);
  ac.onApproach = false;
  ac.arrivedByLanding = false;
  ac.climbOutDone = false;
  gf_setLights(head, {1, 1, 1, 1, 1, 1, 0});
  ac.maxLateTicks = 5000;
  ac.maxEarlyTicks = 3000;
}

void lf_noteReport(LiveAircraft& ac, const FeedPoint& r) {
  if (!lf_within(r, ac.lastReport, nearbyTolerance)) {
    ac.placeReportedSince = r.dueTick;
    ac.placeReportedTime = ac.lastReportTime;
  }
  ac.lastReport = r;
  if (r.airborne) ac.lastAirborneReport = r;
}

void lf_merge(LiveAircraft& ac, FeedPoint& r) {
  auto& points = ac.feedPoints;
  AircraftData& head = ac.aircraft;
  const bool waiting = ac.holding;
  // Going, it comes back with its next reports.
  if (ac.leaving) return;
  gf_helicopterInTheAir(head.aircraftInfo.category, r);
  if (ac.phase != FlightPhase::Birth && head.state == LiveState::Active) lf_groundNearTheGround(ac, r);
  lf_holdTheClimb(ac, r);
  if (lf_outOfReach(ac, r)) {
    // The aircraft reappeared elsewhere.
    gf_leave(ac);
    return;
  }
  if (ac.phase == FlightPhase::Birth) {
    if (!points.empty() && acceptPoint(ac, r)) {
      r.dueTick = std::max(r.dueTick, points.back().dueTick + 1);
      points.push_back(r);
      lf_noteReport(ac, r);
    }
    return;
  }
  if (!checkExtendingSituations(ac, r)) return;
  if (!points.empty() && !r.airborne && points.back().extraFlag) lf_trimStillTail(ac, r);
  if (!points.empty()) r.dueTick = std::max(r.dueTick, points.back().dueTick + 1);
  if (!ac.takingOff && ac.onGround && head.state == LiveState::Active && !points.empty()) {
    const FeedPoint& last = points.back();
    // On the landing roll only climbing reports count: the roll itself is fast.
    if (ac.landingRoll) {
      if (last.airborne && r.airborne) lf_goAround(ac);
    } else if ((r.airborne || (r.groundSpeed >= takeOffRunKt && last.groundSpeed >= takeOffRunKt)) &&
               ac.phase == FlightPhase::Taxi) {
      startTakeOff(ac);
    }
  }
  // From a wait it sets off at the report's speed: over a pause in the reports it has often
  // come far, and its time to get there is short.
  if (waiting && !ac.holding && !r.extraFlag && points.size() == 1 && points[0].extraFlag)
    points[0].groundSpeed = r.groundSpeed;
  points.push_back(r);
  lf_noteReport(ac, r);
  if (points.size() == 2 && points[0].extraFlag && points[1].extraFlag) {
    points[0].dueTick = gf_tickCounter() + 1;
    points[0].groundSpeed = points[1].groundSpeed;
  }
}

} // namespace

void gf_helicopterInTheAir(SizeCategory category, FeedPoint& r) {
  if (category == SizeCategory::Rotorcraft && !r.airborne && r.groundSpeed > helicopterOnGroundKt) r.airborne = true;
}

bool gf_staleRepeat(const LiveAircraft& ac, const FeedPoint& r) {
  if (!r.airborne || ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft) return false;
  if (ac.lastAirborneReport.airborne && lf_within(r, ac.lastAirborneReport, stillTolerance)) return true;
  return std::ranges::any_of(ac.airbornePlaces, [&r](const GeoPosition& p) {
    return std::fabs(r.latitude - p.latitude) < stillTolerance &&
           std::fabs(gf_longitudeDelta(r.longitude, p.longitude)) < stillTolerance;
  });
}

void gf_noteAirbornePlace(LiveAircraft& ac, const FeedPoint& r) {
  if (!r.airborne) return;
  ac.airbornePlaces.push_back(lf_at(r));
  if (ac.airbornePlaces.size() > airbornePlacesKept) ac.airbornePlaces.pop_front();
}

void decodeExisting(LiveAircraft& ac, const FeedPoint& point) {
  if (ac.feedPoints.size() > maxFeedPoints) {
    removeAircraftFromSim(ac.aircraft);
    return;
  }
  if (!lf_usable(point)) {
    gf_logWarning(fmt::format("{} unusable report dropped: {} lalo:{},{} alt:{} gs:{}", "decodeExisting",
                              gf_acLogText(ac), point.latitude, point.longitude, point.altitude, point.groundSpeed));
    return;
  }
  FeedPoint r = point;
  try {
    lf_merge(ac, r);
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("{} exception {}", "decodeExisting", e.what()));
    throw;
  }
}

bool checkExtendingSituations(LiveAircraft& ac, FeedPoint& r) {
  AircraftData& head = ac.aircraft;
  switch (ac.phase) {
  case FlightPhase::Parked:
  case FlightPhase::Parking:
    if (head.state == LiveState::Buffer || head.state == LiveState::Adding2Sim) return false;
    return checkParkedPoint(ac, r);
  case FlightPhase::PushingBack: {
    if (!STRAIGHT_PBS_ONLY.get() && ac.pushbackLegs == 2) {
      std::optional<double> d;
      if (r.trueHeading)
        d = *r.trueHeading;
      else if (r.track != 0)
        d = r.track * degToRad;
      if (d) {
        double diff = std::fmod(*d - ac.heading + pi, 2 * pi);
        if (diff < 0) diff += 2 * pi;
        ac.pushbackOtherSide = diff - pi > 0;
        ac.pushbackTurn = true;
      }
    }
    return false;
  }
  case FlightPhase::PushedBack: {
    const double halfSpan = head.aircraftInfo.halfSpanNm;
    const double d = gf_distanceNm(lf_at(r), {ac.lat, ac.lon});
    if ((d > 2.75 * halfSpan && d > ac.pushedBackDistance) || d > 6.0 * halfSpan) {
      r.extraFlag = false;
      if (ac.extensionLeft > 0) {
        if (!ac.feedPoints.empty()) ac.feedPoints.front().dueTick = gf_tickCounter() + 1;
        ac.extensionLeft = 0;
        lf_resetWindow(ac);
      }
      ac.pushbackTurn = false;
      ac.pushbackLegs = 0;
      ac.previousPhase = ac.phase;
      ac.phase = FlightPhase::Taxi;
      gf_forgetStand(head);
      if (ac.holding) {
        ac.holding = false;
        ac.holdStartTick = 0;
      }
      return true;
    }
    if (!ac.holding) {
      ac.holding = true;
      ac.holdStartTick = gf_tickCounter();
    }
    ac.pushedBackDistance = d;
    return false;
  }
  default:
    break;
  }
  if (ac.turnedOffToWait) {
    // Turned off its runway at the end of its predicted roll-out, it takes its next report as
    // it would have on the roll: one fast behind it is an old one sent again, not a place to
    // taxi back up the runway to.
    if (!checkNewPosDuringLanding(ac, r)) return false;
    ac.turnedOffToWait = false;
    ac.holding = false;
    ac.holdStartTick = 0;
    return true;
  }
  if (ac.onApproach || ac.landingRoll) return checkNewPosDuringLanding(ac, r);
  if (!acceptPoint(ac, r)) return false;
  if (ac.extensionLeft <= 0) return true;
  // The reports resume after a prediction.
  if (ac.feedPoints.empty()) {
    gf_logWarning(fmt::format("{} empty sz?", "checkExtendingSituations"));
    return false;
  }
  // Behind an aeroplane in the air a report is taken only when the aircraft could have got
  // there since its last report; it turns back to it. One it could not have reached is
  // dropped: the prediction goes on.
  const bool behind = !ac.onGround && ac.aircraft.aircraftInfo.category != SizeCategory::Rotorcraft &&
                      std::fabs(lf_offHeading(ac, ac.feedPoints.back(), r)) >= 100.0;
  if (behind && !lf_reachableSinceLastReport(ac, r)) return false;
  ac.extensionLeft = 0;
  lf_resetWindow(ac);
  ac.feedPoints.front().dueTick = gf_tickCounter() + 1;
  ac.holding = false;
  ac.holdStartTick = 0;
  if (behind) gf_appendTurnBack(ac, r);
  return true;
}

bool checkNewPosDuringLanding(LiveAircraft& ac, FeedPoint& r) {
  auto& points = ac.feedPoints;
  if (points.empty()) {
    gf_logWarning(fmt::format("{} empty sz?", "checkNewPosDuringLanding"));
    return false;
  }
  if (lf_within(r, points.back(), stillTolerance)) return false;
  // Rolling out it never goes back: a report behind it faster than a backtrack is an old
  // one sent again.
  if (!ac.onApproach && r.groundSpeed > backtrackKt) {
    double behind = std::fmod((gf_initialBearing({ac.lat, ac.lon}, lf_at(r)) - ac.heading) * radToDeg, 360.0);
    if (behind < 0.0) behind += 360.0;
    if (behind >= 90.0 && behind <= 270.0) return false;
  }
  // The aircraft goes on from where it is now: on the runway the reports take over from a
  // prediction of the roll, and from a point it has turned back from.
  const auto goOnFromHere = [&] {
    FeedPoint here = points.front();
    here.latitude = ac.lat;
    here.longitude = ac.lon;
    // At the speed it rolls at, not the one its prediction guessed.
    if (ac.movedKt) here.groundSpeed = *ac.movedKt;
    here.dueTick = gf_tickCounter() + 1;
    points.assign(1, here);
  };
  if (!ac.onApproach && ac.extensionLeft > 0) goOnFromHere();
  if (points.size() == 1) {
    const double d = std::fabs(lf_offHeading(ac, points.front(), r));
    if (ac.onApproach) {
      // Behind an approaching aircraft a report is dropped, unless the reports resume after
      // a prediction where it could have got since its last report: it turns back to them.
      if (d >= 90.0) {
        if (ac.extensionLeft <= 0 || !lf_reachableSinceLastReport(ac, r)) return false;
        points.front().dueTick = gf_tickCounter() + 1;
        gf_appendTurnBack(ac, r);
      }
    } else if (d >= 150.0) {
      goOnFromHere();
    }
  } else {
    if (std::fabs(lf_offHeading(ac, points.back(), r)) >= 90.0) {
      points.pop_back();
      if (points.size() > 1 && std::fabs(lf_offHeading(ac, points.back(), r)) >= 90.0) points.pop_back();
    }
  }
  if (ac.extensionLeft > 0) {
    ac.extensionLeft = 0;
    lf_resetWindow(ac);
  }
  const FeedPoint& last = points.back();
  if (lf_within(r, last, stillTolerance)) {
    r.extraFlag = true;
  } else {
    r.extraFlag = false;
    // A landing aircraft does not speed up; one that goes around from the runway does, or it
    // would never reach the speed it rotates at, and so does one reported in the air again
    // while it rolls (a touch-and-go, before a second report in the air says so).
    const bool leavingRunway = ac.takingOff || (ac.landingRoll && !ac.onApproach && r.airborne);
    if (!leavingRunway && r.groundSpeed > 40.0 && r.groundSpeed > last.groundSpeed) r.groundSpeed = last.groundSpeed;
  }
  return true;
}

bool acceptPoint(LiveAircraft& ac, FeedPoint& r) {
  if (ac.feedPoints.empty()) return true;
  const FeedPoint last = ac.feedPoints.back();
  r.extraFlag = lf_within(r, last, stillTolerance);
  if (ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft)
    return !r.extraFlag || std::max(r.groundSpeed, last.groundSpeed) <= hoverKt;
  const bool inAir = ac.aircraft.state == LiveState::Active && !ac.onGround;
  if (r.extraFlag) {
    if (r.airborne || inAir || (ac.takingOff && r.groundSpeed > 0 && last.groundSpeed >= 30.0)) return false;
    r.groundSpeed = 0.0;
    return true;
  }
  if (lf_within(r, last, nearbyTolerance)) {
    if (r.airborne || inAir || (ac.takingOff && r.groundSpeed > 0 && last.groundSpeed >= 50.0)) return false;
    // A few metres are the feed's noise: the aircraft stands, and stood since this report.
    const std::int32_t due = r.dueTick;
    r = last;
    r.dueTick = due;
    r.groundSpeed = 0.0;
    r.extraFlag = true;
    return true;
  }
  if (r.groundSpeed == 0 && (ac.takingOff || r.airborne)) return last.groundSpeed < 50.0;
  return true;
}
