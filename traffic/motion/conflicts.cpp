/*
 * Settles clashes between aircraft on the ground by taking one of them out of the simulator
 * through removeAircraftFromSim. Static aircraft are cleared when a live aircraft comes within
 * touching distance of their stand, or when they share its registration or are coupled to its
 * callsign. Live aircraft compete for a stand by callsign, where a trailing underscore marks a
 * ghost of the callsign without it. Neighbours on adjacent stands are found or cleared when their
 * wingspans would meet. Each removing function takes out at most one aircraft per call and logs it
 * only when logging is on.
 */
#include "traffic/motion/conflicts.h"

#include "core/geodesy.h"
#include "core/log.h"
#include "core/refdata/lookups.h"
#include "core/settings/parameters.h"
#include "traffic/parking/static_placement.h"
#include "traffic/removal.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>
#include <string>

namespace {

// Two aircraft touch when their reference points are closer than their half spans together
// with a tenth to spare.
constexpr double conflictFactor = 1.1;

bool lf_touch(double distanceNm, double halfSpanA, double halfSpanB) {
  // Written so that a distance that is no number never counts as touching.
  return distanceNm <= (halfSpanA + halfSpanB) * conflictFactor;
}

void lf_logIf(const std::string& line) {
  if (LOG.get()) gf_log(line);
}

bool lf_endsWithGhostMark(std::string_view callsign) { return !callsign.empty() && callsign.back() == '_'; }
// Drops the last character whatever it is; an empty callsign comes back empty.
std::string_view lf_withoutLast(std::string_view callsign) {
  return callsign.empty() ? callsign : callsign.substr(0, callsign.size() - 1);
}

const char* lf_where(bool onGround) { return onGround ? "on ground" : "airborne"; }

// An empty callsign never matches, so empty coupled callsigns on both sides cannot pair two
// aircraft.
bool lf_couplesTo(const AircraftData& s, std::string_view callsign) {
  return !callsign.empty() &&
         (callsign == s.aircraftInfo.coupledCallsign1 || callsign == s.aircraftInfo.coupledCallsign2);
}

bool lf_atStand(FlightPhase phase) {
  return phase == FlightPhase::Parked || phase == FlightPhase::PushingBack || phase == FlightPhase::PushedBack;
}
// A neighbour that has started to leave (pushed back) is out of its stand already.
bool lf_onAdjacentStand(const LiveAircraft& ac) {
  return (ac.phase == FlightPhase::Parked || ac.phase == FlightPhase::PushingBack) &&
         ac.aircraft.state == LiveState::Active;
}

// The live aircraft standing on the stand. An aircraft that only kept the stand's number (it
// stopped short of the stand or drove past it, or is leaving the simulator) does not hide the
// one that stands there.
template <typename Standing> LiveAircraft* lf_liveOnStand(std::int32_t number, Standing standing) {
  // Number 0 yields no aircraft; otherwise the first aircraft in list order that passes `standing`
  // is returned, so a second one on the same stand is not seen.
  if (number == 0) return nullptr;
  for (auto& ac : traffic.liveList)
    if (ac.aircraft.standNumber == number && standing(ac)) return &ac;
  return nullptr;
}

std::optional<GeoPosition> lf_standPosition(std::int32_t number) {
  for (const auto& stand : standList)
    if (stand.number == number) {
      // A stand whose latitude and longitude are both zero counts as having no position, as does a
      // number not in the list; only the first stand with the number is looked at.
      if (stand.lat == 0.0 && stand.lon == 0.0) return std::nullopt;
      return GeoPosition{stand.lat, stand.lon};
    }
  return std::nullopt;
}

// The live aircraft on the adjacent stand when it would touch the aircraft on `stand`.
LiveAircraft* lf_touchingNeighbour(std::int32_t adjacent, const LiveAircraft& aircraft, const StandData& stand) {
  LiveAircraft* neighbour = lf_liveOnStand(adjacent, lf_onAdjacentStand);
  if (neighbour == nullptr) return nullptr;
  const auto position = lf_standPosition(adjacent);
  if (!position) return nullptr;
  // The distance is taken between the two stands' positions, not the aircraft's, and the half
  // spans come from each aircraft's type, not from its halfSpanNm as in the static check.
  const double d = gf_distanceNm(*position, {stand.lat, stand.lon});
  if (!lf_touch(d, gf_halfWingspanNm(neighbour->aircraft.aircraftInfo.type),
                gf_halfWingspanNm(aircraft.aircraft.aircraftInfo.type)))
    return nullptr;
  return neighbour;
}

} // namespace

