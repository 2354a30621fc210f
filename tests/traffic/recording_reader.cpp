/*
 * Reads recorded traffic into timed reports and derives altered copies of a recording for the
 * motion harness. Both readers pass each AITFC short-format line through rtstandin's conversion
 * and then the program's traffic-line parser, keeping only accepted reports with their offset in
 * seconds. Each gf_with* function groups report indices by hexid with lf_byAircraft, then marks
 * reports to drop, edits or shifts some in place, or builds repeats. lf_changed then merges the
 * result back into time order and stores the caller's count of changed aircraft or events. When
 * the setting asks for weather, the first weather datagram gives the recording's QNH.
 */
#include "recording_reader.h"

#include "core/refdata/dbase_tables.h"
#include "feeds/qnh_datagram.h"
#include "feeds/traffic_line.h"
#include "recording.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace motion_harness {

namespace {

// Los Angeles' reference point, used as the readers' reference and park airport when the caller
// names none.
constexpr double laxLat = 33.9425;
constexpr double laxLon = -118.408;
constexpr double feetPerNm = 6076.11549;

// Ground reports are kept this near the park airport, as the reader keeps them.
constexpr double parkRadiusNm = 5.0;

// A field of a short-format line, counted from 0 (AITFC is field 0); empty when it has none.
std::string_view lf_field(std::string_view line, int index) {
  std::size_t start = 0;
  // Skips `index` commas; with index 2 on "AITFC,A1,33.9,..." start ends just past the second
  // comma, at "33.9".
  for (int field = 0; field < index; ++field) {
    start = line.find(',', start);
    if (start == std::string_view::npos) return {};
    ++start;
  }
  // For the last field find returns npos, and the min clamps the end to the line's size.
  return line.substr(start, std::min(line.find(',', start), line.size()) - start);
}

// A short-format line (AITFC,hexid,lat,lon,altitude,...) with its altitude moved by `feet`,
// unless it reports 0: a report on the ground carries no altitude.
std::string lf_withAltitudeOffset(const std::string& line, double feet) {
  std::size_t start = 0;
  // Four commas lead to field 4, the altitude; a line with fewer fields comes back unchanged.
  for (int field = 0; field < 4; ++field) {
    start = line.find(',', start);
    if (start == std::string::npos) return line;
    ++start;
  }
  const std::size_t end = std::min(line.find(',', start), line.size());
  // Read as the traffic line parser reads its numbers.
  const auto altitude = gf_readLineNumber(std::string_view(line).substr(start, end - start));
  // An unreadable altitude or one of exactly 0 is left alone; otherwise 3500 moved by 200 is
  // written as 3700, rounded to whole feet.
  if (!altitude || *altitude == 0.0) return line;
  return line.substr(0, start) + fmt::format("{:.0f}", *altitude + feet) + line.substr(end);
}

// Every report's place in the recording, by aircraft, in the recording's order.
std::map<std::uint32_t, std::vector<std::size_t>> lf_byAircraft(const Recording& recording) {
  std::map<std::uint32_t, std::vector<std::size_t>> indices;
  // The map visits aircraft in ascending hexid, and each index list is ascending because i only
  // grows.
  for (std::size_t i = 0; i < recording.reports.size(); ++i) indices[recording.reports[i].report.hexId].push_back(i);
  return indices;
}

// A copy of `report` sent again `after` seconds after it.
FixtureReport lf_repeated(const FixtureReport& report, double after) {
  FixtureReport repeat = report;
  // The offset and the report's own timestamp move together, so the copy stays consistent with
  // itself.
  repeat.offsetSeconds += after;
  repeat.report.timestamp += after;
  return repeat;
}

// The recording without the reports marked, with those added, in the order of their moments.
Recording lf_changed(Recording recording, const std::vector<bool>& dropped, std::vector<FixtureReport> added,
                     std::size_t aircraft) {
  std::vector<FixtureReport> kept;
  kept.reserve(recording.reports.size() + added.size());
  // An empty `dropped` keeps every report, so callers that only add need not size it.
  for (std::size_t i = 0; i < recording.reports.size(); ++i)
    if (dropped.empty() || !dropped[i]) kept.push_back(std::move(recording.reports[i]));
  for (FixtureReport& report : added) kept.push_back(std::move(report));
  // Stable, so reports at the same moment keep their order, originals before the copies appended
  // after them.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const FixtureReport& a, const FixtureReport& b) { return a.offsetSeconds < b.offsetSeconds; });
  recording.reports = std::move(kept);
  recording.changedAircraft = aircraft;
  return recording;
}

GeoPosition lf_at(const FixtureReport& report) { return {report.report.point.latitude, report.report.point.longitude}; }

} // namespace

