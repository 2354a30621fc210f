// Hivemoor end to end under Wine, as a user runs it: the built program against the stand-in
// simulator and the stand-in RealTraffic, with a stand-in Prepar3D installation (its AI
// liveries and add-on scenery of KLAX with the real gates) and the pilot parked at gate B3.
// The run starts, scans, connects to both, takes KLAX for its park airport and creates moving
// aircraft; RealTraffic goes away and comes back; the simulator drops the connection, which
// ends the program; started again it reconnects; Close ends it within 10 s with nothing of it
// left in the simulator.
#include "core/settings_fixture.h"
#include "program_driver_win.h"
#include "standin.h"
#include "standin_launcher.h"
#include "standin_world_win.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

using namespace program_driver;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

using Clock = std::chrono::steady_clock;

using standin_world::SimObject;

std::uint16_t lf_freePort() { return standin_world::freePort(); }
std::vector<SimObject> lf_objects(StandinProcess& simulator) { return standin_world::objects(simulator); }

// Aircraft of this connection that the simulator still shows and that have been moved.
std::size_t lf_movingAircraft(StandinProcess& simulator, int connection) {
  std::size_t moving = 0;
  for (const auto& o : lf_objects(simulator))
    if (o.createdBy == connection && !o.removed && o.positions > 1) ++moving;
  return moving;
}

// Live aircraft of this connection that the simulator still shows (static ones carry a '*'
// behind the callsign).
std::size_t lf_liveAircraftShown(StandinProcess& simulator, int connection) {
  std::size_t shown = 0;
  for (const auto& o : lf_objects(simulator))
    if (o.createdBy == connection && !o.removed && !o.atcId.ends_with('*')) ++shown;
  return shown;
}

int lf_openSessions(StandinProcess& simulator) { return standin_world::sessions(simulator).open; }
int lf_sessionCount(StandinProcess& simulator) { return standin_world::sessions(simulator).all; }

std::size_t lf_count(const std::string& text, const std::string& part) { return standin_world::countOf(text, part); }

} // namespace

