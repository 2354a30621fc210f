#include "settings_fixture.h"

#include "core/settings/parameters.h"
#include "core/settings/settings_file.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace settings_testing;
using testing_support::LogCapture;
using testing_support::readFile;

namespace {
std::int64_t savedEpoch(const std::filesystem::path& file) {
  const auto value = entryValue(file, "LAST_EPOCH_TIME:");
  return value ? std::stoll(*value) : 0;
}

// Runs the work in a child process that cannot open the file (as a file that another
// program holds open cannot be opened on Windows) but may still rename and write in its
// folder; returns the child's exit code. Root opens any file, so a child of root takes the
// user nobody.
int lf_runUnableToOpen(const std::filesystem::path& file, const std::function<int()>& work) {
  namespace fs = std::filesystem;
  fs::permissions(file, fs::perms::none);
  fs::permissions(file.parent_path(), fs::perms::all);
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    if (const int handle = ::open(file.c_str(), O_RDONLY); handle >= 0) _exit(91);
    _exit(work());
  }
  int status = -1;
  if (child > 0) waitpid(child, &status, 0);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(file.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(SettingsCrash, KilledWhileSavingLeavesAWholeFile) {
  SettingsFolder settings;
  // Many entries of the user's own make a long write, in which a kill can land.
  Entries entries;
  for (int i = 0; i < 2000; ++i) entries.emplace_back(fmt::format("NOTE{}", i), "an entry no setting reads");
  writeSettings(settings.file(), entries);
  gf_loadParameters();
  const auto names = readEntries(settings.file());
  ASSERT_EQ(names.size(), 2054u);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (std::int32_t i = 1; i < 2147483647; ++i) {
      LAST_EPOCH_TIME.set(i);
      gf_saveIntParameter(LAST_EPOCH_TIME);
    }
    _exit(0);
  }
  // Many saves, so the kill is likely to land inside one; any moment must do.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (savedEpoch(settings.file()) < 100 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  const auto after = readEntries(settings.file());
  ASSERT_EQ(after.size(), names.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].first, names[i].first);
  EXPECT_GE(savedEpoch(settings.file()), 100);

  LogCapture log;
  gf_loadParameters();
  EXPECT_FALSE(log.contains("not found"));
  EXPECT_GE(LAST_EPOCH_TIME.get(), 100);
  LAST_EPOCH_TIME.set(7);
  EXPECT_TRUE(gf_saveIntParameter(LAST_EPOCH_TIME));
  EXPECT_EQ(entryValue(settings.file(), "LAST_EPOCH_TIME:"), "7");
  LAST_EPOCH_TIME.set(0);
}

TEST(SettingsFile, FileThatCannotBeOpenedIsNeitherPutAsideNorWrittenOver) {
  SettingsFolder settings;
  LogCapture log;
  writeSettings(settings.file(), {{"PROGRAM_VERSION", "11.0.3"}, {"RANGE", "20"}, {"MY_OWN_NOTE", "keep me"}});
  const auto before = readFile(settings.file());
  // 1: the save wrote, 0: it did not.
  const int saved = lf_runUnableToOpen(settings.file(), [] {
    RANGE.set(65);
    const bool wrote = gf_saveIntParameter(RANGE);
    gf_loadParameters();
    return wrote ? 1 : 0;
  });
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(readFile(settings.file()), before);
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(settings.folder()), std::filesystem::directory_iterator{}), 1);
  EXPECT_TRUE(log.contains("===> '" + gf_pathText(settings.file()) +
                           "' could not be read (it cannot be opened); it is left as it is"));
  EXPECT_TRUE(log.contains("Saving '" + gf_pathText(settings.file()) + "' failed"));

  // Once it can be opened again, every setting of the user's is there.
  gf_loadParameters();
  EXPECT_EQ(RANGE.get(), 20);
  EXPECT_EQ(entryValue(settings.file(), "MY_OWN_NOTE"), "keep me");
  RANGE.set(40);
}
