#include "pilot_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace motion_harness {

namespace {

// A tenth of a second is fine enough for what a viewer notices, and keeps the per-tick work
// of the checks to one comparison.
constexpr std::int32_t sampleTicks = 10;
constexpr std::size_t samplesPerSecond = 10;
constexpr double sampleHours = sampleTicks / 360000.0;

// The wheels within a foot of the ground are on it, as the simulator's own rule has it;
// more than 10 ft above it the aircraft flies: a bump of a few feet, where the ground data of
// a sloping field come a second late, is no lift-off.
constexpr double onGroundFt = 1.0;
constexpr double flyingFt = 10.0;

// Wheels more than 3 ft into the ground, about the height of an airliner's main wheel, are
// sunk out of sight; less may be the ground data catching up with a sloping field.
constexpr double belowGroundFt = 3.0;

// Below a walking pace no nose is judged: a creeping aircraft turns on the spot.
constexpr double walkingKt = 3.0;
// A tug pushes, and a marshaller waves an aircraft into its stand, at a walking pace of 3 to
// 5 kt; 6 leaves room for the pace varying along the turn that ends a pushback.
constexpr double standPaceKt = 6.0;
// On the ground the nose points the way the aircraft rolls: a nosewheel does not skid, and
// on a curve of a taxiway a second's turn leaves the nose a few degrees off its chord.
// Backward at no more than the pace of a tug is a pushback: the tug swings the nose as it
// pushes, so the aircraft moves backward and sideways at once.
constexpr double noseOffTrackDeg = 30.0;
constexpr double pushbackDeg = 90.0;

// Helicopters fly sideways and backward only slowly: their manuals allow 17 to 35 kt through
// the air that way. Faster than 40 kt over the ground with the nose more than 90 deg off the
// track, the helicopter flies backward.
constexpr double helicopterSidewaysKt = 40.0;
constexpr double helicopterNoseOffDeg = 90.0;

// An airliner's take-off run gains 3 to 5 kt a second (0.15 to 0.25 g), a light aircraft's
// at most about 5: more than 6 kt a second (0.3 g) is more than any engine gives. Full
// braking with reversers stops an airliner at about 0.4 g, 8 kt a second, and a rejected
// take-off at up to 0.5 g: more than 10 kt a second is harder than brakes hold.
constexpr double speedingUpKtPerSecond = 6.0;
constexpr double brakingKtPerSecond = 10.0;

// From above 60 kt, runway speed, to below 5 kt, standing, takes even the hardest braking
// (10 kt a second) more than 5 s; a stop within 5 s of a second faster than 60 kt is a stop
// no aircraft makes.
constexpr double stopFromKt = 60.0;
constexpr double stoppedKt = 5.0;
constexpr std::int32_t stopTicks = 5 * 100;

// A take-off roll: before it lifts off an aircraft has gained at least 10 kt on the ground,
// along a straight run. Every take-off needs one: from a stop; and in a touch-and-go too,
// where the flare and the runway take 10 to 20 kt that full power must give back before the
// aircraft rotates (a light aircraft touches down near its stall speed and rotates 10 kt
// faster). An aircraft that leaves the ground at the speed it rolled at, or in a turn, has
// been lifted by its altitude data, not flown off: it lifts off without a take-off roll.
// The run is straight: within 15 deg of the heading it lifts off on, from the moment it was
// last 10 kt slower; a runway is straight.
constexpr double rollGainKt = 10.0;
constexpr double rollStraightDeg = 15.0;
constexpr std::int32_t runTicks = 60 * 100; // a minute covers any take-off run

// The motion may catch up a late aircraft at up to 1.4 times the speed its reports give; two
// knots more allow for the rounding of the reported speeds and of a second's measure.
constexpr double catchUpFactor = 1.4;
constexpr double roundingKt = 2.0;
// The reports that say how fast it went there: those of the minute either side, as the
// motion may fly a leg that much late or early; the nearest stretch of their path within
// half a mile, and where none is that near, the fastest of them.
constexpr std::int32_t reportSlackTicks = 60 * 100;
constexpr double reportedPathNm = 0.5;
// What the reports say of the speed is also the pace of their positions: some feeds give a
// speed that is not the ground speed (in metres a second, or none), and their positions still
// say how fast the aircraft went. Over 10 s the error of two positions (tens of metres) is a
// few knots; over one second it would be tens.
constexpr double paceSeconds = 10.0;

double lf_flatNm(double latA, double lonA, double latB, double lonB) {
  const double north = (latB - latA) * 60.0;
  const double east = gf_longitudeDelta(lonA, lonB) * 60.0 * std::cos(latA * degToRad);
  return std::hypot(north, east);
}

double lf_bearing(double latA, double lonA, double latB, double lonB) {
  const double north = latB - latA;
  const double east = gf_longitudeDelta(lonA, lonB) * std::cos(latA * degToRad);
  return std::atan2(east, north);
}

// The angle between two directions, 0 to 180 deg.
double lf_offDeg(double a, double b) { return std::fabs(std::remainder(a - b, twoPi)) * radToDeg; }

// The mean of two directions.
double lf_meanHeading(double a, double b) { return std::atan2(std::sin(a) + std::sin(b), std::cos(a) + std::cos(b)); }

} // namespace

