// The client against the stand-in simulator, over the named pipe and TCP.
#include "simlink/simconnect/connection_win.h"
#include "simlink/simconnect/received_messages.h"
#include "simlink/simconnect/simconnect.h"
#include "standin_fixtures_win.h"
#include "standin_launcher.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>

using namespace standin_test;

namespace {

const std::string defaultPipe = "\\\\.\\pipe\\Lockheed Martin Prepar3D v5\\SimConnect";

std::string pathArg(const std::filesystem::path& path) { return path.string(); }

// Opens and waits for the open reply.
SimConnectClient* openAndWait(Event& event, Received& received, std::uint32_t configIndex = 0) {
  // Callers must ASSERT_NE on the result. A failed open is only recorded by EXPECT_EQ, and a null
  // client comes back without any dispatching. configIndex picks a numbered section of
  // SimConnect.cfg, such as [SimConnect.5], as the numbered-section test shows.
  SimConnectClient* client = nullptr;
  const SimConnectResult opened = SimConnect_Open(&client, "Hivemoor", nullptr, 0, event.get(), configIndex);
  EXPECT_EQ(opened, simconnectOk);
  if (client == nullptr) return nullptr;
  // The predicate reads only what has been gathered into received, so dispatching stops as soon as
  // the open reply is in.
  dispatchUntil(client, event.get(), received, [&] { return !received.withId(recvOpen).empty(); });
  EXPECT_EQ(received.withId(recvOpen).size(), 1u);
  return client;
}

// Counts the connections the stand-in saw, by transport.
std::map<std::string, int> connectionsByTransport(const std::filesystem::path& record) {
  // Each record line is a JSON object, and lines whose event is "connect" are tallied under their
  // transport. Missing fields read as empty strings. Callers use at() on the result, so a
  // transport with no connection makes the lookup throw and the test fail.
  std::map<std::string, int> count;
  for (const auto& line : readRecord(record))
    if (line.value("event", "") == "connect") ++count[line.value("transport", "")];
  return count;
}

TEST(SimConnectWin, TalksToTheSimulatorOverTheDefaultPipe) {
  testing_support::TempDir dir;
  const auto record = dir / "record.jsonl";
  // Held for the whole test so that no registry port offers another way in; every recorded packet
  // is then expected over the pipe.
  RegistryPorts noPorts;
  StandinProcess standin({"--record", pathArg(record), "--frame-rate", "50", "--version", "5.4.9.28482"});
  Event event;
  Received received;
  SimConnectClient* client = openAndWait(event, received);
  ASSERT_NE(client, nullptr);
  const Message replyBytes = received.withId(recvOpen).front();
  const auto reply = view(replyBytes);
  EXPECT_EQ(reply.text(recv_offset::applicationName, recv_offset::applicationNameSize),
            "Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v5");
  EXPECT_EQ(reply.u32(recv_offset::versionMajor), 5u);
  EXPECT_EQ(reply.u32(recv_offset::versionMinor), 4u);
  EXPECT_EQ(reply.u32(recv_offset::buildMajor), 9u);
  EXPECT_EQ(reply.u32(recv_offset::buildMinor), 28482u);

  // The registration of the link, then its requests and commands.
  SimConnect_SubscribeToSystemEvent(client, 201, "Sim");
  // Ids 201 to 204 come back in the events: 201 as the Sim event with data 1, 202 for the created
  // aircraft and 203 for its removal.
  SimConnect_SubscribeToSystemEvent(client, 202, "ObjectAdded");
  SimConnect_SubscribeToSystemEvent(client, 203, "ObjectRemoved");
  SimConnect_SubscribeToSystemEvent(client, 204, "Frame");
  // Definition 407 holds only the title, read back by request 106 below. Definition 402 holds
  // eight values that SetDataOnSimObject later fills from eight doubles.
  SimConnect_AddToDataDefinition(client, 407, "TITLE", nullptr, 11, 0, simconnectUnusedDatumId);
  for (const char* name : {"Plane Latitude", "Plane Longitude", "Plane Pitch degrees", "Plane Bank degrees",
                           "Plane Heading degrees true", "Plane Altitude", "Vertical Speed", "Airspeed True"})
    SimConnect_AddToDataDefinition(client, 402, name, "degree", 4, 0, simconnectUnusedDatumId);
  // Definition 404 is laid out as the loop over the by-type replies reads it: two 8-byte values at
  // 0 and 8, the on-ground flag as a 64-bit integer at 16, and the ATC ID as 32 bytes of text at
  // 24.
  SimConnect_AddToDataDefinition(client, 404, "Plane Alt Above Ground", "feet", 4, 0, simconnectUnusedDatumId);
  SimConnect_AddToDataDefinition(client, 404, "Ground Altitude", "feet", 4, 0, simconnectUnusedDatumId);
  SimConnect_AddToDataDefinition(client, 404, "SIM ON GROUND", "Bool", 2, 0, simconnectUnusedDatumId);
  SimConnect_AddToDataDefinition(client, 404, "ATC ID", nullptr, 6, 0, simconnectUnusedDatumId);
  // Client event 214 goes into notification group 301, which TransmitClientEvent names when the
  // aircraft is later sent the event.
  SimConnect_MapClientEventToSimEvent(client, 214, "ALL_LIGHTS_TOGGLE");
  SimConnect_AddClientEventToNotificationGroup(client, 301, 214, true);
  ASSERT_EQ(SimConnect_SetNotificationGroupPriority(client, 301, 1), simconnectOk);
  // Request 106 asks for definition 407 on object 0; its reply is the single SimObjectData message
  // the checks expect.
  ASSERT_EQ(SimConnect_RequestDataOnSimObject(client, 106, 407, 0, 1, 0, 0, 0, 0), simconnectOk);

  // The heading of 90 and the tail number are what the record of the creation packet must show.
  // The 1 after the heading matches the on-ground flag of 1 that the by-type reply must carry.
  const SimConnectInitPosition position{33.9430, -118.4080, 125.0, 0.0, 0.0, 90.0, 1, 0};
  ASSERT_EQ(SimConnect_AICreateNonATCAircraft(client, "Boeing 737-800 Paint1", "DAL123", position, 104), simconnectOk);
  ASSERT_EQ(SimConnect_AICreateNonATCAircraft(client, "UNCREATABLE 777", "UAL9", position, 104), simconnectOk);
  // Read right after the refused creation, the last sent packet id is that creation's own, and the
  // exception's sendId must equal it.
  std::uint32_t failedPacket = 0;
  ASSERT_EQ(SimConnect_GetLastSentPacketID(client, &failedPacket), simconnectOk);
  // Waiting for at least three frames as well makes sure Frame events are flowing before their
  // rate is checked.
  dispatchUntil(client, event.get(), received, [&] {
    return !received.withId(recvEventObjectAddRemove).empty() && !received.withId(recvException).empty() &&
           received.withId(recvEventFrame).size() >= 3 && !received.withId(recvSimObjectData).empty();
  });
  // Sim runs, the title comes as a text of variable length.
  const auto simEvents = received.withId(recvEvent);
  ASSERT_FALSE(simEvents.empty());
  EXPECT_EQ(view(simEvents.front()).u32(recv_offset::eventId), 201u);
  EXPECT_EQ(view(simEvents.front()).u32(recv_offset::eventData), 1u);
  const auto titles = received.withId(recvSimObjectData);
  ASSERT_EQ(titles.size(), 1u);
  const auto title = view(titles.front());
  EXPECT_EQ(title.u32(recv_offset::requestId), 106u);
  // The title has no fixed size, so its text runs from the data block to the end of the message.
  EXPECT_EQ(title.text(recv_offset::dataBlock, title.size() - recv_offset::dataBlock), "Stand-in Boeing 737-800");
  const auto frames = received.withId(recvEventFrame);
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(view(frames.front()).f32(recv_offset::frameRate), 50.0f);
  // The creation that the simulator refused names the creation's packet.
  const Message failureBytes = received.withId(recvException).front();
  const auto failure = view(failureBytes);
  EXPECT_EQ(failure.u32(recv_offset::exception), 22u);
  EXPECT_EQ(failure.u32(recv_offset::sendId), failedPacket);
  // The created aircraft is reported, and its ATC ID is the tail number.
  const Message addedBytes = received.withId(recvEventObjectAddRemove).front();
  const auto added = view(addedBytes);
  EXPECT_EQ(added.u32(recv_offset::eventId), 202u);
  EXPECT_EQ(added.u32(recv_offset::objectType), 2u);
  const std::uint32_t objectId = added.u32(recv_offset::eventData);
  // Request 101 asks for definition 404 on objects of type 2 within 20000. Waiting for two replies
  // lets the created aircraft's reply be picked out by its object id.
  ASSERT_EQ(SimConnect_RequestDataOnSimObjectType(client, 101, 404, 20000, 2), simconnectOk);
  dispatchUntil(client, event.get(), received, [&] { return received.withId(recvSimObjectDataByType).size() >= 2; });
  bool found = false;
  for (const auto& m : received.withId(recvSimObjectDataByType)) {
    const auto data = view(m);
    if (data.u32(recv_offset::objectId) != objectId) continue;
    found = true;
    EXPECT_EQ(data.text(recv_offset::dataBlock + 24, 32), "DAL123");
    EXPECT_EQ(data.i64(recv_offset::dataBlock + 16), 1);
  }
  EXPECT_TRUE(found);

  // The eight doubles follow definition 402's order, so 900.0 is the altitude. 64 bytes is 8 × 8,
  // one array element, as the recorded arrayCount of 1 shows.
  const std::array<double, 8> moved{33.95, -118.41, 0.01, 0.02, 1.5, 900.0, 5.0, 140.0};
  ASSERT_EQ(SimConnect_SetDataOnSimObject(client, 402, objectId, 0, 0, 64, moved.data()), simconnectOk);
  ASSERT_EQ(SimConnect_TransmitClientEvent(client, objectId, 214, 0, 301, 0), simconnectOk);
  ASSERT_EQ(SimConnect_AIRemoveObject(client, objectId, 105), simconnectOk);
  // The second add/remove event is the removal of the same object, with id 203.
  dispatchUntil(client, event.get(), received, [&] { return received.withId(recvEventObjectAddRemove).size() >= 2; });
  const auto objectEvents = received.withId(recvEventObjectAddRemove);
  ASSERT_EQ(objectEvents.size(), 2u);
  const auto removed = view(objectEvents[1]);
  EXPECT_EQ(removed.u32(recv_offset::eventId), 203u);
  EXPECT_EQ(removed.u32(recv_offset::eventData), objectId);
  // There is still only one exception, so the set, the event and the removal were all accepted.
  EXPECT_EQ(received.withId(recvException).size(), 1u);

  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(SimConnect_Close(client), simconnectOk);
  const auto closing = std::chrono::steady_clock::now() - before;
  EXPECT_GE(closing, std::chrono::milliseconds(350));
  EXPECT_LT(closing, std::chrono::seconds(7));
  // The read that was pending when the client closed has completed and freed its connection.
  EXPECT_EQ(SimConnectConnection::gf_count(), 0);
  EXPECT_TRUE(standin.stop());

  // Every packet arrived valid, in order, with the fields the client meant.
  const auto packets = packetsOf(readRecord(record));
  // The 28 packets in send order are: the open, four subscriptions, thirteen data-definition
  // entries (1 + 8 + 4), the mapping, the group entry, the priority, the title request, two
  // creations, the by-type request, the set, the event and the removal. Close adds none. So index
  // 22 is the first creation and index 25 is the set.
  ASSERT_EQ(packets.size(), 28u);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    SCOPED_TRACE(packets[i].dump());
    EXPECT_TRUE(packets[i]["valid"].get<bool>());
    // Packet ids count up from 1 with no gap, so packet i carries id i + 1.
    EXPECT_EQ(packets[i]["packetId"].get<std::uint32_t>(), i + 1);
    EXPECT_EQ(packets[i]["transport"], "pipe");
  }
  EXPECT_EQ(packets[0]["op"], "Open");
  EXPECT_EQ(packets[0]["fields"]["applicationName"], "Hivemoor");
  EXPECT_EQ(packets[22]["op"], "AICreateNonATCAircraft");
  EXPECT_EQ(packets[22]["fields"]["tailNumber"], "DAL123");
  EXPECT_EQ(packets[22]["fields"]["heading"], 90.0);
  EXPECT_EQ(packets[25]["op"], "SetDataOnSimObject");
  EXPECT_EQ(packets[25]["fields"]["arrayCount"], 1);
  EXPECT_EQ(packets[25]["fields"]["doubles"][5], 900.0);
}

