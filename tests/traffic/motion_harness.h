#pragma once
// Whole flights, tick by tick: reports arrive at their ticks and go through the traffic
// tick, and a simulator over flat ground, or over a terrain of fields, creates, moves and
// removes what it is asked to, answers the range requests with ground data as the simulator
// link passes them on (an aircraft within 1 ft of ground + CG is on the ground; none for an
// aircraft more than 2500 ft above the ground) and reports each creation's CG. On every tick
// the harness checks what a viewer would see:
//   - every position value is finite;
//   - nothing (event, position, removal) is aimed at object 0, the user or an object that
//     is not live traffic's;
//   - an aircraft moves at most 1.5 times its ground speed per tick (the speed of the point
//     its leg began at or of its target, at least the speed it drives into a stand at; on a
//     leg whose reports both say 0 kt, at most a taxi pace); a move of more than three times
//     that, and more than a metre, is a jump;
//   - its heading turns no faster than an aircraft of its size can turn, on the ground or in
//     the air (fixed limits, whatever rate the motion chose);
//   - in the air it climbs and sinks no faster than an aircraft of its size can (over the
//     last second), low over the ground no faster than a pilot would sink there, and it
//     meets the ground no harder than landing gear is built for (fixed limits);
// Each broken rule is counted by its kind in `broken` (every tick), and by aircraft in
// `brokenBy` (ticks within a second of each other one offence, with its worst figure: the move as
// a multiple of what its speed allows, the jump in metres, the turn in degrees a second, the
// climb or sink in feet a minute); the first 50 are kept in `violations`, one line each with
// the tick. What a viewer would see but a real recording
// may still show is counted, not collected as broken:
//   - a slide: an aircraft on the ground moving faster than walking with its nose more than
//     30 deg off the way it moves (pushing back excepted); the largest such difference;
//   - a tick in which any aircraft stands below ground + CG - 1 ft;
//   - a vanish: a removal followed by a creation of the same aircraft within a few minutes
//     (a removal to come back with another livery is no vanish);
//   - an altitude off its reports: more than 300 ft off the altitude reported on the
//     nearest stretch of its reported path (within half a mile, among the reports of the
//     minute either side; a report on the ground stands for the ground), for more than
//     10 s. Where they put it, the reports say how high it was; a leg flown late or early
//     is no error of altitude.
// Besides, `pilotChecks` judges what a pilot would not accept against the reports as they
// arrived and fixed limits (see pilot_checks.h): among them the turn of the track at speed on
// the ground, which the turn of the nose here does not bound.
// Aircraft are named by their callsign; where a recording gives one callsign to several
// aircraft (feeds put the type there when they have none), those named in `sharedCallsigns`
// are named by callsign and hexid.
#include "core/geodesy.h"
#include "feeds/traffic_data.h"
#include "pilot_checks.h"
#include "recording_reader.h"
#include "records/aircraft.h"
#include "simlink/command_queues.h"
#include "support/fake_simconnect.h"
#include "terrain.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace motion_harness {

// The object id the harness gives the user aircraft; live traffic never gets it.
inline constexpr std::int32_t userObjectId = 1;

struct SentEvent {
  std::int32_t tick = 0;
  std::int32_t objectId = 0;
  SimEventId eventId = SimEventId::NAV_LIGHTS_SET;
  std::int32_t data = 0;
};

// A direct data set of the AI controls (spoilers handle, throttle levers 1 and 2, percent).
struct SentControls {
  std::int32_t tick = 0;
  std::int32_t objectId = 0;
  std::vector<double> values;
};

// One tick of one object as the simulator saw it.
struct Sample {
  std::int32_t tick = 0;
  AcPositionData position;
  bool onGround = false; // by the flat-ground rule
};

// One second of an object's track: its samples 100 ticks apart and the one halfway.
struct TrackSecond {
  const Sample& start;
  const Sample& middle;
  const Sample& end;
};
// Every second of the track, one starting at each sample; a second with ticks missing (the
// object out of the simulator meanwhile) is no second to measure a speed or a turn over.
std::vector<TrackSecond> gf_wholeSeconds(const std::vector<Sample>& samples);
// The fastest whole second of a track, knots, and the tick it ended at; with `onGroundOnly`,
// of the seconds on the ground from end to end.
struct FastestSecond {
  double kt = 0.0;
  std::int32_t tick = 0;
};
FastestSecond gf_fastestSecond(const std::vector<Sample>& samples, bool onGroundOnly = false);

