/*
 * Runs a window's pass on a background thread once its changes have had 500 ms to settle. Start
 * makes the events and the thread, Signal counts a wake and sets the event, and Run folds the
 * signals of one settling period into a single pass. Stop waits for the thread before it closes
 * the handles that Run waits on.
 */
#include "panel/lighting/LEDWindowWorker.h"

#include <process.h>

int LEDWindowWorker::Start() {
  if (m_hThread != nullptr) return 0;
  if (m_hWake == nullptr) m_hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (m_hStop == nullptr) m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_hWake == nullptr || m_hStop == nullptr) return 1;
  m_hThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Run, this, 0, nullptr));
  return m_hThread != nullptr ? 0 : 1;
}

void LEDWindowWorker::Signal() {
  if (m_hWake == nullptr) return;
  ++m_nWakes;
  SetEvent(m_hWake);
}

void LEDWindowWorker::Stop() {
  if (m_hThread != nullptr) {
    SetEvent(m_hStop);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  m_nServed = m_nWakes.load();
  for (HANDLE* h : {&m_hWake, &m_hStop}) {
    if (*h != nullptr) CloseHandle(*h);
    *h = nullptr;
  }
}

unsigned __stdcall LEDWindowWorker::Run(void* argument) {
  auto* worker = static_cast<LEDWindowWorker*>(argument);
  const HANDLE waits[2] = {worker->m_hStop, worker->m_hWake};
  for (;;) {
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
    if (WaitForSingleObject(worker->m_hStop, 500) != WAIT_TIMEOUT) break;
    // Changes made while settling are covered by this pass.
    worker->m_bInPass = true;
    ResetEvent(worker->m_hWake);
    // Read after the reset because Signal counts before it sets the event: a wake too late for
    // this count still sets the event afterwards and gets its own pass.
    worker->m_nServed = worker->m_nWakes.load();
    OutputDebugStringW(L"LEDCommandThread");
    worker->m_pass();
    worker->m_bInPass = false;
  }
  return 0;
}
