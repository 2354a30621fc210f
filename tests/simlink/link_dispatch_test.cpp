// The dispatch of every message the simulator sends, as byte messages.
#include "core/errors.h"
#include "link_fixture.h"
#include "simlink/dispatch.h"
#include "simlink/frame_sender.h"
#include "simlink/own_objects.h"
#include "simlink/user_state.h"
#include "support/sim_messages.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace {

namespace msg = sim_messages;

// Fixture for the dispatch tests: each test starts connected, and the static helpers feed raw
// message bytes through gf_dispatchProc the same way one simulator pass would.
class LinkDispatch : public LinkTest {
protected:
  // Connecting in the constructor gives every TEST_F a handle and a user object id before its
  // first message; the table test connects again after each lf_fresh.
  LinkDispatch() { lf_connect(); }

  // Makes object id 1 the user aircraft, so the cases that send object 1 (an add event, ground
  // data, a title) show how the user's own aircraft is handled.
  void lf_connect() {
    simLinkState.simConnectHandle = fake.handle();
    simLinkState.userObjectId = 1;
  }
  // One message handled within a dispatch pass.
  static void inPass(const msg::Bytes& bytes) {
    // Passes the buffer's true length as the size, which lets the dispatcher reject records whose
    // stated or real length is too short (see the cut cases); no requests leave here, they wait
    // for gf_sendLinkRequests.
    gf_dispatchProc(reinterpret_cast<const SimConnectRecv*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                    nullptr);
  }
  // A dispatch pass of one message: the message, then the requests it asked for.
  static void dispatch(const msg::Bytes& bytes) {
    // The message is handled first, so whatever it queued (identity questions, releases) is in
    // place when the requests are sent right after.
    inPass(bytes);
    gf_sendLinkRequests();
  }
  // Registers a creation waiting to be matched: a later identity of a noted new object with this
  // callsign and title takes it by packet order; packetId is what a simulator exception names when
  // a creation fails.
  static void pending(std::uint32_t packetId, std::int32_t hexId, std::string callsign, std::string title = ourTitle) {
    gf_addPendingCreate({packetId, hexId, std::move(callsign), LinkClock::now(), std::move(title)});
  }
  // The simulator's answer to the link's question about a new aircraft.
  static msg::Bytes identity(std::uint32_t objectId, double aboveGround, std::string_view atcId,
                             std::string_view title = ourTitle) {
    // Answers request 111 with definition 410, the same pair the link sends when it asks about a
    // new aircraft (see the RequestDataOnSimObject check below). The block carries the height
    // above ground, ground altitude 125 and on-ground flag 1, which the foreign-aircraft log line
    // repeats.
    return msg::objectData(111, objectId, 410, msg::identityBlock(aboveGround, 125.0, 1, atcId, title));
  }
  // The title every helper uses by default; an identity with another title is never taken as ours,
  // even when its callsign matches.
  static constexpr const char* ourTitle = "Boeing 737-800 Paint1";
  // Searches, as substrings, only the lines newLogLines returns; the table calls newLogLines
  // before each case, so a check sees only that case's lines.
  bool logged(std::string_view text) {
    for (const auto& line : newLogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// A message cut after its head and a given number of bytes.
msg::Bytes cut(msg::Bytes bytes, std::size_t size) {
  // Shortens the message so the dispatcher receives fewer bytes than the full record.
  bytes.resize(size);
  // Byte 0 is where the head keeps its size, so the record states the cut length; for example,
  // cut(event, 16) leaves a 16-byte record that the dispatcher rejects as too short.
  bytes[0] = static_cast<std::uint8_t>(size);
  return bytes;
}

// Table of cases, one per message kind and branch: each case sets up state, dispatches one
// message, then checks results, log lines, stop requests or calls made on the fake.
TEST_F(LinkDispatch, EveryMessageIdGoesWhereItBelongs) {
  struct Case {
    const char* name;
    std::function<void()> before;
    msg::Bytes message;
    std::function<void()> check;
  };
  // A setup or check that does nothing.
  const auto none = [] {};
  // A stop request is checked by its flag and by the reason and restart delay it carries.
  auto stopFor = [](ExitReason reason, std::int32_t delay) {
    EXPECT_TRUE(runState.stopRequested.load());
    EXPECT_EQ(gf_exitReason(), reason);
    EXPECT_EQ(gf_restartDelay(), delay);
  };
  // The results check for cases where the message must be dropped or produce nothing.
  auto noResults = [this] { EXPECT_TRUE(results().empty()); };
  const std::vector<Case> cases{
      {"unrecognised id while the user position is unknown", none, msg::exception(3, 12, 1),
       [&] { EXPECT_FALSE(logged("UNRECOGNIZED_ID")); }},
      {"unrecognised id once the user position is known", [] { userPositionKnown = true; }, msg::exception(3, 12, 1),
       [&] { EXPECT_TRUE(logged("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID")); }},
      {"too many objects", none, msg::exception(11, 5, 0),
       [] { EXPECT_EQ(gf_statusLineSnapshot().message, "SimConnect: too many objects (max 1000)"); }},
      {"invalid data size", none, msg::exception(19, 5, 0),
       [&] { EXPECT_TRUE(logged("SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE")); }},
      {"a creation failed", [] { pending(7, 10001, "DAL1"), pending(8, 10002, "DAL2"); }, msg::exception(22, 7, 1),
       [&] {
         // Exception 22 names packet 7, so only the creation sent in packet 7 (hex 10001) fails;
         // the creation in packet 8 stays pending.
         const auto failed = results();
         EXPECT_EQ(failed, (std::vector<SimResultData>{{0, 10001, 0, 6, 0.0, 0.0}}));
         // The size is asserted before failed[0] is read, so a wrong result count cannot index
         // past the end.
         ASSERT_EQ(failed.size(), 1u);
         // A refusal by the simulator marks the title uncreatable; a creation given up for a
         // timeout (last test) does not.
         EXPECT_EQ(gf_createFailure(failed[0]), CreateFailure::refusedBySimulator);
         EXPECT_TRUE(gf_titleUncreatable(failed[0]));
         ASSERT_EQ(ownObjects.pendingCreates.size(), 1u);
         EXPECT_EQ(ownObjects.pendingCreates[0].hexId, 10002);
       }},
      {"a failure of a packet no creation was sent in", [] { pending(7, 10001, "DAL1"); }, msg::exception(22, 9, 1),
       [&] {
         // Packet 9 matches no pending creation, so nothing fails and packet 7's creation still
         // waits.
         noResults();
         EXPECT_EQ(ownObjects.pendingCreates.size(), 1u);
       }},
      {"flight plan failed", none, msg::exception(23, 5, 0),
       [&] { EXPECT_TRUE(logged("===> SimConnect exception: load flight plan failed")); }},
      {"operation invalid for the object type", none, msg::exception(24, 5, 0),
       [&] { EXPECT_TRUE(logged("SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE")); }},
      {"any other exception", none, msg::exception(31, 5, 0),
       [&] { EXPECT_TRUE(logged("===> SIMCONNECT_EXCEPTION #31")); }},
      {"open reply", none, msg::openReply("Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v5", 5, 4, 9, 28482),
       [] {
         // The open reply both marks the link connected and fills the window's simulator text.
         const auto shown = mainWindow.snapshot();
         EXPECT_TRUE(shown.simConnected);
         // The two-byte UTF-8 signs in the reported name are dropped, and the four version numbers
         // are appended in parentheses as 5.4.9.28482.
         EXPECT_EQ(shown.simulatorText, "Lockheed Martin Prepar3D v5 (5.4.9.28482)");
         EXPECT_TRUE(simLinkState.openReplied);
       }},
      {"quit", [] { runState.flightRunning = true; }, msg::quit(),
       [] {
         // Quit clears the running flag set in the setup and records that the quit came.
         EXPECT_FALSE(runState.flightRunning.load());
         EXPECT_TRUE(simLinkState.quitReceived);
       }},
      {"the flight runs", none, msg::event(201, 1),
       [] {
         // Event 201 carries the running state in its data: 1 sets the flag and the window's
         // display, while 0 (next case) clears both.
         EXPECT_TRUE(runState.flightRunning.load());
         EXPECT_TRUE(mainWindow.snapshot().flightRunningShown);
       }},
      {"the flight stops", [] { runState.flightRunning = true; }, msg::event(201, 0),
       [] {
         EXPECT_FALSE(runState.flightRunning.load());
         EXPECT_FALSE(mainWindow.snapshot().flightRunningShown);
       }},
      {"the user position changed", none, msg::event(205, 0),
       [&] {
         EXPECT_TRUE(logged("===> User ac position changed"));
         // A changed user position asks for a stop with NewFlight and a 30-second delay; a loaded
         // flight (206) and a new flight file ask for the same stop.
         stopFor(ExitReason::NewFlight, 30);
       }},
      {"a flight was loaded", none, msg::event(206, 0),
       [&] {
         EXPECT_TRUE(logged("SimConnect: flight loaded event"));
         stopFor(ExitReason::NewFlight, 30);
       }},
      {"an event changes nothing while a stop is pending", [] { gf_requestStop(ExitReason::NewSettings, 3); },
       msg::event(205, 0), [&] { stopFor(ExitReason::NewSettings, 3); }},
      {"an event of no interest", none, msg::event(999, 1), [] { EXPECT_FALSE(runState.stopRequested.load()); }},
      {"an aircraft was added: who it is is asked with its pass, wherever it is", none, msg::objectEvent(202, 1003),
       [this] {
         // A new aircraft is noted as waiting for its identity, and one identity question for it
         // leaves in the same pass.
         ASSERT_EQ(ownObjects.addedObjects.size(), 1u);
         EXPECT_EQ(ownObjects.addedObjects[0].objectId, 1003u);
         const auto asked = fake.callsOf("RequestDataOnSimObject");
         ASSERT_EQ(asked.size(), 1u);
         // Request 111 with definition 410 for object 1003: the same pair the identity helper
         // answers.
         EXPECT_EQ(asked[0].values, (std::vector<std::uint32_t>{111, 410, 1003, 1, 0, 0, 0, 0}));
       }},
      {"an aircraft was added while the link is in its error state", [] { simLinkState.simConnectError = true; },
       msg::objectEvent(202, 1003), [this] { EXPECT_EQ(fake.count("RequestDataOnSimObject"), 0u); }},
      {"an aircraft waiting for its identity was removed", [] { gf_noteAddedObject(1003, LinkClock::now()); },
       msg::objectEvent(203, 1003), [] { EXPECT_TRUE(ownObjects.addedObjects.empty()); }},
      {"another kind of object was added", none, msg::objectEvent(202, 1003, 1),
       [] { EXPECT_TRUE(ownObjects.addedObjects.empty()); }},
      {"the user aircraft was added", none, msg::objectEvent(202, 1),
       [] { EXPECT_TRUE(ownObjects.addedObjects.empty()); }},
      {"an object that is not ours was removed", none, msg::objectEvent(203, 1500),
       [this] {
         // Removing an object the link does not own still yields a result: object 1500, hex id 0,
         // and 2 in the fourth field.
         EXPECT_EQ(results(), (std::vector<SimResultData>{{1500, 0, 0, 2, 0.0, 0.0}}));
       }},
      {"a new flight file", none, msg::fileEvent(206, "C:\\flights\\KLAX.fxml"),
       [&] {
         EXPECT_TRUE(logged("===> SimConnect: New file event"));
         stopFor(ExitReason::NewFlight, 30);
       }},
      {"a frame sends the queues",
       [] {
         // Only an object marked as ours has its queued client event sent; the frame sends that
         // one event and counts itself.
         gf_markOwnObject(1003), gf_queueClientEvent({1003, SimEventId::GEAR_SET, 1});
       },
       msg::frame(60.0f),
       [this] {
         // One queued event makes exactly one TransmitClientEvent call, and the frame counter goes
         // from 0 to 1.
         EXPECT_EQ(fake.count("TransmitClientEvent"), 1u);
         EXPECT_EQ(simLinkState.frameCounter, 1);
       }},
      {"static CG of one object", none, msg::objectData(102, 1003, 405, msg::Block().f64(6.25).f64(-0.035)),
       [this] {
         // Request 102 delivers two doubles, which pass straight into the result's last two fields
         // with 4 in the fourth field.
         EXPECT_EQ(results(), (std::vector<SimResultData>{{1003, 0, 0, 4, 6.25, -0.035}}));
       }},
      {"data of a request of no interest", none, msg::objectData(77, 1003, 405, msg::Block().f64(1.0)), noResults},
      {"ground data of a known aircraft", none,
       msg::objectDataByType(101, 1500, 404, msg::inRangeBlock(0.4, 125.0, 1, "N172SP")),
       [this] {
         // Ground data puts the ground altitude (125) first and the height above ground (0.4)
         // second among the result's doubles.
         EXPECT_EQ(results(), (std::vector<SimResultData>{{1500, 1, 0, 3, 125.0, 0.4}}));
       }},
      {"ground data of the user aircraft", none,
       msg::objectDataByType(101, 1, 404, msg::inRangeBlock(0.0, 125.0, 1, "N172SP")), noResults},
      {"an aircraft high above the ground", none,
       msg::objectDataByType(101, 1500, 404, msg::inRangeBlock(2500.5, 125.0, 0, "N172SP")), noResults},
      {"an aircraft without ATC id", none, msg::objectDataByType(101, 1500, 404, msg::inRangeBlock(10.0, 125.0, 1, "")),
       noResults},
      {"an aircraft whose ATC id ends in '*'", none,
       msg::objectDataByType(101, 1500, 404, msg::inRangeBlock(10.0, 125.0, 1, "ASA12*")), noResults},
      {"ground data with a height that is not a number", none,
       msg::objectDataByType(101, 1500, 404, msg::inRangeBlock(std::nan(""), 125.0, 1, "N172SP")),
       [&] {
         // A NaN height is dropped with a log line that names the request and the object; the
         // cases that follow drop infinite ground altitudes and absurd pitch values without a
         // result.
         noResults();
         EXPECT_TRUE(logged("! SimConnect data of request 101 for object 1500 with its heights out of range, dropped"));
       }},
      {"ground data with a ground far below the earth", none,
       msg::objectDataByType(101, 1500, 404, msg::inRangeBlock(0.4, -1.0e300, 1, "N172SP")), noResults},
      {"static CG that is not a number", none,
       msg::objectData(102, 1003, 405, msg::Block().f64(std::nan("")).f64(0.01)), noResults},
      {"a static pitch beyond a turn", none, msg::objectData(102, 1003, 405, msg::Block().f64(6.25).f64(1.0e9)),
       noResults},
      {"the identity of our aircraft with a height that is not a number",
       [] { pending(7, 10001, "DAL123"), gf_noteAddedObject(1003, LinkClock::now()); },
       identity(1003, std::numeric_limits<double>::infinity(), "DAL123"),
       [this] {
         // Ours all the same: the height is taken as 0.
         EXPECT_EQ(results(), (std::vector<SimResultData>{{1003, 10001, 0, 0, 0.0, 0.0}}));
       }},
      {"range data of another request", none,
       msg::objectDataByType(55, 1500, 404, msg::inRangeBlock(0.4, 125.0, 1, "N172SP")), noResults},
      {"our new live aircraft", [] { pending(7, 10001, "DAL123"), gf_noteAddedObject(1003, LinkClock::now()); },
       identity(1003, 4.5, "DAL123"),
       [this] {
         // A matched creation yields its object id, its hex id and a height of 4.5, and control of
         // the object is released at once.
         EXPECT_EQ(results(), (std::vector<SimResultData>{{1003, 10001, 0, 0, 0.0, 4.5}}));
         EXPECT_EQ(fake.callsOf("AIReleaseControl").at(0).values, (std::vector<std::uint32_t>{1003, 103}));
         // Frozen with the next frame.
         EXPECT_EQ(fake.count("TransmitClientEvent"), 0u);
         // This frame sends the freeze: three events, 215, 216 and 217, each with data 1 for
         // object 1003.
         dispatch(msg::frame(60.0f));
         const auto frozen = fake.callsOf("TransmitClientEvent");
         ASSERT_EQ(frozen.size(), 3u);
         EXPECT_EQ(frozen[0].values, (std::vector<std::uint32_t>{1003, 215, 1, 301, 0}));
         EXPECT_EQ(frozen[1].values, (std::vector<std::uint32_t>{1003, 216, 1, 301, 0}));
         EXPECT_EQ(frozen[2].values, (std::vector<std::uint32_t>{1003, 217, 1, 301, 0}));
         // Matching consumes both the pending creation and the noted addition, and the object
         // becomes one of ours.
         EXPECT_TRUE(ownObjects.pendingCreates.empty());
         EXPECT_TRUE(ownObjects.addedObjects.empty());
         EXPECT_TRUE(gf_isOwnObject(1003));
       }},
      {"our new static aircraft, its title in other letter case",
       [] { pending(7, 42, "KLM1"), gf_noteAddedObject(1003, LinkClock::now()); },
       identity(1003, 4.5, "KLM1", "BOEING 737-800 paint1"),
       [this] {
         // The title still matches although its letter case differs. This creation (hex 42) yields
         // 1 in the fourth field and no height, where the live one yields 0 and 4.5.
         EXPECT_EQ(results(), (std::vector<SimResultData>{{1003, 42, 0, 1, 0.0, 0.0}}));
       }},
      {"a new aircraft that is not ours",
       [] { pending(7, 10001, "DAL123"), gf_noteAddedObject(1003, LinkClock::now()); }, identity(1003, 4.5, "UAL9"),
       [&] {
         // An unmatched callsign leaves the creation pending but drops the object from the waiting
         // list, after one log line with its id, callsign, height, on-ground flag and ground
         // altitude.
         noResults();
         EXPECT_TRUE(logged("just spawned, but not by Hivemoor, oid: 1003, callsign 'UAL9', altaboveGnd:4 ft, "
                            "onground:1, gnd_alt:125 ft"));
         EXPECT_EQ(ownObjects.pendingCreates.size(), 1u);
         EXPECT_TRUE(ownObjects.addedObjects.empty());
         EXPECT_FALSE(gf_isOwnObject(1003));
       }},
      {"another program's aircraft with the callsign of a creation of ours",
       [] { pending(7, 10001, "DAL123"), gf_noteAddedObject(1003, LinkClock::now()); },
       identity(1003, 4.5, "DAL123", "Stand-in traffic"),
       [&] {
         // The matching callsign alone does not decide: the title differs, so the object is
         // foreign and no control is released.
         noResults();
         const auto lines = newLogLines();
         // The lines are read once into a copy and searched twice, because the two expected lines
         // come from one message.
         const auto saw = [&lines](std::string_view text) {
           return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.find(text) != l.npos; });
         };
         EXPECT_TRUE(saw("===> oid 1003 has the callsign 'DAL123' of a creation of ours, but the title 'Stand-in "
                         "traffic', not 'Boeing 737-800 Paint1'"));
         EXPECT_TRUE(saw("just spawned, but not by Hivemoor, oid: 1003, callsign 'DAL123'"));
         EXPECT_EQ(ownObjects.pendingCreates.size(), 1u);
         EXPECT_FALSE(gf_isOwnObject(1003));
         EXPECT_EQ(fake.count("AIReleaseControl"), 0u);
       }},
      {"range data of a new aircraft never tell whether it is ours",
       [] { pending(7, 10001, "DAL123"), gf_noteAddedObject(1003, LinkClock::now()); },
       msg::objectDataByType(101, 1003, 404, msg::inRangeBlock(4.5, 125.0, 1, "DAL123")),
       [&] {
         // Only an identity answer can match a creation; range data (request 101) for a waiting
         // object neither matches it nor yields a result.
         noResults();
         EXPECT_EQ(ownObjects.pendingCreates.size(), 1u);
         EXPECT_EQ(ownObjects.addedObjects.size(), 1u);
         EXPECT_FALSE(gf_isOwnObject(1003));
       }},
      {"an identity that comes after the aircraft was identified", [] { pending(7, 10001, "DAL123"); },
       identity(1003, 4.5, "DAL123"),
       [&] {
         // Object 1003 was never noted as added, so its identity is ignored and the creation stays
         // pending.
         noResults();
         EXPECT_EQ(ownObjects.pendingCreates.size(), 1u);
       }},
      {"ids 12 and 16 are known and ignored", none, msg::raw(12, {}), [&] { EXPECT_TRUE(newLogLines().empty()); }},
      {"id 16", none, msg::raw(16, msg::Bytes(8, 0)), [&] { EXPECT_TRUE(newLogLines().empty()); }},
      {"an unknown id", none, msg::raw(77, {}), [&] { EXPECT_TRUE(logged("! Unknown Dispatch dwID 77")); }},
      {"an event cut short", none, cut(msg::event(201, 1), 16),
       [&] {
         // Cut to 16 bytes, the event is not applied, so the running flag stays false.
         EXPECT_FALSE(runState.flightRunning.load());
         EXPECT_TRUE(logged("too short"));
       }},
      {"an identity cut inside its block", [] { gf_noteAddedObject(1003, LinkClock::now()); },
       cut(identity(1003, 4.5, "DAL123"), 60),
       [&] {
         // A 60-byte cut leaves 20 block bytes after the 40-byte head against the 56 the block
         // needs, so the message is dropped while the object keeps waiting.
         noResults();
         EXPECT_TRUE(logged("! SimConnect data of request 111 holds 20 bytes where 56 are needed"));
         EXPECT_EQ(ownObjects.addedObjects.size(), 1u);
       }},
      {"range data cut inside its block", none,
       cut(msg::objectDataByType(101, 1500, 404, msg::inRangeBlock(4.5, 125.0, 1, "DAL123")), 60),
       [&] {
         // Range data cut at the same length is dropped with the same byte counts in its log line.
         noResults();
         EXPECT_TRUE(logged("! SimConnect data of request 101 holds 20 bytes where 56 are needed"));
       }},
      {"an ATC id that fills its field without a terminator", none,
       [] {
         // The ATC id occupies the last 32 bytes: 31 'X' and a final '*' leave no terminator, so
         // the id is read up to the field's end.
         auto bytes = msg::objectDataByType(101, 1500, 404, msg::inRangeBlock(1.0, 125.0, 1, ""));
         std::fill(bytes.end() - 32, bytes.end() - 1, static_cast<std::uint8_t>('X'));
         bytes.back() = '*';
         return bytes;
       }(),
       // Read to the field's end: the id ends in '*' and is of no use.
       noResults},
      {"a title without its terminator at the message's end", none,
       [] {
         // Removing the last three bytes takes away the title's end, and the size byte is set
         // again so the record states its new length.
         auto bytes = msg::objectData(106, 1, 407, msg::Block().variableText("Boeing 737-800 Paint1"));
         bytes.resize(bytes.size() - 3);
         bytes[0] = static_cast<std::uint8_t>(bytes.size());
         return bytes;
       }(),
       [] { EXPECT_EQ(mainWindow.snapshot().userAircraftTitle, "Boeing 737-800 Paint1"); }},
  };
  // Each case runs on fresh state: lf_fresh resets it, lf_connect restores the handle, the fake
  // forgets its calls, and one newLogLines call throws away older log lines.
  for (const auto& c : cases) {
    // Failures report the name of the failing case.
    SCOPED_TRACE(c.name);
    lf_fresh();
    lf_connect();
    fake.clearCalls();
    newLogLines();
    c.before();
    dispatch(c.message);
    c.check();
  }
}

// Messages that must end the link throw UserErrorException out of dispatch instead of being
// logged.
TEST_F(LinkDispatch, WhatEndsTheLinkIsThrown) {
  try {
    dispatch(msg::exception(5, 3, 4));
    FAIL() << "a version mismatch must end the link";
  } catch (const hvm::UserErrorException& e) {
    // The text holds code 95 and the index from the exception message.
    EXPECT_STREQ(e.what(), "95: SimConnect Version Mismatch, dwIndex: 4");
  }
  // A name that fills its field without a terminator is read to the field's end only.
  auto unterminated = msg::openReply("", 5, 4, 9, 28482);
  std::fill(unterminated.begin() + 12, unterminated.begin() + 268, static_cast<std::uint8_t>('N'));
  try {
    dispatch(unterminated);
    FAIL() << "a simulator of no known version must be refused";
  } catch (const hvm::UserErrorException& e) {
    // Exactly 256 'N' show in the refusal, so the name is read only up to its field's end.
    EXPECT_EQ(std::string(e.what()),
              "78: wrong P3D version '" + std::string(256, 'N') + " (5.4.9.28482)' connects ... ?)");
  }
}

// Only every 30th frame takes a rate sample: frames 1 to 29 leave it at 0, frame 30 takes 30 and
// frame 60 takes 60.
TEST_F(LinkDispatch, TheFrameRateIsSampledEveryThirtiethFrame) {
  for (int i = 1; i <= 29; ++i) dispatch(msg::frame(float(i)));
  EXPECT_EQ(simLinkState.frameRate.load(), 0.0f);
  dispatch(msg::frame(30.0f));
  EXPECT_EQ(simLinkState.frameRate.load(), 30.0f);
  for (int i = 31; i <= 59; ++i) dispatch(msg::frame(float(i)));
  EXPECT_EQ(simLinkState.frameRate.load(), 30.0f);
  dispatch(msg::frame(60.0f));
  EXPECT_EQ(simLinkState.frameRate.load(), 60.0f);
  // A rate out of range is not taken: live traffic decides by it whether to wait.
  for (const float bad : {std::nanf(""), -1.0f, std::numeric_limits<float>::infinity(), 1.0e9f}) {
    for (int i = 1; i <= 30; ++i) dispatch(msg::frame(bad));
    EXPECT_EQ(simLinkState.frameRate.load(), 60.0f) << bad;
  }
  // A refused rate is logged with its value.
  EXPECT_TRUE(log.contains("! SimConnect frame rate nan out of range, not taken"));
}

// Two pending creations share a callsign: identities are matched in creation order, not in object
// order.
TEST_F(LinkDispatch, TwoCreationsWithOneCallsignAreMatchedInTheirOrder) {
  pending(7, 10001, "DAL123");
  pending(8, 10002, "DAL123");
  dispatch(msg::objectEvent(202, 1003));
  dispatch(msg::objectEvent(202, 1004));
  // The identity of 1004 comes first and takes the older creation (hex 10001), which leaves hex
  // 10002 pending.
  dispatch(identity(1004, 0.5, "DAL123"));
  ASSERT_EQ(ownObjects.pendingCreates.size(), 1u);
  EXPECT_EQ(ownObjects.pendingCreates[0].hexId, 10002);
  dispatch(identity(1003, 0.5, "DAL123"));
  // Results come out in matching order: 1004 with 10001, then 1003 with 10002.
  EXPECT_EQ(results(), (std::vector<SimResultData>{{1004, 10001, 0, 0, 0.0, 0.5}, {1003, 10002, 0, 0, 0.0, 0.5}}));
  EXPECT_TRUE(ownObjects.pendingCreates.empty());
}

// A callsign the simulator could not keep whole goes out as it keeps it, and the new aircraft
// is known by that same text: no aircraft of ours is ever taken for another program's.
TEST_F(LinkDispatch, ACallsignGoesOutAsTheSimulatorKeepsItAndItsAircraftIsKnownByIt) {
  // Each case pairs a callsign with the tail number the simulator is expected to receive.
  struct Case {
    std::string callsign;
    std::string tail;
  };
  // Control bytes and every byte of a UTF-8 character become '?', one '?' per byte, and text is
  // cut to 11 bytes; REGISTRATION12 becomes REGISTRATIO.
  const std::vector<Case> cases{
      {std::string("AB") + '\0' + "C", "AB?C"},
      {"N1\x01\x7F", "N1??"},
      {"LINE\nBREAK", "LINE?BREAK"},
      {"Z\xC3\xBCRICH", "Z??RICH"},
      {"REGISTRATION12", "REGISTRATIO"},
      {"12345678901\xC3\xBC", "12345678901"},
      {"DAL 123", "DAL 123"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    CreateAcData c;
    c.position = {33.94, -118.41, 126.0, 0.0, 0.0, 270.0, 1, 0};
    c.callsign = cases[i].callsign;
    c.title = ourTitle;
    // The hex ids 10001 onward later tie each result to its case.
    c.hexId = static_cast<std::int32_t>(10001 + i);
    gf_queueCreateAc(c);
  }
  // All creations leave together; the fake records each tail number in the call's second text.
  gf_sendQueuedCommands();
  const auto made = fake.callsOf("AICreateNonATCAircraft");
  ASSERT_EQ(made.size(), cases.size());
  std::vector<SimResultData> expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].tail);
    EXPECT_EQ(made[i].texts.at(1), cases[i].tail);
    // The aircraft reports the tail number the simulator was given as its ATC ID.
    const auto objectId = static_cast<std::uint32_t>(1100 + i);
    dispatch(msg::objectEvent(202, objectId));
    // The identity carries the tail as it was sent, which must match the stored callsign.
    dispatch(identity(objectId, 0.5, made[i].texts.at(1)));
    expected.push_back({static_cast<std::int32_t>(objectId), static_cast<std::int32_t>(10001 + i), 0, 0, 0.0, 0.5});
  }
  EXPECT_EQ(results(), expected);
  EXPECT_TRUE(ownObjects.pendingCreates.empty());
  // A mismatch would have logged a foreign aircraft; none may appear.
  EXPECT_FALSE(log.contains("just spawned, but not by"));
}

