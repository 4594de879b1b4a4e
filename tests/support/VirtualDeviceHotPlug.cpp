// The virtual device's hot-plug and leak-check exports for tests.
#include "tests/support/VirtualDeviceControl.h"

namespace testsupport {

bool VirtualDeviceControl::PumpDeviceChanges(uint32_t timeoutMs) {
  auto pending = reinterpret_cast<int (*)()>(proc("VDev_DeviceChangesPending"));
  if (!pending) return false;
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (pending() == 0) return true;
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
