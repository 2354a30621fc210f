#pragma once
// The dispatch loop's clock: while a connection is open the link waits for the client
// library's signal, or looks every millisecond where there is none; the system timer at 1 ms
// resolution keeps its waits as short as asked.
#include <chrono>

class TimerResolution {
public:
  TimerResolution();
  ~TimerResolution();
  TimerResolution(const TimerResolution&) = delete;
  TimerResolution& operator=(const TimerResolution&) = delete;
};

void gf_linkSleepUntil(std::chrono::steady_clock::time_point until);

// What the client library signals whenever a message arrives or the connection is lost, so
// that the dispatch loop sleeps until there is something to do instead of waking every
// millisecond to look.
class MessageSignal {
public:
  MessageSignal();
  ~MessageSignal();
  MessageSignal(const MessageSignal&) = delete;
  MessageSignal& operator=(const MessageSignal&) = delete;
  // For SimConnect_Open; null where the platform has none.
  void* handle() const { return handle_; }
  // Whether the library can signal: without, the loop has to look every millisecond.
  bool signals() const { return handle_ != nullptr; }
  // Until the time or the signal, whichever comes first.
  void waitUntil(std::chrono::steady_clock::time_point until);

private:
  void* handle_ = nullptr;
};

// Sets an event given to SimConnect_Open, as the client library does when a message arrives;
// null sets nothing. For stand-ins of the library.
void gf_signalMessageEvent(void* event);