void gf_removeCollidingStatic(LiveAircraft& ac) {
  // Nothing is checked, and the check position is not updated, while the aircraft rolls after
  // landing or for take-off.
  if (ac.landingRoll || ac.takingOff) return;
  ac.conflictCheckLat = ac.lat;
  ac.conflictCheckLon = ac.lon;
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  for (auto& s : traffic.staticList) {
    if (s.state != LiveState::Active || s.aircraftInfo.callsign == info.callsign) continue;
    // Measured from the live aircraft's present position to the static's stand, so only statics it
    // comes near on its way are hit; the first touching one is removed and the scan stops.
    const double d = gf_distanceNm({ac.lat, ac.lon}, {s.standLat, s.standLon});
    if (!lf_touch(d, s.aircraftInfo.halfSpanNm, info.halfSpanNm)) continue;
    lf_logIf(fmt::format("{:8}: {:8} removed for collision avoidance with static {}", gf_standName(s.standNumber),
                         s.aircraftInfo.callsign, info.callsign));
    removeAircraftFromSim(s);
    return;
  }
}

void gf_removeStaticTwin(LiveAircraft& ac, bool onGround) {
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  // An aircraft with no callsign removes nothing, even a static whose registration matches.
  if (info.callsign.empty()) return;
  const std::string_view plain = lf_withoutLast(info.callsign);
  for (auto& s : traffic.staticList) {
    if (s.state != LiveState::Active) continue;
    const AircraftInfoData& twin = s.aircraftInfo;
    // Registration is tested before coupling for each static, so the first static in list order
    // that matches either way is the one removed.
    if (!info.registration.empty() && info.registration == twin.registration) {
      lf_logIf(fmt::format("{:8}: {:8} {} removed, new {} '{}' has same regcode {}", gf_standName(s.standNumber),
                           twin.callsign, twin.registration, lf_where(onGround), info.callsign, info.registration));
      removeAircraftFromSim(s);
      return;
    }
    // A static is a twin when either of its coupled callsigns equals the newcomer's callsign or
    // its second coupled callsign, or, for a ghost such as `AB12_`, the callsign without the
    // underscore.
    const bool isTwin = lf_couplesTo(s, info.callsign) || lf_couplesTo(s, info.coupledCallsign2) ||
                        (lf_endsWithGhostMark(info.callsign) && lf_couplesTo(s, plain));
    if (!isTwin) continue;
    lf_logIf(fmt::format("{:8}: {:8} '{} {}' removed, new {} {} '{}' '{}' has {} callsign", gf_standName(s.standNumber),
                         twin.callsign, twin.coupledCallsign1, twin.coupledCallsign2, lf_where(onGround), info.callsign,
                         info.coupledCallsign1, info.coupledCallsign2,
                         info.callsign == twin.coupledCallsign1 ? "same" : "coupled"));
    removeAircraftFromSim(s);
    return;
  }
}

void lf_removeGhost(std::string_view callsign, const LiveAircraft* reporting) {
  // The ghost's callsign is the given one with an underscore appended: `AB12` looks for `AB12_`.
  const std::string ghost = std::string(callsign) + '_';
  for (auto& ac : traffic.liveList) {
    AircraftData& head = ac.aircraft;
    // The reporting aircraft itself and one already being removed are passed over, so a ghost is
    // not removed twice.
    if (&ac == reporting || head.aircraftInfo.callsign != ghost || head.state == LiveState::RemovingFromSim) continue;
    if (ac.phase == FlightPhase::Parked)
      lf_logIf(fmt::format("{:8}: {:8} is a ghost and will be removed, continue with {}",
                           gf_standName(head.standNumber), ghost, callsign));
    else
      lf_logIf(fmt::format("          {:8} is a ghost and will be removed, continue with {}", ghost, callsign));
    // The ghost's callsign is recorded in ghostList before the aircraft is removed.
    traffic.ghostList.insert(ghost);
    removeAircraftFromSim(head);
    return;
  }
}

