#include "motion_harness.h"

#include "airports/stands.h"
#include "core/geodesy.h"
#include "feeds/adding_stack.h"
#include "feeds/qnh_datagram.h"
#include "feeds/traffic_line.h"
#include "recording.h"
#include "simlink/result_queue.h"
#include "traffic/traffic_state.h"
#include "traffic/traffic_tick.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace motion_harness {

namespace {

bool lf_onGroundPhase(FlightPhase phase) {
  return phase == FlightPhase::Taxi || phase == FlightPhase::PushingBack || phase == FlightPhase::PushedBack ||
         phase == FlightPhase::Parking;
}

// The fastest an aircraft of each size turns, in degrees per second: on the ground a tight
// turn at walking pace, in the air a steep turn at approach speed. Fixed here, so that no
// rate the motion chooses for itself can widen them.
struct TurnLimit {
  double groundDegPerSec;
  double airDegPerSec;
};
TurnLimit lf_turnLimit(SizeCategory category) {
  switch (category) {
  case SizeCategory::Light:
    // A light single turns sharply on the ground by pivoting on a braked main wheel: at
    // walking pace, 1.5 m/s about a wheel 1.3 m away, that is over 60 degrees a second.
    return {60.0, 15.0};
  case SizeCategory::Buzjets:
    return {30.0, 8.0};
  case SizeCategory::Large:
    return {25.0, 6.0};
  case SizeCategory::Heavy:
    return {20.0, 5.0};
  case SizeCategory::HighPerf:
    return {30.0, 25.0};
  case SizeCategory::Rotorcraft:
    // On its skids a helicopter does not turn at all, and on its wheels it taxis round as
    // slowly as an airliner: a turn on the spot is a hover turn, in the air.
    return {20.0, 30.0};
  }
  return {0.0, 0.0};
}

// The steepest an aircraft of each size climbs and sinks in the air, in feet a minute, taken
// from real aircraft of that size with a margin for a zoom or a gust. Fixed here, so that no
// rate the motion chooses for itself can widen them.
struct VerticalLimit {
  double climbFpm;
  double sinkFpm;
};
VerticalLimit lf_verticalLimit(SizeCategory category) {
  switch (category) {
  case SizeCategory::Light:
    // Singles climb at under 1,500 ft/min; the twin turboprops of this size (a King Air 350,
    // a Beech 1900) at about 2,700 at sea level. Diving at their top speed with the gear
    // out they sink at about 4,000.
    return {4000.0, 4000.0};
  case SizeCategory::Buzjets:
    // A light business jet climbs at up to about 6,000 ft/min just after take-off; an
    // emergency descent with the speed brakes out sinks at 6,000 to 7,000.
    return {7000.0, 7000.0};
  case SizeCategory::Large:
    // A lightly loaded narrow-body climbs at 4,000 to 5,000 ft/min at first; its emergency
    // descent sinks at about 7,000.
    return {6000.0, 7000.0};
  case SizeCategory::Heavy:
    // A lightly loaded wide-body climbs at about 4,000 ft/min at first.
    return {5000.0, 7000.0};
  case SizeCategory::HighPerf:
    // Fighters and aerobatic aircraft climb and dive at tens of thousands of feet a minute.
    return {40000.0, 40000.0};
  case SizeCategory::Rotorcraft:
    // A light helicopter climbs at about 2,000 ft/min at best, a large one near 3,000; in
    // autorotation it sinks at 1,500 to 2,500.
    return {3000.0, 3000.0};
  }
  return {0.0, 0.0};
}

// Within 500 ft of the ground no pilot sinks faster than 2,000 ft/min: twice the most a
// stabilised approach allows, and the ground 15 s away.
constexpr double lowHeightFt = 500.0;
constexpr double lowSinkFpm = 2000.0;
// Landing gear is built for a sink of 10 ft/s at touchdown (the design landing of the
// airworthiness rules, for airliners and light aircraft alike); more is a hard landing.
constexpr double touchdownSinkFpm = 600.0;

// Reports that say 0 kt at both ends of a leg while the positions move give no speed; the
// aircraft may move at up to the pace of a brisk taxi.
constexpr double quietLegKt = 20.0;
// Full braking with reversers loses about 8 kt a second; nothing on wheels loses more than 10.
constexpr double hardestBrakingKtPerSecond = 10.0;

// A tick's move this many times what the speed allows, and more than a metre, is seen as a
// jump, whatever the speed.
constexpr double jumpFactor = 3.0;
constexpr double jumpMetres = 1.0;

// An aircraft on the stands of the park airport: within a stand's radius, and a few metres
// more for where its reference point lies against the stand's.
constexpr double standMarginNm = 10.0 / 1852.0;

double lf_turn(double from, double to) {
  double d = std::fmod(to - from, twoPi);
  if (d > std::numbers::pi) d -= twoPi;
  if (d < -std::numbers::pi) d += twoPi;
  return std::fabs(d);
}

} // namespace

