#include "traffic/motion/air_motion.h"

#include "airports/park_airport.h"
#include "airports/stands.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/settings/parameters.h"
#include "feeds/qnh_reader.h"
#include "simlink/command_queues.h"
#include "simlink/direct_calls.h"
#include "traffic/aircraft_controls.h"
#include "traffic/motion/ground_pace.h"
#include "traffic/motion/position_stream.h"
#include "traffic/motion/stand_arrival.h"
#include "traffic/motion/stand_marks.h"
#include "traffic/motion/stream_merge.h"
#include "traffic/removal.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double deg = degToRad;

const std::array<AirCategoryRow, sizeCategoryCount> airTables{{
    {90, 40 * deg, 0.035 * deg, 0.01 * deg, 625},
    {110, 35 * deg, 0.0275 * deg, 0.0085 * deg, 2050},
    {140, 30 * deg, 0.02 * deg, 0.0075 * deg, 2050},
    {150, 20 * deg, 0.015 * deg, 0.005 * deg, 2050},
    {220, 90 * deg, 0.1 * deg, 0.03 * deg, 625},
    {0, 75 * deg, 0.06 * deg, 0.03 * deg, 625},
}};

constexpr double metresPerDegree = 111132.95;
// A turn back to resumed reports is flown at half the fastest rate the aircraft turns at its
// speed, as a pilot turns, or at the fastest when the report lies too near for that; it is
// made of points this far apart, so that the nose leads the way round by no more than that.
constexpr double turnBackRateShare = 0.5;
constexpr double turnBackStep = 15 * deg;
// Slower than this no aeroplane flies: a report without a speed is turned to at this one.
constexpr double slowestFlightKt = 40.0;
// A helicopter reported this slow hovers or creeps: it drifts where its reports go, its nose
// where it was, and turns round no leg.
constexpr double slowestTurnBackKt = 10.0;
constexpr double gravity = 9.80665; // metres per second squared
constexpr double metresPerSecondPerKt = 1852.0 / 3600.0;
constexpr double samePlaceDeg = 1e-8;
// A leg more than this off the nose is not flown sideways: the nose first comes round onto it.
constexpr double legOffNose = 45 * deg;
// Nor does the nose end a leg further than this off the way it goes.
constexpr double legEndOffNose = 30 * deg;

constexpr LightsData takeOffLights{1, 1, 1, 1, 1, 1, 0};
constexpr LightsData lowLights{1, 1, 1, 1, 1, 1, 1};
constexpr LightsData highLights{1, 1, 0, 0, 0, 0, 1};
constexpr LightsData turnOffLights{1, 1, 0, 1, 0, 1, 1};

bool lf_rotorcraft(const LiveAircraft& ac) { return ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft; }

// Flaring starts this low above the ground; above it the descent follows the reports.
constexpr double flareWatchFt = 400.0;
// A take-off roll runs along the nose: a leg off it by more than this is no runway ahead, and
// the aircraft lines up first; once it rolls, a leg off by more than the second is no
// runway ahead either.
constexpr double rollAlignedRad = 10.0 * deg;
constexpr double rollKeepsLineRad = 30.0 * deg;
// Reports on the ground at this share of the size's rotation speed are those of a take-off
// roll; below it, of a fast taxi.
constexpr double rollShareOfRotation = 0.5;
// Off the nose by more than this, a point in the air is not reached by a take-off roll: an
// aircraft holding short turns onto the runway before it rolls, but one whose reports go on
// behind it would turn round over the taxiways after it lifted off.
constexpr double rollOffNose = 90.0 * deg;
// Moving, a helicopter keeps this far above the ground for every knot of its speed, up to
// the height it flies low at: air-taxiing slowly a few feet up, faster higher, and only
// stopping does it set down. Reports that put it lower (an altitude without the local
// pressure puts one below the ground) say nothing of how low it is.
constexpr double lowFlightFtPerKt = 2.5;
constexpr double lowFlightFt = 100.0;
// A helicopter climbs and sinks at up to 2,000 ft/min toward the height it is to have.
constexpr double helicopterClimbFtPerTick = 2000.0 / 6000.0;
// A report in the air this little above an aeroplane on its take-off roll is that of its
// lift-off.
constexpr double liftOffReportFt = 100.0;
// The gentlest climb an aeroplane makes off the runway, of the steepest its size shows.
constexpr double weakestClimbShare = 1.0 / 3.0;
// The lowest glide to the park airport's runways: 2.5 degrees, 265 ft a nautical mile (an
// approach is flown at 3), down to their touchdown zones, taken this far short of the
// airport's reference point, which lies about the middle of its runways; it is kept toward
// an airport this far off the nose.
constexpr double glideFtPerNm = 265.0;
constexpr double glideTouchdownNm = 1.0;
constexpr double glideToward = 30.0 * deg;
// Coming down to touch down straight ahead, an aeroplane sinks this much a tick: 1,000 ft a
// minute, a steep approach's rate.
constexpr double touchDownSinkFtPerTick = 1000.0 / 6000.0;
// A touch-and-go gives back 10 to 20 kt to the flare and the runway before full power brings
// it up to the speed it rotates at: touched down faster, it slows on the runway to this much
// below that speed first, and never skims off it at the speed it touched down at.
constexpr double touchAndGoBelowRotationKt = 15.0;
// Reports on the ground this much slower than the first of them are of a landing roll: the
// aircraft has touched down.
constexpr double rollSlowingKt = 10.0;
// Down to a field it cannot see, an aircraft descends no steeper than a steep approach.
constexpr double steepestApproachFpm = 1000.0;
// A pilot sinks no faster than a steep approach low over the ground; he has eased a faster
// descent to it by the time he is 500 ft above the ground, so from this height on.
constexpr double lowDescentFt = 700.0;
constexpr double lowDescentFpm = 1800.0;

const AirCategoryRow& lf_row(const LiveAircraft& ac) { return gf_airCategoryRow(ac.aircraft.aircraftInfo.category); }

// A helicopter keeps its lever at full power through every phase.
std::int32_t lf_lever(const LiveAircraft& ac, std::int32_t step) { return lf_rotorcraft(ac) ? 4 : step; }

void lf_gear(LiveAircraft& ac, std::int32_t value) { gf_setGear(ac.aircraft, value); }
void lf_spoilers(LiveAircraft& ac, std::int32_t value) { gf_setSpoilers(ac.aircraft, value); }

void lf_aiControlsOff(LiveAircraft& ac) {
  if (ac.aircraft.aircraftInfo.category != SizeCategory::Light) gf_setControls(ac.aircraft, 0, 0, 0);
}

