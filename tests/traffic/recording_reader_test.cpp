// A recording as the reader takes it in a setting: altitudes moved before the parser sees
// them, the weather line left out, the ground reports away from a park airport dropped, and a
// feed repeating an arrival's last airborne report.
#include "motion_harness.h"
#include "support/test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

using namespace motion_harness;

namespace {

constexpr double laxLat = 33.9425;
constexpr double laxLon = -118.408;

// Short-format lines near Los Angeles: hexid, altitude, ground speed, time.
std::string lf_line(std::uint32_t hexid, double altitude, double groundSpeed, double time, double northNm = 0.0) {
  return fmt::format("AITFC,{},{:.5f},{:.5f},{:.0f},0,1,250,{:.0f},TST{},B738,N1{},LAX,SFO,{:.0f}\n", hexid,
                     laxLat + northNm / 60.0, laxLon, altitude, groundSpeed, hexid % 1000, hexid % 1000, time);
}

class RecordingReader : public testing::Test {
protected:
  std::string write(const std::string& text) {
    const auto path = dir / "recording.csv";
    testing_support::writeFile(path, text);
    return path.string();
  }
  static ReaderSetting parkedAtLosAngeles() {
    ReaderSetting setting;
    setting.reference = {laxLat, laxLon};
    setting.parkAirport = GeoPosition{laxLat, laxLon};
    setting.parkElevationFt = 125.0;
    return setting;
  }
  testing_support::TempDir dir{"hvm-recording"};
};

// 150 ft at 100 kt over a field at 125 ft is on the ground to the reader; 300 ft higher it
// flies, 300 ft lower it is on the ground still. A line on the ground reports 0 and keeps it.
TEST_F(RecordingReader, MovesEveryReportedAltitudeBeforeTheParserJudgesTheGround) {
  const std::string path = write(lf_line(20001, 150, 100, 1'600'000'000) + lf_line(20002, 0, 50, 1'600'000'001) +
                                 lf_line(20003, 3000, 200, 1'600'000'002));
  struct Expected {
    double offsetFt;
    std::vector<double> altitudes; // of the three lines, 0 on the ground
  };
  for (const Expected& e :
       {Expected{0.0, {0, 0, 3000}}, Expected{300.0, {450, 0, 3300}}, Expected{-300.0, {0, 0, 2700}}}) {
    ReaderSetting setting = parkedAtLosAngeles();
    setting.altitudeOffsetFt = e.offsetFt;
    const Recording recording = gf_readRecording(path, setting);
    std::vector<double> altitudes;
    for (const FixtureReport& r : recording.reports) {
      altitudes.push_back(r.report.point.altitude);
      EXPECT_EQ(r.report.point.airborne, r.report.point.altitude > 0) << e.offsetFt;
    }
    EXPECT_EQ(altitudes, e.altitudes) << e.offsetFt;
  }
}

TEST_F(RecordingReader, WithoutAParkAirportDropsEveryReportOnTheGround) {
  const std::string path = write(lf_line(20001, 0, 20, 1'600'000'000) + lf_line(20002, 3000, 200, 1'600'000'001));
  ReaderSetting setting;
  setting.reference = {laxLat, laxLon};
  const Recording recording = gf_readRecording(path, setting);
  ASSERT_EQ(recording.reports.size(), 1u);
  EXPECT_EQ(recording.reports[0].report.hexId, 20002u);
  EXPECT_EQ(gf_readRecording(path, parkedAtLosAngeles()).reports.size(), 2u);
}

TEST_F(RecordingReader, LeavesTheWeatherLineOutWhenTheSettingHasNoQnh) {
  const std::string path =
      write("{\"ICAO\": \"KLAX\",\"QNH\": \"1022\", \"METAR\": \"KLAX\"}\n" + lf_line(20002, 3000, 200, 1'600'000'001));
  ReaderSetting setting = parkedAtLosAngeles();
  EXPECT_EQ(gf_readRecording(path, setting).qnh, std::optional<std::int32_t>(1022));
  setting.weather = false;
  EXPECT_EQ(gf_readRecording(path, setting).qnh, std::nullopt);
}

// Arrival A reports at 0, 10 and 20 s in the air and from 30 s on the ground; B only flies.
TEST_F(RecordingReader, RepeatsAnArrivalsLastAirborneReportAfterItsTouchdown) {
  constexpr double t0 = 1'600'000'000;
  const std::string path =
      write(lf_line(20001, 900, 150, t0, 3) + lf_line(20002, 5000, 250, t0, 9) + lf_line(20001, 500, 140, t0 + 10, 2) +
            lf_line(20001, 200, 130, t0 + 20, 1) + lf_line(20001, 0, 100, t0 + 30) +
            lf_line(20001, 0, 40, t0 + 40, -0.5) + lf_line(20002, 5000, 250, t0 + 40, 7));
  const Recording plain = gf_readRecording(path, parkedAtLosAngeles());
  const Recording repeated = gf_withStaleRepeats(plain, 60.0, 1.0);
  ASSERT_EQ(repeated.reports.size(), plain.reports.size() + 60);
  EXPECT_TRUE(std::is_sorted(repeated.reports.begin(), repeated.reports.end(),
                             [](const auto& a, const auto& b) { return a.offsetSeconds < b.offsetSeconds; }));
  const TrafficData& last = plain.reports[3].report; // A at 20 s
  ASSERT_TRUE(last.point.airborne);
  std::vector<double> at;
  for (const FixtureReport& r : repeated.reports) {
    const bool copy = r.report.hexId == last.hexId && r.report.point.airborne && r.offsetSeconds > 30.0;
    if (!copy) continue;
    at.push_back(r.offsetSeconds);
    EXPECT_EQ(r.report.point.latitude, last.point.latitude);
    EXPECT_EQ(r.report.point.altitude, last.point.altitude);
    EXPECT_EQ(r.report.point.groundSpeed, last.point.groundSpeed);
    EXPECT_DOUBLE_EQ(r.report.timestamp, t0 + r.offsetSeconds);
  }
  ASSERT_EQ(at.size(), 60u);
  EXPECT_DOUBLE_EQ(at.front(), 31.0);
  EXPECT_DOUBLE_EQ(at.back(), 90.0);
  // The ground report at 40 s lies among the repeats.
  const auto ground = std::find_if(repeated.reports.begin(), repeated.reports.end(), [](const FixtureReport& r) {
    return r.report.hexId == 20001 && r.offsetSeconds == 40.0;
  });
  ASSERT_NE(ground, repeated.reports.end());
  EXPECT_FALSE(ground->report.point.airborne);
}

// The recording of New York: every line's time in front, none of its own, no weather line,
// and callsigns that name several aircraft.
TEST_F(RecordingReader, ReadsTheNewYorkRecordingByTheTimesInFrontOfItsLines) {
  ReaderSetting setting;
  setting.reference = {40.6398, -73.7789};
  const Recording recording =
      gf_readRecording(std::string(HVM_DATA_DIR) + "/realtraffic/KJFK_20190305_2130Z.txt", setting);
  ASSERT_FALSE(recording.reports.empty());
  EXPECT_EQ(recording.qnh, std::nullopt);
  EXPECT_DOUBLE_EQ(recording.reports.front().report.timestamp, 1551821332.89);
  EXPECT_NEAR(recording.reports.back().offsetSeconds, 1251.0, 1.0);
  for (const FixtureReport& r : recording.reports) {
    ASSERT_TRUE(r.report.point.airborne) << "ground reports are dropped without a park airport";
    ASSERT_NEAR(r.report.timestamp - 1551821332.89, r.offsetSeconds, 1e-6);
  }
  const std::set<std::string> shared = gf_sharedCallsigns(recording.reports);
  for (const char* type : {"C25B", "BE40", "CL30", "GLF5"}) EXPECT_TRUE(shared.contains(type)) << type;
  EXPECT_FALSE(shared.contains("DAL2171"));
}

// Arrival A at Los Angeles: airborne at 0, 10 and 20 s, on the ground every 10 s from 30 s to
// 300 s at 20 kt; B only flies. `gs` the ground speed of its ground reports.
std::string lf_arrival(std::uint32_t hexid, double t0, double groundKt = 20.0) {
  std::string text = lf_line(hexid, 900, 150, t0, 3) + lf_line(hexid, 500, 140, t0 + 10, 2) +
                     lf_line(hexid, 200, 130, t0 + 20, 1) + lf_line(20999, 5000, 250, t0 + 5, 9);
  for (double t = 30; t <= 300; t += 10) text += lf_line(hexid, 0, groundKt, t0 + t, -(t - 30) / 1000.0);
  return text;
}

TEST_F(RecordingReader, LosesAnArrivalsGroundReportsForOneToThreeMinutes) {
  constexpr double t0 = 1'600'000'000;
  for (const std::uint32_t hexid : {20001u, 20100u}) {
    const double gap = 60.0 + hexid % 111; // 81 s and 69 s
    const Recording plain = gf_readRecording(write(lf_arrival(hexid, t0)), parkedAtLosAngeles());
    for (const bool repeats : {false, true}) {
      const Recording late = gf_withLateGroundReports(plain, {laxLat, laxLon}, repeats);
      EXPECT_EQ(late.changedAircraft, 1u);
      std::optional<double> firstGround;
      std::size_t repeated = 0;
      for (const FixtureReport& r : late.reports) {
        if (r.report.hexId != hexid) continue;
        if (!r.report.point.airborne && !firstGround) firstGround = r.offsetSeconds;
        if (r.report.point.airborne && r.offsetSeconds > 20.0) {
          ++repeated;
          EXPECT_EQ(r.report.point.altitude, 200.0);
          EXPECT_LT(r.offsetSeconds, 20.0 + gap);
        }
      }
      ASSERT_TRUE(firstGround.has_value());
      EXPECT_GE(*firstGround, 20.0 + gap) << hexid;
      EXPECT_LT(*firstGround, 20.0 + gap + 10.0) << hexid;
      EXPECT_EQ(repeated, repeats ? static_cast<std::size_t>(std::ceil(gap - 1.0)) : 0u) << hexid;
    }
  }
}

TEST_F(RecordingReader, PutsTheFirstFastGroundReportOfALandingRollToTheSideOfItsWay) {
  constexpr double t0 = 1'600'000'000;
  const Recording plain = gf_readRecording(write(lf_arrival(20001, t0, 90.0)), parkedAtLosAngeles());
  const Recording aside = gf_withGroundReportAside(plain, 100.0);
  EXPECT_EQ(aside.changedAircraft, 1u);
  ASSERT_EQ(aside.reports.size(), plain.reports.size());
  std::size_t moved = 0;
  for (std::size_t i = 0; i < plain.reports.size(); ++i) {
    const FeedPoint& before = plain.reports[i].report.point;
    const FeedPoint& after = aside.reports[i].report.point;
    if (before.latitude == after.latitude && before.longitude == after.longitude) continue;
    ++moved;
    EXPECT_FALSE(before.airborne);
    EXPECT_EQ(plain.reports[i].offsetSeconds, 30.0);
    // The arrival rolls south: 100 m to its right is to the west.
    EXPECT_NEAR(gf_distanceNm({before.latitude, before.longitude}, {after.latitude, after.longitude}) * 1852.0, 100.0,
                0.5);
    EXPECT_LT(after.longitude, before.longitude);
  }
  EXPECT_EQ(moved, 1u);
}

// A departure standing at a holding point, rolling, and climbing away north.
TEST_F(RecordingReader, LosesADepartureStandingOnATaxiwayUntilItIsInTheAirOverAMileAway) {
  constexpr double t0 = 1'600'000'000;
  std::string text =
      lf_line(20001, 0, 10, t0, -0.3) + lf_line(20001, 0, 0, t0 + 10, -0.2) + lf_line(20001, 0, 0, t0 + 40, -0.2);
  double north = -0.2;
  for (int i = 1; i <= 10; ++i) text += lf_line(20001, 0, 15.0 * i, t0 + 40 + 4 * i, north += 0.01 * i);
  for (int i = 1; i <= 10; ++i) text += lf_line(20001, 300.0 * i, 170, t0 + 80 + 4 * i, north += 0.19);
  const Recording plain = gf_readRecording(write(text), parkedAtLosAngeles());
  const Recording lost = gf_withTaxiwayDepartures(plain, 1.0);
  EXPECT_EQ(lost.changedAircraft, 1u);
  ASSERT_GE(lost.reports.size(), 4u);
  EXPECT_FALSE(lost.reports[2].report.point.airborne);
  EXPECT_EQ(lost.reports[2].offsetSeconds, 40.0);
  const FeedPoint& stood = lost.reports[2].report.point;
  const FeedPoint& found = lost.reports[3].report.point;
  EXPECT_TRUE(found.airborne);
  const double nm = gf_distanceNm({stood.latitude, stood.longitude}, {found.latitude, found.longitude});
  EXPECT_GT(nm, 1.0);
  EXPECT_LT(nm, 1.2);
}

TEST_F(RecordingReader, PausesAnAircraftsGroundReportsForSixMinutesAndResumesThemOneAndAHalfMilesOn) {
  constexpr double t0 = 1'600'000'000;
  std::string text = lf_line(20001, 0, 0, t0, 0.0);
  // 19 kt north, reported every 5 s for ten minutes: 1.5 nm in 285 s.
  for (int i = 1; i <= 120; ++i) text += lf_line(20001, 0, 19, t0 + 5 * i, 19.0 * 5 * i / 3600.0);
  const Recording plain = gf_readRecording(write(text), parkedAtLosAngeles());
  const Recording paused = gf_withGroundPauses(plain, 360.0, 1.5);
  EXPECT_EQ(paused.changedAircraft, 1u);
  ASSERT_GE(paused.reports.size(), 3u);
  // The first moving report at 5 s, the next 360 s later 1.5 nm on, and after it the rest as
  // they came, each 5 s after the one before.
  EXPECT_EQ(paused.reports[1].offsetSeconds, 5.0);
  EXPECT_EQ(paused.reports[2].offsetSeconds, 365.0);
  EXPECT_DOUBLE_EQ(paused.reports[2].report.timestamp, t0 + 365.0);
  const auto at = [&](std::size_t i) {
    return GeoPosition{paused.reports[i].report.point.latitude, paused.reports[i].report.point.longitude};
  };
  EXPECT_GE(gf_distanceNm(at(1), at(2)), 1.5);
  EXPECT_LT(gf_distanceNm(at(1), at(2)), 1.55);
  for (std::size_t i = 3; i < paused.reports.size(); ++i)
    EXPECT_DOUBLE_EQ(paused.reports[i].offsetSeconds - paused.reports[i - 1].offsetSeconds, 5.0);
}

// Away from a park airport: an arrival's reports end 200 ft above the field; a jet's reports
// end at 5,000 ft, where it leaves the range.
TEST_F(RecordingReader, RepeatsAnArrivalsLastOrOlderAirborneReportWhereItsGroundReportsAreDropped) {
  constexpr double t0 = 1'600'000'000;
  const std::string text = lf_line(20001, 1500, 150, t0, 5) + lf_line(20001, 900, 140, t0 + 10, 3) +
                           lf_line(20001, 600, 135, t0 + 20, 2) + lf_line(20001, 325, 130, t0 + 30, 1) +
                           lf_line(20002, 5000, 250, t0, 20) + lf_line(20002, 5000, 250, t0 + 30, 22);
  ReaderSetting setting;
  setting.reference = {laxLat, laxLon};
  const Recording plain = gf_readRecording(write(text), setting);
  const Terrain terrain({{"KLAX", {laxLat, laxLon}, 125.0}});
  for (const StaleOf which : {StaleOf::Last, StaleOf::Older}) {
    const Recording stale = gf_withStaleRepeatsAway(plain, terrain, which);
    EXPECT_EQ(stale.changedAircraft, 1u);
    ASSERT_EQ(stale.reports.size(), plain.reports.size() + 60);
    std::size_t repeats = 0;
    for (const FixtureReport& r : stale.reports) {
      if (r.offsetSeconds <= 30.0) continue;
      ++repeats;
      EXPECT_EQ(r.report.hexId, 20001u);
      EXPECT_EQ(r.report.point.altitude, which == StaleOf::Last ? 325.0 : 900.0);
      EXPECT_LE(r.offsetSeconds, 90.0);
      EXPECT_DOUBLE_EQ(r.report.timestamp, t0 + r.offsetSeconds);
    }
    EXPECT_EQ(repeats, 60u);
  }
}

// Helicopters' lines lowered apart from the rest, before the parser judges the ground.
TEST_F(RecordingReader, MovesTheAltitudesOfTheTypesNamedBesides) {
  const std::string path = write(lf_line(20001, 3000, 200, 1'600'000'000) +
                                 "AITFC,20002,33.95,-118.40,600,0,1,90,80,N911LA,AS50,N911LA,,,1600000001\n");
  ReaderSetting setting = parkedAtLosAngeles();
  setting.offsetTypes = {"AS50"};
  setting.typeOffsetFt = -500.0;
  const Recording recording = gf_readRecording(path, setting);
  ASSERT_EQ(recording.reports.size(), 2u);
  EXPECT_EQ(recording.reports[0].report.point.altitude, 3000.0);
  // 100 ft over a field at 125 ft: on the ground to the reader.
  EXPECT_FALSE(recording.reports[1].report.point.airborne);
}

} // namespace