std::set<std::string> gf_sharedCallsigns(const std::vector<FixtureReport>& reports) {
  // A callsign is shared once any later report carries it under a hexid other than the first one
  // seen; with A then B under one callsign it is shared.
  std::map<std::string, std::uint32_t> first; // the first hexid of each callsign
  std::set<std::string> shared;
  for (const FixtureReport& r : reports) {
    const auto [at, added] = first.try_emplace(r.report.callsign, r.report.hexId);
    if (!added && at->second != r.report.hexId) shared.insert(r.report.callsign);
  }
  return shared;
}

std::vector<FixtureReport> gf_readFixture(const std::string& path, const TrafficLineContext& context,
                                          const std::function<std::string(const std::string&)>& change) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read fixture " + path);
  std::vector<FixtureReport> result;
  std::vector<std::string_view> fields;
  std::string read;
  double first = -1.0;
  while (std::getline(file, read)) {
    // Only lines beginning "AITFC," are reports; rfind at position 0 is a prefix test.
    if (read.rfind("AITFC,", 0) != 0) continue;
    const std::string line = change ? change(read) : read;
    const auto comma = line.rfind(',');
    // The time is the line's last field; stod throws on a field it cannot read.
    const double time = std::stod(line.substr(comma + 1));
    const auto converted = rtstandin::convertShortLine(line, time);
    if (!converted) continue;
    const auto parsed = gf_parseTrafficLine(*converted, context, fields);
    if (parsed.outcome != LineOutcome::Accepted) continue;
    // Offsets count from the first accepted report, which sits at 0 s; lines rejected before it do
    // not set it.
    if (first < 0) first = time;
    result.push_back({time - first, parsed.report});
  }
  return result;
}

std::vector<FixtureReport> gf_readFixture(const std::string& path, double parkElevationFt) {
  TrafficLineContext context;
  context.reference = {laxLat, laxLon};
  // Fixtures are read within 100 nm of Los Angeles, with Los Angeles as the park airport.
  context.rangeNm = 100.0;
  context.parkAirport = GeoPosition{laxLat, laxLon};
  context.parkElevation = parkElevationFt;
  context.rotorcraftTypes = &dbaseTables.rotorcraftTypes;
  return gf_readFixture(path, context);
}

Recording gf_readRecording(const std::string& path, double parkElevationFt, double rangeNm,
                           std::optional<GeoPosition> reference) {
  ReaderSetting setting;
  // Only the reference can move; the park airport stays at Los Angeles whatever reference is
  // given.
  setting.reference = reference.value_or(GeoPosition{laxLat, laxLon});
  setting.rangeNm = rangeNm;
  setting.parkAirport = GeoPosition{laxLat, laxLon};
  setting.parkElevationFt = parkElevationFt;
  return gf_readRecording(path, setting);
}

