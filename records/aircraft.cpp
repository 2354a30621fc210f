/*
 * Fills and formats the aircraft records declared alongside. A table gives motion constants for
 * each size category, and enum values are named through lazily built maps. The constructors derive
 * an aircraft's description from a traffic report's head and seed a live aircraft from its first
 * report. The remaining functions build the fixed-width texts that begin log lines and read an
 * airline code from a callsign. The category, phase and state lookups throw std::out_of_range for
 * a value outside their table.
 */
#include "records/aircraft.h"

#include "core/random.h"
#include "core/refdata/lookups.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <numbers>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace {

constexpr double lf_radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Rows are indexed by category value 0..5, in the order gf_categoryName names them, with fields in
// CategoryRow order. For example, Large (2) has 400 flare, 350 touchdown, 200 rotation and 300
// climb ticks, pitches of -6 and -16.5 degrees, a 0.6 ft vertical step and a 4 kt stand speed.
const std::array<CategoryRow, sizeCategoryCount> categoryTables{{
    {250, 250, 100, 200, lf_radians(-9), lf_radians(-15), 0.5, 5},
    {300, 300, 200, 250, lf_radians(-8), lf_radians(-18), 0.75, 4.5},
    {400, 350, 200, 300, lf_radians(-6), lf_radians(-16.5), 0.6, 4},
    {450, 450, 250, 400, lf_radians(-5), lf_radians(-12.5), 0.5, 3},
    {150, 150, 100, 200, lf_radians(-6), lf_radians(-20), 1.0, 4.5},
    {100, 100, 100, 100, lf_radians(-20), lf_radians(-30), 0.75, 5},
}};

// The simulator link's thread prints names too: the maps are built once, thread-safely.
template <typename Enum, std::size_t N>
std::string_view lf_nameOf(Enum value, const std::array<std::pair<std::int32_t, std::string_view>, N>& rows) {
  // There is one map per instantiation, built on its first call under the language's guarantee for
  // static locals; rows passed on later calls with the same Enum and N are not read.
  static const std::unordered_map<std::int32_t, std::string_view> names(rows.begin(), rows.end());
  // at throws std::out_of_range for a value that is missing from the rows.
  return names.at(static_cast<std::int32_t>(value));
}

} // namespace

const CategoryRow& gf_categoryRow(SizeCategory category) {
  // A negative category becomes a huge size_t, so at throws for it just as for values above 5.
  return categoryTables.at(static_cast<std::size_t>(static_cast<std::int32_t>(category)));
}

std::string_view gf_categoryName(SizeCategory category) {
  static constexpr std::array<std::pair<std::int32_t, std::string_view>, 6> rows{
      {{0, "Light"}, {1, "Buzjets"}, {2, "Large"}, {3, "Heavy"}, {4, "HighPerf"}, {5, "Rotorcraft"}}};
  return lf_nameOf(category, rows);
}

std::string_view gf_phaseName(FlightPhase phase) {
  static constexpr std::array<std::pair<std::int32_t, std::string_view>, 8> rows{{{0, "pushing_back"},
                                                                                  {1, "pushed_back"},
                                                                                  {2, "taxi"},
                                                                                  {3, "take_off"},
                                                                                  {4, "flying"},
                                                                                  {5, "parking"},
                                                                                  {6, "parked"},
                                                                                  {7, "birth"}}};
  return lf_nameOf(phase, rows);
}

std::string_view gf_stateName(LiveState state) {
  static constexpr std::array<std::pair<std::int32_t, std::string_view>, 5> rows{
      {{0, "buffer"}, {1, "adding2sim"}, {2, "active"}, {3, "liveryrespawn"}, {4, "removingfromsim"}}};
  return lf_nameOf(state, rows);
}

