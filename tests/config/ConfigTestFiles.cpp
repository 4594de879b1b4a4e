#include "ConfigTestFiles.h"

#include <cstring>

namespace cfgtest {

const std::wstring& ScratchFolder() {
  static const testsupport::TempFolder scratch(L"cfgtests");
  return scratch.Path();
}

std::wstring WriteBytes(const std::wstring& name, const std::vector<unsigned char>& bytes) {
  return WriteBytes(name, std::string(bytes.begin(), bytes.end()));
}

std::wstring WriteBytes(const std::wstring& name, const std::string& bytes) {
  const std::wstring path = ScratchFolder() + name;
  testsupport::WriteFile(path, bytes);
  return path;
}

GuardedBytes::GuardedBytes(const std::vector<unsigned char>& bytes) : m_nSize(bytes.size()) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  const size_t readable = (bytes.size() / page + 1) * page;
  m_pBase = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, readable + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old = 0;
  VirtualProtect(m_pBase + readable, page, PAGE_NOACCESS, &old);
  unsigned char* start = m_pBase + readable - bytes.size();
  if (!bytes.empty()) memcpy(start, bytes.data(), bytes.size());
  m_pData = start;
}

GuardedBytes::~GuardedBytes() { VirtualFree(m_pBase, 0, MEM_RELEASE); }

DebugCapture::DebugCapture() {
  InitializeCriticalSection(&m_Lock);
  m_hBufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
  if (!m_hBufferReady || GetLastError() == ERROR_ALREADY_EXISTS) return;
  m_hDataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
  m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                  L"DBWIN_BUFFER");
  if (!m_hDataReady || !m_hMapping) return;
  m_pView = static_cast<const char*>(MapViewOfFile(m_hMapping, FILE_MAP_READ, 0, 0, 4096));
  if (!m_pView) return;
  m_hThread = CreateThread(nullptr, 0, ReaderThread, this, 0, nullptr);
  m_bAvailable = m_hThread != nullptr;
  if (m_bAvailable) SetEvent(m_hBufferReady);
}

DebugCapture::~DebugCapture() {
  if (m_hThread) {
    InterlockedExchange(&m_bStop, 1);
    SetEvent(m_hDataReady);
    WaitForSingleObject(m_hThread, 5000);
    CloseHandle(m_hThread);
  }
  if (m_pView) UnmapViewOfFile(m_pView);
  if (m_hMapping) CloseHandle(m_hMapping);
  if (m_hDataReady) CloseHandle(m_hDataReady);
  if (m_hBufferReady) CloseHandle(m_hBufferReady);
  DeleteCriticalSection(&m_Lock);
}

std::vector<std::string> DebugCapture::Lines(size_t count) {
  for (int waited = 0;; waited += 10) {
    EnterCriticalSection(&m_Lock);
    std::vector<std::string> copy = m_Lines;
    LeaveCriticalSection(&m_Lock);
    if (copy.size() >= count || waited >= 1000) return copy;
    Sleep(10);
  }
}

DWORD WINAPI DebugCapture::ReaderThread(void* param) {
  auto* self = static_cast<DebugCapture*>(param);
  for (;;) {
    WaitForSingleObject(self->m_hDataReady, INFINITE);
    if (InterlockedCompareExchange(&self->m_bStop, 0, 0)) break;
    // The buffer: the writer's process id, then its zero-terminated text.
    DWORD writer = 0;
    memcpy(&writer, self->m_pView, sizeof(writer));
    const char* text = self->m_pView + sizeof(DWORD);
    const std::string line(text, strnlen(text, 4096 - sizeof(DWORD)));
    if (writer == GetCurrentProcessId()) {
      EnterCriticalSection(&self->m_Lock);
      self->m_Lines.push_back(line);
      LeaveCriticalSection(&self->m_Lock);
    }
    SetEvent(self->m_hBufferReady);
  }
  return 0;
}

}  // namespace cfgtest
