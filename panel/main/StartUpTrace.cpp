#include "panel/main/StartUpTrace.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

// 0 no trace; 1 the trace lines; 2 the lines, and each step named in Wine's
// server log as well.
int TraceWanted() {
  wchar_t value[8] = {};
  if (GetEnvironmentVariableW(L"CALDER_STARTUP_TRACE", value, 8) == 0 || value[1] != L'\0') return 0;
  return value[0] == L'1' ? 1 : value[0] == L'2' ? 2 : 0;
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
  static const int wanted = TraceWanted();
  if (wanted == 0) return;
  if (wanted == 2) {
    // An event of the step's name that is not there: its open is one server
    // request that names the step, so that a server log (WINEDEBUG=+server)
    // shows which requests each step makes.
    const std::wstring marker = std::wstring(L"calder-startup-trace ") + step;
    if (HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, marker.c_str())) CloseHandle(event);
  }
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