bool lf_parkAirportSet() { return !currentParkAirport.code.empty(); }

bool lf_nearParkAirport(double lat, double lon) {
  return lf_parkAirportSet() &&
         gf_distanceNm({lat, lon}, {currentParkAirport.lat, currentParkAirport.lon}) <= approachRadiusNm;
}

double lf_wrapPi(double angle) {
  double result = std::fmod(angle + pi, 2 * pi);
  if (result < 0) result += 2 * pi;
  return result - pi;
}

// The speed through the air a turn at this speed over the ground is flown at: an aeroplane
// flies no slower than it takes off, whatever the wind makes of its ground speed.
double lf_airspeedKt(const LiveAircraft& ac, double groundKt) { return std::max(groundKt, lf_row(ac).takeOffSpeedKt); }

// The fastest an aircraft turns at this speed, radians per tick: a coordinated turn, tan(bank) =
// v x rate / g, banked no steeper than its size allows, and no faster than its size turns.
double lf_fastestTurn(const LiveAircraft& ac, double speedKt) {
  const double ceiling = gf_groundTurnRate(ac.aircraft.aircraftInfo.category);
  const double metresPerSecond = lf_airspeedKt(ac, speedKt) * metresPerSecondPerKt;
  if (!(metresPerSecond > 0.0)) return ceiling;
  const double banked = gravity * std::tan(lf_row(ac).largestBank) / metresPerSecond / 100.0;
  return ceiling > 0.0 ? std::min(ceiling, banked) : banked;
}

// Where the reports point the nose at a point: its true heading where that is to be followed,
// else the way it was moving. None when it was not moving: its track then says nothing.
std::optional<double> lf_reportedHeading(const LiveAircraft& ac, const FeedPoint& p) {
  const double headingBelow = ac.onApproach ? 2000.0 : 1000.0;
  if (p.hasAdsbHeading && p.roll && p.trueHeading && ac.agl < headingBelow) return *p.trueHeading;
  if (p.groundSpeed > 0.0) return p.track * deg;
  return std::nullopt;
}

std::optional<double> lf_wayBetween(double fromLat, double fromLon, const FeedPoint& to) {
  if (std::fabs(to.latitude - fromLat) < samePlaceDeg &&
      std::fabs(gf_longitudeDelta(fromLon, to.longitude)) < samePlaceDeg)
    return std::nullopt;
  return gf_initialBearing({fromLat, fromLon}, {to.latitude, to.longitude});
}

void lf_setVs(LiveAircraft& ac, FeedPoint& second, double vs) {
  second.verticalSpeed = vs;
  ac.reportedVs = vs;
  ac.verticalStep = vs / 6000.0;
}

// A report on the ground ahead of an aircraft in the air: the aircraft is landing.
void lf_landingAhead(LiveAircraft& ac, FeedPoint& second, std::int32_t t) {
  const std::int32_t qnh = trafficQnh.load();
  // Descending to the park airport's elevation is right only for a landing there: anywhere
  // else that elevation says nothing about the ground, and the simulator's ground under the
  // aircraft is the best the program knows of the field.
  if (qnh <= 1013 && lf_nearParkAirport(second.latitude, second.longitude))
    ac.verticalStep = (currentParkAirport.alt - ac.altitude) / t;
  else if (qnh <= 1013 && ac.groundAltitude)
    ac.verticalStep = std::clamp((*ac.groundAltitude - ac.altitude) / t, -steepestApproachFpm / 6000.0, 0.0);
  else
    lf_setVs(ac, second, qnh > 1013 ? approachVerticalSpeed(ac) : -601.0);
  lf_gear(ac, 1);
}

// Nautical miles along the stream from its second point to where the arrival touches down, by
// its reports on the ground: they lie on the runway's line, and, altitudes without the local
// pressure, may start a mile or two short of it, reported at the speed it flies its approach
// at. Its roll begins where they slow down from that speed; until the stream holds that far,
// the runway lies beyond the last of them. None when no report ahead is on the ground.
std::optional<double> lf_groundReportsNm(const LiveAircraft& ac) {
  const auto& points = ac.feedPoints;
  std::size_t i = 1;
  while (i < points.size() && points[i].airborne) ++i;
  if (i == points.size()) return std::nullopt;
  const double approachKt = points[i].groundSpeed;
  double nm = 0.0;
  for (std::size_t k = 2; k <= i; ++k)
    nm += gf_distanceNm({points[k - 1].latitude, points[k - 1].longitude}, {points[k].latitude, points[k].longitude});
  for (std::size_t k = i + 1; k < points.size() && !points[k].airborne; ++k) {
    nm += gf_distanceNm({points[k - 1].latitude, points[k - 1].longitude}, {points[k].latitude, points[k].longitude});
    if (points[k].groundSpeed < approachKt - rollSlowingKt) break;
  }
  return nm;
}

// Coming down toward the park airport, an airliner or a business jet keeps at or above the
// glide to its runways: reports lower than that, altitudes without the local pressure, would
// put it on the ground short of them. It never climbs for the glide; below it, it flies level
// until the glide comes down to it. The glide ends where its reports on the ground have it
// roll, at the field's elevation: its wheels met the runway just before, as when it lands on a
// report on the ground right ahead. Before they come, it ends a little short of the airport's
// reference point, when it flies toward that, with the wheels still clear of the field: that
// end is only a guess at where the runway starts.
void lf_keepAboveGlide(LiveAircraft& ac, const FeedPoint& second, std::int32_t t) {
  const SizeCategory size = ac.aircraft.aircraftInfo.category;
  if (ac.verticalStep >= 0.0 || !lf_parkAirportSet() ||
      (size != SizeCategory::Large && size != SizeCategory::Heavy && size != SizeCategory::Buzjets))
    return;
  const GeoPosition park{currentParkAirport.lat, currentParkAirport.lon};
  const double distance = gf_distanceNm({second.latitude, second.longitude}, park);
  if (distance > approachRadiusNm) return;
  double endFt = currentParkAirport.alt;
  std::optional<double> glideNm = lf_groundReportsNm(ac);
  if (!glideNm && std::fabs(lf_wrapPi(gf_initialBearing({ac.lat, ac.lon}, park) - ac.heading)) <= glideToward) {
    glideNm = std::max(distance - glideTouchdownNm, 0.0);
    endFt += ac.aircraft.aircraftInfo.cgHeightFt;
  }
  if (!glideNm) return;
  const double glideFt = endFt + *glideNm * glideFtPerNm;
  if (ac.altitude + ac.verticalStep * t < glideFt) ac.verticalStep = std::min((glideFt - ac.altitude) / t, 0.0);
}

