/*
 * Keeps the list of park airports: entries are read from the user's park-airports text file, plus
 * the airports named by files in the third-party folder, and are then sorted by distance from the
 * user aircraft. When the user is on the ground, the closest airport becomes the park airport.
 * When the user is in the air, the nearest listed entry becomes the park airport once it is in
 * range and the aircraft is low enough. Ground traffic is cleared when the park airport goes out
 * of sight, or when another listed airport in sight is no farther away. A stand the user parks at
 * is recorded under a mutex, applied to the front entry later, and written back to the file in the
 * file's own encoding and line end.
 */
#include "traffic/parking/park_airports.h"

#include "airports/airport_files.h"
#include "airports/closest_airport.h"
#include "airports/park_airport.h"
#include "core/log.h"
#include "core/readable_text.h"
#include "core/settings/control_port.h"
#include "core/settings/file_names.h"
#include "core/settings/parameters.h"
#include "core/shell/control_refresh.h"
#include "core/shell/main_window.h"
#include "core/shell/requests.h"
#include "core/shell/status_line.h"
#include "core/text.h"
#include "core/text_files.h"
#include "core/time.h"
#include "feeds/traffic_reader.h"
#include "simlink/park_stands.h"
#include "simlink/user_state.h"
#include "traffic/parking/stand_queries.h"
#include "traffic/parking/static_plan.h"
#include "traffic/parking/static_renewal.h"
#include "traffic/removal.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// Its front entry is the candidate for the next park airport, so sorting, splice and push_front
// all decide which airport is tried next.
ParkAirportList parkAirportList;
// The stand kept free for the user; gf_rereadParkAirports moves the exclusion mark from the old
// stand to the new one.
std::string reservedStand;

namespace {

// Used only in log and message text; the file itself is read and written through
// myParkAirportsFile.
const std::string fileName = "my_park_airports.txt";
// The position of the last sort. {0,0} matches no position that lf_positionKnown accepts, so the
// next refresh always sorts.
GeoPosition sortedAt{0.0, 0.0};
// Codes whose airport file could not be had; only gf_resetParkAirports empties it.
std::unordered_set<std::string> failedAirports;
bool noAirportShown = false; // shown once per standstill, not every 16 seconds

struct RecordedStand {
  std::string code;
  std::string stand;
};
// Guards recordedStand alone, because the recorder callback and gf_applyRecordedUserStand may run
// on different threads.
std::mutex recordedMutex;
std::optional<RecordedStand> recordedStand;

// Example: code "ABCD" with stand "12" gives "ABCD,12"; with no stand it gives just "ABCD".
std::string lf_entryLine(const ParkAirportData& entry) {
  return entry.stand.empty() ? entry.code : fmt::format("{},{}", entry.code, entry.stand);
}

// The code and stand of a line the reader takes as an entry (one or two pieces); none for a
// blank line or one of the wrong syntax, which are written back as they are.
struct EntryLine {
  std::string code;
  std::string stand;
};

// Example: "ABCD , 12" gives ABCD and 12. "ABCD,1,2" has three pieces and ",12" has an empty code,
// so both give none.
std::optional<EntryLine> lf_entryOf(const std::string& line) {
  auto pieces = gf_splitTrim(line, ',');
  if (pieces.empty() || pieces.size() > 2 || pieces[0].empty()) return std::nullopt;
  return EntryLine{std::move(pieces[0]), pieces.size() == 2 ? std::move(pieces[1]) : std::string()};
}

// The reader takes the first line of a code and skips the others, and sorting may put any
// of them first: only one line per code is kept, the first that names a stand, else the
// first. Returns the lines removed.
std::vector<std::string> lf_dropDoubles(std::vector<std::string>& lines) {
  std::unordered_map<std::string, std::size_t> first; // code -> the line kept for it
  std::vector<bool> dropped(lines.size(), false);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto entry = lf_entryOf(lines[k]);
    if (!entry) continue;
    const auto [found, added] = first.try_emplace(entry->code, k);
    if (added) continue;
    std::size_t drop = k;
    // The kept line was itself parsed as an entry, so dereferencing its lf_entryOf result holds.
    if (!entry->stand.empty() && lf_entryOf(lines[found->second])->stand.empty()) {
      drop = found->second;
      found->second = k;
    }
    dropped[drop] = true;
  }
  std::vector<std::string> kept, doubles;
  // Both outputs keep the lines' original order.
  for (std::size_t k = 0; k < lines.size(); ++k) (dropped[k] ? doubles : kept).push_back(std::move(lines[k]));
  lines = std::move(kept);
  return doubles;
}