// Identification and frames must finish while another thread holds simCommands.commandMutex.
TEST_F(LinkDispatch, IdentifyingAnAircraftNeverWaitsForLiveTrafficsLock) {
  pending(7, 10001, "DAL123");
  pending(8, 10002, "DAL124");
  dispatch(msg::objectEvent(202, 1003));
  dispatch(msg::objectEvent(202, 1004));
  std::atomic<bool> identified{false};
  std::thread simClient;
  {
    // Live traffic holds the command mutex through the identification and a Frame.
    std::lock_guard tick(simCommands.commandMutex);
    simClient = std::thread([&] {
      dispatch(identity(1003, 0.5, "DAL123"));
      dispatch(msg::frame(60.0f));
      identified = true;
    });
    // Within 2000 ms the other thread gets through an identity and a frame; had the lock blocked
    // it, the wait would time out.
    EXPECT_TRUE(FakeSimConnect::waitFor([&] { return identified.load(); }, std::chrono::milliseconds(2000)));
  }
  // Join before the checks so the thread's writes are complete.
  simClient.join();
  EXPECT_EQ(results(), (std::vector<SimResultData>{{1003, 10001, 0, 0, 0.0, 0.5}}));
  EXPECT_EQ(fake.count("AIReleaseControl"), 1u);
  // The frame under the lock sent nothing, so the freeze is still queued.
  EXPECT_EQ(fake.count("TransmitClientEvent"), 0u) << "a skipped frame sends nothing";
  // Live traffic's event for the object goes after the freeze.
  gf_queueClientEvent({1003, SimEventId::NAV_LIGHTS_SET, 1});
  dispatch(msg::frame(60.0f));
  auto sent = fake.callsOf("TransmitClientEvent");
  // Four calls: the three freeze events (215, 216, 217) first, then 208 for the queued lights
  // event.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].values[1], 215u);
  EXPECT_EQ(sent[2].values[1], 217u);
  EXPECT_EQ(sent[3].values[1], 208u);

  // With the error flag set, the link's own commands are dropped with the queues.
  dispatch(identity(1004, 0.5, "DAL124"));
  // A frame in the error state drops the queued commands, and clearing the flag does not bring
  // them back: the count stays at 4.
  simLinkState.simConnectError = true;
  dispatch(msg::frame(60.0f));
  simLinkState.simConnectError = false;
  dispatch(msg::frame(60.0f));
  EXPECT_EQ(fake.count("TransmitClientEvent"), 4u);
}