std::string_view gf_unacceptedName(Unaccepted kind) {
  switch (kind) {
  case Unaccepted::SpeedingUp:
    return "speeding up on the ground (kt/s)";
  case Unaccepted::Braking:
    return "braking on the ground (kt/s)";
  case Unaccepted::StopFromSpeed:
    return "stop from speed (kt before)";
  case Unaccepted::LiftOffWithoutRoll:
    return "lift-off after a landing without a take-off roll (kt at lift-off)";
  case Unaccepted::BelowGround:
    return "below the ground (ft)";
  case Unaccepted::NoseOffTrack:
    return "nose against track on the ground (deg)";
  case Unaccepted::HelicopterNoseOffTrack:
    return "helicopter nose off its track in the air (deg)";
  case Unaccepted::FasterThanReported:
    return "faster than its reports (kt over the limit)";
  }
  return "?";
}

PilotChecks::PilotChecks(std::function<std::string(double, double)> placeName) : placeName_(std::move(placeName)) {}

std::string PilotChecks::lf_where(double lat, double lon) const {
  return fmt::format("{:.5f},{:.5f} ({})", lat, lon, placeName_ ? placeName_(lat, lon) : std::string("?"));
}

void PilotChecks::reported(std::uint32_t hexid, std::int32_t dueTick, double lat, double lon, double groundSpeedKt,
                           double reportTime) {
  std::vector<Report>& reports = reports_[hexid];
  Report report{dueTick, lat, lon, groundSpeedKt, reportTime, -1.0, -1.0};
  for (auto earlier = reports.rbegin(); earlier != reports.rend(); ++earlier) {
    const double seconds = reportTime - earlier->time;
    if (seconds < paceSeconds) continue;
    const double paceKt = lf_flatNm(earlier->lat, earlier->lon, lat, lon) / (seconds / 3600.0);
    if (report.paceBehindKt < 0.0) report.paceBehindKt = paceKt;
    // The earlier reports this one is the first to lie far enough ahead of: once one has its
    // pace ahead, those before it have theirs.
    if (earlier->paceAheadKt >= 0.0) break;
    earlier->paceAheadKt = paceKt;
  }
  reports.push_back(report);
}

void PilotChecks::created(std::int32_t tick, std::int32_t objectId, const ShownAircraft& who, double lat, double lon,
                          double heightFt) {
  Watch& w = watches_[objectId];
  w = Watch{};
  w.hexid = who.hexid;
  w.callsign = std::string(who.callsign);
  w.category = who.category;
  w.phase = who.phase;
  if (heightFt < -belowGroundFt)
    lf_event(w, Unaccepted::BelowGround, tick, -heightFt,
             [&] { return fmt::format("created {:.0f} ft below the ground at {}", -heightFt, lf_where(lat, lon)); });
}

void PilotChecks::removed(std::int32_t objectId) { watches_.erase(objectId); }

void PilotChecks::lf_offend(Watch& w, Unaccepted kind, std::int32_t tick, double size,
                            const std::function<std::string()>& detail) {
  Episode& e = w.episodes[lf_index(kind)];
  Tally& t = tallies_[lf_index(kind)];
  if (!e.open) {
    e = {true, tick, -std::numeric_limits<double>::infinity(), -1};
    ++t.count;
    t.offenders.insert(w.callsign);
    if (t.first.size() < keptOffences) {
      e.kept = static_cast<std::ptrdiff_t>(t.first.size());
      t.first.push_back({w.callsign, tick, 0, 0.0, {}});
    }
  }
  const bool worse = size > e.worst;
  if (worse) e.worst = size;
  if (e.kept >= 0) {
    Offence& kept = t.first[static_cast<std::size_t>(e.kept)];
    kept.ticks = tick - e.start;
    if (worse) {
      kept.worst = size;
      kept.detail = detail();
    }
  }
  if (worse && (!t.worst || size > t.worst->worst))
    t.worst = Offence{w.callsign, e.start, tick - e.start, size, detail()};
}