namespace {

Recording lf_readSchedule(const rtstandin::Schedule& schedule, const ReaderSetting& setting) {
  TrafficLineContext context;
  context.reference = setting.reference;
  context.rangeNm = setting.rangeNm;
  context.parkAirport = setting.parkAirport;
  context.parkElevation = setting.parkElevationFt;
  context.rotorcraftTypes = &dbaseTables.rotorcraftTypes;
  Recording result;
  std::vector<std::string_view> fields;
  for (const auto& datagram : schedule.datagrams) {
    if (datagram.kind == rtstandin::DatagramKind::Weather) {
      // Only the first weather datagram counts, and only when the setting asks for weather.
      if (setting.weather && !result.qnh) result.qnh = gf_readQnh(datagram.text).hpa;
      continue;
    }
    double offsetFt = setting.altitudeOffsetFt;
    // Field 10 holds the type; listed types get `typeOffsetFt` on top of the general offset.
    if (!setting.offsetTypes.empty() && setting.offsetTypes.contains(std::string(lf_field(datagram.text, 10))))
      offsetFt += setting.typeOffsetFt;
    // A zero total leaves the line exactly as recorded.
    const std::string line = offsetFt != 0.0 ? lf_withAltitudeOffset(datagram.text, offsetFt) : datagram.text;
    // The report's own time when the datagram has one, else its offset.
    const auto converted = rtstandin::convertShortLine(line, datagram.reportTime.value_or(datagram.offsetSeconds));
    if (!converted) continue;
    const auto parsed = gf_parseTrafficLine(*converted, context, fields);
    // Unlike gf_readFixture, offsets stay as the schedule gives them and are not counted from the
    // first report.
    if (parsed.outcome == LineOutcome::Accepted) result.reports.push_back({datagram.offsetSeconds, parsed.report});
  }
  return result;
}

} // namespace

Recording gf_readRecording(const std::string& path, const ReaderSetting& setting) {
  return lf_readSchedule(rtstandin::readSchedule(path), setting);
}

Recording gf_readRecordingText(std::string_view text, const ReaderSetting& setting) {
  return lf_readSchedule(rtstandin::scheduleFromText(text), setting);
}

Recording gf_withStaleRepeats(Recording recording, double forSeconds, double everySeconds) {
  std::vector<FixtureReport> repeats;
  std::size_t arrivals = 0;
  // Pointers into recording.reports stay valid because the vector is not touched until lf_changed.
  std::unordered_map<std::uint32_t, const FixtureReport*> lastAirborne; // by hexid, while its reports are airborne
  for (const FixtureReport& entry : recording.reports) {
    const TrafficData& report = entry.report;
    const auto last = lastAirborne.find(report.hexId);
    if (report.point.airborne) {
      lastAirborne[report.hexId] = &entry;
      continue;
    }
    // Ground reports of aircraft not seen airborne since their last touchdown add nothing.
    if (last == lastAirborne.end()) continue;
    // Its touchdown: the first report on the ground after airborne ones.
    for (double after = everySeconds; after <= forSeconds; after += everySeconds)
      repeats.push_back(lf_repeated(*last->second, entry.offsetSeconds + after - last->second->offsetSeconds));
    // Erasing makes only the first ground report a touchdown; a later climb starts over, so a
    // touch-and-go counts twice in `arrivals`.
    lastAirborne.erase(last);
    ++arrivals;
  }
  return lf_changed(std::move(recording), {}, std::move(repeats), arrivals);
}

Recording gf_withLateGroundReports(Recording recording, const GeoPosition& field, bool staleRepeats) {
  std::vector<bool> dropped(recording.reports.size(), false);
  std::vector<FixtureReport> repeats;
  std::size_t arrivals = 0;
  for (const auto& [hexid, indices] : lf_byAircraft(recording)) {
    for (std::size_t k = 0; k + 1 < indices.size(); ++k) {
      const FixtureReport& last = recording.reports[indices[k]];
      const FixtureReport& touchdown = recording.reports[indices[k + 1]];
      // Only an airborne report followed by a ground report within 5 nm of the field makes a
      // touchdown.
      if (!last.report.point.airborne || touchdown.report.point.airborne ||
          !gf_isWithinNm(field, lf_at(touchdown), parkRadiusNm))
        continue;
      // 60 to 170 s, as real feeds give it, the same for the same aircraft.
      const double gap = 60.0 + static_cast<double>(hexid % 111);
      std::size_t j = k + 1;
      // Drops the touchdown and the ground reports after it that fall before last + gap; an
      // airborne report ends the run.
      for (; j < indices.size() && !recording.reports[indices[j]].report.point.airborne &&
             recording.reports[indices[j]].offsetSeconds < last.offsetSeconds + gap;
           ++j)
        dropped[indices[j]] = true;
      if (staleRepeats)
        for (double after = 1.0; after < gap; after += 1.0) repeats.push_back(lf_repeated(last, after));
      ++arrivals;
      // With the loop's ++k, scanning resumes at j, the first report kept after the touchdown.
      k = j - 1;
    }
  }
  return lf_changed(std::move(recording), dropped, std::move(repeats), arrivals);
}

