/*
 * Wraps single SimConnect calls made outside the Frame's queues, each reading the shared client
 * handle from simLinkState. All but gf_setAircraftControls hold simCommands.commandMutex around
 * the call, the same mutex gf_sendQueuedCommands try-locks when it takes its batch. The void calls
 * route a negative result through lf_failed. The flight plan and controls calls hand their result
 * back instead.
 */
#include "simlink/direct_calls.h"

#include "core/log.h"
#include "simlink/command_queues.h"
#include "simlink/link_state.h"
#include "simlink/sim_calls.h"
#include "simlink/sim_ids.h"

#include <array>

namespace {

SimConnectClient* lf_handle() { return simLinkState.simConnectHandle.load(); }

// Keeps the bit pattern, so an id of -1 reaches the simulator as 4294967295.
std::uint32_t lf_object(std::int32_t objectId) { return static_cast<std::uint32_t>(objectId); }

// Logs first, then lets the link's error handling end or reset the flow.
void lf_failed(const char* warning) {
  gf_logWarning(warning);
  gf_handleSimConnectError();
}

} // namespace

void gf_allLightsToggle(std::int32_t objectId) {
  std::lock_guard lock(simCommands.commandMutex);
  if (simCalls.SimConnect_TransmitClientEvent(lf_handle(), lf_object(objectId), gf_simId(SimEventId::ALL_LIGHTS_TOGGLE),
                                              0, simGroupId, 0) < 0)
    lf_failed("SimConnect gf_allLightsToggle fails");
}

void gf_requestAircraftInRange(std::int32_t radiusMetres) {
  std::lock_guard lock(simCommands.commandMutex);
  // Only this request is skipped while the error flag is set; the others still go out.
  if (simLinkState.simConnectError.load()) return;
  // A negative radius is clamped, so -5 asks for 0 metres.
  if (simCalls.SimConnect_RequestDataOnSimObjectType(
          lf_handle(), gf_simId(SimRequestId::AircraftInRange), gf_simId(SimDefinitionId::InRange),
          static_cast<std::uint32_t>(radiusMetres < 0 ? 0 : radiusMetres), simObjectTypeAircraft) < 0)
    lf_failed("SimConnect request ac within range fails");
}

void gf_requestStaticCg(std::int32_t objectId) {
  std::lock_guard lock(simCommands.commandMutex);
  if (simCalls.SimConnect_RequestDataOnSimObject(lf_handle(), gf_simId(SimRequestId::StaticCg),
                                                 gf_simId(SimDefinitionId::StaticCg), lf_object(objectId),
                                                 simPeriodOnce, 0, 0, 0, 0) < 0)
    lf_failed("SimConnect request StaticCG fails");
}

void gf_requestUserOnGroundEverySecond() {
  std::lock_guard lock(simCommands.commandMutex);
  if (simCalls.SimConnect_RequestDataOnSimObject(lf_handle(), gf_simId(SimRequestId::UserOnGround),
                                                 gf_simId(SimDefinitionId::UserOnGround), simUserObject,
                                                 simPeriodSecond, 0, 0, 0, 0) < 0)
    lf_failed("SimConnect request ac gnd/air fails");
}

bool gf_setAircraftFlightPlan(std::int32_t objectId, const std::string& path) {
  // A path the simulator would not get whole names another file, or none.
  if (!gf_isWireText(path, simconnectPathField)) return false;

  // Locked only after the path check, so a rejected path never waits for the mutex.
  std::lock_guard lock(simCommands.commandMutex);
  // Success means exactly 0, unlike the other calls, which fail only below 0.
  return simCalls.SimConnect_AISetAircraftFlightPlan(lf_handle(), lf_object(objectId), path.c_str(),
                                                     gf_simId(SimRequestId::FlightPlan)) == 0;
}

std::int32_t gf_setAircraftControls(std::int32_t objectId, double spoilers, double throttle1, double throttle2) {
  // Sent as 24 bytes in the order spoilers, throttle1, throttle2.
  const std::array<double, 3> values{spoilers, throttle1, throttle2};
  return simCalls.SimConnect_SetDataOnSimObject(lf_handle(), gf_simId(SimDefinitionId::AcControls), lf_object(objectId),
                                                0, 0, sizeof values, values.data());
}
