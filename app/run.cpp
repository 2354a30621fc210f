/*
 * Starts one run and holds the run's threads. gf_run prepares the window and storage and starts
 * the simulator client on a jthread. It waits for a running flight and a known user position. Then
 * it starts the RealTraffic server unless Aerowinx is set, followed by the QNH reader and, 2 s
 * later, the traffic reader. After waiting up to 15 s for first traffic, it enters gf_mainLoop.
 * Each wait checks gf_stopOrClosed and returns early. gf_stopSimClient and gf_stopReaders end the
 * threads for closing down. The user aircraft is kept in runFlow.userAc and passed on to the
 * traffic service.
 */
#include "app/run.h"

#include "app/main_loop.h"
#include "core/log.h"
#include "core/settings/control_port.h"
#include "core/settings/parameters.h"
#include "core/shell/auto_range.h"
#include "core/shell/main_window.h"
#include "core/shell/reader_stop.h"
#include "core/shell/repaint.h"
#include "core/shell/run_state.h"
#include "core/shell/week_clock.h"
#include "feeds/adding_stack.h"
#include "feeds/qnh_reader.h"
#include "feeds/realtraffic_link.h"
#include "feeds/traffic_reader.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

using namespace std::chrono_literals;

// The run's shared flow state; closing down's gf_resetRunState resets its fields for a restart.
RunFlow runFlow;

namespace {

// Worker thread only.
std::jthread simClientThread;
// Set by the link's thread as it ends: a link that has stopped by itself is not waited for.
std::atomic<bool> simClientEnded{false};
// Joined by gf_stopReaders; a reader that was never started leaves its handle not joinable.
std::thread qnhReaderThread;
std::thread trafficReaderThread;

// A position within 0.0001 degrees of 0,0 counts as not yet known.
bool lf_positionKnown(const UserAcData& user) {
  return std::fabs(user.latitude) > 0.0001 || std::fabs(user.longitude) > 0.0001;
}

} // namespace

// Installed in gf_run as the auto range's source of the user's situation.
AutoRangeSituation gf_autoRangeSituation() {
  const auto user = gf_userAc();
  AutoRangeSituation situation;
  situation.onGround = gf_callOr(runServices.link.userOnGround, false);
  situation.altitudeFt = user.altitude;
  situation.user = {user.latitude, user.longitude};
  situation.firstParkAirport = gf_callOr(runServices.traffic.firstParkAirport, std::nullopt);
  return situation;
}

namespace {

void lf_refreshUserAc() {
  if (runServices.link.gf_requestUserAcPosition) gf_setUserAc(runServices.link.gf_requestUserAcPosition());
}

// A reader's failure of any kind ends the run as its own errors do.
std::thread lf_startReader(const std::function<void(std::int32_t)>& procedure, const std::string& name,
                           std::int32_t port) {
  // With no procedure, a default thread is returned; it is not joinable, so gf_stopReaders skips
  // it.
  if (!procedure) return {};
  // The procedure, name and port are copied into the thread, which outlives the caller's
  // arguments.
  return std::thread([procedure, name, port] {
    try {
      procedure(port);
    } catch (const std::exception& e) {
      gf_stopForReaderError(name, e.what());
    } catch (...) {
      gf_stopForReaderError(name, "unknown error");
    }
  });
}

void lf_showLinkState(bool linkUp) {
  realTrafficLink.linkUp = linkUp;
  gf_requestRepaint(topBandRect);
}

} // namespace

// The traffic service's state is preferred, with runFlow.userAc as gf_callOr's fallback.
UserAcData gf_userAc() { return gf_callOr(runServices.traffic.userAcState, runFlow.userAc); }

void gf_setUserAc(const UserAcData& user) {
  runFlow.userAc = user;
  gf_call(runServices.traffic.setUserAcState, user);
}

std::int64_t gf_simUtcSeconds() { return gf_callOr(runServices.link.simUtcSeconds, std::int64_t{0}); }

// The stop request reaches the client through its stop_token; the join then waits for it to
// return.
void gf_stopSimClient() {
  if (!simClientThread.joinable()) return;
  simClientThread.request_stop();
  simClientThread.join();
}

// Started and not ended by itself: lf_removeRunTraffic waits for removals only while this holds.
bool gf_simClientRunning() { return simClientThread.joinable() && !simClientEnded.load(); }

void gf_stopReaders() {
  // Both flags are raised before either join, so both readers can wind down at the same time.
  qnhReader.stop = true;
  trafficReader.stop = true;
  if (qnhReaderThread.joinable()) qnhReaderThread.join();
  if (trafficReaderThread.joinable()) trafficReaderThread.join();
}