MotionHarness::MotionHarness(FakeSimConnect& fake, GroundModel groundModel)
    : ground(std::move(groundModel)),
      pilotChecks(Places{[this](double lat, double lon) {
                           return ground.terrain ? ground.terrain->placeName(lat, lon) : std::string("flat ground");
                         },
                         [this](double lat, double lon) { return lf_atStand(lat, lon); }}),
      fake_(fake) {}

const std::string& MotionHarness::lf_name(std::uint32_t hexid, const std::string& callsign) {
  auto [at, added] = names_.try_emplace(hexid);
  auto& [named, name] = at->second;
  if (added || named != callsign) {
    named = callsign;
    name = sharedCallsigns.contains(callsign) ? fmt::format("{} {}", callsign, hexid) : callsign;
  }
  return name;
}

// Who the pilot checks see: its name and its size from the reference data; its phase only
// for their messages.
ShownAircraft MotionHarness::lf_shown(const LiveAircraft& ac) {
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  return {info.hexid, lf_name(info.hexid, info.callsign), info.category, gf_phaseName(ac.phase)};
}

bool MotionHarness::lf_atStand(double lat, double lon) const {
  for (const StandData& stand : standList)
    if (gf_distanceNm({lat, lon}, {stand.lat, stand.lon}) <= stand.radius + standMarginNm) return true;
  return false;
}

void MotionHarness::schedule(TrafficData report, std::int32_t arrivalTick) {
  reports_.emplace(arrivalTick, std::move(report));
}

void MotionHarness::scheduleFixture(const std::vector<FixtureReport>& fixture, std::int32_t firstArrivalTick,
                                    double fromSeconds, double toSeconds) {
  for (const auto& entry : fixture) {
    if (entry.offsetSeconds < fromSeconds || entry.offsetSeconds > toSeconds) continue;
    const auto tick =
        firstArrivalTick + static_cast<std::int32_t>(std::lround((entry.offsetSeconds - fromSeconds) * 100.0));
    schedule(entry.report, tick);
  }
}

void MotionHarness::tick() {
  const std::int32_t now = gf_tickCounter();
  lf_deliverReports(now);
  lf_handleAddingStack();
  lf_frame(now);
  lf_checkAircraft(now);
}

void MotionHarness::runTicks(std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) tick();
}

void MotionHarness::runUntil(std::int32_t target) {
  while (gf_tickCounter() < target) tick();
}

bool MotionHarness::runWhile(const std::function<bool()>& condition, std::int32_t limit) {
  for (std::int32_t i = 0; i < limit; ++i) {
    if (!condition()) return true;
    tick();
  }
  return !condition();
}

std::int32_t MotionHarness::objectOf(std::uint32_t hexid) const {
  for (const auto& [id, object] : objects_)
    if (object.hexid == hexid) return id;
  return 0;
}

std::vector<SentEvent> MotionHarness::eventsFor(std::int32_t objectId) const {
  std::vector<SentEvent> result;
  for (const auto& e : events)
    if (e.objectId == objectId) result.push_back(e);
  return result;
}

