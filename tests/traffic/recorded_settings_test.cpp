// Every flight of both recordings in the settings a pilot flies in away from the one the
// recordings were made for: no park airport, the pilot on the ground at another airport,
// altitudes off by the pressure of the day, a field high above the sea, and a feed that
// repeats its last airborne report after a touchdown. The ground lies at the real elevations
// of the fields the recordings' traffic visits; the reader takes the lines as the program
// would in that setting. In each, nothing a pilot would not accept is shown.
#include "recorded_traffic_fixture.h"

using namespace traffic_testing;
using namespace motion_harness;

namespace {

const Field& lf_field(const std::string& code) {
  for (const Field& field : losAngelesFields())
    if (field.code == code) return field;
  throw std::invalid_argument("no field " + code);
}

constexpr const char* recordings[] = {"KLAX_20200617_2152.csv", "KLAX_20210125_Test.csv"};

std::string lf_recordingName(const std::string& file) { return file.substr(5, 8); }

// The reader of a program whose user is at Los Angeles, with the range of the existing runs.
ReaderSetting lf_readerAtLosAngeles() {
  ReaderSetting setting;
  setting.reference = {laxLat, laxLon};
  setting.rangeNm = 100.0;
  return setting;
}

// What the settings may show, each aircraft for a reason its reports give. None of it is a
// slide, a stop from speed, a wrong turn or a hard touchdown.
// - N2092L flies touch-and-goes at Santa Monica. Its reports stay at 30 to 57 kt on the runway,
//   or below what the reader takes for the ground there, and climb again; it lifts off at the
//   speed it rolled at, with no roll from a standstill before it.
// - ASA1007 waits long after its pushback; its reports then creep on at 0 to 1 kt, and it taxis
//   after them at 7 kt, 1 kt over the walking pace the checks allow, for half a minute.
// - DAL40 lands at Los Angeles behind its reports, which slow from its touchdown speed to 31 kt
//   within half a mile; braking as hard as a jet can, it still rolls at up to 59 kt where they
//   had slowed to 25 to 31 kt.
// - SWA169, with altitudes 300 ft high, reads as in the air over the whole of its landing roll
//   and is behind its first report on the ground; rolling out on a leg of 33 kt it keeps the
//   speed it touched down at and brakes as its size can.
// - N348BE, with altitudes 300 ft high, reads as in the air as it rolls through 87 kt, where
//   its reports end: it rolls on to the speed a business jet rotates at and climbs away along
//   its predicted take-off at up to 146 kt.
// - N358TV is created 111 ft below the ground at Whiteman and N65831 4 ft below at Fullerton:
//   the airports file has no field at Whiteman's place and gives Fullerton 7,727 ft, far above
//   any report there, so no ground is known before the simulator's first ground data.
const Excused noneExcused{};

class RecordedSetting : public RecordedTrafficTest {
protected:
  // Flies every flight of the recording over the ground and expects nothing a pilot would not
  // accept: every rule of the harness and every pilot check at 0 but for the aircraft named.
  void flyAndExpectNothingUnaccepted(const Recording& recording, GroundModel ground,
                                     const Excused& excused = noneExcused, const std::set<std::string>& tooFast = {}) {
    ASSERT_FALSE(recording.reports.empty());
    trafficQnh.store(recording.qnh.value_or(1013));
    MotionHarness h(fake, std::move(ground));
    h.keepTrack = false;
    fly(h, recording);
    expectOnlyExcused(h, excused, tooFast);
  }
};

// a. No park airport: Los Angeles without stand data. Its many arrivals land where the reader
// drops every report on the ground, and no stand waits for them.
class NoParkAirport : public RecordedSetting, public testing::WithParamInterface<const char*> {};

TEST_P(NoParkAirport, ArrivalsWithoutGroundReportsShowNothingAPilotWouldNotAccept) {
  flyAndExpectNothingUnaccepted(gf_readRecording(recordingPath(GetParam()), lf_readerAtLosAngeles()),
                                losAngelesGround(), {{Unaccepted::LiftOffWithoutRoll, {"N2092L"}}});
}

INSTANTIATE_TEST_SUITE_P(BothRecordings, NoParkAirport, testing::ValuesIn(recordings),
                         [](const auto& info) { return lf_recordingName(info.param); });

// b. The pilot on the ground at another airport the recordings cover, without a park airport:
// the range is the 10 nm of a pilot on the ground, and the traffic of that airport lands and
// takes off beside the pilot, its ground reports dropped.
struct PilotAt {
  const char* file;
  const char* field;
};

void PrintTo(const PilotAt& p, std::ostream* os) { *os << p.file << " at " << p.field; }

class PilotOnTheGround : public RecordedSetting, public testing::WithParamInterface<PilotAt> {};

TEST_P(PilotOnTheGround, AtAnAirportWithoutStandDataShowsNothingAPilotWouldNotAccept) {
  const Field& field = lf_field(GetParam().field);
  constexpr double groundRangeNm = 10.0;
  placeUser(field.position.latitude, field.position.longitude, field.elevationFt, true);
  COLLISION_USER_GND.set(true);
  rangeNm.store(groundRangeNm);
  ReaderSetting setting;
  setting.reference = field.position;
  setting.rangeNm = groundRangeNm;
  flyAndExpectNothingUnaccepted(gf_readRecording(recordingPath(GetParam().file), setting), losAngelesGround(),
                                {{Unaccepted::BelowGround, {"N65831"}}});
}

INSTANTIATE_TEST_SUITE_P(LongBeachAndVanNuys, PilotOnTheGround,
                         testing::Values(PilotAt{recordings[0], "KLGB"}, PilotAt{recordings[1], "KLGB"},
                                         PilotAt{recordings[0], "KVNY"}, PilotAt{recordings[1], "KVNY"}),
                         [](const auto& info) { return lf_recordingName(info.param.file) + "_" + info.param.field; });

// c. Every reported altitude 300 ft lower, and again 300 ft higher, and no QNH to correct them:
// the pressure of the day moves a feed's altitudes that far (10 hPa is about 300 ft). Los
// Angeles is the park airport on its stands, and the reader's ground test sees the altitudes
// as such a feed gives them.
struct OffBy {
  const char* file;
  double feet;
};

void PrintTo(const OffBy& o, std::ostream* os) { *os << o.file << " " << o.feet << " ft"; }

class AltitudesWithoutQnh : public RecordedSetting, public testing::WithParamInterface<OffBy> {
protected:
  AltitudesWithoutQnh() { parkAtLosAngeles(125.0); }
};

TEST_P(AltitudesWithoutQnh, ShowNothingAPilotWouldNotAccept) {
  ReaderSetting setting = lf_readerAtLosAngeles();
  setting.parkAirport = GeoPosition{laxLat, laxLon};
  setting.parkElevationFt = 125.0;
  setting.altitudeOffsetFt = GetParam().feet;
  setting.weather = false;
  const bool lower = GetParam().feet < 0.0;
  const Excused excused = lower ? Excused{{Unaccepted::LiftOffWithoutRoll, {"N2092L"}},
                                          {Unaccepted::FasterThanReported, {"ASA1007", "DAL40"}},
                                          {Unaccepted::BelowGround, {"N358TV"}}}
                                : Excused{{Unaccepted::LiftOffWithoutRoll, {"N2092L"}},
                                          {Unaccepted::FasterThanReported, {"ASA1007", "DAL40", "N348BE"}}};
  flyAndExpectNothingUnaccepted(gf_readRecording(recordingPath(GetParam().file), setting), losAngelesGround(), excused,
                                lower ? std::set<std::string>{} : std::set<std::string>{"SWA169"});
}

INSTANTIATE_TEST_SUITE_P(LowerAndHigher, AltitudesWithoutQnh,
                         testing::Values(OffBy{recordings[0], -300.0}, OffBy{recordings[1], -300.0},
                                         OffBy{recordings[0], 300.0}, OffBy{recordings[1], 300.0}),
                         [](const auto& info) {
                           return lf_recordingName(info.param.file) + (info.param.feet < 0 ? "_lower" : "_higher");
                         });

// d. A field at 2,200 ft: the ground everywhere and every report raised together, Los Angeles
// the park airport at 2,200 ft on its stands.
class HighField : public RecordedSetting, public testing::WithParamInterface<const char*> {
protected:
  static constexpr double fieldFt = 2200.0;
  static constexpr double raisedByFt = fieldFt - 125.0;
  HighField() { parkAtLosAngeles(fieldFt); }
};

TEST_P(HighField, ShowsNothingAPilotWouldNotAccept) {
  ReaderSetting setting = lf_readerAtLosAngeles();
  setting.parkAirport = GeoPosition{laxLat, laxLon};
  setting.parkElevationFt = fieldFt;
  setting.altitudeOffsetFt = raisedByFt;
  flyAndExpectNothingUnaccepted(
      gf_readRecording(recordingPath(GetParam()), setting), losAngelesGround(raisedByFt),
      {{Unaccepted::LiftOffWithoutRoll, {"N2092L"}}, {Unaccepted::FasterThanReported, {"ASA1007", "DAL40"}}});
}

INSTANTIATE_TEST_SUITE_P(BothRecordings, HighField, testing::ValuesIn(recordings),
                         [](const auto& info) { return lf_recordingName(info.param); });

// e. Stale repeats: the last airborne report of each arrival sent again about once a second
// for a minute after its touchdown, among its ground reports; Los Angeles the park airport on
// its stands.
class StaleRepeats : public RecordedSetting, public testing::WithParamInterface<const char*> {
protected:
  StaleRepeats() { parkAtLosAngeles(125.0); }
};

TEST_P(StaleRepeats, AfterTouchdownShowNothingAPilotWouldNotAccept) {
  ReaderSetting setting = lf_readerAtLosAngeles();
  setting.parkAirport = GeoPosition{laxLat, laxLon};
  setting.parkElevationFt = 125.0;
  flyAndExpectNothingUnaccepted(
      gf_withStaleRepeats(gf_readRecording(recordingPath(GetParam()), setting)), losAngelesGround(),
      {{Unaccepted::LiftOffWithoutRoll, {"N2092L"}}, {Unaccepted::FasterThanReported, {"ASA1007", "DAL40"}}});
}

INSTANTIATE_TEST_SUITE_P(BothRecordings, StaleRepeats, testing::ValuesIn(recordings),
                         [](const auto& info) { return lf_recordingName(info.param); });

} // namespace
