#include "feeds/realtraffic_link.h"

#include "core/shell/run_state.h"
#include "core/shell/status_line.h"
#include "feeds/feed_test_support.h"
#include "feeds/traffic_reader.h"
#include "standin.h"
#include "support/test_support.h"

#include <atomic>
#include <fmt/format.h>
#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace feed_testing;

namespace {

// Counts calls of the take-out hook. It is atomic because tests poll it while the link works, and
// SetUp zeroes it.
std::atomic<int> aircraftTakenOut{0};

class LinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    resetFeeds();
    aircraftTakenOut = 0;
    // The second hook runs when a send finds RealTraffic gone and the aircraft are taken out.
    gf_setLiveTrafficHooks({nullptr, [] { ++aircraftTakenOut; }});
    // resetFeeds clears this flag, so a test that resets within itself must set it again.
    realTrafficLink.detected = true;
  }
  void TearDown() override {
    standIn.reset();
    resetFeeds();
  }

  // Opens the server on a free port and lets the stand-in connect to it.
  void startRun(rtstandin::ReplyVariant reply, bool withStandIn = true) {
    gf_startRealTrafficServer("0");
    const auto port = gf_localPort(realTrafficLink.listenSocket);
    ASSERT_NE(port, 0);
    if (!withStandIn) return;
    rtstandin::Options options;
    options.link = true;
    options.linkPort = port;
    options.reply = reply;
    // A dropped connection is retried after 100 ms, which keeps the re-connection tests short.
    options.reconnectMs = 100;
    options.lateMs = 1200;
    options.recordFile = recordFile.string();
    standIn = std::make_unique<rtstandin::StandIn>(options);
    standIn->start();
  }

  // Keeps only message events, since the record also holds connection events such as dropped.
  std::vector<rtstandin::LinkRecord> messages() const {
    std::vector<rtstandin::LinkRecord> result;
    for (const auto& r : standIn->records())
      if (r.event == "message") result.push_back(r);
    return result;
  }

  bool waitForMessages(std::size_t count) {
    return waitUntil([&] { return messages().size() >= count; });
  }

  testing_support::LogCapture log;
  testing_support::TempDir folder{"hvm-link"};
  std::filesystem::path recordFile = folder / "received.jsonl";
  std::unique_ptr<rtstandin::StandIn> standIn;
};

const UserPosition userAtLax{33.9425, -118.408, 0.05, -0.1, 1.5707963, 125.4, 12.5};

} // namespace

TEST_F(LinkTest, VersionReplyVariants) {
  using V = rtstandin::ReplyVariant;
  struct Case {
    V reply;
    bool professional;
    std::string edition;
  };
  for (const auto& c :
       {Case{V::Level2, true, "RT prof edition: 9.0.1"}, Case{V::Level1, false, "RT stnd edition: 8.0.30"},
        Case{V::Split, true, "RT prof edition: 9.0.1"}, Case{V::Late, true, "RT prof edition: 9.0.1"},
        Case{V::None, false, ""}}) {
    SCOPED_TRACE(static_cast<int>(c.reply));
    // The Late reply still arrives within the 5000 ms timeout. With no reply at all, 600 ms keeps
    // the wait short.
    realTrafficLink.replyTimeoutMs = c.reply == V::None ? 600 : 5000;
    startRun(c.reply);
    gf_waitForRealTraffic();
    EXPECT_EQ(realTrafficLink.professional.load(), c.professional);
    EXPECT_EQ(gf_realTrafficEditionText(), c.edition);
    // Every variant, even no reply, leaves the link connected and up, with no scan pending and an
    // empty status line.
    EXPECT_TRUE(realTrafficLink.connected.load());
    EXPECT_TRUE(realTrafficLink.linkUp.load());
    EXPECT_FALSE(realTrafficLink.scanNow.load());
    EXPECT_TRUE(log.contains("RealTraffic connected"));
    EXPECT_EQ(log.contains("No RealTraffic version received?"), c.reply == V::None);
    EXPECT_TRUE(gf_statusLineSnapshot().message.empty());
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(messages()[0].text, "Qs999=version");
    EXPECT_TRUE(messages()[0].check.valid);
    standIn.reset();
    resetFeeds();
    realTrafficLink.detected = true;
  }
}

TEST_F(LinkTest, ReplyThatIsNoJsonEndsTheRun) {
  startRun(rtstandin::ReplyVariant::NonJson);
  EXPECT_THROW(gf_waitForRealTraffic(), std::exception);
  EXPECT_FALSE(realTrafficLink.linkUp.load());
}

