#pragma once
// Starts a child process for the tests, the benchmarks and the stand-in's launcher. Wine on a
// busy machine now and then refuses a process that starts at the next try: each refusal is
// told on the standard error output with its error number and text, and the start is tried
// again a few times before it counts as failed.
#include <string>
#include <windows.h>

struct ProcessStart {
  bool started = false;
  PROCESS_INFORMATION info{};
  // Every refusal, one a line: the try, the error number and its text.
  std::string failures;
};

// CreateProcessW with these arguments, tried up to `tries` times; the command line is
// copied for each try, as CreateProcessW may write into it.
ProcessStart gf_startProcess(const wchar_t* application, const std::wstring& commandLine, bool inheritHandles,
                             DWORD flags, const wchar_t* folder, STARTUPINFOW& startup, int tries = 5);