// The file's lines in UTF-8, with its encoding and line end to write them back in: Notepad
// saves it as UTF-16 ("Unicode") as readily as in UTF-8.
struct ParkAirportsText {
  std::vector<std::string> lines;
  TextEncoding encoding = TextEncoding::Utf8WithoutBom;
  std::string lineEnd = "\n";
};

// Opened in binary mode so the CR stays in the line. The !eof test means a '\n' really ended the
// first line; a one-line file without a newline counts as LF.
bool lf_firstLineEndsInCrLf() {
  std::ifstream file(myParkAirportsFile, std::ios::binary);
  std::string first;
  return std::getline(file, first) && !file.eof() && first.ends_with('\r');
}

// None when the file does not exist. Throws when it exists but cannot be read, so that a
// locked file is never replaced by the one line being written.
std::optional<ParkAirportsText> lf_readParkAirportLines() {
  std::error_code ec;
  // fs::exists reports false on error too, with ec set; only a clean false means the file is
  // absent.
  if (!fs::exists(myParkAirportsFile, ec) && !ec) return std::nullopt;
  const auto unreadable = [] {
    return std::runtime_error(fmt::format("{} cannot be read", myParkAirportsFile.string()));
  };
  if (ec || fs::is_directory(myParkAirportsFile, ec) || !std::ifstream(myParkAirportsFile, std::ios::binary))
    throw unreadable();
  ParkAirportsText text;
  text.encoding = gf_detectTextEncoding(myParkAirportsFile);
  // Too short to tell (empty, or one byte): plain text.
  if (text.encoding == TextEncoding::NoneFound) text.encoding = TextEncoding::Utf8WithoutBom;
  // Read failure after the file was opened still throws, so the caller writes nothing.
  if (!gf_readEncodedLines(text.encoding, myParkAirportsFile, text.lines)) throw unreadable();
  // The UTF-16 reading leaves the CR of a CR LF in the line. The 8-bit one drops it, so there
  // the file's first line end tells; a CR left at the end of its last line is no line end.
  bool crLf = false;
  // Every CR is stripped from the lines. For UTF-16, finding any CR is what sets CR LF.
  for (auto& line : text.lines) {
    if (!line.ends_with('\r')) continue;
    line.pop_back();
    crLf = true;
  }
  if (text.encoding != TextEncoding::Unicode && text.encoding != TextEncoding::UnicodeBigEndian)
    crLf = lf_firstLineEndsInCrLf();
  if (crLf) text.lineEnd = "\r\n";
  return text;
}

// Reads, merges and rewrites the whole file. Any read failure shows a message and leaves the file
// untouched. A stand-less entry whose code is already listed with a stand also returns early,
// without even dropping doubles.
void lf_writeEntry(const ParkAirportData& entry) {
  const std::string line = lf_entryLine(entry);
  ParkAirportsText text;
  auto& lines = text.lines;
  std::vector<std::string> doubles;
  try {
    auto existing = lf_readParkAirportLines();
    if (!existing) {
      lines.push_back(line);
      gf_log(fmt::format("{} created with {}", fileName, line));
    } else {
      text = std::move(*existing);
      // Doubles are removed before the search, so the line found and updated is the one kept.
      doubles = lf_dropDoubles(lines);
      const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        const auto listed = lf_entryOf(l);
        return listed && listed->code == entry.code;
      });
      if (found != lines.end()) {
        // A stand the user named is never replaced by no stand.
        if (entry.stand.empty() && !lf_entryOf(*found)->stand.empty()) return;
        *found = line;
        gf_log(fmt::format("{}:{} updated stand", fileName, line));
      } else {
        lines.insert(lines.begin(), line);
        gf_log(fmt::format("{}:{} new entry", fileName, line));
      }
    }
  } catch (const std::exception& e) {
    gf_showMessage(fmt::format("{} not updated: {}", fileName, e.what()), true);
    return;
  }
  // Logged only after a successful read, in readable form for the file's encoding.
  for (const auto& removed : doubles)
    gf_logWarning(fmt::format("{}:{} double, removed", fileName, gf_readableText(gf_trim(removed), text.encoding)));
  // The written file is sorted, so the insertion position above does not survive. Identical lines,
  // including repeated blank ones, collapse to one.
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  if (!gf_writeEncodedLines(text.encoding, lines, text.lineEnd, myParkAirportsFile))
    gf_showMessage(fmt::format("{} could not be written", fileName), true);
}

