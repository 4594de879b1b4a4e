#pragma once
// The worker of an LED window: one wake event and one thread per window,
// started on the window's first showing and reused by every later one, ended
// when the window goes. Each wake runs one pass after 500 ms of settling
// time, so the pass sends the newest state.
#include <windows.h>

#include <atomic>
#include <functional>

class LEDWindowWorker {
 public:
  explicit LEDWindowWorker(std::function<void()> pass) : m_pass(std::move(pass)) {}
  ~LEDWindowWorker() { Stop(); }
  LEDWindowWorker(const LEDWindowWorker&) = delete;
  LEDWindowWorker& operator=(const LEDWindowWorker&) = delete;

  // Creates the event and the thread the first time; later calls do nothing.
  // 0 running; 1 the event or the thread could not be made.
  int Start();
  // Wakes the worker (nothing before Start).
  void Signal();
  // True from a wake until the pass it asked for has finished (or was dropped).
  bool Busy() const { return m_bInPass || m_nServed != m_nWakes; }
  // Ends the worker (a pass under way finishes, a pending one is dropped).
  void Stop();
  HANDLE Thread() const { return m_hThread; }
  HANDLE WakeEvent() const { return m_hWake; }

 private:
  static unsigned __stdcall Run(void* worker);
  std::function<void()> m_pass;
  HANDLE m_hWake = nullptr;  // auto-reset: the window changed something
  HANDLE m_hStop = nullptr;  // manual-reset: the window is going
  HANDLE m_hThread = nullptr;
  std::atomic<unsigned> m_nWakes{0};   // wakes asked for
  std::atomic<unsigned> m_nServed{0};  // wakes that a pass has covered (or dropped)
  std::atomic<bool> m_bInPass{false};
};