void lf_verticalStepInAir(LiveAircraft& ac, std::int32_t t) {
  FeedPoint& first = ac.feedPoints[0];
  FeedPoint& second = ac.feedPoints[1];
  const double verticalStepFt = ac.aircraft.aircraftInfo.verticalStepFt;
  if (lf_rotorcraft(ac)) {
    ac.verticalStep = std::clamp((gf_helicopterHeightFt(ac, second) - ac.altitude) / t, -helicopterClimbFtPerTick,
                                 helicopterClimbFtPerTick);
    return;
  }
  if (first.airborne && second.airborne) {
    if (ac.onApproach) {
      if (first.altitude == second.altitude && ac.agl <= 1000.0 && first.verticalSpeed + second.verticalSpeed <= 100.0)
        lf_setVs(ac, second, approachVerticalSpeed(ac));
      else
        ac.verticalStep = (second.altitude - ac.altitude) / t;
      return;
    }
    const double s = (second.altitude - ac.altitude) / t;
    if (ac.agl > 1000.0)
      ac.verticalStep = std::min(s, verticalStepFt);
    else if (second.altitude < first.altitude)
      ac.verticalStep = s; // an arrival follows its reports down, wherever it lands
    else
      // Near the ground it never sinks while its reports do not; it climbs no faster than
      // they do, or an aircraft flying level low down (a circuit, a helicopter) would climb
      // away from them.
      ac.verticalStep = std::min(verticalStepFt, std::max(s, 0.0));
  } else if (first.airborne) {
    lf_landingAhead(ac, second, t);
  } else if (second.airborne) {
    climbFromGround(ac);
  } else if (ac.verticalStep < 0.0 && !ac.onApproach) {
    // Still in the air past a report on the ground, coming down: it is landing late, and goes
    // on down to the ground rather than read a climb into the reports of its roll.
    lf_landingAhead(ac, second, t);
  } else {
    groundReportedInFlight(ac);
  }
  lf_keepAboveGlide(ac, second, t);
  // It sinks no faster than it may climb: a report far below it, or one it is behind, would
  // otherwise drop it hundreds of feet in a second. Near the ground no pilot sinks much faster
  // than a steep approach, whatever the reports do.
  ac.verticalStep = gf_easedSinkStep(ac, std::max(ac.verticalStep, -verticalStepFt));
}

void lf_pitchStep(LiveAircraft& ac, std::int32_t t) {
  double v = ac.feedPoints[1].verticalSpeed;
  v = v >= 0 ? std::min(v, 2400.0) : std::max(v, -3000.0) / 2.0;
  const double target = -3.0 * deg - v / 600.0 * 2.2 * deg;
  const double limit = lf_row(ac).pitchRateLimit;
  ac.pitchRate = std::clamp((target - ac.pitch) / t, -limit, limit);
}

// A point of the motion's own, made from a report: it is no stop, and the heading and bank
// reported there are not its own.
void lf_leaveReportedAttitude(FeedPoint& p) {
  p.extraFlag = false;
  p.hasAdsbHeading = false;
  p.roll.reset();
  p.trueHeading.reset();
}

// The points of a turn from the aircraft's heading onto a line to `r`, flown at `speedKt` and
// at `share` of the fastest rate it turns at that speed, without `r` itself; none when `r`
// lies too near to turn onto.
std::vector<FeedPoint> lf_turnBackPoints(const LiveAircraft& ac, const FeedPoint& r, double speedKt, double share) {
  std::vector<FeedPoint> points;
  // In a flat frame around the aircraft: metres east and north.
  const double cosLat = std::cos(ac.lat * deg);
  const double east = gf_longitudeDelta(ac.lon, r.longitude) * cosLat * metresPerDegree;
  const double north = (r.latitude - ac.lat) * metresPerDegree;
  const double metresPerTick = speedKt * 1852.0 / 360000.0;
  const double h = ac.heading;
  // It turns toward the side the report lies on.
  const double side = lf_wrapPi(std::atan2(east, north) - h) >= 0.0 ? 1.0 : -1.0;
  const double rate = lf_fastestTurn(ac, speedKt) * share; // radians per tick
  if (!(rate > 0.0)) return points;
  const double radius = metresPerTick / rate;
  const double centreEast = side * radius * std::cos(h);
  const double centreNorth = -side * radius * std::sin(h);
  const double d = std::hypot(east - centreEast, north - centreNorth);
  if (!(d > radius)) return points; // the report lies inside the circle: no room to turn onto it
  // Bearings from the centre: of the aircraft now, and of the point where it heads for the
  // report; the turn between them runs clockwise to the right, anticlockwise to the left.
  const double from = h - side * pi / 2.0;
  const double to = std::atan2(east - centreEast, north - centreNorth) - side * std::acos(radius / d);
  double turn = std::fmod(side * (to - from), 2.0 * pi);
  if (turn < 0.0) turn += 2.0 * pi;
  const double path = radius * turn + std::sqrt(d * d - radius * radius);
  const auto count = static_cast<int>(std::ceil(turn / turnBackStep));
  const std::int32_t now = gf_tickCounter();
  for (int i = 1; i <= count; ++i) {
    const double angle = from + side * turn * i / count;
    const double arc = radius * turn * i / count;
    FeedPoint p = r;
    p.latitude = ac.lat + (centreNorth + radius * std::cos(angle)) / metresPerDegree;
    p.longitude = gf_normalLongitude(ac.lon + (centreEast + radius * std::sin(angle)) / (cosLat * metresPerDegree));
    p.altitude = ac.altitude + (r.altitude - ac.altitude) * arc / path;
    p.airborne = p.altitude > 0.0;
    p.groundSpeed = speedKt;
    p.track = std::fmod(std::fmod((angle + side * pi / 2.0) / deg, 360.0) + 360.0, 360.0);
    p.dueTick = now + static_cast<std::int32_t>(std::lround(arc / metresPerTick));
    lf_leaveReportedAttitude(p);
    points.push_back(p);
  }
  return points;
}

