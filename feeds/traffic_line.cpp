#include "feeds/traffic_line.h"

#include "core/plain_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <stdexcept>

namespace {

constexpr std::array<std::string_view, 9> droppedTypes{"BALL", "EMER", "GLID", "GRND", "GND",
                                                       "PARA", "SERV", "SHIP", "VENT"};
constexpr std::array<std::string_view, 5> droppedCategories{"B1", "B2", "B4", "C1", "C2"};

// A slow helicopter this little above the park airport's elevation is on the ground: its
// altitude without the local pressure may be that far off.
constexpr double helicopterGroundBandFt = 200.0;

enum Field : std::size_t {
  fHexId = 1,
  fLatitude = 2,
  fLongitude = 3,
  fAltitude = 4,
  fVerticalSpeed = 5,
  fTrack = 7,
  fGroundSpeed = 8,
  fCallsign = 9,
  fType = 10,
  fRegistration = 11,
  fOrigin = 12,
  fDestination = 13,
  fTimestamp = 14,
  fSource = 17,
  fTrueAirspeed = 20,
  fRoll = 23,
  fTrueHeading = 25,
  fCategory = 28,
};

template <std::size_t N> bool lf_isOneOf(std::string_view text, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), text) != set.end();
}

bool lf_isDroppedType(std::string_view type) { return type.size() > 4 || lf_isOneOf(type, droppedTypes); }

// An unknown category lets every type through; a known one must be neither a dropped
// category nor come with a dropped type.
bool lf_acceptTypeAndCategory(std::string_view type, std::string_view category, DropReason& reason) {
  if (type.empty()) {
    reason = DropReason::NoType;
    return false;
  }
  if (category == "null" || category.empty()) return true;
  if (lf_isOneOf(category, droppedCategories)) {
    reason = DropReason::DroppedCategory;
    return false;
  }
  if (lf_isDroppedType(type)) {
    reason = DropReason::DroppedType;
    return false;
  }
  return true;
}

// The number rules of gf_readLineNumber, without the optional: every line reads several.
inline bool lf_readNumber(std::string_view text, double& value) {
  // Most fields are short whole numbers ("0", "-1", "250"): read as an integer, which up to
  // 15 digits gives exactly the double the general conversion would. Anything else (a
  // point, an exponent, trailing text, no digit) takes the general conversion.
  const bool negative = !text.empty() && text.front() == '-';
  const std::size_t digits = text.size() - (negative ? 1 : 0);
  if (digits >= 1 && digits <= 15) {
    std::int64_t whole = 0;
    std::size_t i = negative ? 1 : 0;
    for (; i < text.size(); ++i) {
      const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) break;
      whole = whole * 10 + digit;
    }
    if (i == text.size()) {
      value = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
      return true;
    }
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "inf" and "nan" read as numbers to the conversion, but no field may carry them.
  return error == std::errc{} && end != text.data() && std::isfinite(value);
}

[[noreturn, gnu::cold, gnu::noinline]] void lf_throwNumber(std::string_view text, std::string_view name) {
  throw std::runtime_error(fmt::format("{}:{}", name, text));
}

inline double lf_number(std::string_view text, std::string_view name) {
  double value = 0;
  if (!lf_readNumber(text, value)) lf_throwNumber(text, name);
  return value;
}

std::string_view lf_nullAsEmpty(std::string_view text) { return text == "null" ? std::string_view{} : text; }

// Close to the park airport's elevation and slow, or simply slow: on the ground. The park
// airport's elevation says where the ground is only at the park airport: miles away, over
// another field or the sea, an aircraft low in a circuit would be taken for one on the
// ground and dropped. A helicopter hovers and flies slowly: slow, it is on the ground only
// near the park airport's elevation; elsewhere live traffic judges it against the ground.
double lf_groundTest(double altitude, double groundSpeed, const std::optional<double>& parkElevation, bool helicopter) {
  if (!(altitude > 0)) altitude = 0;
  if (altitude > 0 && altitude < 14000) {
    const double elevation = parkElevation.value_or(-1000.0);
    const double d = std::fabs(altitude - elevation);
    if (altitude - elevation <= 0 || (d <= 45 && groundSpeed <= 120) || (d <= 90 && groundSpeed <= 80) ||
        (d <= 120 && groundSpeed <= 43))
      altitude = 0;
  }
  if (groundSpeed <= 35 && (!helicopter || (parkElevation && altitude - *parkElevation <= helicopterGroundBandFt)))
    altitude = 0;
  return altitude;
}