Recording gf_withGroundReportAside(Recording recording, double metres) {
  constexpr double fastKt = 60.0;
  std::size_t arrivals = 0;
  for (const auto& [hexid, indices] : lf_byAircraft(recording)) {
    // Looks for a step from an airborne report to a ground report.
    for (std::size_t k = 1; k < indices.size(); ++k) {
      if (!recording.reports[indices[k - 1]].report.point.airborne ||
          recording.reports[indices[k]].report.point.airborne)
        continue;
      // Its touchdown: the first of its rolling reports still fast.
      std::size_t j = k;
      // Passes ground reports at 60 kt or less, stopping at the first one rolling faster.
      while (j < indices.size() && !recording.reports[indices[j]].report.point.airborne &&
             recording.reports[indices[j]].report.point.groundSpeed <= fastKt)
        ++j;
      // With no fast ground report before the next airborne one or the end, the next touchdown is
      // tried.
      if (j >= indices.size() || recording.reports[indices[j]].report.point.airborne) continue;
      FeedPoint& point = recording.reports[indices[j]].report.point;
      const GeoPosition before = lf_at(recording.reports[indices[j - 1]]);
      const GeoPosition at{point.latitude, point.longitude};
      // The way of travel runs from the report before; when both sit at one point the reported
      // track is used.
      const double way = before == at ? point.track * degToRad : gf_initialBearing(before, at);
      // Adding a quarter turn sets the report off to the right of its way.
      const GeoPosition aside = gf_destinationPoint(at, way + std::numbers::pi / 2.0, metres / 1852.0 * feetPerNm);
      point.latitude = aside.latitude;
      point.longitude = aside.longitude;
      ++arrivals;
      // At most one report per aircraft is moved.
      break;
    }
  }
  return lf_changed(std::move(recording), {}, {}, arrivals);
}

Recording gf_withTaxiwayDepartures(Recording recording, double nm) {
  constexpr double standingKt = 5.0;
  std::vector<bool> dropped(recording.reports.size(), false);
  std::size_t departures = 0;
  for (const auto& [hexid, indices] : lf_byAircraft(recording)) {
    for (std::size_t k = 1; k < indices.size(); ++k) {
      if (recording.reports[indices[k - 1]].report.point.airborne ||
          !recording.reports[indices[k]].report.point.airborne)
        continue;
      // Back along its ground reports to the last where it stood.
      std::size_t stood = k;
      // Walks back over ground reports moving at 5 kt or more, stopping at a slower ground report,
      // where it stood.
      while (stood > 0 && !recording.reports[indices[stood - 1]].report.point.airborne &&
             recording.reports[indices[stood - 1]].report.point.groundSpeed >= standingKt)
        --stood;
      // A run that reaches the first report or an airborne one has no standing point, and that
      // departure is left as it is.
      if (stood == 0 || recording.reports[indices[stood - 1]].report.point.airborne) continue;
      const GeoPosition standing = lf_at(recording.reports[indices[stood - 1]]);
      // On to its first airborne report far enough from there.
      std::size_t found = k;
      // Goes on to the first airborne report more than `nm` from the standing point.
      while (found < indices.size() && (!recording.reports[indices[found]].report.point.airborne ||
                                        gf_distanceNm(standing, lf_at(recording.reports[indices[found]])) <= nm))
        ++found;
      if (found >= indices.size()) continue;
      // Drops from the first moving report up to that one, so the aircraft goes from standing to
      // airborne and away; the standing report itself is kept.
      for (std::size_t j = stood; j < found; ++j) dropped[indices[j]] = true;
      ++departures;
      break;
    }
  }
  return lf_changed(std::move(recording), dropped, {}, departures);
}