// A position within 0.0001 degrees of (0,0) counts as not yet known.
bool lf_positionKnown(GeoPosition p) { return std::abs(p.latitude) > 0.0001 || std::abs(p.longitude) > 0.0001; }

void lf_sortByDistance(GeoPosition position) {
  // Every distance is recomputed before sorting; list::sort keeps equal distances in their current
  // order.
  for (auto& entry : parkAirportList) entry.distance = gf_distanceNm(position, {entry.lat, entry.lon});
  parkAirportList.sort([](const auto& a, const auto& b) { return a.distance < b.distance; });
}

double lf_heightAboveGround() { return traffic.userAcState.altitudeAboveGround; }

// Both the range and the height limit must hold.
bool lf_inSight(double distance) { return distance <= AIRP_RANGE.get() && lf_heightAboveGround() <= AIRP_HEIGHT.get(); }

void lf_recordUserStand(const std::string& airportCode, const std::string& standName) {
  std::lock_guard lock(recordedMutex);
  recordedStand = RecordedStand{airportCode, standName};
}

} // namespace

// Linear search by exact code; returns end() when the code is not listed.
ParkAirportList::iterator gf_findParkAirportEntry(const std::string& code) {
  return std::find_if(parkAirportList.begin(), parkAirportList.end(),
                      [&](const ParkAirportData& e) { return e.code == code; });
}

// A regular file named ABCD with any single extension adds airport ABCD, without a stand, unless
// ABCD is already listed. The count is logged only when it is non-zero.
void lf_addThirdPartyParkAirports() {
  std::int32_t added = 0;
  for (const auto& item : fs::directory_iterator(myThirdpartyFolder)) {
    if (!item.is_regular_file()) continue;
    const std::string code = item.path().stem().string();
    if (gf_findParkAirportEntry(code) != parkAirportList.end()) continue;
    const AirportData* airport = gf_findAirport(code);
    // Only an exact code match counts, since the airport found may carry a different code from the
    // one asked for.
    if (!airport || airport->code != code) continue;
    parkAirportList.push_back({code, {}, airport->lat, airport->lon, 0.0});
    ++added;
  }
  if (added > 0) gf_log(fmt::format("{} park airport{} added from my_thirdparty folder(-s)", added, gf_plural(added)));
}

// Replaces the list even when it returns false. False means the file was unreadable, an airport
// was unknown, or the third-party folder could not be listed; the directory iterator throws for a
// missing folder.
bool lf_readMyParkAirports() {
  parkAirportList.clear();
  bool ok = true;
  try {
    const auto text = lf_readParkAirportLines();
    if (!text) {
      gf_log(fmt::format("{} not found", myParkAirportsFile.string()));
    } else {
      std::set<std::string> codes;
      for (const auto& line : text->lines) {
        const auto pieces = gf_splitTrim(line, ',');
        if (pieces.empty() || (pieces.size() == 1 && pieces[0].empty())) continue;
        if (pieces.size() >= 3) {
          gf_logWarning(fmt::format("{}:{} wrong syntax, skipped", fileName, line));
          continue;
        }
        // Here the first line of a code wins even if a later line names a stand.
        if (codes.contains(pieces[0])) {
          gf_logWarning(fmt::format("{}:{} double, skipped", fileName, pieces[0]));
          continue;
        }
        const AirportData* airport = gf_findAirport(pieces[0]);
        if (!airport || airport->code != pieces[0]) {
          gf_showMessage(fmt::format("airport {} is unknown", pieces[0]), true);
          ok = false;
          continue;
        }
        parkAirportList.push_back(
            {pieces[0], pieces.size() == 2 ? pieces[1] : std::string(), airport->lat, airport->lon, 0.0});
        codes.insert(pieces[0]);
      }
    }
    const std::size_t count = parkAirportList.size();
    if (count > 0) gf_log(fmt::format("{} park airport{} read from '{}'", count, gf_plural(count), fileName));
    // Above 3000 entries the user is warned, but every entry is still kept.
    if (count > 3000)
      gf_showMessage(fmt::format("Warning: There are a lot of airports ({}), that will cost Hivemoor much cpu time "
                                 "and may cause stutters",
                                 count),
                     true);
    // Added after the file's entries, so a code listed in both keeps the file's stand.
    lf_addThirdPartyParkAirports();
  } catch (const std::exception& e) {
    gf_logWarning(fmt::format("{}: {}", "lf_readMyParkAirports", e.what()));
    ok = false;
  }
  // In the order of distance at once: the entries are found by code, but the first one is
  // the candidate for the next park airport.
  sortedAt = {0.0, 0.0};
  if (lf_positionKnown({traffic.userAcState.latitude, traffic.userAcState.longitude}))
    lf_refreshParkAirportDistances({traffic.userAcState.latitude, traffic.userAcState.longitude});
  return ok;
}

