#include "tests/panel/device/routes/RootDeviceTool.h"

#include "panel/device/HidRegisters.h"

namespace drivertest {

int RootDevice(const std::wstring& arguments) {
  std::wstring command = L"\"" CALDER_DRIVERS_DIR L"\\RootDevice.exe\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into its command line, so it gets the string's own buffer.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return -1;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &code)) {
    code = static_cast<DWORD>(-1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

int PlugDevice() { return RootDevice(std::wstring(L"plug \"") + CALDER_DRIVERS_DIR + L"\""); }

int UnplugDevices() { return RootDevice(L"unplug"); }

bool WaitForHidDevice(bool present, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    device::HidHandle handle = FindHidDevice(0x1D6F, 0x72A4);
    CloseHidDevice(handle);
    // Tested before the time, so a timeoutMs of 0 still looks once. The handle is closed by now
    // and only compared with null.
    if ((handle != nullptr) == present) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
}

}  // namespace drivertest