bool lf_hasPlainTwin(std::string_view callsign) {
  // The last character is dropped without checking that it is an underscore; an aircraft being
  // removed does not count as the twin.
  const std::string_view plain = lf_withoutLast(callsign);
  for (const auto& ac : traffic.liveList)
    if (ac.aircraft.aircraftInfo.callsign == plain && ac.aircraft.state != LiveState::RemovingFromSim) return true;
  return false;
}

bool lf_mayTakeStand(std::int32_t standNumber, std::string_view callsign) {
  // Only an active aircraft that is parked, pushing back or pushed back holds the stand.
  LiveAircraft* holder = lf_liveOnStand(standNumber, [](const LiveAircraft& ac) {
    return lf_atStand(ac.phase) && ac.aircraft.state == LiveState::Active;
  });
  if (holder == nullptr) return true;
  const std::string& held = holder->aircraft.aircraftInfo.callsign;
  const std::string name = gf_standName(standNumber);
  // A newcomer with the holder's own callsign replaces it.
  if (held == callsign) {
    lf_logIf(fmt::format("{:8}: {:8} ac with same callsign {} wants it, remove existing ... ", name, held, callsign));
    removeAircraftFromSim(holder->aircraft);
    return true;
  }
  // The newcomer is the holder's ghost.
  if (lf_endsWithGhostMark(callsign) && lf_withoutLast(callsign) == held) return false;
  // Worked cases: holder `AB12_` gives way to `AB12` or to a plain `CD34`, but not to another
  // ghost `CD34_`, which is refused below; a plain holder keeps the stand against any ghost.
  const bool holderIsGhost =
      lf_endsWithGhostMark(held) && (lf_withoutLast(held) == callsign || !lf_endsWithGhostMark(callsign));
  if (holderIsGhost) {
    lf_logIf(fmt::format("{:8}: {:8} ghost, replace by {}", name, held, callsign));
    removeAircraftFromSim(holder->aircraft);
    return true;
  }
  if (lf_endsWithGhostMark(callsign)) return false;
  // An aircraft the reports show at its stand stays there.
  if (holder->standReportSeen) return false;
  // Here both callsigns are plain and the holder has not been reported at the stand, so the
  // newcomer takes it.
  lf_logIf(fmt::format("{:8}: {:8} removed because another live {} wants the stand ...", name, held, callsign));
  removeAircraftFromSim(holder->aircraft);
  return true;
}

std::optional<std::int32_t> lf_findAdjacentConflict(const StandData& stand, const LiveAircraft& ac) {
  for (const std::int32_t adjacent : stand.adjacent) {
    const LiveAircraft* neighbour = lf_touchingNeighbour(adjacent, ac, stand);
    // A neighbour with the aircraft's own callsign is no conflict; the first adjacent stand in the
    // stand's list with a touching neighbour is returned, and nothing is removed.
    if (neighbour != nullptr && neighbour->aircraft.aircraftInfo.callsign != ac.aircraft.aircraftInfo.callsign)
      return adjacent;
  }
  return std::nullopt;
}

void lf_clearAdjacentStand(std::int32_t adjacent, LiveAircraft& ac, const StandData& stand) {
  // Unlike lf_findAdjacentConflict, the neighbour's callsign is not compared, so a touching
  // neighbour with the same callsign is removed too.
  LiveAircraft* neighbour = lf_touchingNeighbour(adjacent, ac, stand);
  if (neighbour == nullptr) return;
  lf_logIf(fmt::format("{:8}: {:8} removed by parking {} at adjacent and possibly colliding stand {}",
                       gf_standName(adjacent), neighbour->aircraft.aircraftInfo.callsign,
                       ac.aircraft.aircraftInfo.callsign, gf_standName(stand.number)));
  removeAircraftFromSim(neighbour->aircraft);
}
