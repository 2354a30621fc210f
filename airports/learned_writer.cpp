/*
 * Runs the header's queue of snapshots on one worker thread, with every field guarded by mutex_.
 * handOver and retry clear the failed marks and call lf_startLocked, which joins an ended thread
 * and starts lf_run. lf_run takes the first entry not marked failed and writes it with the lock
 * released. A saved snapshot becomes spare_; an unsaved one goes back marked failed, unless a
 * newer one of its path waits. Only when no unmarked entry is left does running_ fall and idle_
 * wake the waiters, which the destructor, wait and finish rely on.
 */
#include "airports/learned_writer.h"

#include "airports/park_airport.h"
#include "core/log.h"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

LearnedWriter learnedWriter{gf_writeLearnedSnapshot};

LearnedWriter::LearnedWriter(WriteFunction write) : write_(std::move(write)) {}

LearnedWriter::~LearnedWriter() {
  std::unique_lock lock(mutex_);
  // Once the thread is idle, thread_, as the last member, is destroyed first and joined with
  // nothing left to do.
  idle_.wait(lock, [this] { return !running_; });
}

void LearnedWriter::handOver(LearnedSnapshot snapshot) {
  std::unique_lock lock(mutex_);
  const auto same =
      std::find_if(waiting_.begin(), waiting_.end(), [&](const Entry& e) { return e.snapshot.path == snapshot.path; });
  if (same != waiting_.end()) {
    // The waiting snapshot is dropped but its count is kept: 3 waiting plus 2 new puts 5 on the
    // queued one, so the message tells every update since the last save.
    snapshot.updates += same->snapshot.updates;
    snapshot.paramChanged = snapshot.paramChanged || same->snapshot.paramChanged;
    waiting_.erase(same);
  }
  waiting_.push_back({std::move(snapshot), false});
  ++handedOver_;
  // Clearing every mark makes each hand-over a retry of all files that failed.
  for (auto& e : waiting_) e.failed = false;
  lf_startLocked();
}

void LearnedWriter::retry() {
  std::unique_lock lock(mutex_);
  if (waiting_.empty()) return;
  for (auto& e : waiting_) e.failed = false;
  lf_startLocked();
}

void LearnedWriter::wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !running_; });
  // The thread has left its work and holds nothing: it ends at once.
  if (thread_.joinable()) thread_.join();
}

std::vector<std::filesystem::path> LearnedWriter::finish() {
  retry();
  // After retry and wait, whatever is still in waiting_ was tried and failed.
  wait();
  std::lock_guard lock(mutex_);
  std::vector<std::filesystem::path> paths;
  for (const auto& e : waiting_) paths.push_back(e.snapshot.path);
  return paths;
}

std::vector<std::filesystem::path> LearnedWriter::unsaved() const {
  std::lock_guard lock(mutex_);
  std::vector<std::filesystem::path> paths;
  for (const auto& e : waiting_)
    if (e.failed) paths.push_back(e.snapshot.path);
  return paths;
}

std::int64_t LearnedWriter::handedOver() const {
  std::lock_guard lock(mutex_);
  return handedOver_;
}

std::optional<LearnedSnapshot> LearnedWriter::waitingFor(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  const auto found =
      std::find_if(waiting_.begin(), waiting_.end(), [&](const Entry& e) { return e.snapshot.path == path; });
  if (found == waiting_.end()) return std::nullopt;
  return found->snapshot;
}

void LearnedWriter::clear() {
  std::lock_guard lock(mutex_);
  waiting_.clear();
  spare_ = {};
}

LearnedSnapshot LearnedWriter::takeSpare() {
  std::lock_guard lock(mutex_);
  return std::exchange(spare_, {});
}

void LearnedWriter::lf_startLocked() {
  // At most one thread runs: while it works, new entries are picked up by its own loop.
  if (running_) return;
  // A thread that ran out of work has given up the lock for good before running_ fell.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  try {
    thread_ = std::jthread([this] { lf_run(); });
  } catch (const std::exception& e) {
    // No thread, so nothing is written now: what waits is kept for the next chance like a
    // failed save, and no one waits for a thread that never ran.
    running_ = false;
    for (auto& entry : waiting_) entry.failed = true;
    gf_logWarning(fmt::format("{}: no thread to write the learned files: {}", "LearnedWriter", e.what()));
  }
}

void LearnedWriter::lf_run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Failed entries are skipped, so the thread ends when only they remain; they wait for handOver
    // or retry.
    const auto next = std::find_if(waiting_.begin(), waiting_.end(), [](const Entry& e) { return !e.failed; });
    if (next == waiting_.end()) {
      running_ = false;
      idle_.notify_all();
      return;
    }
    Entry entry = std::move(*next);
    waiting_.erase(next);
    // The lock is released for the slow write, so handOver from the main loop never waits for it.
    lock.unlock();
    bool saved = false;
    try {
      // An exception from write_ counts as a failed save.
      saved = write_(entry.snapshot);
    } catch (const std::exception& e) {
      gf_logWarning(fmt::format("{}: {}", "LearnedWriter", e.what()));
    }
    lock.lock();
    if (saved) {
      // Kept for takeSpare; the previous spare is dropped.
      spare_ = std::move(entry.snapshot);
      continue;
    }
    // A newer snapshot of the file that came meanwhile holds everything this one held.
    const auto newer = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&](const Entry& e) { return e.snapshot.path == entry.snapshot.path; });
    if (newer != waiting_.end()) {
      newer->snapshot.updates += entry.snapshot.updates;
      newer->snapshot.paramChanged = newer->snapshot.paramChanged || entry.snapshot.paramChanged;
    } else {
      entry.failed = true;
      waiting_.push_back(std::move(entry));
    }
  }
}
