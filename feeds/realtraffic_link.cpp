/*
 * Runs a loopback TCP server that RealTraffic connects to as a client, and exchanges the program's
 * messages with it. gf_startRealTrafficServer sets up the listening socket. gf_waitForRealTraffic
 * then waits for the client, asks its version and sets the edition from the reply. During the
 * flight, gf_sendSimTime and gf_sendUserPosition send messages. A failed send closes the client
 * socket, and gf_sendUserPosition then waits for a new client with report intake paused. State
 * lives in the global realTrafficLink, whose connected flag is atomic; the edition text sits
 * behind its own mutex.
 */
#include "feeds/realtraffic_link.h"

#include "core/geodesy.h"
#include "core/log.h"
#include "core/log_throttle.h"
#include "core/shell/repaint.h"
#include "core/shell/run_state.h"
#include "core/shell/status_line.h"
#include "core/time.h"
#include "core/version.h"
#include "feeds/adding_stack.h"
#include "feeds/live_traffic_hooks.h"
#include "feeds/reader_lamps.h"
#include "feeds/reply_watch.h"
#include "feeds/winsock_errors.h"

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <gsl/gsl>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

RealTrafficLink realTrafficLink;

namespace {

// Guards editionText, which is written from the version reply and read through
// gf_realTrafficEditionText.
std::mutex editionMutex;
std::string editionText;

// The waits look at the stop flags this often, so closing the window never hangs.
constexpr std::int32_t pollMs = 250;
// A wait that lets live traffic work goes round at the pace of the main loop.
constexpr std::int32_t turnMs = 10;
// A reply that reaches this many bytes is dropped whole.
constexpr std::size_t replyBufferSize = 16384;

// Called at the start of each server start, so a second start first lets go of the previous
// listener and Winsock.
void lf_releaseServer() {
  realTrafficLink.listenSocket.close();
  realTrafficLink.winsock.reset();
}

// Lets go of whatever part of the server was already built before throwing, so a failed start does
// not keep the port or Winsock.
[[noreturn]] void lf_serverFailure(const std::string& text) {
  lf_releaseServer();
  throw std::runtime_error(text);
}

// "level" read as a whole number; a fraction is cut off, and a float beyond the integers
// is simply not level 2 (converting it would be undefined).
bool lf_isLevel2(const nlohmann::json& level) {
  // For example, 2.7 is cut to 2 and counts as level 2, while 3 does not. The caller has already
  // made sure the value is a number.
  if (level.is_number_float()) return std::trunc(level.get<double>()) == 2;
  return level.get<std::int64_t>() == 2;
}

// No tick takes reports off the queue while the worker waits for RealTraffic, and the wait has
// no end: reports still broadcast meanwhile would pile up without bound and all fall due
// together, long after they were sent, once RealTraffic is back.
bool lf_waitWithoutReports() {
  // Returns the previous value, which finally puts back on every exit from the wait, a throw
  // included. If intake was already off, it stays off.
  const bool accepting = gf_setAcceptingTraffic(false);
  const auto restore = gsl::finally([accepting] { gf_setAcceptingTraffic(accepting); });
  return realTrafficLink.waitForClient(&gf_whileRealTrafficAway);
}

// A position counts as unknown only when both latitude and longitude lie within 0.0001 of zero.
bool lf_userPositionKnown(const UserPosition& user) {
  return std::fabs(user.latitude) > 0.0001 || std::fabs(user.longitude) > 0.0001;
}

} // namespace

std::string gf_realTrafficEditionText() {
  std::lock_guard lock(editionMutex);
  return editionText;
}

// The lock covers only the copy; the repaint is requested after it has been released.
void gf_setRealTrafficEditionText(const std::string& text) {
  {
    std::lock_guard lock(editionMutex);
    editionText = text;
  }
  gf_requestRepaint(feedDisplayRect);
}

// Steps run in order: release, Winsock start-up, resolving the loopback address for the port,
// socket, blocking mode, address reuse, bind and listen. Any failing step releases what was built
// and throws runtime_error with the step's error.
void gf_startRealTrafficServer(const std::string& port) {
  auto& link = realTrafficLink;
  lf_releaseServer();
  link.winsock.emplace();
  if (const auto result = link.winsock->result(); result != 0)
    lf_serverFailure(fmt::format("WSAStartup failed with error {}", result));
  // RealTraffic runs on this PC: nobody else needs to reach the server.
  SocketAddress address;
  if (const auto result = gf_resolveStreamAddress("127.0.0.1", port, address); result != 0)
    lf_serverFailure(fmt::format("getaddrinfo failed with error {}", result));
  link.listenSocket = gf_openStreamSocket();
  if (!link.listenSocket.valid())
    lf_serverFailure("socket failed with error " + gf_winsockErrorText(gf_lastSocketError()));
  if (!gf_setBlocking(link.listenSocket))
    lf_serverFailure("ioctlsocket failed with error " + gf_winsockErrorText(gf_lastSocketError()));
  if (!gf_setReuseAddress(link.listenSocket)) lf_serverFailure("setsockopt(SO_REUSEADDR) failed");
  if (!gf_bind(link.listenSocket, address))
    lf_serverFailure("Bind failed at port " + port + " with error " + gf_winsockErrorText(gf_lastSocketError()));
  if (!gf_listen(link.listenSocket))
    lf_serverFailure("listen failed with error " + gf_winsockErrorText(gf_lastSocketError()));
}

