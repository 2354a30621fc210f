// Traffic lines parsed per second on one core, side by side with merely cutting the same
// lines and converting the same fields. The goal: the parser at least 0.9x the speed of
// splitAndConvertOnly. cutAndReadOnly is a stricter floor: the parser's own one-pass cut and
// number reading, with no rule applied. Argument 0: four made-up lines; 1: every line of the
// two real recordings around Los Angeles as the stand-in RealTraffic sends them.
// Run them side by side, repeated and interleaved, on two cores:
//   taskset -c 2,3 hvm_bench --benchmark_filter='parseTrafficLines|splitAndConvertOnly|cutAndReadOnly'
//     --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
#include "feeds/traffic_line.h"
#include "recording.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> madeUpLines{
    "RTTFC,11234567,33.9425,-118.408,3000,-500,1,250,180,AAL123,B738,N12345,KJFK,KLAX,1718000000.5,null,null,"
    "adsb_icao,null,null,-1,null,null,10,null,90,null,null,A3",
    "RTTFC,10793575,33.949511,-118.417211,0,0,0,84,36,UAL9,A321,N501UA,SFO,LAX,1796908783.51,null,null,"
    "mlat,1,-1,-1,-1,-1,-1,-1,-1,-1,-1,A3",
    "RTTFC,10576834,33.990800,-118.823400,34000,0,1,315,186,SKW3452,E75L,N123SY,SLC,LAX,1796908783.24,null,"
    "null,adsb_icao,0,-1,450,-1,-1,2.5,-1,312.4,-1,-1,A3",
    "RTTFC,10804637,34.9,-118.412732,0,0,0,183,22,N66W,C172,N66W,null,null,1611615218,null,null,replay,1,-1,"
    "-1,-1,-1,-1,-1,-1,-1,-1,A1",
};

std::vector<std::string> lf_recordedLines() {
  std::vector<std::string> lines;
  for (const char* name : {"KLAX_20200617_2152.csv", "KLAX_20210125_Test.csv"}) {
    const auto schedule = rtstandin::readSchedule(std::string(HVM_SOURCE_DIR) + "/tests/data/realtraffic/" + name);
    for (const auto& datagram : schedule.datagrams) {
      if (datagram.kind != rtstandin::DatagramKind::Traffic) continue;
      const auto line = rtstandin::convertShortLine(datagram.text, datagram.reportTime.value_or(1718000000.0));
      lines.push_back(line.value_or(datagram.text));
    }
  }
  return lines;
}

const std::vector<std::string>& lf_lines(const benchmark::State& state) {
  static const auto recorded = lf_recordedLines();
  return state.range(0) == 0 ? madeUpLines : recorded;
}

// The fields the parser converts, the identifier apart.
constexpr std::size_t numericFields[] = {2, 3, 4, 5, 7, 8, 14, 20, 23, 25};

void parseTrafficLines(benchmark::State& state) {
  const auto& lines = lf_lines(state);
  TrafficLineContext context;
  context.reference = {33.9425, -118.408};
  context.rangeNm = 40;
  context.parkAirport = GeoPosition{33.9425, -118.408};
  context.parkElevation = 125;
  std::vector<std::string_view> fields;
  fields.reserve(64);
  // Kept from line to line, as the Traffic Reader keeps it.
  TrafficLineResult result;
  std::size_t i = 0;
  for (auto _ : state) {
    gf_parseTrafficLine(lines[i], context, fields, result);
    benchmark::DoNotOptimize(result);
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// The floor the parser is measured against: the same lines cut at their commas and the
// same numeric fields converted, with no rule applied.
void splitAndConvertOnly(benchmark::State& state) {
  const auto& lines = lf_lines(state);
  std::vector<std::string_view> fields;
  fields.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string_view line = lines[i];
    fields.clear();
    std::size_t start = 0;
    while (fields.size() < trafficLineFields) {
      const auto comma = line.find(',', start);
      if (comma == std::string_view::npos) break;
      fields.push_back(line.substr(start, comma - start));
      start = comma + 1;
    }
    fields.push_back(line.substr(start));
    double sum = 0;
    if (fields.size() >= trafficLineFields) {
      for (const std::size_t n : numericFields) {
        double value = 0;
        std::from_chars(fields[n].data(), fields[n].data() + fields[n].size(), value);
        sum += value;
      }
      std::uint32_t id = 0;
      std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), id);
      sum += id;
    }
    benchmark::DoNotOptimize(sum);
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// The stricter floor: the parser's own means of cutting and reading, and nothing else.
void cutAndReadOnly(benchmark::State& state) {
  const auto& lines = lf_lines(state);
  std::vector<std::string_view> fields;
  fields.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string_view line = lines[i];
    fields.clear();
    std::size_t start = 0;
    std::size_t at = 0;
    for (; at < line.size() && fields.size() < trafficLineFields; ++at) {
      if (line[at] != ',') continue;
      fields.emplace_back(line.data() + start, at - start);
      start = at + 1;
    }
    fields.emplace_back(line.data() + start, line.size() - start);
    double sum = 0;
    if (fields.size() >= trafficLineFields) {
      for (const std::size_t n : numericFields) sum += gf_readLineNumber(fields[n]).value_or(0.0);
      std::uint32_t id = 0;
      for (const char c : fields[1]) {
        if (c < '0' || c > '9') break;
        id = id * 10 + static_cast<std::uint32_t>(c - '0');
      }
      sum += id;
    }
    benchmark::DoNotOptimize(sum);
    if (++i == lines.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

double lf_min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double lf_max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

} // namespace

BENCHMARK(parseTrafficLines)->Arg(0)->Arg(1)->ComputeStatistics("min", lf_min)->ComputeStatistics("max", lf_max);
BENCHMARK(splitAndConvertOnly)->Arg(0)->Arg(1)->ComputeStatistics("min", lf_min)->ComputeStatistics("max", lf_max);
BENCHMARK(cutAndReadOnly)->Arg(0)->Arg(1)->ComputeStatistics("min", lf_min)->ComputeStatistics("max", lf_max);
