/*
 * Gathers every rule an aircraft broke in a harness run into one row per rule and aircraft,
 * compares nothing itself, and reads the known rows per setting from a text table parsed once on
 * first use. gf_offenders builds the rows, with worst figures rounded up to the hundredth, and
 * gf_offendersShownOnly prints or writes them in the table's own row format when HVM_OFFENDERS is
 * set.
 */
#include "recorded_offenders.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>

namespace motion_harness {

namespace {

// A figure as the table bounds it: rounded up to the hundredth.
double lf_bound(double figure) { return std::ceil(figure * 100.0 - 1e-9) / 100.0; }

// A rule of the harness as the tables write it: its name with dashes, e.g. "too-fast".
std::string lf_brokenKey(Broken kind) {
  // The harness's name for the rule, with each space turned into a dash.
  std::string key(gf_brokenName(kind));
  std::replace(key.begin(), key.end(), ' ', '-');
  return key;
}

using Table = std::map<std::string, std::vector<Offender>, std::less<>>;

// The file of today's offenders, read once: "setting | rule | aircraft | count | worst" a line,
// '#' lines left out.
const Table& lf_table() {
  // A function-local static is built on the first call only; if the build throws, the next call
  // tries again.
  static const Table table = [] {
    const std::string path = HVM_SOURCE_DIR "/tests/traffic/recorded_offenders.txt";
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path);
    Table read;
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line.front() == '#') continue;
      std::vector<std::string> fields;
      // Splits on " | ", and the last field runs to the line's end: "s | r | a | 3 | 1.5" gives
      // five fields.
      for (std::size_t start = 0;;) {
        const auto bar = line.find(" | ", start);
        fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 3;
      }
      if (fields.size() != 5) throw std::runtime_error("not a row of " + path + ": " + line);
      // std::stoll and std::stod throw on a count or worst that is not a number.
      read[fields[0]].push_back({fields[1], fields[2], std::stoll(fields[3]), std::stod(fields[4])});
    }
    return read;
  }();
  return table;
}

} // namespace

std::vector<Offender> gf_offenders(const MotionHarness& h) {
  // Keyed by rule and then aircraft, so each pair is one row and the rows come out sorted.
  std::map<std::pair<std::string, std::string>, Offender> found;
  const auto add = [&found](std::string_view check, const std::string& aircraft, double figure) {
    Offender& o = found[{std::string(check), aircraft}];
    o.check = check;
    o.aircraft = aircraft;
    // The first figure becomes the worst whatever its sign; later ones keep the larger.
    o.worst = o.count++ == 0 ? figure : std::max(o.worst, figure);
  };
  for (const Unaccepted kind : allUnaccepted)
    for (const auto& [aircraft, tally] : h.pilotChecks.offenders(kind)) {
      Offender& o = found[{std::string(gf_unacceptedKey(kind)), aircraft}];
      // Tallies that are already counted replace the entry whole, where add accumulates.
      o = {std::string(gf_unacceptedKey(kind)), aircraft, tally.count, tally.worst};
    }
  for (const auto& [kind, byAircraft] : h.brokenBy)
    for (const auto& [aircraft, tally] : byAircraft) {
      Offender& o = found[{lf_brokenKey(kind), aircraft}];
      o = {lf_brokenKey(kind), aircraft, tally.count, tally.worst};
    }
  // Removed at tick 1000 and created again at 1500 gives 5.
  for (const Vanish& v : h.vanishes) add("vanish", v.callsign, (v.createdTick - v.removedTick) / 100.0);
  for (const Slide& s : h.slides) add("slide", s.callsign, s.largestDeg);
  for (const AltitudeOff& a : h.altitudeOffs) add("altitude-off", a.callsign, std::fabs(a.largestFt));
  std::vector<Offender> offenders;
  for (auto& [key, o] : found) {
    // 1.231 becomes 1.24, while 1.23 stays 1.23 because of the 1e-9.
    o.worst = lf_bound(o.worst);
    offenders.push_back(std::move(o));
  }
  return offenders;
}

const std::vector<Offender>& gf_knownOffenders(const std::string& setting) {
  static const std::vector<Offender> none;
  const auto found = lf_table().find(setting);
  // An unnamed setting gets a static empty list, so the returned reference stays valid.
  return found == lf_table().end() ? none : found->second;
}

bool gf_offendersShownOnly(const std::string& setting, const std::vector<Offender>& offenders) {
  const char* where = std::getenv("HVM_OFFENDERS");
  if (!where || *where == '\0') return false;
  std::string text;
  for (const Offender& o : offenders)
    text += fmt::format("{} | {} | {} | {} | {:.2f}\n", setting, o.check, o.aircraft, o.count, o.worst);
  // "detail" prints the same rows here as "print".
  if (std::string_view(where) == "print" || std::string_view(where) == "detail") {
    std::cout << text << std::flush;
    return true;
  }
  std::string file = setting;
  // "a/b" becomes the one file a_b.txt in that folder.
  std::replace(file.begin(), file.end(), '/', '_');
  std::filesystem::create_directories(where);
  std::ofstream(std::filesystem::path(where) / (file + ".txt")) << text;
  return true;
}

} // namespace motion_harness
