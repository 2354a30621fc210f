// The stand-in RealTraffic keeps its own formats; these tests hold it to the contract the
// feeds rely on.
#include "feeds/traffic_line.h"
#include "link_messages.h"
#include "recording.h"
#include "support/test_support.h"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

// Splits at every comma and keeps empty fields, so "a,,b" gives three and a trailing comma gives
// an empty last field; a line without a comma comes back as one field, because substr with npos as
// its count takes the rest.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// Every call gets a context whose reference and park airport are the same point, a 100 nm range
// and a park elevation of 125, plus a new field buffer, so nothing carries over from one test to
// the next.
TrafficLineResult parse(const std::string& line) {
  TrafficLineContext context;
  context.reference = {33.9425, -118.408};
  context.rangeNm = 100;
  context.parkAirport = GeoPosition{33.9425, -118.408};
  context.parkElevation = 125;
  std::vector<std::string_view> fields;
  return gf_parseTrafficLine(line, context, fields);
}

} // namespace

// convertShortLine must turn the 15-field short layout into the 29 fields the feed reads.
// Identifier, position, track, callsign, type, registration and origin stay at the same indices,
// while field 14 takes the time passed in, 1718000000.25, in place of the line's own 1592423552.
TEST(StandInRecording, ShortLinesBecomeTheLongLayout) {
  const auto line = rtstandin::convertShortLine(
      "AITFC,854930,33.9404,-118.3844,0,0,1,81,20,VIV511,A20N,XA-VIQ,LAX,GDL,1592423552", 1718000000.25);
  ASSERT_TRUE(line);
  const auto f = split(*line);
  ASSERT_EQ(f.size(), 29u);
  EXPECT_EQ(f[1], "854930");
  EXPECT_EQ(f[2], "33.9404");
  EXPECT_EQ(f[7], "81");
  EXPECT_EQ(f[9], "VIV511");
  EXPECT_EQ(f[10], "A20N");
  EXPECT_EQ(f[11], "XA-VIQ");
  EXPECT_EQ(f[12], "LAX");
  EXPECT_EQ(f[14], "1718000000.25");
  // Nothing marks this aircraft as a ground vehicle.
  EXPECT_EQ(line->find(" VEH"), std::string::npos);

  // The converted line must pass the feed parser: the destination comes from the short line's
  // field 13, and the report time keeps its quarter second.
  const auto report = parse(*line);
  ASSERT_EQ(report.outcome, LineOutcome::Accepted) << report.error;
  EXPECT_EQ(report.report.destination, "GDL");
  EXPECT_FALSE(report.report.point.airborne); // 0 ft at 20 kt, at the park airport
  EXPECT_DOUBLE_EQ(report.timestamp.value(), 1718000000.25);
}

TEST(StandInRecording, UnknownFieldsAndGroundVehicles) {
  // An empty type field comes out as "null", which the parser then drops as a report with no type
  // rather than failing on it.
  const auto unknown =
      rtstandin::convertShortLine("AITFC,10576834,33.990800,-118.823400,34000,0,1,315,186,SKW3452,,,,,1611615170", 5);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(split(*unknown)[10], "null");
  EXPECT_EQ(parse(*unknown).dropReason, DropReason::NoType);

  // This ground report comes out of conversion marked with " VEH", and the parser drops the result
  // as a ground vehicle.
  const auto vehicle =
      rtstandin::convertShortLine("AITFC,10804637,33.939880,-118.412732,0,0,0,183,22,O90,ZZZC,,,,1611615218", 5);
  ASSERT_TRUE(vehicle);
  EXPECT_NE(vehicle->find(" VEH"), std::string::npos);
  EXPECT_EQ(parse(*vehicle).dropReason, DropReason::GroundVehicle);

  // Neither a line of four fields nor a weather object is a short traffic line, so both give an
  // empty result.
  EXPECT_FALSE(rtstandin::convertShortLine("AITFC,1,2,3", 5));
  EXPECT_FALSE(rtstandin::convertShortLine(R"({"QNH": "1006"})", 5));
}

