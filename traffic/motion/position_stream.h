#pragma once
// Moving the live aircraft along their streams of reported positions, one tick at a time.
// Worker thread only.
#include "records/aircraft.h"

#include <cstdint>
#include <optional>

// The tick of one live aircraft: an active one moves toward its next point and its position
// joins this tick's batch; a buffered one takes its spawn step. True when the record is to
// be erased (eraseNow or creationCancelled).
bool updateLiveAc(LiveAircraft& aircraft);

// Takes the next point once the target point is due; removes the aircraft when its stream
// cannot be extended.
void nextPosMain(LiveAircraft& aircraft);
void takeNextPoint(LiveAircraft& aircraft);

// Sets the due tick of the next point from a travel time, within the re-timing window but
// never so early that the aircraft would rush to the point.
void retimeNextPoint(LiveAircraft& aircraft, std::int32_t ticks);
// The due tick from which a point whose leg takes `ticks` at its speed may be reached: an
// aircraft behind its reports makes up time, but no faster than a little over that speed.
std::int64_t gf_earliestArrival(std::int32_t ticks);
// However its next point was timed, the aircraft flies the leg from where it is and makes up
// time at most at 1.4 times the speed its reports give the leg; the point falls due no
// sooner than that allows. A leg along a curve keeps its own pace.
void gf_holdToCatchUp(LiveAircraft& aircraft);
void retimeAirLeg(LiveAircraft& aircraft);
// Widens the re-timing window back toward 1000 ticks either way.
void relaxWindow(LiveAircraft& aircraft);

// Knots over the leg from the current to the next point.
double legSpeed(const LiveAircraft& aircraft);
// Radians from the current heading to the leg after the next point, in [-pi, pi].
double headingChangeAfterNext(const LiveAircraft& aircraft);

// Ticks to the next point's due tick, at least 25.
std::int32_t gf_ticksToNext(const LiveAircraft& aircraft);
// Ticks a leg of `distanceNm` takes at `speedKt`, rounded; throws std::range_error when
// that does not fit an int32.
std::int32_t gf_legTicks(double distanceNm, double speedKt);

void moveOneTick(LiveAircraft& aircraft);
// Turns the aircraft by its current turn rate toward `target` (radians).
void turnToward(LiveAircraft& aircraft, double target);

// The point and direction of a curve at `param`; none when the curve is not in use or the
// parameter lies outside it.
std::optional<CurvePoint> gf_curvePoint(const CurveSegment& curve, double param);