// One run of the TCP test: the key of the folder that gets SimConnect.cfg, and the Protocol value
// written into it.
struct TcpCase {
  const char* folder;
  const char* protocol;
};

TEST(SimConnectWin, OpensOverTcpThroughSimConnectCfgInEachFolder) {
  testing_support::TempDir dir;
  const auto record = dir / "record.jsonl";
  RegistryPorts noPorts;
  StandinProcess standin({"--no-pipe", "--ipv4", "0", "--ipv6", "0", "--record", pathArg(record)});
  const std::map<std::string, std::filesystem::path> folders = {
      {"public documents", knownFolder(FOLDERID_PublicDocuments)},
      {"documents", knownFolder(FOLDERID_Documents)},
      {"current", dir / "work"}};
  std::filesystem::create_directories(dir / "work");
  // With the working folder made current, the "current" case writes its cfg into the process's
  // current directory.
  testing_support::ScopedCurrentPath current(dir / "work");
  int expected = 0;
  // Six runs cover each folder with both protocols, three over IPv4 and three over IPv6, matching
  // the counts checked at the end. The lower-case "ipv4" shows that the Protocol value is accepted
  // regardless of case.
  for (const auto& c :
       {TcpCase{"public documents", "IPv4"}, TcpCase{"documents", "IPv6"}, TcpCase{"current", "IPv4"},
        TcpCase{"public documents", "IPv6"}, TcpCase{"documents", "ipv4"}, TcpCase{"current", "IPv6"}}) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.protocol);
    const bool v4 = std::string(c.protocol) == "IPv4" || std::string(c.protocol) == "ipv4";
    const int port = v4 ? standin.ipv4Port() : standin.ipv6Port();
    // The Address is the loopback of the chosen family, and MaxReceiveSize is set as well. The
    // file is a local of this iteration.
    const CfgFile cfg(folders.at(c.folder), std::string("[SimConnect]\r\nProtocol=") + c.protocol +
                                                "\r\nAddress=" + (v4 ? "127.0.0.1" : "::1") +
                                                "\r\nPort=" + std::to_string(port) + "\r\nMaxReceiveSize=4096\r\n");
    Event event;
    Received received;
    SimConnectClient* client = openAndWait(event, received);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(SimConnect_Close(client), simconnectOk);
    ++expected;
    EXPECT_EQ(standin.command("sync " + std::to_string(expected)).rfind("ok", 0), 0u);
  }
  EXPECT_TRUE(standin.stop());
  const auto seen = connectionsByTransport(record);
  EXPECT_EQ(seen.at("ipv4"), 3);
  EXPECT_EQ(seen.at("ipv6"), 3);
}

