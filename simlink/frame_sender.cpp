#include "simlink/frame_sender.h"

#include "core/log.h"
#include "core/plain_text.h"
#include "core/shell/status_line.h"
#include "core/time.h"
#include "simlink/command_queues.h"
#include "simlink/link_state.h"
#include "simlink/own_objects.h"
#include "simlink/result_queue.h"
#include "simlink/sim_calls.h"

#include <atomic>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace {

std::atomic<FrameProbe> frameProbe{nullptr};

// A request of the link's own: who a new aircraft is, or its release from the simulator's AI.
struct LinkRequest {
  bool release = false;
  std::uint32_t objectId = 0;
};

// What one Frame sends, taken out of the queues in one go (SimClient thread only). The
// vectors are exchanged with the queues' and emptied after sending, so no frame allocates.
struct FrameBatch {
  std::vector<AcPositionData> positions;
  std::vector<LinkRequest> requests;
  std::vector<ClientEventData> events;
  std::vector<CreateAcData> creations;
  std::vector<std::int32_t> removals;
};
FrameBatch batch;
// The link's own commands for the next frame (SimClient thread only).
FrameBatch linkCommands;

std::uint32_t lf_object(std::int32_t objectId) { return static_cast<std::uint32_t>(objectId); }

void lf_dropEverything() {
  simCommands.sendBuffer->clear();
  simCommands.eventQueue.clear();
  simCommands.createQueue.clear();
  simCommands.removeQueue.clear();
}

void lf_takeBatch() {
  batch.positions.swap(*simCommands.sendBuffer);
  batch.events.swap(simCommands.eventQueue);
  batch.creations.swap(simCommands.createQueue);
  batch.removals.swap(simCommands.removeQueue);
}

// Returns how many positions went out.
std::size_t lf_sendPositions(SimConnectClient* handle) {
  std::size_t sent = 0;
  for (const AcPositionData& p : batch.positions) {
    // The user aircraft and objects that are not ours (0 while an object is not known yet)
    // are never moved.
    if (!gf_isOwnObject(lf_object(p.objectId))) continue;
    simCalls.SimConnect_SetDataOnSimObject(handle, gf_simId(SimDefinitionId::AcPosition), lf_object(p.objectId), 0, 0,
                                           64, &p);
    ++sent;
  }
  batch.positions.clear();
  return sent;
}

void lf_sendRequests(SimConnectClient* handle) {
  for (const LinkRequest& r : linkCommands.requests) {
    if (r.release) {
      simCalls.SimConnect_AIReleaseControl(handle, r.objectId, gf_simId(SimRequestId::ReleaseControl));
      continue;
    }
    if (simCalls.SimConnect_RequestDataOnSimObject(handle, gf_simId(SimRequestId::ObjectIdentity),
                                                   gf_simId(SimDefinitionId::ObjectIdentity), r.objectId, simPeriodOnce,
                                                   0, 0, 0, 0) < 0) {
      gf_logWarning("SimConnect request identity of a new aircraft fails");
      gf_handleSimConnectError();
      break;
    }
  }
  linkCommands.requests.clear();
}

void lf_sendEvents(SimConnectClient* handle, std::vector<ClientEventData>& events) {
  for (const ClientEventData& e : events) {
    const std::uint32_t object = lf_object(e.objectId);
    if (!gf_isOwnObject(object)) {
      gf_logWarning(fmt::format("SimConnect event {} for object {}, which is not Hivemoor's, not sent",
                                gf_simId(e.eventId), object));
      continue;
    }
    // The flaps move only while the simulator's AI does not fly the aircraft.
    const bool flaps = e.eventId == SimEventId::FLAPS_SET;
    const std::uint32_t release = gf_simId(SimRequestId::ReleaseControl);
    if (flaps) simCalls.SimConnect_AIReleaseControl(handle, object, release);
    if (simCalls.SimConnect_TransmitClientEvent(handle, object, gf_simId(e.eventId), static_cast<std::uint32_t>(e.data),
                                                simGroupId, 0) < 0) {
      gf_showMessage(fmt::format("SimConnect TransmitClientEvent: {} fails", gf_simId(e.eventId)), true);
      continue;
    }
    if (flaps) simCalls.SimConnect_AIReleaseControl(handle, object, release);
  }
  events.clear();
}

// The tail number a creation goes out with and is recognised by: its callsign as the
// simulator keeps it whole, so that the ATC ID the new aircraft reports is this same text.
// Only printable ASCII reads the same in every code page, so any other byte (a NUL that would
// end it early, a control byte, a byte of another encoding) is '?'; beyond the field's 11 bytes
// it is cut.
std::string lf_tailNumber(std::string_view callsign) {
  std::string tail(callsign.substr(0, simconnectTailNumberField - 1));
  gf_makePlain(tail);
  return tail;
}

