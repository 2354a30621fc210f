#include "simlink/sim_client.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/shell/main_window.h"
#include "core/shell/run_state.h"
#include "core/shell/sim_closed.h"
#include "core/shell/simulator_install.h"
#include "core/shell/status_line.h"
#include "core/text.h"
#include "core/version.h"
#include "simlink/command_queues.h"
#include "simlink/dispatch.h"
#include "simlink/frame_sender.h"
#include "simlink/link_handlers.h"
#include "simlink/link_state.h"
#include "simlink/link_timer.h"
#include "simlink/own_objects.h"
#include "simlink/registration.h"
#include "simlink/result_queue.h"
#include "simlink/sim_calls.h"

#include <exception>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto openRetry = 100ms;
constexpr auto dispatchStep = 1ms;
// How often the lists of objects waiting to be identified are looked through.
constexpr auto ageingStep = 1s;
// How soon a stop request is seen while no message comes.
constexpr auto stopCheck = 50ms;
// How long the ending link waits for creations still on their way.
constexpr auto lateCreationWait = 5s;

enum class SessionEnd {
  stopped,       // the run asked the thread to stop
  simulatorGone, // the connection was lost or the simulator quit after it had answered
  neverAnswered, // the connection was lost before the simulator answered the open request
  refused,       // the simulator is not the one the user installed
};

// The user error's code, from the text it starts with ("78: ...").
std::int32_t lf_userErrorCode(const char* text) {
  std::int32_t code = 0;
  for (; *text >= '0' && *text <= '9'; ++text) code = code * 10 + (*text - '0');
  return *text == ':' ? code : 0;
}

void lf_showWaiting() {
  std::string version;
  try {
    version = gf_getP3DVersion();
  } catch (const std::exception&) {
    // The run's version then: the message must not end the link.
    version = std::to_string(simLinkState.simMajorVersion.load());
  }
  gf_showMessage(fmt::format("Waiting for Prepar3Dv{} ...", version), true);
  gf_log("\n");
  gf_requestRepaint(topBandRect);
}

// Shows the error that ends the link's work and stops the run for it; false for a refused
// simulator, which waits for the user to name the right install path (that restarts the run).
// The other errors would only come back with a restart: the run ends and the error stays in
// view.
bool lf_stopRunFor(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const hvm::UserErrorException& e) {
    const char* text = e.what();
    gf_showError(*text != '\0' ? text : "Unknown exception");
    if (lf_userErrorCode(text) == 78) return false;
    runState.flightRunning.store(false);
    gf_requestStop(ExitReason::SystemError, 0);
  } catch (const std::exception& e) {
    gf_showError(e.what());
    runState.flightRunning.store(false);
    gf_stopForSimClosed();
  } catch (...) {
    gf_showError(fmt::format("Exception in {}", "SimClient"));
    runState.flightRunning.store(false);
    gf_stopForSimClosed();
  }
  return true;
}

std::string lf_errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "of unknown type";
  }
}

// Gives up what waits too long to be identified: a creation the simulator never carried out
// becomes a failed creation for live traffic, which says nothing about its title.
void lf_ageOwnObjects() {
  for (const SimResultData& failed : gf_ageOwnObjects(LinkClock::now(), runState.flightRunning.load()))
    gf_pushSimResult(failed);
}

SessionEnd lf_dispatchUntilStopped(const std::stop_token& stop, SimConnectClient* handle, MessageSignal& arrived) {
  TimerResolution oneMillisecond;
  auto lastAgeing = std::chrono::steady_clock::now();
  // An error in a message has ended the run. The connection stays until the run stops the
  // thread: closing down sends the removals of the run's aircraft through it, and the
  // simulator keeps a client's aircraft after the client has gone.
  bool runEnded = false;
  while (!stop.stop_requested()) {
    SimConnectResult result = simconnectOk;
    try {
      result = simCalls.SimConnect_CallDispatch(handle, &gf_dispatchProc, nullptr);
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      if (runEnded)
        badSimData.write("after the end", fmt::format("SimClient: {} while the run ends", lf_errorText(error)),
                         &gf_log);
      else if (!lf_stopRunFor(error))
        return SessionEnd::refused;
      runEnded = true;
    }
    const auto returned = std::chrono::steady_clock::now();
    if (simLinkState.quitReceived) return SessionEnd::simulatorGone;
    if (result < 0) {
      gf_log(fmt::format("SimConnect connection lost ({:#010x})", static_cast<std::uint32_t>(result)));
      return simLinkState.openReplied ? SessionEnd::simulatorGone : SessionEnd::neverAnswered;
    }
    gf_sendLinkRequests();
    if (returned - lastAgeing >= ageingStep) {
      lf_ageOwnObjects();
      lastAgeing = returned;
    }
    // Where the library signals every message, the thread sleeps until one comes (a Frame is
    // handled the moment it is there) or it looks for a stop request: a wake-up every
    // millisecond would only compete with the Frames' own for the processor. (No stop
    // callback wakes it: this toolchain's stop callbacks can hang their thread's end.)
    arrived.waitUntil(returned + (arrived.signals() ? stopCheck : dispatchStep));
  }
  return SessionEnd::stopped;
}

