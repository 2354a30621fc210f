// Conflicts between aircraft: statics in the way, static twins, ghosts, and live aircraft that
// want the same or a neighbouring stand.
#include "traffic/motion/conflicts.h"
#include "traffic_fixture.h"

#include <limits>

using namespace traffic_testing;

namespace {

// The fixture builds statics, stands and live aircraft straight into the shared traffic lists and
// standList. Each test clears those lists itself wherever it loops over cases.
class Conflicts : public TrafficTest {
protected:
  // A static aircraft on a stand `northNm` north of Los Angeles, named after the stand.
  AircraftData& parkedStatic(std::int32_t stand, double northNm, double halfSpanNm = 0.01,
                             LiveState state = LiveState::Active) {
    AircraftInfoData info;
    // hexid 100 + stand and objectId 2000 + stand tie each static to its stand. Stand 7's static
    // is STA7*, and its removal queues 2007 in removeBacklog.
    info.hexid = static_cast<std::uint32_t>(100 + stand);
    info.callsign = "STA" + std::to_string(stand) + "*";
    info.halfSpanNm = halfSpanNm;
    // The static stands at the stand's position with heading 0 and is not on a cargo stand.
    traffic.staticList.emplace_back(std::move(info), stand, latNorth(northNm), laxLon, 0.0, false);
    AircraftData& s = traffic.staticList.back();
    s.state = state;
    s.objectId = 2000 + stand;
    return s;
  }
  // Every stand lies on the Los Angeles longitude, northNm north of it; adjacent lists the stand
  // numbers treated as its neighbours.
  static void addStand(std::int32_t number, std::string name, double northNm, std::vector<std::int32_t> adjacent = {}) {
    StandData stand;
    stand.number = number;
    stand.name = std::move(name);
    stand.lat = latNorth(northNm);
    stand.lon = laxLon;
    stand.adjacent = std::move(adjacent);
    standList.push_back(std::move(stand));
  }
  // A live aircraft in the simulator with this callsign, parked on `stand` when not 0.
  static LiveAircraft& liveAs(std::uint32_t n, std::string callsign, std::int32_t stand = 0,
                              FlightPhase phase = FlightPhase::Parked) {
    // The hexid is firstHexid + n and the second value is 1001 + n, which is what lands in
    // removeBacklog when the aircraft is removed; for n = 1 that is 1002.
    LiveAircraft& ac = active(firstHexid + n, static_cast<std::int32_t>(1001 + n), 0.0);
    ac.aircraft.aircraftInfo.callsign = std::move(callsign);
    ac.aircraft.standNumber = stand;
    ac.phase = phase;
    // Every aircraft made here counts as on the ground, whatever phase it is given.
    ac.onGround = true;
    return ac;
  }
};

} // namespace

TEST_F(Conflicts, ATaxiingAircraftRemovesTheFirstStaticItWouldTouch) {
  struct Case {
    const char* name;
    double northNm;
    LiveState staticState;
    bool sameCallsign, landingRoll, lostPosition;
    bool removed;
  };
  // A NaN latitude stands for an aircraft whose position cannot be measured.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Half spans 0.01 and 0.009 nm: they touch up to 0.0209 nm.
  const Case cases[] = {
      {"at 0.020 nm", 0.020, LiveState::Active, false, false, false, true},
      {"at 0.021 nm", 0.021, LiveState::Active, false, false, false, false},
      {"static still being created", 0.010, LiveState::Adding2Sim, false, false, false, false},
      {"static with the aircraft's callsign", 0.010, LiveState::Active, true, false, false, false},
      {"on its landing roll", 0.010, LiveState::Active, false, true, false, false},
      {"without a usable position", 0.010, LiveState::Active, false, false, true, false},
  };
  // Each case starts from empty lists, because the helpers append to global state and a static
  // left from the previous case would be the first one hit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    traffic.staticList.clear();
    traffic.removeBacklog.clear();
    standList.clear();
    addStand(7, "B3", c.northNm);
    AircraftData& s = parkedStatic(7, c.northNm, 0.01, c.staticState);
    LiveAircraft& l = liveAs(0, "AAL123", 0, FlightPhase::Taxi);
    l.aircraft.aircraftInfo.halfSpanNm = 0.009;
    l.landingRoll = c.landingRoll;
    if (c.sameCallsign) s.aircraftInfo.callsign = "AAL123";
    if (c.lostPosition) l.lat = nan;
    // A static is expected to be removed only if it is active, is not the aircraft's own callsign
    // and lies within touching distance. The aircraft also must not be on its landing roll and
    // must have a usable position.
    gf_removeCollidingStatic(l);
    // A removal turns the static to RemovingFromSim and queues its objectId. Otherwise the state
    // it was given stays as it was.
    EXPECT_EQ(traffic.staticList[0].state, c.removed ? LiveState::RemovingFromSim : c.staticState);
    EXPECT_EQ(traffic.removeBacklog, c.removed ? RemoveBacklog{2007} : RemoveBacklog{});
    // Where it was checked, unless it is rolling out.
    EXPECT_EQ(l.conflictCheckLon, c.landingRoll ? 0.0 : laxLon);
  }
  // The removal case logs the stand name padded to eight columns, then the static's callsign, then
  // the live callsign.
  EXPECT_TRUE(log.contains("B3      : STA7*    removed for collision avoidance with static AAL123"));
}

