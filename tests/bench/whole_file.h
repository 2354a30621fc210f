#pragma once
// The plainest fast read of a whole file, the floor under the scans' reading: open, read into
// a buffer kept from file to file until the end, close. No stream buffer and no size query:
// the buffer grows only when a file fills it, so a file takes one read and the one that says
// the end has come.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace bench_files {

// Reads on from `size` bytes already in the buffer until the end of the file; the number
// of bytes in the buffer then.
inline std::size_t readToEnd(int fd, std::vector<char>& buffer, std::size_t size) {
  for (;;) {
    if (size == buffer.size()) buffer.resize(std::max<std::size_t>(2 * buffer.size(), 64 * 1024));
    const auto got = ::read(fd, buffer.data() + size, buffer.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  return size;
}

// The number of bytes read; 0 when the file cannot be opened.
inline std::size_t readWholeFile(const char* path, std::vector<char>& buffer) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const auto size = readToEnd(fd, buffer, 0);
  ::close(fd);
  return size;
}

inline std::size_t readWholeFile(const std::filesystem::path& path, std::vector<char>& buffer) {
  return readWholeFile(path.c_str(), buffer);
}

} // namespace bench_files
