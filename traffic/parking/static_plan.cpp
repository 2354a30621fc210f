/*
 * Loads the park airport's stand file and plans which stands get static aircraft, keeping the
 * shared state of this stay in `wantedList`, `staticParking`, `standList` and `parking`.
 * `gf_updateParkAirport` is the per-call entry: when `staticParking.parkStart` is set it reads the
 * file with `lf_readParkedFile` and, on success, plans with `lf_planStaticParking`; on failure it
 * leaves the airport. Planning clears the stand marks, excludes the reserved and user stands and
 * derives the wanted count. It then searches real options with a growing fit in half hours, and
 * soft ones if still short. The result is `wantedList`, ordered with the largest `fitHalfHours`
 * first.
 */
#include "traffic/parking/static_plan.h"

#include "airports/airport_files.h"
#include "airports/learned_writer.h"
#include "airports/park_airport.h"
#include "core/log.h"
#include "core/random.h"
#include "core/settings/control_port.h"
#include "core/settings/parameters.h"
#include "core/shell/control_refresh.h"
#include "core/shell/main_window.h"
#include "core/shell/requests.h"
#include "core/shell/status_line.h"
#include "core/shell/week_clock.h"
#include "core/text.h"
#include "feeds/traffic_reader.h"
#include "simlink/park_stands.h"
#include "simlink/user_state.h"
#include "traffic/live_limit.h"
#include "traffic/parking/park_airports.h"
#include "traffic/parking/parking_state.h"
#include "traffic/parking/stand_option_search.h"
#include "traffic/parking/stand_queries.h"
#include "traffic/parking/static_renewal.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <gsl/narrow>
#include <mutex>

// Stands still to be filled with static aircraft, each with its fit in half hours; the renewal
// code takes entries out as aircraft are kept.
WantedList wantedList;
StaticParkingState staticParking;

namespace {

// Day 1 is Monday and day 7 is Sunday.
constexpr std::array<std::string_view, 7> dayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

std::string lf_dayName(std::int32_t day) {
  return day >= 1 && day <= 7 ? std::string(dayNames[static_cast<std::size_t>(day - 1)]) : "???";
}

std::string lf_hoursText(std::int32_t halfHours) { return gf_numberText(static_cast<float>(halfHours * 0.5 + 0.5)); }

// The search marks the stands it fills, so this count before and after a pass measures what the
// pass found.
std::int32_t lf_takenByStatic() {
  return static_cast<std::int32_t>(
      std::count_if(standList.begin(), standList.end(), [](const StandData& s) { return s.takenByStatic; }));
}

// A file whose stands have no usable position or size would place aircraft nowhere.
std::string lf_checkStands(const StandList& stands) {
  // Returns the message for the first failing stand; an empty string means every stand has finite
  // values and a radius of zero or more.
  for (const auto& s : stands)
    if (!std::isfinite(s.lat) || !std::isfinite(s.lon) || !std::isfinite(s.radius) || !std::isfinite(s.heading) ||
        s.radius < 0.0)
      return fmt::format("{} {}: stand {} has no valid position or size", "lf_readParkedFile", currentParkAirport.code,
                         s.name);
  return {};
}

// Hands the name and position of every stand to `gf_publishParkStands` under the park airport's
// code.
void lf_publishStands() {
  std::vector<ParkStandPoint> points;
  points.reserve(standList.size());
  for (const auto& s : standList) points.push_back({s.name, s.lat, s.lon});
  gf_publishParkStands(currentParkAirport.code, std::move(points));
}

void lf_allowSoftLearning() {
  // Soft learning is blocked only for a file with a real quality factor of 45 or more and at least
  // 20 stands. A switched-on setting is then turned off and `learnedParamChanged` is flagged, and
  // the control is greyed out.
  const bool notAllowed = qualityFactors.Qf_real >= 45 && standList.size() >= 20;
  staticParking.softLearningAllowed = !notAllowed;
  if (notAllowed) {
    if (LEARN_SOFT.get()) {
      LEARN_SOFT.set(false);
      gf_setControlCheck(LEARN_SOFT.controlId, false);
      learnedParamChanged.store(true);
    }
    gf_enableControl(LEARN_SOFT.controlId, false);
  } else {
    gf_enableControl(LEARN_SOFT.controlId, true);
  }
}

// An existing entry moves to the front and takes the user's stand only when that stand is
// non-empty and new. Without an entry, a new one is put at the front.
void lf_keepUserStand(const std::string& userStand) {
  const auto entry = gf_findParkAirportEntry(currentParkAirport.code);
  if (entry != parkAirportList.end()) {
    // The park airport's entry leads the list while it is the park airport.
    parkAirportList.splice(parkAirportList.begin(), parkAirportList, entry);
    if (!userStand.empty() && userStand != entry->stand) {
      entry->stand = userStand;
      gf_addMyParkAirport(currentParkAirport.code);
    }
    return;
  }
  parkAirportList.push_front({currentParkAirport.code, userStand, currentParkAirport.lat, currentParkAirport.lon, 0.0});
  gf_addMyParkAirport(currentParkAirport.code);
}

// The remembered stand is kept only if a stand of that name exists in the freshly read list; the
// display is told whether it was found.
void lf_setReservedStand() {
  const auto entry = gf_findParkAirportEntry(currentParkAirport.code);
  if (entry != parkAirportList.end() && !entry->stand.empty()) {
    const bool exists = gf_findStandByName(entry->stand) != standList.end();
    reservedStand = exists ? entry->stand : std::string();
    mainWindow.update(parkBandRect, [exists](DisplayState& d) {
      d.reservedStandValid = exists;
      d.reservedStandName = reservedStand;
    });
    return;
  }
  reservedStand.clear();
  mainWindow.update(parkBandRect, [](DisplayState& d) { d.reservedStandName.clear(); });
}

} // namespace