std::optional<SentEvent> MotionHarness::firstEvent(std::int32_t objectId, SimEventId id,
                                                   std::optional<std::int32_t> data, std::int32_t fromTick) const {
  for (const auto& e : events)
    if (e.objectId == objectId && e.eventId == id && (!data || e.data == *data) && e.tick >= fromTick) return e;
  return std::nullopt;
}

void MotionHarness::lf_deliverReports(std::int32_t now) {
  while (!reports_.empty() && reports_.begin()->first <= now) {
    TrafficData report = std::move(reports_.begin()->second);
    reports_.erase(reports_.begin());
    const double groundFt = ground.elevationAt(report.point.latitude, report.point.longitude);
    reported_[report.hexId].push_back({now + reportDelayTicks, report.point.latitude, report.point.longitude,
                                       report.point.altitude, report.point.airborne, groundFt});
    pilotChecks.reported(report.hexId, now + reportDelayTicks, report.point.latitude, report.point.longitude,
                         report.point.groundSpeed, report.timestamp, report.point.airborne);
    gf_appendTrafficReport(std::move(report), now);
  }
}

std::vector<TrackSecond> gf_wholeSeconds(const std::vector<Sample>& samples) {
  std::vector<TrackSecond> seconds;
  for (std::size_t i = 100; i < samples.size(); ++i)
    if (samples[i].tick - samples[i - 100].tick == 100)
      seconds.push_back({samples[i - 100], samples[i - 50], samples[i]});
  return seconds;
}

FastestSecond gf_fastestSecond(const std::vector<Sample>& samples, bool onGroundOnly) {
  FastestSecond fastest;
  for (const auto& [a, middle, b] : gf_wholeSeconds(samples)) {
    if (onGroundOnly && (!a.onGround || !b.onGround)) continue;
    const double kt =
        gf_distanceNm({a.position.latitude, a.position.longitude}, {b.position.latitude, b.position.longitude}) *
        3600.0;
    if (kt > fastest.kt) fastest = {kt, b.tick};
  }
  return fastest;
}

std::string_view gf_brokenName(Broken kind) {
  switch (kind) {
  case Broken::NotFinite:
    return "not finite";
  case Broken::Misaimed:
    return "misaimed";
  case Broken::TooFast:
    return "too fast";
  case Broken::Jump:
    return "jump";
  case Broken::GroundTurn:
    return "ground turn";
  case Broken::AirTurn:
    return "air turn";
  case Broken::Climb:
    return "climb";
  case Broken::Sink:
    return "sink";
  case Broken::HardTouchdown:
    return "hard touchdown";
  }
  return "?";
}

void MotionHarness::lf_note(std::int32_t now, const std::string& text) {
  if (violations.size() < 50) violations.push_back(fmt::format("tick {}: {}", now, text));
}

void MotionHarness::lf_violation(std::int32_t now, Broken kind, const std::string& who, double figure,
                                 const std::string& text) {
  ++broken[kind];
  OffenderTally& tally = brokenBy[kind][who];
  // Ticks within a second of each other are one stretch of it.
  auto [last, added] = lastBroken_.try_emplace({kind, who}, now);
  if (added || now - last->second > rateWindowTicks) {
    if (tally.count++ == 0) tally.worst = figure;
  }
  last->second = now;
  tally.worst = std::max(tally.worst, figure);
  lf_note(now, text);
}

void MotionHarness::lf_aimed(std::int32_t now, std::int32_t id, const char* what) {
  if (id == 0 || id == userObjectId || !objects_.contains(id))
    lf_violation(now, Broken::Misaimed, fmt::format("object {}", id), 0.0, fmt::format("{} for object {}", what, id));
}

