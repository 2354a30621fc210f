#include "airports/bgl_search.h"

#include "airports/bgl_scan_report.h"
#include "airports/scenery_paths.h"
#include "core/file_reader.h"
#include "core/files.h"
#include "core/log.h"
#include "core/shell/run_state.h"
#include "core/workers.h"

#include <algorithm>
#include <atomic>
#include <fmt/format.h>
#include <memory>
#include <span>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view warning = "===> ";
// Section entries read at once by the file filter.
constexpr std::size_t entriesPerRead = 512;

// The worker's slot goes back on every way out of the worker.
class WorkerSlotRelease {
public:
  WorkerSlotRelease() = default;
  WorkerSlotRelease(const WorkerSlotRelease&) = delete;
  WorkerSlotRelease& operator=(const WorkerSlotRelease&) = delete;
  ~WorkerSlotRelease() { gf_releaseWorker(); }
};

// Statics and heliport libraries hold no airports worth a stand file. Only the part of the
// path below the searched folder counts, so a folder of the user's named so is still read.
// A listed path begins with the listed folder's own text, so what follows it is the part below.
bool lf_isStaticsPath(std::string_view pathText, std::string_view folderText) {
  const auto below = pathText.substr(std::min(folderText.size(), pathText.size()));
  return below.find("statics") != std::string_view::npos || below.find("_heliports") != std::string_view::npos;
}

// The scenery files of the folder, in path order: the order of the workers' report lines
// and of the airports' ranks. The file filter comes later, while the workers read. Returns
// false when a stop cut it short.
bool lf_findSceneryFiles(const fs::path& folder, const fs::path& stockFolder, std::vector<fs::path>& files) {
  const auto folderText = gf_pathText(folder);
  const InsideFolderTest isStock(stockFolder);
  // Each file with its text, which the checks and the order take.
  std::vector<std::pair<std::string, fs::path>> byText;
  std::error_code error;
  fs::recursive_directory_iterator entries(folder, error);
  const fs::recursive_directory_iterator end;
  for (; !error && entries != end; entries.increment(error)) {
    if (gf_stopOrClosed()) return false;
    try {
      const auto& entry = *entries;
      // The type the folder listing gave serves; only a link is followed to what it names.
      std::error_code statusError;
      if (entry.is_directory(statusError)) {
        if (isStock(entry.path())) {
          entries.disable_recursion_pending();
          continue;
        }
        // The iterator gives up on the first folder it cannot open; pass that one by instead.
        std::error_code openError;
        fs::directory_iterator probe(entry.path(), openError);
        if (openError) {
          entries.disable_recursion_pending();
          gf_addScanReportLine(fmt::format("{}airports search cannot read folder {}: {}", warning,
                                           gf_pathText(entry.path()), openError.message()));
        }
        continue;
      }
      if (statusError) throw fs::filesystem_error("status", entry.path(), statusError);
      const bool regular = entry.is_regular_file(statusError);
      if (statusError) throw fs::filesystem_error("status", entry.path(), statusError);
      if (!regular) continue;
      const auto& path = entry.path();
      if (!lf_isBGLextension(gf_pathText(path.extension()))) continue;
      auto text = gf_pathText(path);
      if (lf_isStaticsPath(text, folderText)) continue;
      byText.emplace_back(std::move(text), path);
    } catch (const std::exception& e) {
      gf_addScanReportLine(
          fmt::format("{} airports search in folder {} aborted, cause: {}", warning, folderText, e.what()));
    }
  }
  if (error)
    gf_addScanReportLine(fmt::format("{} airports search in folder {} aborted because of iterator problem: {}", warning,
                                     folderText, error.message()));
  std::sort(byText.begin(), byText.end());
  files.clear();
  for (auto& [text, file] : byText) files.push_back(std::move(file));
  return true;
}

// The first bytes of a file: its header and as much of its section table as one read
// brings, which for most files is all of it.
constexpr std::size_t firstRead = 4096;

