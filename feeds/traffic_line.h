#pragma once
// The traffic line of RealTraffic's traffic datagrams: one aircraft as a row of
// comma-separated fields, read and filtered into a traffic report. A pure function of
// the line and the reader's context, so every rule can be checked line by line.
#include "core/geodesy.h"
#include "core/refdata/dbase_tables.h"
#include "feeds/traffic_data.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reports of the ground are kept only this close to the park airport.
inline constexpr double parkRadiusNm = 5.0;

// Fields 0..28 are read; a shorter line is refused.
inline constexpr std::size_t trafficLineFields = 29;

struct TrafficLineContext {
  GeoPosition reference; // the range is measured from here
  double rangeNm = 0.0;
  std::optional<GeoPosition> parkAirport; // the current park airport, when there is one
  std::optional<double> parkElevation;    // its field elevation in feet, when known
  // The type codes of helicopters, when known: slow is on the ground for them only near it.
  const TypeSet* rotorcraftTypes = nullptr;
};

enum class LineOutcome { Accepted, Dropped, Failed };

enum class DropReason {
  None,
  GroundVehicle,
  OutOfRange,
  LongRegistration,
  NoType,
  DroppedCategory,
  DroppedType,
  StaticIdentifier,
  BlockedCallsign,
  NoName,
  GroundAwayFromPark,
};

struct TrafficLineResult {
  LineOutcome outcome = LineOutcome::Dropped;
  DropReason dropReason = DropReason::None;
  std::string error;                  // Failed: the text for the log
  std::optional<double> timestamp;    // the report time, whenever it could be read
  std::string_view callsignToCollect; // the callsign for a running collection, when plain (view into the line)
  // Accepted: the report without its due tick. Its callsign, registration and type hold only
  // printable ASCII: any other byte of the line is '?' there.
  TrafficData report;
};

// `fields` is the caller's scratch room, kept from line to line; the views in it and in
// the result point into `line`. The reader keeps `result` from line to line too, so that a
// line costs no new record: it must be one this function filled before, or a new one (its
// report may have been moved away).
void gf_parseTrafficLine(std::string_view line, const TrafficLineContext& context,
                         std::vector<std::string_view>& fields, TrafficLineResult& result);
// The same into a new result, for callers that read a line now and then.
TrafficLineResult gf_parseTrafficLine(std::string_view line, const TrafficLineContext& context,
                                      std::vector<std::string_view>& fields);

// The number rules of the line: a decimal floating-point number at the start of the
// text (no blank, no '+', nothing but finite values), the rest ignored.
std::optional<double> gf_readLineNumber(std::string_view text);
// The identifier: the leading decimal digits as an unsigned 32-bit number.
std::optional<std::uint32_t> gf_readLineIdentifier(std::string_view text);
// Origin and destination end up in flight plan files: only 3 or 4 upper-case letters
// or digits are taken as an airport code.
bool gf_isPlainAirportCode(std::string_view text);