// Requests made by messages inside one pass leave together, inside one batch, when the pass ends.
TEST_F(LinkDispatch, ThePassAsksWhatItsMessagesNeedInOneBurstAtItsEnd) {
  pending(7, 10001, "DAL123");
  inPass(msg::objectEvent(202, 1003));
  inPass(msg::objectEvent(202, 1004));
  inPass(identity(1003, 0.5, "DAL123"));
  // No call reaches the fake until gf_sendLinkRequests runs.
  EXPECT_TRUE(fake.calls().empty()) << "no write of its own for each message";
  gf_sendLinkRequests();
  auto calls = fake.calls();
  // Two identity questions and one release, in the order the messages asked for them.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].op, "RequestDataOnSimObject");
  EXPECT_EQ(calls[0].values, (std::vector<std::uint32_t>{111, 410, 1003, 1, 0, 0, 0, 0}));
  EXPECT_EQ(calls[1].op, "RequestDataOnSimObject");
  EXPECT_EQ(calls[1].values[2], 1004u);
  EXPECT_EQ(calls[2].op, "AIReleaseControl");
  EXPECT_EQ(calls[2].values, (std::vector<std::uint32_t>{1003, 103}));
  // Each call is sent inside a batch, and the batch is closed afterward.
  for (const auto& call : calls) EXPECT_TRUE(call.inBatch) << call.op;
  EXPECT_EQ(fake.openBatches(), 0);
  // A second send finds nothing left: a request never leaves twice.
  gf_sendLinkRequests();
  EXPECT_EQ(fake.calls().size(), 3u) << "each request leaves once";

  // The link's error state, reached before the pass ends, drops what the pass asked for; a
  // failed question stops the flow, and what was asked after it is not sent.
  fake.clearCalls();
  inPass(msg::objectEvent(202, 1005));
  // The error flag, set before the send, drops the question for 1005, and it stays dropped after
  // the flag clears.
  simLinkState.simConnectError = true;
  gf_sendLinkRequests();
  simLinkState.simConnectError = false;
  gf_sendLinkRequests();
  EXPECT_TRUE(fake.calls().empty());
  inPass(msg::objectEvent(202, 1006));
  inPass(msg::objectEvent(202, 1007));
  // The first RequestDataOnSimObject fails: the link enters its error state, logs it, and does not
  // send the question for 1007.
  fake.setResult("RequestDataOnSimObject", simconnectFail, 1);
  gf_sendLinkRequests();
  EXPECT_EQ(fake.count("RequestDataOnSimObject"), 1u);
  EXPECT_TRUE(simLinkState.simConnectError.load());
  EXPECT_TRUE(log.contains("SimConnect request identity of a new aircraft fails"));
}