// Of the ten lines of text, seven become datagrams: the weather object, five AITFC lines and the
// RTTFC line. The three that send nothing count as only one skipped line.
TEST(StandInRecording, ScheduleKeepsTheRecordingsTiming) {
  const auto schedule = rtstandin::scheduleFromText("{\"QNH\": \"2996\"}\r\n"
                                                    "# a comment\n"
                                                    "AITFC,20001,34,-118,5000,0,1,90,200,A1,B738,N1,,,100\n"
                                                    "AITFC,20002,34,-118,5000,0,1,90,200,A2,B738,N2,,,90\n"
                                                    "AITFC,20003,34,-118,5000,0,1,90,200,A3,B738,N3,,\n"
                                                    "AITFC,20004\n"
                                                    "AITFC,20006,34,-118,5000,0,1,90,200,A6,B738,N6,,,nan\n"
                                                    "\n"
                                                    "AITFC,20005,34,-118,5000,0,1,90,200,A5,B738,N5,,,105.5\n"
                                                    "RTTFC,raw line\n");
  ASSERT_EQ(schedule.datagrams.size(), 7u);
  EXPECT_EQ(schedule.skippedLines, 1u);
  // The first time comes from A1 at 100, not from A2's older 90.
  EXPECT_DOUBLE_EQ(schedule.firstTime, 100);
  std::vector<double> offsets;
  for (const auto& d : schedule.datagrams) offsets.push_back(d.offsetSeconds);
  // Offsets never step back, and a line with no usable time takes the current offset. A2 at 90, A3
  // with no time and A6 with "nan" all stay at 0; A5 at 105.5 moves the clock to 5.5, and the
  // RTTFC line after it shares that.
  EXPECT_EQ(offsets, (std::vector<double>{0, 0, 0, 0, 0, 5.5, 5.5}));
  EXPECT_EQ(schedule.datagrams[0].kind, rtstandin::DatagramKind::Weather);
  EXPECT_EQ(schedule.datagrams[2].reportTime, 90.0);  // its own, older time
  EXPECT_EQ(schedule.datagrams[3].reportTime, 100.0); // no time of its own: the recording's clock
  EXPECT_EQ(schedule.datagrams[4].reportTime, 100.0); // nor is "nan" a time
  // The RTTFC line carries no report time at all, unlike the AITFC lines that borrow the clock.
  EXPECT_FALSE(schedule.datagrams[6].reportTime);
  // As both cases work out, shiftedTime puts a recording time onto a new start and divides the
  // elapsed time by the last argument: 1000 + (105.5 - 100) / 1 = 1005.5, and 1000 + (110 - 100) /
  // 10 = 1001.
  EXPECT_DOUBLE_EQ(rtstandin::shiftedTime(105.5, 100, 1000, 1), 1005.5);
  EXPECT_DOUBLE_EQ(rtstandin::shiftedTime(110, 100, 1000, 10), 1001);
}

namespace {

// Builds one 15-field AITFC line ending in a newline. The identifier is reused in the callsign and
// registration so every line differs; position, altitude and speed are fixed, and the report time
// is the last field.
std::string shortLine(int hexId, double reportTime) {
  return fmt::format("AITFC,{},34,-118,5000,0,1,90,200,A{},B738,N{},,,{}\n", hexId, hexId, hexId, reportTime);
}

// Collects each datagram's offset in schedule order.
std::vector<double> offsets(const rtstandin::Schedule& schedule) {
  std::vector<double> result;
  for (const auto& d : schedule.datagrams) result.push_back(d.offsetSeconds);
  return result;
}

} // namespace

