// What the program learns at Los Angeles's real gates, shown whole. In one week live aircraft
// arrive at gates and leave them again under another flight number, through the arrival and
// departure steps; the renewals save what they taught; the pilot leaves. The program starts
// again, and a week later the plan puts each learned aircraft, its airline and type, on its
// gate at the half-hour it came, under its arrival callsign, and at the half-hour it left
// under its departure callsign; where nothing was learned nothing stands.
#include "airports/airport_files.h"
#include "airports/learned_writer.h"
#include "flightgear_parking.h"
#include "park_file_support.h"
#include "traffic/motion/stand_arrival.h"

namespace traffic_testing {
namespace {

// One stay at a gate on Wednesday, from its arrival to its departure half-hour.
struct Stay {
  std::uint32_t hexid;
  std::string registration;
  std::string airline;
  std::string type;
  std::string arrivalCallsign;
  std::string departureCallsign;
  std::int32_t arrival;
  std::int32_t departure;
  std::string gate; // chosen in the fixture
};

class LearningChainTest : public ParkFolderTest {
protected:
  LearningChainTest() {
    const auto parking = std::filesystem::path(HVM_DATA_DIR) / "stands" / "KLAX.parking.xml";
    klax = archive_standin::standsFromParkingList(parking, {"KLAX", "Los Angeles Intl", 125});
    archive_standin::writeStockFile(klax, myThirdpartyFolder);
    StandList linked = klax.stands;
    gf_numberAndLinkStands(linked);
    // Gates apart from the pilot's G1 and from each other.
    const auto g1 = std::find_if(linked.begin(), linked.end(), [](const StandData& s) { return s.name == "G1"; });
    pilotStand = *g1;
    std::set<std::int32_t> blocked{g1->number};
    blocked.insert(g1->adjacent.begin(), g1->adjacent.end());
    for (auto& stay : stays) {
      const auto gate = std::find_if(linked.begin(), linked.end(), [&](const StandData& s) {
        return !s.cargo && !s.ramp && !s.heli && !blocked.contains(s.number);
      });
      stay.gate = gate->name;
      blocked.insert(gate->number);
      blocked.insert(gate->adjacent.begin(), gate->adjacent.end());
    }
    writeParkFile("KLAX,G1\n");
    PARK_SOFT.set(false);
    LEARN_SOFT.set(false);
    MAX_FIT.set(0);
  }

  // The pilot stands at G1: Los Angeles becomes the park airport, its files are read and the
  // plan made.
  void pilotArrives() {
    ASSERT_TRUE(lf_readMyParkAirports());
    userOnTheGround({pilotStand.lat, pilotStand.lon});
    gf_updateParkAirport(true);
    ASSERT_EQ(currentParkAirport.code, "KLAX");
    gf_updateParkAirport(false);
    ASSERT_EQ(standList.size(), klax.stands.size());
  }
  // The pilot takes off and flies out of sight: the airport is left.
  void pilotLeaves() {
    userInTheAir(3000);
    traffic.userAcState.latitude = latNorth(40);
    gf_updateParkAirport(false);
    ASSERT_TRUE(currentParkAirport.code.empty());
  }

  // The stay's aircraft drives onto its gate and parks there.
  void arrives(const Stay& stay) {
    setNow({3, stay.arrival});
    const StandData& gate = *gf_findStandByName(stay.gate);
    LiveAircraft& ac = active(stay.hexid, static_cast<std::int32_t>(stay.hexid % 100000), 0.0);
    ac.lat = gate.lat;
    ac.lon = gate.lon;
    ac.phase = FlightPhase::Parking;
    AircraftData& head = ac.aircraft;
    head.standNumber = gate.number;
    head.standLat = gate.lat;
    head.standLon = gate.lon;
    head.standHeading = gate.heading;
    head.aircraftInfo.registration = stay.registration;
    head.aircraftInfo.airline = stay.airline;
    head.aircraftInfo.type = stay.type;
    head.aircraftInfo.callsign = stay.arrivalCallsign;
    head.aircraftInfo.category = SizeCategory::Large;
    arriveAtStand(ac);
    ASSERT_EQ(ac.phase, FlightPhase::Parked) << stay.arrivalCallsign;
  }
  // It leaves its gate under its next flight number, and flies off.
  void departs(const Stay& stay) {
    setNow({3, stay.departure});
    LiveAircraft* ac = live(stay.hexid);
    ASSERT_NE(ac, nullptr);
    ac->aircraft.aircraftInfo.callsign = stay.departureCallsign;
    leaveStand(*ac);
    std::erase_if(traffic.liveList, [&](const LiveAircraft& a) { return a.aircraft.aircraftInfo.hexid == stay.hexid; });
  }

