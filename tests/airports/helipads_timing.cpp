// The reading of many helipads against its floor, timed apart from the other tests: built
// with optimisation and without the sanitizers, whose cost is no part of what is measured,
// and timed in this thread's processor time, which other work on the machine does not add to.
#include "airports/bgl_records.h"

#include "bgl_writer.h"

#include <algorithm>
#include <ctime>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <vector>

using namespace bglwriter;

namespace {

double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::vector<std::uint8_t> airportFile(const char* ident, std::vector<Subrecord> subrecords) {
  return writeBgl(
      File{.sections = {Section{.records = {Airport{.ident = ident, .subrecords = std::move(subrecords)}}}}});
}

} // namespace

TEST(BglRecords, ManyHelipadsOfAnAirportReadAboutAsFastAsAsManyGates) {
  // As many gates at the same places make as many stands, named, sorted and kept alike, but
  // no gate is looked for among the others: a floor for the reading's cost. A search among a
  // helipad's neighbours takes a few times the floor; one comparing each helipad with all
  // before it makes 3.2 billion comparisons here, hundreds of times the floor.
  constexpr std::uint32_t pads = 80000;
  constexpr std::uint32_t perList = 40000; // a parking list counts its entries in 16 bits
  const auto place = [](std::uint32_t i) { return std::pair{10.0 + (i / 200) * 1e-4, 10.0 + (i % 200) * 1e-4}; };
  std::vector<Subrecord> helipads;
  std::vector<Subrecord> gates;
  for (std::uint32_t i = 0; i < pads; ++i) {
    const auto [lat, lon] = place(i);
    helipads.emplace_back(Helipad{.lat = lat, .lon = lon});
    if (i % perList == 0) gates.emplace_back(ParkingList{});
    std::get<ParkingList>(gates.back())
        .entries.push_back(Parking{.nameCode = letterCode('A') + i / 4096, .number = i % 4096, .lat = lat, .lon = lon});
  }
  const auto helipadBytes = airportFile("HELI", std::move(helipads));
  const auto gateBytes = airportFile("GATE", std::move(gates));

  const auto timed = [&](const std::vector<std::uint8_t>& bytes) {
    const auto start = threadMilliseconds();
    const auto result = gf_readBglAirports(bytes, "X:\\scenery\\helipads.bgl");
    const auto took = threadMilliseconds() - start;
    EXPECT_EQ(result.airports.size(), 1u);
    if (!result.airports.empty()) {
      EXPECT_EQ(result.airports[0].stands.size(), std::size_t{pads});
    }
    EXPECT_TRUE(result.report.empty());
    return took;
  };
  // The best of three of each: a run may still lose its caches to another program.
  double withHelipads = 1e300;
  double floor = 1e300;
  for (int run = 0; run < 3; ++run) {
    floor = std::min(floor, timed(gateBytes));
    withHelipads = std::min(withHelipads, timed(helipadBytes));
  }
  const auto figures = fmt::format("{:.1f} ms for the helipads, {:.1f} ms for the gates: {:.2f} times", withHelipads,
                                   floor, withHelipads / floor);
  fmt::print("{}\n", figures);
  EXPECT_LT(withHelipads, 20 * floor) << figures;
}