// Both statics are within reach of the parking aircraft.
TEST_F(Conflicts, OnlyOneStaticGoesACall) {
  addStand(1, "A1", 0.005);
  addStand(2, "A2", 0.010);
  parkedStatic(1, 0.005);
  parkedStatic(2, 0.010);
  LiveAircraft& l = liveAs(0, "AAL123", 0, FlightPhase::Parking);
  l.aircraft.aircraftInfo.halfSpanNm = 0.01;
  // One call removes only the first static it would touch; the second is left for the next call.
  gf_removeCollidingStatic(l);
  EXPECT_EQ(traffic.staticList[0].state, LiveState::RemovingFromSim);
  EXPECT_EQ(traffic.staticList[1].state, LiveState::Active);
  gf_removeCollidingStatic(l);
  EXPECT_EQ(traffic.staticList[1].state, LiveState::RemovingFromSim);
  // The backlog keeps removal order: stand 1's static (2001), then stand 2's (2002).
  EXPECT_EQ(traffic.removeBacklog, (RemoveBacklog{2001, 2002}));
}

// A static twin is matched by registration, callsign, either side's coupled callsign or a
// trailing-underscore ghost of the static's callsign. A callsign that merely starts the same does
// not match.
TEST_F(Conflicts, TheStaticTwinOfALiveAircraftIsRemoved) {
  struct Case {
    const char* name;
    std::string callsign, coupled2, registration; // the live aircraft's
    std::string staticCoupled1, staticCoupled2, staticRegistration;
    bool onGround;
    const char* line; // the log line of a removal, null when the static stays
  };
  const Case cases[] = {
      {"same registration before the callsign", "KLM601", "", "PH-BFA", "KLM601", "", "PH-BFA", true,
       "B3      : STA7*    PH-BFA removed, new on ground 'KLM601' has same regcode PH-BFA"},
      {"same callsign", "KLM601", "", "", "KLM601", "KLM602", "", false,
       "B3      : STA7*    'KLM601 KLM602' removed, new airborne KLM601 'KLM601' '' has same callsign"},
      {"the static's coupled callsign", "KLM602", "", "", "KLM601", "KLM602", "", true,
       "B3      : STA7*    'KLM601 KLM602' removed, new on ground KLM602 'KLM602' '' has coupled callsign"},
      {"the live aircraft's coupled callsign", "KLM602", "KLM601", "", "KLM601", "", "", true,
       "B3      : STA7*    'KLM601 ' removed, new on ground KLM602 'KLM602' 'KLM601' has coupled callsign"},
      {"a ghost of the static's callsign", "KLM601_", "", "", "KLM601", "", "", true,
       "B3      : STA7*    'KLM601 ' removed, new on ground KLM601_ 'KLM601_' '' has coupled callsign"},
      {"another aircraft", "KLM603", "", "PH-BFB", "KLM601", "KLM602", "PH-BFA", true, nullptr},
      {"without coupled callsigns", "KLM603", "", "", "", "", "", true, nullptr},
      {"a callsign that only begins like the static's", "KLM6011", "", "", "KLM601", "", "", true, nullptr},
  };
  addStand(7, "B3", 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    traffic.staticList.clear();
    // Not the static of a stand option any more: no twin.
    parkedStatic(6, 0.4, 0.01, LiveState::Adding2Sim).aircraftInfo.coupledCallsign1 = c.callsign;
    AircraftData& s = parkedStatic(7, 0.5);
    s.aircraftInfo.coupledCallsign1 = c.staticCoupled1;
    s.aircraftInfo.coupledCallsign2 = c.staticCoupled2;
    s.aircraftInfo.registration = c.staticRegistration;
    LiveAircraft& l = liveAs(0, c.callsign, 0, FlightPhase::Flying);
    l.aircraft.aircraftInfo.coupledCallsign1 = c.callsign;
    l.aircraft.aircraftInfo.coupledCallsign2 = c.coupled2;
    l.aircraft.aircraftInfo.registration = c.registration;
    // onGround only changes the log text, "new on ground" against "new airborne"; the match itself
    // does not depend on it.
    gf_removeStaticTwin(l, c.onGround);
    // Only the active static on stand 7 may go; the one on stand 6 stays in Adding2Sim.
    EXPECT_EQ(traffic.staticList[0].state, LiveState::Adding2Sim);
    EXPECT_EQ(traffic.staticList[1].state, c.line ? LiveState::RemovingFromSim : LiveState::Active);
    if (c.line) {
      EXPECT_TRUE(log.contains(c.line));
    }
  }
}

