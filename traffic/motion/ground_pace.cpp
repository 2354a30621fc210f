#include "traffic/motion/ground_pace.h"

#include "core/geodesy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Well inside what the engines and brakes of each size give: a take-off run of an airliner
// gains 3 to 5 kt a second, a light single reaches its 55 kt in about 15 s; airliners brake
// on the runway at 0.2 to 0.3 g (4 to 6 kt a second), light aircraft on small wheels and
// short runways a little softer. Airliners taxi at up to 30 kt on long straight taxiways and
// rotate at 130 to 170 kt; top speeds are cruise speeds with a strong tailwind, a helicopter's
// far below an aeroplane's: the fastest (an S-76, an AW139) cruise at 155 to 165 kt, a light
// one (an R66) at 120, at most 140. A full turn on the ground takes an airliner about a
// minute at a taxi's pace, a light single a third of that. The rows follow `SizeCategory`.
constexpr std::array<SizeLimits, sizeCategoryCount> limitsTable{{
    // taxi, rotation, top, speed-up, braking, full turn
    {20.0, 60.0, 250.0, 4.0, 5.0, 24.0},  // Light
    {25.0, 120.0, 520.0, 5.0, 6.0, 36.0}, // Buzjets
    {30.0, 145.0, 600.0, 5.0, 6.0, 51.4}, // Large
    {30.0, 160.0, 640.0, 4.0, 5.0, 72.0}, // Heavy
    {30.0, 150.0, 700.0, 5.0, 7.0, 36.0}, // HighPerf
    {15.0, 0.0, 180.0, 5.0, 6.0, 18.0},   // Rotorcraft
}};

constexpr double ticksPerSecond = 100.0;

// The ground turn rates the motion reads on every tick, worked out once.
constexpr std::array<double, sizeCategoryCount> groundTurnRates = [] {
  std::array<double, sizeCategoryCount> rates{};
  for (std::size_t i = 0; i < rates.size(); ++i) rates[i] = twoPi / (limitsTable[i].fullTurnSec * ticksPerSecond);
  return rates;
}();
// Lower than this over the ground on its way to a point reported on the ground, an aircraft
// is about to touch down: it slows as it does on the runway. Higher up, slowing that hard
// would leave it in the air far below the speed it flies at.
constexpr double touchdownFt = 20.0;

// The point the aircraft rolls to is a stop.
bool lf_stopAhead(const LiveAircraft& ac) {
  const auto& points = ac.feedPoints;
  if (points.size() >= 2) return points[1].extraFlag;
  return !points.empty() && ac.onGround && !ac.takingOff && !ac.landingRoll;
}

// The knots the aircraft is to have at the point it rolls to, `stop` if that point is a stop.
std::optional<double> lf_speedAtTargetKt(const LiveAircraft& ac, bool stop) {
  if (ac.feedPoints.empty()) return std::nullopt;
  if (stop) return 0.0;
  // A point of a path laid by the motion itself has no speed of its own.
  const double reported = ac.feedPoints.front().groundSpeed;
  if (reported > 0.0) return reported;
  return std::nullopt;
}

} // namespace

bool gf_groundPhase(FlightPhase phase) {
  return phase == FlightPhase::Taxi || phase == FlightPhase::PushingBack || phase == FlightPhase::PushedBack ||
         phase == FlightPhase::Parking;
}

const SizeLimits& gf_sizeLimits(SizeCategory category) {
  return limitsTable.at(static_cast<std::size_t>(static_cast<std::int32_t>(category)));
}

double gf_groundTurnRate(SizeCategory category) {
  return groundTurnRates.at(static_cast<std::size_t>(static_cast<std::int32_t>(category)));
}

bool gf_paceHeld(const LiveAircraft& ac) {
  if (ac.aircraft.aircraftInfo.category == SizeCategory::Rotorcraft) return false;
  const bool touchingDown = !ac.feedPoints.empty() && !ac.feedPoints.front().airborne && ac.agl < touchdownFt;
  return ac.onGround || gf_groundPhase(ac.phase) || ac.phase == FlightPhase::TakeOff || ac.takingOff || touchingDown;
}

double gf_pacedKt(const LiveAircraft& ac, double wantedKt) {
  if (!ac.movedKt) return wantedKt;
  const SizeLimits& row = gf_sizeLimits(ac.aircraft.aircraftInfo.category);
  const double slowest = std::max(*ac.movedKt - row.brakingKtPerSec / ticksPerSecond, 0.0);
  const double fastest = *ac.movedKt + row.speedUpKtPerSec / ticksPerSecond;
  return std::clamp(wantedKt, slowest, fastest);
}

double gf_rollingOutKt(const LiveAircraft& ac) {
  if (!ac.movedKt) return 0.0;
  return gf_pacedKt(ac, 0.0);
}

double gf_arrivalKt(const LiveAircraft& ac, double remainingNm, std::int32_t ticksLeft) {
  const bool stop = lf_stopAhead(ac);
  const std::optional<double> speedThere = lf_speedAtTargetKt(ac, stop);
  if (!speedThere) return std::numeric_limits<double>::infinity();
  const double targetKt = *speedThere;
  const double braking = gf_sizeLimits(ac.aircraft.aircraftInfo.category).brakingKtPerSec;
  // Slowing from v to w kt at b kt a second takes (v * v - w * w) / (2 b) knot-seconds.
  // At walking pace an aircraft stops where it is: the last metres are not braked ever more
  // gently.
  const double byPlace =
      std::max(std::sqrt(targetKt * targetKt + 2.0 * braking * std::max(remainingNm, 0.0) * 3600.0), walkingPaceKt);
  // A point passed on the way is due at its speed: an aircraft late there is not still
  // faster than its reports once the next point is taken. A stop is made where it lies.
  if (stop) return byPlace;
  return std::min(byPlace, targetKt + braking * std::max(ticksLeft, 0) / ticksPerSecond);
}
