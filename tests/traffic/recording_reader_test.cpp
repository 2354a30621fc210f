// A recording as the reader takes it in a setting: altitudes moved before the parser sees
// them, the weather line left out, the ground reports away from a park airport dropped, and a
// feed repeating an arrival's last airborne report.
#include "motion_harness.h"
#include "support/test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

} // namespace