// A leg that leaves well off the nose (a report that doubles back, reports resuming off to the
// side of a prediction) is not flown sideways or tail first: a point is put on it where the
// nose, turning as fast as it may, has come round onto it, and the rest of the leg follows
// the reports. False when the leg is all turn.
bool lf_turnOntoLeg(LiveAircraft& ac, double course, double speedKt, std::int32_t t) {
  const double off = lf_wrapPi(course - ac.heading);
  FeedPoint& second = ac.feedPoints[1];
  if (std::fabs(off) <= legOffNose || ac.phase != FlightPhase::Flying || ac.onApproach || ac.flareStage != 0 ||
      !ac.feedPoints[0].airborne || !second.airborne)
    return false;
  const double fastest = lf_fastestTurn(ac, speedKt);
  if (!(fastest > 0.0)) return false;
  const auto ticks = static_cast<std::int32_t>(std::ceil(std::fabs(off) / fastest));
  if (ticks + 25 >= t) return false;
  const double share = static_cast<double>(ticks) / t;
  FeedPoint p = second;
  p.latitude = ac.lat + (second.latitude - ac.lat) * share;
  p.longitude = gf_normalLongitude(ac.lon + gf_longitudeDelta(ac.lon, second.longitude) * share);
  p.altitude = ac.altitude + ac.verticalStep * ticks;
  p.track = course / deg;
  p.dueTick = gf_tickCounter() + ticks;
  lf_leaveReportedAttitude(p);
  ac.feedPoints.insert(ac.feedPoints.begin() + 1, p);
  ac.headingRate = off / ticks;
  steerBank(ac, ac.headingRate, speedKt, ticks);
  return true;
}

// A leg that doubles back behind a helicopter's nose (its reports circling tighter than they
// are apart, or turning round while they paused) is flown round a turn onto the line to its
// end, as an aeroplane turns back to resumed reports: its path turns with its nose, never
// tail first. False when the end lies too near.
bool lf_roundOntoLeg(LiveAircraft& ac) {
  const FeedPoint& second = ac.feedPoints[1];
  const std::optional<double> course = lf_wayBetween(ac.lat, ac.lon, second);
  if (!lf_rotorcraft(ac) || !course || std::fabs(lf_wrapPi(*course - ac.heading)) <= pi / 2.0 ||
      ac.phase != FlightPhase::Flying || ac.onApproach || ac.flareStage != 0 || !ac.feedPoints[0].airborne ||
      !second.airborne)
    return false;
  // At the slower of the speeds reported at its ends, as fast as the leg may be flown; one
  // that hovers or creeps drifts onto it instead.
  const double speedKt = std::min(ac.feedPoints[0].groundSpeed, second.groundSpeed);
  if (speedKt <= slowestTurnBackKt) return false;
  const std::vector<FeedPoint> turn = lf_turnBackPoints(ac, second, speedKt, 1.0);
  if (turn.empty()) return false;
  ac.feedPoints.insert(ac.feedPoints.begin() + 1, turn.begin(), turn.end());
  const FeedPoint& next = ac.feedPoints[1];
  const std::int32_t t = gf_ticksToNext(ac);
  ac.latStep = (next.latitude - ac.lat) / t;
  ac.lonStep = gf_longitudeDelta(ac.lon, next.longitude) / t;
  return true;
}

// Low over the ground on its way down to a report on the ground that lies well off its nose
// (the turn-off its reports give once it has slowed, while its flare still carries it down the
// runway), an aeroplane does not fly there sideways or tail first: it touches down straight
// ahead, and its roll turns toward the report. A point is put on the ground along its nose,
// as far as it comes down in at a steep approach's sink; it is put again at that point while
// the aircraft is still in the air. Once it keeps its runway's line, that line carries it
// straight on. False when the leg is flown as it is.
bool lf_touchDownAhead(LiveAircraft& ac) {
  const FeedPoint& second = ac.feedPoints[1];
  if (ac.runwayLine || lf_rotorcraft(ac) || ac.onGround || second.airborne || ac.phase != FlightPhase::Flying ||
      ac.agl > flareWatchFt)
    return false;
  const std::optional<double> course = lf_wayBetween(ac.lat, ac.lon, second);
  const double kt = ac.movedKt.value_or(ac.feedPoints[0].groundSpeed);
  if (!course || std::fabs(lf_wrapPi(*course - ac.heading)) <= legOffNose || !(kt > 0.0)) return false;
  const double height = gf_heightFt(ac);
  const auto ticks = static_cast<std::int32_t>(std::clamp(height / touchDownSinkFtPerTick, 100.0, 3000.0));
  const double nm = kt * ticks / 360000.0;
  FeedPoint p = second;
  p.latitude = ac.lat + std::cos(ac.heading) * nm / 60.0;
  p.longitude = gf_normalLongitude(ac.lon + std::sin(ac.heading) * nm / (60.0 * std::cos(ac.lat * deg)));
  p.groundSpeed = kt;
  p.track = ac.heading / deg;
  p.dueTick = gf_tickCounter() + ticks;
  lf_leaveReportedAttitude(p);
  ac.feedPoints.insert(ac.feedPoints.begin() + 1, p);
  ac.latStep = (p.latitude - ac.lat) / ticks;
  ac.lonStep = gf_longitudeDelta(ac.lon, p.longitude) / ticks;
  return true;
}

void lf_turnStep(LiveAircraft& ac, std::int32_t t) {
  const FeedPoint& second = ac.feedPoints[1];
  const std::optional<double> course = lf_wayBetween(ac.lat, ac.lon, second);
  const double speedKt = gf_distanceNm({ac.lat, ac.lon}, {second.latitude, second.longitude}) * 360000.0 / t;
  if (course && lf_turnOntoLeg(ac, *course, speedKt, t)) return;
  std::optional<double> target = lf_reportedHeading(ac, second);
  // Without one, an aeroplane's nose turns onto the way it goes on from the point, or onto the
  // leg it flies when nothing follows; a helicopter hovers with its nose where it was.
  if (!target && !lf_rotorcraft(ac)) {
    if (ac.feedPoints.size() >= 3) target = lf_wayBetween(second.latitude, second.longitude, ac.feedPoints[2]);
    if (!target) target = course;
  }
  // At the point the nose heads where the reports say it did there: it turns as they turn,
  // however short the leg, and no faster than its size turns at this speed; what is left of a
  // turn is made on the next leg. It turns the way the leg goes round, which near a half
  // circle the two headings alone do not tell, and never so far off the leg that it would end
  // it sideways: reports of an aircraft circling between them go one way, their legs another.
  double e = 0.0;
  if (target && course)
    e = lf_wrapPi(*course - ac.heading) + std::clamp(lf_wrapPi(*target - *course), -legEndOffNose, legEndOffNose);
  else if (target)
    e = lf_wrapPi(*target - ac.heading);
  const double fastest = lf_fastestTurn(ac, speedKt);
  ac.headingRate = std::clamp(e / t, -fastest, fastest);
  if (second.roll)
    ac.bankRate = (*second.roll - ac.bank) / t;
  else
    steerBank(ac, ac.headingRate, speedKt, t);
}