TEST(EndToEnd, RunsThroughLossesOfBothPeersAndClosesLeavingNothingBehind) {
  TempDir program{"hvm-e2e"};
  TempDir settings{"hvm-e2e-settings"};
  TempDir world{"hvm-e2e-world"};
  standin_world::prepareProgramFolder(program.path());

  // The stand-in installation: liveries of the recordings' airlines and types, and add-on
  // scenery with the real gates of KLAX registered in the scenery library.
  const auto manifest = standin_world::writeKlaxInstallation(world.path());
  std::set<std::string> scannedTitles;
  for (const auto& livery : manifest.liveries) scannedTitles.insert(livery.title);
  const auto programData = world / "ProgramData";

  // The stand-in simulator on a port of its own, the pilot parked at gate B3.
  StandinProcess simulator({"--no-pipe", "--ipv4", "0"});
  ASSERT_EQ(simulator.command("teleport 0.216"), "ok");
  standin_world::writeSimConnectCfg(program.path(), static_cast<std::uint16_t>(simulator.ipv4Port()));

  // What the user set: the installation, its livery folders by hand, both scans, plausible
  // parked aircraft for an airport that has learned nothing yet, and a RealTraffic port no
  // other test uses.
  const auto linkPort = lf_freePort();
  settings_testing::Entries entries{{"SIM_INSTALL_PATH", gf_pathText(manifest.simFolder)},
                                    {"SCAN_LIVERIES", "true"},
                                    {"SCAN_AIRPORTS", "true"},
                                    {"LIG_AUTOMATIC", "false"},
                                    {"PARK_FAKE", "true"},
                                    {"PORT_NUMBER", std::to_string(linkPort)}};
  for (std::size_t i = 0; i < manifest.liveryFolders.size() && i < 10; ++i)
    entries.emplace_back(fmt::format("lfolder{}", i), manifest.liveryFolders[i]);
  settings_testing::writeSettings(settings / "parameters.xml", entries);

  testing_support::RealTrafficOnThisPc realTrafficInstalled{true};
  standin_world::ScopedProgramData programDataFolder(programData);
  const auto log = [&] { return readFile(program / "Log.txt"); };
  const auto logHas = [&](const std::string& text, std::size_t times = 1, int seconds = 60) {
    return eventually([&] { return lf_count(log(), text) >= times; }, std::chrono::seconds(seconds));
  };
  // A failure says how far into the run it came and how the log ended, in a few lines.
  const auto testStart = Clock::now();
  const auto elapsed = [&] {
    return fmt::format("{:.1f} s into the run; ", std::chrono::duration<double>(Clock::now() - testStart).count());
  };
  // Each stage reached is printed with its time, so a slow stage shows in the test's output.
  const auto reached = [&](const char* stage) {
    std::printf("%s%s\n", elapsed().c_str(), stage);
    std::fflush(stdout);
  };
  const auto logTail = [&] {
    auto text = log();
    text = text.substr(text.size() > 400 ? text.size() - 400 : 0);
    std::replace(text.begin(), text.end(), '\n', '|');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
  };

  rtstandin::Options replay;
  replay.file = gf_pathText(windowsPath(HVM_DATA_DIR "/realtraffic/KLAX_20200617_2152.csv"));
  replay.speed = 4;
  replay.linkPort = linkPort;
  std::unique_ptr<rtstandin::StandIn> realTraffic;
  int secondRun = 0; // the connection of the program's second start
  {
    RunningProgram hivemoor(program.path(), settings.path());
    ASSERT_TRUE(hivemoor.started()) << elapsed() << hivemoor.startFailures();
    ASSERT_NE(hivemoor.findWindow(), nullptr) << elapsed() << logTail();

    // Start-up: both scans, then the simulator and the flight.
    ASSERT_TRUE(logHas("Waiting for RealTraffic to connect")) << elapsed() << log();
    EXPECT_TRUE(fs::exists(program / "output" / "LiveriesScanned.xml"));
    EXPECT_FALSE(fs::is_empty(program / "airports")) << "the add-on scan found KLAX";
    EXPECT_EQ(lf_openSessions(simulator), 1);
    reached("scanned, waiting for RealTraffic");

    // RealTraffic connects and replays: aircraft of the scanned liveries appear and move.
    realTraffic = std::make_unique<rtstandin::StandIn>(replay);
    realTraffic->start();
    ASSERT_TRUE(logHas("RealTraffic connected")) << elapsed() << logTail();
    // A loaded machine may delay the simulator's open reply until the link opens again: the
    // aircraft belong to the latest connection.
    ASSERT_TRUE(eventually([&] { return lf_movingAircraft(simulator, lf_sessionCount(simulator)) >= 3; },
                           std::chrono::seconds(90)))
        << elapsed() << simulator.command("objects");
    for (const auto& o : lf_objects(simulator)) EXPECT_TRUE(scannedTitles.contains(o.title)) << o.title;
    reached("aircraft moving");

    // The pilot is at a gate of KLAX: it becomes the park airport, with the pilot's stand kept.
    EXPECT_TRUE(logHas("The park airport is KLAX"));
    EXPECT_TRUE(logHas("my_park_airports.txt created with KLAX,B3"));
    // Its stands take static aircraft: marked by a '*' behind the callsign, never moved.
    EXPECT_TRUE(eventually(
        [&] {
          const auto objects = lf_objects(simulator);
          return std::any_of(objects.begin(), objects.end(), [](const SimObject& o) {
            return !o.removed && o.atcId.ends_with('*') && o.positions == 0;
          });
        },
        std::chrono::seconds(60)))
        << simulator.command("objects");

    // The window shows both links up: the simulator's lamp and RealTraffic's are green.
    const auto green = [&](int x, int y) {
      const auto shot = Screenshot::take("end-to-end");
      if (!shot) return false;
      const auto origin = hivemoor.clientOrigin();
      return shot->at(origin.x + x, origin.y + y) == 0x32CD32u;
    };
    EXPECT_TRUE(eventually([&] { return green(411, 100) && green(439, 100); }, std::chrono::seconds(10)));

    // RealTraffic goes away for a while: the program waits for it, and meanwhile its live
    // aircraft leave the simulator within a few seconds, each of them once. It comes back and
    // they come back with it.
    reached("statics parked, lamps green");
    const int connection = lf_sessionCount(simulator);
    // The replay has quiet stretches in which every live aircraft may have landed and left.
    ASSERT_TRUE(eventually([&] { return lf_liveAircraftShown(simulator, connection) >= 1; }, std::chrono::seconds(60)))
        << elapsed() << simulator.command("objects");
    const auto away = Clock::now();
    const auto logBefore = log().size();
    realTraffic->dropConnection(std::chrono::seconds(20));
    // The loss shows at the next position sent to RealTraffic, once a second.
    ASSERT_TRUE(logHas("RealTraffic gone?", 1, 30)) << elapsed() << logTail();
    EXPECT_TRUE(eventually([&] { return lf_liveAircraftShown(simulator, connection) == 0; }, std::chrono::seconds(8)))
        << simulator.command("objects");
    const auto emptied = Clock::now() - away;
    EXPECT_EQ(lf_count(log(), "RealTraffic re-connected"), 0u) << "still away";
    ASSERT_TRUE(logHas("RealTraffic re-connected", 1, 60)) << elapsed() << logTail();
    const auto back = Clock::now();
    reached("RealTraffic back");
    EXPECT_TRUE(eventually([&] { return lf_liveAircraftShown(simulator, connection) >= 1; }, std::chrono::seconds(60)));
    // Longer than an aircraft may wait for the simulator before it counts as stuck.
    std::this_thread::sleep_until(back + std::chrono::seconds(12));
    const auto since = log().substr(logBefore);
    EXPECT_EQ(lf_count(since, "in removingfromsim for good"), 0u) << since.substr(0, 8000);
    EXPECT_EQ(lf_count(since, "SimConnect call to remove ac with objectid"), 0u);
    std::printf("live aircraft gone %.1f s after RealTraffic went away\n",
                std::chrono::duration<double>(emptied).count());

    // The simulator drops the connection: the program says so and ends.
    reached("simulator drops the connection");
    ASSERT_EQ(simulator.command("drop"), "ok");
    EXPECT_TRUE(logHas("Exiting: SIM WAS CLOSED"));
    const auto ended = hivemoor.waitForExit(30000);
    ASSERT_TRUE(ended.ended);
    EXPECT_EQ(ended.code, 0u);
  }

  // Started again, it connects again and carries on with the same settings.
  {
    RunningProgram hivemoor(program.path(), settings.path());
    ASSERT_TRUE(hivemoor.started()) << hivemoor.startFailures();
    ASSERT_NE(hivemoor.findWindow(), nullptr);
    const int before = lf_sessionCount(simulator);
    ASSERT_TRUE(eventually([&] { return lf_sessionCount(simulator) > before && lf_openSessions(simulator) == 1; },
                           std::chrono::seconds(60)));
    ASSERT_TRUE(logHas("RealTraffic connected"));
    ASSERT_TRUE(eventually([&] { return lf_movingAircraft(simulator, lf_sessionCount(simulator)) >= 1; },
                           std::chrono::seconds(60)));
    secondRun = lf_sessionCount(simulator);
    reached("second run moving");

    // Close, as the user clicks it: the program ends within 10 s, its aircraft removed.
    const auto closing = Clock::now();
    PostMessageW(hivemoor.window(), WM_CLOSE, 0, 0);
    const auto ended = hivemoor.waitForExit(10000);
    ASSERT_TRUE(ended.ended) << "still running 10 s after Close";
    EXPECT_EQ(ended.code, 0u);
    EXPECT_LE(Clock::now() - closing, std::chrono::seconds(10));
  }
  std::size_t left = 0;
  for (const auto& o : lf_objects(simulator)) {
    if (o.createdBy < secondRun || o.removed) continue;
    ADD_FAILURE() << o.id << " " << o.title << " left in the simulator";
    ++left;
  }
  if (left > 0) {
    const auto text = log();
    ADD_FAILURE() << "the log's end:\n" << text.substr(text.size() > 6000 ? text.size() - 6000 : 0);
  }
  EXPECT_EQ(nlohmann::json::parse(simulator.command("violations")).value("count", -1), 0)
      << simulator.command("violations");
  realTraffic->stop();
}