// Ghosts are live aircraft whose callsign is the plain one with a trailing '_'.
TEST_F(Conflicts, AGhostGivesWayAndIsRemembered) {
  addStand(3, "C4", 0.2);
  LiveAircraft& leaving = liveAs(0, "DAL9_", 0, FlightPhase::Taxi);
  leaving.aircraft.state = LiveState::RemovingFromSim;
  liveAs(1, "DAL9_", 3, FlightPhase::Parked);
  liveAs(2, "DAL9_", 0, FlightPhase::Taxi);
  // An aircraft already being removed is passed over, and each call removes one more ghost.
  lf_removeGhost("DAL9");
  EXPECT_EQ(live(firstHexid + 1)->aircraft.state, LiveState::RemovingFromSim);
  EXPECT_EQ(live(firstHexid + 2)->aircraft.state, LiveState::Active);
  // The ghost's callsign is remembered in ghostList, and 1002 is aircraft n = 1's removal.
  EXPECT_EQ(traffic.ghostList, (GhostList{"DAL9_"}));
  EXPECT_EQ(traffic.removeBacklog, (RemoveBacklog{1002}));
  EXPECT_TRUE(log.contains("C4      : DAL9_    is a ghost and will be removed, continue with DAL9"));

  lf_removeGhost("DAL9");
  EXPECT_EQ(live(firstHexid + 2)->aircraft.state, LiveState::RemovingFromSim);
  // The second ghost has no stand, so the stand column of the log line is blank.
  EXPECT_TRUE(log.contains("          DAL9_    is a ghost and will be removed, continue with DAL9"));
  EXPECT_EQ(traffic.ghostList, (GhostList{"DAL9_"})) << "a callsign is remembered once, however often it haunts";

  // No ghost left: nothing happens.
  lf_removeGhost("DAL9");
  // The third call finds no ghost left, so neither list grows.
  EXPECT_EQ(traffic.ghostList.size(), 1u);
  EXPECT_EQ(traffic.removeBacklog.size(), 2u);

  // The twin without '_' counts only while it is not being removed.
  EXPECT_FALSE(lf_hasPlainTwin("DAL9__"));
  liveAs(3, "UAL5", 0, FlightPhase::Taxi);
  EXPECT_TRUE(lf_hasPlainTwin("UAL5_"));
  live(firstHexid + 3)->aircraft.state = LiveState::RemovingFromSim;
  // Once UAL5 is being removed, it stops counting as the plain twin of UAL5_.
  EXPECT_FALSE(lf_hasPlainTwin("UAL5_"));
}

