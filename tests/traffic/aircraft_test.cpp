/*
 * Tests the aircraft records and the text helpers around them. AircraftInfoData takes its size
 * category, half span and flare and touchdown ticks from a traffic report and the global
 * dbaseTables; LiveAircraft and AircraftData are checked in their starting state. The name lookups
 * are expected to throw std::out_of_range past their last value, and the callsign, route and
 * log-text formatters are checked. The fixture fills dbaseTables in SetUp and empties it in
 * TearDown, so no test sees another's reference data.
 */
#include "core/refdata/dbase_tables.h"
#include "records/aircraft.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <stdexcept>

namespace {

// Turns the pitches, held in radians, into degrees so they can be compared with round figures; for
// example, pi / 2 gives 90.
constexpr double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

class AircraftRecords : public ::testing::Test {
protected:
  void SetUp() override {
    // Resets the whole table set before filling it, so entries left by an earlier test cannot
    // change a category or a half span here.
    dbaseTables = {};
    dbaseTables.aircraftTypes = {"A320", "B744"};
    dbaseTables.largeTypes = {"A320"};
    dbaseTables.heavyTypes = {"B744"};
    // Only the A320 has its own half span; any other type is expected to fall back to
    // categoryHalfSpans, where Light gets the first entry, 0.001.
    dbaseTables.halfSpans = {{"A320", 0.0097}};
    dbaseTables.categoryHalfSpans = {0.001, 0.002, 0.003, 0.004, 0.005, 0.006};
  }
  void TearDown() override { dbaseTables = {}; }

  // Builds the smallest report the constructors need: a type, a callsign, an origin, a
  // registration, a latitude and a due tick of 3000.
  static TrafficData report(std::string type, std::string callsign) {
    TrafficData r;
    r.type = std::move(type);
    r.origin = "EHAM";
    r.callsign = std::move(callsign);
    r.registration = "PH-BXA";
    r.point.latitude = 52.3;
    r.point.dueTick = 3000;
    return r;
  }
};

} // namespace

TEST_F(AircraftRecords, InfoTakesSizeAndHandlingFromTheType) {
  // A320 is in largeTypes, so the expected category is Large, and its half span is the 0.0097 from
  // halfSpans, not a category default.
  const AircraftInfoData a320(report("A320", "KLM123"));
  EXPECT_EQ(a320.category, SizeCategory::Large);
  EXPECT_DOUBLE_EQ(a320.halfSpanNm, 0.0097);
  EXPECT_EQ(a320.flareTicks, 400);
  EXPECT_EQ(a320.touchdownTicks, 350);
  EXPECT_EQ(a320.callsign, "KLM123");
  EXPECT_EQ(a320.origin, "EHAM");
  // Fields the report does not carry keep their defaults: hexid 0, an empty livery title and no
  // turn rate.
  EXPECT_EQ(a320.hexid, 0u);
  EXPECT_TRUE(a320.liveryTitle.empty());
  EXPECT_EQ(a320.currentTurnRate, 0.0);

  // Unknown to every category set: Light, with its class's half span.
  const AircraftInfoData unknown(report("ZZZZ", "N1"));
  // ZZZZ is in none of the type sets, so it is expected to be Light, with 0.001 from
  // categoryHalfSpans and 250 flare ticks instead of the A320's 400.
  EXPECT_EQ(unknown.category, SizeCategory::Light);
  EXPECT_DOUBLE_EQ(unknown.halfSpanNm, 0.001);
  EXPECT_EQ(unknown.flareTicks, 250);
}

TEST_F(AircraftRecords, PitchesVaryOnlyByTheSignOfTheirJitter) {
  bool sawHigh = false, sawLow = false;
  // Each construction draws the jitter again. With 64 draws, both signs are expected to turn up,
  // which the check after the loop requires.
  for (int i = 0; i < 64; ++i) {
    const AircraftInfoData b744(report("B744", "KLM1"));
    const double rotation = degrees(b744.rotationPitch);
    const double climb = degrees(b744.climbPitch);
    // Rotation is -5 plus or minus 0.125 degrees, and climb is -12.5 plus or minus 0.625. Any
    // other value, or a mix of magnitudes, fails.
    EXPECT_TRUE(std::abs(rotation - -5.125) < 1e-9 || std::abs(rotation - -4.875) < 1e-9) << rotation;
    EXPECT_TRUE(std::abs(climb - -13.125) < 1e-9 || std::abs(climb - -11.875) < 1e-9) << climb;
    (rotation < -5 ? sawHigh : sawLow) = true;
  }
  EXPECT_TRUE(sawHigh && sawLow);
}

TEST_F(AircraftRecords, NewLiveAircraftStartsInBufferAtBirth) {
  const TrafficData r = report("A320", "KLM123");
  // 1234.5 is the report time the aircraft is born with; it comes back as lastReportTime.
  const LiveAircraft ac(r.point, AircraftInfoData(r), 1234.5);
  EXPECT_EQ(ac.aircraft.state, LiveState::Buffer);
  EXPECT_EQ(ac.phase, FlightPhase::Birth);
  EXPECT_EQ(ac.previousPhase, FlightPhase::Birth);
  EXPECT_EQ(ac.aircraft.leverStep, 5);
  EXPECT_EQ(ac.aircraft.flapsStep, 4);
  EXPECT_EQ(ac.aircraft.objectId, 0);
  EXPECT_EQ(ac.aircraft.standNumber, 0);
  // The birth point is the only feed point, so the aircraft starts with exactly the report it was
  // made from.
  ASSERT_EQ(ac.feedPoints.size(), 1u);
  EXPECT_EQ(ac.feedPoints.front(), r.point);
  EXPECT_FALSE(ac.curve.inUse());
  EXPECT_EQ(ac.agl, 2500.0);
  EXPECT_EQ(ac.maxEarlyTicks, 1000);
  EXPECT_EQ(ac.maxLateTicks, 1000);
  EXPECT_EQ(ac.takeOffCountdown, 1);
  EXPECT_EQ(ac.lastReportTime, 1234.5);
}

