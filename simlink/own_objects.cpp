/*
 * Bookkeeping in the global ownObjects that decides which simulator objects are ours. A creation
 * enters pendingCreates when sent and leaves when an aircraft with its callsign and title, or a
 * failure naming its packet, turns up. gf_markOwnObject records recognised objects in
 * createdObjects, which gf_isOwnObject and gf_ownObjectIds read. Announced aircraft wait in
 * addedObjects until identified. Ageing gives up on both lists after 30 s of running flight,
 * turning given-up creations into failed results and keeping them in abandoned so that a late
 * aircraft can still be matched.
 */
#include "simlink/own_objects.h"

#include "core/log.h"
#include "core/text.h"
#include "simlink/link_state.h"

#include <algorithm>
#include <fmt/format.h>

OwnObjects ownObjects;

namespace {

// Given-up creations are remembered for the run: their aircraft may turn up however late, and
// only an aircraft with their callsign and title is taken for one. The oldest make room
// beyond this many.
constexpr std::size_t abandonedLimit = 256;

// The last entry takes the place of the one removed; the order does not matter.
template <typename Vector> void lf_removeAt(Vector& list, typename Vector::iterator at) {
  // Removal costs no shifting but reorders the list: removing A from [A,B,C] leaves [C,B], so a
  // later "first" match follows this order, not the order of sending.
  if (at != list.end() - 1) *at = std::move(list.back());
  list.pop_back();
}

} // namespace

void gf_addPendingCreate(PendingCreateData pending) { ownObjects.pendingCreates.push_back(std::move(pending)); }

bool gf_sameTitle(std::string_view objectTitle, std::string_view creationTitle) {
  // An empty creation title never matches; trimming and upper-casing make " Foo " equal "FOO".
  return !creationTitle.empty() && gf_toUpper(gf_trim(objectTitle)) == gf_toUpper(gf_trim(creationTitle));
}

std::optional<std::int32_t> gf_takePending(const std::string& callsign, std::string_view title) {
  auto& list = ownObjects.pendingCreates;
  const auto found = std::find_if(
      list.begin(), list.end(), [&](const auto& p) { return p.callsign == callsign && gf_sameTitle(title, p.title); });
  if (found == list.end()) return std::nullopt;
  // Read before lf_removeAt overwrites this slot with the last entry.
  const std::int32_t hexId = found->hexId;
  lf_removeAt(list, found);
  return hexId;
}

std::optional<std::string> gf_pendingTitle(const std::string& callsign) {
  const auto& list = ownObjects.pendingCreates;
  const auto found = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.callsign == callsign; });
  if (found == list.end()) return std::nullopt;
  // The entry stays in the list, unlike in the take functions.
  return found->title;
}

std::optional<std::int32_t> gf_takePendingByPacket(std::uint32_t packetId) {
  auto& list = ownObjects.pendingCreates;
  const auto found = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.packetId == packetId; });
  if (found == list.end()) return std::nullopt;
  const std::int32_t hexId = found->hexId;
  lf_removeAt(list, found);
  return hexId;
}

void gf_noteAddedObject(std::uint32_t objectId, LinkClock::time_point now) {
  // No duplicate check: an id noted twice needs two takes before gf_isAddedObject turns false.
  ownObjects.addedObjects.push_back({objectId, now});
}

bool gf_isAddedObject(std::uint32_t objectId) {
  const auto& list = ownObjects.addedObjects;
  return std::any_of(list.begin(), list.end(), [&](const auto& a) { return a.objectId == objectId; });
}

bool gf_takeAddedObject(std::uint32_t objectId) {
  auto& list = ownObjects.addedObjects;
  const auto found = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.objectId == objectId; });
  if (found == list.end()) return false;
  lf_removeAt(list, found);
  return true;
}

void gf_markOwnObject(std::uint32_t objectId) { ownObjects.createdObjects.insert(objectId); }

void gf_forgetOwnObject(std::uint32_t objectId) { ownObjects.createdObjects.erase(objectId); }

bool gf_isOwnObject(std::uint32_t objectId) {
  // Id 0 and the current user aircraft never count as ours, even while still in the set.
  return objectId != 0 && objectId != simLinkState.userObjectId.load() && ownObjects.createdObjects.contains(objectId);
}

std::vector<std::uint32_t> gf_ownObjectIds() {
  std::vector<std::uint32_t> ids;
  for (const std::uint32_t id : ownObjects.createdObjects)
    if (gf_isOwnObject(id)) ids.push_back(id);
  // The set has no order, so sorting gives the ascending order callers get.
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool gf_takeAbandoned(const std::string& callsign, std::string_view title) {
  auto& list = ownObjects.abandoned;
  const auto found = std::find_if(
      list.begin(), list.end(), [&](const auto& a) { return a.callsign == callsign && gf_sameTitle(title, a.title); });
  if (found == list.end()) return false;
  // erase keeps the order of abandonment, which ageing relies on to drop the oldest from the
  // front.
  list.erase(found); // oldest first
  return true;
}

std::vector<SimResultData> gf_ageOwnObjects(LinkClock::time_point now, bool flightRunning) {
  // The first ageing after a reset has no earlier time and counts no standing time.
  const LinkClock::duration stood =
      ownObjects.lastAgeing == LinkClock::time_point{} ? LinkClock::duration::zero() : now - ownObjects.lastAgeing;
  ownObjects.lastAgeing = now;
  if (!flightRunning) {
    // The waits stand still with the flight.
    for (auto& p : ownObjects.pendingCreates) p.sentAt += stood;
    for (auto& a : ownObjects.addedObjects) a.at += stood;
    return {};
  }
  std::vector<SimResultData> givenUp;
  std::erase_if(ownObjects.pendingCreates, [&](const PendingCreateData& p) {
    if (now - p.sentAt < ownObjectPatience) return false;
    gf_logWarning(fmt::format("The simulator has not created hexid {} ({}) within {} s, given up", p.hexId, p.callsign,
                              ownObjectPatience.count()));
    givenUp.push_back(gf_createFailedResult(p.hexId, CreateFailure::notIdentified));
    // A creation without callsign is not remembered as abandoned.
    if (!p.callsign.empty()) {
      // At 256 entries the oldest goes first, so the list never grows beyond 256.
      if (ownObjects.abandoned.size() >= abandonedLimit) ownObjects.abandoned.erase(ownObjects.abandoned.begin());
      ownObjects.abandoned.push_back({p.callsign, p.title, now});
    }
    return true;
  });
  // Announced aircraft past patience are dropped without any result.
  std::erase_if(ownObjects.addedObjects, [&](const OwnObjects::Added& a) { return now - a.at >= ownObjectPatience; });
  return givenUp;
}

void gf_resetOwnObjects() {
  ownObjects.pendingCreates.clear();
  ownObjects.addedObjects.clear();
  ownObjects.createdObjects.clear();
  ownObjects.abandoned.clear();
  // A zero time makes the next ageing count no standing time.
  ownObjects.lastAgeing = {};
}
