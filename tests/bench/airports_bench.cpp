// The airport files at start-up and at a park airport. Goals: the shipped airports file read
// in under 100 ms and searched for the closest airport in under 1 ms; a park airport of 500
// stands with 100,000 learned options read, merged and linked in under 200 ms; a hostile
// file of 20,000 stands (spread out, stacked on one spot, one of them huge or at the pole,
// or all of them tiny) in under 2 s. loadParkFiles500 is the floor under readParkAirport500:
// pugixml merely loading its two files as the read loads them; the read again within 3 times
// that. Each iteration lets go of what the one before read: glibc gives the memory back to the
// system when the top of its heap is free then, and the next iteration faults it in again,
// which can cost more than the read itself; whether the top is free depends on where the
// allocations before came to lie, so it differs from build to build and with the benchmarks
// run before. Compare the two warm, with the memory kept:
//   GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967295 taskset -c 2,3 hvm_bench
//     --benchmark_filter='readParkAirport500|loadParkFiles500' --benchmark_repetitions=7
// and the first read in a fresh process with hvm_first_read.
#include "airports/airport_list.h"
#include "airports/closest_airport.h"
#include "airports/park_airport.h"
#include "airports/stand_file_reader.h"
#include "core/files.h"
#include "core/log.h"
#include "core/settings/file_names.h"
#include "park_files.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;
using bench_files::Layout;
using bench_files::writeAirport;

namespace {

// A program folder in the temporary folder with the shipped airports file, the working
// folder while it lives. Each benchmark makes its own: those of other parts, run between
// them in any order, work in folders of their own.
class BenchFolder {
public:
  BenchFolder() : path_(fs::temp_directory_path() / fmt::format("hvm-bench-{}", std::random_device{}())) {
    for (const auto& folder : {myThirdpartyFolder, learnedThirdpartyFolder / "P", inputFolder})
      fs::create_directories(path_ / folder);
    fs::copy_file(fs::path(HVM_SOURCE_DIR) / "input" / "airports_p3d.xml", path_ / inputFolder / "airports_p3d.xml");
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  ~BenchFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }

private:
  fs::path path_;
  fs::path previous_;
};

void readAirportsFile(benchmark::State& state) {
  const BenchFolder folder;
  for (auto _ : state) {
    gf_forgetAirports();
    benchmark::DoNotOptimize(gf_readAirports("airports_p3d.xml"));
  }
  state.counters["airports"] = static_cast<double>(airportList.size());
}

void findClosestAirport(benchmark::State& state) {
  const BenchFolder folder;
  gf_forgetAirports();
  gf_readAirports("airports_p3d.xml");
  // At a lone airport (no neighbour within 5 nm, so no stand file is asked), and far out at sea.
  const GeoPosition positions[] = {{52.309069, 4.763385}, {40.0, -40.0}};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gf_findClosestAirport(positions[i]));
    i = (i + 1) % 2;
  }
}

void readParkAirport(benchmark::State& state, const std::string& code, int stands, int options, Layout layout) {
  const BenchFolder folder;
  writeAirport(code, stands, options, layout);
  for (auto _ : state) {
    standList.clear();
    parkAirportFileInfo = {};
    currentParkAirport = {};
    currentParkAirport.code = code;
    const auto result =
        gf_readApf(gf_pathText(myThirdpartyFolder / (code + ".xml")), parkAirportFileInfo, qualityFactors, standList);
    if (!result.empty()) state.SkipWithError(result.c_str());
  }
  std::size_t total = 0;
  for (const auto& stand : standList) total += stand.options.size();
  state.counters["stands"] = static_cast<double>(standList.size());
  state.counters["options"] = static_cast<double>(total);
}

// The park file's document is let go before the learned file is loaded, as the read does.
void loadParkFiles500(benchmark::State& state) {
  const BenchFolder folder;
  writeAirport("BNCH", 500, 100000, Layout::Spread);
  for (auto _ : state)
    for (const auto& file : {myThirdpartyFolder / "BNCH.xml", learnedThirdpartyFolder / "P" / "BNCH.xml"}) {
      pugi::xml_document document;
      if (!document.load_file(file.c_str(), standFileParsing)) state.SkipWithError("a file did not load");
      benchmark::DoNotOptimize(document.first_child());
    }
}

void readParkAirport500(benchmark::State& state) { readParkAirport(state, "BNCH", 500, 100000, Layout::Spread); }
void readHostile20000(benchmark::State& state) { readParkAirport(state, "HSTL", 20000, 20000, Layout::Spread); }
void readStacked20000(benchmark::State& state) { readParkAirport(state, "STCK", 20000, 20000, Layout::Stacked); }
void readOneHuge20000(benchmark::State& state) { readParkAirport(state, "HUGE", 20000, 20000, Layout::OneHuge); }
void readTiny20000(benchmark::State& state) { readParkAirport(state, "TINY", 20000, 20000, Layout::Tiny); }
void readPole20000(benchmark::State& state) { readParkAirport(state, "POLE", 20000, 20000, Layout::Pole); }

} // namespace

BENCHMARK(readAirportsFile)->Unit(benchmark::kMillisecond);
BENCHMARK(findClosestAirport)->Unit(benchmark::kMicrosecond);
BENCHMARK(readParkAirport500)->Unit(benchmark::kMillisecond);
BENCHMARK(loadParkFiles500)->Unit(benchmark::kMillisecond);
BENCHMARK(readHostile20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(readStacked20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(readOneHuge20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(readTiny20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(readPole20000)->Unit(benchmark::kMillisecond)->Iterations(3);