void PilotChecks::lf_event(Watch& w, Unaccepted kind, std::int32_t tick, double size,
                           const std::function<std::string()>& detail) {
  lf_offend(w, kind, tick, size, detail);
  lf_close(w, kind);
}

void PilotChecks::shown(std::int32_t tick, std::int32_t objectId, const ShownAircraft& who,
                        const AcPositionData& position, double heightFt) {
  auto found = watches_.find(objectId);
  if (found == watches_.end()) {
    // Created before the checks watched it: known from now on.
    created(tick, objectId, who, position.latitude, position.longitude, 0.0);
    found = watches_.find(objectId);
  }
  Watch& w = found->second;
  w.phase = who.phase;
  if (heightFt < -belowGroundFt)
    lf_offend(w, Unaccepted::BelowGround, tick, -heightFt, [&] {
      return fmt::format("{:.0f} ft below the ground at {} ({})", -heightFt,
                         lf_where(position.latitude, position.longitude), w.phase);
    });
  else
    lf_close(w, Unaccepted::BelowGround);
  if (tick % sampleTicks != 0) return;
  if (w.fixesSeen > 0 && lf_fix(w, 0).tick != tick - sampleTicks) w.fixesSeen = 0; // a gap: start afresh
  if (!w.firstMoveTick && w.fixesSeen > 0 &&
      (lf_fix(w, 0).lat != position.latitude || lf_fix(w, 0).lon != position.longitude))
    w.firstMoveTick = tick;
  w.fixes[w.fixesSeen % fixCount] = {tick, position.latitude, position.longitude, position.heading, heightFt};
  ++w.fixesSeen;
  lf_sampled(tick, w);
}

void PilotChecks::lf_sampled(std::int32_t tick, Watch& w) {
  if (w.fixesSeen >= 2) lf_checkNose(tick, w);
  std::optional<double> speedKt; // over the last second
  if (w.fixesSeen > samplesPerSecond) {
    const Fix& now = lf_fix(w, 0);
    const Fix& before = lf_fix(w, samplesPerSecond);
    speedKt = lf_flatNm(before.lat, before.lon, now.lat, now.lon) / (samplesPerSecond * sampleHours);
    lf_checkHelicopterNose(tick, w, *speedKt);
    lf_checkGroundSpeed(tick, w, *speedKt);
    lf_checkAgainstReports(tick, w, *speedKt);
  }
  lf_followLiftOffs(tick, w, speedKt);
}

void PilotChecks::lf_checkNose(std::int32_t tick, Watch& w) {
  const Fix& now = lf_fix(w, 0);
  const Fix& before = lf_fix(w, 1);
  const double speedKt = lf_flatNm(before.lat, before.lon, now.lat, now.lon) / sampleHours;
  if (now.heightFt > onGroundFt || before.heightFt > onGroundFt || speedKt <= walkingKt)
    return lf_close(w, Unaccepted::NoseOffTrack);
  const double off =
      lf_offDeg(lf_meanHeading(before.heading, now.heading), lf_bearing(before.lat, before.lon, now.lat, now.lon));
  const bool pushback = off > pushbackDeg && speedKt <= standPaceKt;
  if (off <= noseOffTrackDeg || pushback) return lf_close(w, Unaccepted::NoseOffTrack);
  lf_offend(w, Unaccepted::NoseOffTrack, tick, off, [&] {
    return fmt::format("nose {:.0f} deg off its track at {:.0f} kt at {} ({})", off, speedKt,
                       lf_where(now.lat, now.lon), w.phase);
  });
}

void PilotChecks::lf_checkHelicopterNose(std::int32_t tick, Watch& w, double speedKt) {
  const Fix& now = lf_fix(w, 0);
  const Fix& before = lf_fix(w, samplesPerSecond);
  if (w.category != SizeCategory::Rotorcraft || now.heightFt <= onGroundFt || before.heightFt <= onGroundFt ||
      speedKt <= helicopterSidewaysKt)
    return lf_close(w, Unaccepted::HelicopterNoseOffTrack);
  // The nose halfway through the second, against the way it moved in that second.
  const double nose = lf_fix(w, samplesPerSecond / 2).heading;
  const double off = lf_offDeg(nose, lf_bearing(before.lat, before.lon, now.lat, now.lon));
  if (off <= helicopterNoseOffDeg) return lf_close(w, Unaccepted::HelicopterNoseOffTrack);
  lf_offend(w, Unaccepted::HelicopterNoseOffTrack, tick, off, [&] {
    return fmt::format("nose {:.0f} deg off its track at {:.0f} kt, {:.0f} ft above the ground at {} ({})", off,
                       speedKt, now.heightFt, lf_where(now.lat, now.lon), w.phase);
  });
}

