#include "traffic/motion/stand_arrival.h"

#include "airports/park_airport.h"
#include "airports/stands.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/settings/parameters.h"
#include "core/shell/main_window.h"
#include "core/shell/repaint.h"
#include "core/shell/week_clock.h"
#include "feeds/traffic_line.h"
#include "traffic/aircraft_controls.h"
#include "traffic/motion/ground_pace.h"
#include "traffic/motion/stand_marks.h"
#include "traffic/parking/learned_options.h"
#include "traffic/parking/max_park.h"
#include "traffic/parking/stand_queries.h"
#include "traffic/parking/static_placement.h"
#include "traffic/parking/static_plan.h"
#include "traffic/removal.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fmt/format.h>
#include <limits>
#include <numbers>

namespace {

constexpr double feetPerNm = 6076.11549;
constexpr double atStandNm = 0.0010799136069114472;     // 2 m
constexpr double standAreaNm = 0.0458963282937365;      // 85 m
constexpr double standStepNm = 0.0016198704103671706;   // 3 m
constexpr double lostFromStandNm = 0.10799136069114472; // 200 m
constexpr double parkAirportReachNm = 5.0;
constexpr std::int32_t weekTicks = 604800 * 100;
constexpr double predictedDescentFloorFt = 1000.0; // above the ground
// An airliner or a business jet coming down this low over the ground is landing: its
// prediction goes on down to the ground, where ground reports would have come and are
// dropped, or have yet to come.
constexpr double landingBelowFt = 200.0;
// Seconds between predicted points on the ground and in the air.
constexpr std::int32_t groundPredictionSeconds = 3;
constexpr std::int32_t airPredictionSeconds = 8;
// A landing roll is predicted down to this pace, the speed it turns off the runway at.
constexpr double rolledOutKt = 15.0;
// The feed sends the first report on the ground of a landed aircraft up to three minutes
// after its last one in the air.
constexpr std::int64_t firstGroundReportTicks = 180 * 100;
// Rolled out where its reports may still come, a landed aircraft turns off its runway at that
// pace onto a 45 deg exit, its track coming round 3 deg a second, and waits clear of it:
// beyond the half width of the widest runway, its own half span and a margin. A real one
// vacates within a minute, for the next arrival is two minutes behind it.
constexpr double exitDeg = 45.0;
constexpr double exitTurnDegPerSec = 3.0;
constexpr double runwayHalfWidthM = 45.0;
constexpr double clearOfRunwayM = 30.0;
constexpr double feetPerMetre = 3.28083989501;
// The feed pauses a taxi's reports for up to six minutes, and a taxi may wait that long for
// them; longer, it stands where no report has it.
constexpr std::int32_t taxiReportsPauseTicks = 360 * 100;
// A take-off run whose reports stop is predicted on to its climb.
constexpr std::int32_t takeOffPredictions = 10;
// The roll is predicted to slow a little softer than the aircraft can brake: a prediction
// that slows faster leaves it shown ever faster than its points.
constexpr double predictedBrakingShare = 0.75;

GeoPosition lf_at(const LiveAircraft& ac) { return {ac.lat, ac.lon}; }
GeoPosition lf_standOf(const LiveAircraft& ac) { return {ac.aircraft.standLat, ac.aircraft.standLon}; }

void lf_openWindow(LiveAircraft& ac) {
  ac.maxEarlyTicks = 3000;
  ac.maxLateTicks = ac.takingOff ? 5000 : 3000;
}

void lf_recordStandUse(const LiveAircraft& ac, std::int32_t slot) {
  const auto hexid = static_cast<std::int32_t>(ac.aircraft.aircraftInfo.hexid);
  for (auto& use : traffic.standUseList)
    if (use.hexid == hexid) {
      use.halfHour = slot;
      return;
    }
  traffic.standUseList.push_back({hexid, slot});
}

void lf_forgetStandUse(const LiveAircraft& ac) {
  const auto hexid = static_cast<std::int32_t>(ac.aircraft.aircraftInfo.hexid);
  auto& uses = traffic.standUseList;
  uses.erase(std::remove_if(uses.begin(), uses.end(), [hexid](const StandUse& u) { return u.hexid == hexid; }),
             uses.end());
}

// The real use of its stand is learned only from an aircraft of the stand's kind.
bool lf_learnsRealUse(const AircraftData& head) {
  return !head.aircraftInfo.airline.empty() && head.cargoStand == head.aircraftInfo.cargo;
}

// How soon after its parked point was made an aircraft that leaves again counts as towed.
std::uint32_t lf_towedWithinTicks(SizeCategory category) {
  switch (category) {
  case SizeCategory::Heavy:
    return 360000;
  case SizeCategory::Large:
    return 150000;
  case SizeCategory::Buzjets:
    return 90000;
  default:
    return 0;
  }
}

// Whether it is moving along its stream, not standing or waiting for its reports; one that
// waits may still taxi back to the place it waits at.
bool lf_moving(const LiveAircraft& ac) {
  if (ac.movedKt.value_or(0.0) > walkingPaceKt) return true;
  return !ac.holding && !ac.feedPoints.empty() && !ac.feedPoints.front().extraFlag;
}

// Only an aircraft that moves comes into the way of one that waits: two standing near each
// other in a queue or between gates both stay.
bool lf_anotherTaxiingNear(const LiveAircraft& ac) {
  for (const auto& other : traffic.liveList) {
    if (other.aircraft.objectId == ac.aircraft.objectId || !other.onGround || other.phase != FlightPhase::Taxi ||
        other.aircraft.state != LiveState::Active || !lf_moving(other))
      continue;
    const double reach = 1.2 * (ac.aircraft.aircraftInfo.halfSpanNm + other.aircraft.aircraftInfo.halfSpanNm);
    if (gf_distanceNm(lf_at(ac), lf_at(other)) <= reach) return true;
  }
  return false;
}

// A taxiing aircraft without reports waits where it is, a still point every 3 seconds. It is
// taken out of the way of taxiing traffic only once its reports have stopped: one whose
// stream ran out before its newest report falls due (it drove there early, or its reports
// stand where a pushback did not take it) is still reported and waits for them.
bool lf_hold(LiveAircraft& ac) {
  const std::int32_t now = gf_tickCounter();
  const bool reportsStopped = now >= ac.newestReportDue;
  // Reports that stopped while they had it rolling leave it taxiing on unseen, not standing
  // there: it waits for them as long as the feed pauses a taxi's reports, its last still point
  // due by then, and goes.
  const bool stoppedRolling = reportsStopped && ac.newestReportKt > walkingPaceKt && !ac.landingRoll &&
                              static_cast<std::int64_t>(now) + 300 - ac.newestReportDue > taxiReportsPauseTicks;
  if (stoppedRolling || (reportsStopped && lf_anotherTaxiingNear(ac))) {
    ac.holding = false;
    ac.holdStartTick = 0;
    return false;
  }
  if (ac.holding) {
    const std::int64_t held = static_cast<std::int64_t>(now) - ac.holdStartTick;
    if (held / 6000 > MAX_HOLDING_MINUTES.get()) {
      ac.holding = false;
      return false;
    }
    // Landed, on its runway or turned off it, it waits as long as the feed takes to send the
    // first report on the ground, and no longer.
    const bool landed = ac.landingRoll || ac.turnedOffToWait;
    if (landed && reportsStopped && held > firstGroundReportTicks) return false;
  } else if (ac.holdStartTick == 0) {
    // A hold that ran out keeps its start: it does not begin again.
    ac.holdStartTick = now;
  }
  ac.holding = true;
  FeedPoint wait = ac.feedPoints.front();
  wait.dueTick += 300;
  wait.groundSpeed = 0.0;
  wait.extraFlag = true;
  ac.extensionLeft = 1;
  ac.feedPoints.push_back(wait);
  return true;
}

bool lf_categoryShown(SizeCategory category) {
  switch (category) {
  case SizeCategory::Light:
    return LIGHT_AIRCRAFT.get();
  case SizeCategory::HighPerf:
    return HIGH_PERF_AIRCRAFT.get();
  case SizeCategory::Rotorcraft:
    return HELICOPTERS.get();
  default:
    return true;
  }
}

// The feed keeps the reports of the ground only near the park airport: there a landed
// aircraft may still be reported; anywhere else they are dropped, and none will come.
bool lf_groundReportsKept(const LiveAircraft& ac) {
  return !currentParkAirport.code.empty() &&
         gf_distanceNm(lf_at(ac), {currentParkAirport.lat, currentParkAirport.lon}) <= parkRadiusNm;
}

// A taxi waits for its reports when they pause, and so does an aircraft pushed back, and a
// landing roll once its roll-out has been predicted to a stop where its reports may still
// come. Elsewhere a landing rolls out and goes, and so does a landed aircraft that turned off
// its roll there, unless its own reports on the ground came: else none will come for it to
// wait for.
bool lf_waitsForReports(const LiveAircraft& ac) {
  if (ac.phase == FlightPhase::PushedBack) return true;
  if (ac.phase != FlightPhase::Taxi || ac.takingOff) return false;
  if (!ac.landingRoll) return !ac.arrivedByLanding || !ac.lastReport.airborne || lf_groundReportsKept(ac);
  return ac.extensionLeft == 1 && lf_groundReportsKept(ac);
}

// Still on its runway's line at the end of its predicted roll-out: it turns off before it waits.
bool lf_turnsOffFirst(const LiveAircraft& ac) {
  return ac.landingRoll && ac.runwayLine && ac.runwayLine->kept && !ac.turnedOffToWait;
}

// +1 to turn off to the right of `track` from `from`, -1 to the left: toward the nearest stand,
// where the terminal lies, or toward the park airport's reference point.
double lf_turnOffSide(const GeoPosition& from, double track) {
  GeoPosition toward{currentParkAirport.lat, currentParkAirport.lon};
  double nearestNm = std::numeric_limits<double>::infinity();
  for (const StandData& stand : standList) {
    if (stand.lat == 0.0 && stand.lon == 0.0) continue; // no position known
    const double nm = gf_distanceNm(from, {stand.lat, stand.lon});
    if (nm < nearestNm) {
      nearestNm = nm;
      toward = {stand.lat, stand.lon};
    }
  }
  if (gf_distanceNm(from, toward) * metresPerNm < 1.0) return 1.0;
  return std::sin(gf_initialBearing(from, toward) - track) >= 0.0 ? 1.0 : -1.0;
}

// From the last point of its roll-out the aircraft turns off gently to one side at its
// rolled-out pace, straightens on the exit and stops clear of the runway, a still point after
// the stop. It waits there for its reports.
void lf_predictTurnOff(LiveAircraft& ac) {
  ac.turnedOffToWait = true;
  const double track = ac.runwayLine->track;
  FeedPoint p = ac.feedPoints.back();
  p.airborne = false;
  p.altitude = 0.0;
  p.verticalSpeed = 0.0;
  p.extraFlag = false;
  p.trueHeading.reset();
  const double side = lf_turnOffSide(lf_at(ac), track);
  const double kt = std::min(rolledOutKt, gf_sizeLimits(ac.aircraft.aircraftInfo.category).taxiTopKt);
  const double stepM = kt * metresPerNm / 3600.0 * groundPredictionSeconds;
  const double halfSpanM = ac.aircraft.aircraftInfo.halfSpanNm * metresPerNm;
  const double clearM = runwayHalfWidthM + (std::isfinite(halfSpanM) ? std::max(halfSpanM, 0.0) : 0.0) + clearOfRunwayM;
  const double turnStepDeg = exitTurnDegPerSec * groundPredictionSeconds;
  double offDeg = 0.0; // of the runway's track
  double asideM = 0.0;
  const auto step = [&](double metres, double speedKt, std::int32_t ticks) {
    const double way = track + side * offDeg * degToRad;
    const GeoPosition next = gf_destinationPoint({p.latitude, p.longitude}, way, metres * feetPerMetre);
    p.latitude = next.latitude;
    p.longitude = next.longitude;
    p.track = gf_wrapTwoPi(way) * radToDeg;
    p.groundSpeed = speedKt;
    p.dueTick += ticks;
    asideM += metres * std::sin(offDeg * degToRad);
    ac.feedPoints.push_back(p);
  };
  const std::int32_t stepTicks = groundPredictionSeconds * 100;
  while (offDeg < exitDeg) {
    offDeg = std::min(offDeg + turnStepDeg, exitDeg);
    step(stepM, kt, stepTicks);
  }
  const double exitSine = std::sin(exitDeg * degToRad);
  while (clearM - asideM > 2.0 * stepM * exitSine) step(stepM, kt, stepTicks);
  // The last metres it brakes to a stop, covering them at half its pace.
  const double lastM = std::max(clearM - asideM, 0.0) / exitSine;
  step(lastM, 0.0, std::max(static_cast<std::int32_t>(std::ceil(2.0 * lastM / stepM * stepTicks)), stepTicks));
  p.extraFlag = true;
  p.dueTick += stepTicks;
  ac.feedPoints.push_back(p);
  ac.extensionLeft = 1;
}

// How many points an aircraft whose reports stopped is predicted; 0: it goes now.
std::int32_t lf_predictionCount(const LiveAircraft& ac) {
  if (ac.onGround) return ac.phase == FlightPhase::Parked ? 1 : gf_rollOutPredictions(ac);
  const UserAcData& user = traffic.userAcState;
  const bool userKnown = std::fabs(user.latitude) > 1e-4 || std::fabs(user.longitude) > 1e-4;
  // Near the edge of the range it would fly out of the traffic anyway.
  if (userKnown && gf_distanceNm(lf_at(ac), {user.latitude, user.longitude}) >= rangeNm.load() - 0.5) return 0;
  return 8;
}

// Knots a predicted roll loses over `seconds`.
double lf_predictedBrakingKt(const LiveAircraft& ac, double seconds) {
  return predictedBrakingShare * gf_sizeLimits(ac.aircraft.aircraftInfo.category).brakingKtPerSec * seconds;
}

// The place on the line through the aircraft along `track` that lies abeam `p`.
GeoPosition lf_abeamOnLine(const LiveAircraft& ac, const GeoPosition& p, double track) {
  const double alongNm = gf_distanceNm(lf_at(ac), p) * std::cos(gf_initialBearing(lf_at(ac), p) - track);
  return gf_destinationPoint(lf_at(ac), alongNm >= 0.0 ? track : track + std::numbers::pi,
                             std::fabs(alongNm) * feetPerNm);
}

double lf_predictedSpeed(LiveAircraft& ac, FeedPoint& p, std::int32_t n, std::int32_t seconds) {
  const double v = p.groundSpeed;
  if (!ac.onGround) {
    if (ac.onApproach && n < 4) return v;
    return std::max(v * (ac.onApproach ? 0.9 : 0.95), 1.0);
  }
  if (ac.landingRoll) {
    // It brakes as an aircraft of its size does on a runway, down to a taxi: a stop comes only
    // where it is to go, for its next report may have it climb away again. Its points lie on
    // the runway, whatever height its last report in the air gave: a point left up there would
    // have it take off again to reach it.
    p.verticalSpeed = 0.0;
    p.altitude = 0.0;
    return std::max(v - lf_predictedBrakingKt(ac, seconds), std::min(v, rolledOutKt));
  }
  // A helicopter lifts off without a take-off run: it goes on at the speed it was reported at.
  if (ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft) return v;
  if (v <= 30.0) return 40.0;
  if (v <= 60.0) return 80.0;
  if (v <= 100.0) return 110.0;
  if (v <= 140.0) {
    p.verticalSpeed = 600.0;
    return 150.0;
  }
  if (v <= 160.0) {
    p.verticalSpeed = 1200.0;
    return 170.0;
  }
  p.verticalSpeed = 2400.0;
  return 180.0;
}

// A predicted point in the air goes on climbing or descending as the last report did, so the
// aircraft's attitude matches its path: at most at the rate it can show, and a descent stops
// well above the ground, where the reports no longer say what it does. A reported vertical
// speed is often a moment's jolt of a level flight: the rate goes on only as far as the
// aircraft's way to its last report agrees with it.
void lf_continueClimbOrDescent(const LiveAircraft& ac, FeedPoint& p, std::int32_t seconds) {
  const double fastest = ac.aircraft.aircraftInfo.verticalStepFt * 6000.0; // ft/min
  const double flown = ac.verticalStep * 6000.0;                           // ft/min
  const double agreed = p.verticalSpeed * flown <= 0.0 ? 0.0
                        : p.verticalSpeed > 0.0        ? std::min(p.verticalSpeed, flown)
                                                       : std::max(p.verticalSpeed, flown);
  const double vs = std::clamp(agreed, -fastest, fastest);
  double next = p.altitude + vs * seconds / 60.0;
  const double groundFt = ac.altitude - ac.agl;
  // Only a descent lands, measured from the ground the simulator last gave under it. A light
  // aircraft this low is as often flying a touch-and-go or a low pass in a circuit, its next
  // report climbing again: it is not put down.
  const SizeCategory size = ac.aircraft.aircraftInfo.category;
  const bool landing = vs < 0.0 && !ac.takingOff && ac.groundAltitude &&
                       ac.altitude - *ac.groundAltitude < landingBelowFt && size != SizeCategory::Rotorcraft &&
                       size != SizeCategory::Light;
  if (landing && next <= *ac.groundAltitude) {
    // Down on the ground: the point is one of its landing.
    p.verticalSpeed = vs;
    p.altitude = 0.0;
    return;
  }
  if (vs < 0.0) next = std::max(next, std::min(p.altitude, groundFt + predictedDescentFloorFt));
  p.verticalSpeed = (next - p.altitude) * 60.0 / seconds;
  p.altitude = next;
}

bool lf_validPosition(const LiveAircraft& ac) {
  return std::isfinite(ac.lat) && std::isfinite(ac.lon) && std::isfinite(ac.heading) && std::fabs(ac.lat) <= 90.0;
}

} // namespace

