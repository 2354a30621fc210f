#pragma once
// A report of a known live aircraft joins its stream of positions. Worker thread only.
#include "records/aircraft.h"

#include <cstddef>

// A stream longer than this takes its aircraft out of the simulator at the next report.
inline constexpr std::size_t maxFeedPoints = 200;

void decodeExisting(LiveAircraft& aircraft, const FeedPoint& point);
// The aircraft goes, to come back where its next reports place it: standing, at once; rolling,
// once it has rolled out to a stop where it is, its stream then a stop ahead of it. Its
// reports are not taken meanwhile.
void gf_leave(LiveAircraft& aircraft);
// The last report in the air sent again: the feed repeats what it last heard, at times long
// after, when the aircraft has flown on or landed. An aeroplane in flight is never twice at
// one place; only a helicopter hovers. Such a report is no news of the aircraft at all.
// So is a report in the air at the place of one of its latest reports there, sent again after
// newer ones: an arrival would otherwise turn back to it and land twice.
bool gf_staleRepeat(const LiveAircraft& aircraft, const FeedPoint& report);
// A report in the air joins the latest places the aircraft was reported at in the air.
void gf_noteAirbornePlace(LiveAircraft& aircraft, const FeedPoint& report);
// A helicopter reported on the ground faster than it air-taxis is flying: an altitude without
// the local pressure, below the field, put it there. The report is made one in the air.
void gf_helicopterInTheAir(SizeCategory category, FeedPoint& report);
// True when the report is to be appended to the stream.
bool checkExtendingSituations(LiveAircraft& aircraft, FeedPoint& report);
bool checkNewPosDuringLanding(LiveAircraft& aircraft, FeedPoint& report);
// The still-point judgement; may change the report.
bool acceptPoint(LiveAircraft& aircraft, FeedPoint& report);