// Returns false at once when a client is already connected. Each turn waits 10 ms when
// whileWaiting is given, and calls it after each timeout with the turn count; otherwise each turn
// waits 250 ms. A stop, a closed window, an invalid listen socket or a failed wait ends the loop
// with false.
bool RealTrafficLink::waitForClient(void (*whileWaiting)(std::int32_t turn)) {
  if (connected.load()) return false;
  for (std::int32_t turn = 0;; ++turn) {
    if (gf_stopOrClosed() || !listenSocket.valid()) return false;
    const auto wait = gf_waitReadable(listenSocket, whileWaiting ? turnMs : pollMs);
    if (wait == WaitResult::Readable) break;
    if (wait == WaitResult::Timeout && whileWaiting) whileWaiting(turn);
    if (wait == WaitResult::Failed) {
      gf_logWhileRunning(fmt::format("waitForClient interrupted: {}", gf_winsockErrorText(gf_lastSocketError())));
      return false;
    }
  }
  clientSocket = gf_accept(listenSocket);
  if (!clientSocket.valid()) return false;
  // Short messages must leave at once, not wait for more to send.
  if (!gf_setNoDelay(clientSocket)) {
    gf_logWhileRunning(fmt::format("waitForClient interrupted: {}",
                                   fmt::format("{} setsockopt failed with error {}", gf_utcTimeOfDay(),
                                               gf_winsockErrorText(gf_lastSocketError()))));
    clientSocket.close();
    return false;
  }
  // Set only after the client socket is accepted and configured, so a thread that sees connected
  // finds a socket ready to send on.
  connected.exchange(true);
  return true;
}

