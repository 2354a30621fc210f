/*
 * Tests how a run is closed down. gf_closingPlan maps an exit reason, and whether a reader's port
 * was taken, to a restart, a switch-off of the scans, a wait for the user and a new-flight notice.
 * gf_closingDown carries the plan out and returns either startRun or saveAndQuit. The RunTest
 * fixture provides a clock on which actions are scheduled at given times, a recorder of service
 * calls, a log and stored settings, so the order and timing of the shutdown steps can be checked.
 * Many tests first call runUntilClosed so that the simulator link's thread is still running when
 * closing begins.
 */
#include "app/closing_down.h"
#include "app/edit_boxes.h"
#include "core/settings/settings_version.h"
#include "core/shell/requests.h"
#include "core/shell/sim_closed.h"
#include "core/shell/status_line.h"
#include "core/shell/week_clock.h"
#include "feeds/adding_stack.h"
#include "feeds/sockets.h"
#include "run_fixture.h"

#include <thread>

using namespace run_testing;
using window_testing::recordedActions;

namespace {

// Adds two helpers to RunTest: one ends a run while the link's thread keeps going, and one records
// the status line at each sleep.
class ClosingDownTest : public RunTest {
protected:
  // A run whose flight never started, closed at 1 s: the simulator link's thread runs.
  void runUntilClosed() {
    // The stop is scheduled one second after the current time, so gf_run returns on its own
    // without a flight ever starting.
    clock.at(clock.elapsed() + 1s, [] { gf_stopByUser(); });
    gf_run();
    // The link's thread must still be running here, so that gf_closingDown is the code that has to
    // stop it.
    ASSERT_TRUE(gf_simClientRunning());
    // The flags are cleared so each test can set its own exit reason, and the recorder is cleared
    // so that only the closing down's calls are seen.
    gf_resetRunFlags();
    recorder.clear();
  }
  // The status line's message at every sleep of the run's clock.
  std::vector<std::string> messagesAtSleeps(const std::function<void()>& action) {
    std::vector<std::string> seen;
    // The unwrapped clock is copied so that sleeps can be forwarded to it and it can be put back
    // afterwards.
    auto fake = runClock;
    // The lambda calls the copy it captured, not runClock. Calling runClock here would reach this
    // lambda again and recurse without end.
    runClock.sleepUntil = [&seen, fake](TimePoint until) {
      // The snapshot is taken before the sleep, so each entry is the message shown during that
      // wait.
      seen.push_back(gf_statusLineSnapshot().message);
      fake.sleepUntil(until);
    };
    action();
    // Restoring the clock keeps the recording out of the rest of the test.
    runClock = fake;
    return seen;
  }
};

} // namespace

TEST(ClosingPlan, ByExitReason) {
  struct Row {
    ExitReason reason;
    bool portTaken;
    bool restart;
    bool switchScansOff;
    bool waitForUser;
    bool newFlightNotice;
  };
  // Only link and reader errors restart and switch the scans off. A reader error whose port was
  // taken waits for the user instead, as a system error does. New settings restart but keep the
  // scans, and a new flight only gives its notice.
  const Row rows[] = {
      {ExitReason::NotYetSet, false, false, false, false, false},
      {ExitReason::SimWasClosed, false, false, false, false, false},
      {ExitReason::NewFlight, false, false, false, false, true},
      {ExitReason::NewSettings, false, true, false, false, false},
      {ExitReason::UserClosedSim, false, false, false, false, false},
      {ExitReason::SimConnectError, false, true, true, false, false},
      {ExitReason::ReaderError, false, true, true, false, false},
      {ExitReason::ReaderError, true, false, false, true, false},
      {ExitReason::SystemError, false, false, false, true, false},
  };
  for (const auto& row : rows) {
    const auto plan = gf_closingPlan(row.reason, row.portTaken);
    // The reason is cast to its number because gf_exitReasonName takes a std::uint64_t.
    SCOPED_TRACE(gf_exitReasonName(static_cast<std::uint64_t>(row.reason)));
    EXPECT_EQ(plan.restart, row.restart);
    EXPECT_EQ(plan.switchScansOff, row.switchScansOff);
    EXPECT_EQ(plan.waitForUser, row.waitForUser);
    EXPECT_EQ(plan.newFlightNotice, row.newFlightNotice);
  }
}

