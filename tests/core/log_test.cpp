/*
 * Tests the program log. Opening it shifts earlier logs down to Log0.txt and Log00.txt and writes
 * a banner line, and the writers stay silent while no log is open. Each writer adds its own
 * prefix, and gf_logWhileRunning is gated by the run flags. Every line is made readable UTF-8, so
 * that quoted text can never stand as a line of its own. The LogThrottle tests check how
 * gf_printableCut escapes and cuts, which word gf_messageKind picks as a kind, and that each kind
 * is written at most once a minute while the skipped lines are counted.
 */
#include "core/log.h"
#include "core/log_throttle.h"
#include "core/shell/run_state.h"
#include "support/test_support.h"

#include <cctype>
#include <chrono>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string_view>
#include <thread>
#include <vector>

using testing_support::readFile;
using testing_support::ScopedCurrentPath;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {
// Returns the text up to the first line feed; with no line feed, find gives npos and substr keeps
// the whole text.
std::string firstLine(const std::filesystem::path& file) {
  const auto text = readFile(file);
  return text.substr(0, text.find('\n'));
}

// Whether the line has the shape: '#' stands for a digit, '@' for a letter, digit or '_',
// every other character for itself; one CR may end the line.
bool hasShape(std::string_view line, std::string_view shape) {
  // A CR is dropped only when the line is exactly one longer than the shape, so "abc\r" fits "@@@"
  // while a CR anywhere else fails the comparison below.
  if (line.size() == shape.size() + 1 && line.back() == '\r') line.remove_suffix(1);
  if (line.size() != shape.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The cast to unsigned char comes before isdigit and isalnum, which are undefined for negative
    // values other than EOF.
    const auto c = static_cast<unsigned char>(line[i]);
    const bool fits = shape[i] == '#'   ? std::isdigit(c) != 0
                      : shape[i] == '@' ? std::isalnum(c) != 0 || c == '_'
                                        : line[i] == shape[i];
    if (!fits) return false;
  }
  return true;
}
} // namespace

// Each of the three opens moves Log0.txt to Log00.txt and Log.txt to Log0.txt, so after run 3 the
// three files hold runs 3, 2 and 1 in that order.
TEST(Log, BannerAndTwoOlderLogsOverThreeStarts) {
  TempDir dir;
  ScopedCurrentPath cwd(dir.path());
  for (int run = 1; run <= 3; ++run) {
    gf_openLog();
    gf_log("run " + std::to_string(run));
    gf_closeLog();
  }
  // The '@' places take the weekday and month names, the '#' places the day, the time and the
  // year; the rest of the banner must match to the byte.
  EXPECT_TRUE(
      hasShape(firstLine("Log.txt"), "@@@ @@@ ## ##:##:## #### (utc) Hivemoor version 11.0.3 for Prepar3D v5/v6"))
      << firstLine("Log.txt");
  EXPECT_NE(readFile("Log.txt").find("run 3"), std::string::npos);
  EXPECT_NE(readFile("Log0.txt").find("run 2"), std::string::npos);
  EXPECT_NE(readFile("Log00.txt").find("run 1"), std::string::npos);
}

// With no Log.txt to move, Log0.txt is copied to Log00.txt and also stays where it was.
TEST(Log, PreviousLogWithoutCurrentOne) {
  TempDir dir;
  ScopedCurrentPath cwd(dir.path());
  writeFile("Log0.txt", "older\n");
  gf_openLog();
  gf_closeLog();
  EXPECT_EQ(readFile("Log00.txt"), "older\n");
  EXPECT_EQ(readFile("Log0.txt"), "older\n");
}

TEST(Log, WritersBeforeOpenOrAfterAFailedOpenWriteNothing) {
  TempDir dir;
  ScopedCurrentPath cwd(dir.path());
  // Closing a log that was never opened does no harm, and gf_log after it throws nothing and
  // writes nowhere.
  gf_closeLog();
  EXPECT_NO_THROW(gf_log("nobody hears this"));
  // A folder where the log file should be cannot be opened as a file.
  std::filesystem::create_directory(dir / "Blocked.txt");
  // A failed open throws std::runtime_error and leaves the log closed, so the warning below is
  // dropped like any other line.
  EXPECT_THROW(gf_openLog(dir / "Blocked.txt"), std::runtime_error);
  EXPECT_FALSE(gf_isLogOpen());
  EXPECT_NO_THROW(gf_logWarning("still nothing"));
}

