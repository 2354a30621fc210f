/*
 * Installs two last-chance handlers, one for std::terminate and one for unhandled Windows
 * exceptions, that print the cause to standard error. Both flush standard error and standard
 * output before the process goes.
 */
#include "standin_crash_report.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <windows.h>

namespace {

void lf_onTerminate() {
  const char* what = "unknown";
  try {
    // Rethrowing the current exception is the only way to reach its type, so the catch clauses
    // below can read what() from a std::exception.
    if (const auto current = std::current_exception()) std::rethrow_exception(current);
    what = "std::terminate without an exception";
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {}
  std::fprintf(stderr, "hvm_simstandin: terminated: %s\n", what);
  std::fflush(stderr);
  std::fflush(stdout);
  // _Exit ends the process at once with code 3, without running atexit handlers or destructors
  // that could fail again after the crash.
  std::_Exit(3);
}

LONG WINAPI lf_onUnhandled(EXCEPTION_POINTERS* info) {
  const auto* record = info->ExceptionRecord;
  std::fprintf(stderr, "hvm_simstandin: unhandled exception 0x%08lx at %p\n", record->ExceptionCode,
               record->ExceptionAddress);
  std::fflush(stderr);
  std::fflush(stdout);
  // Returning EXCEPTION_EXECUTE_HANDLER ends the process without the system's error dialog, which
  // would otherwise keep a test waiting.
  return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void standin::reportCrashes() {
  std::set_terminate(lf_onTerminate);
  SetUnhandledExceptionFilter(lf_onUnhandled);
}