TEST(SimConnectWin, ARefusedLoopbackPortFallsBackToThePipeButAnotherAddressDoesNot) {
  testing_support::TempDir dir;
  const auto record = dir / "record.jsonl";
  RegistryPorts noPorts;
  RefusedPort refused;
  StandinProcess standin({"--record", pathArg(record)});
  std::filesystem::create_directories(dir / "work");
  testing_support::ScopedCurrentPath current(dir / "work");
  {
    const CfgFile cfg(dir / "work",
                      "[SimConnect]\nProtocol=IPv4\nAddress=127.0.0.1\nPort=" + std::to_string(refused.port()) + "\n");
    Event event;
    Received received;
    SimConnectClient* client = openAndWait(event, received);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(SimConnect_Close(client), simconnectOk);
  }
  {
    const CfgFile cfg(dir / "work",
                      "[SimConnect]\nProtocol=IPv4\nAddress=127.0.0.2\nPort=" + std::to_string(refused.port()) + "\n");
    // The non-null starting value shows that a failed Open writes null into the client pointer.
    SimConnectClient* client = reinterpret_cast<SimConnectClient*>(1);
    EXPECT_EQ(SimConnect_Open(&client, "Hivemoor", nullptr, 0, nullptr, 0), simconnectFail);
    EXPECT_EQ(client, nullptr);
  }
  EXPECT_TRUE(standin.stop());
  const auto seen = connectionsByTransport(record);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.at("pipe"), 1);
}

