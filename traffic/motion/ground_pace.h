#pragma once
// The pace of an aircraft on its wheels: it gathers and loses speed no faster than an aircraft
// of its size can, slows down in time for a stop, and above walking pace rolls only where its
// nose points. Worker thread only.
#include "records/aircraft.h"

#include <cstdint>

// At or below this an aircraft may move with its nose off its way: it creeps round nearly on
// the spot, rolls onto its stand, or is pushed back.
inline constexpr double walkingPaceKt = 2.5;
// The tightest a taxiing aircraft turns at walking pace, against its size's ground turn rate.
inline constexpr double tightTurnFactor = 2.5;

// A phase of an aircraft on its wheels: taxiing, pushed back or parking.
bool gf_groundPhase(FlightPhase phase);

// What an aircraft of a size can do, whatever its reports say: every path that moves an
// aircraft is bounded by it, and a report beyond it is data to doubt, not a pace to follow.
struct SizeLimits {
  double taxiTopKt;       // the fastest it taxis; only a take-off or a landing roll is faster
  double rotationKt;      // it lifts off the runway at this speed (0: it needs no take-off roll)
  double topKt;           // the fastest it flies over the ground, a tailwind included
  double speedUpKtPerSec; // gained at full power on the ground
  double brakingKtPerSec; // lost braking hard on the ground
  double fullTurnSec;     // a full circle on the ground, turning as tightly as it taxis
};
// Throws std::out_of_range for a category outside 0..5.
const SizeLimits& gf_sizeLimits(SizeCategory category);
// Radians per tick the size turns on the ground: a full circle in its `fullTurnSec`. Tighter
// turns, at walking pace, go up to `tightTurnFactor` times as fast.
double gf_groundTurnRate(SizeCategory category);

// The speed shown is held to the size's pace on the wheels, through the take-off until it is
// done (a take-off roll whose reports run ahead would otherwise burst into the climb-out), and
// from just before a touchdown; a helicopter, which air-taxis, is not held to it.
bool gf_paceHeld(const LiveAircraft& aircraft);
// The knots to move at this tick toward `wantedKt`, from the speed of the last tick's move.
double gf_pacedKt(const LiveAircraft& aircraft, double wantedKt);
// The knots of a tick rolling to a stop from the speed of the last tick's move.
double gf_rollingOutKt(const LiveAircraft& aircraft);
// The fastest the aircraft may go `remainingNm` and `ticksLeft` short of the point it rolls
// to, to be slowed at its size's braking rate to the speed it is to have there by the time it
// gets there or the point falls due: none before a stop (the point after it is still, or the
// stream ends there on the ground, where only a take-off or a landing roll is carried on),
// else the speed reported there. No limit when the point has no speed of its own.
double gf_arrivalKt(const LiveAircraft& aircraft, double remainingNm, std::int32_t ticksLeft);