void MotionHarness::lf_frame(std::int32_t now) {
  std::vector<CreateAcData> creations;
  std::vector<std::int32_t> removals;
  std::vector<ClientEventData> sent;
  // The buffer goes back to live traffic with its room kept, as the simulator link's does.
  std::vector<AcPositionData>& positions = positions_;
  positions.clear();
  {
    std::lock_guard lock(simCommands.commandMutex);
    creations.swap(simCommands.createQueue);
    removals.swap(simCommands.removeQueue);
    sent.swap(simCommands.eventQueue);
    positions.swap(*simCommands.sendBuffer);
  }
  for (const auto& e : sent) {
    lf_aimed(now, e.objectId, "event");
    events.push_back({now, e.objectId, e.eventId, e.data});
  }
  for (const auto& p : positions) {
    lf_aimed(now, p.objectId, "position");
    if (!(std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::isfinite(p.altitude) &&
          std::isfinite(p.pitch) && std::isfinite(p.bank) && std::isfinite(p.heading) &&
          std::isfinite(p.verticalSpeed) && std::isfinite(p.trueAirspeed)))
      lf_violation(now, Broken::NotFinite, fmt::format("object {}", p.objectId), 0.0,
                   fmt::format("position of object {} not finite", p.objectId));
    auto found = objects_.find(p.objectId);
    if (found == objects_.end()) continue;
    SimObject& object = found->second;
    object.altitude = p.altitude;
    // Most aircraft stand still at their stands: their ground is found once.
    if (object.groundAt != GeoPosition{p.latitude, p.longitude}) {
      object.groundAt = {p.latitude, p.longitude};
      object.groundFt = ground.elevationAt(p.latitude, p.longitude);
    }
    object.last = p;
    object.haveLast = true;
    object.lastTick = now;
    if (keepTrack) track[p.objectId].push_back({now, p, p.altitude - object.groundFt <= ground.cgHeightFt + 1.0});
    if (p.altitude < object.groundFt + ground.cgHeightFt - 1.0) {
      if (belowGroundTicks == 0)
        lf_note(now, fmt::format("{} {:.1f} ft below the ground", object.callsign,
                                 object.groundFt + ground.cgHeightFt - p.altitude));
      ++belowGroundTicks;
    }
  }
  for (const auto& call : fake_.callsOf("SetDataOnSimObject"))
    if (call.values.size() > 1 && call.values[0] == static_cast<std::uint32_t>(SimDefinitionId::AcControls)) {
      const auto id = static_cast<std::int32_t>(call.values[1]);
      lf_aimed(now, id, "controls");
      controls.push_back({now, id, call.doubles});
    }
  for (const auto& creation : creations) {
    const std::int32_t id = nextObject_++;
    SimObject object;
    object.hexid = static_cast<std::uint32_t>(creation.hexId);
    object.callsign = lf_name(object.hexid, creation.callsign);
    if (const auto removal = lastRemoval_.find(object.callsign); removal != lastRemoval_.end()) {
      if (!removal->second.respawn && now - removal->second.tick <= vanishWindowTicks)
        vanishes.push_back({object.callsign, removal->second.tick, now});
      lastRemoval_.erase(removal);
    }
    const double lat = creation.position.latitude;
    const double lon = creation.position.longitude;
    object.groundAt = {lat, lon};
    object.groundFt = ground.elevationAt(lat, lon);
    object.altitude =
        creation.position.onGround != 0 ? object.groundFt + ground.cgHeightFt : creation.position.altitude;
    if (const LiveAircraft* ac = gf_findLiveByHexid(static_cast<std::uint32_t>(creation.hexId)))
      pilotChecks.created(now, id, lf_shown(*ac), lat, lon, object.altitude - object.groundFt - ground.cgHeightFt);
    objects_[id] = object;
    ++created;
    gf_pushSimResult({id, creation.hexId, 0, simResultLiveCreated, 0, object.altitude - object.groundFt});
    gf_pushSimResult({id, 0, 0, simResultStaticCg, ground.cgHeightFt, ground.groundPitchRad});
  }
  for (const auto id : removals) {
    lf_aimed(now, id, "removal");
    removed.push_back(id);
    if (const auto object = objects_.find(id); object != objects_.end()) {
      const auto owner = std::find_if(traffic.liveList.begin(), traffic.liveList.end(),
                                      [&](const LiveAircraft& ac) { return ac.aircraft.objectId == id; });
      const bool respawn = owner != traffic.liveList.end() && owner->aircraft.state == LiveState::LiveryRespawn;
      lastRemoval_[object->second.callsign] = {now, respawn};
      objects_.erase(object);
      pilotChecks.removed(now, id, respawn);
      gf_pushSimResult({id, 0, 0, simResultRemoved, 0, 0});
    }
  }
  const bool rangeRequested = fake_.count("RequestDataOnSimObjectType") > 0;
  fake_.clearCalls();
  if (!rangeRequested) return;
  for (const auto& [id, object] : objects_) {
    const double agl = object.altitude - object.groundFt;
    if (agl > groundDataCeilingFt) continue;
    const bool onGround = agl <= ground.cgHeightFt + 1.0;
    gf_pushSimResult({id, onGround ? 1 : 0, 0, simResultGroundData, object.groundFt, agl});
  }
}

