#include "traffic/sim_results.h"

#include "core/ansi_text.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/settings/parameters.h"
#include "core/shell/week_clock.h"
#include "simlink/command_queues.h"
#include "simlink/direct_calls.h"
#include "traffic/aircraft_controls.h"
#include "traffic/flight_plans.h"
#include "traffic/ground_seen.h"
#include "traffic/live_limit.h"
#include "traffic/motion/stand_arrival.h"
#include "traffic/parking/static_placement.h"
#include "traffic/parking/static_plan.h"
#include "traffic/removal.h"
#include "traffic/spawning.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <vector>

namespace {

constexpr std::int32_t activationTicks = 200;
constexpr double minGroundPitch = -0.017453292519943295; // -1 degree
constexpr double maxGroundPitch = 0.04363323129985824;   // 2.5 degrees
constexpr double defaultGroundPitch = 0.012217304763960306;

// The range replies name hundreds of aircraft at once, and as many objects that are not
// live aircraft: they find theirs through an index from object id to place in the live list,
// built on first use and kept up to date as aircraft get objects or leave the list. A hash
// table of open addressing, built again for every batch with no allocation once it has grown:
// one that finds an id, or finds it missing, in a probe or two. Where two aircraft hold one
// object id the first in the list is found.
class ObjectIndex {
public:
  LiveAircraft* find(std::int32_t objectId) {
    if (!built_) build();
    const Slot& slot = slots_[lf_slotOf(objectId)];
    return slot.objectId == objectId && objectId != 0 ? &traffic.liveList[slot.place] : nullptr;
  }
  void gotObject(const LiveAircraft& ac) {
    if (built_) lf_add(ac.aircraft.objectId, lf_place(ac));
  }
  void lostObject(std::int32_t objectId) {
    if (!built_ || objectId == 0) return;
    if (const std::size_t at = lf_slotOf(objectId); slots_[at].objectId == objectId) lf_removeAt(at);
  }
  // Erases the aircraft from the live list; the last one takes its place.
  void erase(LiveAircraft& ac) {
    const std::size_t place = lf_place(ac);
    if (built_) {
      lostObject(ac.aircraft.objectId);
      const LiveAircraft& last = traffic.liveList.back();
      if (place + 1 != traffic.liveList.size() && last.aircraft.objectId != 0) {
        if (Slot& slot = slots_[lf_slotOf(last.aircraft.objectId)]; slot.objectId == last.aircraft.objectId)
          slot.place = place;
        else
          lf_add(last.aircraft.objectId, place);
      }
    }
    lf_eraseLive(place);
  }
  void forget() { built_ = false; }

private:
  // Object id 0 is no object: it marks an empty slot.
  struct Slot {
    std::int32_t objectId = 0;
    std::size_t place = 0;
  };
  static std::size_t lf_place(const LiveAircraft& ac) {
    return static_cast<std::size_t>(&ac - traffic.liveList.data());
  }
  std::size_t lf_home(std::int32_t objectId) const {
    // Fibonacci hashing: the simulator counts its ids up, and their products spread them over
    // the whole table.
    return static_cast<std::size_t>((static_cast<std::uint32_t>(objectId) * 2654435769u) >> shift_);
  }
  // The slot that holds the id, or the empty slot where it would go.
  std::size_t lf_slotOf(std::int32_t objectId) const {
    std::size_t at = lf_home(objectId);
    while (slots_[at].objectId != objectId && slots_[at].objectId != 0) at = (at + 1) & (slots_.size() - 1);
    return at;
  }
  // Of two aircraft with one object id the first one added stays.
  void lf_add(std::int32_t objectId, std::size_t place) {
    if (objectId == 0) return;
    // Kept at most half full, so that a probe ends soon at an empty slot.
    if (2 * (used_ + 1) > slots_.size()) lf_grow();
    Slot& slot = slots_[lf_slotOf(objectId)];
    if (slot.objectId == objectId) return;
    slot = {objectId, place};
    ++used_;
  }
  // Emptied, the slot takes the next entry of the run after it that may stand there, until
  // the run ends: no entry is ever cut off from its home by a gap.
  void lf_removeAt(std::size_t at) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t next = (at + 1) & mask; slots_[next].objectId != 0; next = (next + 1) & mask) {
      const std::size_t home = lf_home(slots_[next].objectId);
      // The entry may move back to `at` unless its home lies after `at`, up to `next`.
      const bool homeBetween = at <= next ? (home > at && home <= next) : (home > at || home <= next);
      if (!homeBetween) {
        slots_[at] = slots_[next];
        at = next;
      }
    }
    slots_[at] = {};
    --used_;
  }
  void lf_grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    --shift_;
    used_ = 0;
    for (const Slot& slot : old)
      if (slot.objectId != 0) lf_add(slot.objectId, slot.place);
  }
  void build() {
    std::size_t size = 64;
    shift_ = 26;
    while (size < 2 * (traffic.liveList.size() + 1)) {
      size *= 2;
      --shift_;
    }
    slots_.assign(size, {});
    used_ = 0;
    for (std::size_t i = 0; i < traffic.liveList.size(); ++i) lf_add(traffic.liveList[i].aircraft.objectId, i);
    built_ = true;
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::int32_t shift_ = 26;
  bool built_ = false;
};