// An empty gf_log gives an empty line, a warning gets "===> " and an indented line ten spaces.
// gf_logWhileRunning writes only while neither stopRequested nor windowClosedByUser is set, and
// plain gf_log ignores both flags.
TEST(Log, LinePrefixesAndTheRunningGate) {
  testing_support::LogCapture log;
  gf_log("");
  gf_logWarning("");
  gf_logIndented("");
  gf_logWarning("careful");
  gf_logIndented("inner");
  gf_logWhileRunning("running");
  runState.stopRequested = true;
  gf_logWhileRunning("stopping");
  gf_log("plain still written");
  // Each flag is cleared again, because runState is global and the later tests expect a running
  // state.
  runState.stopRequested = false;
  runState.windowClosedByUser = true;
  gf_logWhileRunning("closed");
  runState.windowClosedByUser = false;
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"", "===> ", "          ", "===> careful", "          inner",
                                                   "running", "plain still written"}));
}

// Expected: a CR becomes \r and a NUL \0, while invalid UTF-8 bytes and control characters become
// \xHH. Valid UTF-8 and the tab stay. The leading line feed of the last call gives an empty line
// before its text.
TEST(Log, EveryLineIsReadableUtf8) {
  // What a line quotes comes from files, folder names, the registry and the simulator.
  using namespace std::string_view_literals;
  testing_support::LogCapture log;
  gf_log("path found:D:\\Add-ons\\One\r"sv);
  gf_logWarning("title holds a NUL byte: 'Nul\0Air'"sv);
  gf_logIndented("Caf\xE9 and Z\xC3\xBCrich"sv);
  gf_logWhileRunning("escape \x1B and delete \x7F");
  gf_log("\nErrors:\tnone");
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"path found:D:\\Add-ons\\One\\r", "===> title holds a NUL byte: 'Nul\\0Air'",
                                      "          Caf\\xE9 and Z\xC3\xBCrich", "escape \\x1B and delete \\x7F", "",
                                      "Errors:\tnone"}));
}

// Line feeds at the ends of a message stay real lines: "Restarting after 9 seconds\n\n" gives the
// text and two empty lines, and "\n" alone gives two empty lines, seven lines so far. Breaks
// inside a message are escaped.
TEST(Log, WhatALineQuotesNeverStartsALineOfItsOwn) {
  testing_support::LogCapture log;
  // The blank lines the program sets around its blocks stay.
  gf_log("\nReading add-on.xml");
  gf_log("Restarting after 9 seconds\n\n");
  gf_log("\n");
  // A datagram or a simulator's text that breaks the line, however it does.
  const std::string forged = "Tue Dec 08 22:15:59 2026 (utc) Hivemoor version 11.0.3 for Prepar3D v5/v6";
  gf_log("exception in processLineSub: 1,2\n" + forged);
  gf_logWarning("title '\r\n" + forged + "'");
  gf_logIndented("model raw: A\xE2\x80\xA8" + forged);
  gf_logWhileRunning("callsign 'N1\xC2\x85" + forged + "'");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "", "Reading add-on.xml", "Restarting after 9 seconds", "", "", "", "",
                             "exception in processLineSub: 1,2\\n" + forged, "===> title '\\r\\n" + forged + "'",
                             "          model raw: A\\u2028" + forged, "callsign 'N1\\u0085" + forged + "'"}));
}

// There are 8 threads of 200 lines each, 1600 in all. Each line is 50 copies of one letter, so a
// line that mixes letters or has the wrong length would show interleaving.
TEST(Log, LinesOfManyThreadsNeverInterleave) {
  testing_support::LogCapture log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) gf_log(std::string(50, static_cast<char>('a' + t)));
    });
  for (auto& thread : threads) thread.join();
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1600u);
  for (const auto& line : lines) EXPECT_EQ(line, std::string(50, line[0]));
}