// Sends one creation and remembers it as pending under the tail number it was sent with. A
// creation the simulator could not be asked for as it stands is refused (its result goes into
// refused), never the run: a title cannot be changed to fit, as it names the livery; an empty
// callsign would leave an aircraft nothing could ever tell as ours.
void lf_createAcInSim(SimConnectClient* handle, const CreateAcData& c, std::vector<SimResultData>& refused) {
  // The title is a view into the livery tables, not terminated: the call gets its own copy.
  const std::string title(c.title);
  const std::string tail = lf_tailNumber(c.callsign);
  const auto refuse = [&](CreateFailure why, const char* what) {
    gf_logWarning(
        fmt::format("! Creation refused, hexid:{}, liv: '{}', callsign: {}: {}", c.hexId, title, c.callsign, what));
    refused.push_back(gf_createFailedResult(c.hexId, why));
  };
  if (!gf_isWireText(title, simconnectTitleField))
    return refuse(CreateFailure::titleNotSendable, "a title takes at most 255 bytes and no control byte");
  if (tail.empty()) return refuse(CreateFailure::noCallsign, "no callsign to know its aircraft by");
  std::uint32_t packetId = 0;
  const SimConnectResult result = simCalls.SimConnect_AICreateNonATCAircraft(
      handle, title.c_str(), tail.c_str(), c.position, gf_simId(SimRequestId::CreateAircraft), &packetId);
  if (result < 0) {
    gf_logWarning(fmt::format("! Simcon call to create ac in sim failed, hexid:{}, liv: '{}', callsign: {})", c.hexId,
                              title, tail));
    gf_handleSimConnectError();
    return;
  }
  gf_addPendingCreate({packetId, c.hexId, tail, LinkClock::now(), title});
}

void lf_sendRemovals(SimConnectClient* handle, std::vector<std::int32_t>& removals) {
  for (const std::int32_t id : removals) {
    const std::uint32_t object = lf_object(id);
    if (!gf_isOwnObject(object)) {
      gf_logWarning(fmt::format("SimConnect call to remove ac with objectid {}", id));
      continue;
    }
    if (simCalls.SimConnect_AIRemoveObject(handle, object, gf_simId(SimRequestId::RemoveObject)) < 0) {
      gf_logWarning(fmt::format("{} !SimConnect call to remove AI ac from sim failed, id {}?", gf_utcTimeOfDay(), id));
      gf_handleSimConnectError();
      continue;
    }
    // Gone for the link at once: no later position or event goes to an object being removed.
    gf_forgetOwnObject(object);
  }
  removals.clear();
}

// The frame's packets leave as one burst, however the sending ends.
class PacketBatch {
public:
  explicit PacketBatch(SimConnectClient* handle) : handle_(handle) { simCalls.beginPacketBatch(handle_); }
  ~PacketBatch() { simCalls.endPacketBatch(handle_); }
  PacketBatch(const PacketBatch&) = delete;
  PacketBatch& operator=(const PacketBatch&) = delete;

private:
  SimConnectClient* handle_;
};

} // namespace

void gf_setFrameProbe(FrameProbe probe) { frameProbe.store(probe); }

void gf_queueLinkEvent(const ClientEventData& event) { linkCommands.events.push_back(event); }

void gf_queueLinkRemoval(std::int32_t objectId) { linkCommands.removals.push_back(objectId); }

void gf_queueIdentityRequest(std::uint32_t objectId) { linkCommands.requests.push_back({false, objectId}); }

void gf_queueAiRelease(std::uint32_t objectId) { linkCommands.requests.push_back({true, objectId}); }

void gf_sendLinkRequests() {
  if (linkCommands.requests.empty()) return;
  if (simLinkState.simConnectError.load()) {
    linkCommands.requests.clear();
    return;
  }
  SimConnectClient* handle = simLinkState.simConnectHandle.load();
  const PacketBatch burst(handle);
  lf_sendRequests(handle);
}

void gf_resetLinkCommands() {
  linkCommands.requests.clear();
  linkCommands.events.clear();
  linkCommands.removals.clear();
}

void gf_sendQueuedCommands() {
  const auto start = std::chrono::steady_clock::now();
  bool taken = false;
  {
    std::unique_lock lock(simCommands.commandMutex, std::try_to_lock);
    if (lock.owns_lock()) {
      taken = !simLinkState.simConnectError.load();
      if (taken) {
        lf_takeBatch();
      } else {
        lf_dropEverything();
        gf_resetLinkCommands();
      }
    }
  }
  // Sent without the command mutex, so live traffic never waits for the simulator's pipe.
  const auto held = std::chrono::steady_clock::now() - start;
  std::size_t positions = 0;
  if (taken) {
    SimConnectClient* handle = simLinkState.simConnectHandle.load();
    std::vector<SimResultData> refused;
    {
      const PacketBatch burst(handle);
      positions = lf_sendPositions(handle);
      // The positions first: the requests that the messages ahead of the Frame asked for are
      // not what the Frame waits for.
      lf_sendRequests(handle);
      lf_sendEvents(handle, linkCommands.events);
      lf_sendEvents(handle, batch.events);
      for (const CreateAcData& c : batch.creations) lf_createAcInSim(handle, c, refused);
      batch.creations.clear();
      lf_sendRemovals(handle, batch.removals);
      lf_sendRemovals(handle, linkCommands.removals);
    }
    for (const SimResultData& failed : refused) gf_pushSimResult(failed);
  }
  if (const FrameProbe probe = frameProbe.load()) probe(held, std::chrono::steady_clock::now() - start, positions);
}
