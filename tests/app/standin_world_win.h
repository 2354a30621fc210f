#pragma once
// The world the built program meets in the whole-program tests: a stand-in Prepar3D
// installation with add-on scenery of KLAX and its real gates, the stand-in simulator with
// its objects, and RealTraffic's program file that the program looks for.
#include "installation.h"
#include "p3d_install.h"
#include "program_driver_win.h"
#include "realtraffic_on_this_pc.h"
#include "standin.h"
#include "standin_launcher.h"
#include "support/test_socket.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace standin_world {

namespace fs = std::filesystem;

// A TCP port nothing listens on now.
inline std::uint16_t freePort() {
  std::uint16_t port = 0;
  const auto listener = testing_support::socket::listenOnLoopback(port);
  testing_support::socket::closeSocket(listener);
  return port;
}

// The program finds the scenery library in the program-data folder that it inherits.
class ScopedProgramData {
public:
  explicit ScopedProgramData(const fs::path& folder) {
    wchar_t buffer[MAX_PATH * 2] = {};
    const DWORD length = GetEnvironmentVariableW(L"ProgramData", buffer, MAX_PATH * 2);
    if (length > 0 && length < MAX_PATH * 2) before_ = buffer;
    SetEnvironmentVariableW(L"ProgramData", folder.c_str());
  }
  ScopedProgramData(const ScopedProgramData&) = delete;
  ScopedProgramData& operator=(const ScopedProgramData&) = delete;
  ~ScopedProgramData() { SetEnvironmentVariableW(L"ProgramData", before_ ? before_->c_str() : nullptr); }

private:
  std::optional<std::wstring> before_;
};

// The stand-in installation in the world folder: liveries of the recordings' airlines and
// types, and add-on scenery with the real gates of KLAX registered in the scenery library
// of its program-data folder.
inline p3dinstall::Manifest writeKlaxInstallation(const fs::path& world) {
  p3dinstall::Options installation;
  installation.root = world / "p3d";
  installation.aircraftFiles = 2;
  installation.hostile = false;
  installation.recordingsFleet = true;
  installation.appDataFolder = world / "AppData";
  installation.programDataFolder = world / "ProgramData";
  const auto manifest = p3dinstall::gf_writeInstallation(installation);
  bglwriter::writeInstallationScenery({manifest.simFolder, world / "ProgramData" / "Lockheed Martin" / "Prepar3D v5",
                                       program_driver::windowsPath(HVM_DATA_DIR "/stands")});
  return manifest;
}

// The program folder as installed: its documents folder and its reference data.
inline void prepareProgramFolder(const fs::path& program) {
  fs::create_directory(program / "docs");
  fs::copy(program_driver::windowsPath(HVM_BUILT_INPUT_DIR), program / "input", fs::copy_options::recursive);
}

// The program reaches the stand-in simulator through the SimConnect.cfg in its folder.
inline void writeSimConnectCfg(const fs::path& program, std::uint16_t port) {
  testing_support::writeFile(program / "SimConnect.cfg",
                             fmt::format("[SimConnect]\r\nProtocol=IPv4\r\nAddress=127.0.0.1\r\nPort={}\r\n", port));
}

struct SimObject {
  std::uint32_t id = 0;
  std::string title;
  std::string atcId;
  int createdBy = 0;
  std::uint64_t positions = 0;
  bool removed = false;
  double latitude = 0.0;
  double longitude = 0.0;
};

// What the stand-in simulator holds now: the aircraft its clients created.
inline std::vector<SimObject> objects(StandinProcess& simulator) {
  std::vector<SimObject> found;
  const auto table = nlohmann::json::parse(simulator.command("objects"), nullptr, false);
  if (!table.is_array()) return found;
  for (const auto& o : table) {
    if (o.value("user", false) || o.value("createdBy", 0) == 0) continue;
    SimObject object{o.value("id", 0u),       o.value("title", std::string{}),        o.value("atcId", std::string{}),
                     o.value("createdBy", 0), o.value("positions", std::uint64_t{0}), o.value("removed", false)};
    const auto at = o.find("lastPosition");
    if (at != o.end() && at->is_array() && at->size() >= 2 && (*at)[0].is_number() && (*at)[1].is_number()) {
      object.latitude = (*at)[0].get<double>();
      object.longitude = (*at)[1].get<double>();
    }
    found.push_back(std::move(object));
  }
  return found;
}

// The simulator's connections: all it ever had and those open now ("ok ALL OPEN").
struct Sessions {
  int all = -1;
  int open = -1;
};

inline Sessions sessions(StandinProcess& simulator) {
  Sessions counted;
  const auto answer = simulator.command("sessions");
  if (std::sscanf(answer.c_str(), "ok %d %d", &counted.all, &counted.open) != 2) return {};
  return counted;
}

inline std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

} // namespace standin_world