namespace {

// Lines handed to collect, the writer callback given to the throttle; each throttle test clears it
// before use.
std::vector<std::string> written;
void collect(std::string_view line) { written.emplace_back(line); }

} // namespace

TEST(LogThrottle, LinesArePrintableAndCut) {
  struct Case {
    std::string_view text;
    std::size_t limit;
    std::string shown;
  };
  using namespace std::string_view_literals;
  // The limit counts output characters: "abcdefghij" with 5 keeps "abcde". In "abcd\x01zz" with 6,
  // the four-character escape would cross the limit, so it is dropped whole. The suffix gives the
  // input's size in bytes.
  for (const Case& c : std::vector<Case>{
           {"lat:12x", 300, "lat:12x"},
           {"a\0b\nc\xFF"sv, 300, "a\\x00b\\x0Ac\\xFF"},
           {"abcdefghij", 5, "abcde... (10 bytes)"},
           // An escape is never cut in half.
           {"abcd\x01zz", 6, "abcd... (7 bytes)"},
           {"", 300, ""},
       }) {
    EXPECT_EQ(gf_printableCut(c.text, c.limit), c.shown) << c.text;
  }
  // Each 0x80 byte escapes to four characters, so 75 of them fill the default limit of exactly
  // 300, and the rest is replaced by the suffix.
  EXPECT_EQ(gf_printableCut(std::string(20000, '\x80')).size(), 300u + std::string_view("... (20000 bytes)").size());
  // The kind is the first word, taken before a colon or a space and after any leading non-word
  // characters; text with no word gets "other".
  EXPECT_EQ(gf_messageKind("lat:abc"), "lat");
  EXPECT_EQ(gf_messageKind("? Strange QNH 5 found in x"), "Strange");
  EXPECT_EQ(gf_messageKind("hexid incorrect12"), "hexid");
  EXPECT_EQ(gf_messageKind(":::"), "other");
}

TEST(LogThrottle, AKindIsWrittenOnceAMinuteAndTheRestCounted) {
  using namespace std::chrono_literals;
  written.clear();
  LogThrottle throttle;
  // Every write is given its own time, so the minute rules are tested without waiting.
  const auto t0 = LogThrottle::Clock::time_point{} + 1h;
  throttle.write("lat", "lat:1", &collect, t0);
  throttle.write("lat", "lat:2", &collect, t0 + 10s);
  throttle.write("gs", "gs:x", &collect, t0 + 20s);
  // At 10 and 59 seconds "lat" is under a minute past lat:1, so both lines are only counted; "gs"
  // is a kind of its own and is written at once.
  throttle.write("lat", "lat:3", &collect, t0 + 59s);
  EXPECT_EQ(written, (std::vector<std::string>{"lat:1", "gs:x"}));
  // A minute after the last one written: the count, then the line.
  throttle.write("lat", "lat:4", &collect, t0 + 60s);
  // lat:4 started a new minute at 60 seconds, so lat:5 at 61 seconds is counted. The flush reports
  // that count in the singular.
  throttle.write("lat", "lat:5", &collect, t0 + 61s);
  EXPECT_EQ(written, (std::vector<std::string>{"lat:1", "gs:x", "2 more lines of the kind 'lat' not logged", "lat:4"}));
  throttle.flush(&collect);
  EXPECT_EQ(written.back(), "1 more line of the kind 'lat' not logged");
  // Flushed: a fresh start writes at once.
  written.clear();
  // After the flush, lat:6 is written although only 2 seconds have passed since lat:4, so flush
  // forgets the kind's time.
  throttle.write("lat", "lat:6", &collect, t0 + 62s);
  throttle.flush(&collect);
  EXPECT_EQ(written, (std::vector<std::string>{"lat:6"}));

  // Kinds beyond the first 32 share one.
  written.clear();
  // All 40 writes come at one instant. kind0 to kind31 are each written once, and the 8 after them
  // share the kind 'other': one is written, making 33 lines, and 7 are counted.
  for (int i = 0; i < 40; ++i) throttle.write(fmt::format("kind{}", i), fmt::format("line {}", i), &collect, t0);
  EXPECT_EQ(written.size(), 33u);
  throttle.flush(&collect);
  EXPECT_EQ(written.back(), "7 more lines of the kind 'other' not logged");
}