void fixStandCargo(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  if (!head.aircraftInfo.cargo || head.cargoStand) return;
  StandData* stand = gf_standByNumber(head.standNumber);
  if (stand == nullptr || !stand->cargo) return;
  stand->cargo = false;
  stand->cargo_change = true;
  ++standUpdateCount;
  gf_logWarning(fmt::format("{} stand: {}, cargo attribute set to false, {} parked here", currentParkAirport.code,
                            stand->name, gf_acLogText(ac)));
  const std::int32_t count = standUpdateCount;
  if (mainWindow.snapshot().learnedUpdatesShown != count)
    mainWindow.update(parkBandRect, [count](DisplayState& d) { d.learnedUpdatesShown = count; });
}

void arriveAtStand(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  const AircraftInfoData& info = head.aircraftInfo;
  if (gf_distanceNm(lf_at(ac), lf_standOf(ac)) > atStandNm) {
    // It stopped short of its stand: it taxis on and may find a stand where it stops.
    gf_releaseLiveStand(head);
    gf_changePhase(ac, FlightPhase::Taxi);
    return;
  }
  gf_changePhase(ac, FlightPhase::Parked);
  head.parkedSince = currentWeekTime.load();
  if (ac.towed && LOG.get()) gf_logIndented(fmt::format("towed aircraft {} parks", gf_acLogText(ac)));
  if (!ac.feedPoints.empty()) ac.feedPoints.front().extraFlag = true;
  ac.parkedSinceTime = gf_trafficNow();
  ac.standLastDistance = 0.0;
  ac.standMovesAway = 0;
  fixStandCargo(ac);
  gf_setParkedState(head);
  if (LOG.get()) gf_log(fmt::format("{:8}: {:8} arrived at stand", gf_standName(head.standNumber), info.callsign));
  traffic.twinCheckQueue.push_back(info.hexid);
  if (lf_learnsRealUse(head) && lt_addStandOption(head.standNumber, ac, head.parkedSince, false))
    lf_recordStandUse(ac, head.parkedSince.slot);
  gf_checkMaxPark(0);
}