ObjectIndex objectIndex;
std::vector<SimResultData> taken;

bool lf_isOurs(std::int32_t objectId) {
  if (objectId == 0) return false;
  for (const auto& ac : traffic.liveList)
    if (ac.aircraft.objectId == objectId) return true;
  for (const auto& ac : traffic.staticList)
    if (ac.objectId == objectId) return true;
  return false;
}

// An object created for an aircraft that is gone or holds another object: nobody would ever
// remove it.
void lf_removeUnowned(std::int32_t objectId) {
  if (objectId > 2 && !lf_isOurs(objectId)) traffic.removeBacklog.push_back(objectId);
}

void lf_parkOnCreate(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  ac.onGround = true;
  ac.verticalStep = 0.0;
  if (ac.phase == FlightPhase::Parked) {
    head.parkedSince = currentWeekTime.load();
    const std::string standName = gf_standName(head.standNumber);
    if (LOG.get()) gf_log(fmt::format("{:8}: {:8} parks", standName, head.aircraftInfo.callsign));
    std::erase_if(wantedList,
                  [&](const WantedStatic& w) { return static_cast<std::int32_t>(w.standNumber) == head.standNumber; });
    for (auto& s : traffic.staticList)
      if (s.state == LiveState::Active && s.standNumber == head.standNumber) {
        gf_log(fmt::format("{:8}: {:8} parks over static {} \x97 static will be removed", standName,
                           head.aircraftInfo.callsign, s.aircraftInfo.callsign));
        removeAircraftFromSim(s);
        break;
      }
  }
  ac.takeOffCountdown = 1;
}

void lf_giveFlightPlan(LiveAircraft& ac) {
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  if (info.origin.empty() || info.destination.empty()) return;
  const auto path = flightPlanFolder / gf_flightPlanFileName(ac.aircraft.objectId);
  bool given = false;
  try {
    // The simulator opens the file with the ANSI file functions; the library's narrow path
    // is UTF-8, which names another file once the user's folder holds a letter like "ü".
    const auto u8 = path.u8string();
    const auto ansi = gf_utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
    given = ansi && !flightPlanFolder.empty() && gf_writeFlightPlan(path, ac) &&
            gf_setAircraftFlightPlan(ac.aircraft.objectId, *ansi);
  } catch (const std::exception&) {
    // A path that cannot be converted: the aircraft flies without a plan.
  }
  ac.flightPlanGiven = given;
  if (!given) gf_logWarning(fmt::format("{} creating a flight plan failed", gf_acShortText(ac)));
}