// `call_once` makes repeated calls reserve the capacity only once.
void gf_reserveStaticParking() {
  static std::once_flag reserved;
  std::call_once(reserved, [] {
    wantedList.reserve(512);
    parking.liveParkedList.reserve(64);
  });
}

void gf_resetStaticParking() {
  wantedList.clear();
  staticParking.parkStart = false;
  staticParking.softLearningAllowed = true;
  parking.skippedOptions.clear();
  parking.seenCallsigns.clear();
  parking.liveParkedList.clear();
  gf_clearRenewalLists();
  gf_resetParkAirports();
}

// Position of the user's aircraft as last reported in the traffic state.
GeoPosition gf_userPosition() { return {traffic.userAcState.latitude, traffic.userAcState.longitude}; }

// Returns the same snapshot it logs, so that the log and the planning use one time even if the
// clock moves on.
WeekTime lf_logWeekTime() {
  const WeekTime now = currentWeekTime.load();
  gf_log(fmt::format("\n{} (utc) It is day {} ({}), {} hours", gf_trafficTimeOfDay(), now.day, lf_dayName(now.day),
                     lf_hoursText(now.slot)));
  return now;
}

// Renewal removes a static whose coupled callsign shows up among these collected live callsigns.
void lf_takeCollectedCallsigns() { parking.seenCallsigns = trafficReader.takeCollectedCallsigns(); }

// All three marks and the option skips of an earlier search are cleared so that a new search
// starts from free stands.
void lf_clearStandMarks() {
  for (auto& s : standList) s.takenByStatic = s.excluded = s.nextToTaken = false;
  gf_clearOptionSkips();
}

// Excluded stands are not filled; the user's stand is looked up only when it differs from the
// reserved one.
void lf_excludeReservedAndUserStand() {
  if (!reservedStand.empty())
    if (const auto s = gf_findStandByName(reservedStand); s != standList.end()) s->excluded = true;
  const std::string us = gf_userStand(gf_userPosition());
  if (!us.empty() && us != reservedStand)
    if (const auto s = gf_findStandByName(us); s != standList.end()) s->excluded = true;
}