// Creations still on their way when the run stops: the simulator may make their aircraft any
// moment and keeps them after the link has gone, where nobody would ever move or remove them.
// While the flight runs (the simulator creates nothing while it does not), the link waits a
// little for them and identifies what comes, so that it leaves with the rest.
void lf_awaitPendingCreations(SimConnectClient* handle, MessageSignal& arrived) {
  if (ownObjects.pendingCreates.empty() || simLinkState.simConnectError.load()) return;
  const auto giveUp = std::chrono::steady_clock::now() + lateCreationWait;
  while (!ownObjects.pendingCreates.empty() && runState.flightRunning.load() && !simLinkState.quitReceived) {
    if (std::chrono::steady_clock::now() >= giveUp) break;
    SimConnectResult result = simconnectOk;
    try {
      result = simCalls.SimConnect_CallDispatch(handle, &gf_dispatchProc, nullptr);
    } catch (...) {
      badSimData.write("after the end",
                       fmt::format("SimClient: {} while the run ends", lf_errorText(std::current_exception())),
                       &gf_log);
    }
    if (result < 0) return;
    gf_sendLinkRequests();
    arrived.waitUntil(std::chrono::steady_clock::now() + (arrived.signals() ? stopCheck : dispatchStep));
  }
  if (const std::size_t left = ownObjects.pendingCreates.size(); left > 0)
    gf_logWarning(fmt::format("{} creation{} of {} not identified as the link closes: the simulator may still make "
                              "{} aircraft",
                              left, gf_plural(left), programName, left == 1 ? "its" : "their"));
}

// Whatever is still ours in the simulator when the link ends leaves it now, while the
// connection can carry it: the run's own removals may not all have been sent (closing down
// does not wait for a simulator it takes for closed, the error flag dropped them, or closing
// down stopped waiting). On a connection that is gone the first removal fails at once and
// nothing more is tried.
void lf_removeOwnObjects() {
  SimConnectClient* handle = simLinkState.simConnectHandle.load();
  const std::vector<std::uint32_t> ours = gf_ownObjectIds();
  if (handle == nullptr || ours.empty()) return;
  std::size_t removed = 0;
  simCalls.beginPacketBatch(handle);
  for (const std::uint32_t id : ours) {
    if (simCalls.SimConnect_AIRemoveObject(handle, id, gf_simId(SimRequestId::RemoveObject)) < 0) break;
    gf_forgetOwnObject(id);
    ++removed;
  }
  const bool sent = simCalls.endPacketBatch(handle) >= 0 && removed == ours.size();
  if (sent)
    gf_log(fmt::format("{} aircraft of {} removed from the simulator as the link closes", removed, programName));
  else
    gf_logWarning(fmt::format("{} aircraft of {} could not be removed from the simulator as the link closes",
                              ours.size() - removed, programName));
}

// No caller holding the command mutex can meet a closed handle: it is taken away first.
void lf_closeConnection() {
  SimConnectClient* handle = nullptr;
  {
    std::lock_guard lock(simCommands.commandMutex);
    handle = simLinkState.simConnectHandle.exchange(nullptr);
  }
  if (handle == nullptr) return;
  if (simCalls.SimConnect_Close(handle) >= 0)
    gf_log("SimConnect closed ok");
  else
    gf_logWarning("Closing SimConnect failed?!");
}

// Returns how the session ended (stopped when no connection was ever made).
SessionEnd lf_runLink(const std::stop_token& stop, MessageSignal& arrived) {
  bool waitingShown = false;
  bool openFailureLogged = false;
  while (!gf_stopOrClosed() && !stop.stop_requested()) {
    if (!waitingShown) {
      lf_showWaiting();
      waitingShown = true;
    }
    SimConnectClient* handle = nullptr;
    const SimConnectResult opened = simCalls.SimConnect_Open(&handle, "Hivemoor", nullptr, 0, arrived.handle(), 0);
    if (opened < 0 || handle == nullptr) {
      // Said once: a simulator that is not started yet is the usual case, but a wrong
      // SimConnect.cfg would otherwise fail here silently forever.
      if (!openFailureLogged)
        gf_log(fmt::format("SimConnect_Open failed ({:#010x}), trying again every 100 ms",
                           static_cast<std::uint32_t>(opened)));
      openFailureLogged = true;
      gf_linkSleepUntil(std::chrono::steady_clock::now() + openRetry);
      continue;
    }
    simLinkState.openReplied = false;
    simLinkState.quitReceived = false;
    simLinkState.simConnectHandle.store(handle);
    gf_registerSimData();
    const SessionEnd end = lf_dispatchUntilStopped(stop, handle, arrived);
    if (end == SessionEnd::neverAnswered) {
      lf_closeConnection();
      gf_linkSleepUntil(std::chrono::steady_clock::now() + openRetry);
      continue;
    }
    if (end == SessionEnd::simulatorGone) {
      runState.flightRunning.store(false);
      gf_stopForSimClosed();
    }
    return end;
  }
  return SessionEnd::stopped;
}

} // namespace

void SimClient(std::stop_token stop) {
  // Outlives the connection, which signals it until it is closed.
  MessageSignal arrived;
  SessionEnd end = SessionEnd::stopped;
  try {
    end = lf_runLink(stop, arrived);
  } catch (...) {
    lf_stopRunFor(std::current_exception());
  }
  try {
    gf_rememberUserStand();
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("SimClient: {}", e.what()));
  }
  mainWindow.update(topBandRect, [](DisplayState& d) { d.simConnected = false; });
  if (end == SessionEnd::stopped)
    if (SimConnectClient* handle = simLinkState.simConnectHandle.load()) lf_awaitPendingCreations(handle, arrived);
  if (end != SessionEnd::simulatorGone) lf_removeOwnObjects();
  lf_closeConnection();
  badSimData.flush(&gf_log);
}

std::jthread gf_startSimClient() { return std::jthread(&SimClient); }
