// The add-on airport scan over a generated installation of 10,000 scenery files, about 90 %
// without an airport and the rest airports of 100 to 500 stands: the file filter alone, the
// whole scan with 1, 2, 4 and 8 workers, and its floor with 1, 2, 4 and 8 threads: the
// folders listed and the bytes read that any scan must read (listAndReadScanned). The first
// scan writes a stand file for each of the 1,000 airports (each written in place, all
// flushed to the disk together at the end); writeStandFiles shows what merely writing those
// files costs, writeStandFilesFlushed the same with the flush, the part of the first scan's
// floor that the writing takes; generateStandFiles what making those files from the airports'
// stands and writing them costs on one thread. A rescan of unchanged scenery finds them
// written already.
// The goals: the rescan within twice the time of listAndReadScanned with as many threads as
// it has workers, the first scan within twice that of listAndReadScanned and
// writeStandFilesFlushed together, with one worker and with all. Run them side by side,
// repeated and interleaved, on two cores, in a build without the sanitizers
// (-DHVM_SANITIZE=OFF, Release):
//   taskset -c 2,3 hvm_bench
//     --benchmark_filter='listAndReadScanned/[12]/|writeStandFilesFlushed|firstScan/[12]/|rescan/[12]/'
//     --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
// Two hostile files besides: 320,000 helipads (11.5 MB) and a million parking entries that
// are all skipped, each read in well under a second with a report of a few lines.
#include "airports/addon_scan.h"
#include "airports/airport_file.h"
#include "airports/bgl_records.h"
#include "airports/bgl_search.h"
#include "core/files.h"
#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"
#include "core/workers.h"

#include "bgl_writer.h"
#include "plain_listing.h"
#include "whole_file.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int fileCount = 10000;
constexpr int airportEvery = 10;

struct Installation {
  fs::path root;
  fs::path scenery;
  std::vector<fs::path> files;
  std::uintmax_t bytes = 0;

  Installation() {
    root = fs::temp_directory_path() / fmt::format("hvm_bgl_bench_{}", std::random_device{}());
    scenery = root / "scenery";
    std::mt19937 random(14);
    for (int i = 0; i < fileCount; ++i) {
      bglwriter::File file;
      const bool airport = i % airportEvery == 0;
      if (airport) {
        bglwriter::Airport a;
        const std::string code = fmt::format("K{:03}", i / airportEvery);
        a.ident = code;
        a.lat = 30 + (i % 100) * 0.1;
        a.lon = -100 + (i / 100) * 0.1;
        a.subrecords.push_back(bglwriter::NameRecord{"Airport " + code});
        // Runways, taxiways and aprons: records the scan steps over.
        for (int k = 0; k < 20; ++k)
          a.subrecords.push_back(bglwriter::RawRecord{0x0004, std::vector<std::uint8_t>(1500, 1)});
        bglwriter::ParkingList list;
        const int stands = 100 + static_cast<int>(random() % 401);
        for (int k = 0; k < stands; ++k) {
          bglwriter::Parking p;
          p.nameCode = bglwriter::letterCode(static_cast<char>('A' + k % 26));
          p.number = static_cast<std::uint32_t>(k / 26 + 1);
          p.lat = a.lat + 0.0002 * (k % 50);
          p.lon = a.lon + 0.0002 * (k / 50);
          p.radius = 15 + static_cast<float>(k % 30);
          p.heading = static_cast<float>(k * 7 % 360);
          p.type = k % 10 == 0 ? bglwriter::rampCargo : bglwriter::gateMedium;
          list.entries.push_back(p);
        }
        a.subrecords.push_back(std::move(list));
        file.sections.emplace_back().records.push_back(std::move(a));
      } else {
        // Objects, terrain and the like: 4 to 60 KB.
        bglwriter::Section objects;
        objects.type = 0x25;
        const int records = 4 + static_cast<int>(random() % 56);
        for (int k = 0; k < records; ++k)
          objects.records.push_back(bglwriter::RawRecord{0x000B, std::vector<std::uint8_t>(1018, 2)});
        file.sections.push_back(std::move(objects));
      }
      const auto path = scenery / fmt::format("folder{:02}", i % 50) / fmt::format("file{:05}.bgl", i);
      const auto bytes = bglwriter::writeBgl(file);
      bglwriter::writeFile(path, bytes);
      this->bytes += bytes.size();
      files.push_back(path);
    }
  }
  ~Installation() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Installation& installation() {
  static Installation instance;
  return instance;
}

void preFilter(benchmark::State& state) {
  auto& inst = installation();
  for (auto _ : state) {
    int airports = 0;
    for (const auto& file : inst.files) airports += lf_hasAirportSection(file) ? 1 : 0;
    if (airports != fileCount / airportEvery) state.SkipWithError("wrong number of airport files");
  }
  state.SetItemsProcessed(state.iterations() * fileCount);
}

// Merely reading every file whole, by as many threads as the argument says, each taking the
// next file from one list as the scan's workers do. More than a scan reads: of a file
// without an airport it reads the head only (listAndReadScanned).
void readWhole(benchmark::State& state) {
  auto& inst = installation();
  const auto threads = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::uintmax_t> total{0};
    const auto read = [&] {
      std::vector<char> buffer;
      std::uintmax_t bytes = 0;
      for (auto i = next++; i < inst.files.size(); i = next++)
        bytes += bench_files::readWholeFile(inst.files[i], buffer);
      total += bytes;
    };
    if (threads <= 1) {
      read();
    } else {
      std::vector<std::jthread> readers;
      for (std::size_t k = 0; k < threads; ++k) readers.emplace_back(read);
    }
    benchmark::DoNotOptimize(total.load());
  }
  state.SetItemsProcessed(state.iterations() * fileCount);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inst.bytes));
}

