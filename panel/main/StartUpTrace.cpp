#include "panel/main/StartUpTrace.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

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

std::mutex g_lock;
std::vector<std::wstring> g_kept;
bool g_flushed = false;

}  // namespace

void StartUpTrace(const wchar_t* step) {
  static const bool wanted = TraceWanted();
  if (!wanted) return;
  wchar_t line[160];
  swprintf(line, 160, L"[Calder] start-up trace: %.1f %ls\n", SinceProcessCreated(), step);
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_flushed) {
    OutputDebugStringW(line);
  } else {
    g_kept.emplace_back(line);
  }
}

void StartUpTraceFlush() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_flushed = true;
  for (const std::wstring& line : g_kept) OutputDebugStringW(line.c_str());
  g_kept.clear();
}