TEST(SimConnectWin, NumberedSectionsMustExistAndSelectTheirTransport) {
  testing_support::TempDir dir;
  RegistryPorts noPorts;
  std::filesystem::create_directories(dir / "work");
  testing_support::ScopedCurrentPath current(dir / "work");
  SimConnectClient* client = reinterpret_cast<SimConnectClient*>(1);
  EXPECT_EQ(SimConnect_Open(&client, "Hivemoor", nullptr, 0, nullptr, 5), simconnectInvalidArg);
  EXPECT_EQ(client, nullptr);
  StandinProcess standin({"--no-pipe", "--ipv4", "0"});
  // An empty section does not count; the other file's section does.
  const CfgFile empty(knownFolder(FOLDERID_PublicDocuments), "[SimConnect.5]\n");
  EXPECT_EQ(SimConnect_Open(&client, "Hivemoor", nullptr, 0, nullptr, 5), simconnectInvalidArg);
  const CfgFile cfg(dir / "work",
                    "[SimConnect]\nProtocol=Pipe\n[SimConnect.5]\nProtocol=IPv4\nAddress=127.0.0.1\nPort=" +
                        std::to_string(standin.ipv4Port()) + "\n");
  Event event;
  Received received;
  client = openAndWait(event, received, 5);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(SimConnect_Close(client), simconnectOk);
}

