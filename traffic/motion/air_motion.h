#pragma once
// Motion in the air: climbs, descents and turns toward the next point, the take-off and the
// landing with its flare. Worker thread only.
#include "records/aircraft.h"

#include <cstdint>
#include <optional>

// Taking a point in the air, and a moving point on the ground.
void airStep(LiveAircraft& aircraft);
void groundStep(LiveAircraft& aircraft);

// Per-tick steps of the take-off roll and rotation, and of the flare.
void takeOffTick(LiveAircraft& aircraft);
void flareTick(LiveAircraft& aircraft);
// Whether the flare steps run this tick: on an approach to the park airport, or low in a
// descent anywhere else.
bool gf_flares(const LiveAircraft& aircraft);

// Feet the aircraft's wheels are above the ground it last saw; the simulator's last answer
// when it has seen none.
double gf_heightFt(const LiveAircraft& aircraft);
// The step an aeroplane sinks by this tick, eased near the ground to what a pilot sinks at
// there, whatever the leg it flies was steered to from higher up.
double gf_easedSinkStep(const LiveAircraft& aircraft, double step);

// The height a helicopter moving at `speedKt` keeps at least above the ground: a few feet
// air-taxiing, higher the faster it flies, up to the height it flies low at.
double gf_helicopterLowFt(double speedKt);
// Where a helicopter is to be at a point: at the altitude reported there, but never lower over
// the simulator's ground than it moves at the speed reported there; only slowing to a stop
// does it set down.
double gf_helicopterHeightFt(const LiveAircraft& aircraft, const FeedPoint& point);
// A helicopter in the air whose next point is a hover or a stop climbs or sets down toward
// its height there, keeping its heading and levelling its wings.
void gf_hoverStep(LiveAircraft& aircraft);

// Reports on the ground at least this fast are of a take-off run, not of a taxi.
inline constexpr double takeOffRunKt = 43.0;
// Reports show a taxiing aircraft taking off.
void startTakeOff(LiveAircraft& aircraft);
// An aeroplane taking off rolls along `track` (radians) on its take-off roll: the point it
// rolls to lies in the air or its leg is as fast as a take-off roll's, and the way lies along
// its nose. The track is worked out only for an aeroplane taking off: every aircraft on its
// wheels is asked on every tick.
bool gf_onTakeOffRoll(const LiveAircraft& aircraft, const LazyTrack& track);
// The reports ahead say the aeroplane flies next: a point in the air, or one on the ground at
// a speed its size flies at. Only then does a take-off roll gather speed beyond its reports:
// one they keep on the ground below that speed is a taxi at their pace, however fast.
bool gf_reportsFlyNext(const LiveAircraft& aircraft);
// An aeroplane on the ground, standing or taxiing, whose next point is in the air behind it,
// where no take-off roll it lines up for reaches, leaves, to come back in the air where its
// reports are: it would otherwise rise off a taxiway and turn round. Rolling, it first rolls
// out to a stop where it is, its stream made that stop; true when it is gone at once.
bool gf_leftForTheAir(LiveAircraft& aircraft);
// On its take-off roll an aeroplane rotates once its own speed reaches its size's rotation
// speed with the point ahead in the air, or reported at least that fast; whatever its reports
// say, never slower. A touch-and-go first slows on its runway to its `gf_touchAndGoSlowKt`,
// then opens up to full power: it rotates from a roll, not at the speed it touched down at.
void gf_liftOffAtRotationSpeed(LiveAircraft& aircraft);
// On a touch-and-go's roll before full power is opened up, the knots it slows to first;
// none otherwise.
std::optional<double> gf_touchAndGoSlowKt(const LiveAircraft& aircraft);

// The steps of taking a point that the two above are made of.
void rotate(LiveAircraft& aircraft);
void landingRollStep(LiveAircraft& aircraft);
void highAltitudeStep(LiveAircraft& aircraft);
void lowAltitudeStep(LiveAircraft& aircraft);
void groundReportedInFlight(LiveAircraft& aircraft);
// Skips ahead to the k-th point (the first counting 1) when it is airborne.
bool skipToAirborne(LiveAircraft& aircraft, std::int32_t k);
void climbFromGround(LiveAircraft& aircraft);
// Feet per minute of a descent toward a landing, corrected for the QNH.
double approachVerticalSpeed(const LiveAircraft& aircraft);
// Rolls toward the bank of a coordinated turn at `turnRate` (radians per tick) and `speedKt`
// over `ticks`, within the size's largest bank and roll rate; a right turn banks negative.
void steerBank(LiveAircraft& aircraft, double turnRate, double speedKt, std::int32_t ticks);
// Reports resume behind an aircraft in the air: appends the points of a turn from its
// heading onto a line to the report, ahead of the report itself.
void gf_appendTurnBack(LiveAircraft& aircraft, const FeedPoint& report);

// Per size category; angles in radians.
struct AirCategoryRow {
  double takeOffSpeedKt;
  double largestBank;
  double bankRate;       // radians per tick
  double pitchRateLimit; // radians per tick
  double heightFt;       // above the ground: higher counts as high
};
// Throws std::out_of_range for a category outside 0..5.
const AirCategoryRow& gf_airCategoryRow(SizeCategory category);

// Nautical miles from the park airport within which an approach begins and a landing
// descends to its elevation.
inline constexpr double approachRadiusNm = 10.0;