// An empty code writes the front entry. Nothing happens for an empty list or an unlisted code.
void gf_addMyParkAirport(const std::string& code) {
  if (parkAirportList.empty()) return;
  const auto entry = code.empty() ? parkAirportList.begin() : gf_findParkAirportEntry(code);
  if (entry == parkAirportList.end()) return;
  lf_writeEntry(*entry);
}

void gf_makeFirstParkAirport(const std::string& code, GeoPosition position) {
  const auto found = gf_findParkAirportEntry(code);
  if (found != parkAirportList.end()) {
    // splice moves the node to the front without copying, so the entry keeps its stand and
    // distance.
    parkAirportList.splice(parkAirportList.begin(), parkAirportList, found);
    return;
  }
  // A new code enters at the front with no stand and is then written to the file.
  parkAirportList.push_front({code, {}, position.latitude, position.longitude, 0.0});
  gf_addMyParkAirport(code);
}

// Accepts only an exact code match. noAirportShown is cleared so the "no airport in sight" message
// can appear again at a later standstill.
bool gf_setParkAirport(const std::string& code) {
  const AirportData* airport = gf_findAirport(code);
  if (!airport || airport->code != code) return false;
  currentParkAirport = *airport;
  // From now on the feed lets through the ground traffic of this airport.
  trafficReader.setParkAirport(GeoPosition{currentParkAirport.lat, currentParkAirport.lon});
  noAirportShown = false;
  gf_log(fmt::format("\nThe park airport is {}", gf_formatAirportCode(currentParkAirport)));
  return true;
}

void gf_noteParkAirportFailure(const std::string& code) { failedAirports.insert(code); }
bool gf_parkAirportFailed(const std::string& code) { return failedAirports.contains(code); }

void lf_startStaticParking(bool showMessage) {
  gf_disableParkControls();
  trafficReader.startCallsignCollection();
  if (showMessage) gf_showMessage("Calculating static parked aircraft ...", false);
}

// On the ground, the closest airport is used, provided its file can be had. In the air, only the
// front entry is tried, and only within range and height. A failed code is skipped in both cases.
void lf_chooseParkAirport(GeoPosition position, bool showMessage) {
  if (userOnGround.load()) {
    const auto closest = gf_findClosestAirport(position);
    if (!closest) {
      // std::exchange returns the old flag, so the message shows only while the flag was still
      // false.
      if (!std::exchange(noAirportShown, true))
        gf_showMessage("User aircraft on the ground, no airport in sight", true);
      return;
    }
    // An airport whose file cannot be had is asked for once per run, not every 16 seconds.
    if (gf_parkAirportFailed(closest->code)) return;
    if (gf_ensureAirportFile(*closest)) {
      gf_log(fmt::format("User aircraft on the ground at {}", closest->code));
      gf_setParkAirport(closest->code);
      staticParking.parkStart = true;
      lf_startStaticParking(showMessage);
    } else {
      gf_noteParkAirportFailure(closest->code);
      gf_showMessage(fmt::format("User aircraft on the ground at {}, no airport file found", closest->code), true);
    }
    return;
  }
  gf_enableControl(DESTINATION.controlId, true);
  if (parkAirportList.empty()) return;
  const auto& first = parkAirportList.front();
  if (gf_parkAirportFailed(first.code)) return;
  const double d = gf_distanceNm(position, {first.lat, first.lon});
  if (lf_inSight(d) && gf_setParkAirport(first.code)) {
    gf_showMessage(fmt::format("{} in sight at {:.1F} nm", first.code, d), true);
    staticParking.parkStart = true;
    lf_startStaticParking(false);
  }
}

