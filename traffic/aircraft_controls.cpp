/*
 * Sends one aircraft's control settings to the simulator and records each value sent in its
 * AircraftData, so a request equal to the last one returns without queueing anything. Flaps and
 * lever steps map to the simulator's scale through the tables below; other values go as given.
 * gf_forgetSentSettings resets the records so the next requests are sent again.
 */
#include "traffic/aircraft_controls.h"

#include "core/log.h"
#include "core/random.h"
#include "core/settings/parameters.h"
#include "simlink/command_queues.h"
#include "simlink/direct_calls.h"

#include <array>

namespace {

// The simulator's 0..16383 scale.
constexpr std::array<std::int32_t, 4> flapsValues{0, 3072, 10240, 16383};
// Indexed by step: flaps step 2 sends 10240, lever step 3 sends 11468.
constexpr std::array<std::int32_t, 5> leverValues{0, 4914, 8191, 11468, 16383};

void lf_queue(const AircraftData& ac, SimEventId event, std::int32_t data) {
  gf_queueClientEvent({ac.objectId, event, data});
}

} // namespace

void gf_setFlaps(AircraftData& ac, std::int32_t step) {
  if (step == ac.flapsStep || ac.aircraftInfo.category == SizeCategory::Rotorcraft) return;
  if (step < 0 || step > 4) {
    gf_logWarning("gf_setFlaps: invalid flaps index");
    return;
  }
  // Step 4 passes the range check but has no table entry, so it is recorded without an event.
  if (step < 4) lf_queue(ac, SimEventId::FLAPS_SET, flapsValues[static_cast<std::size_t>(step)]);
  ac.flapsStep = step;
}

void gf_setLever(AircraftData& ac, std::int32_t step) {
  if (step == ac.leverStep) return;
  if (step >= 0 && step <= 4) lf_queue(ac, SimEventId::THROTTLE_SET, leverValues[static_cast<std::size_t>(step)]);
  ac.leverStep = step;
}

void gf_setGear(AircraftData& ac, std::int32_t value) {
  if (value == ac.gearSent || ac.aircraftInfo.category == SizeCategory::Rotorcraft) return;
  lf_queue(ac, SimEventId::GEAR_SET, value);
  ac.gearSent = value;
}

void gf_setSpoilers(AircraftData& ac, std::int32_t value) {
  if (value == ac.spoilersSent || ac.aircraftInfo.category == SizeCategory::Rotorcraft) return;
  lf_queue(ac, SimEventId::SPOILERS_SET, value);
  ac.spoilersSent = value;
}

void gf_setCabinLights(AircraftData& ac, std::int32_t value) {
  if (value == ac.cabinLightsSent) return;
  gf_queueCabinLights(ac.objectId, value);
  ac.cabinLightsSent = value;
}

void gf_setLights(AircraftData& ac, const LightsData& lights) {
  gf_queueLights(ac.objectId, lights);
  // Nothing is compared here, so the lights are queued every time; recording the cabin value makes
  // a later gf_setCabinLights with that same value do nothing.
  ac.cabinLightsSent = lights.cabin;
}

void gf_setControls(AircraftData& ac, double spoilers, double throttle1, double throttle2) {
  const std::array<double, 3> values{spoilers, throttle1, throttle2};
  if (ac.controlsSent == values) return;
  gf_setAircraftControls(ac.objectId, spoilers, throttle1, throttle2);
  ac.controlsSent = values;
}

void gf_forgetSentSettings(AircraftData& ac) {
  ac.leverStep = 5;
  ac.flapsStep = 4;
  ac.gearSent = -1;
  ac.spoilersSent = -1;
  ac.cabinLightsSent = -1;
  ac.controlsSent.reset();
}

void gf_setParkedState(AircraftData& ac) {
  if (ac.leverStep != 0) {
    lf_queue(ac, SimEventId::THROTTLE_SET, 0);
    ac.leverStep = 0;
  }
  gf_setFlaps(ac, 0);
  lf_queue(ac, SimEventId::ENGINE_AUTO_SHUTDOWN, 0);
  std::int32_t cabin = 0;
  // Away from a cargo stand the cabin is always lit when RANDOM is off; otherwise it is lit when
  // the draw modulo 10 is 0..8, nine values in ten.
  if (!ac.cargoStand) cabin = (!RANDOM.get() || gf_randomEngine()() % 10 <= 8) ? 1 : 0;
  gf_setLights(ac, {NAV_LIGHTS_WHILE_PARKED.get() ? 1 : 0, 0, 0, 0, 0, 1, cabin});
}