TEST(StandInRecording, LinesFarOutOfStepDoNotMoveTheReplayClock) {
  // A real recording whose first lines are stamped two hours later than the rest.
  const auto real = testing_support::readFile(std::string(HVM_DATA_DIR) + "/realtraffic/KLAX_20210125_Test.csv");
  const double later = 1611615170 + 7200;
  const auto schedule = rtstandin::scheduleFromText(shortLine(20001, later) + shortLine(20002, later + 1) +
                                                    shortLine(20003, later) + real);
  const auto plain = rtstandin::scheduleFromText(real);
  // Each prepended line becomes a datagram of its own, and the first time moves by at most 5 s
  // although those lines are stamped two hours off.
  ASSERT_EQ(schedule.datagrams.size(), plain.datagrams.size() + 3);
  EXPECT_NEAR(schedule.firstTime, plain.firstTime, 5);
  // The plain recording spans roughly 342 s, give or take a minute, so a clock pulled by the odd
  // lines would show as an offset of hours.
  EXPECT_NEAR(plain.datagrams.back().offsetSeconds, 342, 60);
  // The recording keeps its pace; the odd lines leave at once with their own times.
  for (std::size_t i = 0; i < plain.datagrams.size(); ++i)
    ASSERT_NEAR(schedule.datagrams[i + 3].offsetSeconds, plain.datagrams[i].offsetSeconds, 5) << i;
  // The three odd lines go out at offset 0 and keep their own stamps, such as later + 1 for the
  // second.
  const auto times = offsets(schedule);
  EXPECT_EQ(std::vector<double>(times.begin(), times.begin() + 3), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(schedule.datagrams[1].reportTime, later + 1);

  // Stamped hours earlier, at the start or in the middle: the same.
  std::string earlier = shortLine(20001, 1611615170 - 7200) + real;
  // Puts a second early line in front of the first AITFC found past the middle of the text, so an
  // odd line also sits inside the recording and not only at its start.
  earlier.insert(earlier.find("AITFC", earlier.size() / 2), shortLine(20004, 1611615170 - 7200));
  const auto withEarlier = rtstandin::scheduleFromText(earlier);
  // Neither early line may pull the start back by two hours or stretch the final offset.
  EXPECT_NEAR(withEarlier.firstTime, plain.firstTime, 5);
  EXPECT_NEAR(withEarlier.datagrams.back().offsetSeconds, plain.datagrams.back().offsetSeconds, 5);
}

TEST(StandInRecording, AnyRunOfLinesAheadOfTheRecordingAtItsStartLeavesTheClockAlone) {
  // A recording whose first lines are stamped nine hours later than the rest: more of them
  // than the lines around them that the median looks at, and many more.
  const auto real = testing_support::readFile(std::string(HVM_DATA_DIR) + "/realtraffic/KLAX_20210125_Test.csv");
  const auto plain = rtstandin::scheduleFromText(real);
  // This is nine hours past the plain recording's first time; each run spreads its stamps over
  // seven seconds with i % 7.
  const double later = plain.firstTime + 9 * 3600;
  // Each run size gets its own pass, and the trace names it in any failure.
  for (const int run : {16, 31, 200, 700}) {
    SCOPED_TRACE(run);
    std::string text;
    for (int i = 0; i < run; ++i) text += shortLine(20001 + i, later + i % 7);
    const auto schedule = rtstandin::scheduleFromText(text + real);
    ASSERT_EQ(schedule.datagrams.size(), plain.datagrams.size() + static_cast<std::size_t>(run));
    // The start must match exactly, not within seconds, so none of the odd lines may leak into the
    // choice of first time.
    EXPECT_DOUBLE_EQ(schedule.firstTime, plain.firstTime);
    // The odd lines leave at once with their own times; the recording keeps its pace.
    for (int i = 0; i < run; ++i) ASSERT_EQ(schedule.datagrams[static_cast<std::size_t>(i)].offsetSeconds, 0) << i;
    // The recording behind the run must be paced to within rounding, as if the run were absent.
    for (std::size_t i = 0; i < plain.datagrams.size(); ++i)
      ASSERT_NEAR(schedule.datagrams[i + static_cast<std::size_t>(run)].offsetSeconds, plain.datagrams[i].offsetSeconds,
                  1e-9)
          << i;
    EXPECT_NEAR(schedule.datagrams.back().offsetSeconds, 342, 60);
  }
}

TEST(StandInRecording, RunsOfLinesOutOfStepAtTheStartInEitherDirectionLeaveTheClockAlone) {
  // Lines from a clock gone wrong before the recording proper: stamped hours earlier or later,
  // in one run or several, as many as the median looks at or many more.
  const auto real = testing_support::readFile(std::string(HVM_DATA_DIR) + "/realtraffic/KLAX_20210125_Test.csv");
  const auto plain = rtstandin::scheduleFromText(real);
  // A run of lines stamped some hours from the plain recording's first time, spread over seven
  // seconds by i % 7.
  struct Run {
    int lines;
    double hours; // from the recording's start
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;
  };
  // The cases cover a single line, runs at and beyond the median's reach, and mixed runs in both
  // directions, up to a 300-line run twenty hours early.
  for (const auto& c : {
           Case{"one line earlier", {{1, -9}}},
           Case{"as many as the median looks at, earlier", {{16, -9}}},
           Case{"more than the median looks at, earlier", {{31, -9}}},
           Case{"many earlier", {{200, -9}}},
           Case{"nearly as many as the recording, earlier", {{700, -9}}},
           Case{"earlier, then later", {{20, -9}, {20, 5}}},
           Case{"later, then earlier", {{20, 9}, {40, -2}}},
           Case{"three runs", {{10, -9}, {300, -20}, {5, 3}}},
       }) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::vector<double> stamped;
    for (const auto& run : c.runs) {
      for (int i = 0; i < run.lines; ++i) {
        // Keeps every stamp so the odd lines' report times can be checked one by one.
        stamped.push_back(plain.firstTime + run.hours * 3600 + i % 7);
        // The identifier comes from the count so far, so ids stay unique across all runs of a
        // case.
        text += shortLine(20001 + static_cast<int>(stamped.size()), stamped.back());
      }
    }
    const auto schedule = rtstandin::scheduleFromText(text + real);
    const auto first = stamped.size();
    ASSERT_EQ(schedule.datagrams.size(), plain.datagrams.size() + first);
    EXPECT_DOUBLE_EQ(schedule.firstTime, plain.firstTime);
    // The odd lines leave at once with their own times; the recording keeps its pace.
    for (std::size_t i = 0; i < first; ++i) {
      // Every odd line goes out at once with the exact stamp it was written with.
      ASSERT_EQ(schedule.datagrams[i].offsetSeconds, 0) << i;
      ASSERT_EQ(schedule.datagrams[i].reportTime, stamped[i]) << i;
    }
    // Behind the runs, offsets and report times must equal the plain recording's exactly, not just
    // nearly.
    for (std::size_t i = 0; i < plain.datagrams.size(); ++i) {
      ASSERT_EQ(schedule.datagrams[first + i].offsetSeconds, plain.datagrams[i].offsetSeconds) << i;
      ASSERT_EQ(schedule.datagrams[first + i].reportTime, plain.datagrams[i].reportTime) << i;
    }
  }
}

