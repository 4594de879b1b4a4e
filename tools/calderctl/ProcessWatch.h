#pragma once
// Watching programs of this Wine session from another program: their debug
// lines (read from the system's debug output buffer), their top-level windows
// and the texts of their message boxes. Used by calderctl and by the tests
// that drive the installer from outside.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace calderctl {

// The debug lines of every process, taken from the system's debug output
// buffer while the object lives; Seen looks at those of the followed one
// (lines written before it was followed count too).
class DebugOutputListener {
 public:
  DebugOutputListener() {
    bufferReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    dataReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
    if (mapping_ != nullptr) view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 4096);
    // Writers hold this while they take the buffer, fill it and say so.
    writers_ = CreateMutexW(nullptr, FALSE, L"DBWinMutex");
    if (bufferReady_ && dataReady_ && view_ && writers_) thread_ = std::thread([this] { Run(); });
  }
  ~DebugOutputListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    if (dataReady_) CloseHandle(dataReady_);
    if (bufferReady_) CloseHandle(bufferReady_);
    if (writers_) CloseHandle(writers_);
  }
  bool Listening() const { return thread_.joinable(); }
  void Follow(DWORD processId) { processId_ = processId; }
  // True once a line of the followed process began with text.
  bool Seen(const char* text) {
    std::lock_guard<std::mutex> lock(lock_);
    std::string line(1, '\n');
    line += std::to_string(processId_);
    line += '|';
    line += text;
    return lines_.find(line) != std::string::npos;
  }
  // The followed process's lines that begin with text, in the order written.
  std::vector<std::string> LinesStartingWith(const char* text) {
    std::lock_guard<std::mutex> lock(lock_);
    const std::string start = '\n' + std::to_string(processId_) + "|" + text;
    std::vector<std::string> found;
    for (size_t at = lines_.find(start); at != std::string::npos; at = lines_.find(start, at + 1)) {
      const size_t from = lines_.find('|', at) + 1;
      const size_t end = lines_.find('\n', from);
      found.push_back(lines_.substr(from, end == std::string::npos ? std::string::npos : end - from));
    }
    return found;
  }

 private:
  // The buffer is offered to the next writer only once the line in it has
  // been taken: offered again while a writer fills it, the next writer would
  // write over a line not yet read. When no line comes, it is offered again
  // only with the writers' lock held (no write under way), so that a writer
  // that took the buffer and ended before filling it stops no later line.
  void Run() {
    SetEvent(bufferReady_);
    while (!stop_) {
      if (WaitForSingleObject(dataReady_, 100) == WAIT_OBJECT_0) {
        TakeLine();
        SetEvent(bufferReady_);
        continue;
      }
      const DWORD lock = WaitForSingleObject(writers_, 0);
      if (lock != WAIT_OBJECT_0 && lock != WAIT_ABANDONED) continue;  // a write is under way
      // A writer may have finished between the wait above and the lock.
      if (WaitForSingleObject(dataReady_, 0) == WAIT_OBJECT_0) TakeLine();
      SetEvent(bufferReady_);
      ReleaseMutex(writers_);
    }
  }

  void TakeLine() {
    const auto* block = static_cast<const char*>(view_);
    DWORD pid;
    std::memcpy(&pid, block, sizeof(pid));
    std::string text(block + sizeof(pid), strnlen(block + sizeof(pid), 4096 - sizeof(pid)));
    std::lock_guard<std::mutex> lock(lock_);
    lines_ += '\n';
    lines_ += std::to_string(pid);
    lines_ += '|';
    lines_ += text;
  }

  HANDLE bufferReady_ = nullptr, dataReady_ = nullptr, mapping_ = nullptr, writers_ = nullptr;
  void* view_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<DWORD> processId_{0};
  std::mutex lock_;
  std::string lines_;
};

struct WindowSearch {
  DWORD processId;
  const wchar_t* className;
  HWND found;
};

inline BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (pid == search->processId && std::wcscmp(name, search->className) == 0 && IsWindowVisible(hwnd)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// A visible top-level window of the process with that class, or null.
inline HWND ProcessWindow(DWORD processId, const wchar_t* className) {
  WindowSearch search{processId, className, nullptr};
  EnumWindows(&FindProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct WindowList {
  DWORD processId;
  std::wstring text;
};

inline BOOL CALLBACK ListProcessWindow(HWND hwnd, LPARAM param) {
  auto* list = reinterpret_cast<WindowList*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != list->processId) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  if (!list->text.empty()) list->text += L", ";
  list->text += name;
  list->text += IsWindowVisible(hwnd) ? L" (shown)" : L" (hidden)";
  return TRUE;
}

// The classes of the process's top-level windows, each with whether it shows,
// or "none".
inline std::wstring ProcessWindowsText(DWORD processId) {
  WindowList list{processId, L""};
  EnumWindows(&ListProcessWindow, reinterpret_cast<LPARAM>(&list));
  return list.text.empty() ? L"none" : list.text;
}

struct ChildSearch {
  const wchar_t* text;
  HWND found;
};

inline BOOL CALLBACK FindChildByText(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  if (std::wcscmp(text, search->text) == 0) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The child window (at any depth) with that text, or null.
inline HWND ChildWithText(HWND parent, const wchar_t* text) {
  ChildSearch search{text, nullptr};
  EnumChildWindows(parent, &FindChildByText, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Asks what() every 50 ms until it gives a window, or seconds pass (null).
template <class F>
HWND WaitForWindow(F what, int seconds) {
  const ULONGLONG deadline = GetTickCount64() + seconds * 1000ULL;
  for (;;) {
    if (HWND hwnd = what()) return hwnd;
    if (GetTickCount64() > deadline) return nullptr;
    Sleep(50);
  }
}

inline BOOL CALLBACK CollectText(HWND hwnd, LPARAM param) {
  wchar_t text[1024] = {};
  if (GetWindowTextW(hwnd, text, 1024) > 0) {
    auto* all = reinterpret_cast<std::wstring*>(param);
    if (!all->empty()) *all += L" ";
    *all += text;
  }
  return TRUE;
}

// The caption and texts of a message box.
inline std::wstring BoxText(HWND box) {
  wchar_t caption[256] = {};
  GetWindowTextW(box, caption, 256);
  std::wstring texts;
  EnumChildWindows(box, &CollectText, reinterpret_cast<LPARAM>(&texts));
  return std::wstring(L"\"") + caption + L"\": " + texts;
}

}  // namespace calderctl