TEST_F(ClosingDownTest, TheCountdownCountsTheSecondsDown) {
  // With a delay of 3, one message is shown per second, counting down to the singular "1 second".
  gf_requestStop(ExitReason::SimConnectError, 3);
  const auto seen = messagesAtSleeps(gf_restartCountdown);
  EXPECT_EQ(seen, (std::vector<std::string>{"Restarting after 3 seconds", "Restarting after 2 seconds",
                                            "Restarting after 1 second"}));
  const auto lines = log.lines();
  const auto found = std::find(lines.begin(), lines.end(), "Restarting after 3 seconds");
  ASSERT_NE(found, lines.end());
  // Checks that six lines exist before any are dereferenced: the countdown line itself and the
  // five empty lines that follow it.
  ASSERT_GE(lines.end() - found, 6);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(*(found + i), "");
  // Three sleeps of one second each advance the clock by exactly 3 s.
  EXPECT_EQ(clock.elapsed(), 3s);

  gf_resetRunFlags();
  // With a delay of 0 the countdown never sleeps, so nothing is recorded.
  gf_requestStop(ExitReason::SimWasClosed, 0);
  EXPECT_TRUE(messagesAtSleeps(gf_restartCountdown).empty());
}

TEST_F(ClosingDownTest, ARestartAfterAnErrorCountsDownResetsAndStartsTheNextRun) {
  SCAN_LIVERIES.set(true);
  DESTINATION.set("KLAX");
  // The destination is saved first so the stored value can show whether the restart empties it.
  gf_saveStringParameter(DESTINATION);
  BLOCK_CALLSIGN.set("BAW1");
  gf_requestStop(ExitReason::SimConnectError, 9);
  const auto seen = messagesAtSleeps([] { EXPECT_EQ(gf_closingDown(), WindowAction::startRun); });
  // Only the countdown messages are counted, since the status line may show others at other
  // sleeps. There are 9 of them, one for each second of the requested delay.
  EXPECT_EQ(
      std::count_if(seen.begin(), seen.end(), [](const std::string& m) { return m.starts_with("Restarting after "); }),
      9);
  EXPECT_EQ(seen.back(), "Restarting after 1 second");
  EXPECT_TRUE(restarting);
  // switchScansOff for a link error stores both scans as false for the next run.
  EXPECT_EQ(stored("SCAN_LIVERIES"), "false");
  EXPECT_EQ(stored("SCAN_AIRPORTS"), "false");
  EXPECT_EQ(stored("BLOCK_CALLSIGN"), "");
  // The destination stays for the next run, which applies it again.
  EXPECT_EQ(DESTINATION.get(), "KLAX");
  EXPECT_EQ(stored("DESTINATION"), "KLAX");
  EXPECT_TRUE(log.contains("Exiting: SIMCONNECT ERROR"));
  EXPECT_TRUE(recorder.saw("gf_resetSimLink 5"));
  EXPECT_TRUE(recorder.saw("gf_resetTraffic"));
}

TEST_F(ClosingDownTest, ARestartForNewSettingsKeepsTheScans) {
  SCAN_LIVERIES.set(true);
  // The scan is saved as true, so a value that stays true means the restart for new settings did
  // not switch it off.
  gf_saveBoolParameter(SCAN_LIVERIES);
  gf_requestStop(ExitReason::NewSettings, 2);
  EXPECT_EQ(gf_closingDown(), WindowAction::startRun);
  EXPECT_EQ(stored("SCAN_LIVERIES"), "true");
  // The 2 s come only from the requested delay.
  EXPECT_EQ(clock.elapsed(), 2s);
}

TEST_F(ClosingDownTest, TheEndOfTheProgramEmptiesTheDestination) {
  DESTINATION.set("KLAX");
  gf_saveStringParameter(DESTINATION);
  gf_stopByUser();
  EXPECT_EQ(gf_closingDown(), WindowAction::saveAndQuit);
  EXPECT_FALSE(restarting);
  // Ending the program empties the saved destination, whereas a restart after an error keeps it.
  EXPECT_EQ(stored("DESTINATION"), "");
  EXPECT_TRUE(log.contains("Exiting: USER CLOSED SIM"));
}

TEST_F(ClosingDownTest, ANewFlightIsToldAndTheProgramEndsTenSecondsLater) {
  // The requested delay of 30 s is not used: the program ends 10 s after the notice.
  gf_requestStop(ExitReason::NewFlight, 30);
  const auto seen = messagesAtSleeps([] { EXPECT_EQ(gf_closingDown(), WindowAction::saveAndQuit); });
  EXPECT_EQ(seen.back(), "New flight detected, Hivemoor will close, please restart manually ...");
  EXPECT_EQ(clock.elapsed(), 10s);
}

