#pragma once
// A world in which the built program learns one thing under Wine: the stand-in Prepar3D
// installation of KLAX, settings under which only what is learned parks aircraft, RealTraffic's
// link stand-in, and the real reports of one JetBlue A321 standing at gate F1 (taken from a
// recording made at Los Angeles) to replay. The stand-in simulator is the test's own.
#include "core/settings_fixture.h"
#include "core/time.h"
#include "program_driver_win.h"
#include "standin.h"
#include "standin_world_win.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fmt/format.h>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace learning_world {

namespace fs = std::filesystem;

// The aircraft of the recording that stands at its gate all through it.
inline constexpr const char* parkedHexid = "11387448";
inline constexpr const char* parkedCallsign = "JBU2873";
inline constexpr const char* parkedRegistration = "N986JB";
inline constexpr const char* parkedGate = "F1";

// The lines of one aircraft out of a recording, as a recording of that aircraft alone.
inline std::string linesOf(const std::string& recording, const std::string& hexid) {
  std::istringstream in(recording);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("AITFC," + hexid + ",")) kept += line + "\n";
  return kept;
}

// Every learned file the program folder holds.
inline std::vector<fs::path> learnedFiles(const fs::path& program) {
  std::vector<fs::path> files;
  std::error_code ignored;
  const auto folder = program / "airports" / "learned";
  if (!fs::exists(folder, ignored)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
    if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path());
  return files;
}

class LearningWorld {
public:
  // simulatorPort: the IPv4 port of the stand-in simulator the program is to use; none: the
  // program finds the simulator on its pipe.
  explicit LearningWorld(std::optional<std::uint16_t> simulatorPort) {
    standin_world::prepareProgramFolder(program_.path());
    const auto manifest = standin_world::writeKlaxInstallation(world_.path());
    if (simulatorPort) standin_world::writeSimConnectCfg(program_.path(), *simulatorPort);
    // Only what is learned parks aircraft: no default occupants, no soft options, and an
    // option counts in its own half-hour and the next one (a half-hour may begin between two
    // runs).
    settings_testing::Entries entries{{"SIM_INSTALL_PATH", gf_pathText(manifest.simFolder)},
                                      {"SCAN_LIVERIES", "true"},
                                      {"SCAN_AIRPORTS", "true"},
                                      {"LIG_AUTOMATIC", "false"},
                                      {"PARK_FAKE", "false"},
                                      {"PARK_SOFT", "false"},
                                      {"MAX_FIT", "1"},
                                      {"PORT_NUMBER", std::to_string(linkPort_)}};
    for (std::size_t i = 0; i < manifest.liveryFolders.size() && i < 10; ++i)
      entries.emplace_back(fmt::format("lfolder{}", i), manifest.liveryFolders[i]);
    settings_testing::writeSettings(settings_ / "parameters.xml", entries);
    liveries_ = manifest.liveries;
    const auto recording = world_ / "JBU2873_at_F1.csv";
    testing_support::writeFile(recording, linesOf(testing_support::readFile(program_driver::windowsPath(
                                                      HVM_DATA_DIR "/realtraffic/KLAX_20210125_Test.csv")),
                                                  parkedHexid));
    replay_.file = gf_pathText(recording);
    replay_.speed = 2;
    replay_.link = false;
  }
  LearningWorld(const LearningWorld&) = delete;
  LearningWorld& operator=(const LearningWorld&) = delete;

  const fs::path& program() const { return program_.path(); }
  const fs::path& settings() const { return settings_.path(); }
  const std::vector<p3dinstall::ExpectedLivery>& liveries() const { return liveries_; }
  // The aircraft at its gate, replayed twice as fast as it was recorded.
  const rtstandin::Options& replay() const { return replay_; }
  // RealTraffic's link alone: it sends no traffic of its own.
  rtstandin::StandIn& realTraffic() { return realTraffic_; }

