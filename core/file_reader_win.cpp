/*
 * Stores the HANDLE as an integer in handle_, -1 while none, which is also INVALID_HANDLE_VALUE's
 * value, so a failed open leaves nothing to close.
 */
#include "core/file_reader.h"

#include <algorithm>
#include <windows.h>

namespace {

HANDLE lf_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

} // namespace

FileReader::FileReader(const std::filesystem::path& path) {
  // Others may read, write, rename or remove the file meanwhile, as with a stream.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER size{};
  // Only disk files count as open, so pipes and devices are refused; the handle is still closed by
  // the destructor.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart < 0) return;
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  open_ = true;
}

FileReader::~FileReader() {
  if (handle_ != -1) CloseHandle(lf_handle(handle_));
}

std::optional<std::size_t> FileReader::read(void* buffer, std::size_t count) {
  if (!open_) return std::nullopt;
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // ReadFile takes a DWORD count, so each call asks for at most 1 GiB, and the loop goes on
    // until count is reached or a read returns nothing.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(lf_handle(handle_), bytes + done, want, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    done += got;
  }
  return done;
}