// Whether the file holds an airport section, from its header and section table, read
// through the file's one handle. `head` keeps the bytes read, so that a worker reads no
// byte twice.
bool lf_readAirportHead(FileReader& file, std::vector<std::uint8_t>& head) {
  head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), firstRead)));
  const auto got = file.read(head.data(), head.size());
  if (!got || *got < bglHeaderSize) return false;
  head.resize(*got);
  const std::uint64_t count = gf_bglSectionCount(head, file.size());
  std::uint64_t entriesRead = 0;
  while (entriesRead < count) {
    const std::uint64_t tableRead = head.size() - std::min<std::size_t>(head.size(), bglHeaderSize);
    const auto whole = std::min<std::uint64_t>(count, tableRead / bglSectionEntrySize);
    const std::span<const std::uint8_t> entries(head.data() + bglHeaderSize + entriesRead * bglSectionEntrySize,
                                                static_cast<std::size_t>((whole - entriesRead) * bglSectionEntrySize));
    if (gf_bglEntriesHaveAirportSection(entries)) return true;
    entriesRead = whole;
    if (entriesRead == count) break;
    // The rest of a long table, a few entries at a time.
    const auto more = std::min<std::uint64_t>(count - entriesRead, entriesPerRead) * bglSectionEntrySize;
    const auto before = head.size();
    head.resize(before + static_cast<std::size_t>(more));
    const auto gotMore = file.read(head.data() + before, static_cast<std::size_t>(more));
    if (!gotMore) return false;
    head.resize(before + *gotMore);
    if (*gotMore < more) return false;
  }
  return false;
}

// The workers of one folder's search share the folder's file list as their queue: each
// takes the next file until none is left or a stop is requested. A result stays at its
// file's place in the list, and the scan thread reads them in that order once all workers
// have ended: the report reads the same however many workers ran.
class SceneryFileWorkers {
public:
  SceneryFileWorkers(const std::vector<fs::path>& files, std::int32_t folderRank)
      : files_(files), folderRank_(folderRank), results_(files.size()), done_(files.size(), false) {}

  // Starts the workers, each on a slot of the shared worker counter, and waits until they
  // have ended. A worker that cannot be started is reported.
  void run(const std::string& folderText, FolderSearch& search) {
    const auto wanted = std::min<std::size_t>(files_.size(), static_cast<std::size_t>(std::max(1, maxWorkers.load())));
    std::vector<std::jthread> threads;
    threads.reserve(wanted);
    for (std::size_t k = 0; k < wanted; ++k) {
      try {
        gf_waitForWorkerSlot();
        ++runningWorkers;
        try {
          threads.emplace_back([this] {
            const WorkerSlotRelease release;
            work();
          });
        } catch (...) {
          gf_releaseWorker();
          throw;
        }
      } catch (const std::exception& e) {
        gf_addScanReportLine(
            fmt::format("{} airports search in folder {} aborted, cause: {}", warning, folderText, e.what()));
        ++search.problems;
      }
    }
    // Without a worker of its own, the scan thread reads the files itself.
    if (threads.empty()) work();
    for (auto& thread : threads) thread.join();
  }

  std::size_t workers() const { return static_cast<std::size_t>(std::max(1, maxWorkers.load())); }
  bool done(std::size_t i) const { return done_[i]; }
  BglFileResult& result(std::size_t i) { return results_[i]; }

private:
  void work() {
    while (!gf_stopOrClosed()) {
      const auto i = next_++;
      if (i >= files_.size()) return;
      results_[i] = lf_processBGLfile(files_[i], folderRank_, static_cast<std::int32_t>(i));
      done_[i] = true;
    }
  }

  const std::vector<fs::path>& files_;
  std::int32_t folderRank_;
  std::vector<BglFileResult> results_;
  // One element per file, each written by one worker only, read after all have ended.
  std::vector<char> done_;
  std::atomic<std::size_t> next_{0};
};

