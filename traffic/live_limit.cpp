/*
 * Counts the live aircraft that take a place under MAX_LIVE_SEL and removes those farthest from
 * the user when there are too many. gf_liveInSimCount counts the live list once per tick and keeps
 * the result in liveCount; gf_noteLiveCountChange adjusts it within that tick, and
 * gf_forgetLiveCount drops it. gf_applyMaxLive counts afresh and removes by distance through
 * lf_farthest.
 */
#include "traffic/live_limit.h"

#include "core/geodesy.h"
#include "core/settings/parameters.h"
#include "core/shell/main_window.h"
#include "core/shell/week_clock.h"
#include "traffic/removal.h"
#include "traffic/traffic_state.h"

#include <limits>

namespace {

constexpr double farthestMargin = 0.1; // nm

struct LiveCount {
  bool valid = false;
  std::int32_t tick = 0;
  std::int32_t count = 0;
};
LiveCount liveCount;

double lf_userDistance(const LiveAircraft& ac) {
  const UserAcData& user = traffic.userAcState;
  return gf_distanceNm({user.latitude, user.longitude}, {ac.lat, ac.lon});
}

// The live aircraft farthest from the user among those the predicate accepts, when more
// than the margin farther than `distanceNm`; the earlier one wins among near equals.
template <typename Accept> LiveAircraft* lf_farthest(double distanceNm, Accept accept) {
  double best = distanceNm;
  LiveAircraft* chosen = nullptr;
  for (auto& ac : traffic.liveList) {
    if (!accept(ac)) continue;
    const double d = lf_userDistance(ac);
    // With distanceNm -1 and aircraft at 5.0, 5.05 and 5.2 nm, 5.0 is taken first, 5.05 is not
    // past 5.1, and 5.2 wins.
    if (d > best + farthestMargin) {
      chosen = &ac;
      best = d;
    }
  }
  return chosen;
}

std::int32_t lf_stayHalfHours(WeekTime now, WeekTime since) {
  // Week positions are counted in half hours, with days starting at 1, and a stay across the
  // week's end wraps by 336 (7 x 48): since day 7 slot 46 (334) to now day 1 slot 2 (2) gives -332
  // + 336 = 4.
  const std::int32_t stay = ((now.day - 1) * 48 + now.slot) - ((since.day - 1) * 48 + since.slot);
  return stay < 0 ? stay + 336 : stay;
}

} // namespace

bool gf_countsAgainstLiveLimit(const AircraftData& ac) {
  if (ac.eraseNow || ac.creationCancelled) return false;
  switch (ac.state) {
  case LiveState::Adding2Sim:
    return !ac.removalPending;
  case LiveState::Active:
  case LiveState::LiveryRespawn:
    return true;
  default:
    return false;
  }
}

std::int32_t gf_liveInSimCount() {
  const std::int32_t tick = gf_tickCounter();
  if (!liveCount.valid || liveCount.tick != tick) {
    std::int32_t count = 0;
    for (const auto& ac : traffic.liveList) count += gf_countsAgainstLiveLimit(ac.aircraft) ? 1 : 0;
    liveCount = {true, tick, count};
  }
  return liveCount.count;
}

void gf_noteLiveCountChange(std::int32_t delta) {
  // A count from an earlier tick is left alone, because the next gf_liveInSimCount counts afresh.
  if (liveCount.valid && liveCount.tick == gf_tickCounter()) liveCount.count += delta;
}

void gf_forgetLiveCount() { liveCount = {}; }

bool lf_removeFarthestLive(double distanceNm) {
  LiveAircraft* chosen =
      lf_farthest(distanceNm, [](const LiveAircraft& ac) { return ac.aircraft.state == LiveState::Active; });
  if (!chosen) return true;
  removeAircraftFromSim(chosen->aircraft);
  return false;
}

void gf_applyMaxLive() {
  const std::int32_t limit = MAX_LIVE_SEL.get();
  std::int32_t count = 0;
  for (const auto& ac : traffic.liveList) count += gf_countsAgainstLiveLimit(ac.aircraft) ? 1 : 0;
  // Creations still on their way count too: they are withdrawn, or removed once created.
  for (; count > limit; --count) {
    LiveAircraft* chosen =
        lf_farthest(-1.0, [](const LiveAircraft& ac) { return gf_countsAgainstLiveLimit(ac.aircraft); });
    if (!chosen) break;
    removeAircraftFromSim(chosen->aircraft);
  }
}

std::int32_t gf_countLiveParked(bool recompute) {
  std::int32_t count = 0;
  std::int64_t halfHours = 0;
  const WeekTime now = currentWeekTime.load();
  for (const auto& ac : traffic.liveList) {
    if (ac.phase != FlightPhase::Parked || ac.aircraft.state != LiveState::Active) continue;
    ++count;
    if (recompute) halfHours += lf_stayHalfHours(now, ac.aircraft.parkedSince);
  }
  if (!recompute) return count;
  // Half hours become hours, plus 0.5: three aircraft parked 9 half hours in all give 9 / 6 + 0.5
  // = 2.0.
  const float average = count == 0 ? 0.0f : static_cast<float>(halfHours) / (2.0f * count) + 0.5f;
  const auto shown = static_cast<std::uint64_t>(count);
  const DisplayState before = mainWindow.snapshot();
  if (before.liveParkedHours != average || before.liveParkedCount != shown)
    mainWindow.update(parkBandRect, [average, shown](DisplayState& d) {
      d.liveParkedHours = average;
      d.liveParkedCount = shown;
    });
  return count;
}
