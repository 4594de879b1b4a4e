#include "panel/main/StartUpTrace.h"

#include <windows.h>

#include <cstdio>

namespace {

bool TraceWanted() {
  wchar_t value[8] = {};
  return GetEnvironmentVariableW(L"CALDER_STARTUP_TRACE", value, 8) > 0 && value[0] == L'1';
}

// Milliseconds since this process was created, on the system clock the
// process table uses.
double SinceProcessCreated() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  GetSystemTimePreciseAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
}

}  // namespace

void StartUpTrace(const wchar_t* step) {
  static const bool wanted = TraceWanted();
  if (!wanted) return;
  wchar_t line[160];
  swprintf(line, 160, L"[Calder] start-up trace: %.1f %ls\n", SinceProcessCreated(), step);
  OutputDebugStringW(line);
}
