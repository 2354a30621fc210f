// What Hivemoor learns at an airport, as a user meets it under Wine: the built program against
// the stand-in simulator and the stand-in RealTraffic, the pilot parked at gate B3 of KLAX.
// In the first run RealTraffic shows a JetBlue A321 standing at gate F1 (the real reports of
// one aircraft, taken from a recording made at Los Angeles); the program learns that this
// aircraft stands there at this half-hour, and at Close writes it into the airport's learned
// file. Started again, the program reads the learned file back, and its parking plan stands a
// static JetBlue A321 at F1: the one thing it learned, for no other option exists.
#include "core/time.h"
#include "learning_world_win.h"
#include "program_driver_win.h"
#include "standin_launcher.h"
#include "standin_world_win.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace program_driver;
using namespace learning_world;
using standin_world::SimObject;
using testing_support::readFile;

namespace {

using Clock = std::chrono::steady_clock;

// "N33 56.379" -> 33.93965: hemisphere, degrees and decimal minutes of the parking list.
double lf_degrees(const std::string& text) {
  double degrees = 0;
  double minutes = 0;
  if (text.size() < 2 || std::sscanf(text.c_str() + 1, "%lf %lf", &degrees, &minutes) != 2) return 0;
  const double value = degrees + minutes / 60.0;
  return text[0] == 'S' || text[0] == 'W' ? -value : value;
}

struct GatePosition {
  double latitude = 0;
  double longitude = 0;
};

// Where the gate is by the real parking list from which the stand-in scenery was made.
GatePosition lf_gateOfParkingList(const std::string& name) {
  pugi::xml_document list;
  if (!list.load_file(windowsPath(HVM_DATA_DIR "/stands/KLAX.parking.xml").c_str())) return {};
  const auto gate = list.select_node(fmt::format("/groundnet/parkingList/Parking[@name='{}']", name).c_str()).node();
  return {lf_degrees(gate.attribute("lat").as_string()), lf_degrees(gate.attribute("lon").as_string())};
}

double lf_metresApart(double lat1, double lon1, double lat2, double lon2) {
  constexpr double metresPerDegree = 111120.0;
  const double north = (lat1 - lat2) * metresPerDegree;
  const double east = (lon1 - lon2) * metresPerDegree * std::cos(lat1 * 3.14159265358979 / 180.0);
  return std::hypot(north, east);
}

// "36,37" -> {36, 37}: the half-hours of a learned option.
std::set<int> lf_halfHours(const std::string& text) {
  std::set<int> slots;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');)
    if (!part.empty()) slots.insert(std::atoi(part.c_str()));
  return slots;
}

} // namespace