// Takes a worker's result into the report. A worker's error is told as it would be by a
// search that kept one result more pending than it has workers: while files are still
// handed out ("inner"), or at the end of the folder's search ("outer").
void lf_collect(BglFileResult& result, const std::string& path, bool inner, std::size_t pending, FolderSearch& search,
                const std::string& folderText) {
  gf_addScanReportLines(result.report);
  if (!result.error.empty()) {
    gf_logWarning(fmt::format("Exception in lf_processBGLfile: {}", path));
    // The line names the file whose worker failed, not the one started last.
    if (inner)
      gf_addScanReportLine(
          fmt::format("{} airports search aborted, futs inner, \n{}\n{}\n{}", warning, result.error, pending, path));
    else
      gf_addScanReportLine(
          fmt::format("{} airports search in {} aborted, futs outer error: {}", warning, folderText, result.error));
  }
  if (result.airportFile) ++search.files;
  if (result.problem) ++search.problems;
  if (result.stopped) search.complete = false;
}

} // namespace

bool lf_hasAirportSection(const fs::path& path) {
  FileReader file(path);
  std::vector<std::uint8_t> head;
  return file.isOpen() && lf_readAirportHead(file, head);
}

BglFileResult lf_processBGLfile(const fs::path& path, std::int32_t folderRank, std::int32_t fileRank) {
  BglFileResult result;
  try {
    FileReader file(path);
    std::vector<std::uint8_t> head;
    if (!file.isOpen() || !lf_readAirportHead(file, head)) return result;
    result.airportFile = true;
    const auto pathText = gf_pathText(path);
    ScanReportCapture capture(result.report);
    if (file.size() > bglMaxFileSize) {
      gf_addScanReportLine(fmt::format("{}{} not read: {} bytes, more than the {} that a scenery file is read with",
                                       warning, pathText, file.size(), bglMaxFileSize));
      result.problem = true;
      return result;
    }
    // The rest of the file after the bytes the filter read; one that shrank meanwhile is read
    // as far as it goes.
    const auto size = static_cast<std::size_t>(std::max<std::uint64_t>(file.size(), head.size()));
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::copy(head.begin(), head.end(), bytes.get());
    const auto rest = file.read(bytes.get() + head.size(), size - head.size());
    if (!rest) {
      gf_addScanReportLine(fmt::format("{}{} could not be read", warning, pathText));
      result.problem = true;
      return result;
    }
    auto found = gf_readBglAirports(std::span<const std::uint8_t>(bytes.get(), head.size() + *rest), pathText,
                                    [] { return gf_stopOrClosed(); });
    // Half a file would replace what the last scan made of all of it.
    if (found.stopped) {
      result.stopped = true;
      return result;
    }
    gf_addScanReportLines(found.report);
    if (found.damaged > 0) result.problem = true;
    bytes.reset();
    for (std::size_t i = 0; i < found.airports.size(); ++i) {
      // A hostile file holds a million airports, each a file to write: a stop ends the
      // writing too, and what is not written yet stays as the last scan left it.
      if (gf_stopOrClosed()) {
        result.stopped = true;
        break;
      }
      const SceneryRank rank{folderRank, fileRank, static_cast<std::int32_t>(i)};
      if (!lf_processAirportRecord(std::move(found.airports[i]), pathText, rank)) result.problem = true;
    }
    capture.addLeftOutCounts(pathText);
  } catch (const std::exception& e) {
    result.error = e.what();
    result.problem = true;
  }
  return result;
}

FolderSearch lf_searchBGLfiles(const fs::path& folder, std::int32_t folderRank, const fs::path& stockFolder) {
  const auto folderText = gf_pathText(folder);
  gf_addScanReportLine(fmt::format("Scanning for addon airports in {}", folderText));
  FolderSearch search;
  std::vector<fs::path> files;
  search.complete = lf_findSceneryFiles(folder, stockFolder, files);
  if (!search.complete || files.empty()) return search;
  SceneryFileWorkers workers(files, folderRank);
  workers.run(folderText, search);
  const auto pending = workers.workers() + 1;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!workers.done(i)) {
      search.complete = false;
      continue;
    }
    lf_collect(workers.result(i), gf_pathText(files[i]), i + workers.workers() < files.size(), pending, search,
               folderText);
  }
  return search;
}
