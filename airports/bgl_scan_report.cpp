/*
 * Sends scan report lines to the calling thread's capture, or, when it has none, to the shared
 * report under its mutex. A capture becomes the thread's target when built and restores the one
 * before it when destroyed, so captures nest. Repeated lines are limited per kind, and
 * addLeftOutCounts then adds one summary line per kind and starts the counts over.
 */
#include "airports/bgl_scan_report.h"

#include "airports/bgl_records.h"

#include <fmt/format.h>

AirportScanReport airportScanReport;

namespace {

thread_local ScanReportCapture* t_capture = nullptr;

} // namespace

void gf_addScanReportLine(std::string_view text) {
  if (t_capture != nullptr) {
    t_capture->add(text);
    return;
  }
  std::lock_guard lock(airportScanReport.mutex);
  airportScanReport.lines.emplace_back(text);
}

void gf_addScanReportLines(const std::vector<std::string>& lines) {
  if (t_capture != nullptr) {
    for (const auto& line : lines) t_capture->add(line);
    return;
  }
  std::lock_guard lock(airportScanReport.mutex);
  airportScanReport.lines.insert(airportScanReport.lines.end(), lines.begin(), lines.end());
}

// Without a capture, repeated lines are not limited.
void gf_addRepeatedScanReportLine(RepeatedScanLine kind, std::string_view text) {
  if (t_capture != nullptr)
    t_capture->addRepeated(kind, text);
  else
    gf_addScanReportLine(text);
}

std::vector<std::string> gf_takeScanReport() {
  std::lock_guard lock(airportScanReport.mutex);
  std::vector<std::string> lines;
  // The swap leaves the shared list empty for the next scan.
  lines.swap(airportScanReport.lines);
  return lines;
}

ScanReportCapture::ScanReportCapture(std::vector<std::string>& lines) : lines_(lines), previous_(t_capture) {
  t_capture = this;
}

ScanReportCapture::~ScanReportCapture() { t_capture = previous_; }

void ScanReportCapture::add(std::string_view text) { lines_.emplace_back(text); }

void ScanReportCapture::addRepeated(RepeatedScanLine kind, std::string_view text) {
  const auto k = static_cast<std::size_t>(kind);
  // Counts every line but keeps it only while fewer than bglReportLinesPerKind came before: 25
  // lines of a kind keep 20 and count 25.
  if (counts_[k]++ >= bglReportLinesPerKind) return;
  if (counts_[k] == 1) firsts_[k] = text;
  lines_.emplace_back(text);
}

void ScanReportCapture::addLeftOutCounts(std::string_view file) {
  for (std::size_t k = 0; k < kinds; ++k) {
    if (counts_[k] <= bglReportLinesPerKind) continue;
    // With 25 counted, more is 5, giving "5 more lines like ...".
    const auto more = counts_[k] - bglReportLinesPerKind;
    lines_.push_back(
        fmt::format("{} more line{} like \"{}\" left out for {}", more, more == 1 ? "" : "s", firsts_[k], file));
  }
  // Counts start over for the next file; firsts_ is rewritten when a kind's count reaches 1 again.
  counts_ = {};
}
