#pragma once
// Calls per second of one operation, and its line in a benchmark's report.
#include <windows.h>

#include <cstdio>
#include <functional>

namespace {

constexpr double kSecondsPerRun = 1.0;

// Repeats the call for about kSecondsPerRun; returns calls per second, or a
// negative value when a call failed.
double Measure(const std::function<int()>& call, long long& calls) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  calls = 0;
  const LONGLONG budget = static_cast<LONGLONG>(frequency.QuadPart * kSecondsPerRun);
  do {
    for (int i = 0; i < 100; ++i) {
      if (call() != 0) return -1.0;
      ++calls;
    }
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < budget);
  const double seconds =
      static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  return static_cast<double>(calls) / seconds;
}

void Report(const char* what, double perSecond, long long calls) {
  if (perSecond < 0) {
    std::printf("%-52s FAILED after %lld calls\n", what, calls);
  } else {
    std::printf("%-52s %10.0f calls/s  (%lld calls, %.0f ns each)\n", what, perSecond, calls,
                1e9 / perSecond);
  }
}

}  // namespace
