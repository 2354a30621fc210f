#pragma once
// What a pilot watching the traffic would not accept, judged from what the simulator is shown
// (the positions sent, the ground under them) against the reports as they arrived and fixed
// limits; never against the motion's own numbers, which are what is being judged.
//   - speeding up or braking on the ground harder than an aircraft can, and a stop from speed;
//     a helicopter's, in the air as on the ground;
//   - a lift-off without a take-off roll: without gaining speed along a straight run, or slower
//     than an aeroplane of its size flies (helicopters excepted);
//   - wheels below the ground, in any phase, from its creation on;
//   - on the ground the nose against the way it moves (a pushback at walking pace excepted),
//     tail first at walking pace where no pushback from a stand explains it, and a helicopter
//     flying fast with its nose off its track;
//   - on the ground above 40 kt the track turning faster than a tyre's grip and a pilot's hand
//     allow, and a landing roll leaving the line it touched down on at runway speed;
//   - faster than its reports say it flew or taxied the leg it is on (their speeds, and the
//     pace their positions and times give), or on the ground faster than the walking pace the
//     motion drives at where no report leads it (into a stand, a pushback); on the ground a
//     leg between two reports longer than any taxi between two reports is;
//   - removed while it rolls: a vanish on the ground, however slow the roll;
//   - standing on the runway it landed on for more than a minute, or anywhere outside a stand
//     for longer than a feed pauses, where no report places it there (off a runway, where its
//     reports last left it standing, it stands as the real one did).
// Each rule counts its offences: a stretch of consecutive samples of one aircraft breaking it
// is one offence, a stop, a lift-off or a removal is one. The first few offences of each rule
// and its worst are kept for the message, and every offender's count and worst.
#include "core/geodesy.h"
#include "records/aircraft.h"
#include "simlink/command_queues.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace motion_harness {

enum class Unaccepted {
  SpeedingUp,
  Braking,
  StopFromSpeed,
  HelicopterSpeedingUp,
  HelicopterBraking,
  HelicopterStop,
  LiftOffWithoutRoll,
  BelowGround,
  NoseOffTrack,
  TailFirst,
  HelicopterNoseOffTrack,
  TurnAtSpeed,
  OffLandingLine,
  FasterThanReported,
  LongGroundLeg,
  RemovedWhileRolling,
  StandingOnRunway,
  StandingOutsideStand,
};
inline constexpr std::array allUnaccepted{Unaccepted::SpeedingUp,
                                          Unaccepted::Braking,
                                          Unaccepted::StopFromSpeed,
                                          Unaccepted::HelicopterSpeedingUp,
                                          Unaccepted::HelicopterBraking,
                                          Unaccepted::HelicopterStop,
                                          Unaccepted::LiftOffWithoutRoll,
                                          Unaccepted::BelowGround,
                                          Unaccepted::NoseOffTrack,
                                          Unaccepted::TailFirst,
                                          Unaccepted::HelicopterNoseOffTrack,
                                          Unaccepted::TurnAtSpeed,
                                          Unaccepted::OffLandingLine,
                                          Unaccepted::FasterThanReported,
                                          Unaccepted::LongGroundLeg,
                                          Unaccepted::RemovedWhileRolling,
                                          Unaccepted::StandingOnRunway,
                                          Unaccepted::StandingOutsideStand};
// The rule and the measure of its figures, e.g. "stop from speed (kt before)".
std::string_view gf_unacceptedName(Unaccepted kind);
// The rule's short name, as the offender tables write it, e.g. "stop-from-speed".
std::string_view gf_unacceptedKey(Unaccepted kind);

// One offence: a stretch of one aircraft breaking one rule, or one event.
struct Offence {
  std::string callsign;
  std::int32_t startTick = 0;
  std::int32_t ticks = 0; // how long it lasted (to its worst, for the worst offence)
  double worst = 0.0;     // in the rule's own measure (see `gf_unacceptedName`)
  std::string detail;     // what it was at its worst, and where
};