bool checkParkedPoint(LiveAircraft& ac, FeedPoint& report) {
  // A report without a usable position says nothing about the stand.
  if (!std::isfinite(report.latitude) || !std::isfinite(report.longitude)) return false;
  ac.standReportSeen = true;
  const double a = gf_distanceNm(lf_standOf(ac), {report.latitude, report.longitude});
  const double area = ac.previousPhase == FlightPhase::Parking ? 2.0 * standAreaNm : standAreaNm;
  if (a <= area) {
    ac.parkedSinceTime = gf_trafficNow();
    if (ac.standLastDistance == 0.0) {
      ac.standFirstDistance = ac.standLastDistance = a;
      ac.standMovesAway = 0;
      ac.leavingStand = false;
      return false;
    }
    if (a < ac.standLastDistance + standStepNm) {
      if (a <= ac.standLastDistance - standStepNm) ac.standMovesAway = 0;
      ac.leavingStand = false;
      return false;
    }
    ++ac.standMovesAway;
    ac.standLastDistance = a;
    const double growth = a - ac.standFirstDistance;
    const double halfSpan = ac.aircraft.aircraftInfo.halfSpanNm;
    if (!((ac.standMovesAway > 2 && growth >= halfSpan / 2.0) || growth > halfSpan)) {
      ac.leavingStand = false;
      return false;
    }
  } else {
    if (ac.phase == FlightPhase::Parking) {
      // It drives past its stand: it does not park there.
      gf_releaseLiveStand(ac.aircraft);
      gf_changePhase(ac, FlightPhase::Taxi);
      report.extraFlag = false;
      return true;
    }
    if (a > lostFromStandNm) {
      removeAircraftFromSim(ac.aircraft);
      return false;
    }
  }
  report.extraFlag = false;
  ac.leavingStand = true;
  if (ac.previousPhase == FlightPhase::Parked) return true;
  leaveStand(ac);
  gf_changePhase(ac, FlightPhase::Parked);
  return true;
}