// The percentage comes from the custom setting when it is zero or more, and from
// `parking_percentage` otherwise. One or no stand, or 2–3 stands below 50 %, gives 1. Anything
// else gives round(n * pct / 100), capped by `MAX_PARK_SEL`. For example, 40 stands at 25 % give
// 10, while 2 stands at 20 % give 1 rather than 0. A `MAX_PARK_SEL` of 0 or less wants nothing.
std::int32_t lf_computeWantedStatics() {
  const std::int32_t maxPark = MAX_PARK_SEL.get();
  std::int32_t wanted = 0;
  std::int32_t shownPercent = parking_percentage.get();
  if (maxPark > 0) {
    // A percentage outside 0..100 from a file or an old setting would wrap or overflow.
    const std::int32_t custom = CUSTOM_PARKING_PERCENTAGE.get();
    const std::int32_t pct = std::clamp(custom >= 0 ? custom : parking_percentage.get(), 0, 100);
    const auto n = static_cast<std::int64_t>(standList.size());
    const std::int64_t d = n <= 1 || ((n == 2 || n == 3) && pct < 50) ? 1 : std::llround(n * pct / 100.0);
    wanted = gsl::narrow<std::int32_t>(std::min<std::int64_t>(maxPark, d));
    shownPercent = gf_percentage(wanted, n);
  }
  staticParking.wantedCount = wanted;
  staticParking.wantedPercent = shownPercent;
  mainWindow.update(parkBandRect, [wanted, shownPercent](DisplayState& d) {
    d.wantedCount = wanted;
    d.wantedPercent = shownPercent;
  });
  return wanted;
}

// Fit goes up from 0, one `lf_searchStands` pass per step. A pass that reaches the target returns
// true and leaves its batch to the caller. A pass that falls short has its batch added to
// `wantedList`.
bool lf_searchStandsUpToMaxFit(WeekTime week, bool real, std::int32_t target, WantedList& batch) {
  // A target of zero or less counts as reached without searching, and the fit markers stay
  // untouched.
  if (target <= 0) return true;
  const std::int32_t before = lf_takenByStatic();
  const std::int32_t maxFit = std::clamp(MAX_FIT.get(), 0, 47);
  std::int32_t fit = 0;
  std::int32_t taken = before;
  bool ok = false;
  for (;; ++fit) {
    lf_searchStands(week, real ? realOptions : softOptions, fit, batch);
    taken = lf_takenByStatic();
    if (taken >= target) {
      ok = true;
      break;
    }
    wantedList.insert(wantedList.end(), batch.begin(), batch.end());
    batch.clear();
    // After the pass at `maxFit` the loop leaves with the fit one above it: with a `maxFit` of 3,
    // passes 0..3 run and 4 is recorded.
    if (fit + 1 > maxFit) {
      ++fit;
      break;
    }
  }
  if (real) {
    staticParking.realFitReached = fit;
    staticParking.softFitReached = -1;
  } else {
    staticParking.softFitReached = fit;
  }
  const std::int32_t found = taken - before;
  if (found > 0) {
    const std::string dayPart = WEEK.get() ? std::string(", week") : fmt::format(", day {}", week.day);
    gf_log(fmt::format("{} {} position{} found, Max fit={} hours{}{}", found, real ? "real" : "soft", gf_plural(found),
                       lf_hoursText(maxFit), dayPart,
                       fmt::format(", hh:{} or {} hrs, fit: {} hour", week.slot, lf_hoursText(week.slot),
                                   lf_hoursText(std::min(fit, maxFit)))));
  }
  // Only a soft pass that found something sets the flag, so a real pass clears it.
  parking.softFound = !real && found > 0;
  const bool softFound = parking.softFound;
  mainWindow.update(parkBandRect, [softFound](DisplayState& d) { d.softFound = softFound; });
  return ok;
}

