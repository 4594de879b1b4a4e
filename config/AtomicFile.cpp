// Temporary file beside the target, then one replacing rename.
#include "config/AtomicFile.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

namespace {

std::atomic<int> g_failAt{0};

// True when this write is the one the test hook asked to fail.
bool HookFailsThisWrite() {
  // Counts down once per call: armed with 3, two calls store 2 and 1 and return false, the third
  // stores 0 and returns true. A failed exchange reloads n, so concurrent writers each take their
  // own count.
  int n = g_failAt.load();
  while (n > 0) {
    if (g_failAt.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

}  // namespace

void SetAtomicWriteFailAt(int n) { g_failAt.store(n > 0 ? n : 0); }

AtomicFileWriter::AtomicFileWriter(std::wstring path) : m_path(std::move(path)) {
  if (m_path.empty() || m_path.back() == L'\\' || m_path.back() == L'/') {
    m_result = ATOMIC_WRITE_NO_TEMP;
    return;
  }
  // Same folder as the file, so that the replace is a rename on one volume.
  static std::atomic<unsigned> serial{0};
  wchar_t suffix[48];
  // Process ID and serial, both in hex, keep writers apart: process 0x1a4 with serial 2 gives
  // ".1a42.tmp". CREATE_NEW below fails on a name already there instead of overwriting it.
  std::swprintf(suffix, 48, L".%lx%x.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                serial.fetch_add(1));
  m_tempPath = m_path + suffix;
  HANDLE file = CreateFileW(m_tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    m_result = ATOMIC_WRITE_NO_TEMP;
    // Cleared so that Abandon does not delete a file this writer did not create.
    m_tempPath.clear();
    return;
  }
  m_file = file;
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!m_committed) Abandon();
}

void AtomicFileWriter::Abandon() {
  // The handle was opened without sharing, so it has to be closed before the delete can succeed.
  if (m_file != nullptr) {
    CloseHandle(static_cast<HANDLE>(m_file));
    m_file = nullptr;
  }
  if (!m_tempPath.empty()) {
    DeleteFileW(m_tempPath.c_str());
    m_tempPath.clear();
  }
}

int AtomicFileWriter::Write(const void* data, size_t size) {
  if (m_result != ATOMIC_WRITE_OK) return m_result;
  const char* bytes = static_cast<const char*>(data);
  // The hook comes first, so a call with null data uses up a count too. Null is accepted only with
  // size 0.
  bool ok = !HookFailsThisWrite() && (bytes != nullptr || size == 0);
  while (ok && size > 0) {
    const DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
    DWORD written = 0;
    // A short write goes on from where it stopped; one of zero bytes counts as a failure, or the
    // loop would never end.
    if (!WriteFile(static_cast<HANDLE>(m_file), bytes, chunk, &written, nullptr) || written == 0) {
      ok = false;
      break;
    }
    bytes += written;
    size -= written;
  }
  if (!ok) {
    m_result = ATOMIC_WRITE_FAILED;
    Abandon();
  }
  return m_result;
}

int AtomicFileWriter::Commit() {
  if (m_result != ATOMIC_WRITE_OK || m_committed) return m_result;
  HANDLE file = static_cast<HANDLE>(m_file);
  // Given up before the close, so that Abandon cannot close the handle a second time.
  m_file = nullptr;
  // The data is flushed before the rename, so the target's name never moves to contents still
  // waiting in the cache.
  const bool flushed = FlushFileBuffers(file) != 0;
  if (!CloseHandle(file) || !flushed) {
    m_result = ATOMIC_WRITE_NOT_FLUSHED;
    Abandon();
    return m_result;
  }
  if (!MoveFileExW(m_tempPath.c_str(), m_path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    m_result = ATOMIC_WRITE_NOT_REPLACED;
    Abandon();
    return m_result;
  }
  m_committed = true;
  m_tempPath.clear();
  return ATOMIC_WRITE_OK;
}

int WriteFileAtomic(const std::wstring& path, const void* data, size_t size) {
  AtomicFileWriter writer(path);
  if (writer.Write(data, size) != ATOMIC_WRITE_OK) return writer.Result();
  return writer.Commit();
}