  // The program ends and starts again: nothing but the files is left.
  void restart() {
    learnedWriter.finish();
    learnedWriter.clear();
    gf_resetTraffic();
    gf_resetParkAirports();
  }

  // A renewal at the half-hour, the new aircraft placed and created: the static aircraft
  // that stand then, "gate:callsign airline type".
  std::set<std::string> renewalAt(std::int32_t slot) {
    setNow({3, slot});
    feedReports({});
    gf_adjustParking();
    std::erase_if(traffic.staticList, [](const AircraftData& s) { return s.state == LiveState::RemovingFromSim; });
    return placed();
  }
  // What the plan or a renewal wants, placed and created: the static aircraft that stand.
  std::set<std::string> placed() {
    for (int k = 0; k < 100 && !wantedList.empty(); ++k) lf_placeNextStatic();
    std::set<std::string> standing;
    for (auto& s : traffic.staticList) {
      s.state = LiveState::Active;
      s.objectId = static_cast<std::int32_t>(s.aircraftInfo.hexid) + 500;
      const auto& info = s.aircraftInfo;
      standing.insert(fmt::format("{}:{} {} {}", gf_standName(s.standNumber), info.callsign, info.airline, info.type));
    }
    traffic.staticCreateBacklog.clear();
    return standing;
  }
  static std::string standing(const Stay& stay, const std::string& callsign) {
    return fmt::format("{}:{}* {} {}", stay.gate, callsign, stay.airline, stay.type);
  }
  std::string learnedFile() const {
    return testing_support::readFile(gf_learnedFilePath(gf_findAirportFile("KLAX"), "stock"));
  }

  AirportFileData klax;
  StandData pilotStand;
  std::vector<Stay> stays{
      {12'100'001, "N8301J", "SWA", "B738", "SWA1234", "SWA1235", 20, 23, ""},
      {12'100'002, "N301NB", "DAL", "A320", "DAL300", "DAL301", 22, 25, ""},
  };
};

TEST_F(LearningChainTest, AWeekLearnedIsTheNextWeeksPlan) {
  const Stay& swa = stays[0];
  const Stay& dal = stays[1];
  // Week 1: nothing learned yet, nothing placed.
  setNow({3, 19});
  pilotArrives();
  EXPECT_TRUE(traffic.staticList.empty());

  arrives(swa);
  arrives(dal);
  // The renewal saves what the arrivals taught, on the writer's thread.
  EXPECT_TRUE(renewalAt(22).empty());
  EXPECT_TRUE(learnedWriter.finish().empty());
  EXPECT_NE(learnedFile().find(R"(reg="N8301J")"), std::string::npos);
  EXPECT_EQ(learnedFile().find("SWA1235"), std::string::npos) << "not departed yet";

  departs(swa);
  departs(dal);
  EXPECT_TRUE(renewalAt(26).empty());
  pilotLeaves();
  const auto file = learnedFile();
  EXPECT_NE(file.find(R"(day="3" hh="20,21,22,23" cs="SWA1234:SWA1235")"), std::string::npos) << file;
  EXPECT_NE(file.find(R"(day="3" hh="22,23,24,25" cs="DAL300:DAL301")"), std::string::npos) << file;

  // The program starts again. Week 2, the same Wednesday.
  restart();
  MAX_FIT.set(47); // the airport's learned file sets it back to 0: only the half-hour itself counts
  setNow({3, 19});
  pilotArrives();
  EXPECT_EQ(MAX_FIT.get(), 0);
  EXPECT_TRUE(traffic.staticList.empty()) << "nothing was learned for 09:30";

  const struct {
    std::int32_t slot;
    std::set<std::string> standing;
  } halfHours[] = {
      {20, {standing(swa, "SWA1234")}},
      {22, {standing(swa, "SWA1234"), standing(dal, "DAL300")}},
      {23, {standing(swa, "SWA1235"), standing(dal, "DAL300")}},
      {25, {standing(dal, "DAL301")}},
      {26, {standing(dal, "DAL301")}}, // the renewal looks back one half-hour before it removes
      {27, {}},
  };
  for (const auto& h : halfHours) EXPECT_EQ(renewalAt(h.slot), h.standing) << "slot " << h.slot;
  // The plan's aircraft are the learned ones themselves.
  renewalAt(22);
  for (const auto& s : traffic.staticList)
    EXPECT_TRUE(s.aircraftInfo.registration == swa.registration || s.aircraftInfo.registration == dal.registration)
        << s.aircraftInfo.registration;

  // Started again at 11:30, the plan itself stands both, Southwest's under the callsign it
  // leaves with in the next half-hour.
  restart();
  setNow({3, 23});
  pilotArrives();
  EXPECT_EQ(placed(), (std::set<std::string>{standing(swa, "SWA1235"), standing(dal, "DAL300")}));
}

} // namespace
} // namespace traffic_testing
