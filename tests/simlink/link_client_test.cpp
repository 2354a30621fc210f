// The SimClient thread: waiting for the simulator, the open reply, the session and how it
// ends, against the recording fake of the client library.
#include "core/errors.h"
#include "core/settings/control_port.h"
#include "core/settings/parameters.h"
#include "link_fixture.h"
#include "simlink/dispatch.h"
#include "simlink/link_timer.h"
#include "simlink/own_objects.h"
#include "simlink/sim_client.h"
#include "simlink/user_state.h"
#include "support/sim_messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

namespace msg = sim_messages;

// A control port that drops every call but enable, and from enable keeps only the ids switched on,
// so a test sees which controls the link enabled.
class EnabledControls : public ControlPort {
public:
  void setCheck(std::uint16_t, bool) override {}
  void selectRow(std::uint16_t, std::int32_t) override {}
  void fillRows(std::uint16_t, const std::vector<std::string>&, std::int32_t) override {}
  void setText(std::uint16_t, const std::string&) override {}
  void enable(std::uint16_t controlId, bool enabled) override {
    if (enabled) enabledIds.push_back(controlId);
  }
  std::vector<std::uint16_t> enabledIds;
};

class LinkClient : public LinkTest {
protected:
  // Saves ALL_INSTALL_PATH because tests change it, and routes control calls to controls.
  LinkClient() : savedPath_(ALL_INSTALL_PATH.get()) { gf_setControlPort(&controls); }
  ~LinkClient() override {
    // Assigning an empty jthread requests stop and joins a thread still running, so the client
    // thread has ended before the control port is removed and the path restored.
    thread_ = {};
    gf_setControlPort(nullptr);
    ALL_INSTALL_PATH.set(savedPath_);
  }
  void start() { thread_ = gf_startSimClient(); }
  // Asks the thread to stop and waits for its end.
  void stopAndJoin() {
    thread_.request_stop();
    thread_.join();
  }
  void join() { thread_.join(); }
  void requestStop() { thread_.request_stop(); }
  // True once the thread from watchEnd has marked its end within the time waitFor allows.
  bool ended() {
    return FakeSimConnect::waitFor([&] { return ended_.load(); });
  }
  void watchEnd() {
    ended_ = false;
    // Runs SimClient directly and marks ended_ when it returns, so a test can tell a thread that
    // ended by itself from one it stopped; the assignment stops and joins any earlier thread.
    thread_ = std::jthread([this](std::stop_token stop) {
      SimClient(stop);
      ended_ = true;
    });
  }
  std::size_t logCount(std::string_view text) {
    std::size_t n = 0;
    // Counts lines containing the text, not occurrences: each match adds the bool as 1.
    for (const auto& line : log.lines()) n += line.find(text) != std::string::npos;
    return n;
  }

  EnabledControls controls;

private:
  std::string savedPath_;
  std::jthread thread_;

protected:
  // Atomic because the client thread writes it while the test thread reads it.
  std::atomic<bool> ended_{false};
};