TEST(SimConnectWin, WithoutPipeTheRegistryPortsAreTriedIPv6First) {
  testing_support::TempDir dir;
  const auto record = dir / "record.jsonl";
  std::filesystem::create_directories(dir / "work");
  testing_support::ScopedCurrentPath current(dir / "work");
  RegistryPorts ports;
  RefusedPort refused6(AF_INET6);
  StandinProcess standin({"--no-pipe", "--ipv4", "0", "--ipv6", "0", "--record", pathArg(record)});
  ports.set(L"SimConnect_Port_IPv4", standin.ipv4Port());
  ports.set(L"SimConnect_Port_IPv6", standin.ipv6Port());
  // In the first run both ports answer and the connection goes over IPv6. In the second the IPv6
  // port refuses and the client falls back to IPv4. One connection on each transport is what the
  // record must show.
  for (const bool ipv6Refused : {false, true}) {
    if (ipv6Refused) ports.set(L"SimConnect_Port_IPv6", refused6.port());
    Event event;
    Received received;
    SimConnectClient* client = openAndWait(event, received);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(SimConnect_Close(client), simconnectOk);
  }
  EXPECT_TRUE(standin.stop());
  const auto seen = connectionsByTransport(record);
  EXPECT_EQ(seen.at("ipv6"), 1);
  EXPECT_EQ(seen.at("ipv4"), 1);
}

TEST(SimConnectWin, WithoutAnySimulatorOpenFailsAfterEveryFallback) {
  testing_support::TempDir dir;
  RegistryPorts noPorts;
  std::filesystem::create_directories(dir / "work");
  testing_support::ScopedCurrentPath current(dir / "work");
  SimConnectClient* client = nullptr;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(SimConnect_Open(&client, "Hivemoor", nullptr, 0, nullptr, 0), simconnectFail);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_EQ(client, nullptr);
}

// A stand-in reached over the pipe or over IPv4, as the test's parameter says, through the
// SimConnect.cfg of a working folder of the test's own; no registry ports to fall back on.
class PipeOrIpv4 : public ::testing::TestWithParam<const char*> {
protected:
  // dir is declared first and so is built before the body runs. The working folder is created
  // here, and only then is the ScopedCurrentPath built inside its optional, since it needs the
  // folder to exist.
  PipeOrIpv4() {
    std::filesystem::create_directories(dir / "work");
    current.emplace(dir / "work");
  }

  // Starts the stand-in with `arguments` besides those of the transport, and writes the cfg
  // that leads to it; `ipv4Tail` ends the IPv4 section.
  void start(std::vector<std::string> arguments = {}, const std::string& ipv4Tail = "") {
    // The parameter is either "pipe" or "ipv4"; anything other than "pipe" is taken as IPv4.
    const bool pipe = std::string(GetParam()) == "pipe";
    if (!pipe) arguments.insert(arguments.begin(), {"--no-pipe", "--ipv4", "0"});
    standin.emplace(arguments);
    // An empty [SimConnect] section leaves the client on the pipe. ipv4Tail follows the port
    // digits directly, so it must begin with a newline, as "\nDisableNagle=1\n" does.
    cfg.emplace(dir / "work", pipe ? "[SimConnect]\n"
                                   : "[SimConnect]\nProtocol=IPv4\nAddress=127.0.0.1\nPort=" +
                                         std::to_string(standin->ipv4Port()) + ipv4Tail);
  }

  testing_support::TempDir dir;
  RegistryPorts noPorts;
  std::optional<testing_support::ScopedCurrentPath> current;
  std::optional<StandinProcess> standin;
  std::optional<CfgFile> cfg;
};

// Each empty subclass gives INSTANTIATE_TEST_SUITE_P its own suite name, so each test runs once
// per transport.
class LostConnection : public PipeOrIpv4 {};

