// The livery scan of a large installation (4,000 aircraft.cfg files, 40,000 sections)
// against merely listing (with the system's directory calls) and reading the same files,
// by one thread and by all; the livery tables built from the scanned-liveries file of that
// size; and the matching of one aircraft. The goal: the scan with one worker within twice
// the time of listAndReadCfgFiles, and with all workers (argument 0) within twice that of
// listAndReadCfgFilesByAll. Run them side by side, repeated and interleaved, on two cores,
// in a build without the sanitizers (-DHVM_SANITIZE=OFF, Release):
//   taskset -c 2,3 hvm_bench --benchmark_filter='listAndReadCfgFiles|scanLiveries'
//     --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
#include "core/files.h"
#include "core/random.h"
#include "core/refdata/dbase_tables.h"
#include "core/refdata/lookups.h"
#include "core/settings/file_names.h"
#include "core/settings/parameters.h"
#include "core/workers.h"
#include "liveries/folder_walk.h"
#include "liveries/livery_scan.h"
#include "liveries/livery_tables.h"
#include "liveries/matching.h"
#include "liveries/scan_reports.h"
#include "liveries/scanned_liveries.h"
#include "p3d_install.h"
#include "plain_listing.h"
#include "whole_file.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

// One large installation, a working folder for the program's output and the reference
// data of the installation's airlines and types, made once.
struct Installation {
  fs::path root;
  fs::path work;
  p3dinstall::Manifest manifest;
  std::vector<fs::path> cfgFiles;
  DbaseTables reference;

  Installation() {
    root = fs::temp_directory_path() / fmt::format("hvm-bench-p3d-{}", std::random_device{}());
    work = root / "work";
    p3dinstall::Options options;
    options.root = root / "install";
    options.aircraftFiles = 4000;
    options.sectionsPerFile = 10;
    options.hostile = false;
    manifest = p3dinstall::gf_writeInstallation(options);
    for (const auto& folder : manifest.liveryFolders)
      for (const auto& entry : fs::recursive_directory_iterator(gf_pathFromText(folder)))
        if (entry.path().filename() == "aircraft.cfg") cfgFiles.push_back(entry.path());
    for (const auto& folder : {infoFolder, errorsFolder, myRegcodesFolder}) fs::create_directories(work / folder);
    reference = p3dinstall::gf_standInReference();
  }
  ~Installation() {
    std::error_code ignored;
    fs::current_path(root.parent_path(), ignored);
    fs::remove_all(root, ignored);
  }
};

// CPU time of every thread of the process: with its workers busy, a scan's own CPU time
// tells little, and the gap to the real time is time spent waiting.
double lf_processCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process CPU time per iteration, as a counter.
class ProcessCpu {
public:
  explicit ProcessCpu(benchmark::State& state) : state_(state), start_(lf_processCpuMs()) {}
  ~ProcessCpu() {
    if (state_.iterations() > 0)
      state_.counters["process_cpu_ms"] = (lf_processCpuMs() - start_) / static_cast<double>(state_.iterations());
  }

private:
  benchmark::State& state_;
  double start_;
};

Installation& lf_installation() {
  static Installation installation;
  return installation;
}

// The working folder and the reference data of the scan, set by each benchmark that scans
// or matches for as long as it runs: the benchmarks of other parts run between them, in
// any order, and set their own.
class ScanSetup {
public:
  ScanSetup() : installation_(lf_installation()), previous_(fs::current_path()) {
    fs::current_path(installation_.work);
    dbaseTables = installation_.reference;
  }
  ScanSetup(const ScanSetup&) = delete;
  ScanSetup& operator=(const ScanSetup&) = delete;
  ~ScanSetup() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  Installation& installation() const { return installation_; }

private:
  Installation& installation_;
  fs::path previous_;
};

