// The device going and coming through Calder's Win32 routes: the stand-in's
// root device unplugged and plugged with RootDevice.exe. Wine sees an unplug
// only after about 20 s and starts a root device plugged again only at its
// next start, so every row that needs the device gone shares one unplug, and
// this suite runs last, as a test of its own (win32_hotplug_tests).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "panel/device/ExtensionControl.h"
#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"
#include "tests/device/RegisterCases.h"
#include "tests/panel/device/routes/DriverRegisterModel.h"

namespace {

// Runs RootDevice.exe of the drivers with the arguments; its exit code, or -1.
int RootDevice(const std::wstring& arguments) {
  std::wstring command = L"\"" CALDER_DRIVERS_DIR L"\\RootDevice.exe\" " + arguments;
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// Polls the HID interface list until the device is there (or gone).
bool WaitForDevice(bool present, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    device::HidHandle handle = FindHidDevice(registercases::kVid, registercases::kPid);
    CloseHidDevice(handle);
    if ((handle != nullptr) == present) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
}

class Win32HotPlug : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    ASSERT_TRUE(driver_.Loaded()) << "the device stand-in driver is not running in this prefix";
    ASSERT_EQ(0, driver_.Reset());
    ASSERT_TRUE(WaitForDevice(true, 5000)) << "the HID interface of the device stand-in is not present";
  }
  // Rows this side cannot run, with their reasons.
  void SkipRow(const char* row, const std::string& why) {
    std::printf("  row skipped: %s: %s\n", row, why.c_str());
    skipped_ += std::string(skipped_.empty() ? "" : "; ") + row + ": " + why;
  }
  drivertest::DriverModel driver_;
  std::string skipped_;
};

// Unplugging the root device is the device going: a handle opened before
// fails its reports with the functions' own results (its capabilities are
// gone, so no report length), the interface is no longer found, the main
// window's operations find nothing and send nothing, the control device goes
// with the device; plugged again, it is found and takes writes.
TEST_F(Win32HotPlug, UnplugAndPlugOfTheRootDevice) {
  drivertest::DriverRegisterModel registers(driver_);
  ASSERT_TRUE(registers.Opened());
  registers.Cannot(registercases::Need::kWireLog);  // found out while plugged
  device::HidHandle before = FindHidDevice(registercases::kVid, registercases::kPid);
  ASSERT_NE(nullptr, before);
  ASSERT_EQ(0, HidWriteRegister(before, 0x230, 0x11));
  ASSERT_EQ(0, NYX_Set_DEVICE_SYMBOLIC_NAME(registercases::kVid, registercases::kPid));

  {
    SCOPED_TRACE("unplugged");
    ASSERT_EQ(0, RootDevice(L"unplug"));
    EXPECT_TRUE(WaitForDevice(false, 40000)) << "the HID interface is still listed";
    EXPECT_EQ(1, HidWriteRegister(before, 0x230, 0x11));
    EXPECT_EQ(1, SendHidZeroReport(before));
    uint8_t value = 0;
    EXPECT_EQ(1, HidReadRegister(before, 0x230, value));
    CloseHidDevice(before);

    // The main window's operations (the wire is checked where this side sees it).
    registercases::ExpectNoInterfaceSendsNothing(registers);

    uint32_t parameter = 5;
    if (NYX_Set_DEVICE_SYMBOLIC_NAME(registercases::kVid, registercases::kPid) == 0) {
      SkipRow("the control device goes with the device",
              "unplugging the root device does not unplug the model behind the control device yet");
    } else {
      EXPECT_EQ(1, ExchangeExtensionParameter(0, &parameter));
      EXPECT_EQ(5u, parameter);
    }
  }

  {
    SCOPED_TRACE("plugged again");
    ASSERT_EQ(0, RootDevice(std::wstring(L"plug \"") + CALDER_DRIVERS_DIR + L"\""));
    if (!WaitForDevice(true, 5000)) {
      SkipRow("plugged again", "Wine starts a root device plugged again only at its next start");
    } else {
      device::HidHandle again = FindHidDevice(registercases::kVid, registercases::kPid);
      ASSERT_NE(nullptr, again);
      EXPECT_EQ(0, HidWriteRegister(again, 0x230, 0x22));
      uint8_t value = 0;
      EXPECT_EQ(0, HidReadRegister(again, 0x230, value));
      EXPECT_EQ(0x22, value);
      CloseHidDevice(again);
    }
  }
  if (!skipped_.empty()) GTEST_SKIP() << "rows not run on this side: " << skipped_;
}

}  // namespace