// The learned files being written are waited for: the park airport was left with the
// ground traffic, and a save that failed earlier has its last chance.
TEST_F(ClosingDownTest, EveryAircraftLeavesTheSimulatorBeforeItsLinkStops) {
  runUntilClosed();
  // With a park airport set, the ground traffic is cleared before the live aircraft are removed.
  world.parkAirportSet = true;
  gf_stopByUser();
  gf_closingDown();
  // The link stopped once the next frame had sent the removals.
  const std::vector<std::string> expected{"gf_clearGroundTraffic",
                                          "gf_removeLiveAircraft",
                                          "gf_flushStatics",
                                          "sendQueuedRemovals",
                                          "removalsPending",
                                          "gf_requestAircraftInRange",
                                          "gf_processSimResults",
                                          "gf_processSimResults",
                                          "gf_processSimResults",
                                          "gf_processSimResults",
                                          "gf_processSimResults",
                                          "gf_processSimResults",
                                          "gf_processSimResults",
                                          "gf_processSimResults",
                                          "gf_processSimResults",
                                          "gf_processSimResults",
                                          "sendQueuedRemovals",
                                          "removalsPending",
                                          "gf_finishLearnedSaves",
                                          "SimClient ended",
                                          "gf_applyRecordedUserStand",
                                          "gf_closeRealTrafficLink",
                                          "emptyHexidTitleMap",
                                          "gf_removeFlightPlanFolder",
                                          "emptyGhostList",
                                          "gf_logLiveryMatchingSummary",
                                          "gf_logNoLiveryMatches"};
  // All the recorded calls except the SimClient entries are compared in order. Removals are sent,
  // results are processed repeatedly, and removals are sent again; only once none are pending are
  // the learned saves finished and the link ended, before the remaining cleanup.
  EXPECT_EQ(recorder.without({"SimClient"}), expected);
  EXPECT_FALSE(gf_simClientRunning());
}

TEST_F(ClosingDownTest, WithoutAParkAirportTheLiveAircraftLeaveAllTheSame) {
  runUntilClosed();
  gf_requestStop(ExitReason::SimConnectError, 0);
  gf_closingDown();
  const auto seen = recorder.without({"SimClient"});
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(
      std::vector<std::string>(seen.begin(), seen.begin() + 4),
      (std::vector<std::string>{"gf_removeLiveAircraft", "gf_flushStatics", "sendQueuedRemovals", "removalsPending"}));
  // Without a park airport, the ground traffic is not cleared at all.
  EXPECT_FALSE(recorder.saw("gf_clearGroundTraffic"));
}

TEST_F(ClosingDownTest, AnAircraftStillBeingCreatedIsWaitedForAndRemoved) {
  runUntilClosed();
  // Its creation was sent: the removal can only follow once the simulator has made it.
  auto& created = world.liveList.emplace_back().aircraft;
  created.state = LiveState::Adding2Sim;
  created.removalPending = true;
  int results = 0;
  // This stands in for the simulator. At the 200th pass the aircraft turns into a removal in
  // progress, and at the 250th the list empties as if the removal had been confirmed.
  runServices.traffic.gf_processSimResults = [&] {
    recorder.add("gf_processSimResults");
    if (++results == 200) world.liveList.front().aircraft.state = LiveState::RemovingFromSim;
    if (results == 250) world.liveList.clear(); // the simulator confirmed the removal
  };
  const auto before = clock.elapsed();
  gf_stopByUser();
  gf_closingDown();
  // Results keep being processed until the list is empty, so exactly 250 passes run.
  EXPECT_EQ(results, 250);
  EXPECT_TRUE(recorder.saw("gf_requestAircraftInRange"));
  EXPECT_TRUE(world.liveList.empty());
  // A created aircraft's wait of 200 ticks is hurried through.
  EXPECT_LT(clock.elapsed() - before, 500ms);
}

TEST_F(ClosingDownTest, AfterTheSimulatorHasGoneNothingIsWaitedFor) {
  runUntilClosed();
  // Even with removals stuck and an aircraft still leaving, a closed simulator means no results
  // are processed, and closing takes under 1 s.
  world.removalsStuck = true;
  world.liveList.emplace_back().aircraft.state = LiveState::RemovingFromSim;
  const auto before = clock.elapsed();
  gf_stopForSimClosed();
  gf_closingDown();
  EXPECT_TRUE(recorder.saw("gf_removeLiveAircraft"));
  EXPECT_FALSE(recorder.saw("gf_processSimResults"));
  EXPECT_LT(clock.elapsed() - before, 1s);
}