void leaveStand(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  if (ac.extensionLeft > 0) {
    if (ac.phase == FlightPhase::Parked && !ac.feedPoints.empty()) {
      FeedPoint& first = ac.feedPoints.front();
      if (ac.arrivedByLanding) {
        // The predicted parked point fell due a week after it was made.
        const auto since =
            static_cast<std::uint32_t>(static_cast<std::int64_t>(gf_tickCounter()) - first.dueTick + weekTicks);
        ac.towed = since < lf_towedWithinTicks(head.aircraftInfo.category);
        ac.arrivedByLanding = false;
      }
      first.dueTick = gf_tickCounter() + 1;
    }
    ac.extensionLeft = 0;
    lf_openWindow(ac);
  }
  if (lf_learnsRealUse(head)) {
    const WeekTime now = currentWeekTime.load();
    if (lt_addStandOption(head.standNumber, ac, now, true)) lf_recordStandUse(ac, now.slot);
  }
  gf_releaseLiveStand(head);
}

void learnStandOnDeparture(LiveAircraft& ac, bool departing) {
  const AircraftData& head = ac.aircraft;
  if (!LEARN_SOFT.get() || !staticParking.softLearningAllowed || currentParkAirport.code.empty() ||
      head.standNumber != 0 || !(departing || ac.agl < 2500.0))
    return;
  if (gf_distanceNm(lf_at(ac), {currentParkAirport.lat, currentParkAirport.lon}) > parkAirportReachNm) return;
  const WeekTime v = gf_weekTime();
  if (updateSeenStandUse(ac, v, departing)) return;
  if (!gf_standUseDue(v, static_cast<std::int32_t>(head.aircraftInfo.hexid), false)) return;
  for (const auto& stand : standList)
    for (const auto& option : stand.options)
      if (gf_matchOptionByRegAndSlot(v, head.aircraftInfo.registration, option)) return;
  const auto stand = gf_chooseStandByFit(v, ac, true);
  if (stand != standList.end() && !lt_addStandOption(stand->number, ac, false, v, !departing)) lf_forgetStandUse(ac);
}

