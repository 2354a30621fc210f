/*
 * Handles the simulator's replies about the user aircraft. Each handler checks its reply, updates
 * linkUserState under its mutex, and only then, outside the lock, touches the main window's top
 * band, the log and the atomic flags. gf_handleUserAcState validates and stores the position and
 * attitude, treats a jump of more than teleportNm as a new flight and passes on the simulator's
 * UTC time. The on-ground, title and model handlers set the ground flags, the shown title and the
 * half wing span. gf_rememberUserStand reads the stored state back to record the stand of a parked
 * aircraft.
 */
#include "core/errors.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/readable_text.h"
#include "core/refdata/dbase_tables.h"
#include "core/refdata/lookups.h"
#include "core/shell/main_window.h"
#include "core/shell/run_state.h"
#include "core/shell/status_line.h"
#include "feeds/realtraffic_link.h"
#include "records/aircraft.h"
#include "simlink/link_handlers.h"
#include "simlink/link_state.h"
#include "simlink/park_stands.h"

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <string_view>

namespace {

// A jump of the user aircraft farther than this between two replies is a new flight.
constexpr double teleportNm = 10.0;
// Titles are cut to this many bytes by lf_cut before they are stored and shown.
constexpr std::size_t titleLimit = 48;
// The ground speed below which the user aircraft counts as parked on its stand.
constexpr double parkedSpeedKt = 2.0;
// Beyond these the simulator's numbers are garbage, whatever the aircraft: angles in radians
// within two turns, heights in feet, the ground velocity in knots.
constexpr double angleLimit = 2 * twoPi;
constexpr double altitudeLimitFt = 1.0e6;
constexpr double speedLimitKt = 1.0e5;
// gf_simUtcSeconds accepts secondsOfDay up to and including this value.
constexpr std::int64_t secondsPerDay = 86400;

// The first bytes of a text, never ending inside a UTF-8 sequence.
std::string lf_cut(const std::string& text, std::size_t limit) {
  // A text within the limit is returned whole, so a 48-byte title is kept as it is.
  if (text.size() <= limit) return text;
  // The loop steps back while the byte at end is a UTF-8 continuation byte (10xxxxxx), so the cut
  // falls just before a lead byte. With a two-byte letter at bytes 47 and 48 and a limit of 48,
  // end moves to 47 and 47 bytes are kept.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// A position counts as known unless both coordinates lie within 1e-4 degrees of zero, so a
// position at or next to 0,0 never takes part in the teleport test.
bool lf_known(const GeoPosition& p) { return std::fabs(p.latitude) > 1e-4 || std::fabs(p.longitude) > 1e-4; }

// A stand name comes back only when the on-ground flag is both known and true. In flight, or
// before gf_handleUserOnGround has set the flags, the name is empty, and an empty name also
// replaces any stand text shown before.
std::string lf_standUnderUser(double latitude, double longitude) {
  if (!userOnGroundKnown.load() || !userOnGround.load()) return {};
  return gf_parkStandAt(latitude, longitude);
}

// A half span in nautical miles, and whether it came from the reference data rather than from the
// fallback maximum.
struct SpanFinding {
  double halfSpan = 0.0;
  bool known = false;
};

// The reference data knows types of at most four characters; anything else gets the largest
// half span, so that nothing comes closer to the user than it could to the largest aircraft.
SpanFinding lf_halfSpanOf(const std::string& model) {
  if (model.size() <= 4 && gf_isKnownAircraftType(model)) return {gf_halfWingspanNm(model), true};
  return {dbaseTables.maxHalfSpanNm, false};
}

// The span is stored under the state mutex, and the window is updated only after the lock is
// released, so the mutex is never held during the display update.
void lf_setSpan(double halfSpan, bool known) {
  {
    std::lock_guard lock(linkUserState.mutex);
    linkUserState.halfSpan = halfSpan;
  }
  mainWindow.update(topBandRect, [&](DisplayState& d) { d.userWingspanKnown = known; });
}

void lf_deriveModel(std::string model) {
  // The simulator's texts are quoted readable: nothing of theirs starts a line of its own.
  gf_logIndented(fmt::format("model raw: {}", gf_readableText(model)));
  std::string report = "SimConnect: User aircraft model: " + gf_readableText(model);
  // A model naming a camera pod or crew vessel gets the E190 half span and counts as known. This
  // path returns before the category is added, so its report has no category.
  if (model.find("camerapod") != std::string::npos || model.find("Crew Vessel") != std::string::npos) {
    lf_setSpan(gf_halfWingspanNm("E190"), true);
    gf_logIndented(report);
    return;
  }
  SpanFinding span = lf_halfSpanOf(model);
  // A model the reference data does not know is tried against the title. If the first 13
  // characters are the fixed maker prefix followed by A319, A320 or A321, that type replaces the
  // model and the span is looked up again.
  if (!span.known) {
    const std::string title = gf_userTitle();
    for (const std::string_view a3xx : {"A319", "A320", "A321"}) {
      if (title.size() >= 13 && title.compare(0, 13, fmt::format("Aerosoft {}", a3xx)) == 0) {
        model = a3xx;
        report = "SimConnect: User aircraft model deduced from title: " + model;
        span = lf_halfSpanOf(model);
        break;
      }
    }
  }
  // The span is always stored, known or the maximum; an unknown one also puts a message in front
  // of the user.
  lf_setSpan(span.halfSpan, span.known);
  if (span.known)
    report += fmt::format(", half wing span: {:.1F} meter", span.halfSpan * 1852.0);
  else
    gf_showMessage("User aircraft wing span unknown, max is taken instead, please report in my Forum!", true);
  // The category comes from the model after any replacement from the title.
  report += fmt::format(", category: {}", gf_categoryName(gf_aircraftCategory(model)));
  gf_logIndented(report);
}

} // namespace

// Turns the simulator's year, day of year (1 being the first) and seconds of day into a signed
// count of seconds. A day outside 1 to 366, or seconds outside 0 to 86400, give nullopt, and the
// caller then keeps its last good time.
std::optional<std::int64_t> gf_simUtcSeconds(std::int64_t year, std::int64_t dayOfYear, std::int64_t secondsOfDay) {
  // With the year cut to 16 bits and the day and the seconds in range, nothing below can overflow.
  if (dayOfYear < 1 || dayOfYear > 366 || secondsOfDay < 0 || secondsOfDay > secondsPerDay) return std::nullopt;
  // Only the low 16 bits of the year count, read as signed: 0x107B2 gives 1970 and 0xFFFF gives
  // -1.
  const std::int64_t y = static_cast<std::int16_t>(static_cast<std::uint16_t>(year & 0xFFFF));
  // For years below 1, the extra -99 makes C++'s truncating division round down. For y = 0, c =
  // -100 / 100 = -1, the same as the floor of -1/100.
  const std::int64_t c = y >= 1 ? (y - 1) / 100 : (y - 100) / 100;
  // Trace for 1970, day 1: y = 1970, c = 19, and days = 719177 + 4 - 19 + 1 - 719163 = 0. For
  // 2000, day 1: c = 19 and days = 730134 + 4 - 19 + 1 - 719163 = 10957.
  const std::int64_t days = ((y * 1461 - 1461) >> 2) + (c >> 2) - c + dayOfYear - 719163;
  return days * secondsPerDay + secondsOfDay;
}

// Names the first field out of range, in the order checked below, or gives an empty view when
// every field passes. A NaN fails both comparisons in within and so is reported as out of range.
std::string_view gf_userStateOutOfRange(const UserAcData& s) {
  const auto within = [](double value, double limit) { return value >= -limit && value <= limit; };
  if (!within(s.latitude, 90.0)) return "latitude";
  if (!within(s.longitude, 180.0)) return "longitude";
  if (!within(s.pitch, angleLimit)) return "pitch";
  if (!within(s.bank, angleLimit)) return "bank";
  if (!within(s.heading, angleLimit)) return "heading";
  if (!within(s.altitude, altitudeLimitFt)) return "altitude";
  if (!within(s.altitudeAboveGround, altitudeLimitFt)) return "altitude above ground";
  // Unlike the signed fields above, the ground speed may not be negative.
  if (!(s.groundSpeed >= 0.0 && s.groundSpeed <= speedLimitKt)) return "ground velocity";
  return {};
}

// A reply with any field out of range is dropped before anything is stored and written to
// badSimData under the key "user state". The last good state stays in place.
void gf_handleUserAcState(std::uint32_t objectId, const UserAcData& reply) {
  if (const std::string_view bad = gf_userStateOutOfRange(reply); !bad.empty()) {
    badSimData.write("user state",
                     fmt::format("! SimConnect user aircraft state with its {} out of range, dropped", bad), &gf_log);
    return;
  }
  UserAcData state = reply;
  // Heights below zero are stored as 0 only after the range check has passed them.
  if (state.altitude < 0.0) state.altitude = 0.0;
  const GeoPosition now{state.latitude, state.longitude};
  // The stand is looked up before the lock is taken, so the mutex is not held during the search.
  const std::string stand = lf_standUnderUser(state.latitude, state.longitude);
  bool teleported = false;
  bool standShown = false;
  {
    std::lock_guard lock(linkUserState.mutex);
    const GeoPosition before = linkUserState.previousPosition;
    // The new position is compared with the stored one before that one is replaced; both must be
    // known for the jump to count.
    teleported = lf_known(before) && lf_known(now) && gf_distanceNm(before, now) > teleportNm;
    linkUserState.data = state;
    linkUserState.previousPosition = now;
    // standShown marks only a change, including a change to no stand, so the window is redrawn
    // only when the stand name differs from the last one.
    standShown = stand != linkUserState.standName;
    linkUserState.standName = stand;
  }
  if (teleported) {
    gf_log("Teleport");
    // A jump ends the run with ExitReason::NewFlight, yet the rest of this reply is still stored
    // and handled.
    gf_requestStop(ExitReason::NewFlight, 30);
  }
  if (standShown) mainWindow.update(topBandRect, [&](DisplayState& d) { d.userStandText = stand; });
  // The simulator's time is passed on only while realTrafficLink.professional is set.
  if (realTrafficLink.professional.load()) {
    // A date out of range leaves RealTraffic the last good time.
    if (const auto seconds = gf_simUtcSeconds(state.zuluYear, state.zuluDayOfYear, state.zuluTime))
      simUtcSeconds.store(*seconds);
    else
      badSimData.write(
          "zulu date",
          fmt::format("! SimConnect zulu day {} and time {} s out of range, the simulator's time not taken",
                      state.zuluDayOfYear, state.zuluTime),
          &gf_log);
  }
  // The object id is stored last, after the state it belongs to.
  simLinkState.userObjectId.store(objectId);
}

// The flags are set only once the stored state gives a known user position. The value is cast to
// 32 bits first, so 0x100000000 counts as not on the ground. secondTick is set on every call.
void gf_handleUserOnGround(std::int64_t value) {
  if (gf_userPositionKnown(gf_userAcData())) {
    userOnGround.store(static_cast<std::uint32_t>(value) != 0);
    userOnGroundKnown.store(true);
    userPositionKnown.store(true);
  }
  runState.secondTick.store(true);
}

void gf_handleUserAcTitle(const std::string& reply) {
  // An empty title is logged and ignored, and the stored and shown title stay as they were.
  if (reply.empty()) {
    gf_log("! Title of your aircraft is empty?");
    return;
  }
  const std::string title = lf_cut(reply, titleLimit);
  {
    std::lock_guard lock(linkUserState.mutex);
    // An unchanged title returns before the display update and the log line, so repeated replies
    // log nothing.
    if (title == linkUserState.title) return;
    linkUserState.title = title;
  }
  mainWindow.update(topBandRect, [&](DisplayState& d) { d.userAircraftTitle = title; });
  gf_logIndented("SimConnect: User aircraft title: " + gf_readableText(title));
}

// An empty model is user error 71. A UserErrorException from lf_deriveModel passes through
// unchanged, while any other std::exception is logged and turned into user error 73.
void gf_handleUserAcModel(const std::string& model) {
  if (model.empty())
    throw hvm::UserErrorException(71, "atc_model= in [General] section of your aircraft.cfg is empty or missing");
  try {
    lf_deriveModel(model);
  } catch (const hvm::UserErrorException&) {
    throw;
  } catch (const std::exception& e) {
    gf_log(fmt::format("lf_handleUserAcModel: {}", e.what()));
    throw hvm::UserErrorException(73, "It looks like you have not selected an aircraft as user vehicle");
  }
}

// The stand is recorded only when the stored ground speed is at most parkedSpeedKt and both a
// stand under the user and a published park airport are known; otherwise nothing is recorded.
void gf_rememberUserStand() {
  const UserAcData state = gf_userAcData();
  if (state.groundSpeed > parkedSpeedKt) return;
  const std::string stand = lf_standUnderUser(state.latitude, state.longitude);
  const std::string airport = gf_publishedParkAirport();
  if (stand.empty() || airport.empty()) return;
  gf_recordUserStand(airport, stand);
}