// Waits in three stages: first, every 100 ms, for a running flight with no SimConnect error; then,
// every 500 ms, for a position the link knows and is not 0,0; then, after asking for title and
// model, every 200 ms, for a position that is not 0,0. Returns false when a stop or close came
// first.
bool gf_waitForFlight() {
  const auto& link = runServices.link;
  while (!runState.flightRunning.load() || gf_callOr(link.simConnectError, false)) {
    gf_sleepFor(100ms);
    if (gf_stopOrClosed()) break;
  }
  if (gf_stopOrClosed()) return false;
  gf_call(link.gf_requestUserOnGroundEverySecond);
  while (!gf_callOr(link.userPositionKnown, false) || !lf_positionKnown(runFlow.userAc)) {
    lf_refreshUserAc();
    gf_sleepFor(500ms);
    if (gf_stopOrClosed()) break;
  }
  if (gf_stopOrClosed()) return false;
  gf_call(link.gf_requestUserAcTitleAndModel);
  while (!lf_positionKnown(runFlow.userAc)) {
    lf_refreshUserAc();
    gf_sleepFor(200ms);
    if (gf_stopOrClosed()) break;
  }
  return !gf_stopOrClosed();
}

namespace {
// A line's time stamp cut to whole seconds is not 0. Cut as a double: a feed's stamp beyond
// the range of a whole number is no whole number to convert.
bool lf_trafficSeen() { return std::trunc(trafficReader.lineTimestamp.load()) != 0.0; }
} // namespace

void gf_waitForFirstTraffic() {
  // The run also stops while it waits: closing the window must not wait for the traffic.
  for (int i = 0; i < 150; ++i) {
    if (lf_trafficSeen() || gf_stopOrClosed()) return;
    gf_sleepFor(100ms);
  }
  if (!lf_trafficSeen()) gf_log("No traffic in this region?");
}

void gf_run() {
  const auto& services = runServices;
  lf_showLinkState(false);
  mainWindow.update(topBandRect, [](DisplayState& d) { d.simConnected = false; });
  gf_setAutoRangeSource(gf_autoRangeSituation);

  gf_call(services.traffic.gf_reserveTraffic);
  gf_call(services.liveries.gf_reserveLiveryLists);
  gf_call(services.traffic.gf_installUserStandRecorder);
  gf_call(services.link.gf_initSimClient, P3D_VERSION.get());
  // Ends a client left from an earlier run before a new one takes the handle.
  gf_stopSimClient();
  if (services.link.SimClient) {
    // Cleared before the thread starts, so the previous run's end does not make the new client
    // look stopped.
    simClientEnded = false;
    simClientThread = std::jthread([client = services.link.SimClient](std::stop_token stop) {
      client(std::move(stop));
      simClientEnded = true;
    });
  }
  if (!gf_waitForFlight()) return;

  if (AUTO_RANGE.get()) {
    gf_applyAutoRange();
    // With the auto range on, the range box is switched off.
    gf_enableControl(RANGE.controlId, false);
  }
  if (realTrafficLink.detected.load() && !AEROWINX.get())
    gf_call(services.feeds.gf_startRealTrafficServer, PORT_NUMBER.get());
  else
    lf_showLinkState(true); // no TCP link is used
  if (gf_stopOrClosed()) return;
  mainWindow.update(topBandRect, [](DisplayState& d) { d.runStarting = false; });

  if (AEROWINX.get()) {
    realTrafficLink.professional = false;
  } else {
    gf_call(services.feeds.gf_waitForRealTraffic);
    if (realTrafficLink.professional.load()) gf_call(services.feeds.gf_sendSimTime, gf_simUtcSeconds());
  }
  if (gf_stopOrClosed()) return;

  // Traffic is not taken in while the readers start.
  gf_setAcceptingTraffic(false);
  qnhReaderThread = lf_startReader(services.feeds.QnhReader, qnhReader.name(), qnhPort);
  gf_sleepFor(2s);
  trafficReaderThread = lf_startReader(services.feeds.TrafficReader, trafficReader.name(), trafficPort);
  const auto user = gf_userAc();
  // The feeds get the user's position, and the traffic reader measures from it.
  gf_call(services.feeds.gf_sendUserPosition, user);
  trafficReader.setReference({user.latitude, user.longitude});
  gf_waitForFirstTraffic();
  if (gf_stopOrClosed()) return;
  // Set once before the main loop; the per-second step renews it from then on.
  currentWeekTime = gf_weekTime();
  gf_mainLoop();
}
