// The GPIO replay thread and its start by the main window.
#include "panel/device/GPIOThread.h"

#include <utility>

#include "panel/main/USBAudioMain.h"

HANDLE g_hGPIOEvent = nullptr;

TMyThread::TMyThread(bool createSuspended) : ui::TThread(true) {
  m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!createSuspended) Start();
}

TMyThread::~TMyThread() {
  Terminate();
  if (m_hStop != nullptr) SetEvent(m_hStop);
  WaitFor();
  if (m_hStop != nullptr) CloseHandle(m_hStop);
}

void TMyThread::PostClick(ui::TImage* target, ui::TShiftState) {
  std::lock_guard<std::mutex> guard(m_Lock);
  m_pTarget = target;
  ++m_nRequests;
}

void TMyThread::Execute() {
  const HANDLE waits[2] = {m_hStop, g_hGPIOEvent};
  const DWORD count = g_hGPIOEvent != nullptr ? 2 : 1;
  while (!Terminated()) {
    if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
    if (WaitForSingleObject(m_hStop, 100) == WAIT_OBJECT_0) break;
    // The request is taken before the click, so one that comes during the
    // replay waits for its own signal instead of being cleared with this one.
    ui::TImage* target = nullptr;
    int requests = 0;
    {
      std::lock_guard<std::mutex> guard(m_Lock);
      std::swap(target, m_pTarget);
      std::swap(requests, m_nRequests);
    }
    if (target != nullptr) ReplayClick(target, requests);
  }
}

// The click belongs to the window's thread: it is posted there with the
// number of requests it answers, and the window clears m_bGPIOAction after it.
void TMyThread::ReplayClick(ui::TImage* target, int requests) {
  TAudioMainForm* form = AudioMainForm;
  if (form == nullptr) return;
  const HWND window = form->HandleIfAllocated();
  if (window != nullptr) {
    PostMessageW(window, TAudioMainForm::kMsgReplayClick, static_cast<WPARAM>(requests),
                 reinterpret_cast<LPARAM>(target));
  }
}

void TAudioMainForm::StartGPIOThread() {
  if (g_hGPIOEvent == nullptr) g_hGPIOEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (m_pGPIOThread == nullptr) m_pGPIOThread = new TMyThread(false);
}

void TAudioMainForm::EndDeviceWork() {
  StopButtonScan();
  delete m_pGPIOThread;
  m_pGPIOThread = nullptr;
}
