#pragma once
// Flaps, throttle levers, engines and lights of one simulator aircraft, set through client
// events that the simulator link sends at the next frame. An aircraft remembers the last
// flaps and lever step it sent, so a repeated request costs nothing. Worker thread only.
#include "records/aircraft.h"
#include "simlink/command_queues.h"

#include <cstdint>

// Steps 0..3 (4 is only the starting value); a rotorcraft never gets flaps events.
void gf_setFlaps(AircraftData& aircraft, std::int32_t step);
// Steps 0..4; 5 means none and sends nothing.
void gf_setLever(AircraftData& aircraft, std::int32_t step);
// GEAR_SET and SPOILERS_SET values (0 or 16383 for spoilers, 0 or 1 for the gear); a
// rotorcraft has neither to show.
void gf_setGear(AircraftData& aircraft, std::int32_t value);
void gf_setSpoilers(AircraftData& aircraft, std::int32_t value);
void gf_setCabinLights(AircraftData& aircraft, std::int32_t value);
void gf_setLights(AircraftData& aircraft, const LightsData& lights);
// The AI control values (spoilers handle, throttle levers 1 and 2, percent), set directly.
void gf_setControls(AircraftData& aircraft, double spoilers, double throttle1, double throttle2);
// A new simulator object starts with nothing sent.
void gf_forgetSentSettings(AircraftData& aircraft);
// Levers and flaps up, engines off and the lights of a parked aircraft.
void gf_setParkedState(AircraftData& aircraft);
