#pragma once
// A file read through one open handle: its size from the handle and its bytes straight into
// the caller's buffer, with no stream buffer between and no second look at the path. The
// scans read thousands of files, each once, and most of them only in part.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

class FileReader {
public:
  // Opens a regular file for reading; anything else, or a file that cannot be opened, gives
  // a reader that is not open.
  explicit FileReader(const std::filesystem::path& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool isOpen() const { return open_; }
  // The size the file had when it was opened.
  std::uint64_t size() const { return size_; }
  // Reads on from where the last read ended, up to `count` bytes; fewer only at the end of
  // the file. None when the system reports an error.
  std::optional<std::size_t> read(void* buffer, std::size_t count);

private:
  std::intptr_t handle_ = -1;
  bool open_ = false;
  std::uint64_t size_ = 0;
};