TEST_F(ClosingDownTest, ALinkThatSendsNothingIsNotWaitedForLong) {
  runUntilClosed();
  world.parkAirportSet = true;
  world.removalsStuck = true;
  const auto before = clock.elapsed();
  gf_stopByUser();
  gf_closingDown();
  EXPECT_TRUE(recorder.saw("sendQueuedRemovals"));
  // The wait for stuck removals is bounded at about 3 s, and the link is still stopped afterwards.
  EXPECT_LE(clock.elapsed() - before, 3100ms);
  EXPECT_FALSE(gf_simClientRunning());
}

TEST_F(ClosingDownTest, AfterAnErrorANewInstallPathRestartsTheRun) {
  testing_support::TempDir simulator("hvm-p3d v5");
  // Covers both ways a system error can be raised: with a stop request, or with only the reason
  // set.
  for (const bool stopPending : {true, false}) {
    SCOPED_TRACE(stopPending);
    gf_resetRunFlags();
    gf_resetStatusLine();
    gf_showError("151: No P3D install path detected, type full Install Path above, and press Enter");
    // Standard errors request the stop; a UserErrorException only sets the reason.
    if (stopPending)
      gf_requestStop(ExitReason::SystemError, 0);
    else
      gf_setSystemErrorReason();
    const auto path = gf_pathText(simulator.path());
    // The user types the path into the install-path box 30 s into the wait.
    clock.at(clock.elapsed() + 30s, [path] { gf_enterEditText(ALL_INSTALL_PATH.controlId, path); });
    const auto started = clock.elapsed();
    EXPECT_EQ(gf_closingDown(), WindowAction::startRun);
    // It waited for the user, then counted the 3 s of the new settings down.
    EXPECT_GE(clock.elapsed() - started, 33s);
    EXPECT_EQ(SIM_INSTALL_PATH.get(), path);
    // The restart clears the error shown on the status line.
    EXPECT_EQ(gf_statusLineSnapshot().error, "");
  }
}

TEST_F(ClosingDownTest, ANewInstallPathTypedWhileTheAircraftLeaveIsNotLost) {
  testing_support::TempDir simulator("hvm-p3d v5");
  runUntilClosed();
  world.removalsStuck = true;
  // An error the user must mend ends the run without a stop request of its own.
  gf_showError("151: No P3D install path detected, type full Install Path above, and press Enter");
  gf_setSystemErrorReason();
  const auto path = gf_pathText(simulator.path());
  const auto started = clock.elapsed();
  // The path arrives after 1 s, while the removals are still stuck.
  clock.at(started + 1s, [path] { gf_enterEditText(ALL_INSTALL_PATH.controlId, path); });
  // This stop at 60 s would end the test on saveAndQuit if the typed path had been missed.
  clock.at(started + 60s, [] { gf_stopByUser(); }); // had the answer been lost
  EXPECT_EQ(gf_closingDown(), WindowAction::startRun);
  // The removals' wait and the new settings' countdown; no wait for another answer.
  EXPECT_LT(clock.elapsed() - started, 10s);
  EXPECT_EQ(SIM_INSTALL_PATH.get(), path);
}

TEST_F(ClosingDownTest, AnErrorStandsWhateverTheRunsThreadsReportWhileTheAircraftLeave) {
  const std::function<void()> lateReports[] = {[] { gf_stopForSimClosed(); },
                                               [] { gf_requestStop(ExitReason::SimConnectError, 9); },
                                               [] { gf_stopForReaderError("Traffic Reader", "receive error"); }};
  const std::string error = "81: There are too many liveries that could not be created by P3D!, see Log.txt";
  for (const auto& report : lateReports) {
    runUntilClosed();
    gf_resetStatusLine();
    world.removalsStuck = true;
    // A UserErrorException left the main loop while the link and the readers still ran.
    gf_showError(error);
    gf_setSystemErrorReason();
    const auto started = clock.elapsed();
    // The late report arrives 1 s into the stuck removals' wait, from the kind of thread that
    // would normally request a restart or an end.
    clock.at(started + 1s, report);
    clock.at(started + 60s, [] { gf_stopByUser(); });
    // Neither a restart that wipes the error nor an end under the user: the wait for the user.
    EXPECT_EQ(gf_closingDown(), WindowAction::saveAndQuit);
    // Reaching 60 s shows that closing waited for the user's stop, not for the late report.
    EXPECT_GE(clock.elapsed() - started, 60s);
    EXPECT_EQ(gf_statusLineSnapshot().error, error);
    // The flags are reset so the next report starts from a clean run.
    gf_resetRunFlags();
  }
}