// Line i is stamped 1000 + i, and lines from index before onward also get jump added, so each case
// decides whether the first run or the rest is out of step.
TEST(StandInRecording, ARunBeforeAJumpAtTheStartIsOutOfStepOnlyWhenItHoldsFewerLinesThanTheRest) {
  struct Case {
    int before;
    int after;
    double jump;
    double firstTime;
    double lastOffset;
  };
  // Traced through the cases: with 20 and 20 lines the jump is a pause, so firstTime is 1000 and
  // the last line at 1039 + 600 sits at 639. With 19 before, that run is out of step, firstTime is
  // 1000 + 19 + 600 = 1619, and the last line at 1038 + 600 sits at 19. A jump of 290 s counts as
  // none, giving 1049 + 290 - 1000 = 339. A nine-hour step back after 20 lines makes those 20 the
  // odd ones.
  for (const auto& c : {
           Case{20, 20, 600, 1000, 639},                // a pause of the recording
           Case{30, 20, 600, 1000, 649},                // a pause nearer the end
           Case{19, 20, 600, 1619, 19},                 // fewer before the jump: they are out of step
           Case{20, 30, 290, 1000, 339},                // no jump: the clock moved on by less than out of step
           Case{20, 30, -32400, 1000 - 32400 + 20, 29}, // stamped later at the start
       }) {
    SCOPED_TRACE(fmt::format("{} lines, {} s, {} lines", c.before, c.jump, c.after));
    std::string text;
    for (int i = 0; i < c.before + c.after; ++i) text += shortLine(20001 + i, 1000 + i + (i >= c.before ? c.jump : 0));
    const auto schedule = rtstandin::scheduleFromText(text);
    EXPECT_DOUBLE_EQ(schedule.firstTime, c.firstTime);
    EXPECT_DOUBLE_EQ(schedule.datagrams.back().offsetSeconds, c.lastOffset);
  }
}