// The kinds of broken rules, each counted on every tick it is broken.
enum class Broken { NotFinite, Misaimed, TooFast, Jump, GroundTurn, AirTurn, Climb, Sink, HardTouchdown };
std::string_view gf_brokenName(Broken kind);

struct GroundModel {
  double elevationFt = 125.0; // the flat ground everywhere, when there is no terrain
  double cgHeightFt = 8.0;    // every created aircraft's static CG above the ground
  double groundPitchRad = 0.012217304763960306;
  std::optional<Terrain> terrain; // ground that differs from place to place

  double elevationAt(double lat, double lon) const { return terrain ? terrain->elevationAt(lat, lon) : elevationFt; }
};

struct Vanish {
  std::string callsign; // the aircraft's name
  std::int32_t removedTick = 0;
  std::int32_t createdTick = 0;
};

// Consecutive ticks of one aircraft sliding; the largest difference of nose and track, and
// the speed at that tick.
struct Slide {
  std::string callsign;
  std::int32_t startTick = 0;
  std::int32_t ticks = 0;
  double largestDeg = 0.0;
  double speedKt = 0.0;
  FlightPhase phase = FlightPhase::Taxi; // at that tick
  bool onCurve = false;                  // following a curve at that tick
};

// Consecutive ticks of one aircraft flying far from the altitude its reports give; the
// largest difference (shown minus reported, feet) and the altitude shown then.
struct AltitudeOff {
  std::string callsign;
  std::int32_t startTick = 0;
  std::int32_t ticks = 0;
  double largestFt = 0.0;
  double shownFt = 0.0;
};

class MotionHarness {
public:
  MotionHarness(FakeSimConnect& fake, GroundModel ground = {});

  // The report arrives at `arrivalTick` (it falls due 3000 ticks later).
  void schedule(TrafficData report, std::int32_t arrivalTick);
  // A fixture's reports, its first arriving at `firstArrivalTick`; `fromSeconds` and
  // `toSeconds` cut the part to play.
  void scheduleFixture(const std::vector<FixtureReport>& fixture, std::int32_t firstArrivalTick,
                       double fromSeconds = 0.0, double toSeconds = 1e9);

  // One traffic tick, then one simulator frame.
  void tick();
  void runTicks(std::int32_t count);
  void runUntil(std::int32_t tick);
  // Ticks while `condition` holds, at most `limit`; true when it stopped holding.
  bool runWhile(const std::function<bool()>& condition, std::int32_t limit);

  // The object live traffic's aircraft with this hexid has in the simulator, 0 when none.
  std::int32_t objectOf(std::uint32_t hexid) const;
  bool inSimulator(std::int32_t objectId) const { return objects_.contains(objectId); }
  std::size_t objectCount() const { return objects_.size(); }

  std::vector<SentEvent> eventsFor(std::int32_t objectId) const;
  // The first event of this kind and value for the object from `fromTick` on.
  std::optional<SentEvent> firstEvent(std::int32_t objectId, SimEventId id, std::optional<std::int32_t> data = {},
                                      std::int32_t fromTick = 0) const;

  GroundModel ground;
  std::vector<SentEvent> events;
  std::vector<SentControls> controls;
  std::vector<std::int32_t> removed;                 // objects removed, in order
  std::map<std::int32_t, std::vector<Sample>> track; // positions by object, while `keepTrack`
  bool keepTrack = true;
  std::set<std::string> sharedCallsigns;                           // named with their hexid
  std::vector<std::string> violations;                             // the first 50 broken rules
  std::set<std::string> tooFast;                                   // every aircraft that moved too fast or jumped
  std::map<Broken, std::int64_t> broken;                           // every broken rule, by kind
  std::map<Broken, std::map<std::string, OffenderTally>> brokenBy; // by kind and aircraft
  std::int64_t brokenCount(Broken kind) const {
    const auto found = broken.find(kind);
    return found == broken.end() ? 0 : found->second;
  }
  std::size_t created = 0;
  std::vector<Vanish> vanishes;
  std::vector<Slide> slides;             // slides of more than `slideDeg`
  std::vector<AltitudeOff> altitudeOffs; // longer than `altitudeOffTicks`
  // The fastest climb and sink shown in the air, the hardest touchdown (ft/min).
  double fastestClimbFpm = 0.0;
  double fastestSinkFpm = 0.0;
  double hardestTouchdownFpm = 0.0;
  // Nose against track on the ground above walking speed, pushing back excepted.
  double largestSlideDeg = 0.0;
  std::int64_t belowGroundTicks = 0;