TEST_F(LinkTest, VersionReplyParsing) {
  gf_parseVersionReply(R"({"level": 2, "version": "9.0.1"})");
  EXPECT_TRUE(realTrafficLink.professional.load());
  EXPECT_EQ(gf_realTrafficEditionText(), "RT prof edition: 9.0.1");
  // An empty object means the standard edition with an empty version.
  gf_parseVersionReply("{}");
  EXPECT_FALSE(realTrafficLink.professional.load());
  EXPECT_EQ(gf_realTrafficEditionText(), "RT stnd edition: ");
  // A level is a whole number: a fraction is cut off; a float beyond every integer is no level 2.
  gf_parseVersionReply(R"({"level": 2.5, "version": "9.0.1"})");
  EXPECT_TRUE(realTrafficLink.professional.load());
  gf_parseVersionReply(R"({"level": 1e300, "version": "9.0.1"})");
  EXPECT_FALSE(realTrafficLink.professional.load());
  EXPECT_EQ(gf_realTrafficEditionText(), "RT stnd edition: 9.0.1");
  // JSON that is not an object clears the edition text.
  gf_parseVersionReply("42");
  EXPECT_FALSE(realTrafficLink.professional.load());
  EXPECT_EQ(gf_realTrafficEditionText(), "");
  realTrafficLink.professional = true;
  // An empty reply counts as no version: it is logged, not thrown.
  gf_parseVersionReply("");
  EXPECT_FALSE(realTrafficLink.professional.load());
  EXPECT_TRUE(log.contains("No RealTraffic version received?"));
  // A field of the wrong type, or text that is not JSON, throws.
  EXPECT_THROW(gf_parseVersionReply(R"({"level": "2"})"), std::exception);
  EXPECT_THROW(gf_parseVersionReply(R"({"level": true})"), std::exception);
  EXPECT_THROW(gf_parseVersionReply(R"({"version": 9})"), std::exception);
  EXPECT_THROW(gf_parseVersionReply("RealTraffic"), std::exception);
  // A level of garbage: the error names the reply printable and cut, for the log and the
  // status line.
  const std::string garbage = "{\n\"level\": \"\xC3\xA9" + std::string(5000, 'x') + "\"}";
  try {
    gf_parseVersionReply(garbage);
    ADD_FAILURE() << "a level that is no number";
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    EXPECT_TRUE(text.starts_with("RealTraffic level is no number: {\\x0A\"level\": \"\\xC3\\xA9xxx")) << text;
    // The 5016-byte reply shrinks to under 400 characters, with its full size at the end.
    EXPECT_TRUE(text.ends_with(fmt::format("... ({} bytes)", garbage.size()))) << text;
    EXPECT_LT(text.size(), 400u);
  }
}

TEST_F(LinkTest, MessagesOnTheWire) {
  EXPECT_EQ(gf_userPositionMessage(userAtLax), "Qs121=5000;-10000;1.570796;125400;12500;0.592408;-2.066609\r\n");
  UserPosition slow = userAtLax;
  slow.groundSpeed = 0.01234;
  // A small speed keeps its fraction: 0.01234 times 1000 is written as 12.34.
  EXPECT_NE(gf_userPositionMessage(slow).find(";12.34;"), std::string::npos);

  startRun(rtstandin::ReplyVariant::Level2);
  gf_waitForRealTraffic();
  gf_sendUserPosition(userAtLax);
  // Times of 0 and below send nothing. 1718000000 seconds go out in milliseconds, as
  // Qs123=1718000000000.
  gf_sendSimTime(0);
  gf_sendSimTime(-5);
  gf_sendSimTime(1718000000);
  gf_sendUserPosition({}); // position not known yet: nothing, and no wait
  // Closing sends exit, which is the fourth message.
  gf_closeRealTrafficLink();
  EXPECT_FALSE(realTrafficLink.connected.load());
  ASSERT_TRUE(waitForMessages(4));
  ASSERT_TRUE(waitUntil([&] { return standIn->exitReceived(); }));
  const auto received = messages();
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[0].text, "Qs999=version");
  EXPECT_EQ(received[1].text, "Qs121=5000;-10000;1.570796;125400;12500;0.592408;-2.066609");
  EXPECT_EQ(received[2].text, "Qs123=1718000000000");
  EXPECT_EQ(received[3].text, "exit");
  for (const auto& r : received) EXPECT_TRUE(r.check.valid) << r.text << ": " << r.check.problem;

  // The stand-in's record: one JSON line per event, with its time.
  standIn->stop();
  std::istringstream lines(testing_support::readFile(recordFile));
  std::string line;
  std::vector<std::string> kinds;
  // Each record line carries ms and utc_ms, and message lines add a valid flag and their kind.
  while (std::getline(lines, line)) {
    const auto entry = nlohmann::json::parse(line);
    EXPECT_TRUE(entry.contains("ms") && entry.contains("utc_ms"));
    if (entry["event"] == "message") {
      EXPECT_TRUE(entry["valid"].get<bool>());
      kinds.push_back(entry["kind"]);
    }
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"Qs999", "Qs121", "Qs123", "exit"}));
}