TEST_F(ClosingDownTest, ALinkThatHasEndedByItselfIsNotWaitedFor) {
  // A link body that returns at once makes the link's thread end by itself.
  runServices.link.SimClient = [](std::stop_token) {};
  world.removalsStuck = true;
  world.liveList.emplace_back().aircraft.state = LiveState::RemovingFromSim;
  clock.at(1s, [] { gf_stopByUser(); });
  gf_run();
  // The thread ends on its own schedule in real time, so this polls for up to about 2 s before
  // closing starts.
  for (int i = 0; i < 2000 && gf_simClientRunning(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(gf_simClientRunning());
  const auto before = clock.elapsed();
  gf_closingDown();
  EXPECT_TRUE(recorder.saw("gf_removeLiveAircraft"));
  // Once the link has ended, the stuck removals are not waited for, and closing takes under 100
  // ms.
  EXPECT_LT(clock.elapsed() - before, 100ms);
}

TEST_F(ClosingDownTest, ClosingTheWindowDuringTheCountdownEndsTheProgram) {
  DESTINATION.set("KLAX");
  gf_stopForReaderError("QNH Reader", "receive error: 10054");
  const auto started = clock.elapsed();
  // The close button is pressed during the reader error's countdown; the program quits within 5 s
  // and the destination is emptied, as at any end of the program.
  clock.at(started + 3500ms, [] { gf_stopByCloseButton(); });
  EXPECT_EQ(gf_closingDown(), WindowAction::saveAndQuit);
  EXPECT_LT(clock.elapsed() - started, 5s);
  EXPECT_EQ(DESTINATION.get(), "");
}

TEST_F(ClosingDownTest, AfterAnErrorTheCloseButtonEndsTheProgram) {
  gf_showError("41: Hivemoor must be run from the Hivemoor folder!");
  gf_setSystemErrorReason();
  // After a system error, closing waits until the user stops at 5 s, then quits with the error
  // text still shown.
  clock.at(5s, [] { gf_stopByUser(); });
  EXPECT_EQ(gf_closingDown(), WindowAction::saveAndQuit);
  EXPECT_GE(clock.elapsed(), 5s);
  EXPECT_EQ(gf_statusLineSnapshot().error, "41: Hivemoor must be run from the Hivemoor folder!");
}

TEST_F(ClosingDownTest, AReaderPortTakenByAnotherProgramIsTriedAFewTimesThenNamed) {
  // Another program holds a UDP port; the real Traffic Reader tries to listen on it.
  SocketLibrary library;
  // Binding port 0 lets the system pick a free port, which this socket then holds so the Traffic
  // Reader cannot listen on it.
  const auto holder = gf_openUdpSocket();
  ASSERT_TRUE(gf_bind(holder, SocketAddress{anyHost, 0}));
  const auto port = gf_localPort(holder);
  for (int attempt = 1; attempt <= portTakenRestarts; ++attempt) {
    SCOPED_TRACE(attempt);
    trafficReader.run(port);
    EXPECT_EQ(gf_exitReason(), ExitReason::ReaderError);
    // Every attempt before the last one restarts. The last one waits for the user, who stops 20 s
    // later.
    if (attempt < portTakenRestarts) {
      EXPECT_EQ(gf_closingDown(), WindowAction::startRun);
      continue;
    }
    clock.at(clock.elapsed() + 20s, [] { gf_stopByUser(); });
    EXPECT_EQ(gf_closingDown(), WindowAction::saveAndQuit);
  }
  EXPECT_EQ(gf_statusLineSnapshot().error, "UDP port 49005 of the Traffic Reader is taken by another program: close "
                                           "that program, then start Hivemoor again");
}

TEST_F(ClosingDownTest, OtherReaderErrorsAlwaysRestart) {
  // With no port taken, every one of the four reader errors restarts, with no limit.
  for (int attempt = 1; attempt <= 4; ++attempt) {
    gf_stopForReaderError("QNH Reader", "receive error: 10054");
    EXPECT_EQ(gf_closingDown(), WindowAction::startRun) << attempt;
  }
}

TEST_F(ClosingDownTest, AFailureOfItsOwnStillEndsTheProgram) {
  // An exception thrown during closing is caught and logged, and the program quits even though new
  // settings asked for a restart.
  runServices.traffic.emptyHexidTitleMap = [] { throw std::runtime_error("broken"); };
  gf_requestStop(ExitReason::NewSettings, 3);
  EXPECT_EQ(gf_closingDown(), WindowAction::saveAndQuit);
  EXPECT_TRUE(log.contains("lf_closingDown exception broken"));
}

TEST_F(ClosingDownTest, TheResetPutsEveryRunScopedValueBack) {
  runFlow.userAc = klaxGate();
  runFlow.flightNotRunningLogged = true;
  runFlow.notRunningTurns = 7;
  runFlow.replanInProgress = true;
  runFlow.userStaticCheckLat = 33.9;
  gf_requestStop(ExitReason::ReaderError, 15);
  runState.windowClosedByUser = true;
  runState.secondTick = true;
  runState.flightRunning = true;
  runState.seconds = 1234;
  replanRequested = true;
  blockRequested = true;
  realTrafficLink.scanNow = false;
  realTrafficLink.professional = true;
  realTrafficLink.linkUp = true;
  feedDisplay.trafficLamp = lampReceiving;
  feedDisplay.weatherLamp = lampStale;
  feedDisplay.qnhShown = 1002;
  trafficQnh = 1002;
  trafficReader.stop = true;
  qnhReader.stop = true;
  trafficReader.lineTimestamp = 1.7e9;
  stockSceneryFolder = "C:\\P3D v5\\Scenery";
  gf_showError("an error");
  gf_statusLineSecondStep();
  mainWindow.update(clientRect, [](DisplayState& d) {
    d.userAircraftTitle = "Boeing 737";
    d.simulatorText = "Prepar3D v5";
    d.simConnected = true;
    d.runStarting = false;
    d.liveCount = 12;
    d.userWingspanKnown = false;
    d.liveryCount = 3000; // kept
    d.simaddonAirportCount = 4;
  });
  RANGE.set(40);
  rangeNm = 12.0; // the range in use went its own way

  gf_resetRunState();
  EXPECT_EQ(runFlow.userAc.latitude, 0.0);
  EXPECT_FALSE(runFlow.flightNotRunningLogged);
  // The turn counter goes back to 100, not to 0.
  EXPECT_EQ(runFlow.notRunningTurns, 100);
  EXPECT_FALSE(runFlow.replanInProgress);
  EXPECT_EQ(runFlow.userStaticCheckLat, 33.9); // kept for the process
  EXPECT_FALSE(runState.stopRequested || runState.windowClosedByUser || runState.secondTick || runState.flightRunning);
  EXPECT_EQ(gf_exitReason(), ExitReason::NotYetSet);
  EXPECT_EQ(gf_restartDelay(), 15); // the countdown's, untouched
  EXPECT_EQ(runState.seconds, 0);
  EXPECT_FALSE(replanRequested || blockRequested);
  EXPECT_TRUE(realTrafficLink.scanNow);
  EXPECT_FALSE(realTrafficLink.professional || realTrafficLink.linkUp);
  EXPECT_EQ(feedDisplay.trafficLamp, lampStopped);
  EXPECT_EQ(feedDisplay.weatherLamp, lampStopped);
  EXPECT_EQ(feedDisplay.qnhShown, 0);
  EXPECT_EQ(trafficQnh, 1013);
  EXPECT_FALSE(trafficReader.stop || qnhReader.stop);
  EXPECT_EQ(trafficReader.lineTimestamp, 0.0);
  EXPECT_TRUE(stockSceneryFolder.empty());
  EXPECT_EQ(gf_statusLineSnapshot().error, "");
  EXPECT_EQ(statusLine.tick, 0);
  const auto shown = mainWindow.snapshot();
  EXPECT_EQ(shown.userAircraftTitle, "");
  EXPECT_EQ(shown.simulatorText, "");
  EXPECT_FALSE(shown.simConnected);
  EXPECT_TRUE(shown.runStarting);
  EXPECT_TRUE(shown.userWingspanKnown);
  EXPECT_EQ(shown.liveCount, 0u);
  EXPECT_EQ(shown.liveryCount, 3000u);
  EXPECT_EQ(shown.simaddonAirportCount, 4u);
  // The range in use is taken again from the RANGE setting, not kept from before.
  EXPECT_EQ(rangeNm.load(), 40.0);
  // The reset itself calls only these two services.
  EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"gf_resetSimLink 5", "gf_resetTraffic"}));
}
