// The link against the stand-in simulator with many aircraft at 60 frames a second: how long
// the Frame handler holds the command mutex, and how long after a Frame leaves the stand-in
// the last position packet of that frame reaches it. The need: 500 aircraft, every position
// of a frame delivered within 4 ms at p99, the mutex held under 1 ms. The aircraft are created
// all at once and moved from the moment each is identified, so the whole run holds the
// start-up (a burst of additions and identities ahead of the Frames) and the steady state
// after it. Meanwhile the aircraft in range are asked for as live traffic asks (every 100
// ticks; 20 while it asks fast, 0 for never), so Frames also come behind bursts of replies.
// Run by hand under Wine:
//   scripts/with-wine-display scripts/wine-run build/win64/tools/simbench/hvm_linkbench.exe [aircraft] [seconds]
//   [pipe|tcp] [range ticks]
// Its baseline, the packets per second the connection itself carries: hvm_simbench.exe.
#include "core/settings/parameters.h"
#include "core/shell/run_state.h"
#include "simlink/command_queues.h"
#include "simlink/direct_calls.h"
#include "simlink/frame_sender.h"
#include "simlink/link_state.h"
#include "simlink/link_timer.h"
#include "simlink/result_queue.h"
#include "simlink/sim_client.h"
#include "simlink/simconnect/connection_win.h"
#include "simlink/user_state.h"
#include "standin_launcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Hold {
  double microseconds;
  double totalMicroseconds;
  std::size_t positions;
  Clock::time_point handled; // when the Frame handler began
  std::uint64_t reads;       // reads completed since the Frame handler before
};
std::vector<Hold> holds(200000);
std::atomic<std::size_t> holdCount{0};

std::uint64_t readsBefore = 0; // SimClient thread only

void lf_probe(Clock::duration held, Clock::duration total, std::size_t positions) {
  const std::size_t at = holdCount.fetch_add(1);
  const std::uint64_t reads = SimConnectConnection::gf_readCount();
  if (at < holds.size())
    holds[at] = {std::chrono::duration<double, std::micro>(held).count(),
                 std::chrono::duration<double, std::micro>(total).count(), positions, Clock::now() - total,
                 reads - readsBefore};
  readsBefore = reads;
}

bool lf_waitFor(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

double lf_percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

} // namespace