TEST_F(LinkTest, LossAndReconnection) {
  startRun(rtstandin::ReplyVariant::Level2);
  gf_waitForRealTraffic();
  // Uses a nonzero timestamp so the check below shows the feed was reset on re-connection.
  trafficReader.lineTimestamp = 1718000000;
  standIn->dropConnection();
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& r : standIn->records())
      if (r.event == "dropped") return true;
    return false;
  }));
  // The first sends may still be taken by the closed connection; one of the next fails.
  ASSERT_TRUE(waitUntil([&] {
    gf_sendUserPosition(userAtLax);
    return aircraftTakenOut.load() > 0;
  }));
  // There is one take-out for the loss, however many sends the loop made.
  EXPECT_EQ(aircraftTakenOut.load(), 1);
  EXPECT_TRUE(log.contains("RealTraffic gone? Wait for RealTraffic to re-connect ..."));
  EXPECT_TRUE(log.contains("RealTraffic re-connected"));
  EXPECT_TRUE(log.contains("RealTraffic client socket closed"));
  EXPECT_TRUE(realTrafficLink.connected.load());
  EXPECT_TRUE(realTrafficLink.linkUp.load());
  EXPECT_EQ(trafficReader.lineTimestamp.load(), 0.0); // the feed was reset

  const auto before = messages().size();
  gf_sendUserPosition(userAtLax);
  ASSERT_TRUE(waitForMessages(before + 1));
  const auto received = messages();
  EXPECT_EQ(received.back().check.kind, "Qs121");
  // A re-connection gets no version handshake.
  EXPECT_EQ(std::count_if(received.begin(), received.end(), [](const auto& r) { return r.text == "Qs999=version"; }),
            1);
}

TEST_F(LinkTest, NoReportPilesUpWhileTheWorkerWaitsForRealTraffic) {
  // RealTraffic's broadcasts may go on while its link is down, but no tick takes reports
  // meanwhile; afterwards the queue takes reports as it did before the wait.
  static std::atomic<int> linesWhileAway{0};
  linesWhileAway = 0;
  // The third hook runs while the worker waits for RealTraffic. Here it feeds a traffic line each
  // time and counts it.
  gf_setLiveTrafficHooks({nullptr, [] { ++aircraftTakenOut; },
                          [](std::int32_t) {
                            trafficReader.handleLine(trafficLine());
                            ++linesWhileAway;
                          }});
  startRun(rtstandin::ReplyVariant::Level2);
  gf_waitForRealTraffic();
  for (const bool accepting : {true, false}) {
    SCOPED_TRACE(accepting);
    gf_setAcceptingTraffic(accepting);
    linesWhileAway = 0;
    const int takenOut = aircraftTakenOut.load();
    standIn->dropConnection(std::chrono::milliseconds(1000));
    ASSERT_TRUE(waitUntil([&] {
      gf_sendUserPosition(userAtLax);
      return aircraftTakenOut.load() > takenOut;
    }));
    ASSERT_TRUE(realTrafficLink.connected.load());
    EXPECT_GT(linesWhileAway.load(), 0);
    // The lines fed during the wait left nothing on the adding stack. After the wait, a line is
    // stacked only while traffic is accepted.
    EXPECT_EQ(gf_addingStackSize(), 0u);
    trafficReader.handleLine(trafficLine());
    EXPECT_EQ(gf_addingStackSize(), accepting ? 1u : 0u);
    gf_clearAddingStack();
  }
}

TEST_F(LinkTest, NextRunAcceptsRealTrafficAfresh) {
  startRun(rtstandin::ReplyVariant::Level1);
  const auto port = gf_localPort(realTrafficLink.listenSocket);
  gf_waitForRealTraffic();
  EXPECT_TRUE(realTrafficLink.connected.load());
  gf_closeRealTrafficLink();
  // The next run opens the server on the same port; the stand-in keeps trying to connect.
  gf_startRealTrafficServer(std::to_string(port));
  gf_waitForRealTraffic();
  EXPECT_TRUE(realTrafficLink.connected.load());
  gf_closeRealTrafficLink();
  const auto count = [&](const char* text) {
    const auto received = messages();
    return std::count_if(received.begin(), received.end(), [&](const auto& r) { return r.text == text; });
  };
  ASSERT_TRUE(waitUntil([&] { return count("exit") == 2; }));
  // Each run does its own version handshake, unlike a re-connection within one run.
  EXPECT_EQ(count("Qs999=version"), 2);
}

TEST_F(LinkTest, StopRequestEndsTheWaitForRealTraffic) {
  startRun(rtstandin::ReplyVariant::Level2, false);
  auto waiting = std::async(std::launch::async, [] { gf_waitForRealTraffic(); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  gf_stopByUser();
  EXPECT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(realTrafficLink.linkUp.load());
  EXPECT_FALSE(realTrafficLink.connected.load());
}

TEST_F(LinkTest, ServerFailuresThrowWithTheirText) {
  try {
    // A port that is not a number fails in getaddrinfo.
    gf_startRealTrafficServer("port");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("getaddrinfo failed with error ", 0), 0u) << e.what();
  }
  // The failure leaves no listening socket and no Winsock state behind.
  EXPECT_FALSE(realTrafficLink.listenSocket.valid());
  EXPECT_FALSE(realTrafficLink.winsock.has_value());
}