  std::string log() const { return testing_support::readFile(program_ / "Log.txt"); }
  bool logHas(const std::string& text, int seconds = 60) const {
    return program_driver::eventually([&] { return standin_world::countOf(log(), text) >= 1; },
                                      std::chrono::seconds(seconds));
  }
  std::string logTail() const {
    auto text = log();
    text = text.substr(text.size() > 1500 ? text.size() - 1500 : 0);
    std::replace(text.begin(), text.end(), '\n', '|');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
  }

  // The program started: RealTraffic connected and KLAX taken as the park airport.
  void reachTheParkAirport(program_driver::RunningProgram& hivemoor) {
    ASSERT_TRUE(hivemoor.started()) << hivemoor.startFailures();
    ASSERT_NE(hivemoor.findWindow(), nullptr) << logTail();
    if (!realTrafficStarted_) {
      ASSERT_TRUE(logHas("Waiting for RealTraffic to connect")) << logTail();
      realTraffic_.start();
      realTrafficStarted_ = true;
    }
    ASSERT_TRUE(logHas("RealTraffic connected")) << logTail();
    ASSERT_TRUE(logHas("The park airport is KLAX")) << logTail();
  }

  // The aircraft is replayed until the simulator shows it created at its gate, where the
  // program has seen it parked and learned it; seenFrom and seenUntil take the week times
  // the replay began and the aircraft was seen. A report is played 30 s after it came, and
  // the airport's stands are loaded at the next step of static parking, within 16 s: by the
  // time the aircraft is created its gate is known.
  void learnTheParkedAircraft(StandinProcess& simulator, WeekTime& seenFrom, WeekTime& seenUntil) {
    seenFrom = gf_weekTimeAt(gf_nowSeconds());
    rtstandin::StandIn replay(replay_);
    replay.start();
    ASSERT_TRUE(logHas("no parking positions found")) << logTail();
    ASSERT_TRUE(program_driver::eventually(
        [&] {
          const auto shown = standin_world::objects(simulator);
          return std::any_of(shown.begin(), shown.end(),
                             [](const standin_world::SimObject& o) { return !o.removed && o.atcId == parkedCallsign; });
        },
        std::chrono::seconds(45)))
        << simulator.command("objects") << logTail();
    seenUntil = gf_weekTimeAt(gf_nowSeconds());
    replay.stop();
    // It was created on its gate, which the plan had loaded before.
    const auto parksLine = fmt::format("{:8}: {:8} parks", parkedGate, parkedCallsign);
    ASSERT_TRUE(logHas(parksLine, 20)) << logTail();
    const auto text = log();
    EXPECT_LT(text.find("no parking positions found"), text.find(parksLine));
  }

  // The stands of the one learned file that hold an option, with the registration of each.
  std::vector<std::string> learnedStands() const {
    std::vector<std::string> stands;
    const auto files = learnedFiles(program_.path());
    if (files.size() != 1) return stands;
    pugi::xml_document file;
    if (!file.load_file(files.front().c_str())) return {"(the learned file does not read)"};
    for (const auto& parkpos : file.select_nodes("/parkpositions/parkpos[opt]"))
      stands.push_back(fmt::format("{} {}", parkpos.node().attribute("id").as_string(),
                                   parkpos.node().child("opt").attribute("reg").as_string()));
    return stands;
  }

private:
  testing_support::TempDir program_{"hvm-learn"};
  testing_support::TempDir settings_{"hvm-learn-settings"};
  testing_support::TempDir world_{"hvm-learn-world"};
  std::uint16_t linkPort_ = standin_world::freePort();
  std::vector<p3dinstall::ExpectedLivery> liveries_;
  rtstandin::Options replay_;
  rtstandin::StandIn realTraffic_{[this] {
    rtstandin::Options link;
    link.linkPort = linkPort_;
    return link;
  }()};
  bool realTrafficStarted_ = false;
  testing_support::RealTrafficOnThisPc realTrafficInstalled_{true};
  standin_world::ScopedProgramData programDataFolder_{world_ / "ProgramData"};
};

} // namespace learning_world