TEST_P(LostConnection, TheSimulatorClosingIsSeenAndReported) {
  start();
  Event event;
  Received received;
  SimConnectClient* client = openAndWait(event, received);
  ASSERT_NE(client, nullptr);
  // The Quit message that "quit" leads to must arrive exactly once before the connection is
  // dropped.
  EXPECT_EQ(standin->command("quit"), "ok");
  EXPECT_EQ(standin->command("drop"), "ok");
  // The predicate dispatches by itself and stops at the first negative status, which dispatchUntil
  // hands back as lost.
  const SimConnectResult lost = dispatchUntil(client, event.get(), received,
                                              [&] { return SimConnect_CallDispatch(client, &collect, &received) < 0; });
  EXPECT_LT(lost, 0);
  EXPECT_EQ(received.withId(recvQuit).size(), 1u);
  // From now on every operation fails with the status the connection was lost with.
  EXPECT_EQ(SimConnect_CallDispatch(client, &collect, &received), lost);
  EXPECT_EQ(SimConnect_AIRemoveObject(client, 1001, 105), lost);
  EXPECT_EQ(SimConnect_RequestDataOnSimObject(client, 109, 403, 0, 1, 0, 0, 0, 0), lost);
  // Close still succeeds on a lost connection, and afterwards no connection object remains.
  EXPECT_EQ(SimConnect_Close(client), simconnectOk);
  EXPECT_EQ(SimConnectConnection::gf_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(SimConnectWin, LostConnection, ::testing::Values("pipe", "ipv4"));

class Burst : public PipeOrIpv4 {};

// A burst of replies comes 2 KB a read; the Frame behind it waits for all of them. The reads
// that find their bytes waiting are taken at once, in order, without a pool thread's wake-up,
// and the dispatching thread is woken for all of them together, not once a read.
TEST_P(Burst, BytesAlreadyWaitingAreReadWithoutAWakeUpPerRead) {
  start({}, "\nDisableNagle=1\n");
  Event event;
  Received received;
  SimConnectClient* client = openAndWait(event, received);
  ASSERT_NE(client, nullptr);
  // The counters are global across connections, so only their growth during the burst is compared.
  const std::uint64_t readsBefore = SimConnectConnection::gf_readCount();
  const std::uint64_t pooledBefore = SimConnectConnection::gf_pooledReadCount();
  const std::uint64_t signalsBefore = SimConnectConnection::gf_signalCount();
  // 48 KB of 24-byte events in one write, still within the pipe's buffer: 24 reads of 2 KB.
  constexpr std::uint32_t count = 2000;
  EXPECT_EQ(standin->command("burst " + std::to_string(count)), "ok");
  dispatchUntil(client, event.get(), received, [&] { return received.withId(recvEvent).size() >= count; });
  const auto events = received.withId(recvEvent);
  ASSERT_EQ(events.size(), count);
  // The event data counts from 0 to 1999 in order, so no event was lost or reordered across read
  // boundaries.
  for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(view(events[i]).u32(recv_offset::eventData), i);
  const std::uint64_t reads = SimConnectConnection::gf_readCount() - readsBefore;
  const std::uint64_t pooled = SimConnectConnection::gf_pooledReadCount() - pooledBefore;
  EXPECT_GE(reads, count * 24u / 2048u);
  // Fewer than a quarter of the reads may go through the pool, and fewer than a quarter may signal
  // the event: with 24 reads, at most 5 of each.
  EXPECT_LT(pooled * 4, reads) << pooled << " of " << reads << " reads came through the pool";
  const std::uint64_t signals = SimConnectConnection::gf_signalCount() - signalsBefore;
  EXPECT_LT(signals * 4, reads) << signals << " signals for " << reads << " reads";
  EXPECT_EQ(SimConnect_Close(client), simconnectOk);
  EXPECT_EQ(SimConnectConnection::gf_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(SimConnectWin, Burst, ::testing::Values("pipe", "ipv4"));

class Joining : public PipeOrIpv4 {};

// Packets sent one after another while a write is in flight wait for it and leave together in
// the next write: a write each would limit the packets a second to the writes a second. A
// batch still leaves in one write.
TEST_P(Joining, PacketsQueuedWhileAWriteIsInFlightLeaveTogether) {
  start({}, "\nDisableNagle=1\n");
  Event event;
  Received received;
  SimConnectClient* client = openAndWait(event, received);
  ASSERT_NE(client, nullptr);
  // The packets the stand-in has taken once it has at least `wanted`, and how many were invalid
  // (a packet id out of its order among them).
  struct Arrived {
    std::uint64_t packets = 0;
    std::uint64_t invalid = 0;
  };
  // The answer is parsed as a status word and three numbers; the middle number is read into data
  // and then dropped.
  const auto arrived = [&](std::uint64_t wanted) {
    std::istringstream answer(standin->command("sync " + std::to_string(wanted), 30000));
    std::string status;
    Arrived a;
    std::uint64_t data = 0;
    answer >> status >> a.packets >> data >> a.invalid;
    return a;
  };
  // With 0 wanted, the sync answers at once with the counts so far, which serve as the base for
  // both checks below.
  const Arrived before = arrived(0);

  // Mapping a client event is answered with nothing.
  constexpr std::uint64_t count = 5000;
  const std::uint64_t writesBefore = SimConnectConnection::gf_writeCount();
  for (std::uint64_t i = 0; i < count; ++i)
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(client, 207, "NAV_LIGHTS_SET"), simconnectOk);
  // Waits until all 5000 packets have arrived. An unchanged invalid count means every id came in
  // its order.
  const Arrived joined = arrived(before.packets + count);
  const std::uint64_t writes = SimConnectConnection::gf_writeCount() - writesBefore;
  EXPECT_EQ(joined.packets, before.packets + count);
  EXPECT_EQ(joined.invalid, before.invalid);
  // The 5000 packets must leave in fewer than 1250 writes, which is more than four packets a write
  // on average.
  EXPECT_LT(writes * 4, count) << writes << " writes for " << count << " packets";

  constexpr std::uint64_t batched = 100;
  const std::uint64_t batchWritesBefore = SimConnectConnection::gf_writeCount();
  // Between the begin and end calls the 100 packets are held back and leave together, so the write
  // counter must grow by exactly one.
  ASSERT_EQ(gf_beginPacketBatch(client), simconnectOk);
  for (std::uint64_t i = 0; i < batched; ++i)
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(client, 208, "BEACON_LIGHTS_SET"), simconnectOk);
  ASSERT_EQ(gf_endPacketBatch(client), simconnectOk);
  const Arrived batch = arrived(joined.packets + batched);
  EXPECT_EQ(batch.packets, joined.packets + batched);
  EXPECT_EQ(batch.invalid, before.invalid);
  EXPECT_EQ(SimConnectConnection::gf_writeCount() - batchWritesBefore, 1u);
  EXPECT_EQ(SimConnect_Close(client), simconnectOk);
  EXPECT_EQ(SimConnectConnection::gf_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(SimConnectWin, Joining, ::testing::Values("pipe", "ipv4"));

// Makes the next read or write start fail, and takes that back at the end of the scope.
class IoStartFault {
public:
  // Arms the fault for reads or for writes with the given error. The destructor passes 0 to disarm
  // it, and copying is deleted so the disarming happens only once.
  IoStartFault(bool write, std::uint32_t error) : write_(write) { gf_failNextIoStart(write, error); }
  ~IoStartFault() { gf_failNextIoStart(write_, 0); }
  IoStartFault(const IoStartFault&) = delete;
  IoStartFault& operator=(const IoStartFault&) = delete;

private:
  bool write_;
};

class IoStartFailure : public PipeOrIpv4 {};

TEST_P(IoStartFailure, AWriteOrReadThatCannotStartClosesTheConnectionWithItsError) {
  const auto record = dir / "record.jsonl";
  start({"--record", pathArg(record)});
  // The event is shared by both connections, while each block has its own Received and client.
  Event event;
  {
    Received received;
    SimConnectClient* client = openAndWait(event, received);
    ASSERT_NE(client, nullptr);
    // 0x80070000 | code is the HRESULT form of a Win32 error, the status that every later call
    // must return.
    const auto noData = static_cast<SimConnectResult>(0x80070000u | ERROR_NO_DATA);
    const IoStartFault fault(true, ERROR_NO_DATA);
    // While the open request's write is still completing, the packet waits for it and its
    // own write starts from that completion: then the call returns before the failure.
    const SimConnectResult first = SimConnect_AIRemoveObject(client, 1001, 105);
    EXPECT_TRUE(first == noData || first == simconnectOk) << std::hex << first;
    // The failed write ends the connection, and dispatching reports it with that same error.
    EXPECT_EQ(dispatchUntil(client, event.get(), received,
                            [&] { return SimConnect_CallDispatch(client, &collect, &received) < 0; }),
              noData);
    // From then on the failure sticks to both sending and dispatching.
    EXPECT_EQ(SimConnect_AIRemoveObject(client, 1001, 105), noData);
    EXPECT_EQ(SimConnect_CallDispatch(client, &collect, &received), noData);
    EXPECT_EQ(SimConnect_Close(client), simconnectOk);
  }
  {
    Received received;
    SimConnectClient* client = openAndWait(event, received);
    ASSERT_NE(client, nullptr);
    const auto invalidHandle = static_cast<SimConnectResult>(0x80070000u | ERROR_INVALID_HANDLE);
    // The fault is armed after the open, so it hits the read that starts once the Quit message has
    // completed the pending one.
    const IoStartFault fault(false, ERROR_INVALID_HANDLE);
    // The next read starts after the message that ends the current one.
    EXPECT_EQ(standin->command("quit"), "ok");
    EXPECT_EQ(dispatchUntil(client, event.get(), received,
                            [&] { return SimConnect_CallDispatch(client, &collect, &received) < 0; }),
              invalidHandle);
    EXPECT_EQ(SimConnect_RequestDataOnSimObject(client, 109, 403, 0, 1, 0, 0, 0, 0), invalidHandle);
    EXPECT_EQ(SimConnect_Close(client), simconnectOk);
  }
  // Both connections are gone: no reference was left behind by the I/O that never started.
  EXPECT_EQ(SimConnectConnection::gf_count(), 0);
  EXPECT_TRUE(standin->stop());
  const auto packets = packetsOf(readRecord(record));
  ASSERT_EQ(packets.size(), 2u); // the two open requests; the removal never left
  EXPECT_EQ(packets[0]["op"], "Open");
  EXPECT_EQ(packets[1]["op"], "Open");
}

INSTANTIATE_TEST_SUITE_P(SimConnectWin, IoStartFailure, ::testing::Values("pipe", "ipv4"));

TEST(SimConnectWin, FramingFaultsOfTheSimulatorAreHandledSoundly) {
  RegistryPorts noPorts;
  StandinProcess standin({});
  Event event;
  Received received;
  EXPECT_EQ(standin.command("split on"), "ok"); // the open reply arrives byte by byte
  SimConnectClient* client = openAndWait(event, received);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(standin.command("split off"), "ok");
  // The pair gives the first two events; the short send's cut event is dropped, leaving the event
  // with data 8 as the third.
  EXPECT_EQ(standin.command("send-pair"), "ok");
  EXPECT_EQ(standin.command("send-short"), "ok");
  // Zero words, then a message whose size has a zero low byte.
  std::string event256 = "00000000000000000001000023000000040000000000000000500f00";
  // Padding of (256 - 20) * 2 zero hex digits, two per byte, brings the message up to the 256
  // bytes checked below.
  event256 += std::string((256 - 20) * 2, '0');
  EXPECT_EQ(standin.command("send-raw " + event256), "ok");
  // The second open reply checked below comes from here, with its application name read back as
  // 256 'N's. The flood then adds events numbered 0 to 19999.
  EXPECT_EQ(standin.command("send-unterminated"), "ok");
  EXPECT_EQ(standin.command("flood 20000"), "ok");
  // The messages expected are the open reply, the pair, the event after the cut one, the raw one,
  // the second open reply and the 20000 of the flood: 20006 in all.
  dispatchUntil(client, event.get(), received, [&] { return received.messages.size() >= 1 + 2 + 1 + 1 + 1 + 20000; });
  const auto events = received.withId(recvEvent);
  ASSERT_EQ(events.size(), 2u + 1u + 1u + 20000u);
  EXPECT_EQ(view(events[0]).u32(recv_offset::eventId), 0xABCDu);
  EXPECT_EQ(view(events[1]).u32(recv_offset::eventId), 0xABCEu);
  EXPECT_EQ(view(events[2]).u32(recv_offset::eventData), 8u); // the cut event was dropped
  EXPECT_EQ(view(events[3]).size(), 256u);
  EXPECT_EQ(view(events[3]).u32(recv_offset::eventId), 0x0F5000u);
  // The flood's events follow in order at indices 4 to 20003.
  for (std::uint32_t i = 0; i < 20000; ++i) ASSERT_EQ(view(events[4 + i]).u32(recv_offset::eventData), i);
  const auto replies = received.withId(recvOpen);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(view(replies[1]).text(recv_offset::applicationName, recv_offset::applicationNameSize),
            std::string(256, 'N'));
  // A message larger than the receive limit ends the connection.
  EXPECT_EQ(standin.command("send-oversized 100000"), "ok");
  const SimConnectResult lost = dispatchUntil(client, event.get(), received,
                                              [&] { return SimConnect_CallDispatch(client, &collect, &received) < 0; });
  // An oversized message ends the connection with simconnectAbort rather than a Win32 status.
  EXPECT_EQ(lost, simconnectAbort);
  EXPECT_EQ(SimConnect_Close(client), simconnectOk);
  // So does a size of 2.
  Received again;
  client = openAndWait(event, again);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(standin.command("send-raw 02000000"), "ok");
  EXPECT_EQ(
      dispatchUntil(client, event.get(), again, [&] { return SimConnect_CallDispatch(client, &collect, &again) < 0; }),
      simconnectAbort);
  EXPECT_EQ(SimConnect_Close(client), simconnectOk);
}

} // namespace