void MotionHarness::lf_checkSlide(std::int32_t now, const LiveAircraft& ac, Previous& p, double movedNm,
                                  double groundFt) {
  const double speedKt = movedNm * 360000.0;
  const bool onGround = ac.altitude - groundFt <= ground.cgHeightFt + 1.0;
  double off = 0.0;
  if (onGround && speedKt > walkingKt && ac.phase != FlightPhase::PushingBack) {
    off = lf_turn(ac.heading, gf_initialBearing({p.lat, p.lon}, {ac.lat, ac.lon})) * radToDeg;
    largestSlideDeg = std::max(largestSlideDeg, off);
  }
  if (off <= slideDeg) {
    p.sliding = false;
    return;
  }
  if (!p.sliding)
    slides.push_back({lf_name(ac.aircraft.aircraftInfo.hexid, ac.aircraft.aircraftInfo.callsign), now, 0, 0.0, 0.0});
  p.sliding = true;
  Slide& slide = slides.back();
  ++slide.ticks;
  if (off > slide.largestDeg) {
    slide.largestDeg = off;
    slide.speedKt = speedKt;
    slide.phase = ac.phase;
    slide.onCurve = ac.curve.inUse();
  }
}

void MotionHarness::lf_checkVertical(std::int32_t now, const LiveAircraft& ac, double groundFt) {
  const AircraftInfoData& info = ac.aircraft.aircraftInfo;
  Vertical& v = vertical_[info.hexid];
  const double height = ac.altitude - groundFt - ground.cgHeightFt;
  const bool inAir = height > 1.0;
  // The altitude a second ago sits where this tick's goes.
  double& slot = v.altitudes[static_cast<std::size_t>(v.samples % rateWindowTicks)];
  const double from = slot;
  slot = ac.altitude;
  if (v.samples++ >= rateWindowTicks) {
    const double fpm = (ac.altitude - from) * 6000.0 / rateWindowTicks;
    if (inAir) {
      const VerticalLimit limit = lf_verticalLimit(info.category);
      const double sinkLimit = height <= lowHeightFt ? std::min(limit.sinkFpm, lowSinkFpm) : limit.sinkFpm;
      fastestClimbFpm = std::max(fastestClimbFpm, fpm);
      fastestSinkFpm = std::max(fastestSinkFpm, -fpm);
      if (fpm > limit.climbFpm)
        lf_violation(now, Broken::Climb, lf_name(info.hexid, info.callsign), fpm,
                     fmt::format("{} climbed at {:.0f} ft/min at {:.0f} ft, {:.0f} allowed ({})", info.callsign, fpm,
                                 ac.altitude, limit.climbFpm, gf_phaseName(ac.phase)));
      if (-fpm > sinkLimit)
        lf_violation(now, Broken::Sink, lf_name(info.hexid, info.callsign), -fpm,
                     fmt::format("{} sank at {:.0f} ft/min at {:.0f} ft, {:.0f} allowed ({})", info.callsign, -fpm,
                                 ac.altitude, sinkLimit, gf_phaseName(ac.phase)));
    } else if (v.inAir) {
      hardestTouchdownFpm = std::max(hardestTouchdownFpm, -fpm);
      if (-fpm > touchdownSinkFpm)
        lf_violation(now, Broken::HardTouchdown, lf_name(info.hexid, info.callsign), -fpm,
                     fmt::format("{} met the ground sinking at {:.0f} ft/min ({})", info.callsign, -fpm,
                                 gf_phaseName(ac.phase)));
    }
  }
  v.inAir = inAir;
  lf_checkReportedAltitude(now, ac, v);
}