TEST_F(LinkClient, TheOpenReplyAcceptsOnlyTheInstalledVersion) {
  struct Case {
    const char* name;
    const char* installPath;
    std::int32_t major;
    const char* error; // empty: accepted
  };
  const char* v5 = "Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v5";
  // Error texts quote the name without its non-ASCII bytes and add the reply's version numbers.
  // Whether a name is refused as a wrong version depends on the name, the install path and
  // simMajorVersion together.
  const std::vector<Case> cases{
      {v5, "C:\\Program Files\\Lockheed Martin\\Prepar3D v5", 6, ""},
      {v5, "C:\\Program Files\\Lockheed Martin\\Prepar3D V5", 6, ""},
      {v5, "D:\\P3D", 5, ""},
      {v5, "D:\\P3D", 6, "78: wrong P3D version 'Lockheed Martin Prepar3D v5 (5.4.9.28482)' connects ... ?)"},
      {"Lockheed Martin Prepar3D V5", "C:\\Prepar3D v5", 5,
       "78: wrong P3D version 'Lockheed Martin Prepar3D V5 (5.4.9.28482)' connects ... ?)"},
      {"Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v6", "E:\\Sims\\P3D V6", 5, ""},
      {"KittyHawk", "C:\\Prepar3D v5", 5, "78: KittyHawk, (MSFS) not being P3D connects ... ?"},
      {"Sun\xE2\x84\xA2Rise", "C:\\Prepar3D v5", 5, "78: SunRise, (MSFS) not being P3D connects ... ?"},
      // White space is kept as blanks: the name stays one line in the log and the status line.
      {"Lockheed Martin\r\nPrepar3D\tv6", "D:\\P3D", 5,
       "78: wrong P3D version 'Lockheed Martin  Prepar3D v6 (5.4.9.28482)' connects ... ?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + c.installPath);
    // Each case starts from a fresh link state, an empty enabled list and the waiting message, so
    // the status check below shows whether the reply removed it.
    lf_fresh();
    controls.enabledIds.clear();
    gf_showMessage("Waiting for Prepar3Dv5 ...", false);
    ALL_INSTALL_PATH.set(c.installPath);
    simLinkState.simMajorVersion = c.major;
    // The reply carries version 5.4.9.28482, which the wrong-version texts quote in brackets.
    const auto reply = msg::openReply(c.name, 5, 4, 9, 28482);
    std::string error;
    try {
      // The reply goes straight to the dispatch procedure, with no client thread; a refusal comes
      // out as a UserErrorException whose text is compared.
      gf_dispatchProc(reinterpret_cast<const SimConnectRecv*>(reply.data()), static_cast<std::uint32_t>(reply.size()),
                      nullptr);
    } catch (const hvm::UserErrorException& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
    // Whether refused or not, the reply marks the simulator as connected.
    EXPECT_TRUE(mainWindow.snapshot().simConnected);
    const bool msfs = error.find("MSFS") != std::string::npos;
    // Only a wrong-version refusal enables the install path control. The cases whose error names
    // another simulator enable nothing and leave the simulator text empty.
    const bool refused = !error.empty() && !msfs;
    EXPECT_EQ(gf_statusLineSnapshot().message.empty(), error.empty()) << "accepted: the waiting message goes";
    EXPECT_EQ(controls.enabledIds,
              refused ? std::vector<std::uint16_t>{ALL_INSTALL_PATH.controlId} : std::vector<std::uint16_t>{});
    if (msfs) {
      EXPECT_EQ(mainWindow.snapshot().simulatorText, "");
    }
  }
  lf_fresh();
  // An empty name raises nothing, leaves the link unconnected and is only logged.
  const auto empty = msg::openReply("", 5, 4, 9, 28482);
  gf_dispatchProc(reinterpret_cast<const SimConnectRecv*>(empty.data()), static_cast<std::uint32_t>(empty.size()),
                  nullptr);
  EXPECT_FALSE(mainWindow.snapshot().simConnected);
  EXPECT_TRUE(log.contains("! Simulator name empty?"));
}

TEST_F(LinkClient, WithoutASimulatorItWaitsWithOneMessageAndEndsWithoutAClose) {
  // Every Open fails, so the thread keeps trying. Three attempts show that it repeats, while each
  // message is logged once.
  fake.setResult("Open", simconnectFail);
  start();
  ASSERT_TRUE(FakeSimConnect::waitFor([&] { return fake.count("Open") >= 3; }));
  stopAndJoin();
  EXPECT_EQ(logCount("Waiting for Prepar3Dv5 ..."), 1u);
  EXPECT_EQ(logCount("SimConnect_Open failed (0x80004005), trying again every 100 ms"), 1u);
  // Never opened, so there is nothing to close.
  EXPECT_EQ(fake.count("Close"), 0u);
  // The first Open passes one name and a single value of 0.
  EXPECT_EQ(fake.callsOf("Open").front().texts, std::vector<std::string>{"Hivemoor"});
  EXPECT_EQ(fake.callsOf("Open").front().values, std::vector<std::uint32_t>{0});
  // Stopping the link thread does not stop the run.
  EXPECT_FALSE(runState.stopRequested.load());
}

TEST_F(LinkClient, AClosedWindowEndsTheWaiting) {
  fake.setResult("Open", simconnectFail);
  watchEnd();
  ASSERT_TRUE(FakeSimConnect::waitFor([&] { return fake.count("Open") >= 1; }));
  // The user's stop alone, with no stop request to the thread, ends the wait.
  gf_stopByUser();
  EXPECT_TRUE(ended());
  EXPECT_EQ(fake.count("Close"), 0u);
}

TEST_F(LinkClient, ASessionRegistersRunsAndClosesOnItsStop) {
  fake.queueMessage(msg::openReply("Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v5", 5, 4, 9, 28482));
  // The queued event sets flightRunning, which the wait below uses as the sign that the session is
  // up.
  fake.queueMessage(msg::event(201, 1));
  start();
  ASSERT_TRUE(FakeSimConnect::waitFor([] { return runState.flightRunning.load(); }));
  EXPECT_EQ(simLinkState.simConnectHandle.load(), fake.handle());
  // While registering, the session subscribes to six system events and sets one notification group
  // priority.
  EXPECT_EQ(fake.count("SubscribeToSystemEvent"), 6u);
  EXPECT_EQ(fake.count("SetNotificationGroupPriority"), 1u);
  EXPECT_TRUE(mainWindow.snapshot().simConnected);
  // Stopping the thread closes the connection once and clears the shared handle and the window's
  // connected flag.
  stopAndJoin();
  EXPECT_EQ(fake.count("Close"), 1u);
  EXPECT_EQ(simLinkState.simConnectHandle.load(), nullptr);
  EXPECT_FALSE(mainWindow.snapshot().simConnected);
  EXPECT_TRUE(log.contains("SimConnect closed ok"));
  EXPECT_FALSE(runState.stopRequested.load()) << "the run stopped the link, not the other way round";
}

TEST_F(LinkClient, BetweenMessagesTheThreadSleepsUntilOneComes) {
  // The test needs the library's message signal to sleep on; without it there is no sleep to
  // measure.
  if (!MessageSignal().signals()) GTEST_SKIP() << "without the library's signal the thread looks every millisecond";
  fake.queueMessage(msg::openReply("Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v5", 5, 4, 9, 28482));
  fake.queueMessage(msg::event(201, 1));
  std::atomic<int> dispatches{0};
  fake.setOnDispatch([&] { ++dispatches; });
  start();
  ASSERT_TRUE(FakeSimConnect::waitFor([] { return runState.flightRunning.load(); }));
  // Counting starts once the session runs. The bound of 25 in 500 ms below allows one wake-up
  // every 20 ms on average.
  dispatches = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Woken only now and then to look for a stop request: every millisecond would be 500 times.
  EXPECT_LE(dispatches.load(), 25);
  // A message that arrives meanwhile is handled without waiting for that look.
  fake.queueMessage(msg::event(201, 0));
  EXPECT_TRUE(FakeSimConnect::waitFor([] { return !runState.flightRunning.load(); }));
  stopAndJoin();
  EXPECT_EQ(fake.count("Close"), 1u);
}

TEST_F(LinkClient, WhatAPassAsksLeavesAtItsEndWithoutWaitingForAFrame) {
  fake.queueMessage(msg::openReply("Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v5", 5, 4, 9, 28482));
  fake.queueMessage(msg::event(201, 1));
  fake.queueMessage(msg::objectEvent(202, 1003));
  fake.queueMessage(msg::objectEvent(202, 1004));
  // Who each new aircraft is (request 111).
  const auto identities = [this] {
    std::vector<SimCall> asked;
    for (const auto& call : fake.callsOf("RequestDataOnSimObject"))
      if (call.values.at(0) == 111) asked.push_back(call);
    return asked;
  };
  start();
  // Both requests are sent while the thread keeps running, with no frame message queued.
  ASSERT_TRUE(FakeSimConnect::waitFor([&] { return identities().size() >= 2; }));
  stopAndJoin();
  const auto asked = identities();
  ASSERT_EQ(asked.size(), 2u);
  // The requests keep the order of the object events, naming 1003 and then 1004 in their third
  // value.
  EXPECT_EQ(asked[0].values.at(2), 1003u);
  EXPECT_EQ(asked[1].values.at(2), 1004u);
  // Each identity request goes out in the batch that a dispatch pass sends at its end.
  for (const auto& call : asked) EXPECT_TRUE(call.inBatch);
}

TEST_F(LinkClient, ALostSimulatorOrItsQuitEndsTheRun) {
  // Both endings lead to the same result: a dispatch result that fails, and a quit message from
  // the simulator.
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "lost");
    lf_fresh();
    fake.clearCalls();
    // Undoes the failing dispatch result that the lost case left behind.
    fake.setDispatchResult(simconnectOk);
    fake.queueMessage(msg::openReply("Lockheed Martin Prepar3D v5", 5, 4, 9, 28482));
    fake.queueMessage(msg::event(201, 1));
    watchEnd();
    ASSERT_TRUE(FakeSimConnect::waitFor([] { return runState.flightRunning.load(); }));
    if (quit)
      fake.queueMessage(msg::quit());
    else
      fake.setDispatchResult(static_cast<SimConnectResult>(0xC000013E));
    ASSERT_TRUE(ended());
    join();
    EXPECT_FALSE(runState.flightRunning.load());
    // Either ending requests the stop of the whole run, not only of the link.
    EXPECT_TRUE(runState.stopRequested.load());
    EXPECT_EQ(gf_exitReason(), ExitReason::SimWasClosed);
    EXPECT_EQ(gf_restartDelay(), 0);
    EXPECT_TRUE(log.contains("Flight Simulator no longer connected, Hivemoor will stop ..."));
    EXPECT_EQ(fake.count("Close"), 1u);
    // The link does not open again after either ending.
    EXPECT_EQ(fake.count("Open"), 1u);
    EXPECT_EQ(simLinkState.simConnectHandle.load(), nullptr);
    EXPECT_FALSE(mainWindow.snapshot().simConnected);
    fake.setOnDispatch(nullptr);
  }
}