// Loops because one send may take fewer bytes than given. On an error the client socket is closed
// and connected is cleared, which lets the next waitForClient accept a new client. Empty text
// returns true without sending.
bool RealTrafficLink::sendDataPacket(const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const auto count = gf_send(clientSocket, text.data() + sent, text.size() - sent);
    if (count < 0) {
      gf_logWhileRunning(
          fmt::format("sendDataPacket to RealTraffic failed: {}", gf_winsockErrorText(gf_lastSocketError())));
      connected.exchange(false);
      clientSocket.close();
      gf_logWhileRunning("RealTraffic client socket closed");
      return false;
    }
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

// The whole reply has one deadline of replyTimeoutMs, and no single wait is longer than 250 ms, so
// the stop flags are still checked. It returns what arrived once the deadline passes, the peer
// closes, or ReplyWatch finds the reply complete. It returns empty on a socket error or once 16384
// bytes have piled up, which four full chunks reach.
std::string RealTrafficLink::receive() {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(replyTimeoutMs);
  std::string reply;
  ReplyWatch watch;
  char chunk[4096];
  while (!gf_stopOrClosed()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    const auto wait = gf_waitReadable(clientSocket, static_cast<std::int32_t>(std::min<long long>(left, pollMs)));
    if (wait == WaitResult::Timeout) continue;
    const auto count = wait == WaitResult::Failed ? -1 : gf_receive(clientSocket, chunk, sizeof chunk);
    if (count < 0) {
      gf_logWhileRunning(fmt::format("receive: {}", gf_winsockErrorText(gf_lastSocketError())));
      return {};
    }
    if (count == 0) break;
    reply.append(chunk, static_cast<std::size_t>(count));
    if (reply.size() >= replyBufferSize) {
      gf_logWhileRunning(fmt::format("receive: buffer overrun: {}", reply.size()));
      return {};
    }
    if (watch.complete(reply)) break;
  }
  return reply;
}

// An empty reply counts as the standard edition. Text that is no JSON, or a version that is no
// string, throws from the JSON library to the caller. A JSON value other than an object, an array
// for example, also gives the standard edition and clears the edition text.
void gf_parseVersionReply(const std::string& reply) {
  auto& link = realTrafficLink;
  if (reply.empty()) {
    gf_showMessage("No RealTraffic version received?", true);
    link.professional = false;
    return;
  }
  const auto document = nlohmann::json::parse(reply);
  if (document.is_object()) {
    bool levelTwo = false; // a missing level is 1
    if (const auto found = document.find("level"); found != document.end()) {
      // The reply goes into the log and the status line: printable and cut, whatever came.
      if (!found->is_number())
        throw std::runtime_error(fmt::format("RealTraffic level is no number: {}", gf_printableCut(reply)));
      levelTwo = lf_isLevel2(*found);
    }
    std::string version;
    if (const auto found = document.find("version"); found != document.end()) version = found->get<std::string>();
    link.professional = levelTwo;
    // For example, level 2 and version "8" give "RT prof edition: 8".
    gf_setRealTrafficEditionText(fmt::format("RT{} edition: {}", link.professional ? " prof" : " stnd", version));
  } else {
    link.professional = false;
    gf_setRealTrafficEditionText({});
  }
}

// Does nothing unless RealTraffic was detected. It blocks until a client connects or the run
// stops; only on a connection does it ask for the version and mark the link up. The message is
// cleared either way.
void gf_waitForRealTraffic() {
  auto& link = realTrafficLink;
  if (!link.detected.load()) return;
  gf_showMessage(fmt::format("Waiting for RealTraffic to connect to |{} ...", programName), true);
  gf_log("\n");
  gf_resetFeedState();
  if (link.waitForClient()) {
    // The version request goes out first; receive then waits for the reply within its timeout.
    link.sendDataPacket("Qs999=version\r\n");
    gf_parseVersionReply(link.receive());
    link.linkUp = true;
    gf_requestRepaint(feedDisplayRect);
    link.scanNow.exchange(false);
    gf_log("RealTraffic connected");
  }
  gf_clearMessage();
}

void gf_sendSimTime(std::int64_t seconds) {
  // Zero or negative times are not sent, and the next line skips any time whose milliseconds would
  // overflow int64.
  if (!realTrafficLink.connected.load() || seconds <= 0) return;
  if (seconds > std::numeric_limits<std::int64_t>::max() / 1000) return;
  // For example, 1000 seconds goes out as "Qs123=1000000".
  realTrafficLink.sendDataPacket(fmt::format("Qs123={}\r\n", seconds * 1000));
}

std::string gf_userPositionMessage(const UserPosition& user) {
  // Pitch and bank are scaled by 100000, altitude and ground speed by 1000, and latitude and
  // longitude are sent in radians; a latitude of 45 goes out as 0.785398.
  return fmt::format("Qs121={:.0f};{:.0f};{:.6f};{:.0f};{};{:.6f};{:.6f}\r\n", user.pitch * 100000, user.bank * 100000,
                     user.heading, user.altitude * 1000, user.groundSpeed * 1000, user.latitude * degToRad,
                     user.longitude * degToRad);
}

// Does nothing unless RealTraffic was detected and the position is known. A failed send marks the
// link down, takes the live aircraft out unless the user closed the window, and resets the feed
// state. While no client is connected and no exit reason is set, the call then blocks in the wait
// below.
void gf_sendUserPosition(const UserPosition& user) {
  auto& link = realTrafficLink;
  if (!link.detected.load() || !lf_userPositionKnown(user)) return;
  if (link.connected.load() && !link.sendDataPacket(gf_userPositionMessage(user))) {
    link.linkUp = false;
    gf_requestRepaint(feedDisplayRect);
    if (!runState.windowClosedByUser.load()) gf_takeLiveAircraftOut();
    gf_resetFeedState();
    gf_showMessage(fmt::format("{} RealTraffic gone? Wait for RealTraffic to re-connect ...", gf_utcTimeOfDay()), true);
  }
  // While the worker waits, live traffic goes on taking its aircraft out of the simulator:
  // no tick runs until RealTraffic is back.
  if (!link.connected.load() && gf_exitReason() == ExitReason::NotYetSet && lf_waitWithoutReports()) {
    // Reached only when a client connected during the wait.
    link.linkUp = true;
    gf_requestRepaint(feedDisplayRect);
    gf_showMessage(fmt::format("{} RealTraffic re-connected", gf_utcTimeOfDay()), true);
    gf_clearMessage();
  }
}

// Usable whether or not a client is connected: the exit message is sent only to a connected
// client, and before the sockets close, since it needs the client socket.
void gf_closeRealTrafficLink() {
  auto& link = realTrafficLink;
  if (link.connected.load()) link.sendDataPacket("exit\r\n");
  link.listenSocket.close();
  link.clientSocket.close();
  link.winsock.reset();
  // The next run accepts RealTraffic afresh.
  link.connected.exchange(false);
}