// The first bytes the scan reads of every file: its header and, for all files here, its
// whole section table.
constexpr std::size_t headBytes = 4096;

// Whether the header and section table in the buffer name an airport section.
bool lf_namesAirportSection(const std::vector<char>& head, std::size_t size) {
  const auto u32 = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k)
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(head[at + k])) << (8 * k);
    return value;
  };
  if (size < 0x38) return false;
  const std::size_t count = u32(0x14);
  for (std::size_t k = 0; k < count && 0x38 + 20 * (k + 1) <= size; ++k)
    if (u32(0x38 + 20 * k) == 3) return true;
  return false;
}

// The floor under a scan with as many workers as the argument says: only what the scan
// must do. One thread lists the folders with the system's directory calls, as the scan's
// own thread lists them before its workers start; then the threads take the files from
// that list as the scan's workers do, read the header and section table of each (its
// first 4 KB) and read on to the end only a file that holds an airport. A rescan, which
// finds its stand files written already, does this and no more.
void listAndReadScanned(benchmark::State& state) {
  auto& inst = installation();
  const auto threads = static_cast<std::size_t>(state.range(0));
  std::size_t airportFiles = 0;
  std::uintmax_t bytesRead = 0;
  for (auto _ : state) {
    std::vector<std::string> files;
    std::vector<std::string> folders{inst.scenery.string()};
    while (!folders.empty()) {
      const auto folder = std::move(folders.back());
      folders.pop_back();
      bench_files::forEachEntry(folder, [&](std::string_view name, bench_files::EntryKind kind) {
        if (kind == bench_files::EntryKind::directory)
          folders.push_back(folder + '/' + std::string(name));
        else if (kind == bench_files::EntryKind::regular && (name.ends_with(".bgl") || name.ends_with(".BGL")))
          files.push_back(folder + '/' + std::string(name));
      });
    }
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> airports{0};
    std::atomic<std::uintmax_t> total{0};
    const auto read = [&] {
      std::vector<char> buffer(64 * 1024);
      std::uintmax_t bytes = 0;
      std::size_t found = 0;
      for (auto i = next++; i < files.size(); i = next++) {
        const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        std::size_t size = 0;
        while (size < headBytes) {
          const auto got = ::read(fd, buffer.data() + size, headBytes - size);
          if (got < 0 && errno == EINTR) continue;
          if (got <= 0) break;
          size += static_cast<std::size_t>(got);
        }
        if (lf_namesAirportSection(buffer, size)) {
          ++found;
          size = bench_files::readToEnd(fd, buffer, size);
        }
        ::close(fd);
        bytes += size;
      }
      total += bytes;
      airports += found;
    };
    if (threads <= 1) {
      read();
    } else {
      std::vector<std::jthread> readers;
      for (std::size_t k = 0; k < threads; ++k) readers.emplace_back(read);
    }
    airportFiles = airports.load();
    bytesRead = total.load();
    if (files.size() != static_cast<std::size_t>(fileCount)) state.SkipWithError("the listing missed files");
  }
  if (airportFiles != static_cast<std::size_t>(fileCount / airportEvery))
    state.SkipWithError("the floor did not find every airport file");
  state.SetItemsProcessed(state.iterations() * fileCount);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesRead));
  state.counters["MB"] = static_cast<double>(bytesRead) / 1e6;
}