bool updateSeenStandUse(LiveAircraft& ac, WeekTime now, bool departing) {
  const std::uint32_t hexid = ac.aircraft.aircraftInfo.hexid;
  for (const auto& stand : standList) {
    const auto seen = stand.softStays.find(hexid);
    if (seen == stand.softStays.end() || seen->second.lastMark == now) continue;
    if (stand.number < 1) return false;
    if (!lt_addStandOption(stand.number, ac, true, now, !departing)) return false;
    lf_recordStandUse(ac, now.slot);
    return true;
  }
  return false;
}

std::int32_t gf_rollOutPredictions(const LiveAircraft& ac) {
  if (ac.takingOff) return takeOffPredictions;
  if (ac.feedPoints.empty()) return 1;
  const double kt = std::max(ac.feedPoints.back().groundSpeed, ac.movedKt.value_or(0.0));
  const double perPoint = lf_predictedBrakingKt(ac, groundPredictionSeconds);
  if (!(perPoint > 0.0)) return 1;
  return std::max(static_cast<std::int32_t>(std::ceil(kt / perPoint)), 1);
}

bool extendStream(LiveAircraft& ac) {
  if (ac.feedPoints.empty() || ac.leaving) return false;
  if (ac.phase == FlightPhase::Parking) {
    arriveAtStand(ac);
  } else if (lf_waitsForReports(ac)) {
    if (!lf_turnsOffFirst(ac)) return lf_hold(ac);
    lf_predictTurnOff(ac);
    return true;
  }
  const std::int32_t e = ac.extensionLeft;
  if (e < 0) return false;
  if (e == 1) {
    ac.extensionLeft = -1;
    return false;
  }
  if (e > 1) {
    predictPoint(ac, e - 1);
    return true;
  }
  if (!lf_categoryShown(ac.aircraft.aircraftInfo.category)) return false;
  const std::int32_t n = lf_predictionCount(ac);
  if (n == 0) return false;
  predictPoint(ac, n);
  return true;
}

