#pragma once
// The simulator's ground as its data showed it under live aircraft, by place: where an
// aircraft is to be created in the air, the ground known there. Worker thread only.
#include <optional>

void gf_noteGroundSeen(double lat, double lon, double groundFt);
// The lowest ground seen within a few hundred metres of the place; none when nothing was
// seen there.
std::optional<double> gf_groundSeenAt(double lat, double lon);
void gf_forgetGroundSeen();