// A number, optional blanks and a colon in front of a line set its report time and are stripped
// from the text. The blank on either side of the colon may be missing, as 1003.25 and 1002 show.
TEST(StandInRecording, LinesWithTheirTimeInFrontAreReportedAtThatTime) {
  const auto schedule = rtstandin::scheduleFromText("1000.5 : {\"QNH\": \"2996\"}\n"
                                                    "1001 : AITFC,20001,34,-118,5000,0,1,90,200,A1,B738,N1,,,900\n"
                                                    "1003.25 :AITFC,20002,34,-118,5000,0,1,90,200,A2,B738,N2,,\n"
                                                    "1002: AITFC,20003,34,-118,5000,0,1,90,200,A3,B738,N3,,,1010\n"
                                                    "1010 : RTTFC,raw line\n"
                                                    "1011 : \n"
                                                    "1012 : AITFC,20004\n"
                                                    "AITFC,20005,34,-118,5000,0,1,90,200,A5,B738,N5,,\n"
                                                    "12,34 : AITFC,20006,34,-118,5000,0,1,90,200,A6,B738,N6,,\n");
  // The 1011 and 1012 lines send nothing and count as one skipped line between them.
  ASSERT_EQ(schedule.datagrams.size(), 7u);
  EXPECT_EQ(schedule.skippedLines, 1u);
  // The weather's front time of 1000.5 starts the recording, although the weather is no traffic
  // line.
  EXPECT_DOUBLE_EQ(schedule.firstTime, 1000.5);
  EXPECT_EQ(schedule.datagrams[0].kind, rtstandin::DatagramKind::Weather);
  EXPECT_EQ(schedule.datagrams[0].text, "{\"QNH\": \"2996\"}");
  EXPECT_EQ(schedule.datagrams[1].text, "AITFC,20001,34,-118,5000,0,1,90,200,A1,B738,N1,,,900");
  // The time in front is the report time, whatever the line says.
  EXPECT_EQ(schedule.datagrams[1].reportTime, 1001.0);
  EXPECT_EQ(schedule.datagrams[2].reportTime, 1003.25);
  EXPECT_EQ(schedule.datagrams[3].reportTime, 1002.0);
  EXPECT_EQ(schedule.datagrams[4].text, "RTTFC,raw line");
  EXPECT_EQ(schedule.datagrams[5].reportTime, 1010.0) << "no time of its own: the recording's clock";
  EXPECT_EQ(schedule.datagrams[6].text, "12,34 : AITFC,20006,34,-118,5000,0,1,90,200,A6,B738,N6,,")
      << "no time in front: sent as written";
  // Offsets follow the front times from 1000.5 and never step back. A3's 1002 stays at A2's 2.75,
  // and the lines after RTTFC keep its 9.5 because the 1011 and 1012 lines move nothing.
  EXPECT_EQ(offsets(schedule), (std::vector<double>{0, 0.5, 2.75, 2.75, 9.5, 9.5, 9.5}));
  // Converting with the front time writes it to field 14 with two decimals, in place of the 900
  // the line carried.
  const auto sent = rtstandin::convertShortLine(schedule.datagrams[1].text, *schedule.datagrams[1].reportTime);
  ASSERT_TRUE(sent);
  EXPECT_EQ(split(*sent)[14], "1001.00");
}