  static constexpr double walkingKt = 3.0;
  static constexpr double slideDeg = 30.0;
  static constexpr std::int32_t vanishWindowTicks = 5 * 60 * 100;
  // Climbs and sinks are judged over a second: what a viewer sees, not the step of a tick.
  static constexpr std::int32_t rateWindowTicks = 100;
  static constexpr double altitudeOffFt = 300.0;
  static constexpr std::int32_t altitudeSlackTicks = 60 * 100;
  static constexpr double reportedPathNm = 0.5;
  static constexpr std::int32_t altitudeCheckTicks = 10;
  static constexpr std::int32_t altitudeOffTicks = 10 * 100;
  // The simulator link passes on no ground data of an aircraft more than this above the
  // ground.
  static constexpr double groundDataCeilingFt = 2500.0;

  PilotChecks pilotChecks;

private:
  struct SimObject {
    std::uint32_t hexid = 0;
    std::string callsign;
    double altitude = 0.0;
    double groundFt = 0.0; // the ground under it
    GeoPosition groundAt;  // where `groundFt` was found
    bool haveLast = false;
    std::int32_t lastTick = 0; // of `last`
    AcPositionData last;
  };
  struct Removal {
    std::int32_t tick = 0;
    bool respawn = false;
  };
  // What the checks remember of an aircraft from one tick to the next.
  struct Previous {
    double lat = 0.0;
    double lon = 0.0;
    double heading = 0.0;
    double targetSpeed = 0.0;
    double targetLat = 0.0; // the target point, to see when the next one is taken
    double targetLon = 0.0;
    double legStartSpeed = 0.0; // of the point the current leg began at
    bool sliding = false;
    double movedNm = 0.0; // in the tick before
  };
  // What the vertical checks remember of an aircraft: its altitudes over the last second,
  // and how long it has flown far from its reports.
  struct Vertical {
    std::array<double, rateWindowTicks> altitudes{}; // feet, the last second's, by tick
    std::int32_t samples = 0;
    bool inAir = false;
    std::int32_t offTicks = 0;
    double largestFt = 0.0; // of the ticks off so far
    double shownFt = 0.0;
    std::size_t episode = 0; // in `altitudeOffs`, once longer than `altitudeOffTicks`
  };
  struct Reported {
    std::int32_t dueTick = 0;
    double lat = 0.0;
    double lon = 0.0;
    double altitude = 0.0;
    bool airborne = false;
    double groundFt = 0.0; // the ground under it
  };
  void lf_deliverReports(std::int32_t tick);
  void lf_frame(std::int32_t tick);
  void lf_checkAircraft(std::int32_t tick);
  void lf_checkSlide(std::int32_t tick, const LiveAircraft& ac, Previous& p, double movedNm, double groundFt);
  void lf_checkVertical(std::int32_t tick, const LiveAircraft& ac, double groundFt);
  void lf_checkReportedAltitude(std::int32_t tick, const LiveAircraft& ac, Vertical& v);
  void lf_aimed(std::int32_t tick, std::int32_t id, const char* what);
  // `who` broke the rule by `figure` (in the rule's measure).
  void lf_violation(std::int32_t tick, Broken kind, const std::string& who, double figure, const std::string& text);
  void lf_note(std::int32_t tick, const std::string& text);
  // Who the pilot checks see, named as the offences are kept.
  ShownAircraft lf_shown(const LiveAircraft& ac);
  const std::string& lf_name(std::uint32_t hexid, const std::string& callsign);
  bool lf_atStand(double lat, double lon) const;

  FakeSimConnect& fake_;
  std::multimap<std::int32_t, TrafficData> reports_;
  std::unordered_map<std::int32_t, SimObject> objects_;
  std::unordered_map<std::uint32_t, Previous> previous_;
  std::unordered_map<std::uint32_t, Vertical> vertical_;
  std::unordered_map<std::uint32_t, std::vector<Reported>> reported_;            // by hexid, in due order
  std::map<std::string, Removal> lastRemoval_;                                   // by name
  std::unordered_map<std::uint32_t, std::pair<std::string, std::string>> names_; // callsign and name, by hexid
  std::map<std::pair<Broken, std::string>, std::int32_t> lastBroken_;            // the tick each broke it last
  std::vector<AcPositionData> positions_;
  std::int32_t nextObject_ = 100;
};

} // namespace motion_harness