TEST(LearnedStands, WhatARunSawAtAGateIsWrittenReadBackAndPlannedAtTheNextStart) {
  // The stand-in simulator on a port of its own, the pilot parked at gate B3.
  StandinProcess simulator({"--no-pipe", "--ipv4", "0"});
  ASSERT_EQ(simulator.command("teleport 0.216"), "ok");
  LearningWorld world(static_cast<std::uint16_t>(simulator.ipv4Port()));
  const auto& program = world.program();
  const auto logHas = [&](const std::string& text, int seconds = 60) { return world.logHas(text, seconds); };
  const auto logTail = [&] { return world.logTail(); };
  const auto testStart = Clock::now();
  const auto elapsed = [&] {
    return fmt::format("{:.1f} s into the test; ", std::chrono::duration<double>(Clock::now() - testStart).count());
  };
  const auto reached = [&](const char* stage) {
    std::printf("%s%s\n", elapsed().c_str(), stage);
    std::fflush(stdout);
  };

  // Run 1: the park airport is taken with nothing learned, then the aircraft shows at F1.
  WeekTime seenFrom;
  WeekTime seenUntil;
  {
    RunningProgram hivemoor(program, world.settings());
    ASSERT_NO_FATAL_FAILURE(world.reachTheParkAirport(hivemoor)) << elapsed();
    EXPECT_TRUE(learnedFiles(program).empty());
    reached("first run: KLAX is the park airport");
    ASSERT_NO_FATAL_FAILURE(world.learnTheParkedAircraft(simulator, seenFrom, seenUntil)) << elapsed();
    reached("first run: the aircraft stands at its gate");

    // Close, as the user clicks it: what was learned is written on the way out.
    PostMessageW(hivemoor.window(), WM_CLOSE, 0, 0);
    const auto ended = hivemoor.waitForExit(20000);
    ASSERT_TRUE(ended.ended) << "still running 20 s after Close";
    EXPECT_EQ(ended.code, 0u);
  }
  reached("first run closed");

  // The learned file on disk: the aircraft at its gate, on this day, at the half-hour it was
  // seen, under its flight number; its airline and type are written beside the registration
  // unless the reference data know the registration (then they name them when it is read).
  const auto learned = learnedFiles(program);
  ASSERT_EQ(learned.size(), 1u);
  EXPECT_EQ(learned.front().filename(), "KLAX.xml");
  std::printf("learned file: %s\n", gf_pathText(fs::relative(learned.front(), program)).c_str());
  pugi::xml_document file;
  ASSERT_TRUE(file.load_file(learned.front().c_str())) << readFile(learned.front());
  std::vector<std::string> stands;
  for (const auto& parkpos : file.select_nodes("/parkpositions/parkpos[opt]"))
    stands.push_back(parkpos.node().attribute("id").as_string());
  ASSERT_EQ(stands, std::vector<std::string>{parkedGate}) << readFile(learned.front());
  const auto option = file.select_node("/parkpositions/parkpos/opt").node();
  EXPECT_STREQ(option.attribute("reg").as_string(), parkedRegistration);
  if (option.attribute("airl") || option.attribute("type")) {
    EXPECT_STREQ(option.attribute("airl").as_string(), "JBU");
    EXPECT_STREQ(option.attribute("type").as_string(), "A321");
  }
  EXPECT_TRUE(std::string(option.attribute("cs").as_string()).starts_with(parkedCallsign));
  EXPECT_FALSE(option.attribute("soft"));
  EXPECT_EQ(option.attribute("day").as_int(), seenFrom.day);
  const auto slots = lf_halfHours(option.attribute("hh").as_string());
  EXPECT_TRUE(slots.contains(seenFrom.slot) || slots.contains(seenUntil.slot))
      << option.attribute("hh").as_string() << " learned, seen at " << seenFrom.slot << ".." << seenUntil.slot;

  // Run 2: the learned file is read with the park airport, and the plan stands the learned
  // aircraft at its gate: static (a '*' behind its callsign), never moved.
  {
    RunningProgram hivemoor(program, world.settings());
    // The first run's log is kept aside as Log0.txt: Log.txt is the second run's from now.
    ASSERT_TRUE(hivemoor.started()) << hivemoor.startFailures();
    ASSERT_TRUE(eventually([&] { return fs::exists(program / "Log0.txt"); })) << elapsed();
    ASSERT_NO_FATAL_FAILURE(world.reachTheParkAirport(hivemoor)) << elapsed();
    reached("second run: KLAX is the park airport");
    ASSERT_TRUE(logHas("Read from learned airport file: '")) << elapsed() << logTail();
    EXPECT_TRUE(logHas("1 real position found")) << elapsed() << logTail();
    reached("second run: learned file read, plan made");

    std::vector<SimObject> statics;
    EXPECT_TRUE(eventually(
        [&] {
          statics.clear();
          for (const auto& o : standin_world::objects(simulator))
            if (o.createdBy == standin_world::sessions(simulator).all && !o.removed && o.atcId.ends_with('*'))
              statics.push_back(o);
          return !statics.empty();
        },
        std::chrono::seconds(45)))
        << elapsed() << simulator.command("objects") << logTail();
    ASSERT_EQ(statics.size(), 1u) << simulator.command("objects");
    const auto& parked = statics.front();
    EXPECT_TRUE(parked.atcId.starts_with(parkedCallsign)) << parked.atcId;
    EXPECT_EQ(parked.positions, 0u);
    const bool jetBlueA321 = std::any_of(world.liveries().begin(), world.liveries().end(), [&](const auto& livery) {
      return livery.title == parked.title && livery.airl == "JBU" && livery.type == "A321";
    });
    EXPECT_TRUE(jetBlueA321) << parked.title;
    const auto gate = lf_gateOfParkingList(parkedGate);
    EXPECT_LT(lf_metresApart(parked.latitude, parked.longitude, gate.latitude, gate.longitude), 3.0)
        << parked.latitude << "," << parked.longitude;
    reached("second run: the learned aircraft stands at its gate");

    PostMessageW(hivemoor.window(), WM_CLOSE, 0, 0);
    const auto ended = hivemoor.waitForExit(20000);
    ASSERT_TRUE(ended.ended) << "still running 20 s after Close";
    EXPECT_EQ(ended.code, 0u);
  }
  EXPECT_EQ(nlohmann::json::parse(simulator.command("violations")).value("count", -1), 0)
      << simulator.command("violations");
  world.realTraffic().stop();
}