TEST(StandInRecording, LongLinesWithTheirTimeInFrontAreSentWithThatTime) {
  // Builds a full 29-field RTTFC line with the given text as field 14, the time field the feed
  // reads.
  const auto longLine = [](std::string_view reportTime) {
    return fmt::format("RTTFC,11234567,33.9425,-118.408,1200,-640,1,250,140,DAL40,A321,N123DN,ATL,LAX,{},1200,"
                       "Airbus A321,adsb_icao,0,145,150,0.22,-0.5,-2.5,248,250,-640,1250,A3",
                       reportTime);
  };
  struct Case {
    const char* name;
    std::string line;
    std::optional<double> reportTime;
    std::string sent; // at the shifted time 1718000100.25
  };
  // Where a datagram has a report time, the line sent has field 14 replaced by the shifted time;
  // without one, it goes out as written, minus any front time. A short line is converted with the
  // shifted time, and its own 1611615100 is ignored.
  for (const auto& c : {
           Case{"time in front", "1611615170 : " + longLine("1611615169.5"), 1611615170, longLine("1718000100.25")},
           Case{"time in front, none in the line", "1611615170.75 : " + longLine("null"), 1611615170.75,
                longLine("1718000100.25")},
           Case{"time in front of a line too short to hold one", "1611615170 : RTTFC,11234567,33.9425", std::nullopt,
                "RTTFC,11234567,33.9425"},
           Case{"no time in front: sent as written", longLine("1611615169.5"), std::nullopt, longLine("1611615169.5")},
           Case{"a short line", "1611615170 : AITFC,20001,34,-118,5000,0,1,90,200,A1,B738,N1,LAX,SFO,1611615100",
                1611615170,
                *rtstandin::convertShortLine("AITFC,20001,34,-118,5000,0,1,90,200,A1,B738,N1,LAX,SFO", 1718000100.25)},
       }) {
    SCOPED_TRACE(c.name);
    const auto schedule = rtstandin::scheduleFromText(c.line + "\n");
    ASSERT_EQ(schedule.datagrams.size(), 1u);
    const auto& datagram = schedule.datagrams[0];
    EXPECT_EQ(datagram.reportTime, c.reportTime);
    EXPECT_EQ(rtstandin::trafficLineToSend(datagram, 1718000100.25), c.sent);
  }

  // The times in front set the replay's pace, whatever the lines say.
  const auto paced = rtstandin::scheduleFromText("1000 : " + longLine("5000") + "\n1010.5 : " + longLine("900") +
                                                 "\n1004 : " + longLine("1010.5") + "\n");
  // Offsets come from the front times alone and never step back, so 1004 after 1010.5 stays at
  // 10.5.
  EXPECT_EQ(offsets(paced), (std::vector<double>{0, 10.5, 10.5}));
  // The third line is still reported at its own front time: shiftedTime(1004, 1000, 1718000000, 1)
  // gives 1718000004, four seconds in, although the line leaves at 10.5 s.
  const auto sent = rtstandin::trafficLineToSend(
      paced.datagrams[2], rtstandin::shiftedTime(*paced.datagrams[2].reportTime, paced.firstTime, 1718000000, 1));
  EXPECT_EQ(split(sent)[14], "1718000004.00");
  // The parser reads the two-decimal time back as the same double.
  EXPECT_EQ(parse(sent).timestamp, 1718000004.0);
}

