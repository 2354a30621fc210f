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

// The fields whose traffic the recordings show low or on the ground, at their real reference
// points and elevations (feet), and the streets under the police heliport of downtown Los
// Angeles, where a helicopter hovers low. The airports file has some of these elevations
// wrong (KHHR 6948, KSMO 8972, KTOA 11464): they are written here.
const std::vector<Field>& lf_losAngelesFields() {
  static const std::vector<Field> fields{
      {"KLAX", {33.9425, -118.4081}, 125.0},
      {"KLGB", {33.8177, -118.1516}, 60.0},
      {"KHHR", {33.9228, -118.3352}, 66.0},
      {"KSMO", {34.0158, -118.4513}, 177.0},
      {"KTOA", {33.8034, -118.3396}, 103.0},
      {"KVNY", {34.2098, -118.4900}, 802.0},
      {"KBUR", {34.2007, -118.3587}, 778.0},
      {"KSNA", {33.6757, -117.8682}, 56.0},
      {"KFUL", {33.8720, -117.9798}, 96.0},
      {"KCPM", {33.8900, -118.2437}, 97.0},
      {"KEMT", {34.0861, -118.0348}, 296.0},
      {"KONT", {34.0560, -117.6012}, 944.0},
      {"KCNO", {33.9747, -117.6366}, 650.0},
      {"KSLI", {33.7900, -118.0516}, 32.0},
      {"KWHP", {34.2593, -118.4134}, 1003.0},
      {"KPOC", {34.0916, -117.7818}, 1011.0},
      {"downtown heliport", {34.0525, -118.2320}, 270.0},
  };
  return fields;
}

const Field& lf_field(const std::string& code) {
  for (const Field& field : lf_losAngelesFields())
    if (field.code == code) return field;
  throw std::invalid_argument("no field " + code);
}

constexpr const char* recordings[] = {"KLAX_20200617_2152.csv", "KLAX_20210125_Test.csv"};

std::string lf_recordingName(const std::string& file) { return file.substr(5, 8); }

GroundModel lf_losAngelesGround(double raisedByFt = 0.0) {
  GroundModel ground;
  ground.terrain = Terrain(lf_losAngelesFields()).raisedBy(raisedByFt);
  return ground;
}

// The reader of a program whose user is at Los Angeles, with the range of the existing runs.
ReaderSetting lf_readerAtLosAngeles() {
  ReaderSetting setting;
  setting.reference = {laxLat, laxLon};
  setting.rangeNm = 100.0;
  return setting;
}

class RecordedSetting : public RecordedTrafficTest {
protected:
  // Flies every flight of the recording over the ground and expects nothing a pilot would
  // not accept: every rule of the harness and every pilot check at 0.
  void flyAndExpectNothingUnaccepted(const Recording& recording, GroundModel ground) {
    ASSERT_FALSE(recording.reports.empty());
    trafficQnh.store(recording.qnh.value_or(1013));
    MotionHarness h(fake, std::move(ground));
    h.keepTrack = false;
    fly(h, recording);
    const std::string what = found(h);
    for (const Broken kind : {Broken::NotFinite, Broken::Misaimed, Broken::TooFast, Broken::Jump, Broken::GroundTurn,
                              Broken::AirTurn, Broken::Climb, Broken::Sink, Broken::HardTouchdown})
      EXPECT_EQ(h.brokenCount(kind), 0) << gf_brokenName(kind) << "\n" << what;
    for (const Unaccepted kind : allUnaccepted)
      EXPECT_EQ(h.pilotChecks.count(kind), 0) << gf_unacceptedName(kind) << "\n" << what;
  }
};

// a. No park airport: Los Angeles without stand data. Its many arrivals land where the reader
// drops every report on the ground, and no stand waits for them.
class NoParkAirport : public RecordedSetting, public testing::WithParamInterface<const char*> {};

TEST_P(NoParkAirport, ArrivalsWithoutGroundReportsShowNothingAPilotWouldNotAccept) {
  flyAndExpectNothingUnaccepted(gf_readRecording(recordingPath(GetParam()), lf_readerAtLosAngeles()),
                                lf_losAngelesGround());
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
  flyAndExpectNothingUnaccepted(gf_readRecording(recordingPath(GetParam().file), setting), lf_losAngelesGround());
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
  flyAndExpectNothingUnaccepted(gf_readRecording(recordingPath(GetParam().file), setting), lf_losAngelesGround());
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
  flyAndExpectNothingUnaccepted(gf_readRecording(recordingPath(GetParam()), setting), lf_losAngelesGround(raisedByFt));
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
  flyAndExpectNothingUnaccepted(gf_withStaleRepeats(gf_readRecording(recordingPath(GetParam()), setting)),
                                lf_losAngelesGround());
}

INSTANTIATE_TEST_SUITE_P(BothRecordings, StaleRepeats, testing::ValuesIn(recordings),
                         [](const auto& info) { return lf_recordingName(info.param); });

} // namespace