void lf_heightBands(LiveAircraft& ac) {
  if (ac.feedPoints[0].altitude >= 10000.0) {
    if (ac.highLightsSet) return;
    ac.highLightsSet = true;
    ac.lowLightsSet = false;
    gf_setLights(ac.aircraft, highLights);
    gf_setLever(ac.aircraft, lf_lever(ac, 3));
    lf_gear(ac, 0);
    gf_setFlaps(ac.aircraft, 0);
    return;
  }
  if (!ac.lowLightsSet) {
    ac.lowLightsSet = true;
    ac.highLightsSet = false;
    gf_setLights(ac.aircraft, lowLights);
  }
  if (ac.agl > lf_row(ac).heightFt)
    highAltitudeStep(ac);
  else
    lowAltitudeStep(ac);
}

// Feet per tick a helicopter lifting off climbs: as its reports climb toward the point ahead,
// or up to the height it moves at there, never at the steepest its size may show, which no
// helicopter climbs off a pad.
double lf_liftOffStep(const LiveAircraft& ac) {
  const FeedPoint& first = ac.feedPoints[0];
  const FeedPoint& second = ac.feedPoints[1];
  const double reportedTicks = std::max(static_cast<double>(second.dueTick) - first.dueTick, 25.0);
  const double height = gf_helicopterHeightFt(ac, second) - ac.altitude;
  const double reported = std::max({second.verticalSpeed / 6000.0, (second.altitude - first.altitude) / reportedTicks,
                                    height / std::max(static_cast<double>(gf_ticksToNext(ac)), 25.0)});
  return std::clamp(reported, 0.1, helicopterClimbFtPerTick);
}

// Standing or taxiing, an aeroplane lifts off toward a point in the air only from a take-off
// roll, lined up toward it. Already well into its run, past the speed a taxi at its size's
// top pace has, it lifts off at the end of it and turns in the climb.
bool lf_rollCannotReach(const LiveAircraft& ac) {
  const SizeLimits& limits = gf_sizeLimits(ac.aircraft.aircraftInfo.category);
  const FeedPoint& second = ac.feedPoints[1];
  const double own = ac.movedKt.value_or(0.0);
  const double rollKt = std::max(limits.taxiTopKt, limits.rotationKt * rollShareOfRotation);
  if (!(limits.rotationKt > 0.0) || !second.airborne || own > rollKt) return false;
  const double off =
      std::fabs(lf_wrapPi(gf_initialBearing({ac.lat, ac.lon}, {second.latitude, second.longitude}) - ac.heading));
  // Ahead but nearer than its run, it rolls past the place and lifts off a little late.
  return off > rollOffNose;
}

void lf_takeOffThrottle(LiveAircraft& ac) {
  const double f = ac.feedPoints[0].groundSpeed;
  const double g = ac.feedPoints[1].groundSpeed;
  std::int32_t step = 0;
  if (lf_rotorcraft(ac) || f >= 25 || g >= 30)
    step = 4;
  else if (f >= 20 || g >= 25)
    step = 2;
  else if (f >= 15 || g >= 20)
    step = 1;
  gf_setLever(ac.aircraft, step);
}

// A touch-and-go's roll turns into a take-off: full power and take-off flaps; the spoilers
// handle is sent full, as the roll had it.
void lf_openUpFromTheRoll(LiveAircraft& ac) {
  ac.landingRoll = false;
  ac.onApproach = false;
  ac.arrivedByLanding = false;
  gf_setLever(ac.aircraft, 4);
  lf_spoilers(ac, 16383);
  gf_setFlaps(ac.aircraft, 1);
}

} // namespace

double gf_heightFt(const LiveAircraft& ac) {
  // The ground it last saw counts, not the height the simulator last answered: at a few
  // thousand feet a minute that is a hundred feet out of date.
  return ac.groundAltitude ? ac.altitude - *ac.groundAltitude - ac.aircraft.aircraftInfo.cgHeightFt : ac.agl;
}

double gf_easedSinkStep(const LiveAircraft& ac, double step) {
  return gf_heightFt(ac) < lowDescentFt ? std::max(step, -lowDescentFpm / 6000.0) : step;
}

double gf_helicopterLowFt(double speedKt) { return std::clamp(speedKt * lowFlightFtPerKt, 0.0, lowFlightFt); }

double gf_helicopterHeightFt(const LiveAircraft& ac, const FeedPoint& p) {
  const double reported = p.airborne ? p.altitude : -1e9;
  if (!ac.groundAltitude) return p.airborne ? p.altitude : ac.altitude;
  const double ground = *ac.groundAltitude + ac.aircraft.aircraftInfo.cgHeightFt;
  return std::max(reported, ground + gf_helicopterLowFt(p.groundSpeed));
}

void gf_hoverStep(LiveAircraft& ac) {
  const std::int32_t t = gf_ticksToNext(ac);
  ac.verticalStep = std::clamp((gf_helicopterHeightFt(ac, ac.feedPoints[1]) - ac.altitude) / t,
                               -helicopterClimbFtPerTick, helicopterClimbFtPerTick);
  // No leg is turned on here: what the last leg left of its turn and its bank would carry on
  // through the whole hover, however long, spinning the nose or tipping the wings further.
  ac.headingRate = 0.0;
  steerBank(ac, 0.0, 0.0, t);
}

bool gf_flares(const LiveAircraft& ac) {
  if (ac.onGround || ac.agl > flareWatchFt) return false;
  if (ac.onApproach) return true;
  // Away from the park airport no approach is flown, but an aeroplane coming down low over
  // the ground lands all the same; a flare once begun runs on.
  return ac.flareStage != 0 || (ac.phase == FlightPhase::Flying && ac.verticalStep < 0.0 && !lf_rotorcraft(ac));
}

const AirCategoryRow& gf_airCategoryRow(SizeCategory category) {
  return airTables.at(static_cast<std::size_t>(static_cast<std::int32_t>(category)));
}

void airStep(LiveAircraft& ac) {
  if (ac.phase != FlightPhase::TakeOff && ac.phase != FlightPhase::Flying) gf_changePhase(ac, FlightPhase::Flying);
  const bool landsAhead = !lf_roundOntoLeg(ac) && lf_touchDownAhead(ac);
  const std::int32_t t = gf_ticksToNext(ac);
  ac.reportedTas = ac.feedPoints[1].trueAirspeed;
  ac.reportedVs = ac.feedPoints[1].verticalSpeed;
  // Landing ahead it comes down at an approach's sink, whatever glide the reports behind it
  // would hold it to, until its flare takes over.
  if (ac.flareStage == 0) lf_verticalStepInAir(ac, t);
  if (ac.flareStage == 0 && landsAhead) ac.verticalStep = -touchDownSinkFtPerTick;
  // Skipping ahead may have changed the next point and its time.
  const std::int32_t ticks = gf_ticksToNext(ac);
  if (ac.flareStage == 0 && ac.phase != FlightPhase::TakeOff) lf_pitchStep(ac, ticks);
  lf_turnStep(ac, ticks);
  lf_heightBands(ac);
}