// The program's folder and parameters for scans of the installation, while it lives.
class ScanSetup {
public:
  explicit ScanSetup(std::int32_t workers) : inst_(installation()), program_(inst_.root / "program") {
    fs::create_directories(program_ / "airports" / "my_thirdparty");
    fs::create_directories(program_ / "airports" / "my_ORBX");
    fs::create_directories(program_ / "output" / "info");
    previous_ = fs::current_path();
    fs::current_path(program_);
    gf_setSettingsFolder(inst_.root / "settings");
    fs::create_directories(inst_.root / "settings");
    AFG_AUTOMATIC.set(false);
    afolder0.set(gf_pathText(inst_.scenery));
    setup.stockFolder = inst_.root / "stock";
    maxWorkers = workers;
    runningWorkers = 0;
  }
  ScanSetup(const ScanSetup&) = delete;
  ScanSetup& operator=(const ScanSetup&) = delete;
  ~ScanSetup() {
    afolder0.set("");
    AFG_AUTOMATIC.set(true);
    gf_setSettingsFolder({});
    fs::current_path(previous_);
  }
  // Removes what the last scan wrote, as the first scan of a new program folder finds it.
  void forgetLastScan() const {
    fs::remove_all(program_ / "airports" / "my_thirdparty");
    fs::create_directories(program_ / "airports" / "my_thirdparty");
    fs::remove(program_ / "airports" / "addon_scan_files.txt");
  }

  AddonScanSetup setup;

private:
  Installation& inst_;
  fs::path program_;
  fs::path previous_;
};

// Brings to the disk what the installation's making, the benchmarks before and the removal
// of the last scan's files left in the system's cache: the first scan's flush at its end
// then writes its own files, as on a computer that did nothing else before.
void lf_settleDisk() {
#ifdef __linux__
  ::sync();
#endif
}

// One flush of the file system that holds the folder, as the scan's flush at its end.
void lf_flushFileSystem(const fs::path& folder) {
#ifdef __linux__
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
#else
  (void)folder;
#endif
}

// One scan per iteration; `fresh` removes what the last one wrote first (not timed).
void scanInstallation(benchmark::State& state, bool fresh) {
  ScanSetup scans(static_cast<std::int32_t>(state.range(0)));
  // A rescan finds the files of a scan before it, also when it runs on its own.
  if (!fresh) gf_scanAddOnAirports(scans.setup);
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      scans.forgetLastScan();
      lf_settleDisk();
      state.ResumeTiming();
    }
    const auto outcome = gf_scanAddOnAirports(scans.setup);
    if (!outcome.complete || !outcome.generated) state.SkipWithError("the scan did not complete");
  }
  state.SetItemsProcessed(state.iterations() * fileCount);
}