bool lf_onLiveCreated(LiveAircraft& ac, const SimResultData& result) {
  if (result.objectId <= 2) return false;
  ac.aircraft.objectId = result.objectId;
  ac.agl = result.y;
  // A creation in the air was kept above a guess of the ground there (a field's elevation in
  // the airports file may be thousands of feet wrong); the simulator's own ground under the
  // object, as high below it as it now says, is lower, and no ground data may follow while it
  // flies high above it: held on the guess, it could never come down. One created on the
  // ground stands at its report's altitude, not where the simulator put it: nothing to learn.
  const bool inTheAir = !ac.feedPoints.empty() && ac.feedPoints.front().airborne;
  if (inTheAir && ac.groundAltitude && result.y > 0.0)
    ac.groundAltitude = std::min(*ac.groundAltitude, ac.altitude - result.y);
  if (!ac.feedPoints.empty() && !ac.feedPoints.front().airborne) lf_parkOnCreate(ac);
  lf_giveFlightPlan(ac);
  gf_requestStaticCg(result.objectId);
  return true;
}

void lf_liveCreated(const SimResultData& result) {
  LiveAircraft* ac = gf_findLiveByHexid(static_cast<std::uint32_t>(result.value));
  // Only the creation it waits for: a record that came back meanwhile is no creation.
  if (!ac || ac->aircraft.state != LiveState::Adding2Sim || ac->aircraft.objectId != 0) {
    if (!ac || ac->aircraft.objectId != result.objectId) lf_removeUnowned(result.objectId);
    return;
  }
  if (lf_onLiveCreated(*ac, result)) {
    traffic.postCreateList.push_back(result);
    objectIndex.gotObject(*ac);
  }
}

void lf_staticCreated(const SimResultData& result) {
  const AircraftData* ac = gf_findStaticByHexid(static_cast<std::uint32_t>(result.value));
  if (!ac || ac->state != LiveState::Adding2Sim || result.objectId <= 2) {
    lf_removeUnowned(result.objectId);
    return;
  }
  traffic.postCreateList.push_back(result);
}

// An object the simulator took away during its wait after creation: there is nothing left
// to make active or to remove, and a static aircraft waiting for it is gone with it.
void lf_forgetCreatedObject(std::int32_t objectId) {
  std::erase_if(traffic.postCreateList, [objectId](const SimResultData& entry) {
    if (entry.objectId != objectId) return false;
    if (entry.code == simResultStaticCreated)
      std::erase_if(traffic.staticList, [&entry](const AircraftData& s) {
        return s.state == LiveState::Adding2Sim && s.aircraftInfo.hexid == static_cast<std::uint32_t>(entry.value);
      });
    return true;
  });
}

// A plan file is named after its object: once the object is gone nothing reads it again,
// whoever held the object and whether or not the simulator took the plan.
void lf_deleteFlightPlan(std::int32_t objectId) {
  if (!flightPlanFolder.empty()) gf_removeFile(flightPlanFolder / gf_flightPlanFileName(objectId));
}

void lf_onObjectRemoved(std::int32_t objectId) {
  // No aircraft of ours without an object may be taken for this one.
  if (objectId <= 0) return;
  lf_forgetCreatedObject(objectId);
  lf_deleteFlightPlan(objectId);
  if (LiveAircraft* ac = objectIndex.find(objectId)) {
    AircraftData& head = ac->aircraft;
    ac->flightPlanGiven = false;
    if (head.state == LiveState::LiveryRespawn) {
      head.state = LiveState::Buffer;
      gf_forgetSentSettings(head);
      head.objectId = 0;
      gf_noteLiveCountChange(-1);
      objectIndex.lostObject(objectId);
      return;
    }
    if (gf_countsAgainstLiveLimit(head)) gf_noteLiveCountChange(-1);
    objectIndex.erase(*ac);
    return;
  }
  auto& statics = traffic.staticList;
  for (std::size_t i = 0; i < statics.size(); ++i)
    if (statics[i].objectId == objectId) {
      if (i + 1 != statics.size()) statics[i] = std::move(statics.back());
      statics.pop_back();
      return;
    }
}