void readCfgFiles(benchmark::State& state) {
  auto& installation = lf_installation();
  std::vector<char> buffer;
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto& file : installation.cfgFiles) total += bench_files::readWholeFile(file, buffer);
    benchmark::DoNotOptimize(total);
  }
  state.counters["files"] = static_cast<double>(installation.cfgFiles.size());
}

// One folder's listing as the scan takes it: its folders to walk on (none whose name holds
// "airport", no link), and its aircraft.cfg files, each read whole.
void lf_listAndRead(const std::string& folder, std::vector<std::string>& below, std::vector<char>& buffer,
                    std::size_t& files, std::size_t& bytes) {
  bench_files::forEachEntry(folder, [&](std::string_view name, bench_files::EntryKind kind) {
    if (kind == bench_files::EntryKind::directory && name.find("airport") == std::string_view::npos)
      below.push_back(folder + '/' + std::string(name));
    else if (kind == bench_files::EntryKind::regular && name == "aircraft.cfg") {
      bytes += bench_files::readWholeFile((folder + '/' + std::string(name)).c_str(), buffer);
      ++files;
    }
  });
}

std::vector<std::string> lf_liveryFolders(const Installation& installation) {
  std::vector<std::string> folders;
  for (const auto& folder : installation.manifest.liveryFolders) folders.push_back(gf_pathFromText(folder).string());
  return folders;
}

// Finding the files as well: every folder below the livery folders listed, as the scan
// does, with the system's directory calls. The floor under a scan with one worker.
void listAndReadCfgFiles(benchmark::State& state) {
  auto& installation = lf_installation();
  ProcessCpu cpu(state);
  std::vector<char> buffer;
  std::size_t files = 0;
  for (auto _ : state) {
    std::size_t total = 0;
    files = 0;
    auto folders = lf_liveryFolders(installation);
    while (!folders.empty()) {
      const auto folder = std::move(folders.back());
      folders.pop_back();
      lf_listAndRead(folder, folders, buffer, files, total);
    }
    benchmark::DoNotOptimize(total);
  }
  if (files != installation.cfgFiles.size()) state.SkipWithError("the listing missed aircraft.cfg files");
}

// The same by as many threads as the machine has: each takes the next folder from one
// list, lists it, adds its folders to the list and reads its aircraft.cfg files. The floor
// under a scan with all its workers.
void listAndReadCfgFilesByAll(benchmark::State& state) {
  auto& installation = lf_installation();
  ProcessCpu cpu(state);
  const auto threads = std::max(1u, std::thread::hardware_concurrency());
  std::size_t filesRead = 0;
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable changed;
    auto folders = lf_liveryFolders(installation);
    std::size_t busy = 0;
    std::atomic<std::size_t> total{0};
    std::atomic<std::size_t> files{0};
    const auto work = [&] {
      std::vector<char> buffer;
      while (true) {
        std::string folder;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return !folders.empty() || busy == 0; });
          if (folders.empty()) return;
          folder = std::move(folders.back());
          folders.pop_back();
          ++busy;
        }
        std::vector<std::string> found;
        std::size_t read = 0;
        std::size_t bytes = 0;
        lf_listAndRead(folder, found, buffer, read, bytes);
        total += bytes;
        files += read;
        {
          std::lock_guard lock(mutex);
          for (auto& f : found) folders.push_back(std::move(f));
          --busy;
        }
        changed.notify_all();
      }
    };
    {
      std::vector<std::jthread> workers;
      for (unsigned k = 0; k < threads; ++k) workers.emplace_back(work);
    }
    benchmark::DoNotOptimize(total.load());
    filesRead = files.load();
  }
  if (filesRead != installation.cfgFiles.size()) state.SkipWithError("the listing missed aircraft.cfg files");
  state.counters["threads"] = threads;
}

