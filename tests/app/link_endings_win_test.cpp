// What the program has learned at the park airport is written however the simulator's link
// ends, as a user meets it under Wine: the built program against the stand-in simulator on
// its pipe, as Prepar3D serves it, or on IPv4 as a SimConnect.cfg names it, and the stand-in
// RealTraffic. The program learns that an aircraft stands at its gate; then the simulator ends
// the link one of the ways it can, and the airport's learned file holds the gate.
#include "learning_world_win.h"
#include "program_driver_win.h"
#include "standin_launcher.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace program_driver;
using namespace learning_world;

namespace {

struct Ending {
  const char* name;
  bool ipv4;                       // the link runs on IPv4 instead of the simulator's pipe
  std::vector<std::string> before; // commands to the simulator before the aircraft is seen
  std::function<void(std::unique_ptr<StandinProcess>&)> end;
};

std::function<void(std::unique_ptr<StandinProcess>&)> lf_command(std::string line) {
  return [line](std::unique_ptr<StandinProcess>& simulator) { ASSERT_EQ(simulator->command(line), "ok") << line; };
}

void lf_endProgram(std::unique_ptr<StandinProcess>& simulator) { simulator.reset(); }

} // namespace

TEST(LinkEndings, WhatWasLearnedIsWrittenHoweverTheSimulatorEndsTheLink) {
  const Ending endings[] = {
      {"the simulator drops the link", false, {}, lf_command("drop")},
      {"the simulator quits", false, {}, lf_command("quit")},
      // Its creations are identified late: the link breaks while replies are on their way.
      {"the simulator answers late, then the link breaks", false, {"add-delay 1500"}, lf_command("drop")},
      // On IPv4 the program's end is a reset of the connection.
      {"the simulator's program ends on IPv4", true, {}, lf_endProgram},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    // On Prepar3D's own pipe or on a port of its own, the pilot parked at gate B3.
    auto simulator = std::make_unique<StandinProcess>(ending.ipv4 ? std::vector<std::string>{"--no-pipe", "--ipv4", "0"}
                                                                  : std::vector<std::string>{});
    ASSERT_EQ(simulator->command("teleport 0.216"), "ok");
    LearningWorld world(ending.ipv4 ? std::optional{static_cast<std::uint16_t>(simulator->ipv4Port())} : std::nullopt);
    {
      RunningProgram hivemoor(world.program(), world.settings());
      ASSERT_NO_FATAL_FAILURE(world.reachTheParkAirport(hivemoor));
      for (const auto& line : ending.before) ASSERT_EQ(simulator->command(line), "ok") << line;
      WeekTime seenFrom;
      WeekTime seenUntil;
      ASSERT_NO_FATAL_FAILURE(world.learnTheParkedAircraft(*simulator, seenFrom, seenUntil));
      ASSERT_NO_FATAL_FAILURE(ending.end(simulator));
      EXPECT_TRUE(world.logHas("Exiting: SIM WAS CLOSED", 30)) << world.logTail();
      const auto ended = hivemoor.waitForExit(30000);
      ASSERT_TRUE(ended.ended) << "still running 30 s after the link ended; " << world.logTail();
      EXPECT_EQ(ended.code, 0u);
    }
    EXPECT_EQ(world.learnedStands(), std::vector<std::string>{"F1 N986JB"}) << world.logTail();
    world.realTraffic().stop();
  }
}
