// The user's stand at the park airport, from the simulator link to my_park_airports.txt: the
// link's thread remembers it when a flight is loaded, when a new flight file is announced and
// when the thread ends; the worker writes it. Each of these ends the run, so the whole road
// runs here: the real SimClient thread on the recording fake of the client library, the run's
// closing down, the park airports and their file.
#include "airports/airport_list.h"
#include "core/settings/file_names.h"
#include "run_fixture.h"
#include "simlink/link_state.h"
#include "simlink/park_stands.h"
#include "simlink/sim_client.h"
#include "simlink/user_state.h"
#include "support/fake_simconnect.h"
#include "support/sim_messages.h"
#include "support/test_support.h"
#include "traffic/parking/park_airports.h"
#include "traffic/parking/static_renewal.h"

#include <optional>
#include <string>

using namespace run_testing;

namespace {

namespace msg = sim_messages;

class UserStandTest : public RunTest {
protected:
  void SetUp() override {
    RunTest::SetUp();
    programFolder();
    std::filesystem::create_directories(myParkAirportsFile.parent_path());
    // The airports file knows the park airport: an entry missing from the list could be made.
    std::filesystem::create_directories(inputFolder);
    testing_support::writeFile(
        inputFolder / airportsFileName,
        "<airports>\n<airport code=\"EHAM\" iata=\"AMS\" lat=\"52.3\" lon=\"4.76\" alt=\"-11\"/>\n"
        "<airport code=\"KLAX\" iata=\"LAX\" lat=\"33.9425\" lon=\"-118.4081\" alt=\"125\"/>\n"
        "</airports>\n");
    gf_forgetAirports();
    gf_readAirports(airportsFileName);
    auto& s = runServices;
    s.link.SimClient = SimClient;
    s.traffic.gf_installUserStandRecorder = gf_installUserStandRecorder;
    s.traffic.gf_clearGroundTraffic = gf_clearGroundTraffic;
    s.traffic.gf_applyRecordedUserStand = gf_applyRecordedUserStand;
    world.parkAirportSet = true;
    // The run's waits go by at once, but give the link's thread time to work.
    runClock.sleepUntil = [this](TimePoint until) {
      clock.sleepUntil(until);
      std::this_thread::sleep_for(1ms);
    };
  }
  void TearDown() override {
    RunTest::TearDown();
    gf_setUserStandRecorder(nullptr);
    gf_publishParkStands({}, {});
    gf_resetParkAirports();
    gf_resetSimLink(5);
    gf_forgetAirports();
  }

  FakeSimConnect fake;
};

} // namespace

TEST_F(UserStandTest, TheStandIsWrittenAtTheNewFlightAndAtTheEndOfTheLink) {
  const UserAcData gate = klaxGate();
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> event; // none: the user closes, the link's thread ends
    std::vector<ParkAirportData> list;              // the park airports, the first leading
    const char* file;                               // my_park_airports.txt afterwards
  };
  const std::vector<ParkAirportData> klaxFirst{{"KLAX", "G1", klax.latitude, klax.longitude, 0.0},
                                               {"EHAM", "", 52.3, 4.76, 0.0}};
  const std::vector<ParkAirportData> ehamFirst{{"EHAM", "", 52.3, 4.76, 0.0},
                                               {"KLAX", "G1", klax.latitude, klax.longitude, 0.0}};
  const std::vector<ParkAirportData> noKlax{{"EHAM", "", 52.3, 4.76, 0.0}};
  const std::vector<Case> cases{
      {"flight loaded", msg::event(206, 0), klaxFirst, "EHAM\nKLAX,G7\n"},
      {"new flight file", msg::fileEvent(206, "flight.fxml"), klaxFirst, "EHAM\nKLAX,G7\n"},
      {"the link's end", std::nullopt, klaxFirst, "EHAM\nKLAX,G7\n"},
      // The park airport's entry does not lead the list, or is not in it: nothing is written.
      {"another airport first", msg::event(206, 0), ehamFirst, "EHAM\nKLAX,G1\n"},
      {"no entry of the park airport", std::nullopt, noKlax, "EHAM\n"},
  };
  int running = 0; // the case whose run the clock's hooks may stop
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++running;
    gf_resetRunFlags();
    gf_resetSimLink(5);
    fake.clearCalls();
    testing_support::writeFile(myParkAirportsFile, c.list.size() == 1 ? "EHAM\n" : "EHAM\nKLAX,G1\n");
    parkAirportList.assign(c.list.begin(), c.list.end());
    // The pilot stands still at gate G7 of the park airport.
    gf_publishParkStands("KLAX",
                         {{"G6", gate.latitude + 0.001, gate.longitude}, {"G7", gate.latitude, gate.longitude}});
    {
      std::lock_guard lock(linkUserState.mutex);
      linkUserState.data = gate;
    }
    userOnGround.store(true);
    userOnGroundKnown.store(true);
    if (c.event) fake.queueMessage(*c.event);
    // Without an event the user closes the program; with one, that is only the way out of a
    // run the event did not end.
    clock.at(clock.elapsed() + (c.event ? 300s : 1s), [&running, self = running] {
      if (running == self) gf_stopByUser();
    });

    gf_run();
    EXPECT_EQ(gf_exitReason(), c.event ? ExitReason::NewFlight : ExitReason::UserClosedSim);
    gf_closingDown();
    EXPECT_FALSE(gf_simClientRunning());
    std::string written = testing_support::readFile(myParkAirportsFile);
    std::erase(written, '\r');
    EXPECT_EQ(written, c.file);
  }
}
