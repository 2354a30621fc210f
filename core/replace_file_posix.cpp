#include "core/files.h"

#include "core/log.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The new content must be on the disk before the name points at it, and the new name
// must be on the disk after: after a power cut the file is the old one or the new one.
bool lf_flushToDisk(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return true; // gone meanwhile: nothing of it to flush
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  return flushed;
}

fs::path lf_folderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

// As many links as the system itself follows in one path before it calls it a loop.
constexpr int mostLinks = 40;

} // namespace

std::optional<fs::path> gf_writeTarget(const fs::path& path) {
  fs::path file = path;
  for (int links = 0;; ++links) {
    std::error_code error;
    const auto type = fs::symlink_status(file, error).type();
    if (type != fs::file_type::symlink) {
      // Not a link, nothing there, or nothing to be learnt of it: the write itself tells.
      if (links == 0 || type != fs::file_type::not_found) return file;
      if (!fs::is_directory(lf_folderOf(file), error)) {
        gf_logWarning(fmt::format("'{}' is not written: it is a link to '{}', whose folder is not there; the link "
                                  "is left as it is",
                                  gf_pathText(path), gf_pathText(file)));
        return std::nullopt;
      }
      gf_log(fmt::format("'{}' is a link to '{}', which is not there yet: it is made there", gf_pathText(path),
                         gf_pathText(file)));
      return file;
    }
    if (links == mostLinks) {
      gf_logWarning(fmt::format("'{}' is not written: its links lead round in a loop; they are left as they are",
                                gf_pathText(path)));
      return std::nullopt;
    }
    const auto named = fs::read_symlink(file, error);
    if (error) {
      gf_logWarning(fmt::format("'{}' is not written: the link '{}' cannot be read ({}); it is left as it is",
                                gf_pathText(path), gf_pathText(file), error.message()));
      return std::nullopt;
    }
    file = named.is_absolute() ? named : file.parent_path() / named;
  }
}

bool gf_replaceFile(const fs::path& source, const fs::path& target) {
  auto* batch = gf_flushBatchOfThisThread();
  if (batch == nullptr) lf_flushToDisk(source, O_RDONLY);
  std::error_code error;
  fs::rename(source, target, error);
  if (error) return false;
  if (batch != nullptr)
    batch->add(target);
  else
    lf_flushToDisk(lf_folderOf(target), O_RDONLY | O_DIRECTORY);
  return true;
}

NewFileWrite gf_writeNewFile(const fs::path& target, std::string_view bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? NewFileWrite::exists : NewFileWrite::failed;
  bool written = true;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const auto wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    written = wrote > 0;
    if (written) done += static_cast<std::size_t>(wrote);
  }
  auto* batch = gf_flushBatchOfThisThread();
  if (written && batch == nullptr) written = ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written) {
    std::error_code ignored;
    fs::remove(target, ignored);
    return NewFileWrite::failed;
  }
  if (batch != nullptr)
    batch->add(target);
  else
    lf_flushToDisk(lf_folderOf(target), O_RDONLY | O_DIRECTORY);
  return NewFileWrite::written;
}

bool FlushBatch::flush() {
  const auto files = take();
  std::set<fs::path> folders;
  for (const auto& file : files) folders.insert(lf_folderOf(file));
  bool flushed = true;
#ifdef __linux__
  // One flush of the whole file system holds every file and name of the batch.
  std::set<dev_t> devices;
  for (const auto& folder : folders) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !devices.insert(status.st_dev).second) continue;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) continue;
    flushed = ::syncfs(fd) == 0 && flushed;
    ::close(fd);
  }
#else
  for (const auto& file : files) flushed = lf_flushToDisk(file, O_RDONLY) && flushed;
  for (const auto& folder : folders) flushed = lf_flushToDisk(folder, O_RDONLY | O_DIRECTORY) && flushed;
#endif
  return flushed;
}
