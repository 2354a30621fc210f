/*
 * The Windows clock of the dispatch loop: TimerResolution raises the system timer to 1 ms while it
 * lives, so that waits end near the asked time. Both waits round the time left up to whole
 * milliseconds and return at once when it has passed; waitUntil also ends as soon as the client
 * library sets the event.
 */
#include "simlink/link_timer.h"

#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

TimerResolution::TimerResolution() { timeBeginPeriod(1); }

TimerResolution::~TimerResolution() { timeEndPeriod(1); }

void gf_linkSleepUntil(std::chrono::steady_clock::time_point until) {
  const auto left = until - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return;
  // Whole milliseconds, rounded up: Sleep(0) would only give up the time slice.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  Sleep(static_cast<DWORD>(ms));
}

// Auto-reset, so a wait that sees the event set also clears it. If creation fails the handle stays
// null, and waitUntil only sleeps.
MessageSignal::MessageSignal() : handle_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

MessageSignal::~MessageSignal() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

void MessageSignal::waitUntil(std::chrono::steady_clock::time_point until) {
  if (handle_ == nullptr) {
    gf_linkSleepUntil(until);
    return;
  }
  const auto left = until - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  WaitForSingleObject(static_cast<HANDLE>(handle_), static_cast<DWORD>(ms));
}

void gf_signalMessageEvent(void* event) {
  if (event != nullptr) SetEvent(static_cast<HANDLE>(event));
}
