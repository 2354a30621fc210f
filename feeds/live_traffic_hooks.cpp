/*
 * Keeps the functions live traffic installs in atomic pointers, so one thread may install them
 * while the feeds' threads call them. Each caller loads a pointer once; while it is null, nothing
 * happens and the tick reads 0.
 */
#include "feeds/live_traffic_hooks.h"

#include <atomic>

namespace {
std::atomic<std::int32_t (*)()> tickHook{nullptr};
std::atomic<void (*)()> takeOutHook{nullptr};
std::atomic<void (*)(std::int32_t)> awayHook{nullptr};
} // namespace

void gf_setLiveTrafficHooks(const LiveTrafficHooks& hooks) {
  tickHook.store(hooks.trafficTick);
  takeOutHook.store(hooks.takeLiveAircraftOut);
  awayHook.store(hooks.whileRealTrafficAway);
}

std::int32_t gf_currentTrafficTick() {
  const auto hook = tickHook.load();
  return hook ? hook() : 0;
}

void gf_takeLiveAircraftOut() {
  if (const auto hook = takeOutHook.load()) hook();
}

void gf_whileRealTrafficAway(std::int32_t turn) {
  if (const auto hook = awayHook.load()) hook(turn);
}