Recording gf_withGroundPauses(Recording recording, double pauseSeconds, double nm) {
  constexpr double movingKt = 3.0;
  std::vector<bool> dropped(recording.reports.size(), false);
  std::size_t paused = 0;
  for (const auto& [hexid, indices] : lf_byAircraft(recording)) {
    for (std::size_t a = 0; a < indices.size(); ++a) {
      const FixtureReport& from = recording.reports[indices[a]];
      // The pause starts at the first ground report moving faster than 3 kt.
      if (from.report.point.airborne || from.report.point.groundSpeed <= movingKt) continue;
      std::size_t b = a + 1;
      // b is the first later ground report at least `nm` from there.
      while (b < indices.size() && !recording.reports[indices[b]].report.point.airborne &&
             gf_distanceNm(lf_at(from), lf_at(recording.reports[indices[b]])) < nm)
        ++b;
      // Breaks rather than trying later reports, so an aircraft that gets airborne or ends first
      // is left unchanged.
      if (b >= indices.size() || recording.reports[indices[b]].report.point.airborne) break;
      for (std::size_t j = a + 1; j < b; ++j) dropped[indices[j]] = true;
      // From at 100 s, a 30 s pause and b at 145 s give −15, moving b to 130 s; every later report
      // of the aircraft, airborne ones too, moves by the same amount.
      const double shift = from.offsetSeconds + pauseSeconds - recording.reports[indices[b]].offsetSeconds;
      for (std::size_t j = b; j < indices.size(); ++j) {
        recording.reports[indices[j]].offsetSeconds += shift;
        recording.reports[indices[j]].report.timestamp += shift;
      }
      ++paused;
      break;
    }
  }
  // lf_changed re-sorts the shifted reports into time order.
  return lf_changed(std::move(recording), dropped, {}, paused);
}

Recording gf_withStaleRepeatsAway(Recording recording, const Terrain& terrain, StaleOf which) {
  constexpr double lowFt = 500.0;
  constexpr double endedSeconds = 60.0;
  constexpr double olderSeconds = 20.0;
  std::vector<FixtureReport> repeats;
  std::size_t arrivals = 0;
  for (const auto& [hexid, indices] : lf_byAircraft(recording)) {
    bool counted = false;
    for (std::size_t k = 0; k < indices.size(); ++k) {
      const FixtureReport& last = recording.reports[indices[k]];
      const FeedPoint& point = last.report.point;
      const double next =
          k + 1 < indices.size() ? recording.reports[indices[k + 1]].offsetSeconds : last.offsetSeconds + 1e9;
      // Only airborne reports within 500 ft of the terrain that are followed by more than 60 s of
      // silence qualify.
      if (!point.airborne || next - last.offsetSeconds <= endedSeconds ||
          point.altitude - terrain.elevationAt(point.latitude, point.longitude) > lowFt)
        continue;
      const FixtureReport* repeated = &last;
      if (which == StaleOf::Older) {
        std::size_t older = k;
        // With reports at 0, 10, 25 and 30 s and the last at 30, the walk stops at 10 s, the first
        // at least 20 s older.
        while (older > 0 && recording.reports[indices[older]].offsetSeconds > last.offsetSeconds - olderSeconds)
          --older;
        // Skipped when there is no older report or the older one is on the ground.
        if (older == k || !recording.reports[indices[older]].report.point.airborne) continue;
        repeated = &recording.reports[indices[older]];
      }
      // Sixty copies, one per second for 60 s after the last report.
      for (double after = 1.0; after <= endedSeconds; after += 1.0)
        repeats.push_back(lf_repeated(*repeated, last.offsetSeconds + after - repeated->offsetSeconds));
      // An aircraft counts once, however many of its gaps get repeats.
      if (!counted) ++arrivals;
      counted = true;
    }
  }
  return lf_changed(std::move(recording), {}, std::move(repeats), arrivals);
}

} // namespace motion_harness