double approachVerticalSpeed(const LiveAircraft& ac) {
  if (ac.agl <= 100.0) return -600.0;
  const double mean = (ac.feedPoints.at(0).verticalSpeed + ac.feedPoints.at(1).verticalSpeed) / 2.0;
  const double vs = mean - (trafficQnh.load() - 1013) * 6.0;
  return vs >= -601.0 ? -601.0 : vs;
}

void climbFromGround(LiveAircraft& ac) {
  const FeedPoint& second = ac.feedPoints[1];
  if (second.altitude <= ac.altitude) {
    ac.verticalStep = 0.0;
    return;
  }
  ac.verticalStep =
      std::min((second.altitude - ac.altitude) / gf_ticksToNext(ac), ac.aircraft.aircraftInfo.verticalStepFt);
}

void groundReportedInFlight(LiveAircraft& ac) {
  double sum = 0.0;
  for (const auto& p : ac.feedPoints) sum += p.verticalSpeed;
  if (!ac.onApproach && sum > 100.0) {
    bool skipped = false;
    const std::int32_t last = std::min(static_cast<std::int32_t>(ac.feedPoints.size()) - 1, 10);
    for (std::int32_t k = 3; k <= last && !skipped; ++k) skipped = skipToAirborne(ac, k);
    if (!skipped) {
      FeedPoint& second = ac.feedPoints[1];
      lf_setVs(ac, second, std::max(second.verticalSpeed, 601.0));
    }
  } else {
    lf_setVs(ac, ac.feedPoints[1], approachVerticalSpeed(ac));
  }
  lf_gear(ac, 1);
}

bool skipToAirborne(LiveAircraft& ac, std::int32_t k) {
  if (k < 2 || static_cast<std::int32_t>(ac.feedPoints.size()) < k ||
      !ac.feedPoints[static_cast<std::size_t>(k - 1)].airborne)
    return false;
  for (std::int32_t i = 0; i < k - 2 && ac.feedPoints.size() > 2; ++i) ac.feedPoints.erase(ac.feedPoints.begin() + 1);
  const FeedPoint& second = ac.feedPoints[1];
  std::int32_t ticks = gf_legTicks(gf_distanceNm({ac.lat, ac.lon}, {second.latitude, second.longitude}), legSpeed(ac));
  if (ticks < 26) ticks = 25;
  retimeNextPoint(ac, ticks);
  gf_holdToCatchUp(ac);
  const std::int32_t t = gf_ticksToNext(ac);
  ac.verticalStep = second.altitude > ac.altitude
                        ? std::min((second.altitude - ac.altitude) / t, ac.aircraft.aircraftInfo.verticalStepFt)
                        : 0.0;
  // The steps aimed at the point that was skipped.
  ac.latStep = (second.latitude - ac.lat) / t;
  ac.lonStep = gf_longitudeDelta(ac.lon, second.longitude) / t;
  return true;
}

void steerBank(LiveAircraft& ac, double turnRate, double speedKt, std::int32_t ticks) {
  const AirCategoryRow& row = lf_row(ac);
  const double radiansPerSecond = turnRate * 100.0;
  const double level = std::atan(lf_airspeedKt(ac, speedKt) * metresPerSecondPerKt * radiansPerSecond / gravity);
  const double target = std::clamp(-level, -row.largestBank, row.largestBank);
  ac.bankRate = std::clamp((target - ac.bank) / ticks, -row.bankRate, row.bankRate);
}

void gf_appendTurnBack(LiveAircraft& ac, const FeedPoint& r) {
  const double speedKt =
      std::max(r.groundSpeed > 0.0 ? r.groundSpeed : ac.feedPoints.front().groundSpeed, slowestFlightKt);
  std::vector<FeedPoint> turn = lf_turnBackPoints(ac, r, speedKt, turnBackRateShare);
  if (turn.empty()) turn = lf_turnBackPoints(ac, r, speedKt, 1.0);
  ac.feedPoints.insert(ac.feedPoints.end(), turn.begin(), turn.end());
}

void highAltitudeStep(LiveAircraft& ac) {
  relaxWindow(ac);
  gf_setCabinLights(ac.aircraft, 1);
  ac.takingOff = false;
  ac.onApproach = false;
  const double v = ac.feedPoints[0].verticalSpeed;
  if (v <= -250.0 && ac.aircraft.leverStep == 3)
    gf_setLever(ac.aircraft, lf_lever(ac, 2));
  else if (v > 400.0 && ac.aircraft.leverStep == 4)
    gf_setLever(ac.aircraft, lf_lever(ac, 3));
  if (ac.agl >= 2400.0) {
    lf_gear(ac, 0);
    gf_setFlaps(ac.aircraft, 0);
  } else if (v <= 100.0) {
    const std::int32_t flaps = ac.aircraft.flapsStep;
    if (ac.agl < 2000.0) {
      if (flaps == 0)
        gf_setFlaps(ac.aircraft, 1);
      else if (flaps == 1)
        gf_setFlaps(ac.aircraft, 2);
    } else if (flaps == 0) {
      gf_setFlaps(ac.aircraft, 1);
    }
  }
}

void lowAltitudeStep(LiveAircraft& ac) {
  gf_setCabinLights(ac.aircraft, 0);
  const double v = ac.feedPoints[0].verticalSpeed;
  const bool near = lf_nearParkAirport(ac.lat, ac.lon);
  if (v > -250.0) {
    if ((v > 600.0 || (ac.onApproach && !near)) && !ac.climbOutDone) {
      relaxWindow(ac);
      gf_setLever(ac.aircraft, 4);
      lf_gear(ac, 0);
      gf_setFlaps(ac.aircraft, 0);
      ac.climbOutDone = true;
      ac.onApproach = false;
      ac.flareStage = 0;
    }
    return;
  }
  // A helicopter lands where its reports take it, a pad rather than a runway: descending low
  // near the park airport, as it does on every flight over the city, is no final approach.
  if (ac.onApproach || !near || lf_rotorcraft(ac)) return;
  gf_setLever(ac.aircraft, lf_lever(ac, 1));
  gf_setFlaps(ac.aircraft, 3);
  lf_gear(ac, 1);
  traffic.twinCheckQueue.push_back(ac.aircraft.aircraftInfo.hexid);
  ac.onApproach = true;
  ac.climbOutDone = false;
  gf_forgetStand(ac.aircraft);
  ac.maxLateTicks = ac.takingOff ? 5000 : 3000;
  ac.takeOffCountdown = 1;
  ac.maxEarlyTicks = 3000;
}

