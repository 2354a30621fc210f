/*
 * Keeps one shared log file behind a single mutex. gf_openLog keeps copies of the two earlier
 * logs, reopens the stream truncated and writes a banner. Every writer goes through lf_writeLine,
 * which escapes the text before locking and flushes after each line. gf_closeLog and gf_isLogOpen
 * use the same stream under the same lock, and writers do nothing while it is closed.
 */
#include "core/log.h"

#include "core/files.h"
#include "core/readable_text.h"
#include "core/shell/run_state.h"
#include "core/time.h"
#include "core/version.h"

#include <fmt/format.h>
#include <stdexcept>

std::mutex logMutex;
std::ofstream logStream;

namespace {

void lf_writeLine(std::string_view prefix, std::string_view text) {
  // Lines quote file lines, folder names, the simulator's texts and datagrams: made readable
  // before the lock is taken, and none of it can start a line of its own.
  const auto shown = gf_readableLine(text);
  std::lock_guard lock(logMutex);
  if (!logStream.is_open()) return;
  logStream << prefix << shown << '\n';
  logStream.flush();
  logStream.clear(); // a failed write must not silence the log for good
}

// "Log.txt" -> "Log0.txt": a 0 before the last '.'.
std::filesystem::path lf_olderLogName(const std::filesystem::path& file, std::string_view zeros) {
  auto text = file.u8string();
  const auto dot = text.rfind(u8'.');
  // The caller must make sure a '.' exists, because with npos the insert would throw;
  // lf_keepOldLogs checks this first. With "00", "Log.txt" becomes "Log00.txt".
  text.insert(dot, reinterpret_cast<const char8_t*>(zeros.data()), zeros.size());
  return std::filesystem::path(text);
}

void lf_keepOldLogs(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  if (file.u8string().rfind(u8'.') == std::u8string::npos) return;
  const auto previous = lf_olderLogName(file, "0");
  const auto beforePrevious = lf_olderLogName(file, "00");
  // The order matters: Log0 goes to Log00 before Log is copied over Log0, otherwise the oldest
  // copy would be overwritten first.
  if (fs::exists(previous)) gf_copyFileOver(previous, beforePrevious);
  if (fs::exists(file)) gf_copyFileOver(file, previous);
}

} // namespace

void gf_openLog(const std::filesystem::path& file) {
  lf_keepOldLogs(file);
  {
    std::lock_guard lock(logMutex);
    if (logStream.is_open()) logStream.close();
    // Clears error flags left by an earlier failed open or write, so the new stream starts good.
    logStream.clear();
    logStream.open(file, std::ios::out | std::ios::trunc);
    if (!logStream.is_open()) {
      logStream.clear();
      throw std::runtime_error("Failed to write file " + gf_pathText(file));
    }
  }
  // Written after the lock is released, because gf_log takes logMutex itself and std::mutex is not
  // recursive.
  gf_log(fmt::format("{} (utc) {} version {} for {}", gf_utcTimeText(gf_nowSeconds()), programName,
                     gf_versionText(gf_runningVersion()), simulatorTitle));
}

void gf_closeLog() {
  std::lock_guard lock(logMutex);
  if (logStream.is_open()) logStream.close();
  logStream.clear();
}

bool gf_isLogOpen() {
  std::lock_guard lock(logMutex);
  return logStream.is_open();
}

void gf_log(std::string_view text) { lf_writeLine({}, text); }
void gf_logWarning(std::string_view text) { lf_writeLine("===> ", text); }
void gf_logIndented(std::string_view text) { lf_writeLine("          ", text); }

void gf_logWhileRunning(const std::string& text) {
  // Either flag drops the line, and it is checked before the lock is taken.
  if (runState.stopRequested.load() || runState.windowClosedByUser.load()) return;
  lf_writeLine({}, text);
}