int main(int argc, char** argv) {
  const int aircraft = argc > 1 ? std::stoi(argv[1]) : 500;
  const int seconds = argc > 2 ? std::stoi(argv[2]) : 10;
  const bool tcp = argc > 3 && std::string(argv[3]) == "tcp";
  const int rangeTicks = argc > 4 ? std::stoi(argv[4]) : 100;
  try {
    // Over TCP the link finds the stand-in through a SimConnect.cfg in its current folder.
    const auto folder = std::filesystem::temp_directory_path() / "hvm_linkbench";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::filesystem::remove(folder / "SimConnect.cfg");
    StandinProcess standin(tcp ? std::vector<std::string>{"--frame-rate", "60", "--no-pipe", "--ipv4", "0"}
                               : std::vector<std::string>{"--frame-rate", "60"});
    if (tcp)
      std::ofstream(folder / "SimConnect.cfg") << fmt::format(
          "[SimConnect]\nProtocol=IPv4\nAddress=127.0.0.1\nPort={}\nDisableNagle=1\n", standin.ipv4Port());
    gf_resetSimLink(5);
    gf_initSimClient(5);
    ALL_INSTALL_PATH.set("C:\\Program Files\\Lockheed Martin\\Prepar3D v5");
    gf_setFrameProbe(&lf_probe);
    std::jthread link = gf_startSimClient();
    if (!lf_waitFor([] { return runState.flightRunning.load(); }, 30000)) throw std::runtime_error("no flight");
    UserAcData user;
    if (!lf_waitFor(
            [&] {
              user = gf_requestUserAcPosition();
              return gf_userPositionKnown(user);
            },
            30000))
      throw std::runtime_error("no user position");

    // Traced from before the first creation: the frames of the start-up, while the aircraft
    // are created and identified, count in the whole run as much as the steady state after it.
    std::string ok;
    std::size_t firstFrame = 0;
    std::istringstream traced(standin.command("frame-trace"));
    traced >> ok >> firstFrame;
    if (ok != "ok") throw std::runtime_error("no frame trace");
    // The probe's calls answer the Frames in their order: once the link has answered every
    // Frame sent before the trace, the n-th call after them is the n-th traced Frame's.
    if (!lf_waitFor([&] { return holdCount.load() >= firstFrame; }, 30000))
      throw std::runtime_error("the link does not answer the Frames before the trace");

    std::vector<std::string> titles(1, "Boeing 737-800 Paint1");
    for (int i = 0; i < aircraft; ++i) {
      CreateAcData c;
      c.position = {user.latitude + 0.01 * (i / 50), user.longitude + 0.01 * (i % 50), 3000.0, 0, 0, 90.0, 0, 250};
      c.callsign = fmt::format("HVM{}", i);
      c.title = titles.front();
      c.hexId = 10001 + i;
      gf_queueCreateAc(c);
    }
    // As live traffic does: every tick it takes the link's results, moves every aircraft
    // identified so far and now and then asks for the aircraft in range.
    std::vector<std::int32_t> ids;
    Clock::duration startUp{};
    {
      TimerResolution oneMillisecond;
      const auto begin = Clock::now();
      auto end = begin + std::chrono::seconds(60);
      auto tick = begin;
      for (int n = 0; Clock::now() < end; ++n) {
        {
          std::lock_guard lock(simResults.resultMutex);
          for (const auto& r : simResults.results)
            if (r.code == simResultLiveCreated) ids.push_back(r.objectId);
          simResults.results.clear();
        }
        if (startUp == Clock::duration{} && static_cast<int>(ids.size()) == aircraft) {
          startUp = Clock::now() - begin;
          end = Clock::now() + std::chrono::seconds(seconds);
        }
        for (std::size_t i = 0; i < ids.size(); ++i)
          simCommands.fillBuffer->push_back({user.latitude + 0.01 * static_cast<double>(i / 50) + n * 1e-6,
                                             user.longitude + 0.01 * static_cast<double>(i % 50), 0.0, 0.0, 1.57,
                                             3000.0, 0.0, 250.0, ids[i]});
        gf_handOverPositions();
        if (rangeTicks > 0 && n % rangeTicks == 0) gf_requestAircraftInRange(200000);
        tick += std::chrono::milliseconds(10);
        gf_linkSleepUntil(tick);
      }
    }
    if (static_cast<int>(ids.size()) != aircraft)
      throw std::runtime_error(fmt::format("{} of {} aircraft identified", ids.size(), aircraft));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::size_t calls = std::min(holdCount.load(), holds.size());
    std::string counts = "frame-match";
    for (std::size_t i = firstFrame; i < calls; ++i) counts += fmt::format(" {}", holds[i].positions);
    std::istringstream latency(standin.command(counts));
    std::size_t frames = 0, left = 0, warmFrames = 0, lateFrames = 0;
    double p50 = 0, p99 = 0, max = 0, warmP50 = 0, warmP99 = 0, warmMax = 0;
    latency >> ok >> frames >> p50 >> p99 >> max >> left >> warmFrames >> warmP50 >> warmP99 >> warmMax >> lateFrames;
    if (ok != "ok" || left != 0) throw std::runtime_error("the positions do not line up with the Frames");
    std::string late;
    for (std::string frame; latency >> frame;) late += " " + frame;
    std::vector<double> full, sending;
    for (std::size_t i = firstFrame; i < calls; ++i) {
      if (holds[i].positions != static_cast<std::size_t>(aircraft)) continue;
      full.push_back(holds[i].microseconds);
      sending.push_back(holds[i].totalMicroseconds);
    }
    // Where a frame's time goes: from the Frame leaving the stand-in to the link's handler, and
    // how many reads the link completed on the way (a burst of replies ahead of the Frame is
    // read before it).
    std::istringstream sentTimes(standin.command("frame-times"));
    sentTimes >> ok;
    std::vector<double> toHandler, reads;
    long long sentTicks = 0;
    for (std::size_t i = firstFrame; i < calls && sentTimes >> sentTicks; ++i) {
      toHandler.push_back(
          std::chrono::duration<double, std::milli>(holds[i].handled - Clock::time_point(Clock::duration(sentTicks)))
              .count());
      reads.push_back(static_cast<double>(holds[i].reads));
    }
    fmt::print("{} aircraft, {} s at 60 frames/s over {}, aircraft in range asked for every {} ticks\n", aircraft,
               seconds, tcp ? "TCP" : "the default pipe", rangeTicks);
    fmt::print("all aircraft created and identified {:.2f} s after the creations were queued\n",
               std::chrono::duration<double>(startUp).count());
    fmt::print("command mutex held per frame with {} positions: p50 {:.0f} us, p99 {:.0f} us, max {:.0f} us "
               "({} frames)\n",
               aircraft, lf_percentile(full, 0.5), lf_percentile(full, 0.99), lf_percentile(full, 1.0), full.size());
    fmt::print("Frame handler in all (sending included): p50 {:.0f} us, p99 {:.0f} us\n", lf_percentile(sending, 0.5),
               lf_percentile(sending, 0.99));
    fmt::print("Frame sent -> last position of that frame received, whole run: p50 {:.2f} ms, p99 {:.2f} ms, max "
               "{:.2f} ms ({} frames with positions, {} positions unmatched)\n",
               p50, p99, max, frames, left);
    fmt::print("the same after the first second: p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms ({} frames)\n", warmP50,
               warmP99, warmMax, warmFrames);
    fmt::print("frames later than 4 ms: {} (frame:ms{})\n", lateFrames, late);
    fmt::print("Frame sent -> the link's Frame handler: p50 {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms; reads completed "
               "on the way per frame: p50 {:.0f}, p99 {:.0f}, max {:.0f}\n",
               lf_percentile(toHandler, 0.5), lf_percentile(toHandler, 0.99), lf_percentile(toHandler, 1.0),
               lf_percentile(reads, 0.5), lf_percentile(reads, 0.99), lf_percentile(reads, 1.0));
    link.request_stop();
    link.join();
    gf_setFrameProbe(nullptr);
    standin.stop();
    std::filesystem::remove(folder / "SimConnect.cfg");
    return 0;
  } catch (const std::exception& e) {
    fmt::print("hvm_linkbench: {}\n", e.what());
    return 1;
  }
}