// Only the last batch, the one that reached the target, is shuffled, so with randomness on, the
// trimmed excess falls randomly among stands of the same fit. When the target is not reached,
// every batch is already in `wantedList` and nothing is trimmed.
void lf_searchStandsOfKind(WeekTime week, std::int32_t target, std::int32_t counted, bool real) {
  WantedList batch;
  batch.reserve(512);
  if (!lf_searchStandsUpToMaxFit(week, real, target, batch)) return;
  if (gf_randomOn()) std::shuffle(batch.begin(), batch.end(), gf_randomEngine());
  wantedList.insert(wantedList.end(), batch.begin(), batch.end());
  // `counted` aircraft already occupy stands and count towards the target; for example, a target
  // of 10 with 3 counted and 9 wanted entries gives an excess of 2.
  const auto excess = static_cast<std::int64_t>(wantedList.size()) + counted - target;
  if (excess > 0)
    wantedList.resize(wantedList.size() - static_cast<std::size_t>(std::min<std::int64_t>(
                                              excess, static_cast<std::int64_t>(wantedList.size()))));
}

// Both fit markers restart so that a soft pass is recorded only if it runs; the soft pass needs
// the real one to fall short and soft or fake parking to be on.
void lf_searchRealThenSoft(WeekTime week, std::int32_t target, std::int32_t counted) {
  staticParking.realFitReached = 0;
  staticParking.softFitReached = -1;
  lf_searchStandsOfKind(week, target, counted, true);
  if (counted + static_cast<std::int64_t>(wantedList.size()) < target && (PARK_SOFT.get() || PARK_FAKE.get()))
    lf_searchStandsOfKind(week, target, counted, false);
}

// The lists and the display's parked hours are reset before searching, so nothing from an earlier
// stay or plan survives.
void lf_planStaticParking() {
  const WeekTime now = lf_logWeekTime();
  gf_showMessage("Making changes to airport parking parameters is disabled while static parking takes place ...",
                 false);
  wantedList.clear();
  gf_clearRenewalLists();
  parking.liveParkedList.clear();
  parking.softFound = false;
  mainWindow.update(parkBandRect, [](DisplayState& d) {
    d.staticParkedHours = -1.0f;
    d.liveParkedHours = -1.0f;
    d.softFound = false;
  });
  lf_takeCollectedCallsigns();
  lf_clearStandMarks();
  lf_excludeReservedAndUserStand();
  const std::int32_t wanted = lf_computeWantedStatics();
  if (static_cast<std::int64_t>(wantedList.size()) < wanted) lf_searchRealThenSoft(now, wanted, 0);
  // Ascending order makes the following resize keep the entries of the smallest fit.
  std::sort(wantedList.begin(), wantedList.end(),
            [](const auto& a, const auto& b) { return a.fitHalfHours < b.fitHalfHours; });
  if (static_cast<std::int64_t>(wantedList.size()) > wanted)
    wantedList.resize(static_cast<std::size_t>(std::max(wanted, 0)));
  const auto count = static_cast<std::int64_t>(wantedList.size());
  if (count > 0) {
    // An empty stand list gives 0 % instead of dividing by zero; for example, 10 of 40 stands give
    // 25 %.
    const std::int64_t pct = standList.empty() ? 0 : std::llround(count * 100.0 / standList.size());
    gf_log(fmt::format("{} positions ({}% vs wanted {}%, with Max fit={} hours)\n", count,
                       gsl::narrow<std::int32_t>(pct), parking_percentage.get(), lf_hoursText(MAX_FIT.get())));
    // Largest fit first is the order in which the aircraft are placed.
    std::sort(wantedList.begin(), wantedList.end(),
              [](const auto& a, const auto& b) { return a.fitHalfHours > b.fitHalfHours; });
    // The park controls stay disabled while planned aircraft are waiting to be placed.
    gf_disableParkControls();
  } else {
    gf_log("no parking positions found");
    gf_enableParkControls();
  }
}