// A frame inside a pass sends the handed-over positions first, then the pass's requests, then the
// freeze events.
TEST_F(LinkDispatch, AFrameSendsItsPositionsAheadOfWhatItsPassAsks) {
  gf_markOwnObject(1002);
  simCommands.fillBuffer->push_back({33.9, -118.4, 0.0, 0.0, 1.5, 120.0, 0.0, 140.0, 1002});
  // Hands the queued position of object 1002 to the link for the next frame.
  ASSERT_TRUE(gf_handOverPositions());
  pending(7, 10001, "DAL123");
  inPass(msg::objectEvent(202, 1003));
  inPass(identity(1003, 0.5, "DAL123"));
  inPass(msg::objectEvent(202, 1004));
  inPass(msg::frame(60.0f));
  const auto calls = fake.calls();
  std::vector<std::pair<std::string, std::uint32_t>> sent;
  for (const auto& call : calls) {
    // The object each call aims at.
    const std::size_t object = call.op == "RequestDataOnSimObject" ? 2 : call.op == "SetDataOnSimObject" ? 1 : 0;
    sent.emplace_back(call.op, call.values.at(object));
    EXPECT_TRUE(call.inBatch) << call.op;
  }
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::uint32_t>>{{"SetDataOnSimObject", 1002},
                                                                      {"RequestDataOnSimObject", 1003},
                                                                      {"AIReleaseControl", 1003},
                                                                      {"RequestDataOnSimObject", 1004},
                                                                      {"TransmitClientEvent", 1003},
                                                                      {"TransmitClientEvent", 1003},
                                                                      {"TransmitClientEvent", 1003}}));
  // The frame already sent the pass's requests, so this call adds nothing.
  gf_sendLinkRequests();
  EXPECT_EQ(fake.calls().size(), calls.size()) << "the Frame took the pass's requests";
}

