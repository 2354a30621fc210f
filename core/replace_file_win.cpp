#include "core/files.h"

#include "core/log.h"
#include "core/system_error.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <string>
#include <thread>
#include <windows.h>

namespace {

// The new content must be on the disk before the name points at it: after a power cut
// the file is then either the old one or the new one, never an empty one.
bool lf_flushToDisk(const std::filesystem::path& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true; // gone meanwhile, or held open by another program
  const bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
}

// Another program reading the file for a moment (a virus scanner, a backup, an editor) holds
// it open without sharing its deletion: the replace fails until it lets go.
bool lf_heldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// A setting the user just changed must not be lost to a reader's moment: try for a second.
bool lf_move(const std::filesystem::path& source, const std::filesystem::path& target, DWORD flags) {
  constexpr int attempts = 100;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(), flags) != 0) return true;
    if (attempt == attempts || !lf_heldByAnother(GetLastError())) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// "\\?\C:\folder\file" -> "C:\folder\file", "\\?\UNC\server\share\file" -> "\\server\share\file":
// the names the program uses everywhere else.
std::wstring lf_withoutLongPrefix(const std::wstring& text) {
  if (text.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + text.substr(8);
  if (text.starts_with(L"\\\\?\\") && text.size() > 5 && text[5] == L':') return text.substr(4);
  return text;
}

// The file an open handle stands for, every link on its way followed; none when the file
// system cannot say.
std::optional<std::filesystem::path> lf_finalPath(HANDLE file) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file, text.data(), static_cast<DWORD>(text.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    // Too small, the buffer is told the length it needs, its end included.
    const bool whole = length < text.size();
    text.resize(length);
    if (whole) return std::filesystem::path(lf_withoutLongPrefix(text));
  }
}

bool lf_isReparsePoint(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace

// The system follows the links as it opens the file, and then names the file it reached.
// (Wine follows the file system's own links so, and shows them as the files they name.)
std::optional<std::filesystem::path> gf_writeTarget(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  std::optional<std::filesystem::path> reached;
  std::int32_t error = 0;
  if (file == INVALID_HANDLE_VALUE) {
    error = gf_lastSystemError();
  } else {
    reached = lf_finalPath(file);
    if (!reached) error = gf_lastSystemError();
    CloseHandle(file);
  }
  if (reached) return reached;
  // Nothing there yet, or nothing to be learnt of it: the write itself tells.
  if (!lf_isReparsePoint(path)) return path;
  gf_logWarning(fmt::format("'{}' is not written: it is a link whose file cannot be reached ({}); the link is left "
                            "as it is",
                            gf_pathText(path), gf_systemErrorText(error)));
  return std::nullopt;
}

bool gf_replaceFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  auto* batch = gf_flushBatchOfThisThread();
  if (batch == nullptr) {
    lf_flushToDisk(source);
    return lf_move(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!lf_move(source, target, MOVEFILE_REPLACE_EXISTING)) return false;
  batch->add(target);
  return true;
}

NewFileWrite gf_writeNewFile(const std::filesystem::path& target, std::string_view bytes) {
  const HANDLE file =
      CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const auto error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFileWrite::exists;
    // A folder of that name refuses the access rather than saying it exists.
    std::error_code ignored;
    return std::filesystem::exists(target, ignored) ? NewFileWrite::exists : NewFileWrite::failed;
  }
  bool written = true;
  for (std::size_t done = 0; written && done < bytes.size();) {
    constexpr std::size_t chunk = 1u << 30;
    const auto size = static_cast<DWORD>(std::min(bytes.size() - done, chunk));
    DWORD wrote = 0;
    written = WriteFile(file, bytes.data() + done, size, &wrote, nullptr) != 0 && wrote > 0;
    done += wrote;
  }
  auto* batch = gf_flushBatchOfThisThread();
  if (written && batch == nullptr) written = FlushFileBuffers(file) != 0;
  written = CloseHandle(file) != 0 && written;
  if (!written) {
    DeleteFileW(target.c_str());
    return NewFileWrite::failed;
  }
  if (batch != nullptr) batch->add(target);
  return NewFileWrite::written;
}

// Without the rights to flush a whole volume, each file is flushed, once; that commits
// the file system's journal, and with it the new names, too.
bool FlushBatch::flush() {
  const auto files = take();
  bool flushed = true;
  for (const auto& file : files) flushed = lf_flushToDisk(file) && flushed;
  return flushed;
}
