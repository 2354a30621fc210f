// Every flight of each recording, Los Angeles and New York, in the settings a pilot flies in
// and with what real feeds do: the park airport the recording was made for on its stands (or
// without stand data), no park airport, the pilot on the ground at another airport,
// altitudes off by the pressure of the day, a field high above the sea, a feed that repeats
// old reports, loses an aircraft's ground reports for minutes, sends one off the runway,
// loses a departure on the ground and finds it in the air, gives helicopters heights below
// the field; and light aircraft flying touch-and-goes. The ground lies at the real elevations
// of the fields the traffic visits; the reader takes the lines as the program would in that
// setting. In each, what a pilot would not accept is what the setting's table in
// recorded_offenders.cpp names, no more and no worse.
#include "recorded_traffic_fixture.h"

#include <array>
#include <string_view>

using namespace traffic_testing;
using namespace motion_harness;

namespace {

enum class Kind {
  Park,              // the park airport the recording was made for, as recorded
  NoPark,            // no park airport: ground reports dropped everywhere
  PilotAt,           // the pilot on the ground at another field, no park airport
  Lower,             // altitudes 300 ft lower, no QNH
  Higher,            // altitudes 300 ft higher, no QNH
  HighField,         // ground and reports 2,200 ft up
  StaleRepeats,      // the last airborne report repeated after each touchdown at the park airport
  LateGround,        // at the park airport the first ground report 60-170 s after the last airborne
  LateGroundRepeats, // the same with the last airborne report repeated meanwhile
  GroundAside,       // a fast-rolling ground report 100 m off the runway's line
  TaxiwayDeparture,  // a departure lost standing on a taxiway, found over a mile away in the air
  TouchAndGo,        // a light aircraft's touch-and-goes at a field whose ground reports are kept
  GroundPause,       // ground reports that pause six minutes and resume 1.5 nm on
  HelicoptersBelow,  // helicopters' reports 500 ft low, below the field, no QNH
  StaleAwayLast,     // away from a park airport, an arrival's last airborne report repeated
  StaleAwayOlder,    // the same with an older airborne report repeated
};

// The settings' names, in the order of `Kind`.
constexpr std::array<std::string_view, 16> kindNames{
    "park",
    "no-park",
    "pilot-at",
    "lower",
    "higher",
    "high-field",
    "stale-repeats",
    "late-ground",
    "late-ground-repeats",
    "ground-aside",
    "taxiway-departure",
    "touch-and-go",
    "ground-pause",
    "helicopters-below",
    "stale-away-last",
    "stale-away-older",
};

std::string lf_kindName(Kind kind) { return std::string(kindNames.at(static_cast<std::size_t>(kind))); }

struct Flight {
  Kind kind;
  const Home* home;
  const char* field = nullptr; // where the pilot is, or the touch-and-goes are flown
};

// "setting/recording", as the table names it.
std::string lf_settingName(const Flight& f) {
  return lf_kindName(f.kind) + (f.field ? std::string("-") + f.field : std::string()) + "/" + f.home->name;
}

void PrintTo(const Flight& f, std::ostream* os) { *os << lf_settingName(f); }

// The field 2,200 ft up, as a pilot finds on the high plains.
constexpr double highFieldFt = 2200.0;
// A pilot on the ground sees 10 nm of traffic; a pilot at the park airport who keeps the
// program's settings, 40 nm.
constexpr double groundRangeNm = 10.0;
constexpr double defaultRangeNm = 40.0;

class RecordedSetting : public RecordedTrafficTest, public testing::WithParamInterface<Flight> {
protected:
  // The recording as the reader takes it in the flight's setting, over its ground, with the
  // user and the park airport where the setting puts them.
  struct Prepared {
    Recording recording;
    GroundModel ground;
    bool changes = false; // the setting changes the recording: it must find aircraft to change
  };