double lf_defaultAirspeed(double altitude) {
  if (altitude <= 2000) return 180;
  if (altitude <= 5000) return 220;
  if (altitude <= 10000) return 250;
  if (altitude <= 20000) return 350;
  return 430;
}

// Cuts the line at its commas in one pass and says whether it holds " VEH" anywhere. One
// walk over the bytes costs less than a search for each comma and another for the text.
bool lf_splitAndFindVehicle(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  const char* const text = line.data();
  const std::size_t size = line.size();
  bool vehicle = false;
  std::size_t start = 0;
  std::size_t i = 0;
  // Only fields up to the category are read; one more keeps the category's end exact.
  for (; i < size && fields.size() < trafficLineFields; ++i) {
    // Digits, letters, '.' and '-' lie above ',': one test passes nearly every byte.
    if (static_cast<unsigned char>(text[i]) > ',') continue;
    if (text[i] == ',') {
      fields.emplace_back(text + start, i - start);
      start = i + 1;
    } else if (text[i] == ' ' && line.compare(i + 1, 3, "VEH") == 0) {
      vehicle = true;
    }
  }
  fields.emplace_back(text + start, size - start);
  return vehicle || line.find(" VEH", i) != std::string_view::npos;
}

void lf_parse(std::string_view line, const TrafficLineContext& context, const std::vector<std::string_view>& f,
              TrafficLineResult& result) {
  if (f.size() < trafficLineFields)
    throw std::runtime_error(
        fmt::format("short line of {} fields, {} expected: {}", f.size(), trafficLineFields, line));
  auto& report = result.report;
  auto& point = report.point;
  const auto drop = [&result](DropReason reason) {
    result.outcome = LineOutcome::Dropped;
    result.dropReason = reason;
  };

  report.timestamp = lf_number(f[fTimestamp], "timestamp");
  result.timestamp = report.timestamp;

  point.latitude = lf_number(f[fLatitude], "lat");
  point.longitude = lf_number(f[fLongitude], "lon");
  const GeoPosition position{point.latitude, point.longitude};
  if (!(point.latitude >= -90 && point.latitude <= 90 && point.longitude >= -180 && point.longitude <= 180) ||
      (std::fabs(point.latitude) <= 0.0001 && std::fabs(point.longitude) <= 0.0001))
    throw std::runtime_error(fmt::format("invalid lalo: {:.6f},{:.6f}", point.latitude, point.longitude));

  if (!gf_isWithinNm(context.reference, position, context.rangeNm)) return drop(DropReason::OutOfRange);

  // The names go on to the simulator, into files and into the log: a byte any of them could
  // not carry (a NUL, a line break, a byte of no known encoding) is replaced here, once.
  const auto registration = f[fRegistration];
  if (registration.size() > 12) return drop(DropReason::LongRegistration);
  report.registration = lf_nullAsEmpty(registration);
  gf_makePlain(report.registration);

  // A callsign that needs a byte replaced is nobody's real callsign: not collected.
  const auto callsign = f[fCallsign];
  if (callsign != "null" && !callsign.empty() && callsign.find('@') == std::string_view::npos &&
      gf_isPlainText(callsign))
    result.callsignToCollect = callsign;

  const auto type = f[fType];
  if (type != "null" && type != "0" && type != "ZZZZ") {
    report.type = type;
    gf_makePlain(report.type);
  }
  DropReason reason = DropReason::None;
  if (!lf_acceptTypeAndCategory(report.type, f[fCategory], reason)) return drop(reason);

  if (f[fSource] == "adsb_icao") {
    const double heading = lf_number(f[fTrueHeading], "trueheading");
    if (heading > 360) throw std::runtime_error(fmt::format("trueheading: {:.2f}", heading));
    if (heading == 0)
      point.trueHeading = twoPi;
    else if (heading > 0)
      point.trueHeading = heading * degToRad;
    point.hasAdsbHeading = point.trueHeading.has_value();
  }

  const auto hexId = gf_readLineIdentifier(f[fHexId]);
  if (!hexId) throw std::runtime_error(fmt::format("hexid incorrect{}", f[fHexId]));
  if (*hexId <= 10000) return drop(DropReason::StaticIdentifier);
  report.hexId = *hexId;

  point.groundSpeed = lf_number(f[fGroundSpeed], "gs");
  double altitude = 0;
  if (!lf_readNumber(f[fAltitude], altitude))
    throw std::runtime_error(fmt::format("altitude {} incorrect, from: {}", f[fAltitude], line));
  const bool nearPark = context.parkAirport && gf_isWithinNm(*context.parkAirport, position, parkRadiusNm);
  const bool helicopter =
      point.groundSpeed <= 35 && context.rotorcraftTypes && context.rotorcraftTypes->contains(report.type);
  point.altitude =
      lf_groundTest(altitude, point.groundSpeed, nearPark ? context.parkElevation : std::nullopt, helicopter);
  point.airborne = point.altitude > 0;

  if (callsign != "null" && callsign.find('@') == std::string_view::npos) {
    report.callsign = callsign;
    gf_makePlain(report.callsign);
  }
  if (report.callsign == "ERARMTR0" || report.callsign == "AIRPORT1") return drop(DropReason::BlockedCallsign);
  if (report.callsign.empty() && report.registration.empty()) return drop(DropReason::NoName);

  if (!point.airborne && !nearPark) return drop(DropReason::GroundAwayFromPark);

  if (!f[fTrack].empty()) {
    if (!lf_readNumber(f[fTrack], point.track)) throw std::runtime_error(fmt::format("track incorrect {}", f[fTrack]));
  }
  if (point.track == 0 && point.trueHeading) point.track = *point.trueHeading * radToDeg;

  point.verticalSpeed = lf_number(f[fVerticalSpeed], "vs");

  if (gf_isPlainAirportCode(f[fOrigin])) report.origin = f[fOrigin];
  if (gf_isPlainAirportCode(f[fDestination])) report.destination = f[fDestination];

  if (point.airborne) {
    const double roll = lf_number(f[fRoll], "roll");
    if (roll != -1 && roll != 0) point.roll = -(roll * degToRad);
  }

  double airspeed = 0;
  if (!lf_readNumber(f[fTrueAirspeed], airspeed))
    throw std::runtime_error(fmt::format("TAS incorrect{}", f[fTrueAirspeed]));
  point.trueAirspeed = airspeed == -1 ? lf_defaultAirspeed(point.altitude) : airspeed;

  result.outcome = LineOutcome::Accepted;
}

