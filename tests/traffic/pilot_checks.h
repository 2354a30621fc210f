#pragma once
// What a pilot watching the traffic would not accept, judged from what the simulator is shown
// (the positions sent, the ground under them) against the reports as they arrived and fixed
// limits; never against the motion's own numbers, which are what is being judged.
//   - speeding up or braking on the ground harder than an aircraft can (helicopters excepted);
//   - a stop from speed: from above 60 kt to below 5 kt within a few seconds;
//   - a lift-off after a landing without a take-off roll (helicopters excepted);
//   - wheels below the ground, in any phase, from its creation on;
//   - on the ground the nose against the way it moves (a pushback at walking pace excepted),
//     and a helicopter flying fast with its nose far off its track;
//   - faster than its reports say it flew or taxied there (their speeds, and the pace their
//     positions and times give), or on the ground faster than the walking pace the motion
//     drives at where no report leads it (into a stand, a pushback).
// Each rule counts its offences: a stretch of consecutive samples of one aircraft breaking it
// is one offence, a stop or a lift-off is one. The first few offences of each rule and its
// worst are kept for the message.
#include "core/geodesy.h"
#include "records/aircraft.h"
#include "simlink/command_queues.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace motion_harness {

enum class Unaccepted {
  SpeedingUp,
  Braking,
  StopFromSpeed,
  LiftOffWithoutRoll,
  BelowGround,
  NoseOffTrack,
  HelicopterNoseOffTrack,
  FasterThanReported,
};
inline constexpr std::array allUnaccepted{Unaccepted::SpeedingUp,
                                          Unaccepted::Braking,
                                          Unaccepted::StopFromSpeed,
                                          Unaccepted::LiftOffWithoutRoll,
                                          Unaccepted::BelowGround,
                                          Unaccepted::NoseOffTrack,
                                          Unaccepted::HelicopterNoseOffTrack,
                                          Unaccepted::FasterThanReported};
std::string_view gf_unacceptedName(Unaccepted kind);

// One offence: a stretch of one aircraft breaking one rule, or one event.
struct Offence {
  std::string callsign;
  std::int32_t startTick = 0;
  std::int32_t ticks = 0; // how long it lasted (to its worst, for the worst offence)
  double worst = 0.0;     // in the rule's own measure (see `gf_unacceptedName`)
  std::string detail;     // what it was at its worst, and where
};

// Who is shown, as the checks name and judge it: the category comes from the reference data.
struct ShownAircraft {
  std::uint32_t hexid = 0;
  std::string_view callsign;
  SizeCategory category = SizeCategory::Large;
  std::string_view phase; // for the message only; no rule reads it
};

class PilotChecks {
public:
  // `placeName` says where a place lies, for the messages.
  explicit PilotChecks(std::function<std::string(double lat, double lon)> placeName);

  // A report as it arrived, falling due at `dueTick`; `reportTime` in seconds, as it says.
  void reported(std::uint32_t hexid, std::int32_t dueTick, double lat, double lon, double groundSpeedKt,
                double reportTime);
  // A creation, its wheels `heightFt` above the ground under it (0 when created on the ground).
  void created(std::int32_t tick, std::int32_t objectId, const ShownAircraft& who, double lat, double lon,
               double heightFt);
  // The position an object was sent this tick, its wheels `heightFt` above the ground under it.
  void shown(std::int32_t tick, std::int32_t objectId, const ShownAircraft& who, const AcPositionData& position,
             double heightFt);
  void removed(std::int32_t objectId);

  std::int64_t count(Unaccepted kind) const { return tallies_[lf_index(kind)].count; }
  const std::vector<Offence>& first(Unaccepted kind) const { return tallies_[lf_index(kind)].first; }
  const std::optional<Offence>& worst(Unaccepted kind) const { return tallies_[lf_index(kind)].worst; }
  // Every aircraft that broke the rule.
  const std::set<std::string>& offenders(Unaccepted kind) const { return tallies_[lf_index(kind)].offenders; }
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
    bool landed = false;
    std::deque<Second> run; // on the ground since its touchdown, the last minute of it
    std::optional<std::int32_t> fastTick;
    double fastKt = 0.0;
    std::array<Episode, allUnaccepted.size()> episodes{};
  };
  struct Report {
    std::int32_t dueTick = 0;
    double lat = 0.0;
    double lon = 0.0;
    double groundSpeedKt = 0.0;
    double time = 0.0; // as reported, seconds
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
    std::set<std::string> offenders;
  };

  static std::size_t lf_index(Unaccepted kind) { return static_cast<std::size_t>(kind); }
  static const Fix& lf_fix(const Watch& w, std::size_t back) { return w.fixes[(w.fixesSeen - 1 - back) % fixCount]; }
  void lf_offend(Watch& w, Unaccepted kind, std::int32_t tick, double size, const std::function<std::string()>& detail);
  void lf_close(Watch& w, Unaccepted kind) { w.episodes[lf_index(kind)].open = false; }
  void lf_event(Watch& w, Unaccepted kind, std::int32_t tick, double size, const std::function<std::string()>& detail);
  void lf_sampled(std::int32_t tick, Watch& w);
  void lf_checkNose(std::int32_t tick, Watch& w);
  void lf_checkHelicopterNose(std::int32_t tick, Watch& w, double speedKt);
  void lf_checkGroundSpeed(std::int32_t tick, Watch& w, double speedKt);
  void lf_checkAgainstReports(std::int32_t tick, Watch& w, double speedKt);
  void lf_followLiftOffs(std::int32_t tick, Watch& w, std::optional<double> speedKt);
  double lf_reportedKt(std::uint32_t hexid, std::int32_t tick, double lat, double lon) const;
  std::string lf_where(double lat, double lon) const;

  std::function<std::string(double, double)> placeName_;
  std::unordered_map<std::int32_t, Watch> watches_;                // by object
  std::unordered_map<std::uint32_t, std::vector<Report>> reports_; // by hexid, in due order
  std::array<Tally, allUnaccepted.size()> tallies_{};
};

} // namespace motion_harness