void groundStep(LiveAircraft& ac) {
  const std::int32_t t = gf_ticksToNext(ac);
  if (ac.phase == FlightPhase::Parked || ac.phase == FlightPhase::Flying) {
    gf_changePhase(ac, FlightPhase::Taxi);
  } else if (ac.takingOff) {
    lf_takeOffThrottle(ac);
  } else if (ac.landingRoll) {
    landingRollStep(ac);
  } else {
    gf_setLever(ac.aircraft, lf_lever(ac, 0));
  }
  if (!ac.landingRoll && !ac.takingOff) relaxWindow(ac);
  if (ac.flareStage == 0 && ac.phase != FlightPhase::TakeOff) {
    ac.pitch = ac.aircraft.aircraftInfo.groundPitch;
    ac.pitchRate = 0.0;
    ac.bank = 0.0;
    ac.bankRate = 0.0;
  }
  if (ac.curve.inUse()) ac.curveParamStep = 1.0 / t;
  const double speed = ac.feedPoints[1].groundSpeed;
  ac.reportedTas = ac.phase == FlightPhase::PushingBack ? -speed : speed;
  // A helicopter does not roll: whatever its reports say, it lifts off to move.
  if (lf_rotorcraft(ac) && ac.phase != FlightPhase::TakeOff) {
    ac.verticalStep = lf_liftOffStep(ac);
    rotate(ac);
  }
}

bool gf_leftForTheAir(LiveAircraft& ac) {
  if (!lf_rollCannotReach(ac)) return false;
  if (LOG.get()) gf_log(fmt::format("{} leaves: no take-off roll reaches its reports in the air", gf_acLogText(ac)));
  gf_leave(ac);
  return ac.aircraft.state != LiveState::Active || ac.feedPoints.size() < 2;
}

bool gf_onTakeOffRoll(const LiveAircraft& ac, const LazyTrack& track) {
  if (!ac.takingOff || ac.phase == FlightPhase::TakeOff || ac.feedPoints.empty()) return false;
  const SizeLimits& limits = gf_sizeLimits(ac.aircraft.aircraftInfo.category);
  const FeedPoint& target = ac.feedPoints.front();
  if (!(limits.rotationKt > 0.0) || target.extraFlag) return false;
  // Once it runs faster than it taxis it keeps to the line it rolls on: it turns onto a way
  // well off its nose only after it has slowed. A roll passes half its rotation speed early
  // in its run; reports slower than that are a fast taxi, which follows them round its bends.
  // Past that, toward a point in the air, it lifts off at the end of its run and turns in the
  // climb: no braking on the runway to turn toward a climb-out off its nose.
  const double own = ac.movedKt.value_or(0.0);
  const double rollKt = std::max(limits.taxiTopKt, limits.rotationKt * rollShareOfRotation);
  const double aligned = target.airborne && own > rollKt ? rollOffNose
                         : own > limits.taxiTopKt        ? rollKeepsLineRad
                                                         : rollAlignedRad;
  return (target.airborne || ac.legTopKt > rollKt) && std::fabs(lf_wrapPi(track.radians() - ac.heading)) <= aligned;
}

bool gf_reportsFlyNext(const LiveAircraft& ac) {
  const double rotationKt = gf_sizeLimits(ac.aircraft.aircraftInfo.category).rotationKt;
  return std::ranges::any_of(ac.feedPoints,
                             [rotationKt](const FeedPoint& p) { return p.airborne || p.groundSpeed >= rotationKt; });
}

void gf_liftOffAtRotationSpeed(LiveAircraft& ac) {
  const SizeLimits& limits = gf_sizeLimits(ac.aircraft.aircraftInfo.category);
  if (!ac.takingOff || ac.phase == FlightPhase::TakeOff || ac.feedPoints.empty() || !(limits.rotationKt > 0.0)) return;
  if (const std::optional<double> slowKt = gf_touchAndGoSlowKt(ac)) {
    if (ac.movedKt && *ac.movedKt <= *slowKt) lf_openUpFromTheRoll(ac);
    return;
  }
  // The point ahead is in the air, or reported on the ground at a speed the aircraft flies at
  // (its altitude without the local pressure puts it below the field).
  const FeedPoint& target = ac.feedPoints.front();
  if ((!target.airborne && target.groundSpeed < limits.rotationKt) || ac.movedKt.value_or(0.0) < limits.rotationKt)
    return;
  // Toward the altitude reported ahead by the time it is due there, but never the weak climb
  // a late aircraft's long leg would give: the climb levels off at that altitude anyway.
  const double full = ac.aircraft.aircraftInfo.verticalStepFt;
  const double ticks = std::max(static_cast<double>(target.dueTick) - gf_tickCounter(), 25.0);
  ac.verticalStep = std::clamp((target.altitude - ac.altitude) / ticks, full * weakestClimbShare, full);
  rotate(ac);
}

std::optional<double> gf_touchAndGoSlowKt(const LiveAircraft& ac) {
  if (!ac.takingOff || !ac.landingRoll || ac.phase == FlightPhase::TakeOff) return std::nullopt;
  const double rotationKt = gf_sizeLimits(ac.aircraft.aircraftInfo.category).rotationKt;
  if (!(rotationKt > 0.0)) return std::nullopt;
  return rotationKt - touchAndGoBelowRotationKt;
}

void startTakeOff(LiveAircraft& ac) {
  if (ac.towed) gf_logWarning(fmt::format("towed aircraft takes-off? {}", gf_acLogText(ac)));
  ac.takingOff = true;
  gf_setLever(ac.aircraft, 0);
  lf_spoilers(ac, 0);
  gf_setFlaps(ac.aircraft, 1);
  ac.onApproach = false;
  ac.arrivedByLanding = false;
  ac.climbOutDone = false;
  gf_setLights(ac.aircraft, takeOffLights);
  ac.maxLateTicks = 5000;
  ac.maxEarlyTicks = 3000;
  if (!ac.aircraft.aircraftInfo.airline.empty()) learnStandOnDeparture(ac, true);
}