void MotionHarness::lf_checkReportedAltitude(std::int32_t now, const LiveAircraft& ac, Vertical& v) {
  // A tenth of a second is fine enough for what lasts seconds, and the search is not cheap.
  if (now % altitudeCheckTicks != 0) return;
  const auto endEpisode = [&v] { v.offTicks = 0; };
  const auto found = reported_.find(ac.aircraft.aircraftInfo.hexid);
  if (found == reported_.end()) return endEpisode();
  const std::vector<Reported>& reports = found->second;
  // The reported path near where the aircraft is shown, among the reports of the minute
  // either side: the altitude it was reported at there. A leg flown late or early is no
  // error of altitude; a report on the ground stands for the ground.
  const auto first = std::lower_bound(reports.begin(), reports.end(), now - altitudeSlackTicks,
                                      [](const Reported& r, std::int32_t t) { return r.dueTick < t; });
  const double cosLat = std::cos(ac.lat * degToRad);
  const auto flat = [&](const Reported& r) {
    return std::pair{gf_longitudeDelta(ac.lon, r.lon) * cosLat * 60.0, (r.lat - ac.lat) * 60.0}; // nm east, north
  };
  const auto altitudeOf = [this](const Reported& r) {
    return r.airborne ? r.altitude : r.groundFt + ground.cgHeightFt;
  };
  double nearestNm = reportedPathNm;
  std::optional<double> reportedFt;
  for (auto a = first; a != reports.end() && a->dueTick <= now + altitudeSlackTicks; ++a) {
    const auto b = a + 1 != reports.end() && (a + 1)->dueTick <= now + altitudeSlackTicks ? a + 1 : a;
    const auto [ax, ay] = flat(*a);
    const auto [bx, by] = flat(*b);
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    const double x = length2 > 0.0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0, 1.0) : 0.0;
    const double distance = std::hypot(ax + x * dx, ay + x * dy);
    if (distance >= nearestNm) continue;
    nearestNm = distance;
    reportedFt = altitudeOf(*a) + x * (altitudeOf(*b) - altitudeOf(*a));
  }
  if (!reportedFt) return endEpisode();
  const double off = ac.altitude - *reportedFt;
  if (std::fabs(off) <= altitudeOffFt) return endEpisode();
  v.offTicks += altitudeCheckTicks;
  if (v.offTicks == altitudeCheckTicks) v.largestFt = 0.0;
  if (std::fabs(off) > std::fabs(v.largestFt)) {
    v.largestFt = off;
    v.shownFt = ac.altitude;
  }
  if (v.offTicks > altitudeOffTicks && v.offTicks <= altitudeOffTicks + altitudeCheckTicks) {
    v.episode = altitudeOffs.size();
    altitudeOffs.push_back(
        {lf_name(ac.aircraft.aircraftInfo.hexid, ac.aircraft.aircraftInfo.callsign), now - v.offTicks, 0, 0.0, 0.0});
  }
  if (v.offTicks > altitudeOffTicks) {
    AltitudeOff& episode = altitudeOffs[v.episode];
    episode.ticks = v.offTicks;
    episode.largestFt = v.largestFt;
    episode.shownFt = v.shownFt;
  }
}

