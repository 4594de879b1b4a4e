#pragma once
// Tests' plug and unplug of the device stand-in with RootDevice.exe of the
// drivers: a plug makes one more device (its audio face and its HID
// interface), an unplug removes every device.
#include <windows.h>

#include <string>

namespace drivertest {

// Runs RootDevice.exe with the arguments and waits (at most 60 s) until it
// ends; its exit code, or -1 when it cannot start or does not end in time.
int RootDevice(const std::wstring& arguments);
// Plugs one more device; RootDevice.exe's exit code (0 done).
int PlugDevice();
// Unplugs every device; RootDevice.exe's exit code (0 done).
int UnplugDevices();

// Polls Calder's HID lookup until the device's HID interface is found (or
// gone); false when that does not happen within timeoutMs.
bool WaitForHidDevice(bool present, DWORD timeoutMs);

}  // namespace drivertest