// lf_mayTakeStand returns whether the newcomer may have the stand. As a side effect, it may also
// remove the live aircraft holding it.
TEST_F(Conflicts, ALiveAircraftMayTakeAStandFromAnotherOrBeRefused) {
  struct Case {
    const char* name;
    std::string holder; // callsign of the live aircraft on the stand
    FlightPhase phase;
    LiveState state;
    bool reportSeen;
    std::string newcomer;
    bool mayTake, holderRemoved;
    const char* line;
  };
  const Case cases[] = {
      {"the holder taxis away", "AAL1", FlightPhase::Taxi, LiveState::Active, false, "UAL2", true, false, nullptr},
      {"the holder is being created", "AAL1", FlightPhase::Parked, LiveState::Adding2Sim, false, "UAL2", true, false,
       nullptr},
      {"same callsign", "AAL1", FlightPhase::Parked, LiveState::Active, true, "AAL1", true, true,
       "D1      : AAL1     ac with same callsign AAL1 wants it, remove existing ... "},
      {"the newcomer is the holder's ghost", "AAL1", FlightPhase::PushedBack, LiveState::Active, false, "AAL1_", false,
       false, nullptr},
      {"the holder is the newcomer's ghost", "AAL1_", FlightPhase::Parked, LiveState::Active, true, "AAL1", true, true,
       "D1      : AAL1_    ghost, replace by AAL1"},
      {"the holder is some ghost", "DAL7_", FlightPhase::PushingBack, LiveState::Active, true, "UAL2", true, true,
       "D1      : DAL7_    ghost, replace by UAL2"},
      {"a ghost never pushes a plain callsign off", "AAL1", FlightPhase::Parked, LiveState::Active, false, "UAL2_",
       false, false, nullptr},
      {"a callsign that only ends like the holder's", "AAL12", FlightPhase::Parked, LiveState::Active, true, "AAL1",
       false, false, nullptr},
      {"the holder's reports show it at its stand", "AAL1", FlightPhase::Parked, LiveState::Active, true, "UAL2", false,
       false, nullptr},
      {"the holder is not seen at its stand", "AAL1", FlightPhase::Parked, LiveState::Active, false, "UAL2", true, true,
       "D1      : AAL1     removed because another live UAL2 wants the stand ..."},
  };
  addStand(5, "D1", 0.3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    // The holder is put on stand 5 in the given phase and state. standReportSeen says whether its
    // reports show it at the stand.
    LiveAircraft& holder = liveAs(0, c.holder, 5, c.phase);
    holder.aircraft.state = c.state;
    holder.standReportSeen = c.reportSeen;
    EXPECT_EQ(lf_mayTakeStand(5, c.newcomer), c.mayTake);
    // A holder is removed only where the newcomer wins by removing it. A holder that is leaving or
    // still being created simply lets the newcomer in and stays as it is.
    EXPECT_EQ(live()->aircraft.state, c.holderRemoved ? LiveState::RemovingFromSim : c.state);
    if (c.line) {
      EXPECT_TRUE(log.contains(c.line));
    }
  }
  // Nobody on the stand.
  EXPECT_TRUE(lf_mayTakeStand(6, "UAL2_"));

  // An aircraft that only kept the stand's number (it stopped short of it and taxied on) does
  // not hide the one standing there.
  traffic.liveList.clear();
  liveAs(0, "DAL5", 5, FlightPhase::Taxi);
  liveAs(1, "AAL1", 5, FlightPhase::Parked).standReportSeen = true;
  // A taxiing DAL5 still carries stand 5's number, but the parked, seen AAL1 decides, so UAL2 is
  // refused.
  EXPECT_FALSE(lf_mayTakeStand(5, "UAL2"));
  live(firstHexid + 1)->standReportSeen = false;
  // Once AAL1 is no longer seen, it is removed, and DAL5, which only kept the number, stays
  // active.
  EXPECT_TRUE(lf_mayTakeStand(5, "UAL2"));
  EXPECT_EQ(live(firstHexid)->aircraft.state, LiveState::Active);
  EXPECT_EQ(live(firstHexid + 1)->aircraft.state, LiveState::RemovingFromSim);
}

