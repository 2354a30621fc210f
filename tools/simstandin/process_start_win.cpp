/*
 * Starts a child process with CreateProcessW, retrying after each refusal. The pause between tries
 * begins at 250 ms and doubles, and each refusal is written to standard error and kept in the
 * result. The wide command line is converted to UTF-8 only to build those refusal lines.
 */
#include "process_start_win.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

namespace {

std::string lf_utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call passes no buffer and so returns the byte count the UTF-8 text needs; the second
  // call writes into a string of that size.
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

} // namespace

ProcessStart gf_startProcess(const wchar_t* application, const std::wstring& commandLine, bool inheritHandles,
                             DWORD flags, const wchar_t* folder, STARTUPINFOW& startup, int tries) {
  ProcessStart result;
  // With the default five tries the pauses are 250, 500, 1000 and 2000 ms, so about 3.75 s of
  // waiting before the start counts as failed.
  auto pause = std::chrono::milliseconds(250);
  for (int attempt = 1; attempt <= tries; ++attempt) {
    std::wstring command = commandLine;
    if (CreateProcessW(application, command.data(), nullptr, nullptr, inheritHandles ? TRUE : FALSE, flags, nullptr,
                       folder, &startup, &result.info)) {
      result.started = true;
      return result;
    }
    const DWORD error = GetLastError();
    const std::string line = "start " + std::to_string(attempt) + " of " + std::to_string(tries) + " of " +
                             lf_utf8(commandLine) + " refused: error " + std::to_string(error) + ", " +
                             std::system_category().message(static_cast<int>(error));
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    result.failures += line + "\n";
    // No pause follows the last try, so a failed start returns as soon as its last refusal is
    // logged.
    if (attempt < tries) std::this_thread::sleep_for(pause);
    pause *= 2;
  }
  return result;
}
