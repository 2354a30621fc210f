#pragma once
// A file's bytes mapped into memory instead of read into fresh memory: a large file costs
// no copy, and its pages come from the system's file cache as they are touched. The view is
// copy-on-write: what the holder writes into it stays its own and never reaches the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>

class MappedFile {
public:
  // Maps a regular file whole; anything else, or a file that cannot be opened or mapped,
  // gives a file that is not open. An empty file is open with no bytes.
  explicit MappedFile(const std::filesystem::path& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool isOpen() const { return open_; }
  // Whether the file could be opened at all (it exists and may be read).
  bool found() const { return found_; }
  char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // The bytes after the last one up to the end of its page read as zero: a NUL follows the
  // file's bytes when its size is not a whole number of pages.
  bool nulAfterEnd() const { return open_ && size_ % pageSize_ != 0; }

private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pageSize_ = 4096;
  bool open_ = false;
  bool found_ = false;
};