void scanLiveries(benchmark::State& state) {
  const ScanSetup setup;
  auto& installation = setup.installation();
  ProcessCpu cpu(state);
  const auto workers = state.range(0) == 0
                           ? static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()))
                           : static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    maxWorkers = workers;
    runningWorkers = 0;
    LIG_PRIORITIZE.set(false);
    if (gf_scanLiveryFolders(installation.manifest.liveryFolders) != FolderScanEnd::completed)
      state.SkipWithError("the scan did not complete");
  }
  state.counters["workers"] = workers;
  state.counters["sections"] = static_cast<double>(installation.manifest.sections);
}

// The walk alone, without the scanned-liveries file and the reports that every scan writes
// once on the worker thread: what the workers share.
void walkLiveryFolders(benchmark::State& state) {
  const ScanSetup setup;
  auto& installation = setup.installation();
  ProcessCpu cpu(state);
  const auto workers = state.range(0) == 0
                           ? static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()))
                           : static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    maxWorkers = workers;
    runningWorkers = 0;
    std::int32_t number = 0;
    for (const auto& folder : installation.manifest.liveryFolders)
      gf_searchLiveryFolder(++number, gf_pathFromText(folder));
    state.PauseTiming();
    if (ScannedLiveryList.size() != installation.manifest.liveries.size())
      state.SkipWithError("the walk did not find every livery");
    ScannedLiveryList.clear();
    gf_resetScanReports();
    state.ResumeTiming();
  }
  state.counters["workers"] = workers;
}

void buildTables(benchmark::State& state) {
  const ScanSetup setup;
  auto& installation = setup.installation();
  maxWorkers = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  if (!fs::exists(liveriesScannedFile)) gf_scanLiveryFolders(installation.manifest.liveryFolders);
  for (auto _ : state) {
    gf_clearLiveryTables();
    gf_processScannedLiveries();
  }
  state.counters["liveries"] = static_cast<double>(installation.manifest.liveries.size());
}

void matchLiveAircraft(benchmark::State& state) {
  const ScanSetup setup;
  auto& installation = setup.installation();
  if (!liveriesProcessed) {
    maxWorkers = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    if (!fs::exists(liveriesScannedFile)) gf_scanLiveryFolders(installation.manifest.liveryFolders);
    gf_processScannedLiveries();
  }
  RANDOM.set(true);
  LOG.set(false);
  // Aircraft as the traffic brings them: installed airlines and types, their
  // registrations, unknown airlines, freighters, private aircraft.
  std::vector<AircraftInfoData> aircraft;
  std::mt19937 random(3);
  const auto& liveries = installation.manifest.liveries;
  for (int i = 0; i < 4096; ++i) {
    const auto& l = liveries[random() % liveries.size()];
    AircraftInfoData a;
    a.airline = i % 7 == 0 ? std::string("QQX") : l.airl;
    a.type = i % 11 == 0 ? std::string("B739") : l.type;
    a.registration = i % 3 == 0 ? l.atcid : std::string{};
    a.cargo = l.cargo;
    a.category = gf_aircraftCategory(a.type);
    aircraft.push_back(std::move(a));
  }
  std::vector<double> micros;
  micros.reserve(1 << 20);
  std::size_t next = 0;
  for (auto _ : state) {
    auto& a = aircraft[next++ % aircraft.size()];
    const auto start = std::chrono::steady_clock::now();
    gf_matchLiveAcLivery(a);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(a.liveryTitle);
    if (micros.size() < micros.capacity())
      micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
  }
  state.counters["titles"] = static_cast<double>(liveries.size());
}

double lf_min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double lf_max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

} // namespace

BENCHMARK(readCfgFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(listAndReadCfgFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", lf_min)
    ->ComputeStatistics("max", lf_max);
BENCHMARK(listAndReadCfgFilesByAll)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", lf_min)
    ->ComputeStatistics("max", lf_max);
// Argument 0: as many workers as the machine has hardware threads.
BENCHMARK(scanLiveries)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", lf_min)
    ->ComputeStatistics("max", lf_max);
BENCHMARK(walkLiveryFolders)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(buildTables)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(matchLiveAircraft);