void rotate(LiveAircraft& ac) {
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  ac.takeOffCountdown = std::max(info.rotationTicks, 1);
  ac.bank = 0.0;
  ac.bankRate = 0.0;
  // A helicopter lifts off level, with no rotation.
  ac.pitchRate = lf_rotorcraft(ac) ? 0.0 : (info.rotationPitch - ac.pitch) / ac.takeOffCountdown;
  if (!ac.takingOff) startTakeOff(ac);
  gf_changePhase(ac, FlightPhase::TakeOff);
  ac.headingRate = 0.0;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  ac.curve.startParam = nan;
  ac.curve.endParam = nan;
  ac.curve.controlEast = nan;
  ac.curve.controlNorth = nan;
  // A touch-and-go.
  if (ac.landingRoll) lf_openUpFromTheRoll(ac);
}

void takeOffTick(LiveAircraft& ac) {
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  ac.takeOffCountdown = std::max(ac.takeOffCountdown - 1, -1000);
  const std::int32_t n = ac.takeOffCountdown;
  const bool rotorcraft = lf_rotorcraft(ac);
  if (n >= 1) {
    ac.onGround = false;
    if (!rotorcraft && ac.pitch > info.rotationPitch) ac.pitch += ac.pitchRate;
    return;
  }
  ac.bank = std::clamp(ac.bank + ac.bankRate, -pi, pi);
  if (!rotorcraft && ac.pitch > info.climbPitch) ac.pitch += (info.climbPitch - info.rotationPitch) / info.climbTicks;
  if (n == 0) return;
  // The climb levels off at the altitude reported for the point ahead: climbing on at the
  // full step to the end of a long leg would take it far above its reports. A helicopter
  // levels off at the height it moves at there; an aeroplane not at the report of its
  // lift-off, just off the runway, which it has only just passed or is still short of.
  std::optional<double> target;
  if (!ac.feedPoints.empty() && rotorcraft) {
    target = gf_helicopterHeightFt(ac, ac.feedPoints.front());
  } else if (!ac.feedPoints.empty() && ac.feedPoints.front().airborne) {
    const double reported = ac.feedPoints.front().altitude;
    if (!ac.groundAltitude || reported > *ac.groundAltitude + info.cgHeightFt + liftOffReportFt) target = reported;
  }
  // Whatever the step, it never climbs out below the simulator's ground.
  const double floor = ac.groundAltitude ? *ac.groundAltitude + info.cgHeightFt : -1e9;
  const auto climb = [&ac, target, floor](double step) {
    const double next = ac.altitude + step;
    ac.altitude = target && step > 0.0 ? std::min(next, std::max(ac.altitude, *target)) : next;
    ac.altitude = std::max(ac.altitude, floor);
  };
  if (n >= -99)
    climb(ac.verticalStep / 10.0);
  else if (n >= -199)
    climb(ac.verticalStep / 5.0);
  else if (n >= -299)
    climb(ac.verticalStep / 2.0);
  else {
    if (n == -300) lf_gear(ac, 0);
    climb(ac.verticalStep);
    if (n < -300 && (rotorcraft || ac.pitch <= info.climbPitch)) {
      ac.pitchRate = 0.0;
      // Levelled off low down (a circuit, a helicopter), the take-off is over as well, and
      // the aircraft flies level to the point.
      const bool levelledOff = target && ac.altitude >= *target;
      if (levelledOff) ac.verticalStep = 0.0;
      if (ac.agl >= 800.0 || levelledOff) {
        gf_setLever(ac.aircraft, lf_lever(ac, 3));
        gf_changePhase(ac, FlightPhase::Flying);
        ac.takeOffCountdown = 1;
      }
    }
  }
}

void flareTick(LiveAircraft& ac) {
  const double cg = ac.aircraft.aircraftInfo.cgHeightFt;
  const auto setTargetVs = [&ac](double vs) {
    if (!ac.feedPoints.empty()) ac.feedPoints.front().verticalSpeed = vs;
  };
  switch (ac.flareStage) {
  case 0: {
    // The field is the park airport only when it lands there; elsewhere the simulator's
    // ground under the aircraft is the best the program knows of the field.
    if (lf_nearParkAirport(ac.lat, ac.lon)) {
      if (!ac.fieldElevation) ac.fieldElevation = currentParkAirport.alt;
    } else {
      ac.fieldElevation = ac.groundAltitude;
    }
    ac.touchdownZoneHeight = ac.fieldElevation ? ac.altitude - *ac.fieldElevation : ac.agl;
    if (std::min(ac.agl, ac.touchdownZoneHeight) > cg + 30.0) return;
    ac.verticalStep = -0.1;
    traffic.fastRangeRequests = true;
    ac.pitchRate = (-4.0 * deg - ac.pitch) / std::max(ac.aircraft.aircraftInfo.flareTicks, 1);
    setTargetVs(-601.0);
    ac.flareStage = 1;
    return;
  }
  case 1:
    if (ac.agl > cg + 20.0) return;
    ac.verticalStep = -0.075;
    ac.fieldElevation.reset();
    setTargetVs(-450.0);
    ac.flareStage = 2;
    return;
  case 2:
    if (ac.agl > cg + 10.0) return;
    ac.fieldElevation.reset();
    gf_setLever(ac.aircraft, 0);
    ac.verticalStep = -0.05;
    setTargetVs(-300.0);
    ac.flareStage = 3;
    return;
  case 3:
    if (ac.agl > cg + 3.0) return;
    ac.verticalStep = -0.025;
    ac.fieldElevation.reset();
    setTargetVs(-150.0);
    ac.flareStage = 4;
    return;
  default:
    return;
  }
}

void landingRollStep(LiveAircraft& ac) {
  double d = std::fabs(ac.heading - ac.landingHeading) * radToDeg;
  d = std::fmod(d, 360.0);
  if (d > 180.0) d = 360.0 - d;
  // Still fast on the line it touched down on, it has not turned off the runway, however far
  // a crabbed nose is still to come round.
  const bool onRunwayLine = ac.runwayLine && ac.runwayLine->kept;
  if (d >= 15.0 && !onRunwayLine) {
    gf_setFlaps(ac.aircraft, 0);
    ac.landingRoll = false;
    ac.landingHeading = 0.0;
    gf_setLever(ac.aircraft, lf_lever(ac, 0));
    lf_spoilers(ac, 0);
    lf_aiControlsOff(ac);
    gf_setLights(ac.aircraft, turnOffLights);
    return;
  }
  if (ac.feedPoints[0].groundSpeed <= 90.0) {
    lf_spoilers(ac, 0);
    lf_aiControlsOff(ac);
    gf_setFlaps(ac.aircraft, 1);
  }
}
