/*
 * Builds a fixture that places ground traffic and stands around the Los Angeles reference point
 * from metre offsets, which are converted to nautical miles for latNorth and lonEast. GroundTest
 * sets up a loaded park airport and a fixed tick for each test, and on teardown clears the stands,
 * reservations and the update count. setStands replaces the stand list, then numbers and links it
 * before announcing the change. taxiing appends one active, taxiing Large aircraft and returns it
 * for the test to adjust.
 */
#pragma once
// Aircraft on the ground at Los Angeles for the ground motion and stand tests: positions
// given in metres north and east of one point, stands laid out the same way, and points of a
// stream made to order.
#include "airports/park_airport.h"
#include "core/geodesy.h"
#include "core/shell/requests.h"
#include "traffic/parking/park_airports.h"
#include "traffic/parking/stand_queries.h"
#include "traffic_fixture.h"

#include <string>

namespace traffic_testing {

// One nautical mile is 1852 m, so 926 m gives 0.5 nm.
inline constexpr double metresToNm(double metres) { return metres / 1852.0; }

inline GeoPosition metresAt(double northMetres, double eastMetres = 0.0) {
  return {latNorth(metresToNm(northMetres)), lonEast(metresToNm(eastMetres))};
}

// Metres from the reference point, north and east.
inline double northOf(double lat) { return (lat - laxLat) * 60.0 * 1852.0; }
// A degree of longitude is shortened by the cosine of the reference latitude; a minute of latitude
// counts as one nautical mile.
inline double eastOf(double lon) { return (lon - laxLon) * 60.0 * std::cos(laxLat * degToRad) * 1852.0; }

inline FeedPoint groundPoint(double northMetres, double eastMetres, double speedKt, std::int32_t dueTick,
                             bool still = false) {
  const GeoPosition p = metresAt(northMetres, eastMetres);
  FeedPoint f;
  f.latitude = p.latitude;
  f.longitude = p.longitude;
  f.groundSpeed = speedKt;
  f.trueAirspeed = speedKt;
  f.dueTick = dueTick;
  // The still flag travels in extraFlag.
  f.extraFlag = still;
  return f;
}

inline StandData standAt(std::string name, double northMetres, double eastMetres, double headingDeg,
                         double radiusMetres, bool cargo = false) {
  const GeoPosition p = metresAt(northMetres, eastMetres);
  // The heading is stored in radians, so 90 becomes pi/2.
  return StandData(std::move(name), {}, p.latitude, p.longitude, headingDeg * degToRad, radiusMetres, cargo, false,
                   false);
}

class GroundTest : public TrafficTest {
protected:
  GroundTest() {
    currentParkAirport = {};
    currentParkAirport.code = "KLAX";
    currentParkAirport.lat = laxLat;
    currentParkAirport.lon = laxLon;
    reservedStand.clear();
    parkAirportLoaded.store(true);
    // Tests read this starting clock through gf_tickCounter and offset their due ticks from it.
    setTick(100'000);
  }
  ~GroundTest() override {
    standList.clear();
    // The change is announced after clearing, so the next test starts without this test's stands.
    gf_standListReplaced();
    currentParkAirport = {};
    reservedStand.clear();
    parkAirportLoaded.store(false);
    standUpdateCount = 0;
  }

  void setStands(StandList stands) {
    standList = std::move(stands);
    // Stands must be numbered and linked before the replacement is announced.
    gf_numberAndLinkStands(standList);
    gf_standListReplaced();
  }

  // An active Large (B738, half span 0.02 nm) on the ground at a place, heading north, with
  // the points given.
  LiveAircraft& taxiing(std::uint32_t hexid, double northMetres, double eastMetres, std::vector<FeedPoint> points,
                        std::int32_t objectId = 7) {
    Report r;
    r.hexid = hexid;
    // The callsign takes the last three decimal digits, so hexid 1001 gives "TAX1".
    r.callsign = "TAX" + std::to_string(hexid % 1000);
    r.altitude = 0;
    const GeoPosition p = metresAt(northMetres, eastMetres);
    r.lat = p.latitude;
    r.lon = p.longitude;
    TrafficData d = r.data();
    AircraftInfoData info(d);
    info.hexid = hexid;
    info.airline = "AAL";
    info.category = SizeCategory::Large;
    info.halfSpanNm = 0.02;
    // The turn rate and stand speed come from the Large tables, matching the category set above.
    info.currentTurnRate = gf_groundTurnRate(SizeCategory::Large);
    info.standSpeedKt = gf_categoryRow(SizeCategory::Large).standSpeedKt;
    traffic.liveList.emplace_back(d.point, std::move(info), r.time);
    LiveAircraft& ac = traffic.liveList.back();
    ac.feedPoints.assign(points.begin(), points.end());
    ac.aircraft.state = LiveState::Active;
    ac.aircraft.objectId = objectId;
    ac.aircraft.aircraftInfo.liveryTitle = "Boeing 737-800 Test";
    ac.lat = p.latitude;
    ac.lon = p.longitude;
    ac.altitude = 0.0;
    ac.onGround = true;
    ac.phase = FlightPhase::Taxi;
    ac.previousPhase = FlightPhase::Flying;
    return ac;
  }

  static std::size_t countEvents(SimEventId id) {
    // Counts a copy of the sent events for the given id, giving zero when none match.
    const auto events = eventsSent();
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [id](const ClientEventData& e) { return e.eventId == id; }));
  }
};

} // namespace traffic_testing
