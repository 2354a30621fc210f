/*
 * Turns seconds since the Unix epoch into UTC texts and half-hour week slots, using std::chrono
 * rather than the C library's time functions. lf_breakDown is the one place that splits seconds
 * into calendar fields, and it refuses times outside 0..latestTime. The other text functions cut
 * the fixed-width text of gf_utcTimeText by position. The traffic clock follows a timestamp source
 * installed through an atomic function pointer, and it falls back to the system clock when no
 * source is installed or the value is no usable time.
 */
#include "core/time.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <optional>

namespace {

// Atomic, so a source may be installed on one thread while another reads the clock.
std::atomic<TrafficTimestampSource> timestampSource{nullptr};

struct Breakdown {
  int weekday; // 0 Sunday .. 6 Saturday
  int month;   // 0..11
  int day;
  int hour;
  int minute;
  int second;
  int year;
};

// The Windows C library cannot break down times before 1970 or after the year 3000;
// those stay "Invalid time" on every platform. std::chrono keeps this thread-safe.
constexpr std::int64_t latestTime = 32535215999; // 3000-12-31 23:59:59

std::optional<Breakdown> lf_breakDown(std::int64_t seconds) {
  using namespace std::chrono;
  // For example, -1 or latestTime + 1 give nullopt, which gf_utcTimeText shows as "Invalid time".
  if (seconds < 0 || seconds > latestTime) return std::nullopt;
  const sys_seconds time{std::chrono::seconds(seconds)};
  const auto days = floor<std::chrono::days>(time);
  const year_month_day date{days};
  const hh_mm_ss clock{time - days};
  // c_encoding counts Sunday as 0, and the month is made 0-based to match Breakdown.
  return Breakdown{static_cast<int>(weekday{days}.c_encoding()),
                   static_cast<int>(static_cast<unsigned>(date.month())) - 1,
                   static_cast<int>(static_cast<unsigned>(date.day())),
                   static_cast<int>(clock.hours().count()),
                   static_cast<int>(clock.minutes().count()),
                   static_cast<int>(clock.seconds().count()),
                   static_cast<int>(date.year())};
}

constexpr std::array<const char*, 8> weekdayNames{"???", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char*, 13> monthNames{"???", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};

// Maps 0 Sunday .. 6 Saturday to 1 Monday .. 7 Sunday, which are the indexes of weekdayNames.
int lf_mondayFirst(int weekday) { return weekday == 0 ? 7 : weekday; }

} // namespace

std::int64_t gf_nowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string gf_utcTimeText(std::int64_t seconds) {
  const auto parts = lf_breakDown(seconds);
  if (!parts) return "Invalid time";
  const int weekday = lf_mondayFirst(parts->weekday);
  const int month = parts->month + 1;
  // Every field has a fixed width and the year always has four digits in the accepted range, so a
  // valid time always gives 24 characters.
  return fmt::format("{:3} {:3} {:02} {:02}:{:02}:{:02} {:4}",
                     weekday >= 1 && weekday <= 7 ? weekdayNames[weekday] : "???",
                     month >= 1 && month <= 12 ? monthNames[month] : "???", parts->day, parts->hour, parts->minute,
                     parts->second, parts->year);
}

namespace {
std::string lf_timeOfDay(std::int64_t seconds) {
  const auto text = gf_utcTimeText(seconds);
  // For the 24-character text this starts at 24 - 13 = 11, where hh:mm:ss begins. "Invalid time"
  // has only 12 characters and throws here.
  if (text.size() < 13) throw std::out_of_range("time text too short");
  return text.substr(text.size() - 13, 8);
}
} // namespace

std::string gf_utcTimeOfDay() { return lf_timeOfDay(gf_nowSeconds()); }

std::string gf_utcDateText() {
  const auto text = gf_utcTimeText(gf_nowSeconds());
  if (text.size() < 21) throw std::out_of_range("time text too short");
  // Characters 4..9 hold month and day and 20..23 the year. "Invalid time" throws above.
  return fmt::format("{}, {}", text.substr(4, 6), text.substr(20, 4));
}

std::string gf_trafficTimeOfDay() { return lf_timeOfDay(gf_trafficClock()); }

WeekTime gf_weekTimeAt(std::int64_t seconds) {
  const auto parts = lf_breakDown(seconds);
  if (!parts) return {};
  WeekTime week;
  week.day = lf_mondayFirst(parts->weekday);
  // The odd slot starts 30 seconds before the half hour. For example, 14:29:29 gives 28, while
  // 14:29:30 and 14:45 give 29, so the slots run 0..47.
  week.slot = 2 * parts->hour + ((parts->minute > 29 || (parts->minute == 29 && parts->second >= 30)) ? 1 : 0);
  return week;
}

WeekTime gf_weekTime() { return gf_weekTimeAt(gf_trafficClock()); }

void gf_setTrafficTimestampSource(TrafficTimestampSource source) { timestampSource.store(source); }

std::int64_t gf_trafficClockFrom(double lineTimestamp, std::int64_t now) {
  // The fraction is cut off, not rounded. NaN is no timestamp, and neither is a time the
  // clock's texts cannot show: the park airport's log lines would end the run on it.
  if (!(lineTimestamp >= 1.0) || lineTimestamp >= static_cast<double>(latestTime + 1)) return now;
  return static_cast<std::int64_t>(std::trunc(lineTimestamp));
}

std::int64_t gf_trafficClock() {
  const auto source = timestampSource.load();
  // Without a source, the timestamp 0.0 falls back to the system clock.
  return gf_trafficClockFrom(source ? source() : 0.0, gf_nowSeconds());
}