void MotionHarness::lf_checkAircraft(std::int32_t now) {
  for (const auto& ac : traffic.liveList) {
    const AircraftData& head = ac.aircraft;
    const std::uint32_t hexid = head.aircraftInfo.hexid;
    auto object = objects_.find(head.objectId);
    if (head.state != LiveState::Active || object == objects_.end() || ac.feedPoints.empty()) {
      previous_.erase(hexid);
      vertical_.erase(hexid);
      continue;
    }
    const double groundFt = object->second.groundFt;
    if (object->second.haveLast && object->second.lastTick == now)
      pilotChecks.shown(now, head.objectId, lf_shown(ac), object->second.last,
                        object->second.last.altitude - groundFt - ground.cgHeightFt);
    lf_checkVertical(now, ac, groundFt);
    const FeedPoint& target = ac.feedPoints.front();
    const double targetSpeed = target.groundSpeed;
    const auto last = previous_.find(hexid);
    double legStartSpeed = targetSpeed;
    bool sliding = false;
    if (last != previous_.end()) {
      Previous& p = last->second;
      const bool sameTarget = p.targetLat == target.latitude && p.targetLon == target.longitude;
      legStartSpeed = sameTarget ? p.legStartSpeed : p.targetSpeed;
      const double moved = gf_distanceNm({p.lat, p.lon}, {ac.lat, ac.lon});
      const bool onGround =
          lf_onGroundPhase(ac.phase) || ac.curve.inUse() || ac.altitude - groundFt <= ground.cgHeightFt + 1.0;
      // The leg runs from the point it began at to its target; the speed of either may be
      // the one it is flown at. Reports of a creeping aircraft often say 0 kt: it may creep
      // at the speed it drives into a stand.
      const double speed =
          std::max({legStartSpeed, targetSpeed, std::fabs(ac.reportedTas), head.aircraftInfo.standSpeedKt});
      double allowedNm = 1.5 * speed / 360000.0;
      if (onGround && legStartSpeed == 0.0 && targetSpeed == 0.0)
        allowedNm = std::max(allowedNm, quietLegKt / 360000.0);
      // An aircraft faster than its leg may carry its speed while it brakes as hard as a pilot
      // would accept: it need not stop harder than that to keep to its leg.
      allowedNm = std::max(allowedNm, p.movedNm - hardestBrakingKtPerSecond / 100.0 / 360000.0);
      if (moved > allowedNm + 1e-7) {
        const bool jump = moved > jumpFactor * allowedNm && moved * 1852.0 > jumpMetres;
        const std::string& name = lf_name(hexid, head.aircraftInfo.callsign);
        tooFast.insert(name);
        lf_violation(now, jump ? Broken::Jump : Broken::TooFast, name, jump ? moved * 1852.0 : moved / allowedNm,
                     fmt::format("{} {} {:.2f} m in a tick at {:.0f} kt ({})", head.aircraftInfo.callsign,
                                 jump ? "jumped" : "moved", moved * 1852.0, speed, gf_phaseName(ac.phase)));
      }
      const double turned = lf_turn(p.heading, ac.heading);
      const TurnLimit limit = lf_turnLimit(head.aircraftInfo.category);
      const double allowed = (onGround ? limit.groundDegPerSec : limit.airDegPerSec) / 100.0 * degToRad;
      if (turned > allowed + 1e-9)
        lf_violation(now, onGround ? Broken::GroundTurn : Broken::AirTurn, lf_name(hexid, head.aircraftInfo.callsign),
                     turned * radToDeg * 100.0,
                     fmt::format("{} turned {:.3f} deg in a tick, {:.3f} allowed ({})", head.aircraftInfo.callsign,
                                 turned * radToDeg, allowed * radToDeg, gf_phaseName(ac.phase)));
      lf_checkSlide(now, ac, p, moved, groundFt);
      sliding = p.sliding;
    }
    const double movedNm =
        last != previous_.end() ? gf_distanceNm({last->second.lat, last->second.lon}, {ac.lat, ac.lon}) : 0.0;
    previous_[hexid] = {ac.lat,           ac.lon,        ac.heading, targetSpeed, target.latitude,
                        target.longitude, legStartSpeed, sliding,    movedNm};
  }
}

} // namespace motion_harness