// A refused line leaves an empty report. Clearing in place keeps every text's room, where
// assigning a fresh record would build and tear down eight strings for each of the many
// lines refused.
void lf_clear(TrafficData& report) {
  static_assert(sizeof(TrafficData) == 8 * sizeof(std::string) + sizeof(FeedPoint) + 24,
                "a new member of TrafficData must be cleared here too");
  for (auto* text : {&report.airline, &report.type, &report.origin, &report.destination, &report.callsign,
                     &report.coupledCallsign1, &report.coupledCallsign2, &report.registration})
    text->clear();
  report.headFlag = false;
  report.point = {};
  report.timestamp = 0.0;
  report.hexId = 0;
}

} // namespace

std::optional<double> gf_readLineNumber(std::string_view text) {
  double value = 0;
  if (!lf_readNumber(text, value)) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> gf_readLineIdentifier(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool gf_isPlainAirportCode(std::string_view text) {
  if (text.size() < 3 || text.size() > 4) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

void gf_parseTrafficLine(std::string_view line, const TrafficLineContext& context,
                         std::vector<std::string_view>& fields, TrafficLineResult& result) {
  // Only a report the last line left behind needs clearing: a refused line leaves none.
  if (result.outcome == LineOutcome::Accepted) lf_clear(result.report);
  result.outcome = LineOutcome::Dropped;
  result.dropReason = DropReason::None;
  result.error.clear();
  result.timestamp.reset();
  result.callsignToCollect = {};
  // Ground vehicles are not aircraft: gone without a trace.
  if (lf_splitAndFindVehicle(line, fields)) {
    result.dropReason = DropReason::GroundVehicle;
    return;
  }
  try {
    lf_parse(line, context, fields, result);
  } catch (const std::exception& e) {
    result.outcome = LineOutcome::Failed;
    result.error = e.what();
  }
  if (result.outcome != LineOutcome::Accepted) lf_clear(result.report);
}

TrafficLineResult gf_parseTrafficLine(std::string_view line, const TrafficLineContext& context,
                                      std::vector<std::string_view>& fields) {
  TrafficLineResult result;
  gf_parseTrafficLine(line, context, fields, result);
  return result;
}