AircraftInfoData::AircraftInfoData(const AircraftHead& head)
    : coupledSearchDone(head.flag), airline(head.airline), type(head.type), origin(head.origin),
      destination(head.destination), callsign(head.callsign), coupledCallsign1(head.coupledCallsign1),
      coupledCallsign2(head.coupledCallsign2), registration(head.registration) {
  halfSpanNm = gf_halfWingspanNm(type);
  category = gf_aircraftCategory(type);
  // The category picks the row whose four tick counts are copied as they stand; only the two
  // pitches pass through gf_jitter.
  const CategoryRow& row = gf_categoryRow(category);
  flareTicks = row.flareTicks;
  touchdownTicks = row.touchdownTicks;
  rotationTicks = row.rotationTicks;
  climbTicks = row.climbTicks;
  rotationPitch = gf_jitter(row.rotationPitch, 2.5);
  climbPitch = gf_jitter(row.climbPitch, 5);
}

AircraftData::AircraftData(AircraftInfoData info, std::int32_t standNumber_, double standLat_, double standLon_,
                           double standHeading_, bool cargoStand_)
    : standLat(standLat_), standLon(standLon_), standHeading(standHeading_), standNumber(standNumber_),
      cargoStand(cargoStand_), aircraftInfo(std::move(info)) {}

LiveAircraft::LiveAircraft(const FeedPoint& firstReport, AircraftInfoData info, double reportTime)
    : aircraft(std::move(info), 0, 0.0, 0.0, 0.0, false), lastReportTime(reportTime), lastReport(firstReport),
      newestReportDue(firstReport.dueTick), newestReportKt(firstReport.groundSpeed),
      placeReportedSince(firstReport.dueTick), placeReportedTime(reportTime) {
  feedPoints.push_back(firstReport);
}

std::string gf_airlineTypeText(std::string_view airline, std::string_view type) {
  // The fields are left-aligned in 3 and 4 columns and longer codes are not cut, e.g. "BA" and
  // "A320" give "BA  A320".
  return fmt::format("{:3} {:4}", airline, type);
}

std::string gf_formatRoute(std::string_view origin, std::string_view destination) {
  // Both codes empty gives eight blanks, the width of "{:3}->{:3}" with three-letter codes such as
  // "LHR->JFK"; a single empty code is padded, giving "   ->JFK".
  if (origin.empty() && destination.empty()) return std::string(8, ' ');
  return fmt::format("{:3}->{:3}", origin, destination);
}

std::string gf_paddedCallsign(std::string_view callsign) { return fmt::format("{:8}", callsign); }

std::string gf_acRouteText(const AircraftInfoData& info) {
  return fmt::format("{} {:8} {}", gf_paddedCallsign(info.callsign), info.registration,
                     gf_formatRoute(info.origin, info.destination));
}

std::string gf_acLogText(const AircraftInfoData& info) {
  return fmt::format("{} {}", gf_acRouteText(info), gf_airlineTypeText(info.airline, info.type));
}

std::string gf_acShortText(const AircraftInfoData& info) {
  return fmt::format("{} {} {}", gf_paddedCallsign(info.callsign), info.registration,
                     gf_airlineTypeText(info.airline, info.type));
}

std::string gf_airlineTypeRegText(const AircraftInfoData& info) {
  return fmt::format("{} {}", gf_airlineTypeText(info.airline, info.type), info.registration);
}

bool gf_isValidCallsign(std::string_view callsign) {
  // At most 8 characters, and not eight '@' signs.
  return !callsign.empty() && callsign != "@@@@@@@@" && callsign.size() <= 8;
}

bool gf_hasValidCallsign(const AircraftInfoData& info) { return gf_isValidCallsign(info.callsign); }

std::optional<std::string> gf_airlineFromCallsign(std::string_view callsign) {
  const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  // Needs at least four characters, three letters and then a digit: "baw123" gives "BAW", while
  // "N123AB" or "BAW" alone give none.
  if (callsign.size() <= 3 || !letter(callsign[0]) || !letter(callsign[1]) || !letter(callsign[2]) ||
      !std::isdigit(static_cast<unsigned char>(callsign[3])))
    return std::nullopt;
  std::string code(callsign.substr(0, 3));
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

bool gf_setOperatorFromCallsign(AircraftInfoData& info) {
  auto code = gf_airlineFromCallsign(info.callsign);
  // Without an airline callsign, the airline already set is kept.
  if (!code) return false;
  info.airline = std::move(*code);
  return true;
}
