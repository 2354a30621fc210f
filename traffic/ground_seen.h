#pragma once
// The simulator's ground as its data showed it under live aircraft, by place: where an
// aircraft is to be created in the air, the ground known there. Worker thread only.
#include "records/aircraft.h"

#include <optional>

void gf_noteGroundSeen(double lat, double lon, double groundFt);
// The same for an aircraft's ground data, once a second for hundreds of aircraft: where its
// mark shows the cell already holds ground as low, the cells are not looked up again.
void gf_noteGroundSeen(double lat, double lon, double groundFt, LiveAircraft::GroundSeenMark& mark);
// The lowest ground seen within a few hundred metres of the place; none when nothing was
// seen there.
std::optional<double> gf_groundSeenAt(double lat, double lon);
void gf_forgetGroundSeen();
