// The park airport's first read in a process: time and peak memory of one read of a park
// file of 500 stands whose learned file holds 100,000 options, in a process that has read
// nothing before. Run it afresh for every figure:
//   hvm_first_read write FOLDER   makes the files in FOLDER (once)
//   hvm_first_read read FOLDER    reads them once and prints
//                                 "ms <time> cpu_ms <time> maxrss_kb <before> <after> stands <n> options <n>"
//   hvm_first_read load FOLDER    the floor under that read: pugixml loads the same two files
//                                 with the same parsing, the park file's document let go before
//                                 the learned file is loaded as the read lets it go, and nothing
//                                 else; prints the same figures without the counts
// The peak memory counts the documents the files are loaded into: their bytes and nodes.
// Goals: the first read in at most 200 ms, and in at most 1.5 times the floor's.
#include "airports/park_airport.h"
#include "airports/stand_file_reader.h"
#include "core/files.h"
#include "core/settings/file_names.h"
#include "park_files.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

constexpr int standCount = 500;
constexpr int optionCount = 100000;

// The same files as the readParkAirport500 benchmark's.
void writeFiles() {
  fs::create_directories(myThirdpartyFolder);
  fs::create_directories(learnedThirdpartyFolder / "P");
  bench_files::writeAirport("BNCH", standCount, optionCount, bench_files::Layout::Spread);
}

rusage usageNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

double cpuMs(const rusage& usage) {
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs `work` once and prints its time and peak memory, without an end of line.
template <typename Work> void lf_measure(Work&& work) {
  const auto before = usageNow();
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  const auto after = usageNow();
  std::printf("ms %.2f cpu_ms %.2f maxrss_kb %ld %ld", std::chrono::duration<double, std::milli>(end - start).count(),
              cpuMs(after) - cpuMs(before), before.ru_maxrss, after.ru_maxrss);
}

int readOnce() {
  std::string result;
  lf_measure([&] {
    currentParkAirport.code = "BNCH";
    result = gf_readApf(gf_pathText(myThirdpartyFolder / "BNCH.xml"), parkAirportFileInfo, qualityFactors, standList);
  });
  if (!result.empty()) {
    std::fprintf(stderr, "\n%s\n", result.c_str());
    return 1;
  }
  std::size_t options = 0;
  for (const auto& stand : standList) options += stand.options.size();
  std::printf(" stands %zu options %zu\n", standList.size(), options);
  return 0;
}

int loadOnce() {
  bool loaded = true;
  lf_measure([&] {
    for (const auto& file : {myThirdpartyFolder / "BNCH.xml", learnedThirdpartyFolder / "P" / "BNCH.xml"}) {
      pugi::xml_document document;
      loaded = document.load_file(file.c_str(), standFileParsing) && loaded;
    }
  });
  std::printf("\n");
  if (!loaded) {
    std::fprintf(stderr, "the files did not load\n");
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hvm_first_read write|read|load FOLDER\n");
    return 2;
  }
  const std::string what = argv[1];
  fs::create_directories(argv[2]);
  fs::current_path(argv[2]);
  if (what == "write") {
    writeFiles();
    return 0;
  }
  if (what == "load") return loadOnce();
  return readOnce();
}
