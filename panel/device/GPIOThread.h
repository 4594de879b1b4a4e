#pragma once
// The GPIO replay thread: a hardware switch mapped to virtual 7.1 hands the
// virtual 7.1 button to this thread and signals g_hGPIOEvent; 100 ms later
// the thread has the main window click it, on the window's own thread.
#include <windows.h>

#include <mutex>

#include "ui/Controls.h"
#include "ui/Threads.h"

namespace ui {
class TImage;
}

// Auto-reset, not signalled, unnamed; created before the button scan starts.
extern HANDLE g_hGPIOEvent;

class TMyThread : public ui::TThread {
 public:
  explicit TMyThread(bool createSuspended);
  // Asks the body to end, wakes it and waits for it.
  ~TMyThread() override;

  // Stores the control to click; the caller then signals g_hGPIOEvent. A
  // later request before the replay replaces this one, and the one click
  // then answers both.
  void PostClick(ui::TImage* target, ui::TShiftState shift);

 protected:
  void Execute() override;

 private:
  void ReplayClick(ui::TImage* target, int requests);

  std::mutex m_Lock;               // guards the two members below
  ui::TImage* m_pTarget = nullptr;  // non-null: a click is waiting
  int m_nRequests = 0;              // requests the waiting click answers
  HANDLE m_hStop = nullptr;         // manual-reset: the body ends
};