void PilotChecks::lf_checkGroundSpeed(std::int32_t tick, Watch& w, double speedKt) {
  const auto onGroundFor = [&w](std::size_t samples) {
    for (std::size_t back = 0; back <= samples; ++back)
      if (lf_fix(w, back).heightFt > onGroundFt) return false;
    return true;
  };
  const Fix& now = lf_fix(w, 0);
  if (!onGroundFor(samplesPerSecond)) {
    w.fastTick.reset();
  } else if (speedKt > stopFromKt) {
    w.fastTick = tick;
    w.fastKt = speedKt;
  } else if (speedKt < stoppedKt && w.fastTick && tick - *w.fastTick <= stopTicks) {
    const double seconds = (tick - *w.fastTick) / 100.0;
    lf_event(w, Unaccepted::StopFromSpeed, tick, w.fastKt, [&] {
      return fmt::format("stopped from {:.0f} kt to {:.0f} kt in {:.1f} s at {} ({})", w.fastKt, speedKt, seconds,
                         lf_where(now.lat, now.lon), w.phase);
    });
    w.fastTick.reset();
  }

  const bool settingOff =
      !w.firstMoveTick || tick - *w.firstMoveTick < static_cast<std::int32_t>(2 * samplesPerSecond) * sampleTicks;
  if (w.category == SizeCategory::Rotorcraft || w.fixesSeen < fixCount || !onGroundFor(fixCount - 1) || settingOff) {
    lf_close(w, Unaccepted::SpeedingUp);
    lf_close(w, Unaccepted::Braking);
    return;
  }
  const Fix& middle = lf_fix(w, samplesPerSecond);
  const Fix& first = lf_fix(w, 2 * samplesPerSecond);
  const double before = lf_flatNm(first.lat, first.lon, middle.lat, middle.lon) / (samplesPerSecond * sampleHours);
  const double change = speedKt - before; // kt in a second
  if (change > speedingUpKtPerSecond)
    lf_offend(w, Unaccepted::SpeedingUp, tick, change, [&] {
      return fmt::format("from {:.0f} to {:.0f} kt in a second at {} ({})", before, speedKt, lf_where(now.lat, now.lon),
                         w.phase);
    });
  else
    lf_close(w, Unaccepted::SpeedingUp);
  if (-change > brakingKtPerSecond)
    lf_offend(w, Unaccepted::Braking, tick, -change, [&] {
      return fmt::format("from {:.0f} to {:.0f} kt in a second at {} ({})", before, speedKt, lf_where(now.lat, now.lon),
                         w.phase);
    });
  else
    lf_close(w, Unaccepted::Braking);
}

double PilotChecks::lf_reportedKt(std::uint32_t hexid, std::int32_t tick, double lat, double lon) const {
  const auto found = reports_.find(hexid);
  if (found == reports_.end() || found->second.empty()) return -1.0;
  const std::vector<Report>& reports = found->second;
  // A stretch's speed is the fastest its ends say, by their speeds or their pace.
  const auto stretchKt = [](const Report& a, const Report& b) {
    return std::max({a.groundSpeedKt, b.groundSpeedKt, a.paceBehindKt, a.paceAheadKt, b.paceBehindKt, b.paceAheadKt});
  };
  auto first = std::lower_bound(reports.begin(), reports.end(), tick - reportSlackTicks,
                                [](const Report& r, std::int32_t t) { return r.dueTick < t; });
  auto last = std::upper_bound(reports.begin(), reports.end(), tick + reportSlackTicks,
                               [](std::int32_t t, const Report& r) { return t < r.dueTick; });
  // Reports that stopped more than a minute ago: the last of them and the one before it.
  if (first == last) {
    if (first == reports.begin()) return -1.0;
    last = first;
    first = first - 1 == reports.begin() ? first - 1 : first - 2;
  }
  const double cosLat = std::cos(lat * degToRad);
  // Where stretches meet, or a stop ends, the aircraft is as near to one as to the next: the
  // fastest of those it is nearly as near to says what its reports allow there.
  constexpr double sameDistanceNm = 20.0 / 1852.0;
  struct Near {
    double nm;
    double kt;
  };
  std::vector<Near> near;
  double nearestNm = reportedPathNm;
  double fastest = 0.0;
  for (auto a = first; a != last; ++a) {
    const auto b = a + 1 != last ? a + 1 : a;
    const double kt = stretchKt(*a, *b);
    fastest = std::max(fastest, kt);
    // The nearest point of the stretch, in a flat frame around the aircraft (nm east, north).
    const double ax = gf_longitudeDelta(lon, a->lon) * cosLat * 60.0;
    const double ay = (a->lat - lat) * 60.0;
    const double dx = gf_longitudeDelta(a->lon, b->lon) * cosLat * 60.0;
    const double dy = (b->lat - a->lat) * 60.0;
    const double length2 = dx * dx + dy * dy;
    const double x = length2 > 0.0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0, 1.0) : 0.0;
    const double distance = std::hypot(ax + x * dx, ay + x * dy);
    nearestNm = std::min(nearestNm, distance);
    near.push_back({distance, kt});
  }
  std::optional<double> nearestKt;
  for (const Near& n : near)
    if (n.nm < reportedPathNm && n.nm <= nearestNm + sameDistanceNm)
      nearestKt = std::max(nearestKt.value_or(0.0), n.kt);
  return nearestKt.value_or(fastest);
}