TEST_F(AircraftRecords, StaticAircraftTakesItsStand) {
  // The arguments are stand 7, its latitude and longitude, a heading of 1.5 and a cargo stand;
  // each is read back unchanged.
  const AircraftData ac(AircraftInfoData(report("A320", "KLM9")), 7, 33.94, -118.4, 1.5, true);
  EXPECT_EQ(ac.standNumber, 7);
  EXPECT_EQ(ac.standLat, 33.94);
  EXPECT_EQ(ac.standLon, -118.4);
  EXPECT_EQ(ac.standHeading, 1.5);
  EXPECT_TRUE(ac.cargoStand);
  EXPECT_EQ(ac.state, LiveState::Buffer);
  EXPECT_EQ(ac.parkedSince, (WeekTime{0, 0}));
  EXPECT_FALSE(ac.removalPending || ac.eraseNow || ac.creationCancelled);
}

// Each lookup takes the name from the value. One past the last value (6 for categories, 5 for
// states) or -1 for phases must throw std::out_of_range, not return a default.
TEST(AircraftNames, EveryValueHasItsNameAndOthersThrow) {
  EXPECT_EQ(gf_categoryName(SizeCategory::Buzjets), "Buzjets");
  EXPECT_EQ(gf_categoryName(SizeCategory::Rotorcraft), "Rotorcraft");
  EXPECT_EQ(gf_phaseName(FlightPhase::PushingBack), "pushing_back");
  EXPECT_EQ(gf_phaseName(FlightPhase::Birth), "birth");
  EXPECT_EQ(gf_stateName(LiveState::Adding2Sim), "adding2sim");
  EXPECT_EQ(gf_stateName(LiveState::RemovingFromSim), "removingfromsim");
  EXPECT_THROW(gf_categoryName(static_cast<SizeCategory>(6)), std::out_of_range);
  EXPECT_THROW(gf_phaseName(static_cast<FlightPhase>(-1)), std::out_of_range);
  EXPECT_THROW(gf_stateName(static_cast<LiveState>(5)), std::out_of_range);
  EXPECT_THROW(gf_categoryRow(static_cast<SizeCategory>(6)), std::out_of_range);
}

TEST(AircraftTexts, CallsignsAndLogTexts) {
  struct Case {
    const char* callsign;
    const char* airline; // "" for none
  };
  // Only a three-letter prefix followed by digits is expected to give an airline, and lower case
  // comes back upper-cased ("baw1" gives BAW). "N123AB", the two-letter "BA123", "ABC" without
  // digits and the empty callsign give none.
  for (const auto& c : {Case{"BAW123", "BAW"}, Case{"baw1", "BAW"}, Case{"N123AB", ""}, Case{"BA123", ""},
                        Case{"ABC", ""}, Case{"", ""}}) {
    const auto airline = gf_airlineFromCallsign(c.callsign);
    EXPECT_EQ(airline.value_or(""), c.airline) << c.callsign;
  }

  AircraftInfoData info;
  info.callsign = "KLM123";
  info.registration = "PH-BXA";
  info.airline = "KLM";
  info.type = "B738";
  // An empty route still fills eight columns, so log columns stay aligned.
  EXPECT_EQ(gf_formatRoute("", ""), "        ");
  EXPECT_EQ(gf_formatRoute("EHAM", ""), "EHAM->   ");
  // The callsign is padded to nine columns, and the registration is padded further in the long log
  // text than in the short one.
  EXPECT_EQ(gf_acLogText(info), "KLM123   PH-BXA            KLM B738");
  EXPECT_EQ(gf_acShortText(info), "KLM123   PH-BXA KLM B738");
  EXPECT_EQ(gf_airlineTypeRegText(info), "KLM B738 PH-BXA");
  // A callsign longer than the pad width is kept whole, not cut.
  EXPECT_EQ(gf_paddedCallsign("LONGCALLSIGN"), "LONGCALLSIGN");

  EXPECT_TRUE(gf_hasValidCallsign(info));
  // Nine characters are too long for a valid callsign, and '@' characters are rejected however
  // long the callsign is.
  info.callsign = "ABCDEFGHI";
  EXPECT_FALSE(gf_hasValidCallsign(info));
  info.callsign = "@@@@@@@@";
  EXPECT_FALSE(gf_hasValidCallsign(info));
  info.callsign = "AB12CD3";
  EXPECT_TRUE(gf_hasValidCallsign(info));
  // "AB12CD3" has no three-letter operator prefix, so the call returns false and leaves the
  // airline set earlier (KLM) untouched.
  EXPECT_TRUE(gf_setOperatorFromCallsign(info) == false && info.airline == "KLM");
  info.callsign = "dal77";
  // "dal77" gives an operator; the airline is overwritten with the upper-cased prefix.
  EXPECT_TRUE(gf_setOperatorFromCallsign(info));
  EXPECT_EQ(info.airline, "DAL");
}
