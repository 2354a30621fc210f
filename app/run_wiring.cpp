/*
 * Fills the run's service entries with the program's own calls and installs them.
 * gf_wireRunServices builds a local RunServices. It binds most entries straight to functions and
 * the rest to small lambdas that read the shared flags, tables and lists at each call. It then
 * hands the set to gf_wirePlatformCalls and only afterwards moves it into runServices in one
 * assignment. Last, it puts in the real clock and points the auto-range source and the destination
 * box's airport lookup at the run's own calls.
 */
#include "app/run_wiring.h"

#include "airports/addon_scan.h"
#include "airports/airport_list.h"
#include "airports/learned_writer.h"
#include "airports/park_airport.h"
#include "airports/stands.h"
#include "app/edit_boxes.h"
#include "app/run.h"
#include "core/files.h"
#include "core/log.h"
#include "core/refdata/dbase_tables.h"
#include "core/refdata/update_check.h"
#include "core/settings/parameters.h"
#include "core/version.h"
#include "feeds/qnh_reader.h"
#include "feeds/realtraffic_link.h"
#include "feeds/traffic_reader.h"
#include "liveries/livery_scan.h"
#include "liveries/livery_tables.h"
#include "liveries/matching_summary.h"
#include "simlink/command_queues.h"
#include "simlink/direct_calls.h"
#include "simlink/link_state.h"
#include "simlink/sim_client.h"
#include "simlink/user_state.h"
#include "traffic/flight_plans.h"
#include "traffic/live_limit.h"
#include "traffic/motion/conflicts.h"
#include "traffic/parking/park_airports.h"
#include "traffic/parking/stand_option_search.h"
#include "traffic/parking/static_plan.h"
#include "traffic/parking/static_renewal.h"
#include "traffic/removal.h"
#include "traffic/sim_results.h"
#include "traffic/traffic_state.h"
#include "traffic/traffic_tick.h"

#include <fmt/format.h>
#include <mutex>

namespace {

// Copies the seven fields the feed's position call takes, in UserPosition's order: latitude,
// longitude, pitch, bank, heading, altitude, ground speed.
UserPosition lf_userPosition(const UserAcData& user) {
  return {user.latitude, user.longitude, user.pitch, user.bank, user.heading, user.altitude, user.groundSpeed};
}

// Reads runServices at each call, not at installation, so it follows whatever findAirport entry is
// installed then; an empty entry answers none.
std::optional<GeoPosition> lf_findAirport(const std::string& code) {
  return gf_callOr(runServices.airports.findAirport, std::nullopt, code);
}

} // namespace