// An aeroplane that comes down on the simulator's ground lands, wherever it is: away from the
// park airport too, where no approach was flown and the feed sends no reports of the ground.
// One that has not begun to descend (just created, or climbing off a ground its reports lie
// below) is not landing; a helicopter sets down.
bool lf_landing(const LiveAircraft& ac) {
  return ac.flareStage != 0 || ac.onApproach ||
         (ac.phase == FlightPhase::Flying && ac.verticalStep < 0.0 &&
          ac.aircraft.aircraftInfo.category != SizeCategory::Rotorcraft);
}

// The slope of the ground along the way an aircraft goes, from its last two ground data: in
// the air too, so that it is known at the touchdown. Steeper than any runway, the difference
// is the ground's edge, not its slope.
void lf_noteGroundSlope(LiveAircraft& ac, double groundFt) {
  constexpr double slopeBaseNm = 20.0 / 1852.0;         // 20 m
  constexpr double steepestFtPerNm = 0.05 * 6076.11549; // a 5 % slope
  constexpr double flatMapNm = 1.0;
  // The motion of the next tick measures from the same latitude.
  const LiveAircraft::GroundFix fix{ac.lat, ac.lon, groundFt, ac.placeCosine.of(ac.lat)};
  if (!ac.lastGroundFix) {
    ac.groundSlopeFtPerNm = 0.0;
  } else {
    const LiveAircraft::GroundFix& before = *ac.lastGroundFix;
    // Standing or creeping, the positions are too near together to tell a slope. Within a
    // mile, farther than any aircraft flies in the second between two ground data, a flat map
    // measures the way to a hundred-millionth of the arc; only a jump is measured on the arc.
    const double dPhi = (fix.lat - before.lat) * degToRad;
    const double dLambda = (fix.lon - before.lon) * degToRad;
    const double flatNm =
        earthDiameterNm / 2 * std::sqrt(dPhi * dPhi + before.latCosine * fix.latCosine * dLambda * dLambda);
    const double nm = flatNm < flatMapNm ? flatNm
                                         : gf_distanceNm({before.lat, before.lon}, before.latCosine, {fix.lat, fix.lon},
                                                         fix.latCosine);
    if (nm < slopeBaseNm) return;
    const double ftPerNm = (groundFt - before.groundFt) / nm;
    ac.groundSlopeFtPerNm = std::fabs(ftPerNm) <= steepestFtPerNm ? ftPerNm : 0.0;
    // Flat ground, the way it was measured along does not matter.
    if (ac.groundSlopeFtPerNm != 0.0)
      ac.groundSlopeTrack = gf_initialBearing({before.lat, before.lon}, {fix.lat, fix.lon});
  }
  ac.lastGroundFix = fix;
}

void lf_groundData(const SimResultData& result) {
  LiveAircraft* ac = objectIndex.find(result.objectId);
  if (!ac) return;
  if (result.value == 1 && !ac->onGround && ac->takeOffCountdown <= 1 &&
      ac->aircraft.state != LiveState::RemovingFromSim && ac->phase != FlightPhase::TakeOff) {
    if (lf_landing(*ac)) lf_touchdown(*ac);
    ac->onGround = true;
    ac->verticalStep = 0.0;
    ac->takeOffCountdown = 1;
  }
  ac->agl = result.y;
  ac->groundAltitude = result.x;
  gf_noteGroundSeen(ac->lat, ac->lon, result.x, ac->groundSeenMark);
  lf_noteGroundSlope(*ac, result.x);
  if (ac->onGround || ac->takeOffCountdown > 1) ac->altitude = ac->aircraft.aircraftInfo.cgHeightFt + result.x;
}

void lf_staticCgData(const SimResultData& result) {
  LiveAircraft* ac = objectIndex.find(result.objectId);
  if (!ac) return;
  AircraftInfoData& info = ac->aircraft.aircraftInfo;
  if (result.x >= 1.0 && result.x <= 35.0) info.cgHeightFt = result.x;
  info.groundPitch = (result.y <= minGroundPitch || result.y > maxGroundPitch) ? defaultGroundPitch : result.y;
}

