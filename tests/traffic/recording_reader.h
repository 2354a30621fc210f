#pragma once
// Recordings as the reader takes them in a setting, and what real feeds do to them: repeat a
// report they heard long ago, pause, send a report off the way, lose an aircraft on the
// ground and find it again in the air, give heights below the field.
#include "core/geodesy.h"
#include "feeds/traffic_data.h"
#include "feeds/traffic_line.h"
#include "terrain.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace motion_harness {

// Reports of one aircraft cut from a recording: short-format lines (AITFC,...) read through
// the Traffic Reader's line parser with the park airport at Los Angeles.
struct FixtureReport {
  double offsetSeconds = 0.0; // after the fixture's first report
  TrafficData report;
};
std::vector<FixtureReport> gf_readFixture(const std::string& path, double parkElevationFt);
// The same through the parser in `context`, each line changed by `change` before it is read.
std::vector<FixtureReport> gf_readFixture(const std::string& path, const TrafficLineContext& context,
                                          const std::function<std::string(const std::string&)>& change = {});

// The callsigns the reports give to more than one aircraft (hexid).
std::set<std::string> gf_sharedCallsigns(const std::vector<FixtureReport>& reports);

// A whole recording as the stand-in replays it: every traffic line at its moment, through
// the Traffic Reader's line parser with the park airport at Los Angeles; the reader takes
// the lines within `rangeNm` of `reference` (the user aircraft's place).
struct Recording {
  std::vector<FixtureReport> reports;
  std::optional<std::int32_t> qnh; // hPa, from its weather line
  // How many aircraft the last of the changes below found to change: a setting that changes
  // none shows nothing of what it is for.
  std::size_t changedAircraft = 0;
};
Recording gf_readRecording(const std::string& path, double parkElevationFt, double rangeNm = 100.0,
                           std::optional<GeoPosition> reference = std::nullopt);

// How the reader takes a recording's lines in one setting: where the user is and the range
// around it, the park airport and its elevation as the program hands them to the reader, and
// what the setting changes in the lines before the reader sees them.
struct ReaderSetting {
  GeoPosition reference;
  double rangeNm = 100.0;
  std::optional<GeoPosition> parkAirport;
  std::optional<double> parkElevationFt;
  // Added to the altitude of every line that reports one; a line on the ground reports 0 (a
  // surface report carries no altitude) and keeps it.
  double altitudeOffsetFt = 0.0;
  // Added besides to the altitude of every line of these types that reports one.
  std::set<std::string> offsetTypes;
  double typeOffsetFt = 0.0;
  bool weather = true; // the weather line, and with it the QNH
};
Recording gf_readRecording(const std::string& path, const ReaderSetting& setting);
// The same of lines written out, a recording's text.
Recording gf_readRecordingText(std::string_view text, const ReaderSetting& setting);

// The recording with the last airborne report of each arrival sent again (the same line at a
// new time) every `everySeconds` for `forSeconds` after its touchdown, its first report on
// the ground, among its ground reports: a feed that goes on repeating what it last heard.
Recording gf_withStaleRepeats(Recording recording, double forSeconds = 60.0, double everySeconds = 1.0);

// At a field: each arrival's first ground report is one at least 60 to 170 s (by its hexid)
// after its last airborne report there; the ground reports before it are lost. With
// `staleRepeats`, the last airborne report is sent again every second until then.
Recording gf_withLateGroundReports(Recording recording, const GeoPosition& field, bool staleRepeats);

// Each arrival's first ground report faster than 60 kt lies `metres` to the right of its way:
// a position the feed got wrong while the aircraft rolls fast.
Recording gf_withGroundReportAside(Recording recording, double metres);

// Each departure is lost on the ground at the last report where it stood before its take-off
// roll, and found again at its first airborne report more than `nm` from there.
Recording gf_withTaxiwayDepartures(Recording recording, double nm);

// Each aircraft's reports on the ground pause once: from its first moving report with a
// report on the ground at least `nm` on, the reports between are lost, and that report and
// all after it come `pauseSeconds` after the first.
Recording gf_withGroundPauses(Recording recording, double pauseSeconds, double nm);

// Which report of an arrival away from a park airport a feed repeats after it.
enum class StaleOf { Last, Older };
// Arrivals where the reader drops the reports on the ground: their touchdown is found by
// their airborne reports alone, the last one within 500 ft of the ground below, after which
// their reports end or pause for over a minute. After it, a report is sent again every second
// for a minute: the last airborne one, or one at least 20 s older.
Recording gf_withStaleRepeatsAway(Recording recording, const Terrain& terrain, StaleOf which);

} // namespace motion_harness