  Prepared prepare(const Flight& f) {
    const std::vector<Field>& fields = f.home->fields();
    const Field& home = fieldOf(fields, f.home->field);
    userAwayFrom(home);
    ReaderSetting reader;
    reader.reference = home.position;
    reader.rangeNm = 100.0;
    Prepared p;
    p.ground.terrain = Terrain(fields);
    const auto parkAtHome = [&](double elevationFt) {
      parkAt(home, elevationFt, f.home->stands);
      reader.parkAirport = home.position;
      reader.parkElevationFt = elevationFt;
    };
    const auto pilotAt = [&](const Field& field, double range) {
      placeUser(field.position.latitude, field.position.longitude, field.elevationFt, true);
      COLLISION_USER_GND.set(true);
      rangeNm.store(range);
      reader.reference = field.position;
      reader.rangeNm = range;
    };
    // What real feeds do is flown with the pilot at the park airport in the program's own
    // settings, out of the traffic's way (the pilot's aircraft is no obstacle to it).
    const auto feedsAtHome = [&] {
      pilotAt(home, defaultRangeNm);
      COLLISION_USER_GND.set(false);
      parkAtHome(home.elevationFt);
    };
    const auto read = [&] { return gf_readRecording(recordingPath(f.home->file), reader); };
    switch (f.kind) {
    case Kind::Park:
      parkAtHome(home.elevationFt);
      p.recording = read();
      break;
    case Kind::NoPark:
      p.recording = read();
      break;
    case Kind::PilotAt:
      pilotAt(fieldOf(fields, f.field), groundRangeNm);
      p.recording = read();
      break;
    case Kind::Lower:
    case Kind::Higher:
      // The pressure of the day moves a feed's altitudes that far (10 hPa is about 300 ft),
      // and no QNH corrects them.
      parkAtHome(home.elevationFt);
      reader.altitudeOffsetFt = f.kind == Kind::Lower ? -300.0 : 300.0;
      reader.weather = false;
      p.recording = read();
      break;
    case Kind::HighField: {
      const double raisedByFt = highFieldFt - home.elevationFt;
      parkAtHome(highFieldFt);
      reader.altitudeOffsetFt = raisedByFt;
      p.ground.terrain = Terrain(fields).raisedBy(raisedByFt);
      p.recording = read();
      break;
    }
    case Kind::StaleRepeats:
      parkAtHome(home.elevationFt);
      p.recording = gf_withStaleRepeats(read());
      p.changes = true;
      break;
    case Kind::LateGround:
    case Kind::LateGroundRepeats:
      feedsAtHome();
      p.recording = gf_withLateGroundReports(read(), home.position, f.kind == Kind::LateGroundRepeats);
      p.changes = true;
      break;
    case Kind::GroundAside:
      feedsAtHome();
      p.recording = gf_withGroundReportAside(read(), 100.0);
      p.changes = true;
      break;
    case Kind::TaxiwayDeparture:
      feedsAtHome();
      p.recording = gf_withTaxiwayDepartures(read(), 1.0);
      p.changes = true;
      break;
    case Kind::TouchAndGo: {
      // The field is the park airport, without stand data, and the pilot stands on it: its
      // ground reports are kept.
      const Field& field = fieldOf(fields, f.field);
      pilotAt(field, groundRangeNm);
      parkAt(field, field.elevationFt, nullptr);
      reader.parkAirport = field.position;
      reader.parkElevationFt = field.elevationFt;
      p.recording = read();
      break;
    }
    case Kind::GroundPause:
      feedsAtHome();
      p.recording = gf_withGroundPauses(read(), 360.0, 1.5);
      p.changes = true;
      break;
    case Kind::HelicoptersBelow:
      // Pressure altitudes of a low pressure day, no QNH: a helicopter low over the field is
      // reported below it.
      feedsAtHome();
      reader.offsetTypes = {dbaseTables.rotorcraftTypes.begin(), dbaseTables.rotorcraftTypes.end()};
      reader.typeOffsetFt = -500.0;
      reader.weather = false;
      p.recording = read();
      break;
    case Kind::StaleAwayLast:
    case Kind::StaleAwayOlder:
      pilotAt(home, defaultRangeNm);
      COLLISION_USER_GND.set(false);
      p.recording = gf_withStaleRepeatsAway(read(), *p.ground.terrain,
                                            f.kind == Kind::StaleAwayLast ? StaleOf::Last : StaleOf::Older);
      p.changes = true;
      break;
    }
    return p;
  }
};

TEST_P(RecordedSetting, ShowsOnlyTheOffendersItsTableNames) {
  const Flight& f = GetParam();
  Prepared p = prepare(f);
  ASSERT_FALSE(p.recording.reports.empty());
  // A setting that changes the recording and finds no aircraft to change shows nothing.
  EXPECT_TRUE(!p.changes || p.recording.changedAircraft > 0) << "the setting found nothing to change";
  trafficQnh.store(p.recording.qnh.value_or(1013));
  MotionHarness h(fake, std::move(p.ground));
  h.keepTrack = false;
  fly(h, p.recording);
  expectOnlyKnownOffenders(lf_settingName(f), h);
}

std::vector<Flight> lf_flights() {
  std::vector<Flight> flights;
  const Kind everywhere[] = {Kind::Park,
                             Kind::NoPark,
                             Kind::Lower,
                             Kind::Higher,
                             Kind::HighField,
                             Kind::StaleRepeats,
                             Kind::LateGround,
                             Kind::LateGroundRepeats,
                             Kind::TaxiwayDeparture,
                             Kind::HelicoptersBelow,
                             Kind::StaleAwayLast,
                             Kind::StaleAwayOlder};
  for (const Home* home : {&klax2020, &klax2021, &kjfk2019})
    for (const Kind kind : everywhere) flights.push_back({kind, home});
  // The few minutes of 2021 hold no landing roll reported fast on the ground, and no taxi of
  // a mile and a half.
  for (const Home* home : {&klax2020, &kjfk2019})
    for (const Kind kind : {Kind::GroundAside, Kind::GroundPause}) flights.push_back({kind, home});
  for (const Home* home : {&klax2020, &klax2021})
    for (const char* field : {"KLGB", "KVNY"}) flights.push_back({Kind::PilotAt, home, field});
  for (const char* field : {"KJFK", "KTEB"}) flights.push_back({Kind::PilotAt, &kjfk2019, field});
  flights.push_back({Kind::TouchAndGo, &klax2020, "KSMO"});
  flights.push_back({Kind::TouchAndGo, &kjfk2019, "KFRG"});
  return flights;
}

INSTANTIATE_TEST_SUITE_P(Recordings, RecordedSetting, testing::ValuesIn(lf_flights()),
                         [](const testing::TestParamInfo<Flight>& info) {
                           std::string name;
                           for (const char c : lf_settingName(info.param))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

} // namespace
