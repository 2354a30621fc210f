// The learned file's writer on its own, with a write that the test holds and lets go: the
// hand-over returns while a file is being written, one file is written at a time, and of the
// snapshots of one file that wait only the latest is written, with the updates of all.
#include "airports/learned_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A write that waits at a gate until the test opens it (or a long time has passed, so that
// a writer that waits for its write on the caller's thread fails the test, not hangs it).
class HeldWrites {
public:
  struct Written {
    fs::path path;
    std::int32_t updates = 0;
    bool operator==(const Written&) const = default;
  };

  LearnedWriter::WriteFunction function() {
    return [this](const LearnedSnapshot& snapshot) {
      std::unique_lock lock(mutex_);
      ++started_;
      ++running_;
      mostAtOnce_ = std::max(mostAtOnce_, running_);
      changed_.notify_all();
      changed_.wait_for(lock, 5s, [this] { return open_; });
      --running_;
      const bool saved = failures_ == 0;
      if (!saved) --failures_;
      if (saved) written_.push_back({snapshot.path, snapshot.updates});
      return saved;
    };
  }
  void open(bool open = true) {
    std::lock_guard lock(mutex_);
    open_ = open;
    changed_.notify_all();
  }
  // The next `count` writes fail.
  void fail(std::int32_t count) {
    std::lock_guard lock(mutex_);
    failures_ = count;
  }
  std::int32_t started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  bool startedAtLeast(std::int32_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return started_ >= count; });
  }
  std::vector<Written> written() {
    std::lock_guard lock(mutex_);
    return written_;
  }
  std::int32_t mostAtOnce() {
    std::lock_guard lock(mutex_);
    return mostAtOnce_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::int32_t failures_ = 0;
  std::int32_t started_ = 0;
  std::int32_t running_ = 0;
  std::int32_t mostAtOnce_ = 0;
  std::vector<Written> written_;
};

LearnedSnapshot snapshotOf(const fs::path& path, std::int32_t updates) {
  LearnedSnapshot snapshot;
  snapshot.path = path;
  snapshot.updates = updates;
  return snapshot;
}

} // namespace

TEST(LearnedWriter, TheHandOverReturnsAndTheLatestSnapshotOfAFileWins) {
  HeldWrites writes;
  LearnedWriter writer(writes.function());
  const auto start = std::chrono::steady_clock::now();
  writer.handOver(snapshotOf("KLAX.xml", 1));
  ASSERT_TRUE(writes.startedAtLeast(1));
  // While KLAX's first snapshot is being written, two more of it and one of EHAM come.
  writer.handOver(snapshotOf("KLAX.xml", 2));
  writer.handOver(snapshotOf("EHAM.xml", 7));
  writer.handOver(snapshotOf("KLAX.xml", 3));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "the hand-over waited for the write";
  EXPECT_TRUE(writes.written().empty());
  EXPECT_EQ(writer.handedOver(), 4);
  writes.open();
  EXPECT_TRUE(writer.finish().empty());
  using W = HeldWrites::Written;
  EXPECT_EQ(writes.written(), (std::vector<W>{{"KLAX.xml", 1}, {"EHAM.xml", 7}, {"KLAX.xml", 5}}));
  EXPECT_EQ(writes.mostAtOnce(), 1);
  // The last one written is kept for the next snapshot to be taken into.
  EXPECT_EQ(writer.takeSpare().path, "KLAX.xml");
}

// A snapshot that could not be written waits for the next chance; a newer one of the same
// file, handed over while it waited or while it was being written, takes its place and its
// updates.
TEST(LearnedWriter, WhatFailedWaitsForTheNextChance) {
  HeldWrites writes;
  writes.open();
  writes.fail(2);
  LearnedWriter writer(writes.function());
  writer.handOver(snapshotOf("KLAX.xml", 4));
  writer.wait();
  EXPECT_EQ(writer.unsaved(), std::vector<fs::path>{"KLAX.xml"});
  // Waiting for nothing new does not try it again; finishing and a retry do.
  writer.wait();
  EXPECT_EQ(writes.started(), 1);
  EXPECT_EQ(writer.finish(), std::vector<fs::path>{"KLAX.xml"});
  EXPECT_EQ(writes.started(), 2);
  writer.retry();
  writer.wait();
  EXPECT_TRUE(writer.unsaved().empty());
  using W = HeldWrites::Written;
  EXPECT_EQ(writes.written(), (std::vector<W>{{"KLAX.xml", 4}}));

  // Handed over while the failed one waits.
  writes.fail(1);
  writer.handOver(snapshotOf("EHAM.xml", 1));
  writer.wait();
  writer.handOver(snapshotOf("EHAM.xml", 2));
  writer.wait();
  // Handed over while the one that fails is being written.
  writes.open(false);
  writes.fail(1);
  writer.handOver(snapshotOf("LFPG.xml", 1));
  ASSERT_TRUE(writes.startedAtLeast(6));
  writer.handOver(snapshotOf("LFPG.xml", 2));
  writes.open();
  EXPECT_TRUE(writer.finish().empty());
  EXPECT_EQ(writes.written(), (std::vector<W>{{"KLAX.xml", 4}, {"EHAM.xml", 3}, {"LFPG.xml", 3}}));
  EXPECT_EQ(writes.started(), 7);
}