// A foreign aircraft is logged once; after that, its ground data yields results.
TEST_F(LinkDispatch, AForeignAircraftIsLoggedOnceThenKnown) {
  dispatch(msg::objectEvent(202, 1003));
  // While 1003 waits for its identity, range data yields nothing.
  dispatch(msg::objectDataByType(101, 1003, 404, msg::inRangeBlock(0.5, 125.0, 1, "UAL9")));
  dispatch(identity(1003, 0.5, "UAL9", "Stand-in traffic"));
  // Once known as foreign, its range data yields the only result, {1003, 1, 0, 3, 125.0, 0.5}.
  dispatch(msg::objectDataByType(101, 1003, 404, msg::inRangeBlock(0.5, 125.0, 1, "UAL9")));
  // The second identity comes after 1003 has left the waiting list, so it is not logged again.
  dispatch(identity(1003, 0.5, "UAL9", "Stand-in traffic"));
  EXPECT_EQ(results(), (std::vector<SimResultData>{{1003, 1, 0, 3, 125.0, 0.5}}));
  std::size_t spawned = 0;
  for (const auto& line : log.lines()) spawned += line.find("just spawned, but not by Hivemoor") != std::string::npos;
  EXPECT_EQ(spawned, 1u);
}

// Time counts against a pending creation only when ageing is called as active; at 30 counted
// seconds it is given up.
TEST_F(LinkDispatch, WhatIsNeverIdentifiedIsGivenUpAndALateArrivalRemoved) {
  using std::chrono::seconds;
  const auto start = LinkClock::now();
  gf_addPendingCreate({7, 10001, "DAL123", start, ourTitle});
  gf_noteAddedObject(1500, start);
  // 20 s are counted.
  EXPECT_TRUE(gf_ageOwnObjects(start + seconds(20), true).empty());
  // A minute in the simulator's menu does not count.
  EXPECT_TRUE(gf_ageOwnObjects(start + seconds(80), false).empty());
  // The 60 s from 20 to 80, spent inactive, are skipped; 9 more make 29 s in all, not yet enough.
  EXPECT_TRUE(gf_ageOwnObjects(start + seconds(89), true).empty());
  EXPECT_EQ(ownObjects.pendingCreates.size(), 1u);
  // Given up, but nothing says its title cannot be created.
  const auto givenUp = gf_ageOwnObjects(start + seconds(90), true);
  EXPECT_EQ(givenUp, (std::vector<SimResultData>{{0, 10001, 0, 6, 3.0, 0.0}}));
  ASSERT_EQ(givenUp.size(), 1u);
  // A timeout is reported as notIdentified and, unlike a refusal, leaves the title creatable.
  EXPECT_EQ(gf_createFailure(givenUp[0]), CreateFailure::notIdentified);
  EXPECT_FALSE(gf_titleUncreatable(givenUp[0]));
  EXPECT_TRUE(ownObjects.pendingCreates.empty());
  EXPECT_TRUE(ownObjects.addedObjects.empty());
  EXPECT_TRUE(log.contains("The simulator has not created hexid 10001 (DAL123) within 30 s, given up"));

  // However late it comes, a given-up creation is remembered.
  EXPECT_TRUE(gf_ageOwnObjects(start + std::chrono::minutes(20), true).empty());
  // Another program flies the same callsign: its aircraft is none of ours and stays.
  dispatch(msg::objectEvent(202, 1004));
  // Same callsign but another title: the object is foreign and is neither removed nor owned.
  dispatch(identity(1004, 0.5, "DAL123", "Stand-in traffic"));
  dispatch(msg::frame(30.0f));
  EXPECT_EQ(fake.count("AIRemoveObject"), 0u);
  EXPECT_FALSE(gf_isOwnObject(1004));
  // Our aircraft turns up after all, with our title: nobody would move or remove it, so it goes.
  dispatch(msg::objectEvent(202, 1003));
  // Our title on a given-up creation yields no result; the next frame removes the object.
  dispatch(identity(1003, 0.5, "DAL123"));
  EXPECT_TRUE(results().empty());
  dispatch(msg::frame(30.0f));
  const auto removed = fake.callsOf("AIRemoveObject");
  ASSERT_EQ(removed.size(), 1u);
  // The removal names object 1003 together with 105.
  EXPECT_EQ(removed[0].values, (std::vector<std::uint32_t>{1003, 105}));
  EXPECT_TRUE(log.contains("===> Late creation of 'DAL123', oid: 1003, removed again"));
}

} // namespace
