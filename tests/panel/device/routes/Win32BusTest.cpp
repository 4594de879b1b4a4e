// The stand-in bus's own bookkeeping, in the pass of tests that unplug the
// device (win32_routes_root_device_tests).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "tests/panel/device/routes/DriverModel.h"

namespace {

// A device plugged and unplugged again before Wine asks the bus for its
// children (as when a command timed out and the next one came before Wine got
// to the first): its faces were never Wine's, so no removal of theirs comes,
// and the bus must not wait for one. The release is the command that tells
// Wine of both changes and waits until it has followed them; the plug after it
// must find the bus as free as before, and its device must be found.
TEST(Win32RootDevice, ADeviceDroppedBeforeWineSawItLeavesTheNextCommandsWorking) {
  ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
  drivertest::DriverModel model;
  ASSERT_TRUE(model.Loaded()) << "the device stand-in driver is not running in this prefix";
  ASSERT_EQ(0, drivertest::RunRootDevice(L"hold"));
  // No assertion before the release: the bus must not stay held.
  const int plugged = drivertest::RunRootDevice(L"plug");
  const int unplugged = drivertest::RunRootDevice(L"unplug");
  EXPECT_EQ(0, drivertest::RunRootDevice(L"release")) << "the bus still waits for a removal that never comes";
  EXPECT_EQ(0, plugged);
  EXPECT_EQ(0, unplugged);
  ASSERT_EQ(0, drivertest::RunRootDevice(std::wstring(L"plug \"") + CALDER_DRIVERS_DIR + L"\""));
  device::HidHandle handle = nullptr;
  for (const DWORD start = GetTickCount(); handle == nullptr && GetTickCount() - start < 60000; Sleep(50)) {
    handle = FindHidDevice(0x1D6F, 0x72A4);
  }
  EXPECT_NE(nullptr, handle) << "the device plugged after the release is not found";
  CloseHidDevice(handle);
}

}  // namespace
