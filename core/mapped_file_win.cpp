/*
 * Maps a disk file with CreateFileW, CreateFileMappingW and MapViewOfFile as a copy-on-write view.
 * Both handles are closed in the constructor, and the destructor unmaps the view.
 */
#include "core/mapped_file.h"

#include <windows.h>

MappedFile::MappedFile(const std::filesystem::path& path) {
  // Others may read, write, rename or remove the file meanwhile, as with a stream.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  found_ = true;
  LARGE_INTEGER size{};
  // Only disk files pass. The SIZE_MAX check stops a size that does not fit in size_t from being
  // cut short on a 32-bit build.
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
      static_cast<std::uint64_t>(size.QuadPart) <= SIZE_MAX) {
    size_ = static_cast<std::size_t>(size.QuadPart);
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    pageSize_ = system.dwPageSize;
    // A mapping of a zero-length file cannot be created, so an empty file is open with data_ null.
    if (size_ == 0) {
      open_ = true;
    } else if (const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_WRITECOPY, 0, 0, nullptr)) {
      void* view = MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0);
      // The view keeps the mapping and the file.
      CloseHandle(mapping);
      if (view != nullptr) {
        data_ = static_cast<char*>(view);
        open_ = true;
      }
    }
  }
  CloseHandle(file);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
}