void gf_wireRunServices() {
  RunServices services;
  services.core.gf_checkDataVersions = gf_checkDataVersions;
  services.core.gf_readDbase = gf_readDbase;

  auto& link = services.link;
  link.gf_initSimClient = gf_initSimClient;
  link.SimClient = SimClient;
  // Each flag entry loads its atomic anew per call, so the run sees the latest value rather than
  // one captured at wiring.
  link.simConnectError = [] { return simLinkState.simConnectError.load(); };
  link.gf_handleSimConnectError = [] { gf_handleSimConnectError(); };
  link.gf_requestUserOnGroundEverySecond = gf_requestUserOnGroundEverySecond;
  link.gf_requestUserAcPosition = gf_requestUserAcPosition;
  link.userPositionKnown = [] { return userPositionKnown.load(); };
  link.gf_requestUserAcTitleAndModel = gf_requestUserAcTitleAndModel;
  link.userOnGround = [] { return userOnGround.load(); };
  link.gf_userHalfSpanNm = gf_userHalfSpanNm;
  link.simUtcSeconds = [] { return simUtcSeconds.load(); };
  // Both position buffers are emptied while commandMutex is held, the lock removalsPending also
  // takes, so no thread holding that lock sees one emptied and the other not.
  link.clearPositionBuffers = [] {
    std::lock_guard lock(simCommands.commandMutex);
    for (auto& buffer : simCommands.positionBuffers) buffer.clear();
  };
  link.gf_queueClientEvent = gf_queueClientEvent;
  // The range is read at each request, so a range changed between two requests applies to the next
  // one.
  link.gf_requestAircraftInRange = [] { gf_requestAircraftInRange(rangeMetres.load()); };
  link.removalsPending = [] {
    std::lock_guard lock(simCommands.commandMutex);
    return !simCommands.removeQueue.empty();
  };
  link.gf_resetSimLink = gf_resetSimLink;

  services.feeds.gf_startRealTrafficServer = gf_startRealTrafficServer;
  services.feeds.gf_waitForRealTraffic = gf_waitForRealTraffic;
  services.feeds.gf_sendSimTime = gf_sendSimTime;
  // The feed takes a UserPosition, not the simulator's UserAcData, so the entry converts before
  // sending.
  services.feeds.gf_sendUserPosition = [](const UserAcData& user) { gf_sendUserPosition(lf_userPosition(user)); };
  services.feeds.QnhReader = gf_runQnhReader;
  services.feeds.TrafficReader = gf_runTrafficReader;
  services.feeds.gf_closeRealTrafficLink = gf_closeRealTrafficLink;

  auto& liveries = services.liveries;
  liveries.gf_scanLiveries = gf_scanLiveries;
  liveries.gf_reserveLiveryLists = gf_reserveLiveryLists;
  liveries.gf_clearLiveryTables = gf_clearLiveryTables;
  liveries.gf_logLiveryMatchingSummary = gf_logLiveryMatchingSummary;
  liveries.gf_logNoLiveryMatches = gf_logNoLiveryMatches;
  liveries.gf_logNewNoLiveryMatches = gf_logNewNoLiveryMatches;

  auto& live = services.traffic;
  live.gf_reserveTraffic = gf_reserveTraffic;
  live.lf_handleAddingStack = lf_handleAddingStack;
  live.gf_processSimResults = gf_processSimResults;
  live.gf_resetTraffic = gf_resetTraffic;
  live.sendQueuedRemovals = gf_sendQueuedRemovals;
  live.gf_applyRecordedUserStand = gf_applyRecordedUserStand;
  live.gf_clearReservedStand = gf_clearReservedStand;
  live.gf_countLiveParked = gf_countLiveParked;
  live.gf_flushStatics = gf_flushStatics;
  live.gf_removeLiveAircraft = gf_removeLiveAircraft;
  live.removeAircraftFromSim = removeAircraftFromSim;
  live.emptyHexidTitleMap = [] { traffic.hexidTitleMap.clear(); };
  live.emptyGhostList = [] { traffic.ghostList.clear(); };
  // A folder that cannot be made throws and ends the run; there is nothing else to answer.
  live.gf_createFlightPlanFolder = [] { gf_createFlightPlanFolder(); };
  live.gf_removeFlightPlanFolder = gf_removeFlightPlanFolder;
  live.gf_applyMaxLive = gf_applyMaxLive;
  // Static parking at the park airport.
  live.gf_updateParkAirport = gf_updateParkAirport;
  live.gf_clearGroundTraffic = gf_clearGroundTraffic;
  live.parkAirportSet = [] { return !currentParkAirport.code.empty(); };
  // Shown in the window with its IATA code: "KLAX (LAX)".
  live.parkAirportCode = [] {
    // The empty check comes first, so that no airport gives an empty text rather than a formatted
    // one.
    return currentParkAirport.code.empty() ? std::string{} : gf_formatAirportCode(currentParkAirport);
  };
  live.parkAirportHasStands = [] { return !standList.empty(); };
  live.gf_adjustParking = gf_adjustParking;
  live.reservedStandSet = [] { return !reservedStand.empty(); };
  live.gf_rereadParkAirports = gf_rereadParkAirports;
  live.gf_countStatics = gf_countStatics;
  live.lf_searchForCoupledCsAroundThisTime = lf_searchForCoupledCsAroundThisTime;
  live.gf_removeStaticTwin = gf_removeStaticTwin;
  live.gf_removeCollidingStatic = gf_removeCollidingStatic;
  // A line naming an unknown airport is said where it is read; the run goes on without it.
  live.lf_readMyParkAirports = [] { lf_readMyParkAirports(); };
  live.gf_makeFirstParkAirport = gf_makeFirstParkAirport;
  // Only the front entry's latitude and longitude are copied; an empty list gives none before
  // front() is reached.
  live.firstParkAirport = []() -> std::optional<GeoPosition> {
    if (parkAirportList.empty()) return std::nullopt;
    return GeoPosition{parkAirportList.front().lat, parkAirportList.front().lon};
  };
  live.gf_installUserStandRecorder = gf_installUserStandRecorder;
  // Returns traffic.userAcState by value, so the caller holds a copy that later writes through
  // setUserAcState do not change.
  live.userAcState = [] { return traffic.userAcState; };
  live.setUserAcState = [](const UserAcData& user) { traffic.userAcState = user; };
  // These entries point into the shared traffic state, so the per-second step works on the lists
  // themselves, not on copies.
  live.liveList = &traffic.liveList;
  live.staticList = &traffic.staticList;
  live.twinCheckQueue = &traffic.twinCheckQueue;

  services.airports.gf_readAirports = gf_readAirports;
  // A lambda rather than the function itself, so the call is resolved here with no arguments.
  services.airports.gf_scanAddOnAirports = [] { gf_scanAddOnAirports(); };
  services.airports.findAirport = gf_airportPosition;
  // finish returns the paths that could not be written; each gets one warning, and the run goes
  // on.
  services.airports.gf_finishLearnedSaves = [] {
    for (const auto& path : learnedWriter.finish())
      gf_logWarning(fmt::format("'{}' could not be saved: what was learned is kept while {} runs", gf_pathText(path),
                                programName));
  };
  // gf_wirePlatformCalls gets the set before it is installed, so anything it changes goes in with
  // the same assignment.
  gf_wirePlatformCalls(services);
  // Installed only once all the wiring above is done; a read of runServices before this line finds
  // the previous entries.
  runServices = std::move(services);
  // Replaces any clock installed before, such as a test's, with the steady clock and real sleeps.
  runClock = gf_realRunClock();
  gf_setAutoRangeSource(gf_autoRangeSituation);
  // The destination box finds its airports where the run does.
  gf_setAirportLookup(lf_findAirport);
}
