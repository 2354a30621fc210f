/*
 * Keeps the descriptor in handle_ even when the file proves not to be regular, so the destructor
 * still closes it while open_ stays false.
 */
#include "core/file_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileReader::FileReader(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  handle_ = fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  size_ = static_cast<std::uint64_t>(status.st_size);
  open_ = true;
}

FileReader::~FileReader() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<std::size_t> FileReader::read(void* buffer, std::size_t count) {
  if (!open_) return std::nullopt;
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const auto got = ::read(static_cast<int>(handle_), bytes + done, count - done);
    // A read broken by a signal is retried; a zero return is the end of the file, so a short count
    // means the file ended.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}
