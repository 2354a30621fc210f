#include "process_start_win.h"
#include "standin_launcher.h"
#include "standin_text_win.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace {

// The build names the program by its path on the build machine; under Wine a Unix path is
// reached through drive Z:.
std::wstring lf_standinPath() {
  // HVM_STANDIN_EXE comes from the build; a path that begins with '/' is taken as a Unix path.
  std::string path = HVM_STANDIN_EXE;
  if (!path.empty() && path.front() == '/') {
    path = "Z:" + path;
    for (char& c : path)
      if (c == '/') c = '\\';
  }
  return standin::wideText(path);
}

} // namespace

StandinProcess::StandinProcess(const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = nullptr, childOutput = nullptr, input = nullptr, output = nullptr;
  // The first pipe carries our writes to the child's input and the second carries the child's
  // output back to us; both are created inheritable.
  if (!CreatePipe(&childInput, &input, &inherit, 0) || !CreatePipe(&output, &childOutput, &inherit, 0))
    throw std::runtime_error("cannot create the stand-in's pipes");
  // Our own ends are made non-inheritable so the child holds only its ends, and the pipes break
  // when the child ends.
  SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
  input_ = input;
  output_ = output;
  const std::wstring exe = lf_standinPath();
  std::wstring commandLine = L"\"" + exe + L"\"";
  for (const auto& a : arguments) commandLine += L" \"" + standin::wideText(a) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  // Standard error goes to the same pipe as the answers, so the crash reports and the start-up
  // errors appear in the last output that lf_endedText shows.
  startup.hStdError = childOutput;
  const auto start = gf_startProcess(exe.c_str(), commandLine, true, CREATE_NO_WINDOW, nullptr, startup);
  // The child's ends are closed here whether or not the start succeeded; once they are closed,
  // only the child keeps them open.
  CloseHandle(childInput);
  CloseHandle(childOutput);
  if (!start.started) {
    CloseHandle(input);
    CloseHandle(output);
    throw std::runtime_error("cannot start the stand-in simulator:\n" + start.failures);
  }
  CloseHandle(start.info.hThread);
  process_ = start.info.hProcess;
  try {
    // The first line must be a JSON object such as {"ready":true,"ipv4":5000}; a missing "ipv6"
    // field leaves that port at -1.
    const auto ready = nlohmann::json::parse(lf_readLine(30000));
    if (!ready.value("ready", false)) throw std::runtime_error(ready.value("error", std::string("not ready")));
    ipv4Port_ = ready.value("ipv4", -1);
    ipv6Port_ = ready.value("ipv6", -1);
  } catch (const std::exception& e) {
    // No destructor runs for an object whose constructor throws, so the process is stopped and
    // every handle closed here.
    stop();
    CloseHandle(static_cast<HANDLE>(input_));
    CloseHandle(static_cast<HANDLE>(output_));
    CloseHandle(static_cast<HANDLE>(process_));
    throw std::runtime_error(std::string("stand-in simulator: ") + e.what());
  }
}

StandinProcess::~StandinProcess() {
  stop();
  CloseHandle(static_cast<HANDLE>(input_));
  CloseHandle(static_cast<HANDLE>(output_));
  CloseHandle(static_cast<HANDLE>(process_));
}

std::string StandinProcess::lf_readLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      // A line may end in CR LF; the CR is dropped so callers compare plain text.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    DWORD available = 0;
    // PeekNamedPipe fails once the child has ended and its end of the pipe is closed, which is
    // then reported together with the exit code.
    if (!PeekNamedPipe(static_cast<HANDLE>(output_), nullptr, 0, nullptr, &available, nullptr)) {
      const DWORD error = GetLastError();
      throw std::runtime_error("cannot read from the stand-in simulator (error " + std::to_string(error) +
                               "): " + lf_endedText());
    }
    if (available > 0) {
      std::string chunk(available, '\0');
      DWORD read = 0;
      if (!ReadFile(static_cast<HANDLE>(output_), chunk.data(), available, &read, nullptr))
        throw std::runtime_error("cannot read from the stand-in simulator");
      pending_.append(chunk, 0, read);
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the stand-in simulator did not answer: " + lf_endedText());
    // Polling every millisecond keeps the read from blocking past the deadline, which a plain
    // ReadFile on an empty pipe would do.
    Sleep(1);
  }
}

std::string StandinProcess::command(const std::string& line, int timeoutMs) {
  const std::string text = line + "\n";
  DWORD written = 0;
  if (!WriteFile(static_cast<HANDLE>(input_), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    const DWORD error = GetLastError();
    throw std::runtime_error("cannot write \"" + line + "\" to the stand-in simulator (error " + std::to_string(error) +
                             "): " + lf_endedText());
  }
  return lf_readLine(timeoutMs);
}

// Most often the stand-in is ending or has ended when it fails us: its exit code and last
// words tell why.
std::string StandinProcess::lf_endedText() {
  const auto process = static_cast<HANDLE>(process_);
  DWORD code = STILL_ACTIVE;
  // Waits up to 5 s for the child to finish ending; if it still runs, the code stays STILL_ACTIVE
  // and the text says so.
  if (WaitForSingleObject(process, 5000) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
  DWORD available = 0;
  // Reads whatever is still in the pipe into pending_ without blocking, so the message shows the
  // child's last words.
  while (PeekNamedPipe(static_cast<HANDLE>(output_), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    std::string chunk(available, '\0');
    DWORD read = 0;
    if (!ReadFile(static_cast<HANDLE>(output_), chunk.data(), available, &read, nullptr)) break;
    pending_.append(chunk, 0, read);
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
  return (code == STILL_ACTIVE ? std::string("it still runs") : std::string("it has ended with code ") + hex) +
         "; its last output: " + pending_;
}

bool StandinProcess::stop() {
  const auto process = static_cast<HANDLE>(process_);
  // A child that never started or has already ended needs nothing more and counts as ended by
  // itself.
  if (process == nullptr || WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return true;
  DWORD written = 0;
  // The result of this write is ignored, because a broken pipe only means the child is already
  // going; the wait below decides.
  WriteFile(static_cast<HANDLE>(input_), "exit\n", 5, &written, nullptr);
  if (WaitForSingleObject(process, 15000) == WAIT_OBJECT_0) return true;
  // After 15 s without an exit the child is ended by force with code 1, and stop returns false.
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 5000);
  return false;
}
