#pragma once
// The add-on airport scan's report, written to output/info/AirportsScanLog.txt at the end
// of a scan. Lines that a BGL worker adds are kept with that worker's file and join the
// report in the order of the files, so the report reads the same however many workers ran
// and whichever finished first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct AirportScanReport {
  std::mutex mutex;
  std::vector<std::string> lines;
};

extern AirportScanReport airportScanReport;

// Lines that every airport record of a file adds anew: a file of a million records would
// add millions of them.
enum class RepeatedScanLine : std::size_t { publisher, notSimaddon, notThirdParty, count };

// Any thread; the lock is held for the one append.
void gf_addScanReportLine(std::string_view text);
void gf_addScanReportLines(const std::vector<std::string>& lines);
// As gf_addScanReportLine; while a file's lines are captured, only the first lines of each
// kind are kept and the others counted.
void gf_addRepeatedScanReportLine(RepeatedScanLine kind, std::string_view text);
// Empties the report and hands over its lines.
std::vector<std::string> gf_takeScanReport();

// While it lives, the lines this thread adds go into `lines` instead of the report.
class ScanReportCapture {
public:
  explicit ScanReportCapture(std::vector<std::string>& lines);
  ScanReportCapture(const ScanReportCapture&) = delete;
  ScanReportCapture& operator=(const ScanReportCapture&) = delete;
  ~ScanReportCapture();

  void add(std::string_view text);
  void addRepeated(RepeatedScanLine kind, std::string_view text);
  // For each kind of which lines were left out, a line of how many, like the first of them.
  void addLeftOutCounts(std::string_view file);

private:
  static constexpr auto kinds = static_cast<std::size_t>(RepeatedScanLine::count);
  std::vector<std::string>& lines_;
  ScanReportCapture* previous_;
  std::array<std::uint64_t, kinds> counts_{};
  std::array<std::string, kinds> firsts_;
};