// A refusal of the title counts toward the uncreatable titles; a creation that failed for
// another reason (no callsign, an object never identified) says nothing about the title, and
// only ends the creation.
void lf_creationFailed(const AircraftData& ac, const SimResultData& result) {
  if (gf_titleUncreatable(result)) {
    gf_reportCreateFailure(ac);
    return;
  }
  const char* why = gf_createFailure(result) == CreateFailure::noCallsign ? "no callsign" : "not identified by the sim";
  gf_log(fmt::format("{} creation given up: {}", gf_acLogText(ac), why));
}

void lf_creationRefused(const SimResultData& result) {
  const auto hexid = static_cast<std::uint32_t>(result.value);
  if (hexid > 10000) {
    LiveAircraft* ac = gf_findLiveByHexid(hexid);
    if (!ac || ac->aircraft.state != LiveState::Adding2Sim) return;
    // Erased before the report: error 81 leaves no record of a creation that never comes.
    const AircraftData refused = ac->aircraft;
    gf_noteLiveCountChange(gf_countsAgainstLiveLimit(ac->aircraft) ? -1 : 0);
    objectIndex.erase(*ac);
    lf_creationFailed(refused, result);
    return;
  }
  auto& statics = traffic.staticList;
  for (std::size_t i = 0; i < statics.size(); ++i)
    if (statics[i].aircraftInfo.hexid == hexid && statics[i].state == LiveState::Adding2Sim) {
      const AircraftData refused = statics[i];
      if (i + 1 != statics.size()) statics[i] = std::move(statics.back());
      statics.pop_back();
      lf_creationFailed(refused, result);
      return;
    }
}

void lf_makeActive(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  const std::int32_t id = head.objectId;
  const bool rotorcraft = head.aircraftInfo.category == SizeCategory::Rotorcraft;
  if (!ac.feedPoints.empty() && ac.feedPoints.front().airborne) {
    gf_queueClientEvent({id, SimEventId::ENGINE_AUTO_START, 0});
    gf_setSpoilers(head, 0);
    const std::int32_t low = ac.altitude <= 10000.0 ? 1 : 0;
    gf_setLights(head, {1, 1, low, 0, 1, low, ac.agl >= 2000.0 ? 1 : 0});
  } else {
    gf_setSpoilers(head, 0);
    const bool parked = ac.phase == FlightPhase::Parked;
    std::int32_t nav = 1;
    if (parked) {
      gf_queueClientEvent({id, SimEventId::ENGINE_AUTO_SHUTDOWN, 0});
      nav = NAV_LIGHTS_WHILE_PARKED.get() ? 1 : 0;
    } else {
      gf_queueClientEvent({id, SimEventId::ENGINE_AUTO_START, 0});
    }
    gf_setLights(head, {nav, parked ? 0 : 1, 0, ac.phase == FlightPhase::Taxi ? 1 : 0, 0, 1, 1});
    gf_setLever(head, rotorcraft ? 4 : 0);
    gf_setFlaps(head, ac.phase == FlightPhase::Taxi ? 1 : 0);
  }
  head.state = LiveState::Active;
}

// One step of a created live object; false when its entry is done.
bool lf_stepLiveCreated(SimResultData& entry) {
  LiveAircraft* ac = gf_findLiveByHexid(static_cast<std::uint32_t>(entry.value));
  if (!ac || ac->aircraft.state != LiveState::Adding2Sim || ac->aircraft.objectId != entry.objectId) {
    lf_removeUnowned(entry.objectId);
    return false;
  }
  if (entry.counter >= activationTicks) {
    // An aircraft whose removal waited for its object counts again, until the removal below.
    const bool counted = gf_countsAgainstLiveLimit(ac->aircraft);
    lf_makeActive(*ac);
    if (!counted) gf_noteLiveCountChange(+1);
    if (ac->aircraft.removalPending) removeAircraftFromSim(ac->aircraft);
    return false;
  }
  ++entry.counter;
  if (entry.counter == 50 || entry.counter == 100) gf_allLightsToggle(entry.objectId);
  return true;
}