TEST_F(LinkClient, AConnectionLostBeforeTheSimulatorAnsweredIsOpenedAgain) {
  // Dispatch fails on the first connection, before any open reply.
  fake.setDispatchResult(static_cast<SimConnectResult>(0xC000014B));
  // The second connection answers and stays.
  fake.setOnDispatch([this] {
    // The hook removes itself first, so the reply is queued once, on the second connection.
    if (fake.count("Open") >= 2) {
      fake.setOnDispatch(nullptr);
      fake.setDispatchResult(simconnectOk);
      fake.queueMessage(msg::openReply("Lockheed Martin Prepar3D v5", 5, 4, 9, 28482));
    }
  });
  start();
  ASSERT_TRUE(FakeSimConnect::waitFor([] { return mainWindow.snapshot().simConnected; }));
  stopAndJoin();
  // Two of each: the lost connection is closed before the next Open, and each connection sets its
  // notification priority again.
  EXPECT_EQ(fake.count("Open"), 2u);
  EXPECT_EQ(fake.count("Close"), 2u);
  EXPECT_EQ(fake.count("SetNotificationGroupPriority"), 2u);
  // A connection lost before the simulator answered does not stop the run.
  EXPECT_FALSE(runState.stopRequested.load());
}

TEST_F(LinkClient, ErrorsThatWouldComeBackEndTheRunAndNoCallerMeetsAClosedHandle) {
  struct Case {
    msg::Bytes message;
    const char* error;
    bool stopsTheRun;
  };
  // The first two messages end the run; the refused simulator name ends only the link.
  const std::vector<Case> cases{
      {msg::exception(5, 3, 2), "95: SimConnect Version Mismatch, dwIndex: 2", true},
      {msg::objectData(107, 1, 408, msg::Block().fixedText("", 32)),
       "71: atc_model= in [General] section of your aircraft.cfg is empty or missing", true},
      {msg::openReply("KittyHawk", 1, 0, 0, 0), "78: KittyHawk, (MSFS) not being P3D connects ... ?", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    lf_fresh();
    fake.clearCalls();
    // Until the close, callers holding the command mutex see either the open handle or none.
    fake.setResultRule([](const SimCall& call) -> std::optional<SimConnectResult> {
      // Close fails while the handle is still set. The ok result expected below therefore shows
      // that the handle is cleared before Close is called.
      if (call.op == "Close" && simLinkState.simConnectHandle.load() != nullptr) return simconnectFail;
      return std::nullopt;
    });
    fake.queueMessage(msg::event(201, 1));
    fake.queueMessage(c.message);
    watchEnd();
    if (c.stopsTheRun) {
      // The link serves the run's end until the run stops it.
      ASSERT_TRUE(FakeSimConnect::waitFor([] { return runState.stopRequested.load(); }));
      stopAndJoin();
    } else {
      // The refused name ends the client thread by itself and leaves the run going.
      ASSERT_TRUE(ended());
      join();
    }
    EXPECT_EQ(gf_statusLineSnapshot().error, c.error);
    EXPECT_EQ(runState.stopRequested.load(), c.stopsTheRun);
    if (c.stopsTheRun) {
      EXPECT_EQ(gf_exitReason(), ExitReason::SystemError) << "a restart would meet the same error";
      EXPECT_FALSE(runState.flightRunning.load());
    }
    ASSERT_EQ(fake.count("Close"), 1u);
    EXPECT_EQ(fake.callsOf("Close").front().result, simconnectOk);
    EXPECT_EQ(simLinkState.simConnectHandle.load(), nullptr);
    // A caller after the close fails like any failed call.
    EXPECT_FALSE(gf_requestUserAcPosition().latitude != 0.0);
    EXPECT_TRUE(simLinkState.simConnectError.load());
    fake.setResultRule(nullptr);
  }
}

// An error that ends the run comes while aircraft of ours are in the simulator, which keeps a
// client's aircraft after the client has gone: they leave before the link closes, by the run's
// own removals while the link still serves, or else as the link ends.
TEST_F(LinkClient, AnErrorThatEndsTheRunLeavesNoAircraftOfOursInTheSimulator) {
  const std::string title = "Boeing 737-800 Paint1";
  const auto identity = [&](std::uint32_t objectId, std::string_view atcId, std::string_view objectTitle) {
    // An identity reply to request 111 for the object, naming its ATC id and title.
    return msg::objectData(111, objectId, 410, msg::identityBlock(0.5, 125.0, 1, atcId, objectTitle));
  };
  struct Case {
    const char* name;
    msg::Bytes error;
    bool runRemovesOne;  // closing down's removal of the live aircraft goes out with a Frame
    bool connectionLost; // the pipe breaks after the error
  };
  const std::vector<Case> cases{
      {"version mismatch, closing down removes one", msg::exception(5, 3, 2), true, false},
      {"version mismatch, nothing removed before the stop", msg::exception(5, 3, 2), false, false},
      {"empty user model", msg::objectData(107, 1, 408, msg::Block().fixedText("", 32)), false, false},
      {"version mismatch, then the pipe breaks", msg::exception(5, 3, 2), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lf_fresh();
    fake.clearCalls();
    // Reset in each case, because the broken-pipe case sets both results to fail.
    fake.setDispatchResult(simconnectOk);
    fake.setResult("AIRemoveObject", simconnectOk);
    simLinkState.userObjectId = 1;
    // A live and a static creation of ours on their way; another program's aircraft beside them.
    gf_addPendingCreate({1, 10001, "DAL1", LinkClock::now(), title});
    gf_addPendingCreate({2, 7, "STA7", LinkClock::now(), title});
    fake.queueMessage(msg::openReply("Lockheed Martin Prepar3D v5", 5, 4, 9, 28482));
    fake.queueMessage(msg::event(201, 1));
    // Three aircraft appear. 1003 and 1004 match the creations by their ATC ids DAL1 and STA7,
    // while 1005's UAL9 matches none.
    for (const std::uint32_t objectId : {1003u, 1004u, 1005u}) fake.queueMessage(msg::objectEvent(202, objectId));
    fake.queueMessage(identity(1003, "DAL1", title));
    fake.queueMessage(identity(1004, "STA7", title));
    fake.queueMessage(identity(1005, "UAL9", "Stand-in traffic"));
    watchEnd();
    ASSERT_TRUE(FakeSimConnect::waitFor([&] { return results().size() == 2; }));
    fake.queueMessage(c.error);
    ASSERT_TRUE(FakeSimConnect::waitFor([] { return runState.stopRequested.load(); }));
    EXPECT_EQ(gf_exitReason(), ExitReason::SystemError);
    EXPECT_FALSE(ended_.load()) << "the connection stays for the run's end";
    if (c.runRemovesOne) {
      // The run removes 1003 itself; the removal is sent with the next frame message.
      gf_queueRemoveAc(1003);
      fake.queueMessage(msg::frame(30.0f));
      ASSERT_TRUE(FakeSimConnect::waitFor([&] { return fake.count("AIRemoveObject") == 1; }));
    }
    if (c.connectionLost) {
      const auto broken = static_cast<SimConnectResult>(0xC000014B);
      // Both the removal and the dispatch fail as on a broken pipe, so the thread notices the loss
      // on its own.
      fake.setResult("AIRemoveObject", broken);
      fake.setDispatchResult(broken);
      ASSERT_TRUE(ended()) << "a link that is gone ends by itself";
      join();
      EXPECT_EQ(fake.count("AIRemoveObject"), 0u) << "nothing is sent on a broken pipe";
    } else {
      stopAndJoin();
      std::vector<std::uint32_t> removed;
      for (const auto& call : fake.callsOf("AIRemoveObject")) removed.push_back(call.values.at(0));
      // In the first case the run already removed 1003, so the end removes only 1004 and each id
      // appears once overall.
      EXPECT_EQ(removed, (std::vector<std::uint32_t>{1003, 1004})) << "ours, each once, and nobody else's";
      // All of it before the close.
      const auto calls = fake.calls();
      const auto close =
          std::find_if(calls.begin(), calls.end(), [](const SimCall& call) { return call.op == "Close"; });
      ASSERT_NE(close, calls.end());
      EXPECT_TRUE(std::none_of(close, calls.end(), [](const SimCall& call) { return call.op == "AIRemoveObject"; }));
    }
    EXPECT_EQ(fake.count("Close"), 1u);
    EXPECT_EQ(simLinkState.simConnectHandle.load(), nullptr);
  }
  // Leaves the fake's results at ok after the last case set them to fail.
  fake.setResult("AIRemoveObject", simconnectOk);
  fake.setDispatchResult(simconnectOk);
}

// A link that cannot carry the removals as it ends (a connection lost while nobody dispatched)
// tries one and closes: nothing waits for it.
TEST_F(LinkClient, AtTheEndOfALostConnectionOneRemovalIsTriedAndNothingWaits) {
  simLinkState.userObjectId = 1;
  gf_addPendingCreate({1, 10001, "DAL1", LinkClock::now(), "Boeing 737-800 Paint1"});
  gf_addPendingCreate({2, 10002, "DAL2", LinkClock::now(), "Boeing 737-800 Paint1"});
  fake.queueMessage(msg::openReply("Lockheed Martin Prepar3D v5", 5, 4, 9, 28482));
  for (const std::uint32_t objectId : {1003u, 1004u}) fake.queueMessage(msg::objectEvent(202, objectId));
  fake.queueMessage(
      msg::objectData(111, 1003, 410, msg::identityBlock(0.5, 125.0, 1, "DAL1", "Boeing 737-800 Paint1")));
  fake.queueMessage(
      msg::objectData(111, 1004, 410, msg::identityBlock(0.5, 125.0, 1, "DAL2", "Boeing 737-800 Paint1")));
  start();
  ASSERT_TRUE(FakeSimConnect::waitFor([&] { return results().size() == 2; }));
  // The first removal fails as on a lost connection and no second is tried; the log counts both
  // aircraft.
  fake.setResult("AIRemoveObject", static_cast<SimConnectResult>(0xC000014B));
  stopAndJoin();
  EXPECT_EQ(fake.count("AIRemoveObject"), 1u);
  EXPECT_EQ(fake.count("Close"), 1u);
  EXPECT_TRUE(log.contains("2 aircraft of Hivemoor could not be removed from the simulator as the link closes"));
}

// The simulator keeps a client's aircraft after the client has gone: a creation still on its
// way as the run stops is waited for while the flight runs, and its aircraft leaves with the
// rest however late it comes; a simulator that stops its flight creates nothing, so it is not
// waited for.
TEST_F(LinkClient, ACreationOnItsWayAsTheRunStopsLeavesWithTheRest) {
  const std::string title = "Boeing 737-800 Paint1";
  simLinkState.userObjectId = 1;
  gf_addPendingCreate({1, 10001, "DAL1", LinkClock::now(), title});
  gf_addPendingCreate({2, 10002, "DAL2", LinkClock::now(), title});
  fake.queueMessage(msg::openReply("Lockheed Martin Prepar3D v5", 5, 4, 9, 28482));
  fake.queueMessage(msg::event(201, 1));
  watchEnd();
  ASSERT_TRUE(FakeSimConnect::waitFor([] { return runState.flightRunning.load(); }));
  // Stops the thread while both creations are still pending.
  requestStop();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(ended_.load()) << "the link waits for what is on its way";
  fake.queueMessage(msg::objectEvent(202, 1003));
  fake.queueMessage(
      msg::objectData(111, 1003, 410, msg::identityBlock(0.5, 125.0, 1, "DAL1", "Boeing 737-800 Paint1")));
  // Identifying 1003 takes DAL1 off the pending list and leaves DAL2.
  ASSERT_TRUE(FakeSimConnect::waitFor([] { return ownObjects.pendingCreates.size() == 1; }));
  // The flight stops: the other aircraft will not come now.
  fake.queueMessage(msg::event(201, 0));
  ASSERT_TRUE(ended());
  join();
  std::vector<std::uint32_t> removed;
  for (const auto& call : fake.callsOf("AIRemoveObject")) removed.push_back(call.values.at(0));
  // Only the aircraft that came is removed; the creation still pending is logged instead.
  EXPECT_EQ(removed, (std::vector<std::uint32_t>{1003}));
  EXPECT_EQ(fake.count("Close"), 1u);
  EXPECT_TRUE(log.contains(
      "===> 1 creation of Hivemoor not identified as the link closes: the simulator may still make its aircraft"));
}

} // namespace
