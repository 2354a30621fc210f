/*
 * Maps a regular file with open, fstat and mmap as private copy-on-write pages. The descriptor is
 * closed on every path once mapping is tried, and the destructor unmaps.
 */
#include "core/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::MappedFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  found_ = true;
  struct stat status {};
  // Directories, devices and pipes fail S_ISREG, so found_ is true but open_ stays false.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0) {
    size_ = static_cast<std::size_t>(status.st_size);
    pageSize_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // mmap rejects a zero length, so an empty file is open with data_ null.
    if (size_ == 0) {
      open_ = true;
    } else {
      void* view = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
      if (view != MAP_FAILED) {
        data_ = static_cast<char*>(view);
        open_ = true;
      }
    }
  }
  // The mapping keeps the file's bytes.
  ::close(fd);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
}
