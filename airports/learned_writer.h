#pragma once
// Learned files are written on a thread of their own: building a large airport's file takes
// longer than many turns of the main loop, which must not stall. Live traffic hands over a
// snapshot of what is to be saved and goes on. One file is written at a time; of several
// snapshots of one file that wait, only the latest is written (it holds all the others do).
// A snapshot that could not be written is kept and tried again at the next chance: the next
// hand-over, retry() or finish(). The thread runs while there is something to write; when it
// cannot be started, what waits is kept like a snapshot that could not be written.
#include "airports/airport_file.h"
#include "airports/learned_notes.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct LearnedSnapshot {
  AirportFileData data;
  LearnedNotes notes;         // what the user wrote into the file beside what the program reads
  std::filesystem::path path; // the airport's learned file
  // The learned file could be neither read whole nor kept aside: it must not be replaced.
  bool notMerged = false;
  std::int32_t updates = 0; // stand option updates since the last save
  bool paramChanged = false;
};

class LearnedWriter {
public:
  // Writes one snapshot and says how it went in the message line; true when it was saved.
  using WriteFunction = std::function<bool(const LearnedSnapshot&)>;

  explicit LearnedWriter(WriteFunction write);
  ~LearnedWriter();
  LearnedWriter(const LearnedWriter&) = delete;
  LearnedWriter& operator=(const LearnedWriter&) = delete;

  // Queues the snapshot and returns at once. It takes the place of a waiting one of the
  // same file, whose updates it counts too; every snapshot that failed is tried again.
  void handOver(LearnedSnapshot snapshot);
  // Tries again every snapshot that could not be written; returns at once.
  void retry();
  // Waits until every snapshot has had its try and the thread has ended.
  void wait();
  // Tries again what failed and waits; the paths of the snapshots still unsaved, kept for
  // the next chance.
  std::vector<std::filesystem::path> finish();
  // The paths of the snapshots kept because they could not be written.
  std::vector<std::filesystem::path> unsaved() const;
  // How many snapshots were handed over since the writer was made.
  std::int64_t handedOver() const;
  // A copy of the snapshot of this file that waits to be written; none when none waits.
  std::optional<LearnedSnapshot> waitingFor(const std::filesystem::path& path) const;
  // Forgets every waiting snapshot and the spare (after finish(), at the end of a test).
  void clear();
  // The latest snapshot written, for the next one to be taken into: its memory is in use
  // already, where fresh memory for a large airport costs more than copying into it. An
  // empty snapshot when there is none.
  LearnedSnapshot takeSpare();

private:
  struct Entry {
    LearnedSnapshot snapshot;
    bool failed = false; // tried and not written: waits for the next chance
  };

  void lf_run();
  void lf_startLocked();

  WriteFunction write_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::list<Entry> waiting_;
  LearnedSnapshot spare_;
  std::int64_t handedOver_ = 0;
  bool running_ = false; // the thread has work; it ends when it has none
  std::jthread thread_;  // last: joined before the rest goes
};

// The program's writer of learned files (gf_writeLearnedSnapshot).
extern LearnedWriter learnedWriter;
