// The learned file's writer where no thread can be started: a process whose user may run no
// more processes, a limit that binds every thread it starts.
#include "airports/learned_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int cannotTakeTheLimit = 3;

// Runs in a process of its own, whose user and limit it changes for good; 0 when the writer
// kept the snapshot and wrote it once threads could be started again.
int lf_writeWithoutThreads() {
  // A writer that waits for a thread that never ran is ended by the alarm: the test fails
  // instead of hanging.
  alarm(10);
  rlimit limit{};
  if (getrlimit(RLIMIT_NPROC, &limit) != 0) return 2;
  const rlimit none{0, limit.rlim_max};
  // A root process is not bound by the limit: this one becomes another user for good.
  if (setrlimit(RLIMIT_NPROC, &none) != 0 || setuid(65534) != 0) return cannotTakeTheLimit;
  std::mutex mutex;
  std::vector<fs::path> written;
  LearnedWriter writer([&](const LearnedSnapshot& snapshot) {
    std::lock_guard lock(mutex);
    written.push_back(snapshot.path);
    return true;
  });
  LearnedSnapshot snapshot;
  snapshot.path = "KLAX.xml";
  writer.handOver(std::move(snapshot));
  const std::vector<fs::path> klax{"KLAX.xml"};
  if (writer.unsaved() != klax) {
    std::fputs("the snapshot is not kept as unsaved\n", stderr);
    return 1;
  }
  if (writer.finish() != klax) {
    std::fputs("finishing without a thread does not give the snapshot as unsaved\n", stderr);
    return 1;
  }
  if (setrlimit(RLIMIT_NPROC, &limit) != 0) return 2;
  if (!writer.finish().empty() || written != klax) {
    std::fputs("the kept snapshot is not written at the next chance\n", stderr);
    return 1;
  }
  return 0;
}

} // namespace

TEST(LearnedWriterWithoutThreads, KeepsTheSnapshotForTheNextChance) {
  if (getuid() != 0) GTEST_SKIP() << "only root can take a process limit that binds it";
  // A root without the right to change its user (in some containers) cannot either.
  const pid_t probe = fork();
  ASSERT_GE(probe, 0);
  if (probe == 0) std::_Exit(setuid(65534) == 0 ? 0 : cannotTakeTheLimit);
  int status = 0;
  ASSERT_EQ(waitpid(probe, &status, 0), probe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "this root cannot change its user";
  // _Exit: the leak check at the end of a process starts a thread of its own.
  EXPECT_EXIT(std::_Exit(lf_writeWithoutThreads()), testing::ExitedWithCode(0), "");
}