// The floor under a first scan: the stand files it generates, merely written (as plain
// files, no XML made) into an emptied folder, as the first scan finds it. With `flushed`,
// they are then brought to the disk by one flush of the file system, as the scan brings its
// own at its end: the part of the floor that the disk takes.
void writeStandFilesOf(benchmark::State& state, bool flushed) {
  auto& inst = installation();
  const auto generated = inst.root / "program" / "airports" / "my_thirdparty";
  if (!fs::exists(generated / "K000.xml")) {
    ScanSetup scans(1);
    gf_scanAddOnAirports(scans.setup);
  }
  std::vector<std::pair<std::string, std::string>> files;
  if (fs::exists(generated))
    for (const auto& entry : fs::directory_iterator(generated)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files.emplace_back(gf_pathText(entry.path().filename()),
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
  if (files.size() != fileCount / airportEvery) {
    state.SkipWithError("the scan did not generate a stand file for every airport");
    return;
  }
  const auto folder = inst.root / "written";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    lf_settleDisk();
    state.ResumeTiming();
    for (const auto& [name, bytes] : files) {
      std::ofstream out(folder / name, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (flushed) lf_flushFileSystem(folder);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}

// What the scan's writing of its stand files costs beyond writeStandFiles: the same files made
// from the installation's airports (read beforehand) and written one after the other on one
// thread into an emptied folder, their flush left to a batch that is never flushed.
void generateStandFiles(benchmark::State& state) {
  auto& inst = installation();
  std::vector<std::pair<AirportFileData, std::vector<BglStand>>> airports;
  for (std::size_t i = 0; i < inst.files.size(); i += airportEvery) {
    std::ifstream in(inst.files[i], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto& airport : gf_readBglAirports(bytes, gf_pathText(inst.files[i])).airports) {
      AirportFileData data;
      data.code = airport.code;
      data.airport_name = std::move(airport.name);
      data.altitude = airport.altitude;
      data.publisher = "unknown";
      data.BGLpath = gf_pathText(inst.files[i]);
      airports.emplace_back(std::move(data), std::move(airport.stands));
    }
  }
  if (airports.size() != fileCount / airportEvery) {
    state.SkipWithError("the installation's airports were not all read");
    return;
  }
  const auto folder = inst.root / "generated";
  FlushBatch batch;
  const FlushBatch::Scope scope(batch);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    batch.clear();
    lf_settleDisk();
    state.ResumeTiming();
    for (const auto& [data, stands] : airports)
      if (!gf_writeGeneratedAirportFile(data, stands, folder / (data.code + ".xml")))
        state.SkipWithError("a stand file was not written");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(airports.size()));
}

void writeStandFiles(benchmark::State& state) { writeStandFilesOf(state, false); }
void writeStandFilesFlushed(benchmark::State& state) { writeStandFilesOf(state, true); }

void hostileHelipads(benchmark::State& state) {
  constexpr int pads = 320000;
  bglwriter::Airport a;
  a.ident = "HELI";
  for (int i = 0; i < pads; ++i)
    a.subrecords.push_back(bglwriter::Helipad{10 + (i / 1000) * 1e-4, 10 + (i % 1000) * 1e-4, 20, 0});
  bglwriter::File file;
  file.sections.emplace_back().records.push_back(std::move(a));
  const auto bytes = bglwriter::writeBgl(file);
  for (auto _ : state) {
    const auto result = gf_readBglAirports(bytes, "helipads.bgl");
    if (result.airports.size() != 1 || result.airports[0].helipadCount != pads) state.SkipWithError("wrong helipads");
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void skippedParking(benchmark::State& state) {
  constexpr int lists = 16;
  bglwriter::Airport a;
  a.ident = "SKIP";
  for (int k = 0; k < lists; ++k) {
    bglwriter::ParkingList list;
    list.entries.resize(65535);
    for (auto& entry : list.entries) entry.radius = 0.5f;
    a.subrecords.push_back(std::move(list));
  }
  bglwriter::File file;
  file.sections.emplace_back().records.push_back(std::move(a));
  const auto bytes = bglwriter::writeBgl(file);
  std::size_t lines = 0;
  for (auto _ : state) lines = gf_readBglAirports(bytes, "skipped.bgl").report.size();
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["reportLines"] = static_cast<double>(lines);
}

double lf_min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double lf_max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// The thread counts a scan is measured at: where more threads stop paying.
void lf_threadCounts(benchmark::internal::Benchmark* b) { b->Arg(1)->Arg(2)->Arg(4)->Arg(8); }

// In milliseconds of the wall clock, which is what the user waits for, with the spread of
// the repetitions beside their mean.
void lf_wallClockWithSpread(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", lf_min)->ComputeStatistics("max", lf_max);
}

} // namespace

BENCHMARK(preFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(readWhole)->Apply(lf_threadCounts)->Apply(lf_wallClockWithSpread);
BENCHMARK(listAndReadScanned)->Apply(lf_threadCounts)->MeasureProcessCPUTime()->Apply(lf_wallClockWithSpread);
BENCHMARK(hostileHelipads)->Unit(benchmark::kMillisecond);
BENCHMARK(skippedParking)->Unit(benchmark::kMillisecond);
void firstScan(benchmark::State& state) { scanInstallation(state, true); }
void rescan(benchmark::State& state) { scanInstallation(state, false); }

BENCHMARK(firstScan)->Apply(lf_threadCounts)->MeasureProcessCPUTime()->Apply(lf_wallClockWithSpread);
BENCHMARK(writeStandFiles)->Apply(lf_wallClockWithSpread);
BENCHMARK(generateStandFiles)->MeasureProcessCPUTime()->Apply(lf_wallClockWithSpread);
BENCHMARK(writeStandFilesFlushed)->Apply(lf_wallClockWithSpread);
BENCHMARK(rescan)->Apply(lf_threadCounts)->MeasureProcessCPUTime()->Apply(lf_wallClockWithSpread);