bool lf_stepStaticCreated(SimResultData& entry) {
  AircraftData* ac = gf_findStaticByHexid(static_cast<std::uint32_t>(entry.value));
  if (!ac || ac->state != LiveState::Adding2Sim || (ac->objectId != 0 && ac->objectId != entry.objectId)) {
    lf_removeUnowned(entry.objectId);
    return false;
  }
  if (entry.counter < activationTicks) {
    ++entry.counter;
    return true;
  }
  ac->state = LiveState::Active;
  ac->objectId = entry.objectId;
  gf_setParkedState(*ac);
  if (LOG.get()) gf_log(fmt::format("{:8}: {:8} parked", gf_standName(ac->standNumber), ac->aircraftInfo.callsign));
  if (ac->removalPending) removeAircraftFromSim(*ac);
  return false;
}

void lf_stepPostCreate() {
  bool completed = false;
  for (auto& entry : traffic.postCreateList) {
    const bool waiting = entry.code == simResultLiveCreated ? lf_stepLiveCreated(entry) : lf_stepStaticCreated(entry);
    if (!waiting) {
      entry.counter = -1;
      completed = true;
    }
  }
  if (completed) std::erase_if(traffic.postCreateList, [](const SimResultData& e) { return e.counter < 0; });
}

} // namespace

void gf_processSimResults() {
  // Taken out under the lock and applied after it: the SimClient thread need not wait, and
  // an error that leaves this call cannot apply the same results twice.
  taken.clear();
  {
    std::lock_guard lock(simResults.resultMutex);
    taken.swap(simResults.results);
  }
  objectIndex.forget();
  // A refusal that ends the run (error 81) ends it after the whole batch: an object created
  // in the same batch must still become known, or nothing would ever remove it.
  std::exception_ptr runEnding;
  for (const auto& result : taken) {
    switch (result.code) {
    case simResultLiveCreated:
      lf_liveCreated(result);
      break;
    case simResultStaticCreated:
      lf_staticCreated(result);
      break;
    case simResultRemoved:
      lf_onObjectRemoved(result.objectId);
      break;
    case simResultGroundData:
      lf_groundData(result);
      break;
    case simResultStaticCg:
      lf_staticCgData(result);
      break;
    case simResultCreateFailed:
      try {
        lf_creationRefused(result);
      } catch (const hvm::UserErrorException&) {
        if (!runEnding) runEnding = std::current_exception();
      }
      break;
    default:
      break;
    }
  }
  if (!traffic.postCreateList.empty()) lf_stepPostCreate();
  if (runEnding) std::rethrow_exception(runEnding);
}

void lf_touchdown(LiveAircraft& ac) {
  AircraftData& head = ac.aircraft;
  const AircraftInfoData& info = head.aircraftInfo;
  ac.landingRoll = true;
  // Down on the runway, any take-off before is over: a circuit flown low never cleared it, and
  // its roll would be taken for a touch-and-go. Reports that climb again say one is.
  ac.takingOff = false;
  ac.derotating = true;
  ac.landingHeading = ac.heading;
  // It rolls out along the runway: what the turn in the air still asked for is over.
  ac.headingRate = 0.0;
  ac.onApproach = false;
  ac.arrivedByLanding = true;
  // Touching down while its reports had already stopped, it still rolls out in full before
  // it goes.
  if (ac.extensionLeft > 0) ac.extensionLeft = std::max(ac.extensionLeft, gf_rollOutPredictions(ac) + 1);
  gf_setSpoilers(head, 16383);
  if (info.category != SizeCategory::Light) {
    const double reverse = info.fsltlLivery ? -100.0 : 100.0;
    gf_setControls(head, 100.0, reverse, reverse);
  }
  const std::int32_t n = info.touchdownTicks;
  if (n <= 0) {
    gf_log(fmt::format("{} ! onGround slots {:.1f}", info.callsign, static_cast<double>(n)));
    ac.pitchRate = info.groundPitch;
    ac.bankRate = 0.0;
  } else {
    ac.pitchRate = (info.groundPitch - ac.pitch) / n;
    ac.bankRate = (0.0 - ac.bank) / n;
  }
  traffic.twinCheckQueue.push_back(info.hexid);
}