// The stand list is emptied before reading, so a failed read leaves no stands of an earlier
// airport.
std::string lf_readParkedFile() {
  // What an earlier stay could not save is written first: it may be this airport's.
  learnedWriter.finish();
  standList.clear();
  gf_standListReplaced();
  const std::string& code = currentParkAirport.code;
  std::string err;
  const std::string path = gf_findAirportFile(code);
  if (path.empty()) {
    err = fmt::format("{} {} not found", "lf_readParkedFile", code);
  } else if (path.size() >= 7 && path.find("unknown") != std::string::npos) {
    err = fmt::format("{} {} has publisher:{}, {}", "lf_readParkedFile", code, "unknown", path);
  } else {
    parkAirportFileInfo.airport_name.clear();
    parkAirportFileInfo.publisher.clear();
    parkAirportFileInfo.altitude = 0;
    // The file's settings and its quality may switch soft learning off for this airport
    // only; the user's own choice comes back when it is left.
    if (!staticParking.learnSoftHeld) {
      staticParking.userLearnSoft = LEARN_SOFT.get();
      staticParking.learnSoftHeld = true;
    }
    // A broken file costs this airport, not the run.
    try {
      err = gf_readApf(path, parkAirportFileInfo, qualityFactors, standList);
      if (err.empty()) err = lf_checkStands(standList);
    } catch (const std::exception& e) {
      err = fmt::format("{} {}: {}", "lf_readParkedFile", code, e.what());
    }
    // A failed read or check leaves no stands and marks the airport as not loaded.
    if (!err.empty()) {
      standList.clear();
      parkAirportLoaded.store(false);
    } else {
      lf_allowSoftLearning();
      // The user's stand is recorded before `lf_setReservedStand`, which then reserves the stand
      // now kept in the entry.
      if (userOnGroundKnown.load()) lf_keepUserStand(gf_userStand(gf_userPosition()));
      standList.shrink_to_fit();
      lf_setReservedStand();
    }
    // Leaving the airport compares against this value to tell whether the user changed soft
    // learning during the stay.
    staticParking.learnSoftAfterLoad = LEARN_SOFT.get();
    gf_standListReplaced();
  }
  if (err.empty()) lf_publishStands();
  const bool loaded = err.empty();
  const std::string name = parkAirportFileInfo.airport_name;
  mainWindow.update(parkBandRect, [loaded, name](DisplayState& d) {
    d.parkFileLoaded = loaded;
    d.parkAirportNameText = name;
  });
  // The count of stand updates starts again for the newly read list.
  standUpdateCount = 0;
  return err;
}

void gf_updateParkAirport(bool showMessage) {
  gf_applyRecordedUserStand();
  // Pending placements have all been made, so controls come back and the counts are refreshed.
  if (parkBusy.load() && wantedList.empty()) {
    gf_enableParkControls();
    gf_clearMessage();
    gf_countStatics(true);
    gf_countLiveParked(true);
  }
  if (staticParking.parkStart) {
    gf_clearMessage();
    staticParking.parkStart = false;
    // The file is read and planned only once per start request, since the flag is cleared first.
    const std::string err = lf_readParkedFile();
    if (err.empty()) {
      lf_planStaticParking();
    } else {
      gf_showMessage(err, true);
      gf_noteParkAirportFailure(currentParkAirport.code);
      lf_leaveParkAirport();
    }
    gf_enableControl(DESTINATION.controlId, true);
    return;
  }
  const GeoPosition position = gf_userPosition();
  // A position within 0.0001° of 0,0 is taken as not yet known.
  if (std::abs(position.latitude) <= 0.0001 && std::abs(position.longitude) <= 0.0001) return;
  lf_refreshParkAirportDistances(position);
  if (!currentParkAirport.code.empty())
    lf_checkParkAirportInSight(position);
  else
    lf_chooseParkAirport(position, showMessage);
}
