#pragma once
// A thread object with an overridable body.
#include <windows.h>

#include <atomic>

namespace ui {

// Derive and override Execute. The OS thread is made suspended; it starts at
// Start() (C++ cannot run the body before the derived object exists, so a
// derived constructor that wants to run at once calls Start() last).
class TThread {
 public:
  explicit TThread(bool createSuspended);
  virtual ~TThread();  // waits for the body to end unless FreeOnTerminate
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Resume() { Start(); }
  // Asks the body to stop: Terminated() turns true.
  void Terminate() { m_terminated = true; }
  bool Terminated() const { return m_terminated; }
  // Waits for the body to end; returns ReturnValue.
  int WaitFor();
  bool Finished() const { return m_finished; }
  bool Suspended() const { return !m_started; }
  bool FreeOnTerminate() const { return m_freeOnTerminate; }
  // The object deletes itself when the body ends.
  void SetFreeOnTerminate(bool value) { m_freeOnTerminate = value; }
  HANDLE Handle() const { return m_handle; }
  DWORD ThreadID() const { return m_threadId; }
  int ReturnValue() const { return m_returnValue; }

 protected:
  virtual void Execute() = 0;
  void SetReturnValue(int value) { m_returnValue = value; }

 private:
  static DWORD WINAPI ThreadProc(LPVOID param);
  HANDLE m_handle = nullptr;
  DWORD m_threadId = 0;
  std::atomic<bool> m_terminated{false};
  std::atomic<bool> m_finished{false};
  std::atomic<bool> m_cancelled{false};  // deleted before Start: skip the body
  bool m_started = false;
  bool m_freeOnTerminate = false;
  int m_returnValue = 0;
};

}  // namespace ui