// Stand 1's neighbours are 3 and 2, and only stand 2's occupant can be measured against an arrival
// there.
TEST_F(Conflicts, ANeighbourThatWouldTouchKeepsASpawnOffOrMakesWayForAnArrival) {
  // Half spans from the reference data: B738 0.02 nm, B744 0.03 nm; they touch up to 0.055 nm.
  struct Case {
    const char* name;
    double neighbourNorthNm;
    FlightPhase phase;
    std::string neighbourCallsign;
    bool conflict;
  };
  const Case cases[] = {
      {"parked at 0.05 nm", 0.05, FlightPhase::Parked, "KLM9", true},
      {"parked at 0.06 nm", 0.06, FlightPhase::Parked, "KLM9", false},
      {"pushing back at 0.05 nm", 0.05, FlightPhase::PushingBack, "KLM9", true},
      {"pushed back at 0.05 nm", 0.05, FlightPhase::PushedBack, "KLM9", false},
      {"taxiing at 0.05 nm", 0.05, FlightPhase::Taxi, "KLM9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    traffic.liveList.clear();
    standList.clear();
    // The adjacent lists go both ways, so each neighbour points back at stand 1.
    addStand(1, "E1", 0.0, {3, 2});
    addStand(2, "E2", c.neighbourNorthNm, {1});
    addStand(3, "E3", 0.0, {1}); // at 0/0 in the file: no position to measure
    standList.back().lat = 0.0;
    standList.back().lon = 0.0;
    LiveAircraft& arriving = liveAs(0, "AAL123", 0, FlightPhase::Taxi);
    LiveAircraft& neighbour = liveAs(1, c.neighbourCallsign, 2, c.phase);
    neighbour.aircraft.aircraftInfo.type = "B744";
    liveAs(2, "UAL4", 3, FlightPhase::Parked).aircraft.aircraftInfo.type = "B744";
    // A copy of stand 1 is taken, so it is not affected when later cases clear and rebuild
    // standList.
    const StandData target = standList[0];
    // A conflict needs the neighbour parked or pushing back and within touching distance; the
    // result is the neighbour's stand number. At 0.06 nm, or pushed back or taxiing, there is
    // none.
    EXPECT_EQ(lf_findAdjacentConflict(target, *live()), c.conflict ? std::optional<std::int32_t>(2) : std::nullopt);
    // Clearing stand 3 never touches UAL4, whose stand has no position. Clearing stand 2 removes
    // the neighbour only where a conflict was found.
    lf_clearAdjacentStand(3, *live(), target);
    lf_clearAdjacentStand(2, *live(), target);
    EXPECT_EQ(live(firstHexid + 1)->aircraft.state, c.conflict ? LiveState::RemovingFromSim : LiveState::Active);
    EXPECT_EQ(live(firstHexid + 2)->aircraft.state, LiveState::Active);
    (void)arriving;
  }
  EXPECT_TRUE(log.contains("E2      : KLM9     removed by parking AAL123 at adjacent and possibly colliding stand E1"));

  // The aircraft itself on the neighbouring stand (it is moving over) is no conflict.
  traffic.liveList.clear();
  // Puts stand 2 back within touching distance, so only the callsign can keep the next check from
  // finding a conflict.
  standList[1].lat = latNorth(0.05);
  liveAs(0, "AAL123", 0, FlightPhase::Taxi);
  liveAs(1, "AAL123", 2, FlightPhase::Parked);
  // The neighbour shares the arriving aircraft's callsign, so it is the same flight moving over
  // and no conflict is found.
  EXPECT_EQ(lf_findAdjacentConflict(standList[0], *live()), std::nullopt);

  // Nor does one that only kept the neighbouring stand's number hide the aircraft parked there.
  traffic.liveList.clear();
  liveAs(0, "AAL123", 0, FlightPhase::Taxi);
  liveAs(1, "DAL5", 2, FlightPhase::Taxi);
  liveAs(2, "KLM9", 2, FlightPhase::Parked).aircraft.aircraftInfo.type = "B744";
  // The taxiing DAL5 only kept stand 2's number; the parked B744 KLM9 is still found, and only
  // KLM9 is removed.
  EXPECT_EQ(lf_findAdjacentConflict(standList[0], *live()), std::optional<std::int32_t>(2));
  lf_clearAdjacentStand(2, *live(), standList[0]);
  EXPECT_EQ(live(firstHexid + 1)->aircraft.state, LiveState::Active);
  EXPECT_EQ(live(firstHexid + 2)->aircraft.state, LiveState::RemovingFromSim);
}
