// A stream of RealTraffic's datagrams under libFuzzer, one a line: weather datagrams (a line
// that begins with '{') through the weather reader's parser, traffic lines through the
// Traffic Reader into the queue of reports, and the reports into live traffic, which takes
// them in and moves its aircraft tick by tick as in a flight, with the program's livery
// matching over the liveries of a fixed scanned-liveries file. No aircraft of live
// traffic ever stands anywhere but at a finite place on the earth.
#include "feeds/adding_stack.h"
#include "feeds/qnh_datagram.h"
#include "feeds/qnh_reader.h"
#include "feeds/traffic_reader.h"
#include "live_traffic_setup.h"
#include "traffic/traffic_tick.h"

#include <cmath>

namespace {

constexpr GeoPosition losAngeles{33.9425, -118.408};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz_support::WorkFolder folder;
  fuzz_support::setUpLiveTraffic(HVM_FUZZ_DATA_DIR);
  trafficReader.setReference(losAngeles);
  trafficReader.setParkAirport(losAngeles);
  trafficReader.setParkElevation(125.0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gf_resetTraffic();
  traffic.tickCounter.store(1);
  gf_resetSimLink(5);
  gf_clearAddingStack();
  gf_setAcceptingTraffic(true);
  fuzz_support::clearLinkQueues();

  std::string_view stream(reinterpret_cast<const char*>(data), size);
  std::size_t lines = 0;
  while (!stream.empty() && lines < 64) {
    const auto end = std::min(stream.find('\n'), stream.size());
    const auto line = stream.substr(0, end);
    stream.remove_prefix(std::min(end + 1, stream.size()));
    ++lines;
    if (line.starts_with("{")) {
      const auto qnh = gf_readQnh(line);
      if (qnh.hpa) qnhReader.publish(*qnh.hpa);
    } else {
      trafficReader.handleLine(line);
    }
  }

  // Every report falls due 30 s after it came; then live traffic runs for a few seconds.
  traffic.tickCounter.store(3001);
  for (int tick = 0; tick < 300; ++tick) lf_handleAddingStack();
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
