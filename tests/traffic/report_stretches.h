#pragma once
// Reports of one aircraft made up stretch by stretch: over each the speed, the track and the
// altitude change evenly, one report every few seconds, starting at Los Angeles.
#include "motion_harness.h"
#include "traffic_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace traffic_testing {

// Over `seconds` the speed goes from `fromKt` to `toKt` along `trackDeg` and the altitude
// from `fromFt` to `toFt` (0 on the ground); the reports give the vertical speed of the
// stretch.
struct Stretch {
  double seconds;
  double fromKt;
  double toKt;
  double trackDeg;
  double fromFt = 0.0;
  double toFt = 0.0;
};

struct StretchSetting {
  std::string type = "A320";
  std::string callsign = "TST123";
  double stepSeconds = 2.0;
  double raiseFt = 0.0;      // added to every altitude in the air: a field higher up
  double startNorthNm = 0.0; // from Los Angeles
  double startEastNm = 0.0;
  double startSeconds = 0.0;
};

inline std::vector<motion_harness::FixtureReport> gf_stretchReports(const std::vector<Stretch>& stretches,
                                                                    const StretchSetting& setting = {}) {
  std::vector<motion_harness::FixtureReport> reports;
  double north = setting.startNorthNm * 1852.0; // metres
  double east = setting.startEastNm * 1852.0;
  double at = setting.startSeconds;
  const auto report = [&](double kt, double trackDeg, double ft, double fpm) {
    Report r;
    r.callsign = setting.callsign;
    r.type = setting.type;
    r.lat = laxLat + north / 1852.0 / 60.0;
    r.lon = laxLon + east / 1852.0 / (60.0 * std::cos(laxLat * degToRad));
    r.altitude = ft > 0.0 ? ft + setting.raiseFt : 0.0;
    r.groundSpeed = kt;
    r.track = std::fmod(std::fmod(trackDeg, 360.0) + 360.0, 360.0);
    r.verticalSpeed = ft > 0.0 ? fpm : 0.0;
    r.time = 1'700'000'000 + at;
    reports.push_back({at, r.data()});
  };
  for (const Stretch& s : stretches) {
    const double step = setting.stepSeconds;
    const double fpm = (s.toFt - s.fromFt) / s.seconds * 60.0;
    for (double t = 0.0; t < s.seconds - 1e-9; t += step) {
      const double kt = s.fromKt + (s.toKt - s.fromKt) * t / s.seconds;
      const double ft = s.fromFt + (s.toFt - s.fromFt) * t / s.seconds;
      if (reports.empty() || t > 0.0) report(kt, s.trackDeg, ft, fpm);
      const double nextKt = s.fromKt + (s.toKt - s.fromKt) * (t + step) / s.seconds;
      const double metres = (kt + nextKt) / 2.0 * 1852.0 / 3600.0 * step;
      north += std::cos(s.trackDeg * degToRad) * metres;
      east += std::sin(s.trackDeg * degToRad) * metres;
      at += step;
    }
    report(s.toKt, s.trackDeg, s.toFt, fpm);
  }
  return reports;
}

} // namespace traffic_testing
