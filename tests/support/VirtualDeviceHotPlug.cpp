// The virtual device's hot-plug and leak-check exports for tests.
#include "tests/support/VirtualDeviceControl.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

// Dispatches the messages waiting in this thread's queue and returns: a
// timer's tick is taken once (a handler slower than its period always
// leaves the next one waiting), and the time is checked between messages.
void DispatchWaiting(DWORD start, DWORD timeoutMs) {
  std::vector<std::pair<HWND, WPARAM>> ticked;
  MSG msg;
  while (GetTickCount() - start <= timeoutMs && PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_TIMER) {
      const std::pair<HWND, WPARAM> timer(msg.hwnd, msg.wParam);
      if (std::find(ticked.begin(), ticked.end(), timer) != ticked.end()) return;
      ticked.push_back(timer);
      if (!PeekMessageW(&msg, msg.hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) continue;
    } else if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

bool VirtualDeviceControl::PumpDeviceChanges(uint32_t timeoutMs) {
  auto pending = reinterpret_cast<int (*)()>(proc("VDev_DeviceChangesPending"));
  if (!pending) return false;
  const DWORD start = GetTickCount();
  for (;;) {
    // Every change the device sent before this check is in the queue (or was
    // taken already): the messages dispatched next include it.
    const bool sent = pending() == 0;
    DispatchWaiting(start, timeoutMs);
    if (sent) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
}

int VirtualDeviceControl::DropDeviceChanges(int count) {
  auto fn = reinterpret_cast<int (*)(int)>(proc("VDev_DropDeviceChanges"));
  return fn ? fn(count) : -1;
}

int VirtualDeviceControl::UnplugAtCall(const char* operation, int n) {
  auto fn = reinterpret_cast<int (*)(const char*, int)>(proc("VDev_UnplugAtCall"));
  return fn ? fn(operation, n) : -1;
}

int VirtualDeviceControl::OpenHandleCount() {
  auto fn = reinterpret_cast<int (*)()>(proc("VDev_OpenHandleCount"));
  return fn ? fn() : -1;
}

std::string VirtualDeviceControl::PendingCommit() {
  auto fn = reinterpret_cast<int (*)(char*, int)>(proc("VDev_GetPendingCommit"));
  if (!fn) return "(no VDev_GetPendingCommit)";
  char text[512] = {};
  fn(text, 512);
  return text;
}

}  // namespace testsupport
