// The vendor HID interface through Calder's Win32 HID route (SetupAPI and the
// HID class functions), answered by the device stand-in HID minidriver on a
// root device, which hosts the device model.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"

namespace {

class Win32HidDriver : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    handle_ = FindHidDevice(0x1D6F, 0x72A4);
    ASSERT_NE(nullptr, handle_) << "the HID interface of the device stand-in is not present in this prefix";
  }
  void TearDown() override { CloseHidDevice(handle_); }
  device::HidHandle handle_ = nullptr;
};

TEST_F(Win32HidDriver, FoundWithTheDevicesIdsAndReportLengths) {
  device::HidAttributes attributes;
  ASSERT_EQ(device::kRouteOk, device::Hid().GetAttributes(handle_, attributes));
  EXPECT_EQ(0x1D6F, attributes.vendorId);
  EXPECT_EQ(0x72A4, attributes.productId);
  device::HidCaps caps;
  ASSERT_EQ(device::kRouteOk, device::Hid().GetCaps(handle_, caps));
  EXPECT_EQ(0xFF00, caps.usagePage);
  EXPECT_EQ(1, caps.usage);
  EXPECT_EQ(65, GetHidOutputReportLength(handle_));
  EXPECT_EQ(65, GetHidInputReportLength(handle_));
}

TEST_F(Win32HidDriver, RegisterWritesAndReadsReachTheModel) {
  const struct {
    uint16_t reg;
    uint8_t value;
  } cases[] = {{0x230, 0x5A}, {0x120, 0x00}, {0x18A, 0xC1}, {0xFFFF, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reg);
    ASSERT_EQ(0, HidWriteRegister(handle_, c.reg, c.value));
    EXPECT_EQ(0, SendHidZeroReport(handle_));
    uint8_t value = static_cast<uint8_t>(~c.value);
    EXPECT_EQ(0, HidReadRegister(handle_, c.reg, value));
    EXPECT_EQ(c.value, value);
  }
}

}  // namespace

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

// Polls the HID interface list until the device is there and answers its
// capabilities (or is gone).
bool WaitForDevice(bool present) {
  for (int i = 0; i < 100; ++i) {
    device::HidHandle handle = FindHidDevice(0x1D6F, 0x72A4);
    const bool answers = handle != nullptr && GetHidOutputReportLength(handle) != 0;
    CloseHidDevice(handle);
    if (present ? answers : handle == nullptr) return true;
    Sleep(50);
  }
  return false;
}

// Unplugging the root device is the device going: a handle opened before
// fails its reports with the functions' own results (its capabilities are
// gone, so no report length), the interface is no longer found; plugged
// again, it is found and takes writes. Within one Wine session a root device
// plugged again is listed but its HID interface never answers: the second
// half is skipped when it does not come back within the wait.
TEST_F(Win32HidDriver, UnplugAndPlugOfTheRootDevice) {
  ASSERT_EQ(0, RootDevice(L"unplug"));
  EXPECT_TRUE(WaitForDevice(false));
  EXPECT_EQ(1, HidWriteRegister(handle_, 0x230, 0x11));
  EXPECT_EQ(1, SendHidZeroReport(handle_));
  uint8_t value = 0;
  EXPECT_EQ(1, HidReadRegister(handle_, 0x230, value));

  ASSERT_EQ(0, RootDevice(std::wstring(L"plug \"") + CALDER_DRIVERS_DIR + L"\""));
  if (!WaitForDevice(true)) {
    GTEST_SKIP() << "Wine lists a root device plugged again in the same session, but its HID interface answers "
                    "no capability request until Wine's next start";
  }
  device::HidHandle again = FindHidDevice(0x1D6F, 0x72A4);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(0, HidWriteRegister(again, 0x230, 0x22));
  EXPECT_EQ(0, HidReadRegister(again, 0x230, value));
  EXPECT_EQ(0x22, value);
  CloseHidDevice(again);
}

}  // namespace
