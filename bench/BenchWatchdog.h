#pragma once
// A bench never hangs: the watchdog ends the program with a message naming
// what it waited for when a stage outlasts its limit, whether the wait is the
// bench's own or one inside the code it measures. The limits are a safety
// net, far above what a stage takes on a loaded machine.
#include <windows.h>

#include <atomic>
#include <cstdio>

// Ends the bench at once with the message "<bench>: gave up after <seconds> s
// waiting for <what>", after the figures printed so far. No library clean-up:
// a thread stuck in the measured code may hold its locks.
[[noreturn]] inline void BenchGiveUp(const char* bench, const char* what, unsigned long seconds) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: gave up after %lu s waiting for %s\n", bench, seconds, what);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  for (;;) Sleep(INFINITE);
}

class BenchWatchdog {
 public:
  // The first stage, `what`, may take up to limitMs.
  BenchWatchdog(const char* bench, const char* what, DWORD limitMs) : m_bench(bench) {
    m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Stage(what, limitMs);
    m_thread = CreateThread(nullptr, 0, &BenchWatchdog::Watch, this, 0, nullptr);
  }
  ~BenchWatchdog() {
    m_ending = true;
    SetEvent(m_wake);
    if (m_thread) {
      WaitForSingleObject(m_thread, INFINITE);
      CloseHandle(m_thread);
    }
    CloseHandle(m_wake);
  }
  BenchWatchdog(const BenchWatchdog&) = delete;
  BenchWatchdog& operator=(const BenchWatchdog&) = delete;

  // From now on the bench does `what`, which may take up to limitMs.
  void Stage(const char* what, DWORD limitMs) {
    m_what = what;
    m_limitMs = limitMs;
    m_deadline = GetTickCount64() + limitMs;
    if (m_wake) SetEvent(m_wake);
  }

 private:
  static DWORD WINAPI Watch(void* self) {
    auto& dog = *static_cast<BenchWatchdog*>(self);
    for (;;) {
      const ULONGLONG now = GetTickCount64(), deadline = dog.m_deadline;
      if (now >= deadline) break;
      WaitForSingleObject(dog.m_wake, static_cast<DWORD>(deadline - now));
      if (dog.m_ending) return 0;
    }
    BenchGiveUp(dog.m_bench, dog.m_what.load(), dog.m_limitMs / 1000);
  }

  const char* m_bench;
  std::atomic<const char*> m_what{""};
  std::atomic<DWORD> m_limitMs{0};
  std::atomic<ULONGLONG> m_deadline{0};
  std::atomic<bool> m_ending{false};
  HANDLE m_wake = nullptr;
  HANDLE m_thread = nullptr;
};