void PilotChecks::lf_checkAgainstReports(std::int32_t tick, Watch& w, double speedKt) {
  const Fix& now = lf_fix(w, 0);
  const double reportedKt = lf_reportedKt(w.hexid, tick, now.lat, now.lon);
  if (reportedKt < 0.0) return lf_close(w, Unaccepted::FasterThanReported);
  double limit = catchUpFactor * reportedKt + roundingKt;
  if (now.heightFt <= onGroundFt) limit = std::max(limit, standPaceKt);
  if (speedKt <= limit) return lf_close(w, Unaccepted::FasterThanReported);
  lf_offend(w, Unaccepted::FasterThanReported, tick, speedKt - limit, [&] {
    return fmt::format("{:.0f} kt where its reports give {:.0f} kt, {:.0f} ft above the ground at {} ({})", speedKt,
                       reportedKt, now.heightFt, lf_where(now.lat, now.lon), w.phase);
  });
}

void PilotChecks::lf_followLiftOffs(std::int32_t tick, Watch& w, std::optional<double> speedKt) {
  const Fix& now = lf_fix(w, 0);
  if (now.heightFt > flyingFt) {
    if (w.air == Air::Ground && w.landed && w.category != SizeCategory::Rotorcraft) {
      // Back from the lift-off to the last moment it was a roll's gain slower: from there on
      // it must have run straight.
      const double liftOffKt = w.run.empty() ? 0.0 : w.run.back().speedKt;
      const auto slower = std::find_if(w.run.rbegin(), w.run.rend(),
                                       [&](const Second& s) { return s.speedKt <= liftOffKt - rollGainKt; });
      double turned = 0.0;
      for (auto s = w.run.rbegin(); s != slower; ++s) turned = std::max(turned, lf_offDeg(s->heading, now.heading));
      if (w.run.empty() || slower == w.run.rend() || turned > rollStraightDeg) {
        double slowest = liftOffKt;
        for (const Second& s : w.run) slowest = std::min(slowest, s.speedKt);
        const double onGroundSeconds = w.run.empty() ? 0.0 : (tick - w.run.front().tick) / 100.0;
        lf_event(w, Unaccepted::LiftOffWithoutRoll, tick, liftOffKt, [&] {
          return fmt::format("lifted off at {:.0f} kt after {:.0f} s on the ground, never slower than {:.0f} kt, "
                             "turning {:.0f} deg on its run, at {} ({})",
                             liftOffKt, onGroundSeconds, slowest, turned, lf_where(now.lat, now.lon), w.phase);
        });
      }
    }
    w.air = Air::Flying;
    w.run.clear();
    return;
  }
  if (now.heightFt <= onGroundFt) {
    if (w.air == Air::Flying) {
      w.landed = true;
      w.run.clear();
    }
    w.air = Air::Ground;
  }
  if (w.air != Air::Ground || !w.landed || !speedKt) return;
  w.run.push_back({tick, *speedKt, now.heading});
  while (!w.run.empty() && w.run.front().tick < tick - runTicks) w.run.pop_front();
}

std::string PilotChecks::summary() const {
  std::string text;
  for (const Unaccepted kind : allUnaccepted) {
    const Tally& t = tallies_[lf_index(kind)];
    if (t.count == 0) continue;
    text += fmt::format("{}: {}\n", gf_unacceptedName(kind), t.count);
    const auto line = [&text](const char* label, const Offence& o) {
      text += fmt::format("  {} {} {:.0f}: {} (tick {}, {:.1f} s)\n", label, o.callsign, o.worst, o.detail, o.startTick,
                          o.ticks / 100.0);
    };
    for (const Offence& o : t.first) line("first", o);
    if (t.worst) line("worst", *t.worst);
  }
  return text;
}

} // namespace motion_harness