// Only in the air. Example: current park airport 8 nm away and a different front entry 5 nm away,
// both in sight, so ground traffic is cleared. With the front entry at 9 nm, nothing happens.
void lf_checkParkAirportInSight(GeoPosition position) {
  if (userOnGround.load()) return;
  const double dPark = gf_distanceNm(position, {currentParkAirport.lat, currentParkAirport.lon});
  if (lf_inSight(dPark)) {
    // An empty list while the park airport is still in sight keeps its ground traffic.
    if (parkAirportList.empty()) return;
    const auto& first = parkAirportList.front();
    if (first.code == currentParkAirport.code || gf_parkAirportFailed(first.code)) return;
    const double dFirst = gf_distanceNm(position, {first.lat, first.lon});
    if (!lf_inSight(dFirst) || dFirst > dPark) return;
    gf_log(fmt::format("\n{} {} is in sight ({:.1F} nm), parked aircraft at {} will be removed first",
                       gf_trafficTimeOfDay(), first.code, dFirst, gf_formatAirportCode(currentParkAirport)));
  } else {
    gf_log(fmt::format("\n{} {} is out of sight ({:.1F} nm), parked aircraft will be removed", gf_trafficTimeOfDay(),
                       gf_formatAirportCode(currentParkAirport), dPark));
  }
  gf_clearGroundTraffic();
}

// Positions within 1e-8 degrees of the last sort update only the front entry's distance. When
// DESTINATION is set, the order is left as it is, though sortedAt still moves.
void lf_refreshParkAirportDistances(GeoPosition position) {
  if (!lf_positionKnown(position) || parkAirportList.empty()) return;
  if (std::abs(position.latitude - sortedAt.latitude) < 1e-8 &&
      std::abs(position.longitude - sortedAt.longitude) < 1e-8) {
    auto& first = parkAirportList.front();
    first.distance = gf_distanceNm(position, {first.lat, first.lon});
    return;
  }
  sortedAt = position;
  if (DESTINATION.get().empty()) lf_sortByDistance(position);
}

// Returns false when the reread fails. The reserved stand moves to the entry's stand only if all
// of these hold: ground state known, parking not busy, a park airport set and listed, the user at
// no stand, and the entry naming a different stand.
bool gf_rereadParkAirports(bool moveReserved, std::string& message) {
  if (!lf_readMyParkAirports()) return false;
  const auto entry = gf_findParkAirportEntry(currentParkAirport.code);
  if (moveReserved && userOnGroundKnown.load() && !parkBusy.load() && !currentParkAirport.code.empty() &&
      entry != parkAirportList.end() &&
      gf_userStand({traffic.userAcState.latitude, traffic.userAcState.longitude}).empty() && !entry->stand.empty() &&
      entry->stand != reservedStand) {
    message = fmt::format("reserved stand changed from '{}' to '{}'", reservedStand, entry->stand);
    if (!reservedStand.empty())
      if (const auto old = gf_findStandByName(reservedStand); old != standList.end()) old->excluded = false;
    reservedStand = entry->stand;
    gf_clearReservedStand();
    if (const auto now = gf_findStandByName(reservedStand); now != standList.end()) now->excluded = true;
    mainWindow.update(parkBandRect, [](DisplayState& d) { d.reservedStandName = reservedStand; });
  }
  // A message the caller filled in is kept when no stand moved.
  if (message.empty()) message = "park airports and stands are okay";
  return true;
}

void gf_installUserStandRecorder() { gf_setUserStandRecorder(lf_recordUserStand); }

// swap takes the recording and leaves none, so each recorded stand is applied at most once.
void gf_applyRecordedUserStand() {
  std::optional<RecordedStand> recorded;
  {
    std::lock_guard lock(recordedMutex);
    recorded.swap(recordedStand);
  }
  if (!recorded || recorded->code.empty() || recorded->stand.empty() || parkAirportList.empty()) return;
  // Only the park airport's own entry, which leads the list while the airport is in use.
  ParkAirportData& first = parkAirportList.front();
  // An unchanged stand causes no file write.
  if (first.code != recorded->code || first.stand == recorded->stand) return;
  first.stand = recorded->stand;
  gf_addMyParkAirport(first.code);
}

void gf_resetParkAirports() {
  parkAirportList.clear();
  reservedStand.clear();
  failedAirports.clear();
  noAirportShown = false;
  sortedAt = {0.0, 0.0};
  // Locked last; only recordedStand needs the mutex.
  std::lock_guard lock(recordedMutex);
  recordedStand.reset();
}