// Every offence of one aircraft against one rule: how many, and the worst figure.
struct OffenderTally {
  std::int64_t count = 0;
  double worst = 0.0;
};

// Who is shown, as the checks name and judge it: the category comes from the reference data.
struct ShownAircraft {
  std::uint32_t hexid = 0;
  std::string_view callsign; // the name the offences are kept under
  SizeCategory category = SizeCategory::Large;
  std::string_view phase; // for the message only; no rule reads it
};

// What the checks know of the places the aircraft are shown at.
struct Places {
  // Says where a place lies, for the messages.
  std::function<std::string(double lat, double lon)> name;
  // A stand of the park airport holds the place; none when not set.
  std::function<bool(double lat, double lon)> atStand;
};

class PilotChecks {
public:
  explicit PilotChecks(Places places);

  // A report as it arrived, falling due at `dueTick`; `reportTime` in seconds, as it says.
  void reported(std::uint32_t hexid, std::int32_t dueTick, double lat, double lon, double groundSpeedKt,
                double reportTime, bool airborne);
  // A creation, its wheels `heightFt` above the ground under it (0 when created on the ground).
  void created(std::int32_t tick, std::int32_t objectId, const ShownAircraft& who, double lat, double lon,
               double heightFt);
  // The position an object was sent this tick, its wheels `heightFt` above the ground under it.
  void shown(std::int32_t tick, std::int32_t objectId, const ShownAircraft& who, const AcPositionData& position,
             double heightFt);
  // The object is removed at `tick`; `toComeBack` when it is to be created again at once with
  // another livery (the pilot sees it go all the same).
  void removed(std::int32_t tick, std::int32_t objectId, bool toComeBack = false);

  std::int64_t count(Unaccepted kind) const { return tallies_[lf_index(kind)].count; }
  const std::vector<Offence>& first(Unaccepted kind) const { return tallies_[lf_index(kind)].first; }
  const std::optional<Offence>& worst(Unaccepted kind) const { return tallies_[lf_index(kind)].worst; }
  // Every aircraft that broke the rule, with its count and worst figure.
  const std::map<std::string, OffenderTally>& offenders(Unaccepted kind) const {
    return tallies_[lf_index(kind)].offenders;
  }
  // Every rule's count, its first offences and its worst, one rule a line.
  std::string summary() const;

  static constexpr std::size_t keptOffences = 5;

private:
  // The place and nose of an aircraft every `sampleTicks`.
  struct Fix {
    std::int32_t tick = 0;
    double lat = 0.0;
    double lon = 0.0;
    double heading = 0.0; // radians
    double heightFt = 0.0;
  };
  struct Second {
    std::int32_t tick = 0;
    double speedKt = 0.0; // over the second before `tick`
    double heading = 0.0;
  };
  struct Episode {
    bool open = false;
    std::int32_t start = 0;
    double worst = 0.0;
    std::ptrdiff_t kept = -1; // in the rule's first offences
  };
  // The line a landing touched down on: its point and the unit vector of its track in a
  // flat frame (east, north), metres.
  struct Line {
    double lat = 0.0;
    double lon = 0.0;
    double cosLat = 1.0;
    double east = 0.0;
    double north = 1.0;
  };
  // Standing still on the ground: since when, where, and until when reports placed it there.
  struct Standing {
    std::int32_t since = 0;
    std::int32_t coveredUntil = 0;
    double lat = 0.0;
    double lon = 0.0;
    bool atStand = false;
  };
  enum class Air { Unknown, Ground, Flying };
  static constexpr std::size_t fixCount = 21; // two seconds and the sample that starts them
  struct Watch {
    std::uint32_t hexid = 0;
    std::string callsign;
    SizeCategory category = SizeCategory::Large;
    std::string_view phase; // this tick's, for the messages
    std::array<Fix, fixCount> fixes{};
    std::size_t fixesSeen = 0;
    // When it first moved: an aircraft created rolling sets off at its reports' speed, from
    // where the simulator held it while it was being created.
    std::optional<std::int32_t> firstMoveTick;
    Air air = Air::Unknown;
    bool createdOnGround = false; // and on the ground ever since
    std::deque<Second> run;       // on the ground, the last minute of it
    bool runFromStart = false;    // and all of it since it came onto the ground
    std::optional<std::int32_t> fastTick;
    double fastKt = 0.0;
    std::optional<Line> landingLine; // from its touchdown until it lifts off again
    std::optional<Standing> standing;
    bool pushback = false; // moving since it stood at a stand, and not yet forward
    // The stretch of its reports it is on (from the report of this index to the next), once
    // found; and the first of its reports not yet due at the last sample.
    std::optional<std::size_t> leg;
    std::size_t nextDue = 0;
    std::array<Episode, allUnaccepted.size()> episodes{};
  };
  struct Report {
    std::int32_t dueTick = 0;
    double lat = 0.0;
    double lon = 0.0;
    double groundSpeedKt = 0.0;
    double time = 0.0; // as reported, seconds
    bool airborne = false;
    // The pace of the positions from the last report at least `paceSeconds` before it, and to
    // the first at least that long after it (once that has arrived); below 0 while there is
    // none.
    double paceBehindKt = -1.0;
    double paceAheadKt = -1.0;
  };
  struct Tally {
    std::int64_t count = 0;
    std::vector<Offence> first;
    std::optional<Offence> worst;
    std::map<std::string, OffenderTally> offenders;
  };
  // Where an aircraft lies against one stretch of its reports: how far from it, and how far
  // short of either end (metres).
  struct OnStretch {
    double nm = 0.0;
    double fromStartM = 0.0;
    double toEndM = 0.0;
  };

