/*
 * Tests the shared run state. gf_requestStop sets stopRequested, and the first request's reason
 * and delay are kept, even under races, until gf_rearmStopRequests allows a new one. After
 * gf_setSystemErrorReason, later requests keep SystemError unless they bring NewSettings.
 * gf_stopByUser marks the window closed and sets UserClosedSim only when no reason is pending.
 * TearDown calls gf_resetRunFlags, so each test starts clear.
 */
#include "core/shell/run_state.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

class RunStateTest : public ::testing::Test {
protected:
  void TearDown() override { gf_resetRunFlags(); }
};

TEST_F(RunStateTest, FirstRequestWins) {
  // The second request is ignored, so ReaderError and its 15-second delay stay; ReaderError is a
  // reason that restarts.
  gf_requestStop(ExitReason::ReaderError, 15);
  gf_requestStop(ExitReason::SimConnectError, 9);
  EXPECT_TRUE(runState.stopRequested);
  EXPECT_EQ(gf_exitReason(), ExitReason::ReaderError);
  EXPECT_EQ(gf_restartDelay(), 15);
  EXPECT_TRUE(gf_restartsAfter(gf_exitReason()));
}

TEST_F(RunStateTest, FirstRequestWinsUnderManyThreads) {
  for (int round = 0; round < 50; ++round) {
    gf_resetRunFlags();
    std::vector<std::thread> threads;
    // Thread t requests reason t with delay t*100, so a delay of exactly 100 times the reason code
    // proves that reason and delay were stored as one pair. The 50 rounds give the race more
    // chances to occur.
    for (int t = 1; t <= 7; ++t) threads.emplace_back([t] { gf_requestStop(static_cast<ExitReason>(t), t * 100); });
    for (auto& thread : threads) thread.join();
    // Whoever won, reason and delay belong to the same request.
    EXPECT_EQ(gf_restartDelay(), static_cast<std::int32_t>(gf_exitReason()) * 100);
  }
}

TEST_F(RunStateTest, ClosingTheWindow) {
  gf_requestStop(ExitReason::NewSettings, 3);
  // A reason is already pending, so closing the window sets the flag but keeps NewSettings and its
  // delay.
  gf_stopByUser();
  EXPECT_TRUE(runState.windowClosedByUser);
  EXPECT_EQ(gf_exitReason(), ExitReason::NewSettings);
  EXPECT_EQ(gf_restartDelay(), 3);

  // The reset clears the window flag but leaves the delay of 3, as the check below shows.
  gf_resetRunFlags();
  EXPECT_FALSE(runState.windowClosedByUser);
  gf_stopByUser();
  EXPECT_EQ(gf_exitReason(), ExitReason::UserClosedSim);
  EXPECT_EQ(gf_restartDelay(), 3); // untouched
  EXPECT_FALSE(gf_restartsAfter(gf_exitReason()));
}

TEST_F(RunStateTest, SystemErrorOverwritesAPendingReason) {
  gf_requestStop(ExitReason::NewSettings, 3);
  gf_setSystemErrorReason();
  EXPECT_EQ(gf_exitReason(), ExitReason::SystemError);
}

TEST_F(RunStateTest, AnErrorTheUserMustMendOutlastsTheOtherThreadsRequests) {
  struct Request {
    ExitReason reason;
    std::int32_t delay;
  };
  // The simulator link's and the readers' requests, which come while the run closes down.
  const Request late[] = {{ExitReason::SimWasClosed, 0},
                          {ExitReason::NewFlight, 30},
                          {ExitReason::SimConnectError, 9},
                          {ExitReason::ReaderError, 15},
                          {ExitReason::SystemError, 0}};
  for (const auto& request : late) {
    // Names the reason in any failure message of this pass.
    SCOPED_TRACE(gf_exitReasonName(static_cast<std::uint64_t>(request.reason)));
    gf_resetRunFlags();
    gf_setSystemErrorReason(); // a UserErrorException in the worker
    // Each of these late requests, SystemError included, must leave SystemError in place, and
    // SystemError never restarts.
    gf_requestStop(request.reason, request.delay);
    EXPECT_EQ(gf_exitReason(), ExitReason::SystemError);
    EXPECT_FALSE(gf_restartsAfter(gf_exitReason()));
  }
  // The user's answer, a new install path, still restarts the run.
  gf_resetRunFlags();
  gf_setSystemErrorReason();
  gf_requestStop(ExitReason::NewSettings, 3);
  EXPECT_EQ(gf_exitReason(), ExitReason::NewSettings);
  EXPECT_EQ(gf_restartDelay(), 3);
  // Once closing down waits for the user, any request may set its reason again.
  gf_resetRunFlags();
  gf_setSystemErrorReason();
  gf_rearmStopRequests();
  gf_requestStop(ExitReason::SimWasClosed, 0);
  EXPECT_EQ(gf_exitReason(), ExitReason::SimWasClosed);
}

TEST_F(RunStateTest, ReasonNamesAndRestartRule) {
  // Codes 0 to 7 have names and 8 throws std::out_of_range. Only codes 3, 5 and 6 restart, 6 being
  // READER ERROR.
  EXPECT_EQ(gf_exitReasonName(0), "NOT YET SET");
  EXPECT_EQ(gf_exitReasonName(6), "READER ERROR");
  EXPECT_EQ(gf_exitReasonName(7), "SYSTEM ERROR");
  EXPECT_THROW(gf_exitReasonName(8), std::out_of_range);
  for (std::uint32_t code = 0; code <= 7; ++code)
    EXPECT_EQ(gf_restartsAfter(static_cast<ExitReason>(code)), code == 3 || code == 5 || code == 6) << code;
}

TEST_F(RunStateTest, SecondTickIsTakenOnce) {
  runState.secondTick = true;
  // Taking the tick clears it, so a second call finds none.
  EXPECT_TRUE(gf_takeSecondTick());
  EXPECT_FALSE(gf_takeSecondTick());
}

TEST_F(RunStateTest, AfterAnErrorANewRequestMaySetItsReasonAgain) {
  // Made by gf_requestStop, SystemError is the first request and wins like any other. The rearm
  // clears stopRequested but keeps the reason until a new request replaces it.
  gf_requestStop(ExitReason::SystemError, 0);
  gf_requestStop(ExitReason::NewSettings, 3);
  EXPECT_EQ(gf_exitReason(), ExitReason::SystemError);
  gf_rearmStopRequests();
  EXPECT_FALSE(runState.stopRequested);
  EXPECT_EQ(gf_exitReason(), ExitReason::SystemError);
  gf_requestStop(ExitReason::NewSettings, 3);
  EXPECT_EQ(gf_exitReason(), ExitReason::NewSettings);
  EXPECT_EQ(gf_restartDelay(), 3);
}
