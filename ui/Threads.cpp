#include "ui/Threads.h"

namespace ui {

TThread::TThread(bool createSuspended) {
  m_handle = CreateThread(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &m_threadId);
  (void)createSuspended;  // the body starts at Start(): see the header
}

TThread::~TThread() {
  if (!m_handle) return;
  if (GetCurrentThreadId() == m_threadId) {
    // Freed by its own body (FreeOnTerminate): nothing to wait for.
    CloseHandle(m_handle);
    return;
  }
  if (!m_started) {
    m_cancelled = true;
    m_started = true;
    ResumeThread(m_handle);
  }
  m_terminated = true;
  WaitForSingleObject(m_handle, INFINITE);
  CloseHandle(m_handle);
}

void TThread::Start() {
  if (m_started || !m_handle) return;
  m_started = true;
  ResumeThread(m_handle);
}

int TThread::WaitFor() {
  if (m_handle && m_started && GetCurrentThreadId() != m_threadId)
    WaitForSingleObject(m_handle, INFINITE);
  return m_returnValue;
}

DWORD WINAPI TThread::ThreadProc(LPVOID param) {
  auto* self = static_cast<TThread*>(param);
  if (!self->m_cancelled) {
    try {
      self->Execute();
    } catch (...) {
      // An escaping exception ends the body; the thread object stays usable.
    }
  }
  bool free = self->m_freeOnTerminate && !self->m_cancelled;
  self->m_finished = true;
  if (free) delete self;
  return 0;
}

}  // namespace ui