TEST(StandInRecording, PausesOfTheRecordingAreKept) {
  std::string text;
  // Twenty lines a second apart, then twenty more after 600 s; with equal counts on both sides,
  // the jump is a pause, as in the first case of the jump test.
  for (int i = 0; i < 40; ++i) text += shortLine(20001 + i, 1000 + i + (i >= 20 ? 600 : 0));
  const auto schedule = rtstandin::scheduleFromText(text);
  const auto times = offsets(schedule);
  EXPECT_EQ(times.front(), 0);
  EXPECT_EQ(times[19], 19);
  EXPECT_EQ(times[20], 620); // ten minutes without traffic stay ten minutes
  EXPECT_EQ(times.back(), 639);
  // Offsets rise in order, the pause included.
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

TEST(StandInRecording, ReplayFromLaterInTheRecording) {
  // Weather first, then traffic every 10 s from 1000, with a second weather object just before the
  // line at 1040.
  std::string text = "{\"QNH\": \"2996\"}\n";
  for (int i = 0; i < 10; ++i) {
    if (i == 4) text += "{\"QNH\": \"3001\"}\n";
    text += shortLine(20001 + i, 1000 + 10 * i);
  }
  const auto whole = rtstandin::scheduleFromText(text);
  // Starts the replay 45 s into the recording, at 1045.
  const auto later = rtstandin::scheduleFrom(whole, 45);
  // The weather in force at 45 s leaves first, then the lines from 50 s on, re-timed from 0.
  ASSERT_EQ(later.datagrams.size(), 6u);
  EXPECT_EQ(later.datagrams[0].kind, rtstandin::DatagramKind::Weather);
  EXPECT_EQ(later.datagrams[0].text, "{\"QNH\": \"3001\"}");
  // The lines at 1050 to 1090 remain, offset from 1045; the line at 1040 and those before it are
  // gone.
  EXPECT_EQ(offsets(later), (std::vector<double>{0, 5, 15, 25, 35, 45}));
  EXPECT_DOUBLE_EQ(later.firstTime, 1045);
  // The first line left is reported 5 s after the replay's start, as in the recording.
  EXPECT_DOUBLE_EQ(rtstandin::shiftedTime(*later.datagrams[1].reportTime, later.firstTime, 5000, 1), 5005);

  // A start of 0 keeps every offset, while one past the last line at 90 s leaves nothing, not even
  // the weather.
  EXPECT_EQ(offsets(rtstandin::scheduleFrom(whole, 0)), offsets(whole));
  EXPECT_TRUE(rtstandin::scheduleFrom(whole, 1000).datagrams.empty());
}

// Each message gives its kind and whether it holds. Qs123 wants a count of milliseconds with no
// sign or trailing blank. Qs121 wants seven semicolon-separated numbers: the first whole and not a
// lone "-", the third with exactly six decimals and the sixth not in degrees. The fifth may carry
// an exponent, but not a bare trailing point, an empty exponent or a leading point. A trailing
// newline or other text gives the kind "unknown".
TEST(StandInLink, MessageChecks) {
  struct Case {
    const char* message;
    const char* kind;
    bool valid;
  };
  for (const auto& c : {
           Case{"Qs999=version", "Qs999", true},
           Case{"exit", "exit", true},
           Case{"Qs123=1718000000000", "Qs123", true},
           Case{"Qs123=1718000000", "Qs123", false}, // seconds, not milliseconds
           Case{"Qs123=-5", "Qs123", false},
           Case{"Qs121=5000;-10000;1.570796;125400;12500;0.592408;-2.066609", "Qs121", true},
           Case{"Qs121=0;0;6.283185;0;1.5e+06;-1.570796;3.141593", "Qs121", true},
           Case{"Qs121=0.5;0;1.570796;0;0;0.592408;-2.066609", "Qs121", false},
           Case{"Qs121=0;0;1.57;0;0;0.592408;-2.066609", "Qs121", false},
           Case{"Qs121=0;0;1.570796;0;0;33.942500;-2.066609", "Qs121", false}, // degrees
           Case{"Qs121=0;0;1.570796;0;0;0.592408", "Qs121", false},
           Case{"Qs121=-0;-12;0.000000;-3;12.34;-0.592408;0.000001", "Qs121", true},
           Case{"Qs121=0;0;1.5707960;0;0;0.592408;-2.066609", "Qs121", false}, // seven decimals
           Case{"Qs121=0;0;1.570796;0;12.;0.592408;-2.066609", "Qs121", false},
           Case{"Qs121=0;0;1.570796;0;1.5e;0.592408;-2.066609", "Qs121", false},
           Case{"Qs121=0;0;1.570796;0;.5;0.592408;-2.066609", "Qs121", false},
           Case{"Qs121=-;0;1.570796;0;0;0.592408;-2.066609", "Qs121", false},
           Case{"Qs121=0;0;1.570796;0;1E-3;0.592408;-2.066609", "Qs121", true},
           Case{"Qs123=+1718000000000", "Qs123", false},
           Case{"Qs123=1718000000000 ", "Qs123", false},
           Case{"Qs999=version\n", "unknown", false},
           Case{"hello", "unknown", false},
       }) {
    SCOPED_TRACE(c.message);
    // problem holds the reason, which is shown when a case's validity differs.
    const auto check = rtstandin::checkMessage(c.message);
    EXPECT_EQ(check.kind, c.kind);
    EXPECT_EQ(check.valid, c.valid) << check.problem;
  }
}
