// The vendor HID interface through Calder's Win32 HID route (SetupAPI and the
// HID class functions), answered by the device stand-in HID minidriver on a
// root device, which hosts the device model.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "panel/device/HidRegisters.h"
#include "panel/device/routes/DeviceRoutes.h"

namespace {

// Opens a fresh handle for each test by the device's two IDs and checks through it what the
// interface reports about itself, then that register bytes written over HID read back unchanged.
class Win32HidDriver : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(device::UsingVirtualDevice()) << "this program runs with the virtual-device setting off";
    handle_ = FindHidDevice(0x1D6F, 0x72A4);
    ASSERT_NE(nullptr, handle_) << "the HID interface of the device stand-in is not present in this prefix";
  }
  // Also runs when an assertion in SetUp failed, in which case handle_ is still null here.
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
  // HID report lengths include the report ID byte: 64 bytes of data plus one.
  EXPECT_EQ(65, GetHidOutputReportLength(handle_));
  EXPECT_EQ(65, GetHidInputReportLength(handle_));
  EXPECT_EQ(nullptr, FindHidDevice(0x1D6F, 0x72A5)) << "no interface with both IDs";
}

// The cases include the lowest and highest byte values and the highest 16-bit register number.
TEST_F(Win32HidDriver, RegisterWritesAndReadsReachTheModel) {
  const struct {
    uint16_t reg;
    uint8_t value;
  } cases[] = {{0x230, 0x5A}, {0x120, 0x00}, {0x18A, 0xC1}, {0xFFFF, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reg);
    ASSERT_EQ(0, HidWriteRegister(handle_, c.reg, c.value));
    EXPECT_EQ(0, SendHidZeroReport(handle_));
    // Starts as the complement (0x5A gives 0xA5), so a read that reports success without storing a
    // byte fails the comparison.
    uint8_t value = static_cast<uint8_t>(~c.value);
    EXPECT_EQ(0, HidReadRegister(handle_, c.reg, value));
    EXPECT_EQ(c.value, value);
  }
}

}  // namespace