void predictPoint(LiveAircraft& ac, std::int32_t n) {
  if (ac.feedPoints.empty()) return;
  ac.extensionLeft = n;
  FeedPoint p = ac.feedPoints.back();
  const bool parked = ac.phase == FlightPhase::Parked;
  const std::int32_t seconds = ac.onGround ? groundPredictionSeconds : airPredictionSeconds;
  const bool moves = !p.extraFlag && !parked && (!ac.onGround || ac.landingRoll || ac.takingOff);
  if (!moves) {
    p.extraFlag = true;
    p.groundSpeed = 0.0;
  } else if (!lf_validPosition(ac)) {
    // Nowhere to go from: the stream ends here.
    ac.extensionLeft = -1;
    return;
  } else {
    const double from = p.groundSpeed;
    const double v = lf_predictedSpeed(ac, p, n, seconds);
    p.groundSpeed = v;
    // A roll slowing on the ground covers its way at the mean of its speeds.
    const double kt = ac.onGround && !ac.takingOff ? (from + v) / 2.0 : v;
    if (kt > 0.0) {
      const double feet = seconds * 100.0 * kt * feetPerNm / 360000.0;
      // Kept to its runway's line, it rolls on along that line, not along a nose still coming
      // round from a crab, and from where the last point lies abeam on it: a guess beside the
      // line would be a place it never passes.
      GeoPosition from{p.latitude, p.longitude};
      double way = ac.heading;
      if (ac.runwayLine && ac.runwayLine->kept) {
        way = ac.runwayLine->track;
        from = lf_abeamOnLine(ac, from, way);
      }
      const GeoPosition moved = gf_destinationPoint(from, way, feet);
      p.extraFlag = std::fabs(moved.latitude - from.latitude) < 1e-8 &&
                    std::fabs(gf_longitudeDelta(from.longitude, moved.longitude)) < 1e-8;
      p.latitude = moved.latitude;
      p.longitude = moved.longitude;
      // A helicopter takes off without an airliner's climb: its predicted points go on as it
      // flew.
      const bool rotorcraft = ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft;
      if (ac.onApproach && ac.flareStage == 0) {
        p.verticalSpeed = -667.0;
        p.altitude -= seconds * 10.005;
      } else if (ac.phase == FlightPhase::TakeOff && !rotorcraft) {
        p.verticalSpeed = 1500.0;
        p.altitude += seconds * 25.0;
      } else if (!ac.onGround) {
        lf_continueClimbOrDescent(ac, p, seconds);
      }
      p.airborne = p.altitude > 0.0;
      if (!p.airborne) p.altitude = 0.0;
    }
  }
  const std::int64_t due = static_cast<std::int64_t>(p.dueTick) + (parked ? weekTicks : seconds * 100);
  p.dueTick = static_cast<std::int32_t>(std::min<std::int64_t>(due, std::numeric_limits<std::int32_t>::max()));
  if (parked) {
    ac.standReportSeen = false;
    gf_releaseLiveStand(ac.aircraft);
  }
  ac.feedPoints.push_back(p);
}

void liveryRespawn(LiveAircraft& ac) {
  try {
    AircraftData& head = ac.aircraft;
    auto& points = ac.feedPoints;
    FeedPoint f = points.at(0);
    if (ac.phase == FlightPhase::Parked) {
      points.resize(1);
      points.front().extraFlag = true;
      f.extraFlag = true;
      points.front().track = ac.heading * radToDeg;
    } else {
      f.latitude = ac.lat;
      f.longitude = ac.lon;
      f.roll = ac.bank;
      f.altitude = ac.altitude;
      const FeedPoint& first = points.front();
      points.front().extraFlag =
          std::fabs(first.latitude - ac.lat) < 1e-8 && std::fabs(gf_longitudeDelta(ac.lon, first.longitude)) < 1e-8;
    }
    f.dueTick = gf_tickCounter() + 1;
    points.push_front(f);
    head.state = LiveState::LiveryRespawn;
    ac.respawnHeading = ac.heading;
    if (head.objectId != 0)
      traffic.removeBacklog.push_back(head.objectId);
    else
      gf_logWarning(fmt::format("{} removing act {} with objectid=0 ?", "liveryRespawn", gf_acLogText(ac)));
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("{}: {}", "liveryRespawn", e.what()));
  }
}