  static std::size_t lf_index(Unaccepted kind) { return static_cast<std::size_t>(kind); }
  static const Fix& lf_fix(const Watch& w, std::size_t back) { return w.fixes[(w.fixesSeen - 1 - back) % fixCount]; }
  static OnStretch lf_onStretch(const std::vector<Report>& reports, std::size_t index, double lat, double lon);
  void lf_offend(Watch& w, Unaccepted kind, std::int32_t tick, double size, const std::function<std::string()>& detail);
  void lf_close(Watch& w, Unaccepted kind) { w.episodes[lf_index(kind)].open = false; }
  void lf_event(Watch& w, Unaccepted kind, std::int32_t tick, double size, const std::function<std::string()>& detail);
  void lf_sampled(std::int32_t tick, Watch& w);
  void lf_checkNose(std::int32_t tick, Watch& w);
  void lf_checkHelicopterNose(std::int32_t tick, Watch& w, double speedKt);
  void lf_checkSpeedChanges(std::int32_t tick, Watch& w, double speedKt);
  void lf_checkTurnAtSpeed(std::int32_t tick, Watch& w);
  void lf_checkLandingLine(std::int32_t tick, Watch& w, double speedKt);
  void lf_checkStanding(std::int32_t tick, Watch& w, double speedKt);
  void lf_judgeStanding(std::int32_t tick, Watch& w);
  // Takes the reports due by `tick`: those within reach of where it stands place it there.
  void lf_passDue(std::int32_t tick, Watch& w);
  void lf_checkAgainstReports(std::int32_t tick, Watch& w, double speedKt);
  void lf_followLiftOffs(std::int32_t tick, Watch& w, std::optional<double> speedKt);
  std::optional<std::size_t> lf_followLeg(Watch& w, const std::vector<Report>& reports, std::int32_t tick) const;
  double lf_reportedKt(Watch& w, std::int32_t tick);
  std::string lf_where(double lat, double lon) const;
  bool lf_onLandingLine(const Watch& w, double lat, double lon) const;

  Places places_;
  std::unordered_map<std::int32_t, Watch> watches_;                // by object
  std::unordered_map<std::uint32_t, std::vector<Report>> reports_; // by hexid, in due order
  std::array<Tally, allUnaccepted.size()> tallies_{};
};

} // namespace motion_harness
