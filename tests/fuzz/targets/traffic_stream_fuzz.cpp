// A stream of RealTraffic's datagrams under libFuzzer, one a line: weather datagrams (a line
// that begins with '{') through the weather reader's parser, traffic lines through the
// Traffic Reader into the queue of reports, and the reports into live traffic, with the
// program's livery matching over the liveries of a fixed scanned-liveries file and Los
// Angeles as the park airport, its stands read from KLAX's stock file. The lines arrive as
// their report times say, at most a few seconds apart, while live traffic ticks and a
// stand-in simulator creates, moves and removes its aircraft (live_traffic_setup.h); then
// live traffic flies what it has until every report has fallen due and a little more. No
// aircraft of live traffic ever stands anywhere but at a finite place on the earth.
#include "core/shell/week_clock.h"
#include "core/time.h"
#include "feeds/adding_stack.h"
#include "feeds/qnh_datagram.h"
#include "feeds/qnh_reader.h"
#include "feeds/realtraffic_link.h"
#include "feeds/traffic_reader.h"
#include "live_traffic_setup.h"
#include "traffic/parking/park_airports.h"
#include "traffic/traffic_tick.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr GeoPosition losAngeles{33.9425, -118.408};
constexpr double losAngelesElevationFt = 125.0;
// Lines further apart come this far apart: the stream's time stays within a few minutes.
constexpr double maxGapTicks = 300;
constexpr std::size_t maxLines = 64;

fuzz_support::SimulatorStandIn simulator;

// The pilot flies towards Los Angeles, 15 nm out at 9000 ft, as live traffic and the link
// know it.
void lf_placeUser() {
  UserAcData user;
  user.latitude = losAngeles.latitude + 0.25;
  user.longitude = losAngeles.longitude;
  user.altitude = 9000;
  user.altitudeAboveGround = 9000 - losAngelesElevationFt;
  user.groundSpeed = 250;
  user.heading = 3.14159;
  traffic.userAcState = user;
  {
    std::lock_guard lock(linkUserState.mutex);
    linkUserState.data = user;
  }
  userOnGround.store(false);
  userOnGroundKnown.store(true);
}

// One turn of the main loop and one simulator frame; the week's half-hour is taken from the
// traffic clock once a second, as the run does.
void lf_tick() {
  if (gf_tickCounter() % 100 == 0) currentWeekTime = gf_weekTime();
  lf_handleAddingStack();
  simulator.frame();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  fuzz_support::setUpLiveTraffic(fuzz_support::dataFolder());
  std::filesystem::create_directories(myThirdpartyFolder);
  std::filesystem::copy_file(fuzz_support::dataFolder() / "KLAX.xml", myThirdpartyFolder / "KLAX.xml");
  // The traffic clock follows the lines' report times, as for RealTraffic's professional
  // edition: a stream gives the same week's half-hour whenever it runs.
  realTrafficLink.professional = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gf_resetTraffic();
  traffic.tickCounter.store(1);
  gf_resetSimLink(5);
  gf_clearAddingStack();
  gf_setAcceptingTraffic(true);
  fuzz_support::clearLinkQueues();
  simulator.clear();
  // A new feed: no report time yet, and the log's count of bad lines starts afresh. Held
  // over, a kind of bad line would be told again only once a minute of the machine's time
  // had passed: what an input does would hang on how fast the inputs before it ran.
  trafficReader.resetFeed();
  trafficReader.setReference(losAngeles);
  lf_placeUser();
  // What an earlier input learned is not this one's.
  std::filesystem::remove_all(learnedFolder);
  HVM_REQUIRE(gf_setParkAirport("KLAX"));
  trafficReader.setParkElevation(losAngelesElevationFt);
  HVM_REQUIRE(lf_readParkedFile().empty());

  std::string_view stream(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 0;
  double lineTime = 0.0;
  while (!stream.empty() && lines < maxLines) {
    const auto end = std::min(stream.find('\n'), stream.size());
    const auto line = stream.substr(0, end);
    stream.remove_prefix(std::min(end + 1, stream.size()));
    ++lines;
    if (line.starts_with("{")) {
      const auto qnh = gf_readQnh(line);
      if (qnh.hpa) qnhReader.publish(*qnh.hpa);
      continue;
    }
    trafficReader.handleLine(line);
    // The next line comes as much later as its report time says, within the gap.
    const double next = trafficReader.lineTimestamp.load();
    const double gap = lineTime == 0.0 ? 0.0 : std::clamp((next - lineTime) * 100.0, 0.0, maxGapTicks);
    if (next != 0.0) lineTime = next;
    for (int tick = 0; tick < static_cast<int>(gap); ++tick) lf_tick();
  }

  // Every report falls due 30 s after it came; then live traffic flies for a few seconds.
  for (int tick = 0; tick < 3000 + 500; ++tick) lf_tick();
  for (const auto& ac : traffic.liveList) {
    HVM_REQUIRE(std::isfinite(ac.lat) && std::isfinite(ac.lon) && std::isfinite(ac.altitude));
    HVM_REQUIRE(std::abs(ac.lat) <= 90 && std::abs(ac.lon) <= 180);
  }
  HVM_REQUIRE(traffic.liveList.size() <= lines);

  gf_setAcceptingTraffic(false);
  gf_resetTraffic();
  fuzz_support::clearLinkQueues();
  return 0;
}
