#pragma once
// The cost of each tick of a run, as wall time and as the CPU time of the thread that runs it:
// a tick the system takes the core from shows in the wall time only, a tick that computes too
// much in both. Reported as counters p50_us, p99_us and max_us (wall) and cpu_p50_us,
// cpu_p99_us and cpu_max_us (thread CPU).
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace bench_ticks {

inline double threadCpuMicros() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

class TickTimes {
public:
  TickTimes() {
    wall.reserve(1 << 20);
    cpu.reserve(1 << 20);
  }

  template <class Tick> void time(Tick&& tick) {
    const double cpuStart = threadCpuMicros();
    const auto start = std::chrono::steady_clock::now();
    tick();
    const auto end = std::chrono::steady_clock::now();
    cpu.push_back(threadCpuMicros() - cpuStart);
    wall.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }

  void report(benchmark::State& state) {
    reportSorted(state, wall, "");
    reportSorted(state, cpu, "cpu_");
    state.counters["ticks"] = static_cast<double>(wall.size());
  }

private:
  static void reportSorted(benchmark::State& state, std::vector<double>& micros, const std::string& prefix) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
      return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    state.counters[prefix + "p50_us"] = at(0.50);
    state.counters[prefix + "p99_us"] = at(0.99);
    state.counters[prefix + "max_us"] = micros.back();
  }

  std::vector<double> wall;
  std::vector<double> cpu;
};

} // namespace bench_ticks
